#include "scene/VmCreaseNormals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "scene/VmNormalTree.h"

namespace {

// A face normal shorter than this belongs to a degenerate face (fewer than
// three distinct points, or all in a line): its corners take every face at
// their point instead.
constexpr float kDegenerateLength = 0.01f;
// A point with at most this many corners compares every pair of its faces,
// in the order of the index list, keeping the faces a corner takes as the
// bits of one word; a point shared by more (the centre of a fan) sums its
// faces through a VmNormalTree, which takes the same faces.
constexpr int32_t kPairwiseCorners = 64;
// The working arrays of a face set of a few hundred indices (what most
// worlds are made of) fit here, on the stack: no allocation per call.
constexpr size_t kStackBytes = 16384;
// The corners are grouped by point through a count per point while the
// point list is not much longer than the index list; past that (a short
// face set over a long shared Coordinate3) they are sorted instead, so that
// no call costs in proportion to points it does not use.
constexpr size_t kCountedPointsPerIndex = 8;
constexpr size_t kCountedPointsSlack = 256;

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

// What is known of one face: its unit normal, whether it is degenerate, and
// (once a corner has needed it) the normal of a corner that takes only this
// face, the same at each of its corners.
struct Face {
    Normal normal;
    Normal own;
    bool degenerate;
    bool ownKnown;
};

// The working arrays of one call, carved from one block: the stack's for a
// small face set, one allocation for a large one.
class Workspace {
public:
    explicit Workspace(size_t bytes)
        : m_base(bytes <= sizeof m_stack ? m_stack : (m_heap.reset(new unsigned char[bytes]), m_heap.get()))
    {
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Bytes that Take asks of the block for count values of T.
    template <typename T>
    static size_t Need(size_t count)
    {
        return Round(count * sizeof(T));
    }
    template <typename T>
    T* Take(size_t count)
    {
        static_assert(alignof(T) <= kAlign, "the block's alignment serves every array");
        T* values = reinterpret_cast<T*>(m_base + m_used);
        m_used += Need<T>(count);
        return values;
    }

private:
    static constexpr size_t kAlign = 8;
    static size_t Round(size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

    alignas(kAlign) unsigned char m_stack[kStackBytes];
    std::unique_ptr<unsigned char[]> m_heap;
    unsigned char* m_base;
    size_t m_used = 0;
};

// Where the corners' normals and codes go: 3 floats per corner and a code
// array (or none), or one VmCreaseCorner per corner.
class SplitOutput {
public:
    SplitOutput(float* normals, int32_t* sharing) : m_normals(normals), m_sharing(sharing) {}
    float* Normal(int32_t c) const { return m_normals + 3 * size_t(c); }
    void Share(int32_t c, int32_t code) const
    {
        if (m_sharing)
            m_sharing[c] = code;
    }

private:
    float* m_normals;
    int32_t* m_sharing;
};

class CornerOutput {
public:
    explicit CornerOutput(VmCreaseCorner* corners) : m_corners(corners) {}
    float* Normal(int32_t c) const { return m_corners[c].normal; }
    void Share(int32_t c, int32_t code) const { m_corners[c].sharing = code; }

private:
    VmCreaseCorner* m_corners;
};

// The faces around every point and what each corner takes from them.
template <typename Output>
class CornerNormals {
public:
    CornerNormals(Face* faces, float threshold, const Output& out) : m_faces(faces), m_threshold(threshold), m_out(out)
    {
    }

    // One point: its corners in index order, with their faces.
    void Point(const int32_t* corners, const int32_t* faces, int32_t count)
    {
        if (count == 1) {
            Store(corners[0], Own(faces[0]), 1, 1);
            return;
        }
        if (count <= kPairwiseCorners && Apart(faces, count)) {
            for (int32_t i = 0; i < count; ++i)
                Store(corners[i], Own(faces[i]), 1, count);
            return;
        }
        if (count <= kPairwiseCorners)
            Pairwise(corners, faces, count);
        else
            Shared(corners, faces, count);
    }

private:
    // A corner that takes its own face alone: that face's normal, made a
    // unit vector again as any sum of taken faces is.
    const Normal& Own(int32_t k)
    {
        Face& face = m_faces[size_t(k)];
        if (!face.ownKnown) {
            const Normal& n = face.normal;
            face.own = Normalised({0.0f + n.x, 0.0f + n.y, 0.0f + n.z});
            face.ownKnown = true;
        }
        return face.own;
    }

    // Whether no face at a point is degenerate and no two are within the
    // crease angle (as Pairwise asks): then every corner there takes its own
    // face alone, as most do for a small angle, and the pairs are asked no
    // more than that.
    bool Apart(const int32_t* faces, int32_t count) const
    {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t k = faces[i];
            const Face& face = m_faces[size_t(k)];
            if (face.degenerate)
                return false;
            const Normal nk = face.normal;
            for (int32_t e = i + 1; e < count; ++e) {
                const int32_t f = faces[e];
                if (f == k || VmFaceNormalDot(m_faces[size_t(f)].normal, nk) > m_threshold)
                    return false;
            }
        }
        return true;
    }

    // Each corner against every face at its point, in order. Whether a
    // corner takes a face of another corner there is the same question both
    // ways round (the dot product does not depend on the order of its
    // vectors), so each pair is asked once; a degenerate face's corner takes
    // them all. Corners that take the same faces get the same sum: it is
    // made once.
    void Pairwise(const int32_t* corners, const int32_t* faces, int32_t count)
    {
        uint64_t taken[kPairwiseCorners];
        for (int32_t i = 0; i < count; ++i)
            taken[i] = uint64_t(1) << i;
        for (int32_t i = 0; i + 1 < count; ++i) {
            const int32_t k = faces[i];
            const Normal nk = m_faces[size_t(k)].normal;
            for (int32_t e = i + 1; e < count; ++e) {
                const int32_t f = faces[e];
                if (f == k || VmFaceNormalDot(m_faces[size_t(f)].normal, nk) > m_threshold) {
                    taken[i] |= uint64_t(1) << e;
                    taken[e] |= uint64_t(1) << i;
                }
            }
        }
        const uint64_t all = count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t k = faces[i];
            if (m_faces[size_t(k)].degenerate)
                taken[i] = all;
            const int32_t c = corners[i];
            // One face taken is the corner's own (its own face always is).
            if (taken[i] == uint64_t(1) << i) {
                Store(c, Own(k), 1, count);
                continue;
            }
            const int32_t used = std::popcount(taken[i]);
            int32_t same = 0;
            while (same < i && taken[same] != taken[i])
                ++same;
            if (same < i) {
                const float* n = m_out.Normal(corners[same]);
                Store(c, {n[0], n[1], n[2]}, used, count);
                continue;
            }
            Normal sum;
            for (uint64_t bits = taken[i]; bits; bits &= bits - 1) {
                const Normal& nf = m_faces[size_t(faces[std::countr_zero(bits)])].normal;
                sum.x += nf.x;
                sum.y += nf.y;
                sum.z += nf.z;
            }
            Store(c, Normalised(sum), used, count);
        }
    }

