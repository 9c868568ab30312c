#include "scene/VmFaceSetMeshBuilder.h"

#include "scene/VmCreaseNormals.h"
#include "scene/VmFaceNormalSource.h"
#include "scene/VmFaceSetFaces.h"
#include "scene/VmTriangulator.h"
#include "vrml/QvNodes.h"

#include <algorithm>
#include <cmath>

namespace {

// Outline turns shorter than this do not fix the reference direction.
constexpr double kClearTurn = 1e-12;

struct Vec {
    double x, y, z;
};

Vec PointAt(const float* points, int32_t w)
{
    const float* p = points + size_t(w) * 3;
    return {p[0], p[1], p[2]};
}

Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec Minus(const Vec& a, const Vec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// A list written through a cursor: room is made for a polygon's entries at
// once and each entry is then a plain store, rather than every entry growing
// the list on its own; the list is cut back to what was written at the end.
template <typename T>
class ListCursor {
public:
    // The list is empty; expected: the entries it will most likely hold.
    ListCursor(std::vector<T>& list, size_t expected) : m_list(list) { m_list.resize(expected); }

    // Room for n entries, counted as written.
    T* Take(size_t n)
    {
        if (m_used + n > m_list.size())
            m_list.resize(std::max(m_used + n, 2 * m_list.size()));
        T* at = m_list.data() + m_used;
        m_used += n;
        return at;
    }
    size_t Used() const { return m_used; }
    void Cut() { m_list.resize(m_used); }

private:
    std::vector<T>& m_list;
    size_t m_used = 0;
};

// What the lists of a set of faces most likely hold: each face written
// whole, every corner with a vertex and a normal of its own at most (a
// triangulated face writes more, and its lists grow). Counted from the
// separators alone: a face ends at each of them and at the end of the list.
struct ListSizes {
    size_t faceData = 0, positions = 0, fronts = 0, vertices = 0, normals = 0;

    explicit ListSizes(const VmFaceSetInput& in)
    {
        const size_t separators = size_t(std::count(in.coordIndex, in.coordIndex + in.indexCount, -1));
        const size_t corners = size_t(in.indexCount) - separators;
        const size_t faces = separators + 1;
        const size_t copies = in.orientation == VmFaceOrientation::DoubleSided ? 2 : 1;
        const bool keyed = in.texKeys != VmFaceSetInput::NoTexKeys || in.colourKeys;
        faceData = copies * (faces + 2 * corners) + 1;  // and the 0 that ends the list
        positions = corners;
        fronts = faces;
        vertices = keyed ? corners : std::min(corners, size_t(in.pointCount));
        normals = copies * (in.normals && in.normals->IsPerFace() ? faces : corners);
    }
};

// The walk over one face set: keeps the vertex and normal maps shared between
// faces and writes the lists.
class Writer {
public:
    Writer(const VmFaceSetInput& in, const ListSizes& sizes, VmFaceSetMesh& out)
        : m_in(in), m_out(out), m_faceData(out.faceData, sizes.faceData), m_positions(out.positions, sizes.positions),
          m_points(size_t(in.pointCount)), m_keyed(in.texKeys != VmFaceSetInput::NoTexKeys || in.colourKeys),
          m_normalKind(KindOf(in.normals))
    {
        m_out.doubleSided = in.orientation == VmFaceOrientation::DoubleSided;
        m_out.fronts.reserve(sizes.fronts);
        m_out.vertices.reserve(sizes.vertices);
        m_out.normals.reserve(sizes.normals);
    }

    void BeginFace(const VmFaceSpan& span, int32_t f)
    {
        m_span = span;
        m_face = f;
        m_faceNormal = -1;
        m_sharedFaceNormal = -1;
        m_corners.assign(size_t(span.count), Corner{});
    }

    // One emitted polygon: corner numbers within the current face, or none
    // for the whole face in its own order.
    void Polygon(const int32_t* corners, int32_t r)
    {
        // Vertices and normals are made in corner order, each corner's
        // vertex before its normal; the face list then reads them back.
        for (int32_t k = 0; k < r; ++k) {
            const int32_t c = corners ? corners[k] : k;
            Corner& corner = m_corners[size_t(c)];
            if (corner.vertex < 0)
                corner.vertex = MakeVertex(c);
            if (corner.normal < 0)
                corner.normal = MakeNormal(c);
        }
        switch (m_in.orientation) {
        case VmFaceOrientation::SolidCounterClockwise:
            Write(corners, r, true, 0);
            break;
        case VmFaceOrientation::SolidClockwise:
            Write(corners, r, false, 0);
            break;
        case VmFaceOrientation::DoubleSided:
            Write(corners, r, false, 0);
            Write(corners, r, true, 1);
            break;
        }
    }

    // The lists cut to what was written, the face list ended with 0.
    void End()
    {
        *m_faceData.Take(1) = 0;
        m_faceData.Cut();
        m_positions.Cut();
    }

private:
    // What a point of the set has been given so far.
    struct Point {
        int32_t vertex = -1;  // its shared vertex
        int32_t normal = -1;  // its shared generated normal
        uint64_t key = 0;     // the key of the corner that made its vertex
    };
    // What a corner of the current face has been given: a concave face's
    // corners appear in several triangles.
    struct Corner {
        int32_t vertex = -1;
        int32_t normal = -1;
    };

    // Where the normals come from, decided once for the set.
    enum class NormalKind { None, PerFace, PerVertex, Generated };
    static NormalKind KindOf(const VmFaceNormalSource* src)
    {
        if (!src)
            return NormalKind::None;
        if (src->IsPerFace())
            return NormalKind::PerFace;
        if (src->IsPerVertex())
            return NormalKind::PerVertex;
        if (src->IsGenerated())
            return NormalKind::Generated;
        return NormalKind::None;
    }

    void Write(const int32_t* corners, int32_t r, bool reversed, int32_t normalOffset)
    {
        uint32_t* data = m_faceData.Take(1 + 2 * size_t(r));
        *data++ = uint32_t(r);
        int32_t* positions = nullptr;
        if (normalOffset == 0) {
            m_out.fronts.push_back({m_face, int32_t(m_positions.Used()), r});
            positions = m_positions.Take(size_t(r));
        }
        for (int32_t i = 0; i < r; ++i) {
            const int32_t k = reversed ? r - 1 - i : i;
            const int32_t c = corners ? corners[k] : k;
            const Corner& corner = m_corners[size_t(c)];
            *data++ = uint32_t(corner.vertex);
            *data++ = uint32_t(corner.normal + normalOffset);
            if (positions)
                *positions++ = m_span.start + c;
        }
        ++m_out.faceCount;
    }

    uint64_t KeyOf(int32_t p) const
    {
        uint64_t tex = 0;
        if (m_in.texKeys == VmFaceSetInput::TexKeyPosition)
            tex = uint32_t(p);
        else if (m_in.texKeys == VmFaceSetInput::TexKeyList && m_in.texIndexCount > 0)
            tex = uint32_t(m_in.texIndex[p % m_in.texIndexCount]);
        uint64_t colour = 0;
        if (m_in.colourKeys) {
            int32_t m = p;
            if (m_in.materialIndex)
                m = p < m_in.materialIndexCount ? m_in.materialIndex[p] : 0;
            colour = uint32_t(m < 0 ? 0 : m);
        }
        return tex | (colour << 32);
    }

    int32_t NewVertex(int32_t w)
    {
        const float* pt = m_in.points + size_t(w) * 3;
        m_out.vertices.push_back({pt[0], pt[1], pt[2]});
        return int32_t(m_out.vertices.size()) - 1;
    }

    // The vertex of a corner: its point's, unless the point's vertex was
    // made for another key.
    int32_t MakeVertex(int32_t corner)
    {
        const int32_t p = m_span.start + corner;
        const int32_t w = m_in.coordIndex[p];
        const uint64_t key = m_keyed ? KeyOf(p) : 0;
        Point& point = m_points[size_t(w)];
        if (point.vertex < 0) {
            point.vertex = NewVertex(w);
            point.key = key;
            return point.vertex;
        }
        return point.key == key ? point.vertex : NewVertex(w);
    }

    // Stores a normal (and its back copy in the double-sided mode) with the
    // sign its source and the orientation give.
    int32_t NewNormal(const float* n, bool generated)
    {
        float sign = -1.0f;
        if (m_in.orientation == VmFaceOrientation::SolidCounterClockwise && !generated)
            sign = 1.0f;
        m_out.normals.push_back({sign * n[0], sign * n[1], sign * n[2]});
        int32_t index = int32_t(m_out.normals.size()) - 1;
        if (m_out.doubleSided)
            m_out.normals.push_back({n[0], n[1], n[2]});
        return index;
    }

    int32_t MakeNormal(int32_t corner)
    {
        static const float kZero[3] = {0.0f, 0.0f, 0.0f};
        const VmFaceNormalSource* src = m_in.normals;
        const int32_t p = m_span.start + corner;
        switch (m_normalKind) {
        case NormalKind::PerFace:
            if (m_faceNormal < 0)
                m_faceNormal = NewNormal(src->FaceNormal(m_face), false);
            return m_faceNormal;
        case NormalKind::PerVertex:
            return NewNormal(src->VertexNormal(p), false);
        case NormalKind::Generated:
            return GeneratedNormal(p);
        case NormalKind::None:
            break;
        }
        return NewNormal(kZero, false);
    }

    // The generated normal of the corner at position p, stored once per
    // face, once per point or once per corner by its sharing code.
    int32_t GeneratedNormal(int32_t p)
    {
        const VmFaceNormalSource* src = m_in.normals;
        const int32_t c = p - m_face;  // one separator before each earlier face
        switch (src->CornerSharing(c)) {
        case kVmNormalPerFace:
            if (m_sharedFaceNormal < 0)
                m_sharedFaceNormal = NewNormal(src->CornerNormal(c), true);
            return m_sharedFaceNormal;
        case kVmNormalPerPoint: {
            int32_t& shared = m_points[size_t(m_in.coordIndex[p])].normal;
            if (shared < 0)
                shared = NewNormal(src->CornerNormal(c), true);
            return shared;
        }
        default:
            return NewNormal(src->CornerNormal(c), true);
        }
    }

    const VmFaceSetInput& m_in;
    VmFaceSetMesh& m_out;
    ListCursor<uint32_t> m_faceData;
    ListCursor<int32_t> m_positions;
    std::vector<Point> m_points;
    const bool m_keyed;  // corners carry texture or colour keys
    const NormalKind m_normalKind;
    VmFaceSpan m_span{0, 0};
    int32_t m_face = 0;
    int32_t m_faceNormal = -1;
    int32_t m_sharedFaceNormal = -1;
    std::vector<Corner> m_corners;
};

bool SamePoint(const float* points, int32_t a, int32_t b)
{
    const float* p = points + size_t(a) * 3;
    const float* q = points + size_t(b) * 3;
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}

// The corners of a face that the triangulator is given: a corner that
// repeats the one before it exactly (and a last corner that repeats the
// first) adds no edge and is left out, so an outline written with doubled
// corners is cut like the same outline without them. `kept` gets the
// corner numbers within the face, `indices` their coordIndex values.
void DistinctCorners(const VmFaceSetInput& in, const VmFaceSpan& span, std::vector<int32_t>& kept,
                     std::vector<int32_t>& indices)
{
    kept.clear();
    indices.clear();
    const int32_t* face = in.coordIndex + span.start;
    for (int32_t k = 0; k < span.count; ++k) {
        if (!kept.empty() && SamePoint(in.points, face[kept.back()], face[k]))
            continue;
        kept.push_back(k);
    }
    while (kept.size() > 1 && SamePoint(in.points, face[kept.back()], face[kept.front()]))
        kept.pop_back();
    for (int32_t k : kept)
        indices.push_back(face[k]);
}

// The triangles of a concave face given by its distinct corners, each
// corner checked; false when the triangulator refuses or reports anything
// outside the face. The corners written are corner numbers within the face
// as given.
bool Triangles(VmTriangulator& t, const VmFaceSetInput& in, const std::vector<int32_t>& kept,
               const std::vector<int32_t>& indices, std::vector<int32_t>& out)
{
    const int32_t n = int32_t(kept.size());
    if (!t.Triangulate(indices.data(), in.points, n, in.pointCount))
        return false;
    int32_t count = t.GetTriangleCount();
    if (count < 1)
        return false;
    out.resize(size_t(count) * 3);
    for (int32_t m = 0; m < count; ++m) {
        int corner[3];
        if (!t.GetTriangle(m, corner))
            return false;
        for (int k = 0; k < 3; ++k) {
            if (corner[k] < 0 || corner[k] >= n)
                return false;
            out[size_t(m) * 3 + size_t(k)] = kept[size_t(corner[k])];
        }
    }
    return true;
}

}  // namespace

VmFaceOrientation VmFaceSetMeshBuilder::OrientationOf(const QvShapeHints* hints)
{
    if (hints == nullptr || hints->shapeType.value != QvShapeHints::SOLID)
        return VmFaceOrientation::DoubleSided;
    if (hints->vertexOrdering.value == QvShapeHints::COUNTERCLOCKWISE)
        return VmFaceOrientation::SolidCounterClockwise;
    if (hints->vertexOrdering.value == QvShapeHints::CLOCKWISE)
        return VmFaceOrientation::SolidClockwise;
    return VmFaceOrientation::DoubleSided;
}

bool VmFaceSetMeshBuilder::IsConvex(const int32_t* coordIndex, int32_t start, int32_t c, const float* points)
{
    auto turn = [&](int32_t i) {
        Vec p0 = PointAt(points, coordIndex[start + i]);
        Vec p1 = PointAt(points, coordIndex[start + (i + 1) % c]);
        Vec p2 = PointAt(points, coordIndex[start + (i + 2) % c]);
        return Cross(Minus(p1, p0), Minus(p2, p0));
    };
    int32_t first = 0;
    Vec reference{0, 0, 0};
    for (; first < c; ++first) {
        reference = turn(first);
        if (std::sqrt(Dot(reference, reference)) > kClearTurn)
            break;
    }
    if (first == c)
        return true;
    for (int32_t i = 0; i < c; ++i)
        if (Dot(turn(i), reference) < 0.0)
            return false;
    return true;
}

VmFaceSetMesh VmFaceSetMeshBuilder::Build(const VmFaceSetInput& in, VmTriangulator& triangulator)
{
    VmFaceSetMesh mesh;
    Writer writer(in, ListSizes(in), mesh);
    std::vector<int32_t> triangles;
    std::vector<int32_t> kept, indices;
    int32_t f = 0;
    VmFaceSetFaces::ForEach(in.coordIndex, in.indexCount, [&](const VmFaceSpan& span) {
        if (in.stopped && f % VmFaceSetInput::kFacesPerLook == VmFaceSetInput::kFacesPerLook - 1 && in.stopped()) {
            mesh.stopped = true;
            return false;
        }
        writer.BeginFace(span, f);
        // Repeated corners would hide a reflex corner from the convexity
        // test as well: both look at the distinct corners only.
        bool convex = in.convexHint;
        if (!convex) {
            DistinctCorners(in, span, kept, indices);
            convex = IsConvex(indices.data(), 0, int32_t(indices.size()), in.points);
        }
        if (!convex && Triangles(triangulator, in, kept, indices, triangles)) {
            for (size_t m = 0; m < triangles.size(); m += 3)
                writer.Polygon(&triangles[m], 3);
        } else {
            writer.Polygon(nullptr, span.count);
        }
        ++f;
        return true;
    });
    if (mesh.stopped)
        return mesh;
    writer.End();
    return mesh;
}
