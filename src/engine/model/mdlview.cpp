// The model view stack that the 3D views push and set around their drawing, the global detail
// controls, and the detail selection of each animated instance.
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlattach.h"

namespace {

const uint32_t MODEL_VIEW_ABUSE = 10;
// Both limits apply to squared distance scaled by model size. For a model 72 units across they
// fall at 500 (500 * 500 = 250000) and 1250 units.
const float LEVEL_1_LIMIT = 250000.0f;
const float LEVEL_2_LIMIT = 1562500.0f;
const uint32_t GEOSET_HIDDEN_AT_LEVEL_4 = 0x1;

struct ModelView {
    float position[3];
    float facing[3][4];
    float upright[3][4];
};

// The stack starts with one zeroed view, so Top() has something to return before the first push.
TArray<ModelView>& Views() {
    static TArray<ModelView> s_modelView = [] {
        TArray<ModelView> views(2);
        views.SetCount(1);
        std::memset(&views[0], 0, sizeof(ModelView));
        return views;
    }();
    return s_modelView;
}

int32_t s_suppressImpostors = 0;
int32_t s_fullDetail = 0;
float s_wind[3] = {};
bool s_debug = false;

ModelView& Top() {
    ASSERT_MSG(Views().Count(), "s_modelView.Count()");
    return Views()[Views().Count() - 1];
}

void ShowParts(CMdlInstance* instance, uint32_t first, uint32_t count, uint32_t visible) {
    for (uint32_t part = first; part < first + count; ++part)
        GrModelSetPartVisible(instance->m_grModel, part, visible);
}

// Picks level 1 (nearest), 2 or 4 from the distance to the top view. The larger of the first
// cylinder's height and diameter scales the result: a model of size 144 halves k, so it keeps
// level 1 out to about 707 units instead of 500.
uint32_t LevelOf(const CMdlInstance* instance) {
    const ModelView& view = Top();
    float d2 = 0.0f;
    for (int c = 0; c < 3; ++c) {
        float d = instance->m_position[c] - view.position[c];
        d2 += d * d;
    }
    const float* cylinder = instance->m_skel->m_cylinders[0];
    float size = std::fmax(cylinder[1] - cylinder[2], 2.0f * cylinder[0]);
    float k = d2 * (72.0f / size);
    if (s_fullDetail || (instance->m_state & MDL_STATE_FULL_DETAIL) || k < LEVEL_1_LIMIT)
        return 1;
    return k < LEVEL_2_LIMIT ? 2 : 4;
}

void SetLevel(CMdlInstance* instance, uint32_t level) {
    const CMdlGeom* geom = instance->m_geom;
    for (uint32_t g = 0; g < geom->m_geoCount; ++g) {
        uint16_t flags;
        std::memcpy(&flags, geom->m_geoHdrs[g] + 2, sizeof(flags));
        if (flags & GEOSET_HIDDEN_AT_LEVEL_4)
            GrModelSetPartVisible(instance->m_grModel, g, level != 4);
    }
    // Levels 1, 2 and 4 select geoset lists 0, 1 and 2. A null list leaves the render model's
    // current geosets in place.
    uint32_t set = level == 1 ? 0 : level == 2 ? 1 : 2;
    if (geom->m_geoCount && geom->m_geosets[set])
        GrModelReplaceGeosets(instance->m_grModel, geom->m_geoCount, geom->m_geosets[set]);
    instance->m_state |= MDL_STATE_DIRTY;
    instance->m_detail = (instance->m_detail & ~MDL_DETAIL_LEVELS) | level;
}

}  // namespace