    // Every corner at a point of many faces: the faces are grouped by their
    // normal, and each distinct normal asks the tree once for the faces
    // within the crease angle of it. A corner's own face counts even when
    // the test would leave it (a crease angle of 0).
    void Shared(const int32_t* corners, const int32_t* faces, int32_t count)
    {
        std::vector<int32_t> order(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            order[size_t(i)] = i;
        auto normalOf = [&](int32_t i) -> const Normal& { return m_faces[size_t(faces[i])].normal; };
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
            const int32_t k = faces[i];
            if (i == runEnd) {
                runStart = i;
                while (runEnd < count && faces[runEnd] == k)
                    ++runEnd;
            }
            const Face& own = m_faces[size_t(k)];
            const Normal& nk = own.normal;
            VmNormalSum sum;
            if (own.degenerate) {
                sum = all;
            } else {
                sum = taken[size_t(group[size_t(i)])];
                if (!(VmFaceNormalDot(nk, nk) > m_threshold))
                    sum.Add(nk, runEnd - runStart);
            }
            Store(corners[i], Normalised({float(sum.x), float(sum.y), float(sum.z)}), sum.count, count);
        }
    }

    void Store(int32_t c, const Normal& n, int32_t used, int32_t faces)
    {
        float* out = m_out.Normal(c);
        out[0] = n.x;
        out[1] = n.y;
        out[2] = n.z;
        m_out.Share(c, used == 1 ? kVmNormalPerFace : used == faces ? kVmNormalPerPoint : kVmNormalPerCorner);
    }

