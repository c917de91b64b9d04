// The devices' render queues: the models each device took into its current sub-frame, counted so
// that they stay unchanged until the device lets go of them, and the per-part culling that sorts
// their visible parts into the draw's buckets.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grperf.h"

namespace {

struct RenderQueue {
    TArray<CIGrModel*> models{64};
};

// One queue per device graphics id, made when the device first queues a model.
TArray<RenderQueue> s_queues;

const uint32_t GR_SORT_ONLY_LAST = 0x2;  // draw flag: take only the parts of the last sort order
const int32_t GR_SORT_LAST = 16;

// Triangles and vertices a part draws.
void PartSize(const GrSubmodel& part, uint32_t* triangles, uint32_t* vertices) {
    if (part.geoset) {
        *triangles = part.geoset->m_data->m_indexCount / 3;
        *vertices = part.geoset->m_data->m_vertexCount;
        return;
    }
    uint32_t indexCount = part.dynamic->GetIndexCount();
    *vertices = part.dynamic->GetVertexCount();
    *triangles = (indexCount ? indexCount : *vertices) / 3;
}

// Whether the frustum test can judge the bound. World matrices come with animation data, and one
// that is not finite leaves its parts' bounds without meaning.
bool Testable(const GrBound& bound) {
    const float values[7] = {bound.m_center.x,    bound.m_center.y,    bound.m_center.z,   bound.m_sphereRadius,
                             bound.m_boxExtent.x, bound.m_boxExtent.y, bound.m_boxExtent.z};
    for (float value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return std::fmin(bound.m_boxExtent.x, std::fmin(bound.m_boxExtent.y, bound.m_boxExtent.z)) <=
           bound.m_sphereRadius;
}

}  // namespace

void IGrModelRenderQueueAdd(uint32_t deviceId, CIGrModel* model, float* groupTriangles, uint32_t groupMask,
                            uint32_t drawFlags, TArray<GrSubmodel*>* buckets) {
    ++model->m_renderRefCount;
    if (deviceId >= s_queues.Count())
        s_queues.SetCount(deviceId + 1);
    s_queues[deviceId].models.Add(model);
    if (!(groupMask & (1u << (model->m_group & 31))))
        return;

    IGrModelCombine(model, true);
    ASSERT_MSG(model->m_frustum, "m_frustum");
    uint32_t frustumId = 0;
    const GrPlane* planes = nullptr;
    float depth = 0;
    uint32_t occluderPlaneCount = 0;
    const GrPlane* occluderPlanes = nullptr;
    GrFrustumGetCullData(model->m_frustum, &frustumId, &planes, &depth, &occluderPlaneCount, &occluderPlanes);
    uint32_t quality = IGrDeviceGetShaderQuality(deviceId);

    // Groups come from callers' data; the device keeps sums for its few groups only.
    float* groupSum = nullptr;
    if (model->m_group < GR_DEVICE_GROUPS)
        groupSum = &groupTriangles[model->m_group];
    else
        LogMsgOnceA(2, __FILE__, __LINE__, "Model 0x%x of group %u queued; the device sums groups below %u",
                    unsigned(model->m_userData), unsigned(model->m_group), unsigned(GR_DEVICE_GROUPS));

    bool onlyLast = (drawFlags & GR_SORT_ONLY_LAST) != 0;
    uint32_t taken = 0;
    for (GrSubmodel& part : model->m_submodel) {
        if (!part.visible || !IGrMaterialIsReady(part.material))
            continue;
        if (!Testable(part.bound)) {
            LogMsgOnceA(2, __FILE__, __LINE__, "Part %u of model 0x%x has a bound that is not finite; not drawn",
                        unsigned(part.partIndex), unsigned(model->m_userData));
            continue;
        }
        float distance = 0;
        if (!GrBoundTestFrustum(part.bound, planes, depth, occluderPlaneCount, occluderPlanes, &distance))
            continue;
        part.viewDistance = std::isnan(distance) || distance < 0 ? 0.0f : distance;
        if (onlyLast != (part.sortOrder == GR_SORT_LAST))
            continue;
        uint32_t triangles = 0;
        uint32_t vertices = 0;
        PartSize(part, &triangles, &vertices);
        if (!triangles)
            continue;
        ASSERT_MSG(vertices, "vertexCount");

        part.frustumId = int32_t(frustumId);
        part.lightZone = model->m_lightZone;
        part.ownLightZone = model->m_ownLightZone;
        ASSERT_MSG(uint32_t(part.sortOrder) < GR_SORTS, "submodel->sortOrder < GR_SORTS");
        buckets[part.sortOrder].Add(&part);
        IGrMaterialPreload(part.material, deviceId, quality, part.viewDistance);
        if (groupSum)
            *groupSum += float(triangles);
        IGrPerfAdd(GR_COUNTER_TRIANGLES, triangles);
        IGrPerfAdd(GR_COUNTER_VERTICES, vertices);
        ++taken;
    }
    IGrPerfAdd(GR_COUNTER_PARTS, model->m_submodel.Count());
    IGrPerfAdd(GR_COUNTER_PARTS_QUEUED, taken);
    IGrPerfAdd(GR_COUNTER_TRANSFORMS, model->m_texTransforms0.Count() + model->m_combiner.m_worldToCombined.Count());
}

void IGrModelRenderQueueRelease(uint32_t deviceId) {
    if (deviceId >= s_queues.Count())
        return;
    TArray<CIGrModel*>& models = s_queues[deviceId].models;
    for (CIGrModel* model : models) {
        ASSERT_MSG(model->m_renderRefCount, "m_renderRefCount");
        --model->m_renderRefCount;
    }
    models.SetCount(0);
}
