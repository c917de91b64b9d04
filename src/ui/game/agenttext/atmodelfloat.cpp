// The shared base of the model numbers and texts of atmodelfloat.h.
#include "ui/game/agenttext/atmodelfloat.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/agentview/avapi.h"
#include "client/pref/pref.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "ui/game/agenttext/atint.h"
#include "ui/game/agenttext/atmodelnumber.h"
#include "ui/game/gmcam.h"
#include "ui/uiicon.h"

namespace {

// Moves floaters that are drawn as 3D models, with fixed curves giving scale, opacity and rise
// over time. A concrete kind builds its model and nominal size, then calls Launch, which fixes the
// base scale, finds a free place and starts the updates; Tick then reads the curves until they
// end. The frame's size follows the base scale and not the animated one, so the pop of the model
// does not disturb the placement. The digit materials and the skill icon list are shared, and have
// to exist for as long as numbers use them.
const AtCurveKey MODEL_FLOAT_START_SCALE[] = {{0, 0.757401f}};
// Starts just above 0 because Tick destroys a floater whose opacity is exactly 0.
const AtCurveKey MODEL_FLOAT_POSITIVE_OPACITY[] = {{0, 0.001f},        {0.200865f, 0.37137f}, {0.424039f, 1},
                                                    {0.837391f, 1},    {1.080876f, 0.37137f}, {1.25f, 0}};
const AtCurveKey MODEL_FLOAT_NUMBER_RISE[] = {{0, 42.102146f}, {1.25f, 150}};
const AtCurveKey MODEL_FLOAT_POP_SCALE[] = {{0, 0.757401f}, {0.07879f, 1.230104f}, {0.248886f, 0.88414f}};
const AtCurveKey MODEL_FLOAT_LATE_FADE[] = {{0, 1}, {1.12f, 1}, {1.25f, 0}};
const AtCurveKey MODEL_FLOAT_TEXT_SCALE[] = {{0, 0.432134f}, {0.218691f, 0.757401f}};
const AtCurveKey MODEL_FLOAT_TEXT_RISE[] = {{0, 22.102146f}};

#define MODEL_FLOAT_CURVE(keys, cubic) {keys, sizeof(keys) / sizeof(keys[0]), cubic}
// The rows stand in the order of AtFloaterSplineIndex, which indexes them. The text row's rise has
// a single key, so its height stays constant.
const AtFloaterSpline MODEL_FLOAT_SPLINES[FLOATER_SPLINES] = {
    {MODEL_FLOAT_CURVE(MODEL_FLOAT_START_SCALE, true), MODEL_FLOAT_CURVE(MODEL_FLOAT_POSITIVE_OPACITY, true),
     MODEL_FLOAT_CURVE(MODEL_FLOAT_NUMBER_RISE, false), 1.25f},
    {MODEL_FLOAT_CURVE(MODEL_FLOAT_POP_SCALE, true), MODEL_FLOAT_CURVE(MODEL_FLOAT_LATE_FADE, true),
     MODEL_FLOAT_CURVE(MODEL_FLOAT_NUMBER_RISE, true), 1.25f},
    {MODEL_FLOAT_CURVE(MODEL_FLOAT_TEXT_SCALE, false), MODEL_FLOAT_CURVE(MODEL_FLOAT_LATE_FADE, false),
     MODEL_FLOAT_CURVE(MODEL_FLOAT_TEXT_RISE, false), 1.25f},
};
#undef MODEL_FLOAT_CURVE

// A model starts this small and takes its size from the first tick.
const float MODEL_FLOAT_FIRST_SCALE = 0.0025f;
const float MODEL_FLOAT_GAP = 10;
const float MODEL_FLOAT_MIN_SCALE = 0.5f;
const uint32_t MODEL_FLOAT_PREF_SCALE = 7;
const uint32_t MODEL_FLOAT_LAYER = 8;

const uint32_t MODEL_FLOAT_DIGIT_TEXTURES[AT_DIGIT_MATERIALS] = {265565, 265566, 265569, 265567, 265568};
const uint32_t MODEL_FLOAT_DIGIT_TEXTURE_FLAGS = 32;
const uint32_t MODEL_FLOAT_DIGIT_TEX_OP = 7;
const uint32_t MODEL_FLOAT_DIGIT_TEX_FLAGS = 18;
const uint32_t MODEL_FLOAT_DIGIT_MATERIAL_FLAGS = 992;
const uint32_t MODEL_FLOAT_DIGIT_SORT_ORDER = 11;

HGrMaterial s_digitMaterials[AT_DIGIT_MATERIALS];
HFrameImageList s_skillIconList;

void ModelFloatSetScale(HGrModel model, float scale) {
    // The scale is composed in the shared world transform, so it starts from identity to drop
    // whatever was left there.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformScale(GR_TRANSFORM_WORLD, scale);
    GrModelSetTransform(model, 0);
}

}  // namespace