    Face* m_faces;
    const float m_threshold;
    const Output m_out;
};

// Hands each point's corners (in index order, with their faces) to take,
// one point after another: through the count of corners per point (made
// with the corners), or a sort of the corners by point for a long point
// list (no counts).
template <typename Take>
void ForEachPoint(const int32_t* cornerPoint, const int32_t* cornerFace, int32_t corners, int32_t pointCount,
                  int32_t* counts, uint64_t* keys, int32_t* pointCorners, int32_t* pointFaces, Take& take)
{
    if (counts) {
        // counts[p], the corners at point p, becomes the first place of
        // point p, then one past its last as its corners are placed.
        int32_t place = 0;
        for (int32_t p = 0; p < pointCount; ++p) {
            const int32_t n = counts[p];
            counts[p] = place;
            place += n;
        }
        for (int32_t c = 0; c < corners; ++c) {
            const int32_t e = counts[cornerPoint[c]]++;
            pointCorners[e] = c;
            pointFaces[e] = cornerFace[c];
        }
        int32_t first = 0;
        for (int32_t p = 0; p < pointCount; ++p) {
            const int32_t last = counts[p];
            if (last > first)
                take.Point(pointCorners + first, pointFaces + first, last - first);
            first = last;
        }
        return;
    }
    for (int32_t c = 0; c < corners; ++c)
        keys[c] = uint64_t(uint32_t(cornerPoint[c])) << 32 | uint32_t(c);
    std::sort(keys, keys + corners);
    for (int32_t e = 0; e < corners; ++e) {
        pointCorners[e] = int32_t(uint32_t(keys[e]));
        pointFaces[e] = cornerFace[pointCorners[e]];
    }
    for (int32_t first = 0; first < corners;) {
        int32_t last = first + 1;
        while (last < corners && keys[last] >> 32 == keys[first] >> 32)
            ++last;
        take.Point(pointCorners + first, pointFaces + first, last - first);
        first = last;
    }
}

// The normals of every corner, into what room(corners) makes for them (an
// output for CornerNormals) once the corners are counted; 0 for input that
// makes none (what room made is then the caller's to clear).
template <typename Room>
int Generate(int32_t pointCount, const float* points, int32_t indexCount, const int32_t* indices,
             float creaseAngle, int32_t& cornerCount, const Room& room)
{
    cornerCount = 0;
    if (pointCount < 1 || !points || indexCount < 1 || !indices)
        return 0;

    // Faces and corners are at most as many as the indices.
    const size_t bound = static_cast<size_t>(indexCount);
    const bool counted = static_cast<size_t>(pointCount) <= kCountedPointsPerIndex * bound + kCountedPointsSlack;
    const size_t bytes = Workspace::Need<Face>(bound) + 4 * Workspace::Need<int32_t>(bound) +
                         (counted ? Workspace::Need<int32_t>(size_t(pointCount)) : Workspace::Need<uint64_t>(bound));
    Workspace work(bytes);
    Face* faceOf = work.Take<Face>(bound);
    int32_t* cornerFace = work.Take<int32_t>(bound);
    int32_t* cornerPoint = work.Take<int32_t>(bound);
    int32_t* pointCorners = work.Take<int32_t>(bound);
    int32_t* pointFaces = work.Take<int32_t>(bound);
    int32_t* counts = counted ? work.Take<int32_t>(size_t(pointCount)) : nullptr;
    uint64_t* keys = counted ? nullptr : work.Take<uint64_t>(bound);
    if (counts)
        std::memset(counts, 0, sizeof(int32_t) * size_t(pointCount));

    // Face normals: the sum of the cross products of consecutive
    // position vectors, closing edge included. An index that names no
    // point refuses the whole list rather than read outside the points.
    // A point's coordinates, widened once for the two edges it ends.
    struct Corner {
        double x, y, z;
    };
    auto at = [&](int32_t index) {
        const float* p = points + 3 * static_cast<ptrdiff_t>(index);
        return Corner{p[0], p[1], p[2]};
    };
    auto names = [&](int32_t index) { return uint32_t(index) < uint32_t(pointCount); };
    int32_t faces = 0;
    int32_t corners = 0;
    for (int32_t i = 0; i < indexCount; ++i) {
        if (indices[i] == -1)
            continue;
        if (!names(indices[i]))
            return 0;
        // The edges in order, from each corner to the next, the one
        // back to the first corner last.
        const Corner first = at(indices[i]);
        Corner p = first;
        double sx = 0.0, sy = 0.0, sz = 0.0;
        auto edge = [&](const Corner& q) {
            sx += p.y * q.z - p.z * q.y;
            sy += p.z * q.x - p.x * q.z;
            sz += p.x * q.y - p.y * q.x;
            p = q;
        };
        auto corner = [&](int32_t index) {
            cornerFace[corners] = faces;
            cornerPoint[corners] = index;
            ++corners;
            if (counts)
                ++counts[index];
        };
        corner(indices[i]);
        for (++i; i < indexCount && indices[i] != -1; ++i) {
            if (!names(indices[i]))
                return 0;
            edge(at(indices[i]));
            corner(indices[i]);
        }
        edge(first);
        Face& face = faceOf[faces];
        face.normal = Normalised({static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz)});
        face.degenerate = Length(face.normal) < kDegenerateLength;
        face.ownKnown = false;
        ++faces;
    }

