// What the impostor manager draws: the billboard quad of an impostor, the image of a target rendered
// into its sheet rectangle, and the instance step that crossfades an instance with its billboard.
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlimpostorint.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdlseq.h"

namespace {

// Drawn in from each side of an image's rectangle, as a fraction of the sheet: on a sheet of 256
// texels about 1.5 texels, which keeps texture filtering at the quad's edge off the neighbouring
// image.
const float UV_INSET = 0.006f;
const uint32_t BILLBOARD_GROUP = 3;
const uint32_t USER_DATA_IMPOSTOR = 0xC0000000u;
const uint32_t RENDER_SEQUENCE = 0x8985FC36u;
const uint32_t BUILD_FLAGS = 118;
// Differs from BUILD_FLAGS in the bit 64 alone (118 = 54 + 64).
const uint32_t BUILD_FLAGS_PLAIN = 54;
const uint32_t CAPS_SECOND_PASS = 0x8000;
const uint32_t SECOND_PASS_EFFECT = 2;
const uint32_t DEBUG_MODE_KEPT = 1;
// Alpha-blended texture load, drawn after the opaque world.
const uint32_t OP_BLEND = 7;
const uint32_t SORT_BLENDED = 15;

struct QuadVertex {
    float x, y, z;
    float u, v;
};

// The texture transform flag is what lets ShowImage pick one rectangle of a shared sheet for a
// quad whose own coordinates run from 0 to 1.
HGrMaterial ImageMaterial(HGrTexture texture) {
    const uint32_t op = OP_BLEND, flags = GR_TEXFLAG_TRANSFORM;
    const int32_t slot = 0, transform = 0;
    return GrMaterialCreate(1, &texture, &op, &flags, &slot, &transform, 0, SORT_BLENDED);
}

}  // namespace

HGrMaterial MdlImpostorMakeWhite() {
    HGrTexture white = GrTextureCreateSolid(0xFFFFFFFFu);
    HGrMaterial material = ImageMaterial(white);
    HandleClose(white);
    return material;
}

// Builds the quad in the plane y = 0 from the set's window. The window is measured at the near
// distance, while the quad stands at the model, so `a` enlarges it: for an impostor distance of
// 1000 and a near distance of 940, 965.9 / 940 = 1.028.
void CImpostorManager::MakeBillboard(ImpRecord* record) {
    const ImpTargetSet& set = m_sets[record->targetId];
    const float* cylinder = set.skel->m_cylinders[0];
    float a = set.nearDistance > 0 ? set.skel->m_impostorDistance * IMP_HORIZONTAL / set.nearDistance : 1.0f;
    // Up is -z, so a cylinder from 0 to 60 has its middle at c = -30, and c - h is the upper edge,
    // where v is 0.
    float c = (-cylinder[2] - cylinder[1]) / 2, h = a * (set.window[3] - set.window[1]) / 2;
    float x0 = a * set.window[0], x1 = a * set.window[2];
    const QuadVertex quad[4] = {{x0, 0, c - h, 0, 0}, {x1, 0, c - h, 1, 0}, {x0, 0, c + h, 0, 1}, {x1, 0, c + h, 1, 1}};
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_TEXCOORDS(1) | GrFvfMake(0, 0, 0, nullptr), quad, 6, indices, 0);
    if (!geoset) {
        // An impostor distance or cylinder of the file that puts no camera beside the model.
        LogMsg(2, "Model: no impostor quad for an impostor distance of %g", double(set.skel->m_impostorDistance));
        return;
    }
    // Either way the local handle is one this function owns, so the HandleClose below is right for
    // the shared material too.
    HGrMaterial material = m_dummyMaterial ? HandleDuplicate(m_dummyMaterial) : MdlImpostorMakeWhite();
    HGrGeometry part = geoset;
    const uint32_t white = 0xFFFFFFFFu;
    record->billboard = GrModelCreate(1, &part, &material, nullptr, &white);
    ASSERT_MSG(record->billboard, "grImpostor");
    HandleClose(material);
    HandleClose(geoset);
    record->material = nullptr;
    // Matches the opaque white given to the part above; IMdlAnimImpostor sets the part's colour
    // only when the alpha differs from this value.
    record->billboardAlpha = 255;
    GrModelSetGroup(record->billboard, BILLBOARD_GROUP);
    GrModelSetUserData(record->billboard, ExtractArchiveFileId(set.skel->m_fileName, nullptr) | USER_DATA_IMPOSTOR);
}

