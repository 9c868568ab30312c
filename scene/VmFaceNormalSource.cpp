/*
 * Decides where an indexed face set's normals come from: the Normal node's vectors, vectors
 * generated from the crease angle, or none. Reset must come first, since it ties the object to a
 * face set and clears earlier results; Resolve then chooses the source and records the nodes it
 * used. The normal getters answer from that choice and return a zero vector when asked for a kind
 * not in use. ServesUse compares the recorded nodes with those of another use to tell whether the
 * result can be shared.
 */
#include "scene/VmFaceNormalSource.h"

#include "scene/VmCreaseNormals.h"
#include "scene/VmFaceSetFaces.h"
#include "vrml/QvNodes.h"
#include "vrml/QvTraversalState.h"

namespace {

const float kZero[3] = {0.0f, 0.0f, 0.0f};
constexpr float kDefaultCreaseAngle = 0.5f;

template <typename Node>
const Node* TopOf(QvTraversalState* state, int stack)
{
    QvStateElement* top = state->tops[stack];
    return top ? static_cast<const Node*>(top->node) : nullptr;
}

}  // namespace

int VmFaceNormalSource::Reset(QvIndexedFaceSet* faceSet)
{
    if (faceSet == nullptr)
        return 0;
    *this = VmFaceNormalSource();
    m_faceSet = faceSet;
    const QvMFLong& ci = faceSet->coordIndex;
    // Counts end markers only, so a last face without its -1 is not included; LookupsFit splits
    // the list instead to cover that face.
    for (int32_t p = 0; p < ci.num; ++p)
        if (ci.values[p] == -1)
            ++m_faceCount;
    return 1;
}

int VmFaceNormalSource::Resolve(QvTraversalState* state)
{
    if (m_faceSet == nullptr || state == nullptr)
        return 0;
    m_state = state;
    return Resolve(TopOf<QvNormalBinding>(state, QvTraversalState::NORMAL_BINDING),
                   TopOf<QvNormal>(state, QvTraversalState::NORMALS),
                   TopOf<QvCoordinate3>(state, QvTraversalState::COORDINATES),
                   TopOf<QvShapeHints>(state, QvTraversalState::SHAPE_HINTS));
}

int VmFaceNormalSource::Resolve(const QvNormalBinding* bindingNode, const QvNormal* normal,
                                const QvCoordinate3* coordinates, const QvShapeHints* hints)
{
    if (m_faceSet == nullptr)
        return 0;
    if (coordinates == nullptr || coordinates->point.num < 1)
        return 0;
    // These records are what ServesUse compares later, so they are stored even when the vectors
    // turn out not to be usable.
    m_resolved = true;
    m_binding = bindingNode;
    m_normal = normal;
    m_coordinates = coordinates;
    m_hints = hints;
    const QvIndexedFaceSet& fs = *m_faceSet;
    int32_t binding = bindingNode ? bindingNode->value.value : QvNormalBinding::DEFAULT;
    bool haveVectors = normal != nullptr && normal->vector.num > 0;
    // Without vectors, or with fewer normal indices than coordinate indices, the requested binding
    // is dropped, NONE included, and normals are generated. A coordIndex of 0, 1, 2, -1 thus needs
    // at least four normal indices.
    if (!haveVectors || fs.normalIndex.num < fs.coordIndex.num)
        binding = QvNormalBinding::DEFAULT;

    m_indexed = m_perFace = m_perVertex = false;
    bool generate = false;
    switch (binding) {
    case QvNormalBinding::NONE:
        break;
    case QvNormalBinding::PER_FACE:
        m_perFace = true;
        break;
    case QvNormalBinding::PER_FACE_INDEXED:
        m_perFace = true;
        m_indexed = fs.normalIndex.num > 0;
        break;
    case QvNormalBinding::PER_VERTEX:
        m_perVertex = true;
        break;
    case QvNormalBinding::PER_VERTEX_INDEXED:
        m_perVertex = true;
        // A list starting with -1 counts as no index list, and the vectors are then taken directly
        // by corner position.
        m_indexed = fs.normalIndex.num > 0 && fs.normalIndex.values[0] != -1;
        break;
    default:  // DEFAULT, OVERALL, PER_PART, PER_PART_INDEXED
        generate = true;
        break;
    }
    if (m_indexed) {
        m_normalIndex = fs.normalIndex.values;
        m_normalIndexCount = fs.normalIndex.num;
    }
    if (m_perFace || m_perVertex) {
        // Only pointers into the node's arrays are kept, so the node and its vectors must outlive
        // the lookups.
        m_normals = normal->vector.values;
        m_normalCount = normal->vector.num;
        // A normal index or count that does not reach the vectors: the
        // corners get generated normals rather than reading past the list.
        if (!LookupsFit()) {
            m_indexed = m_perFace = m_perVertex = false;
            generate = true;
        }
    }
    if (!generate)
        return 1;
    float crease = hints ? hints->creaseAngle.value : kDefaultCreaseAngle;
    // Generated normals last until Reset. Resolving with other coordinates or another crease angle
    // therefore needs a Reset first, or the earlier normals stay in place.
    if (m_generated)
        return 1;
    m_generated = true;
    if (!Generate(coordinates, crease)) {
        m_generated = false;
        return 0;
    }
    return 1;
}

