// The 3D model view control of ctl3dmodel.h. It answers no base query; messages pass down.
#include "engine/controls/ctl3dmodel.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcache.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grtransform.h"
#include "engine/model/model.h"

namespace {

// A 30-degree view out to 1000 units, measured across the diagonal.
const float CAMERA_FOV = 0.5235988f;
const float CAMERA_FAR = 1000.0f;
// Up is negative z. The eye must therefore not sit on the target nor straight above or below it: a
// look-at needs a view direction that is not parallel to up.
const GrVec3 CAMERA_UP = {0, 0, -1};

const uint32_t MODEL_FLAGS = MODEL_CREATE_NO_IMPOSTOR | MODEL_CREATE_FULL_DETAIL | MODEL_CREATE_MATERIALS_READY;
const uint32_t LIGHT_TYPE_DIRECTIONAL = 0;
const uint32_t LIGHT_ZONE_FLAGS = 1;
const uint32_t GR_MODELS_CHUNK = 64;

// One instance per frame. The light, its zone and the model are handles the state owns and must
// close itself; grModels is refilled by every Animate. Eye and target both start at the origin, so
// the owner has to move one of them before the first render.
struct ModelViewState {
    uint32_t frameId = 0;
    GrVec3 eye = {0, 0, 0};
    GrVec3 target = {0, 0, 0};
    HGrLight light = nullptr;
    HGrLightZone lightZone = nullptr;
    HModel model = nullptr;
    bool toldUnready = false;  // the owner has been told once that a render came too early
    TArray<HGrModel> grModels{GR_MODELS_CHUNK};
};

// Clears the slot as well as closing the handle, because Render takes a null light or model to
// mean there is none.
void Release(HHandle* handle) {
    HandleCloseSafe(*handle);
    *handle = nullptr;
}

// The graphics core reads a colour as the bytes of an ARGB value.
const uint8_t* ColorBytes(const uint32_t& argb) {
    // Points into the caller's variable, hence the reference parameter: the result is good only
    // while that variable lives. On a little-endian machine 0xFF804020 reads as the bytes 20, 40,
    // 80, FF: blue, green, red, alpha.
    return reinterpret_cast<const uint8_t*>(&argb);
}

// The light lives in a zone of its own and is on only while the control renders.
void SetLight(ModelViewState* state, const Ctl3dModelLight& record) {
    // Dropping the old light before the intensity test is what lets a record with two zero
    // intensities switch the light off. Render then finds null and draws nothing. One non-zero
    // intensity, such as 0 and 0.5, still makes a light.
    Release(&state->light);
    if (record.intensity == 0.0f && record.secondaryIntensity == 0.0f)
        return;
    HGrLightZone zone = GrLightZoneCreate(LIGHT_ZONE_FLAGS);
    Release(&state->lightZone);
    state->lightZone = zone;
    state->light = GrLightCreateInZone(zone, LIGHT_TYPE_DIRECTIONAL, ColorBytes(record.color), record.intensity);
    GrLightSetDirection(state->light, record.direction, 0);
    GrLightSetColorSecondary(state->light, ColorBytes(record.secondaryColor), record.secondaryIntensity);
    GrLightDisable(state->light);
}

// Emptying the list first keeps handles from an earlier pass, or from a replaced model, out of the
// next draw.
void Animate(ModelViewState* state, float seconds) {
    state->grModels.SetCount(0);
    ModelAnimate(state->model, seconds, &state->grModels, 0);
}

void SetModel(ModelViewState* state, const Ctl3dModelFile& file) {
    Release(&state->model);
    const float origin[3] = {0, 0, 0};
    state->model = ModelCreate(file.fileName, origin, MODEL_FLAGS, nullptr);
    // The world slot stays at identity after this returns; there is no push and pop around it as
    // in Render.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    Animate(state, 0.0f);
    // A model file is outside input: one that yields nothing to draw is shown as nothing.
    if (!state->grModels.Count()) {
        // The model handle is kept, so later renders still animate it and ask again for something
        // to draw.
        LogMsg(1, "Ctl3dModel: model \"%S\" has no graphics models", file.fileName);
        return;
    }
    GrModelSetTransform(state->grModels[0], 0);
}

// Borrows the shared projection, view and haze state for one draw and puts it back. The early
// return comes before the first push, so the stacks stay balanced.
void Render(ModelViewState* state, float seconds) {
    if (!state->model || !state->light) {
        if (!state->toldUnready)
            LogMsg(1, "Ctl3dModel: nothing rendered without a model and a light");
        // Nothing clears this flag, so the message appears at most once in the life of an
        // instance, even if the light is removed later.
        state->toldUnready = true;
        return;
    }
    // The count and pointer are taken after this call because it refills the list.
    Animate(state, seconds);
    uint32_t count = state->grModels.Count();
    const HGrModel* models = state->grModels.Ptr();

    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, state->eye, state->target, CAMERA_UP);
    FrameSetModelCamera(state->frameId, CAMERA_FOV, CAMERA_FAR, GR_PERSPECTIVE_DIAGONAL);
    GrModelsSetFrustum(count, models);
    GrModelsSetLightZone(count, models, state->lightZone);

