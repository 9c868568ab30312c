// VmNormalTree: the face normals met at one point of a face set, in a k-d
// tree whose nodes keep the box and the sum of the normals below them. It
// sums the normals within a cone around a direction (those whose dot
// product with it is above a threshold) by taking or leaving whole subtrees
// that lie clearly inside or outside the cone, so a point shared by
// thousands of faces costs about n log n instead of n x n. Each normal near
// the cone's edge is tested one by one with the crease normals' own test
// (VmFaceNormalDot, strictly above the threshold), so exactly the normals
// that a comparison of every pair takes are taken.
#pragma once

#include <cstdint>
#include <vector>

struct VmFaceNormal {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The dot product as the crease test computes it, in float and in this
// order, wherever its result decides whether a face is taken.
inline float VmFaceNormalDot(const VmFaceNormal& a, const VmFaceNormal& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A sum of normals (in double: thousands of them) and how many were added.
struct VmNormalSum {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int32_t count = 0;

    void Add(const VmFaceNormal& n, int32_t weight)
    {
        x += double(n.x) * weight;
        y += double(n.y) * weight;
        z += double(n.z) * weight;
        count += weight;
    }
    void Add(const VmNormalSum& s)
    {
        x += s.x;
        y += s.y;
        z += s.z;
        count += s.count;
    }
};

class VmNormalTree {
public:
    struct Item {
        VmFaceNormal normal;
        int32_t weight;  // how many faces at the point bear this normal
    };

    // Takes the distinct normals, each with its weight. Normals with a NaN
    // component must be left out: no dot product with them is above any
    // threshold.
    void Build(std::vector<Item> items);
    // The weighted sum and count of the normals n with
    // VmFaceNormalDot(n, direction) > threshold; none for a direction or a
    // threshold that is not a number.
    VmNormalSum Above(const VmFaceNormal& direction, float threshold) const;

private:
    struct Node {
        float low[3];
        float high[3];
        VmNormalSum sum;
        int32_t begin;
        int32_t end;
        int32_t left = -1;  // -1 for a leaf; the right child follows the left one's subtree
        int32_t right = -1;
    };
    int32_t BuildNode(int32_t begin, int32_t end);

    std::vector<Item> m_items;
    std::vector<Node> m_nodes;
};