bool VmFaceNormalSource::ServesUse(const QvNormalBinding* binding, const QvNormal* normal,
                                   const QvCoordinate3* coordinates, const QvShapeHints* hints,
                                   const UseDefaults& defaults) const
{
    if (!m_resolved || coordinates != m_coordinates)
        return false;
    // Nodes are alike if they are the same, or if none was recorded and the use has the default
    // node. The reverse, a recorded node against a use with none, does not match.
    auto alike = [](const void* recorded, const void* used, const void* byDefault) {
        return recorded == used || (!recorded && used && used == byDefault);
    };
    if (!alike(m_binding, binding, defaults.binding) || !alike(m_hints, hints, defaults.hints))
        return false;
    if (normal == m_normal)
        return true;
    // From here on, the recorded result had no Normal node and was therefore generated, while the
    // use has the default one. That can be shared only if the use's binding would generate as
    // well, because the default node may hold vectors that an explicit binding would read.
    if (m_normal || !normal || normal != defaults.normal)
        return false;
    switch (binding ? binding->value.value : QvNormalBinding::DEFAULT) {
    case QvNormalBinding::NONE:
    case QvNormalBinding::PER_FACE:
    case QvNormalBinding::PER_FACE_INDEXED:
    case QvNormalBinding::PER_VERTEX:
    case QvNormalBinding::PER_VERTEX_INDEXED:
        return false;
    default:  // DEFAULT, OVERALL, PER_PART, PER_PART_INDEXED: generated either way
        return true;
    }
}

bool VmFaceNormalSource::LookupsFit() const
{
    const QvMFLong& ci = m_faceSet->coordIndex;
    // Follows the same path as Vector: k goes through the index list if there is one, and the
    // outcome must lie within the vectors. Checking it all beforehand lets Resolve switch the
    // whole face set to generated normals.
    auto fits = [this](int32_t k) {
        if (m_indexed) {
            if (k < 0 || k >= m_normalIndexCount)
                return false;
            k = m_normalIndex[k];
        }
        return k >= 0 && k < m_normalCount;
    };
    if (m_perFace) {
        // Every face the builder walks, an unclosed last one included.
        int32_t faces = int32_t(VmFaceSetFaces::Split(ci.values, ci.num).size());
        for (int32_t f = 0; f < faces; ++f)
            if (!fits(f))
                return false;
        return true;
    }
    // Lookups go by position in coordIndex, and end markers take up a position without needing a
    // normal. For 0, 1, 2, -1, 2, 1, 3, -1 the positions checked are 0, 1, 2, 4, 5 and 6.
    for (int32_t p = 0; p < ci.num; ++p)
        if (ci.values[p] != -1 && !fits(p))
            return false;
    return true;
}

bool VmFaceNormalSource::Generate(const QvCoordinate3* coordinates, float creaseAngle)
{
    const QvMFLong& ci = m_faceSet->coordIndex;
    if (!VmGenerateCreaseNormals(coordinates->point.num, coordinates->point.values, ci.num, ci.values, creaseAngle,
                                 m_generatedCorners)) {
        m_generatedCount = 0;
        return false;
    }
    m_generatedCount = int32_t(m_generatedCorners.size());
    return true;
}

const float* VmFaceNormalSource::Vector(int32_t i) const
{
    if (m_indexed) {
        if (i < 0 || i >= m_normalIndexCount)
            return kZero;
        i = m_normalIndex[i];
    }
    if (i < 0 || i >= m_normalCount)
        return kZero;
    // Each vector is three floats, so vector 2 starts at float 6.
    return m_normals + size_t(i) * 3;
}

const float* VmFaceNormalSource::FaceNormal(int32_t f) const
{
    return m_perFace ? Vector(f) : kZero;
}

const float* VmFaceNormalSource::VertexNormal(int32_t p) const
{
    // Here p is a position in coordIndex, end markers counted, and not a coordinate number.
    return m_perVertex ? Vector(p) : kZero;
}

const float* VmFaceNormalSource::CornerNormal(int32_t c) const
{
    if (!m_generated || c < 0 || c >= m_generatedCount)
        return kZero;
    return m_generatedCorners[size_t(c)].normal;
}

int32_t VmFaceNormalSource::CornerSharing(int32_t c) const
{
    // Without a generated entry for the corner, the answer is the per-corner value, so no sharing
    // is reported.
    if (!m_generated || c < 0 || c >= m_generatedCount)
        return kVmNormalPerCorner;
    return m_generatedCorners[size_t(c)].sharing;
}