    const uint32_t none = 0;
    // Clearing depth alone keeps the pixels already drawn as the background, while their old depth
    // values can no longer hide the model.
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, &none);
    GrLightEnable(state->light);
    // The push saves the current haze; the zeros set next apply to this draw until the pop.
    GrDevicePushHaze(nullptr);
    GrDeviceSetHaze(nullptr, &none, 0.0f, 0.0f);
    GrDeviceSetHazeHeight(nullptr, 0.0f, 0.0f);
    GrDeviceDraw(nullptr, count, models, 0);

    GrLightDisable(state->light);
    GrDevicePopHaze(nullptr);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

// Each message's data must point to the type listed beside it in the header. Eye and target are
// copied, so the sender's variables may go out of scope afterwards.
void ModelOnMessage(ModelViewState* state, uint32_t msgId, void* data) {
    switch (msgId) {
    case FRAME_MSG_VIEWPORT_RENDER:
        Render(state, static_cast<const FrameMsgViewportRender*>(data)->seconds);
        break;
    case CTL3DMODEL_MSG_SET_EYE:
        state->eye = *static_cast<const GrVec3*>(data);
        break;
    case CTL3DMODEL_MSG_SET_LIGHT:
        SetLight(state, *static_cast<const Ctl3dModelLight*>(data));
        break;
    case CTL3DMODEL_MSG_SET_MODEL:
        SetModel(state, *static_cast<const Ctl3dModelFile*>(data));
        break;
    case CTL3DMODEL_MSG_START_SEQUENCE: {
        // Unlike a render, a sequence needs a model first: sending this before
        // CTL3DMODEL_MSG_SET_MODEL fails the assertion.
        ASSERT_MSG(state->model, "m_model");
        const auto* sequence = static_cast<const Ctl3dModelSequence*>(data);
        ModelSeqStart(state->model, sequence->key, sequence->flags);
        break;
    }
    case CTL3DMODEL_MSG_SET_TARGET:
        state->target = *static_cast<const GrVec3*>(data);
        break;
    default:
        break;
    }
}

}  // namespace

uint32_t Ctl3dModelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_CREATE:
        CtlInstanceCreate<ModelViewState>(hdr)->frameId = hdr->frameId;
        return 0;
    case FRAME_MSG_DESTROY: {
        auto* state = static_cast<ModelViewState*>(*hdr->param);
        if (state) {
            // The state has no destructor that closes handles, so this must precede
            // CtlInstanceDestroy. The light goes before the zone it was created in, as in
            // SetLight.
            Release(&state->light);
            Release(&state->lightZone);
            Release(&state->model);
        }
        CtlInstanceDestroy<ModelViewState>(hdr);
        return 0;
    }
    default:
        break;
    }
    // If the frame has an instance slot it must be filled, which catches messages sent before
    // creation or after destruction.
    ASSERT_MSG(hdr->param == nullptr || *hdr->param != nullptr, "hdr.param == NULL || *hdr.param != NULL");
    ModelOnMessage(CtlInstanceFromParam<ModelViewState>(hdr), hdr->msgId, data);
    return FrameDefProc(hdr, data, result);
}

void Ctl3dModelSetEye(uint32_t frameId, const GrVec3& eye) {
    FrameSendMessage(frameId, CTL3DMODEL_MSG_SET_EYE, const_cast<GrVec3*>(&eye), nullptr);
}

void Ctl3dModelSetLight(uint32_t frameId, const GrVec3& direction, uint32_t color, float intensity,
                        uint32_t secondaryColor, float secondaryIntensity) {
    // The record starts with the secondary pair, so these initialisers deliberately do not follow
    // the parameter order.
    Ctl3dModelLight record = {secondaryColor, secondaryIntensity, direction, color, intensity};
    FrameSendMessage(frameId, CTL3DMODEL_MSG_SET_LIGHT, &record, nullptr);
}

void Ctl3dModelSetModel(uint32_t frameId, const wchar_t* fileName) {
    Ctl3dModelFile file = {fileName};
    FrameSendMessage(frameId, CTL3DMODEL_MSG_SET_MODEL, &file, nullptr);
}

void Ctl3dModelStartSequence(uint32_t frameId, uint32_t key, uint32_t flags) {
    // Flags come first in the record but last in the parameters; both are uint32_t, so a swap
    // would compile unnoticed.
    Ctl3dModelSequence sequence = {flags, key};
    FrameSendMessage(frameId, CTL3DMODEL_MSG_START_SEQUENCE, &sequence, nullptr);
}