float AtCurveEvaluate(const AtCurve& curve, float time) {
    ASSERT_MSG(curve.count, "curve.count");
    uint32_t next = 0;
    // Stops at the first key not earlier than `time`, so past the two checks below from.time <
    // time <= to.time holds and u lies above 0 and at most at 1. At 0.625 on the straight number
    // rise, u is 0.5 and the value 42.102146 + 0.5 * 107.897854, about 96.05.
    while (next < curve.count && curve.keys[next].time < time)
        ++next;
    if (next == curve.count || curve.count == 1)
        return curve.keys[curve.count - 1].value;
    if (next == 0)
        return curve.keys[0].value;
    const AtCurveKey& from = curve.keys[next - 1];
    const AtCurveKey& to = curve.keys[next];
    const float span = to.time - from.time;
    const float u = span != 0 ? (time - from.time) / span : 0;
    const float b = from.value, c = to.value;
    if (!curve.cubic)
        return b + u * (c - b);
    // The keys outside the span shape the slopes at its ends, so the curve can overshoot: halfway
    // between the two positive opacity keys at 1, with 0.37137 on either side, it gives about
    // 1.079, which Tick clamps to 1.
    const float a = next >= 2 ? curve.keys[next - 2].value : b;
    const float d = next + 1 < curve.count ? curve.keys[next + 1].value : c;
    return b + u * (0.5f * (c - a) + u * ((a + 2 * c) - 0.5f * (d + 5 * b) + u * 0.5f * (d + 3 * b - a - 3 * c)));
}

const AtFloaterSpline& AtGetFloaterSpline(uint32_t spline) {
    ASSERT_MSG(spline < FLOATER_SPLINES, "m_spline < FLOATER_SPLINES");
    return MODEL_FLOAT_SPLINES[spline < FLOATER_SPLINES ? spline : 0];
}

float AtModelFloatBaseScale(float fontScale, uint32_t floaterScale, const float* distance) {
    // Preferences 0 to 100 map to 0.7 to 1.5, and a font scale above 1 divides that down. With
    // font scale 1, preference 50 and distance 1000 the result is 1.1 * (1.1 - 0.1) = 1.1; at
    // distance 3000 it would be 1.1 * 0.2 = 0.22, which is raised to 0.5.
    float scale = std::min(1 / fontScale, 1.0f) * (float(floaterScale) / 100 * 0.8f + 0.7f);
    if (distance)
        scale *= 1.1f - 0.3f * *distance * *distance / 3000000;
    return std::max(scale, MODEL_FLOAT_MIN_SCALE);
}

HGrMaterial AtGetDigitMaterial(uint32_t index) {
    ASSERT_MSG(index < AT_DIGIT_MATERIALS, "index < AT_DIGIT_MATERIALS");
    // The table keeps ownership; callers must not close the handle.
    return s_digitMaterials[index < AT_DIGIT_MATERIALS ? index : 0];
}

HFrameImageList AtGetSkillIconList() {
    return s_skillIconList;
}

void IAtModelFloatInitialize() {
    for (uint32_t i = 0; i < AT_DIGIT_MATERIALS; ++i) {
        ASSERT_MSG(!s_digitMaterials[i], "!s_digitMaterials[i]");
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(MODEL_FLOAT_DIGIT_TEXTURES[i], name);
        HGrTexture texture = GrTextureCreateFromFile(name, MODEL_FLOAT_DIGIT_TEXTURE_FLAGS);
        s_digitMaterials[i] = GrMaterialCreate(1, &texture, &MODEL_FLOAT_DIGIT_TEX_OP, &MODEL_FLOAT_DIGIT_TEX_FLAGS,
                                               nullptr, nullptr, MODEL_FLOAT_DIGIT_MATERIAL_FLAGS,
                                               MODEL_FLOAT_DIGIT_SORT_ORDER);
        HandleCloseSafe(texture);
    }
    ASSERT_MSG(!s_skillIconList, "!s_skillIconList");
    s_skillIconList = UiIconCreateFrame(1, true);
}

// Numbers with an icon give its index back to this list in their destructor, so they have to be
// gone before this runs. Clearing the handles lets IAtModelFloatInitialize pass its assertions
// again.
void IAtModelFloatShutdown() {
    for (HGrMaterial& material : s_digitMaterials) {
        HandleCloseSafe(material);
        material = nullptr;
    }
    HandleCloseSafe(s_skillIconList);
    s_skillIconList = nullptr;
}

