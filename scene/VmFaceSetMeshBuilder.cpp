#include "scene/VmFaceSetMeshBuilder.h"

#include "scene/VmCreaseNormals.h"
#include "scene/VmFaceNormalSource.h"
#include "scene/VmFaceSetFaces.h"
#include "scene/VmTriangulator.h"
#include "vrml/QvNodes.h"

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

// The walk over one face set: keeps the vertex and normal maps shared between
// faces and writes the lists.
class Writer {
public:
    Writer(const VmFaceSetInput& in, VmFaceSetMesh& out)
        : m_in(in), m_out(out), m_pointVertex(size_t(in.pointCount), -1), m_pointKey(size_t(in.pointCount), 0),
          m_pointNormal(size_t(in.pointCount), -1)
    {
        m_out.doubleSided = in.orientation == VmFaceOrientation::DoubleSided;
    }

    void BeginFace(const VmFaceSpan& span, int32_t f)
    {
        m_span = span;
        m_face = f;
        m_faceNormal = -1;
        m_sharedFaceNormal = -1;
        m_cornerVertex.assign(size_t(span.count), -1);
        m_cornerNormal.assign(size_t(span.count), -1);
    }

    // One emitted polygon: corner numbers within the current face.
    void Polygon(const int32_t* corners, int32_t r)
    {
        m_vertices.resize(size_t(r));
        m_normals.resize(size_t(r));
        for (int32_t k = 0; k < r; ++k) {
            m_vertices[size_t(k)] = VertexOf(corners[k]);
            m_normals[size_t(k)] = NormalOf(corners[k]);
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

private:
    void Write(const int32_t* corners, int32_t r, bool reversed, int32_t normalOffset)
    {
        bool front = normalOffset == 0;
        if (front)
            m_out.fronts.push_back({m_face, {}});
        m_out.faceData.push_back(uint32_t(r));
        for (int32_t i = 0; i < r; ++i) {
            int32_t k = reversed ? r - 1 - i : i;
            m_out.faceData.push_back(uint32_t(m_vertices[size_t(k)]));
            m_out.faceData.push_back(uint32_t(m_normals[size_t(k)] + normalOffset));
            if (front)
                m_out.fronts.back().positions.push_back(m_span.start + corners[k]);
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

    int32_t VertexOf(int32_t corner)
    {
        int32_t& memo = m_cornerVertex[size_t(corner)];
        if (memo >= 0)
            return memo;
        int32_t p = m_span.start + corner;
        int32_t w = m_in.coordIndex[p];
        uint64_t key = KeyOf(p);
        if (m_pointVertex[size_t(w)] < 0) {
            m_pointVertex[size_t(w)] = NewVertex(w);
            m_pointKey[size_t(w)] = key;
            memo = m_pointVertex[size_t(w)];
        } else if (m_pointKey[size_t(w)] == key) {
            memo = m_pointVertex[size_t(w)];
        } else {
            memo = NewVertex(w);
        }
        return memo;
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

    int32_t NormalOf(int32_t corner)
    {
        static const float kZero[3] = {0.0f, 0.0f, 0.0f};
        const VmFaceNormalSource* src = m_in.normals;
        int32_t p = m_span.start + corner;
        if (src && src->IsPerFace()) {
            if (m_faceNormal < 0)
                m_faceNormal = NewNormal(src->FaceNormal(m_face), false);
            return m_faceNormal;
        }
        int32_t& memo = m_cornerNormal[size_t(corner)];
        if (memo >= 0)
            return memo;
        if (src && src->IsPerVertex()) {
            memo = NewNormal(src->VertexNormal(p), false);
        } else if (src && src->IsGenerated()) {
            int32_t c = p - m_face;  // one separator before each earlier face
            const float* n = src->CornerNormal(c);
            switch (src->CornerSharing(c)) {
            case kVmNormalPerFace:
                if (m_sharedFaceNormal < 0)
                    m_sharedFaceNormal = NewNormal(n, true);
                memo = m_sharedFaceNormal;
                break;
            case kVmNormalPerPoint: {
                int32_t& shared = m_pointNormal[size_t(m_in.coordIndex[p])];
                if (shared < 0)
                    shared = NewNormal(n, true);
                memo = shared;
                break;
            }
            default:
                memo = NewNormal(n, true);
                break;
            }
        } else {
            memo = NewNormal(kZero, false);
        }
        return memo;
    }

    const VmFaceSetInput& m_in;
    VmFaceSetMesh& m_out;
    std::vector<int32_t> m_pointVertex;
    std::vector<uint64_t> m_pointKey;
    std::vector<int32_t> m_pointNormal;
    VmFaceSpan m_span{0, 0};
    int32_t m_face = 0;
    int32_t m_faceNormal = -1;
    int32_t m_sharedFaceNormal = -1;
    std::vector<int32_t> m_cornerVertex;
    std::vector<int32_t> m_cornerNormal;
    std::vector<int32_t> m_vertices;
    std::vector<int32_t> m_normals;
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
    Writer writer(in, mesh);
    std::vector<int32_t> corners;
    std::vector<int32_t> triangles;
    std::vector<int32_t> kept, indices;
    int32_t f = 0;
    for (const VmFaceSpan& span : VmFaceSetFaces::Split(in.coordIndex, in.indexCount)) {
        if (in.stopped && f % VmFaceSetInput::kFacesPerLook == VmFaceSetInput::kFacesPerLook - 1 && in.stopped()) {
            mesh.stopped = true;
            return mesh;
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
            corners.resize(size_t(span.count));
            for (int32_t k = 0; k < span.count; ++k)
                corners[size_t(k)] = k;
            writer.Polygon(corners.data(), span.count);
        }
        ++f;
    }
    mesh.faceData.push_back(0);
    return mesh;
}
