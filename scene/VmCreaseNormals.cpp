#include "scene/VmCreaseNormals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "scene/VmNormalTree.h"

namespace {

// A face normal shorter than this belongs to a degenerate face (fewer than
// three distinct points, or all in a line): its corners take every face at
// their point instead.
constexpr float kDegenerateLength = 0.01f;
// A point with at most this many corners compares every pair of its faces,
// in the order of the index list; a point shared by more (the centre of a
// fan) sums its faces through a VmNormalTree, which takes the same faces.
constexpr int32_t kPairwiseCorners = 64;

using Normal = VmFaceNormal;

float Length(const Normal& n)
{
    return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

Normal Normalised(const Normal& n)
{
    float length = Length(n);
    if (length > 0.0f)
        return {n.x / length, n.y / length, n.z / length};
    return {};
}

bool HasNaN(const Normal& n)
{
    return std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z);
}

// Orders normals by the bits of their components, so that equal normals
// (NaN ones included) fall together.
bool BitsBefore(const Normal& a, const Normal& b)
{
    uint32_t ka[3], kb[3];
    std::memcpy(ka, &a, sizeof ka);
    std::memcpy(kb, &b, sizeof kb);
    return std::lexicographical_compare(ka, ka + 3, kb, kb + 3);
}

bool SameBits(const Normal& a, const Normal& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The faces around every point and what each corner takes from them.
class CornerNormals {
public:
    CornerNormals(const std::vector<Normal>& faceNormal, const std::vector<int32_t>& cornerFace,
                  const std::vector<int32_t>& offset, const std::vector<int32_t>& pointFaces,
                  const std::vector<int32_t>& pointCorners, float threshold, float* normals, int32_t* sharing)
        : m_faceNormal(faceNormal), m_cornerFace(cornerFace), m_offset(offset), m_pointFaces(pointFaces),
          m_pointCorners(pointCorners), m_threshold(threshold), m_normals(normals), m_sharing(sharing)
    {
    }

    void Point(int32_t point)
    {
        const int32_t first = m_offset[size_t(point)], last = m_offset[size_t(point) + 1];
        if (last - first <= kPairwiseCorners) {
            for (int32_t e = first; e < last; ++e)
                Pairwise(m_pointCorners[size_t(e)], first, last);
        } else {
            Shared(first, last);
        }
    }

private:
    // One corner against every face at its point, in order.
    void Pairwise(int32_t c, int32_t first, int32_t last)
    {
        const int32_t k = m_cornerFace[size_t(c)];
        const Normal& nk = m_faceNormal[size_t(k)];
        const bool all = Length(nk) < kDegenerateLength;
        Normal sum;
        int32_t used = 0;
        for (int32_t e = first; e < last; ++e) {
            const int32_t f = m_pointFaces[size_t(e)];
            const Normal& nf = m_faceNormal[size_t(f)];
            if (all || f == k || VmFaceNormalDot(nf, nk) > m_threshold) {
                sum.x += nf.x;
                sum.y += nf.y;
                sum.z += nf.z;
                ++used;
            }
        }
        Store(c, Normalised(sum), used, last - first);
    }

    // Every corner at a point of many faces: the faces are grouped by their
    // normal, and each distinct normal asks the tree once for the faces
    // within the crease angle of it. A corner's own face counts even when
    // the test would leave it (a crease angle of 0).
    void Shared(int32_t first, int32_t last)
    {
        const int32_t count = last - first;
        std::vector<int32_t> order(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            order[size_t(i)] = i;
        auto normalOf = [&](int32_t i) -> const Normal& {
            return m_faceNormal[size_t(m_pointFaces[size_t(first + i)])];
        };
        std::sort(order.begin(), order.end(),
                  [&](int32_t a, int32_t b) { return BitsBefore(normalOf(a), normalOf(b)); });
        std::vector<int32_t> group(static_cast<size_t>(count));
        std::vector<Normal> distinct;
        std::vector<VmNormalTree::Item> items;
        VmNormalSum all;
        for (int32_t i = 0; i < count; ++i) {
            const Normal& n = normalOf(order[size_t(i)]);
            if (i == 0 || !SameBits(n, distinct.back())) {
                distinct.push_back(n);
                if (!HasNaN(n))
                    items.push_back({n, 0});
            }
            if (!HasNaN(n))
                ++items.back().weight;
            group[size_t(order[size_t(i)])] = int32_t(distinct.size()) - 1;
            all.Add(n, 1);
        }
        VmNormalTree tree;
        tree.Build(std::move(items));
        std::vector<VmNormalSum> taken(distinct.size());
        for (size_t g = 0; g < distinct.size(); ++g)
            taken[g] = tree.Above(distinct[g], m_threshold);

        // The entries of one face at a point are neighbours: a face's
        // corners follow each other in the index list.
        int32_t runStart = 0, runEnd = 0;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t k = m_pointFaces[size_t(first + i)];
            if (i == runEnd) {
                runStart = i;
                while (runEnd < count && m_pointFaces[size_t(first + runEnd)] == k)
                    ++runEnd;
            }
            const Normal& nk = m_faceNormal[size_t(k)];
            VmNormalSum sum;
            if (Length(nk) < kDegenerateLength) {
                sum = all;
            } else {
                sum = taken[size_t(group[size_t(i)])];
                if (!(VmFaceNormalDot(nk, nk) > m_threshold))
                    sum.Add(nk, runEnd - runStart);
            }
            Store(m_pointCorners[size_t(first + i)], Normalised({float(sum.x), float(sum.y), float(sum.z)}),
                  sum.count, count);
        }
    }

    void Store(int32_t c, const Normal& n, int32_t used, int32_t faces)
    {
        m_normals[3 * size_t(c) + 0] = n.x;
        m_normals[3 * size_t(c) + 1] = n.y;
        m_normals[3 * size_t(c) + 2] = n.z;
        if (!m_sharing)
            return;
        if (used == 1)
            m_sharing[c] = kVmNormalPerFace;
        else if (used == faces)
            m_sharing[c] = kVmNormalPerPoint;
        else
            m_sharing[c] = kVmNormalPerCorner;
    }

    const std::vector<Normal>& m_faceNormal;
    const std::vector<int32_t>& m_cornerFace;
    const std::vector<int32_t>& m_offset;
    const std::vector<int32_t>& m_pointFaces;
    const std::vector<int32_t>& m_pointCorners;
    const float m_threshold;
    float* m_normals;
    int32_t* m_sharing;
};

} // namespace

int VmGenerateCreaseNormals(int32_t pointCount, const float* points, int32_t indexCount,
                            const int32_t* indices, float creaseAngle, int32_t& cornerCount,
                            std::vector<float>& normals, std::vector<int32_t>* sharing)
{
    cornerCount = 0;
    normals.clear();
    if (sharing)
        sharing->clear();
    if (pointCount < 1 || !points || indexCount < 1 || !indices)
        return 0;

    // Count corners and faces; an index that names no point refuses the
    // whole list rather than read outside the points.
    int32_t corners = 0;
    int32_t faces = 0;
    bool inFace = false;
    for (int32_t i = 0; i < indexCount; ++i) {
        const int32_t index = indices[i];
        if (index == -1) {
            inFace = false;
            continue;
        }
        if (index < 0 || index >= pointCount)
            return 0;
        ++corners;
        if (!inFace)
            ++faces;
        inFace = true;
    }

    try {
        // Face normals: the sum of the cross products of consecutive
        // position vectors, closing edge included.
        std::vector<Normal> faceNormal(static_cast<size_t>(faces));
        std::vector<int32_t> cornerFace(static_cast<size_t>(corners));
        std::vector<int32_t> cornerPoint(static_cast<size_t>(corners));
        auto at = [&](int32_t index) { return points + 3 * static_cast<ptrdiff_t>(index); };
        int32_t face = 0;
        int32_t corner = 0;
        for (int32_t start = 0; start < indexCount;) {
            if (indices[start] == -1) {
                ++start;
                continue;
            }
            int32_t end = start;
            while (end < indexCount && indices[end] != -1)
                ++end;
            double sx = 0.0, sy = 0.0, sz = 0.0;
            for (int32_t i = start; i < end; ++i) {
                const float* p = at(indices[i]);
                const float* q = at(indices[i + 1 < end ? i + 1 : start]);
                sx += static_cast<double>(p[1]) * q[2] - static_cast<double>(p[2]) * q[1];
                sy += static_cast<double>(p[2]) * q[0] - static_cast<double>(p[0]) * q[2];
                sz += static_cast<double>(p[0]) * q[1] - static_cast<double>(p[1]) * q[0];
                cornerFace[corner] = face;
                cornerPoint[corner] = indices[i];
                ++corner;
            }
            faceNormal[face] = Normalised(
                {static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz)});
            ++face;
            start = end;
        }

        // For every point the faces it is a corner of, one entry per corner,
        // laid out in one array by prefix sums.
        std::vector<int32_t> offset(static_cast<size_t>(pointCount) + 1, 0);
        for (int32_t c = 0; c < corners; ++c)
            ++offset[cornerPoint[c] + 1];
        for (int32_t p = 0; p < pointCount; ++p)
            offset[p + 1] += offset[p];
        std::vector<int32_t> pointFaces(static_cast<size_t>(corners));
        std::vector<int32_t> pointCorners(static_cast<size_t>(corners));
        std::vector<int32_t> fill(offset.begin(), offset.end() - 1);
        for (int32_t c = 0; c < corners; ++c) {
            const int32_t e = fill[cornerPoint[c]]++;
            pointFaces[e] = cornerFace[c];
            pointCorners[e] = c;
        }

        std::vector<float> outNormals(3 * static_cast<size_t>(corners));
        std::vector<int32_t> outSharing(sharing ? static_cast<size_t>(corners) : 0);
        const float threshold = std::cos(creaseAngle);
        CornerNormals take(faceNormal, cornerFace, offset, pointFaces, pointCorners, threshold, outNormals.data(),
                           sharing ? outSharing.data() : nullptr);
        for (int32_t p = 0; p < pointCount; ++p)
            take.Point(p);

        normals.swap(outNormals);
        if (sharing)
            sharing->swap(outSharing);
        cornerCount = corners;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