    const float threshold = std::cos(creaseAngle);
    CornerNormals take(faceOf, threshold, room(corners));
    // For every point the faces it is a corner of, one entry per corner,
    // in index order.
    ForEachPoint(cornerPoint, cornerFace, corners, pointCount, counts, keys, pointCorners, pointFaces, take);
    cornerCount = corners;
    return 1;
}

}  // namespace

int VmGenerateCreaseNormals(int32_t pointCount, const float* points, int32_t indexCount,
                            const int32_t* indices, float creaseAngle, int32_t& cornerCount,
                            std::vector<float>& normals, std::vector<int32_t>* sharing)
{
    normals.clear();
    if (sharing)
        sharing->clear();
    try {
        auto room = [&](int32_t corners) {
            normals.resize(3 * static_cast<size_t>(corners));
            if (sharing)
                sharing->resize(static_cast<size_t>(corners));
            return SplitOutput(normals.data(), sharing ? sharing->data() : nullptr);
        };
        if (Generate(pointCount, points, indexCount, indices, creaseAngle, cornerCount, room))
            return 1;
    } catch (const std::bad_alloc&) {
        cornerCount = 0;
    }
    normals.clear();
    if (sharing)
        sharing->clear();
    return 0;
}

int VmGenerateCreaseNormals(int32_t pointCount, const float* points, int32_t indexCount,
                            const int32_t* indices, float creaseAngle, std::vector<VmCreaseCorner>& corners)
{
    corners.clear();
    int32_t count = 0;
    try {
        auto room = [&](int32_t made) {
            corners.resize(static_cast<size_t>(made));
            return CornerOutput(corners.data());
        };
        if (Generate(pointCount, points, indexCount, indices, creaseAngle, count, room))
            return 1;
    } catch (const std::bad_alloc&) {
    }
    corners.clear();
    return 0;
}
