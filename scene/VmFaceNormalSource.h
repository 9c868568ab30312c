// VmFaceNormalSource: where the corners of one IndexedFaceSet get their
// normals: a Normal node's vectors per face or per vertex (optionally through
// normalIndex), crease-angle normals generated from the points, or none.
//
// Every lookup the mesh builder will make is checked when the source is
// resolved: an index or a count that does not reach the Normal node's
// vectors makes the source fall back to generated normals, so nothing is
// read outside a list.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/VmCreaseNormals.h"

class QvCoordinate3;
class QvIndexedFaceSet;
class QvNormal;
class QvNormalBinding;
class QvShapeHints;
class QvTraversalState;

class VmFaceNormalSource {
public:
    VmFaceNormalSource() = default;

    // 0 for no node; otherwise clears the record, keeps the node, counts the
    // faces that end with -1 and returns 1.
    int Reset(QvIndexedFaceSet* faceSet);
    // Resolves from the nodes on top of the state's stacks (an empty
    // NormalBinding stack means DEFAULT, an empty ShapeHints stack a crease
    // angle of 0.5). 0 without a node, a state or Coordinate3 points, or when
    // the generator fails.
    int Resolve(QvTraversalState* state);
    // The same from the nodes one use of the face set sees; null nodes count
    // as absent.
    int Resolve(const QvNormalBinding* binding, const QvNormal* normal, const QvCoordinate3* coordinates,
                const QvShapeHints* hints);

    // The nodes a use of the face set sees where its state has none (the
    // render context's defaults).
    struct UseDefaults {
        const QvNormalBinding* binding = nullptr;
        const QvNormal* normal = nullptr;
        const QvShapeHints* hints = nullptr;
    };
    // Whether the record holds the normals a resolve from a use's nodes
    // would make: resolved from the same nodes, or with none where the use
    // sees a default one that resolves alike. A default NormalBinding
    // (DEFAULT) and ShapeHints (crease angle 0.5) resolve as none does; a
    // default Normal does where the binding generates the normals, which
    // reads no vector.
    bool ServesUse(const QvNormalBinding* binding, const QvNormal* normal, const QvCoordinate3* coordinates,
                   const QvShapeHints* hints, const UseDefaults& defaults) const;

    bool IsIndexed() const { return m_indexed; }
    bool IsPerVertex() const { return m_perVertex; }
    bool IsPerFace() const { return m_perFace; }
    bool IsGenerated() const { return m_generated; }
    int32_t GetFaceCount() const { return m_faceCount; }
    int32_t GetGeneratedCount() const { return m_generatedCount; }

    // Per face: the normal of face f. Per vertex: the normal at coordIndex
    // position p. Generated: the normal of corner c (separators not counted)
    // and its sharing code. Callers stay within the counts the resolve
    // checked; anything else gives the zero vector.
    const float* FaceNormal(int32_t f) const;
    const float* VertexNormal(int32_t p) const;
    const float* CornerNormal(int32_t c) const;
    int32_t CornerSharing(int32_t c) const;

private:
    const float* Vector(int32_t i) const;
    bool LookupsFit() const;
    bool Generate(const QvCoordinate3* coordinates, float creaseAngle);

    QvIndexedFaceSet* m_faceSet = nullptr;
    QvTraversalState* m_state = nullptr;
    bool m_resolved = false;
    const QvNormalBinding* m_binding = nullptr;
    const QvNormal* m_normal = nullptr;
    const QvCoordinate3* m_coordinates = nullptr;
    const QvShapeHints* m_hints = nullptr;
    bool m_indexed = false;
    const int32_t* m_normalIndex = nullptr;
    int32_t m_normalIndexCount = 0;
    const float* m_normals = nullptr;  // the Normal node's vectors
    int32_t m_normalCount = 0;
    bool m_perVertex = false;
    bool m_perFace = false;
    bool m_generated = false;
    int32_t m_faceCount = 0;
    int32_t m_generatedCount = 0;
    std::vector<VmCreaseCorner> m_generatedCorners;
};