void IMdlAnimDetail(CMdlInstance* instance, uint32_t flags) {
    if (!(instance->m_state & MDL_STATE_BUILT))
        return;
    // The level is settled before the hiding below, because SetLevel can make mesh parts visible
    // again.
    if (!(flags & MODEL_ANIMATE_KEEP_DETAIL)) {
        uint32_t level = LevelOf(instance);
        if ((instance->m_detail & MDL_DETAIL_LEVELS) != level)
            SetLevel(instance, level);
    }
    if (instance->m_state & MDL_STATE_CLOUDS_FINISHING)
        flags |= MODEL_ANIMATE_HIDE_MESHES;
    // Mesh parts are numbered first and cloud parts follow: with 3 meshes and 2 clouds, the clouds
    // are parts 3 and 4.
    uint32_t meshCount = instance->m_geom->m_geoCount;
    uint32_t cloudCount = instance->m_cloudParts;
    if (flags & MODEL_ANIMATE_HIDE_CLOUDS) {
        ShowParts(instance, meshCount, cloudCount, 0);
        // The recorded bit limits the showing branch to parts hidden here earlier, so it runs once
        // after the flag is dropped.
        instance->m_detail |= MDL_DETAIL_CLOUDS_HIDDEN;
    } else if (instance->m_detail & MDL_DETAIL_CLOUDS_HIDDEN) {
        ShowParts(instance, meshCount, cloudCount, 1);
        instance->m_detail &= ~MDL_DETAIL_CLOUDS_HIDDEN;
    }
    if (flags & MODEL_ANIMATE_HIDE_MESHES) {
        ShowParts(instance, 0, meshCount, 0);
        instance->m_detail |= MDL_DETAIL_MESHES_HIDDEN;
    } else if (instance->m_detail & MDL_DETAIL_MESHES_HIDDEN) {
        ShowParts(instance, 0, meshCount, 1);
        instance->m_detail &= ~MDL_DETAIL_MESHES_HIDDEN;
    }
}

const float* MdlViewPosition() {
    return Top().position;
}

bool MdlImpostorsSuppressed() {
    return s_suppressImpostors != 0;
}

// The result points into the top view, so fetch it again after a push or pop.
const float (*MdlViewBillboard(bool upright))[4] {
    return upright ? Top().upright : Top().facing;
}

void ModelViewSet(float x, float y, float z, float dx, float dy, float dz) {
    ModelView& view = Top();
    view.position[0] = x;
    view.position[1] = y;
    view.position[2] = z;
    float v[3] = {-dx, -dy, -dz};
    // Looking straight up or down leaves no horizontal axis to normalise and would divide by zero.
    // The previous rotations stay, with the position already updated.
    if (v[0] == 0.0f && v[1] == 0.0f)
        return;
    float h[2] = {-dy, dx};
    float hl = std::sqrt(h[0] * h[0] + h[1] * h[1]);
    h[0] /= hl;
    h[1] /= hl;
    float vl = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (float& c : v)
        c /= vl;
    // The columns are the horizontal axis h, the reversed view direction v and their cross
    // product. Direction (0, 1, 0) gives h = (-1, 0) and rows (-1, 0, 0), (0, -1, 0), (0, 0, 1).
    const float facing[3][4] = {
        {h[0], v[0], v[2] * h[1], 0}, {h[1], v[1], -h[0] * v[2], 0}, {0, v[2], h[0] * v[1] - h[1] * v[0], 0}};
    // Rotates about the vertical only, so pitch is ignored; for a level view it equals the facing
    // matrix.
    const float upright[3][4] = {{h[0], -h[1], 0, 0}, {h[1], h[0], 0, 0}, {0, 0, 1, 0}};
    std::memcpy(view.facing, facing, sizeof(facing));
    std::memcpy(view.upright, upright, sizeof(upright));
}

void ModelViewPush() {
    // Copied by value first, since adding may move the array's storage and leave Top()'s reference
    // dangling.
    ModelView copy = Top();
    Views().Add(copy);
    ASSERT_MSG(Views().Count() < MODEL_VIEW_ABUSE, "s_modelView.Count()<MODEL_VIEW_ABUSE");
}

void ModelViewPop() {
    ASSERT_MSG(Views().Count() > 1, "s_modelView.Count()");
    Views().SetCount(Views().Count() - 1);
}

// Counted so that nested callers can overlap; each nonzero call needs a matching zero call.
void ModelSuppressImpostors(uint32_t flag) {
    s_suppressImpostors += flag ? 1 : -1;
}

void ModelForceFullDetail(uint32_t flag) {
    s_fullDetail += flag ? 1 : -1;
}

int32_t ModelTestGetFullDetailCount() {
    return s_fullDetail;
}

void ModelSetWindVector(const float wind[3]) {
    std::memcpy(s_wind, wind, sizeof(s_wind));
}

GrVec3 MdlWindVector() {
    return {s_wind[0], s_wind[1], s_wind[2]};
}

void ModelDebugToggle() {
    s_debug = !s_debug;
}

bool ModelTestGetDebug() {
    return s_debug;
}
