// The sex page of crsex.h.
#include "ui/game/charcreate/crsex.h"

#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/model/model.h"
#include "ui/char/uichmodel.h"
#include "ui/game/charcreate/charcreate.h"
#include "ui/game/charcreate/crcards.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/uicharmodel.h"
#include "ui/uictlbase.h"

namespace {

// Shows the two sexes as cards of a carousel and writes the chosen one into the creation context.
// On creation the page probes the device for render targets, builds a background quad per sex,
// adds the cards and dresses one character model per sex. Each update while it is shown then draws
// the models over their backgrounds into the targets the cards display. The targets are shared
// static state, remade when the device's reset count changes; without them the cards use the
// background material itself. A profession message dresses both models again.
const uint32_t SEXES = CHAR_APPEARANCE_SEXES;
const uint32_t SEX_BACKGROUND_ART[SEXES] = {164467, 164465};
const uint32_t SEX_CAPTION_TEXT[SEXES] = {421, 420};
const Coord2u TARGET_SIZE = {256, 512};
// The second value is the first times the target's height over its width, 0.4 * 512 / 256 = 0.8,
// so a new TARGET_SIZE needs the same ratio here.
const UiCardSelectParams SEX_CARDS = {0.4f, 0.4f * 512 / 256, -0.2f, 0.0f, 1.0f, 4};
const uint32_t CAPS_RENDER_TO_TEXTURE = 0x80000;
const uint32_t PORTRAIT_POINT = 0x8EBF;
const uint32_t TARGET_LAYER_FLAGS = 384;
const uint32_t CLEAR_MODE = 2;
const float FAR = 1000;

// Shared by the page's instances: the portraits' render targets and their materials, and the
// device's reset count when they were made.
HGrTexture s_target[SEXES];
HGrMaterial s_material[SEXES];
// Compared with the device's count on each update of a shown page; a difference makes the page
// rebuild its targets.
uint32_t s_resetCount;

// The handles are nulled as well as closed, because CreateTargets fills only empty slots and the
// page reads a null target as "use the still art".
void ReleaseTargets() {
    for (uint32_t i = 0; i < SEXES; ++i) {
        HandleCloseSafe(s_material[i]);
        HandleCloseSafe(s_target[i]);
        s_material[i] = nullptr;
        s_target[i] = nullptr;
    }
}

// A target the device refuses leaves every card on its still art.
void CreateTargets() {
    // The graphics core counts the device's resets as its frame count (a present is a reset there).
    s_resetCount = GrDeviceGetFrameCount(nullptr);
    for (uint32_t i = 0; i < SEXES; ++i) {
        // A slot that already holds a target is kept, and only a new one is probed.
        if (!s_target[i]) {
            s_target[i] = GrTextureCreateTarget(TARGET_SIZE, true);
            bool valid = s_target[i] && GrDeviceValidate(nullptr);
            if (valid) {
                // Binding the target and validating is the probe: creation can succeed and the
                // device still refuse to draw into it.
                GrDeviceSetRenderTarget(nullptr, s_target[i], true);
                valid = GrDeviceValidate(nullptr);
            }
            // One refusal gives up the targets of both sexes, so after this function either all
            // slots are filled or all are null. The device's own target is set back first, so that
            // no texture is released while bound.
            if (!valid) {
                LogMsg(1, "CharCreateSex: render target %u refused", i);
                GrDeviceSetRenderTarget(nullptr, nullptr, true);
                ReleaseTargets();
                return;
            }
        }
        if (!s_material[i]) {
            const uint32_t texOp = 0;
            s_material[i] = GrMaterialCreate(1, &s_target[i], &texOp, &TARGET_LAYER_FLAGS, nullptr, nullptr, 384, 0);
            if (!s_material[i] || !GrDeviceValidateMaterial(nullptr, s_material[i])) {
                LogMsg(1, "CharCreateSex: the portrait material %u is refused", i);
                GrDeviceSetRenderTarget(nullptr, nullptr, true);
                ReleaseTargets();
                return;
            }
        }
    }
    // The probe leaves the last new target bound; drawing that follows must go to the device's own
    // target again.
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrDeviceValidate(nullptr);
}

class SexPage : public UiCtlBase {
public:
    // Takes one reference on each model and one on the shared light; OnDestroy gives back both
    // kinds.
    SexPage() {
        for (UiCharModel*& model : m_models) {
            model = UiCharModelCreate();
            UiCharModelAddRef(model);
        }
        UiCharModelLightAddRef();
    }