CAtModelFloat::CAtModelFloat(uint32_t frameId, AgentId agent, AgentId source, uint32_t spline)
    : CAtFloat(frameId, agent), m_source(source), m_spline(spline) {
    ASSERT_MSG(spline < FLOATER_SPLINES, "m_spline < FLOATER_SPLINES");
}

CAtModelFloat::~CAtModelFloat() {
    HandleCloseSafe(m_model);
}

bool CAtModelFloat::UpdatePosition() {
    // Without a projection the rectangle keeps its old value, which is how Launch can meet one
    // that is still all zero.
    if (!Project())
        return false;
    PlaceRect({m_nominal.x * m_baseScale, m_nominal.y * m_baseScale});
    return true;
}

Vec2 CAtModelFloat::Measure() const {
    return {m_nominal.x * m_baseScale, m_nominal.y * m_baseScale};
}

void CAtModelFloat::Launch() {
    ModelFloatSetScale(m_model, MODEL_FLOAT_FIRST_SCALE);
    float distance = 0;
    const bool inView = AvValidate(m_agent) != 0;
    if (inView) {
        Vec3 eye, target, agent;
        float fov = 0;
        GmCamGetPosition(&eye, &target, &fov);
        AvAgentGetPosition(&agent, m_agent);
        Vec3 apart;
        MathSub3(&apart, agent, eye);
        distance = std::sqrt(apart.x * apart.x + apart.y * apart.y + apart.z * apart.z);
    }
    // Has to come before UpdatePosition, which sizes the rectangle by it. Without an agent in view
    // the distance factor is left out.
    m_baseScale = AtModelFloatBaseScale(FrameGetFontScale(), PrefGetValue(MODEL_FLOAT_PREF_SCALE),
                                        inView ? &distance : nullptr);
    SetFlags(AT_FLAG_ANCHOR_CHEST, true);
    UpdatePosition();
    Place();
    const CAtFloat* first = IAtFloatFirst();
    // This floater is not linked yet, so a count of 1 means one other text.
    if (first && IAtFloatCount() == 1) {
        const MathRect& rect = first->m_rect;
        if (rect.x1 == 0 && rect.y1 == 0 && rect.x2 == 0 && rect.y2 == 0) {
            // The other text was never placed: its rectangle tells nothing to keep clear of.
            const float shift = m_nominal.x * m_baseScale + MODEL_FLOAT_GAP;
            m_offset.x += shift;
            m_rect.x1 += shift;
            m_rect.x2 += shift;
            m_position.x += shift;
        } else {
            Separate(MODEL_FLOAT_GAP);
        }
    } else if (first) {
        Separate(MODEL_FLOAT_GAP);
    }
    // Taken after the separation: Tick rebuilds the height from this value, while m_offset.x
    // simply keeps the sideways shift.
    m_baseOffset = m_offset;
    Start();
}

uint32_t AtModelFloatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The slot was filled with a pointer to the concrete kind and is read back here as this base,
    // and in AtFloatProc as CAtFloat, so the classes must keep sharing one address.
    const auto* floater = hdr->param ? static_cast<const CAtModelFloat*>(*hdr->param) : nullptr;
    if (hdr->msgId == FRAME_MSG_DRAWN && floater && floater->m_model &&
        (static_cast<const FrameMsgDraw*>(data)->invalidLayers & (1u << MODEL_FLOAT_LAYER)))
        FrameContentAddModels(hdr->frameId, 1, &floater->m_model, MODEL_FLOAT_LAYER, false);
    return AtFloatProc(hdr, data, result);
}

void CAtModelFloat::Tick(float seconds) {
    m_elapsed += seconds;
    const AtFloaterSpline& spline = AtGetFloaterSpline(m_spline);
    if (m_elapsed > spline.endTime) {
        FrameDestroy(m_frameId);
        return;
    }
    const float scale = std::max(AtCurveEvaluate(spline.scale, m_elapsed) * m_baseScale, 0.0f);
    m_opacity = std::clamp(AtCurveEvaluate(spline.opacity, m_elapsed), 0.0f, 1.0f);
    m_offset.y = m_baseOffset.y + m_baseScale * AtCurveEvaluate(spline.rise, m_elapsed);
    // The opacity curves reach 0 at 1.25 itself, a moment the end time check above still lets
    // through.
    if (m_opacity == 0 || scale == 0) {
        FrameDestroy(m_frameId);
        return;
    }
    FrameSetOpacity(m_frameId, m_opacity);
    if (m_model)
        ModelFloatSetScale(m_model, scale);
    UpdatePosition();
    Place();
}
