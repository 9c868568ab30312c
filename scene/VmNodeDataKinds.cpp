/*
 * Implements the data that scene nodes keep between traversals: it checks face indices, applies
 * texture transforms and builds arrived inline worlds under each use of their node. Face and
 * texture data do their checking or trigonometry once, in the constructor, and later calls use the
 * results. The iterators at the end walk a node's instances or dependents through Visit.
 */
#include "scene/VmNodeDataKinds.h"

#include <cmath>

#include "scene/VmInstance.h"
#include "scene/VmRenderContext.h"
#include "scene/VmRenderHost.h"
#include "scene/VmTraversalState.h"
#include "vrml/QvNodes.h"

VmTransformData::~VmTransformData()
{
    while (!instances.IsEmpty())
        delete instances.RemoveHead();
}

// ---- face sets ----

int VmFaceSetData::CheckFaces(const QvMFLong& coordIndex, int32_t pointCount)
{
    int32_t count = coordIndex.getNum();
    // Three corners and a closing -1 make the shortest list accepted.
    if (count < 4)
        return 0;
    int32_t corners = 0;
    int32_t faces = 0;
    const int32_t* values = coordIndex.values;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = values[i];
        // From -1 to pointCount - 1: one unsigned comparison of index + 1.
        if (uint32_t(index) + 1u > uint32_t(pointCount))
            return 0;
        if (index != -1) {
            ++corners;
            continue;
        }
        if (corners < 3)
            return 0;
        ++faces;
        corners = 0;
    }
    // The last face may lack its -1: 0 1 2 -1 0 2 3 gives two faces, while 0 1 2 -1 3 is refused
    // for its single leftover corner.
    if (corners >= 3)
        ++faces;
    else if (corners > 0)
        return 0;
    return faces > 0;
}

VmFaceSetData::VmFaceSetData(QvIndexedFaceSet* node, VmTraversalState* state) : VmNodeData(node)
{
    const QvCoordinate3* coordinates =
        state ? static_cast<const QvCoordinate3*>(state->GetTop(QvTraversalState::COORDINATES)) : nullptr;
    // Without coordinates the faces stay marked invalid and m_normals stays null.
    if (!coordinates)
        return;
    m_facesValid = CheckFaces(node->coordIndex, coordinates->point.getNum());
    if (m_facesValid) {
        m_normals = &m_normalSource.emplace();
        m_normals->Reset(node);
        m_normals->Resolve(state);
    }
}

VmFaceSetData::~VmFaceSetData() = default;

// ---- texture transforms ----

VmTexTransformData::VmTexTransformData(QvTexture2Transform* node) : VmNodeData(node)
{
    m_cos = std::cos(node->rotation.value);
    m_sin = std::sin(node->rotation.value);
    // The center is left out of the test because it cancels when nothing is scaled or rotated.
    m_identity = node->translation.value[0] == 0.0f && node->translation.value[1] == 0.0f &&
                 node->rotation.value == 0.0f && node->scaleFactor.value[0] == 1.0f &&
                 node->scaleFactor.value[1] == 1.0f;
}

void VmTexTransformData::Apply(float& s, float& t) const
{
    if (m_identity)
        return;
    const QvTexture2Transform* transform = static_cast<const QvTexture2Transform*>(node);
    // Both u and v are computed before s and t are overwritten, since each result needs both. With
    // scale 2, center 0.5 and no rotation or translation, s = 1 gives u = 1 and ends as 1.5.
    float u = transform->scaleFactor.value[0] * (s - transform->center.value[0]);
    float v = transform->scaleFactor.value[1] * (t - transform->center.value[1]);
    s = m_cos * u - m_sin * v + transform->center.value[0] + transform->translation.value[0];
    t = m_sin * u + m_cos * v + transform->center.value[1] + transform->translation.value[1];
}

// ---- inline worlds ----

namespace {

// The render lock and the matrix stack around one build of an arrived
// world, given back however the traversal ends (it may run out of memory).
class ArrivedWorldScope {
public:
    explicit ArrivedWorldScope(VmRenderContext* context)
        : m_context(context), m_saved(context->GetMatrix()), m_depth(context->GetMatrixDepth())
    {
        context->Lock();
        // An empty stack gets one matrix for the traversal to work on; the destructor pops it
        // again.
        if (m_depth == 0)
            context->PushMatrix();
    }
    ~ArrivedWorldScope()
    {
        m_context->Unlock();
        // Drops whatever an interrupted traversal left pushed. From a starting depth of 3 it pops
        // back to 3, then restores the top matrix, which may have been changed in place.
        while (m_context->GetMatrixDepth() > (m_depth > 0 ? m_depth : 0))
            m_context->PopMatrix();
        if (m_depth > 0)
            m_context->SetMatrix(m_saved);
    }
    ArrivedWorldScope(const ArrivedWorldScope&) = delete;
    ArrivedWorldScope& operator=(const ArrivedWorldScope&) = delete;

private:
    VmRenderContext* m_context;
    VmMatrix4 m_saved;
    int m_depth;
};

}  // namespace

void VmInlineData::BuildArrivedWorld(VmRenderHost* view, QvNode* root)
{
    if (!view || !root)
        return;
    VmRenderContext* context = &view->m_renderContext;
    POSITION pos = instances.GetHeadPosition();
    while (pos) {
        VmInlineInstance* instance = dynamic_cast<VmInlineInstance*>(instances.GetNext(pos));
        if (!instance)
            continue;
        // A window about to close builds nothing more.
        if (context->CloseRequested()) {
            context->NoteStoppedForClose(VmRenderContext::STOPPED_SCENE);
            return;
        }
        // A world past its bound makes no more instances: the uses left
        // would build nothing.
        if (!view->m_worldBudget.InstancesLeft()) {
            view->m_worldBudget.Reached(view, VmWorldBudget::LIMIT_INSTANCES);
            return;
        }
        {
            // The traversal works on the matrix stack: what it held before
            // is back afterwards.
            ArrivedWorldScope scope(context);
            VmBuildState state(view, instance);
            instance->RestoreAttributes(&state);
            root->traverse(&state);
        }
        // Runs after the inner block has ended, when the scope has given back its lock and
        // restored the matrix stack.
        context->Build(instance);
    }
}

// ---- iterators ----

namespace {

int ForEach(VmNodeDataIter& iter, VmTypedPtrList<VmInstance>& list)
{
    int result = 1;
    POSITION pos = list.GetHeadPosition();
    while (pos && result)
        result = iter.Visit(list.GetNext(pos));
    return result;
}

}  // namespace

// Without data the answer is 1, the same as for an empty list.
int VmNodeDataIter::ForEachInstance() { return m_data ? ForEach(*this, m_data->instances) : 1; }

int VmNodeDataIter::ForEachDependent() { return m_data ? ForEach(*this, m_data->dependents) : 1; }