// Maps the quad's 0 to 1 onto the image's rectangle, with v reversed. For a rectangle from 0 to
// 0.25 both ways, u runs from 0.006 to 0.244 and v from 0.994 down to 0.756.
void CImpostorManager::ShowImage(ImpRecord* record, const ImpTarget& target) {
    GrModelSetMaterial(record->billboard, 0, target.material);
    float s0 = target.rect[0] + UV_INSET, t0 = target.rect[1] + UV_INSET;
    float s1 = target.rect[2] - UV_INSET, t1 = target.rect[3] - UV_INSET;
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {s0, 1 - t0, 0});
    GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, {s1 - s0, -(t1 - t0), 1});
    GrModelSetTexTransform0(record->billboard, 0);
}

// Poses a temporary instance at the set's place and facing, draws it into the target's rectangle
// and makes the target's material. The target must already have its rectangle and must not have a
// material yet. Transforms, haze, viewport and debug mode are put back, since this can run while
// the world's models are being animated.
void CImpostorManager::Render(uint32_t setIndex, uint32_t angle) {
    ImpTargetSet& set = m_sets[setIndex];
    ImpTarget& target = set.targets[angle];
    ASSERT_MSG(target.status != IMP_STATUS_NOT_AVAILABLE, "status!=IMP_STATUS_NOT_AVAILABLE");
    ASSERT_MSG(!target.material, "!m_targetSetRef[targetId]->targets[angle].mtl");
    const float origin[3] = {set.position.x, set.position.y, set.position.z};
    uint32_t flags = set.buildFlag ? BUILD_FLAGS : BUILD_FLAGS_PLAIN;
    auto* instance = MemNewObject<CMdlInstance>(__FILE__, __LINE__, const_cast<CMdlSkel*>(set.skel),
                                                const_cast<CMdlGeom*>(set.geom), flags, origin);
    HModel model = HandleCreate(instance, "HModel", MODEL_KEY, nullptr, nullptr);
    MdlBuild(instance);
    const float forward[3] = {set.facing[0], set.facing[1], 0};
    const float up[3] = {0, 0, -1};
    ModelSetPosition(model, origin, forward, up);
    // Without a crossfade the pose is entirely the sequence's at once; the animation step below
    // advances no time.
    MdlSeqStartByKey(instance, RENDER_SEQUENCE, MDL_SEQ_NO_CROSSFADE);
    // The image has a camera of its own: the world's, current while the world animates its
    // models, must not be multiplied in.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // A frustum's rectangle lies on its far plane: the window, taken at the nearest corner, moves
    // out to the farthest one so that the whole model lies in front of the far plane.
    float k = set.nearDistance > 0 ? set.farDistance / set.nearDistance : 1.0f;
    const GrRect window = {k * set.window[0], k * set.window[1], k * set.window[2], k * set.window[3]};
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, window, k * set.nearDistance);
    GrTransformLookAt(GR_TRANSFORM_VIEW, target.eye, {set.position.x, set.position.y, set.position.z - IMP_LOOK_HEIGHT},
                      {0, 0, -1});
    TArray<HGrModel> models;
    ModelAnimate(model, 0.0f, &models, 0);
    if (models.Count()) {
        bool secondPass = (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_SECOND_PASS) != 0;
        // Materials are made again outside the device's frame.
        if (set.singlePass && secondPass)
            MdlEffectAdd(instance, SECOND_PASS_EFFECT);
        // Takes the camera set up above, so it has to come before the two pops.
        GrModelsSetFrustum(models.Count(), models.Ptr());
        GrDeviceValidate(nullptr);
        GrDeviceSetRenderTarget(nullptr, target.image, true);
        GrDevicePushHaze(nullptr);
        const uint32_t clear = 0;
        // Haze is turned off for the image; otherwise the haze at the camera's distance would be
        // baked into it.
        GrDeviceSetHaze(nullptr, &clear, 0.0f, 0.0f);
        uint32_t debugMode = GrDeviceGetDebugMode(nullptr);
        if (debugMode != DEBUG_MODE_KEPT)
            GrDeviceSetDebugMode(nullptr, 0);
        const GrViewport rect = {target.rect[0], target.rect[1], target.rect[2], target.rect[3]};
        // Set before the clear, so that only this rectangle is wiped and the other images of the
        // sheet stay. Clearing to 0 leaves alpha 0 around the model, where the billboard then
        // shows nothing.
        GrDeviceSetViewport(nullptr, &rect);
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clear);
        GrDeviceDraw(nullptr, models.Count(), models.Ptr(), 0);
        // The second pass draws over the first without a clear in between; a single-pass set has
        // had the effect added before its only draw.
        if (!set.singlePass && secondPass) {
            GrDeviceValidate(nullptr);
            MdlEffectAdd(instance, SECOND_PASS_EFFECT);
            GrDeviceDraw(nullptr, models.Count(), models.Ptr(), 0);
        }
        GrDeviceValidate(nullptr);
        GrDeviceSetRenderTarget(nullptr, nullptr, true);
        const GrViewport full = {0, 0, 1, 1};
        GrDeviceSetViewport(nullptr, &full);
        GrDevicePopHaze(nullptr);
        GrDeviceSetDebugMode(nullptr, debugMode);
    } else {
        LogMsg(2, "Model: an impostor image has nothing to draw");
    }
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    HandleClose(model);
    target.material = ImageMaterial(target.image);
}

