#include "scene/VmPointSetShape.h"

#include "scene/VmBBox.h"
#include "scene/VmPointSetMaterialBinding.h"
#include "scene/VmRenderContext.h"
#include "scene/VmRenderHost.h"
#include "scene/VmTextureImage.h"
#include "vrml/QvNodes.h"

#include <algorithm>

VmShape* VmNewPointSetShape()
{
    return new VmPointSetShape;
}

namespace {

constexpr int32_t kPointSide = 2;

// The colour of a point: per component the larger of diffuse and emissive,
// opaque.
VmColor PointColor(const VmMaterialRecord& record)
{
    return VmColor(std::max(record.diffuse.GetRed(), record.emissive.GetRed()),
                   std::max(record.diffuse.GetGreen(), record.emissive.GetGreen()),
                   std::max(record.diffuse.GetBlue(), record.emissive.GetBlue()), 1.0f);
}

// The cache's texture of a colour, made on first use. The cache holds a
// reference on it until the render context empties the cache, after the
// frames that show it are gone.
VmTextureImage* PointTexture(VmRenderContext* context, RLColor word)
{
    if (VmTextureImage* image = context->m_pointTextures.Lookup(word))
        return image;
    VmTextureImage* image = VmTextureImage::NewSolid(kPointSide, kPointSide, VmColor(word));
    if (image)
        context->m_pointTextures.Insert(word, image);
    return image;
}

}  // namespace

void VmPointSetShape::Range(int32_t& first, int32_t& end) const
{
    const auto* node = static_cast<const QvPointSet*>(m_node);
    const QvCoordinate3* coords = GetCoordinates();
    const int64_t points = coords ? coords->point.num : 0;
    const int64_t start = node->startIndex.value;
    const int64_t count = node->numPoints.value < 0 ? points - start : node->numPoints.value;
    // Indices outside the Coordinate3's list are skipped.
    first = int32_t(std::clamp<int64_t>(start, 0, points));
    end = int32_t(std::clamp<int64_t>(start + std::max<int64_t>(count, 0), first, points));
}

int VmPointSetShape::Build(VmRenderContext* context, VmAction* action)
{
    VmShapeBuild build(this, context, action);
    if (!build.Begin())
        return build.Result();
    m_mesh = 0;
    VmPointSetMaterialBinding binding(GetMaterial(), GetMaterialBinding());
    const QvCoordinate3* coords = GetCoordinates();
    int32_t first, end;
    Range(first, end);
    // Every point is a frame of its own: as many as the world's budget
    // allows are made, and a set cut short ends the pass.
    VmRenderHost* view = context->m_view;
    const int64_t wanted = int64_t(end) - first;
    const int64_t granted = view ? view->m_worldBudget.TakeFrames(wanted) : wanted;
    end = first + int32_t(granted);
    // A large set is a long step: a pass being stopped (a new world, a
    // closing window) ends it part way.
    constexpr int32_t kPointsPerLook = 4096;
    for (int32_t i = first; i < end; ++i) {
        if ((i - first) % kPointsPerLook == kPointsPerLook - 1 && context->StepStopped())
            break;
        const RLColor word = PointColor(binding.MakeRecord(i)).GetWord();
        VmTextureImage* image = PointTexture(context, word);
        if (!image)
            continue;
        const float* p = coords->point.values + size_t(i) * 3;
        RLFrame frame = rl_create_frame(GetFrame());
        rl_object_set_app_data(frame, this);
        rl_frame_add_translation(frame, RL_COMBINE_BEFORE, p[0], p[1], p[2]);
        rl_frame_add_visual(frame, image->GetTexture());
        rl_texture_set_decal_scale(image->GetTexture(), 0);
        rl_texture_set_decal_origin(image->GetTexture(), 1, 1);
    }
    build.End();
    return granted < wanted ? 0 : 1;
}

int VmPointSetShape::GetBoundingBox(VmBBox* box)
{
    if (!box)
        return 1;
    box->m_matrix = GetTransform();
    float minimum[3] = {1e17f, 1e17f, 1e17f}, maximum[3] = {-1e17f, -1e17f, -1e17f}, centre[3] = {0, 0, 0};
    int32_t first, end;
    Range(first, end);
    const QvCoordinate3* coords = GetCoordinates();
    for (int32_t i = first; i < end; ++i) {
        const float* p = coords->point.values + size_t(i) * 3;
        for (int a = 0; a < 3; ++a) {
            minimum[a] = std::min(minimum[a], p[a]);
            maximum[a] = std::max(maximum[a], p[a]);
            centre[a] += p[a];
        }
    }
    if (end > first)
        for (float& c : centre)
            c /= float(end - first);
    box->Set(minimum, maximum, centre);
    return 1;
}