    void OnCreate(void* data) override {
        // The message data points at the create parameter, which is itself the context pointer,
        // hence the double indirection.
        m_context = *static_cast<CharCreateContext* const*>(data);
        ASSERT_MSG(m_context, "msg.createParam");
        m_renderToTexture = (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_RENDER_TO_TEXTURE) != 0;
        if (m_renderToTexture)
            CreateTargets();
        // The backgrounds come before the cards, since a card without a render target is given the
        // background's material.
        for (uint32_t i = 0; i < SEXES; ++i)
            CreateBackground(i);
        uint32_t carousel = CharCreateCardsCreate(ThisFrame(), SEX_CARDS);
        for (uint32_t i = 0; i < SEXES; ++i) {
            CharCreateCardsAddMaterial(carousel, i, s_target[i] ? s_material[i] : m_backgroundMaterial[i], 1, 1, 0,
                                       SEX_CAPTION_TEXT[i]);
        }
        CharCreateCardsSelect(carousel, m_context->Sex());
        // Needs the carousel to exist, because UpdateModels also enables its cards.
        UpdateModels();
        // Before the render message: its first receiver, the root, clears the screen, and a render
        // target may not be set while the screen's drawing is open.
        FrameSubscribe(ThisFrame(), FRAME_MSG_UPDATE);
        FrameSubscribe(ThisFrame(), CHAR_CREATE_MSG_PROFESSION);
    }
    void OnDestroy() override {
        for (uint32_t i = 0; i < SEXES; ++i) {
            HandleCloseSafe(m_background[i]);
            HandleCloseSafe(m_backgroundMaterial[i]);
            UiCharModelRelease(m_models[i]);
        }
        ReleaseTargets();
        UiCharModelLightRelease();
    }
    void OnChildNotify(void* data) override {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode != CHAR_CREATE_CARDS || notify.notifyId != UI_CARD_SELECT_NOTIFY_SELECT)
            return;
        // The notification's value carries the address of the choice record.
        const UiCardSelectChoice& choice = *reinterpret_cast<const UiCardSelectChoice*>(notify.value);
        // A single click only records the sex; a double click also sends the wizard's click
        // notification.
        m_context->SetSex(choice.index);
        if (choice.doubleClick)
            FrameNotify(ThisFrame(), CHAR_CREATE_NOTIFY_CLICK, 0, nullptr);
    }
    void OnShown(void* data) override {
        if (data)
            FrameSendMessage(FrameGetChild(ThisFrame(), CHAR_CREATE_CARDS), UI_CARD_SELECT_MSG_RESTART_FADE, nullptr, nullptr);
    }
    void OnFrameUpdate(void* data) override {
        // A reset while the page is hidden is not lost: the stored count still differs at the
        // first update after it is shown.
        if (!m_renderToTexture || !FrameIsShown(ThisFrame()))
            return;
        if (GrDeviceGetFrameCount(nullptr) != s_resetCount)
            RecreateTargets();
        // Testing the first target is enough, as CreateTargets leaves all of them or none.
        if (s_target[0])
            RenderPortraits(static_cast<const FrameMsgUpdate*>(data)->smoothed);
    }

    void UpdateModels() {
        // A PvP character takes its chapter from the campaign, so campaign 0 gives chapter 1.
        // Otherwise the context's chapter is used, and a chapter of 0 is replaced by 1 below.
        uint32_t chapter = m_context->IsPvp() ? m_context->Campaign() + 1 : m_context->Chapter();
        for (uint32_t i = 0; i < SEXES; ++i) {
            // Each model gets the appearance word for its own sex, whichever sex is selected, so
            // both cards show the same character otherwise.
            UiCharModelSetAppearance(m_models[i], m_context->WordForSex(i));
            UiCharModelDressStarterItems(m_models[i], chapter ? chapter : 1, m_context->SlotColor(0));
            CharCreateCardsEnable(FrameGetChild(ThisFrame(), CHAR_CREATE_CARDS), i);
        }
    }

private:

    // A reset leaves the targets' contents and materials behind: the cards take the new ones, or
    // their still art when the device refuses a target now.
    void RecreateTargets() {
        // Releasing comes first, or CreateTargets would keep the old handles. It also stores the
        // new count, even when the device refuses, so this runs once per reset and not on every
        // update.
        ReleaseTargets();
        CreateTargets();
        uint32_t carousel = FrameGetChild(ThisFrame(), CHAR_CREATE_CARDS);
        for (uint32_t i = 0; i < SEXES; ++i) {
            UiCardSelectMaterial card = {i, s_target[i] ? s_material[i] : m_backgroundMaterial[i]};
            FrameSendMessage(carousel, UI_CARD_SELECT_MSG_SET_MATERIAL, &card, nullptr);
        }
    }