// Returning false means the model must be drawn, with or without a billboard in the queue; true
// means the billboard stands in for it.
bool IMdlAnimImpostor(CMdlInstance* instance, TArray<HGrModel>* queue, uint32_t flags) {
    const float* camera = MdlViewPosition();
    float dx = instance->m_position[0] - camera[0], dy = instance->m_position[1] - camera[1];
    float length = std::sqrt(dx * dx + dy * dy);
    float dirY = length > 0 ? dy / length : 0.0f;
    bool considered = false;
    bool drawable = IMdlImpostorDecide(instance->m_impostorId, camera, instance->m_impostorDistance, MdlClock(), flags,
                                       &considered);
    CImpostorManager& manager = IMdlImpostorManager();
    ImpRecord& record = manager.Record(instance->m_impostorId);
    // Read after the decision, which moves the level.
    int32_t fade = record.fade;
    if (considered && fade == 0) {
        // A finished or broken-off crossfade may have left the model partly transparent, so its
        // full target alpha is restored.
        if (instance->m_targetAlpha != instance->m_appliedAlpha)
            MdlSetAlpha(instance, instance->m_targetAlpha, 0);
        return false;
    }
    if (!drawable || !(instance->m_detail & MDL_DETAIL_MATERIALS_READY))
        return false;
    if (queue)
        queue->Add(record.billboard);
    const float(*facing)[4] = MdlViewBillboard(false);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, {facing[0][0], facing[0][1], facing[0][2], record.position.x},
                            {facing[1][0], facing[1][1], facing[1][2], record.position.y},
                            {facing[2][0], facing[2][1], facing[2][2], record.position.z});
    // The tilt depends on the horizontal direction of view. Its sign changes where dirY is 0, and
    // the blend weight dirY * dirY is 0 there too, so the billboard does not jump; a dirY of 0.8
    // gives a weight of 0.64.
    float q0[4] = {record.q0[0], dirY > 0 ? -record.q0[1] : record.q0[1], record.q0[2], record.q0[3]};
    float q[4];
    IMdlAnimQuatBlend(record.q1, q0, dirY * dirY, q);
    GrAxis rows[3];
    const float none[3] = {0, 0, 0};
    IMdlAnimQuatToAxes(q, none, rows);
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
    if (instance->m_scale != 1.0f)
        GrTransformScale(GR_TRANSFORM_WORLD, instance->m_scale);
    GrModelSetTransform(record.billboard, 0);
    // With this flag the billboard replaces the model at any fade level, and neither alpha is
    // touched.
    if (flags & MODEL_ANIMATE_NO_IMPOSTOR_FADE)
        return true;
    // At a fade of 50000 and a target alpha of 255 the billboard gets 85 and the model the other
    // 170.
    uint32_t alpha = uint32_t(int64_t(instance->m_targetAlpha) * fade / MDL_IMPOSTOR_FADE);
    if (alpha != record.billboardAlpha) {
        record.billboardAlpha = alpha;
        uint32_t color = alpha << 24 | 0xFFFFFF;
        GrModelSetPartColor(record.billboard, 0, &color);
    }
    MdlSetAlpha(instance, instance->m_targetAlpha - alpha, 0);
    return fade >= MDL_IMPOSTOR_FADE;
}