    // Builds a quad over -1..1 and sets its transform and frustum once, under an identity view and
    // an ortho of the same extent, so that it fills the target whatever camera the portrait uses.
    // If the material or the quad can't be made, m_background stays null and the portrait is drawn
    // without it.
    void CreateBackground(uint32_t sex) {
        m_backgroundMaterial[sex] = CharCreateArtMaterial(SEX_BACKGROUND_ART[sex], 0, 0, TARGET_LAYER_FLAGS, 448, 1);
        if (!m_backgroundMaterial[sex])
            return;
        m_background[sex] = GrBuildQuadModel(MathRect{-1, -1, 1, 1}, 0, 0, m_backgroundMaterial[sex]);
        if (!m_background[sex])
            return;
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(m_background[sex], 0);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        // The ortho multiplies onto the projection, and the wizard makes its pages while the
        // interface's is current: on top of that, the quad would shrink to a dot.
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, GrRect{-1, -1, 1, 1}, 1);
        GrModelSetFrustum(m_background[sex]);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }

    // Draws both portraits: for each sex it aims the camera at a point of the model, advances the
    // model, collects its parts and the background in m_draw, and draws them into that sex's
    // target. The caller's transforms are pushed before the loop and popped after it.
    void RenderPortraits(float seconds) {
        // Half the view's width at distance FAR: 1000 * tan(0.1563035) is about 157.6. The aspect
        // is 256 / 512 = 0.5, so half the height is about 315.2.
        const float half = FAR * std::tan(0.1563035f);
        const float aspect = float(TARGET_SIZE.x) / float(TARGET_SIZE.y);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_WORLD);
        for (uint32_t i = 0; i < SEXES; ++i) {
            TArray<GrVec3> points, directions;
            UiCharModelFindActionPoints(m_models[i], PORTRAIT_POINT, &points, &directions);
            // A model without the point gives the origin, which the test further down takes as "no
            // character to draw".
            GrVec3 p = points.Count() ? points[0] : GrVec3{0, 0, 0};
            // Eye and target both follow the point, so the framing stays the same for characters
            // of different height. The look vector is always (0, -67.06707, -0.700701), never
            // zero, so the division by its length holds.
            GrVec3 eye = {p.x, p.y + 67.06707f, p.z + 1.401402f};
            GrVec3 target = {p.x, p.y, p.z + 0.700701f};
            GrTransformIdentity(GR_TRANSFORM_VIEW);
            GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, GrVec3{0, 0, -1});
            GrTransformIdentity(GR_TRANSFORM_PROJECTION);
            GrTransformFrustum(GR_TRANSFORM_PROJECTION, GrRect{-half, -half / aspect, half, half / aspect}, FAR);
            GrVec3 look = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
            float length = std::sqrt(GrVec3Dot(look, look));
            ModelViewSet(eye.x, eye.y, eye.z, look.x / length, look.y / length, look.z / length);
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            // Emptied for each sex, or the first character's parts would be drawn into the second
            // portrait too.
            m_draw.SetCount(0);
            UiCharModelUpdate(m_models[i], seconds, &m_draw);
            bool character = (p.x != 0 || p.y != 0 || p.z != 0) && m_draw.Count();
            if (character) {
                GrModelsSetFrustum(m_draw.Count(), m_draw.Ptr());
                UiCharModelApplyLight(m_draw.Count(), m_draw.Ptr());
            } else {
                m_draw.SetCount(0);
            }
            // Added after the frustum and light calls, which are meant for the character's parts;
            // the quad keeps the frustum CreateBackground gave it.
            if (m_background[i])
                m_draw.Add(m_background[i]);
            const uint32_t clear = 0;
            GrDeviceSetRenderTarget(nullptr, s_target[i], true);
            GrDeviceClear(nullptr, CLEAR_MODE, &clear);
            GrDeviceDraw(nullptr, m_draw.Count(), m_draw.Ptr(), 0);
            // Set back within the loop, so no portrait texture stays bound when the cards or the
            // screen are drawn.
            GrDeviceSetRenderTarget(nullptr, nullptr, true);
            GrDeviceValidate(nullptr);
        }
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }

    CharCreateContext* m_context = nullptr;
    HGrModel m_background[SEXES] = {};
    HGrMaterial m_backgroundMaterial[SEXES] = {};
    // One reference is held on each from construction to OnDestroy.
    UiCharModel* m_models[SEXES] = {};
    // Borrowed: the character models keep theirs until their next update, after the device drew them.
    TArray<HGrModel> m_draw;
    // Read from the device's caps once, on creation; when false, updates do nothing and the cards
    // keep their still art.
    bool m_renderToTexture = false;
};

}  // namespace

uint32_t CharCreateSexProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Handled here only when the frame's slot holds an instance. All other messages go through
    // UiCtlInstance.
    if (hdr->msgId == CHAR_CREATE_MSG_PROFESSION && hdr->param && *hdr->param) {
        UiCtlInstanceFromParam<SexPage>(hdr)->UpdateModels();
        return 0;
    }
    return UiCtlInstance<SexPage>(hdr, data, result);
}
