// The effect floater of gmeffectfloater.h.
#include "ui/game/gmeffectfloater.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grtransform.h"
#include "ui/game/gmpanelrecord.h"

namespace {

// Plays one model through three key tracks. Creation copies the tracks with their steps summed to
// absolute times. Each time message moves the clock, evaluates opacity, position and scale into
// the frame's record and invalidates the frame, and the draw message turns those stored values
// into the model's transform and color. Once the longest track ends, the floater stops listening
// for time and notifies its parent, but leaves its own destruction to that parent.
const uint32_t EFFECT_FLOATER_LAYER = 5;
// The alpha byte is zero here because the draw puts the opacity into it with an or.
const uint32_t EFFECT_FLOATER_WHITE = 0x00FFFFFF;

// A key with its time from the start of the animation.
template <typename V>
struct EffectFloaterKey {
    // Times in a track must not decrease, since the evaluation searches them by bisection. That
    // holds as long as no creator passes a negative step.
    float time;
    uint32_t easing;
    V value;
};

template <typename V>
using EffectFloaterTrack = TArray<EffectFloaterKey<V>>;

struct EffectFloater {
    uint32_t frameId = 0;
    float time = 0;
    float duration = 0;
    // A handle of the floater's own, closed on destroy. It stays null when the creator passed no
    // model.
    HGrModel model = nullptr;
    MathRect rect = {};
    float widthFactor = 0;
    float heightFactor = 0;
    EffectFloaterTrack<float> opacityTrack;
    EffectFloaterTrack<Vec2> positionTrack;
    EffectFloaterTrack<float> scaleTrack;
    // The tracks' values at the current time, refreshed on creation and by each time step, so that
    // drawing just reads them.
    float opacity = 0;
    Vec2 position = {};
    float scale = 0;
};

// The two overloads let one copy template serve both key types, whose values are laid out
// differently.
float EffectFloaterValueOf(const GmEffectFloaterKey& key) {
    return key.value;
}

Vec2 EffectFloaterValueOf(const GmEffectFloaterPointKey& key) {
    return {key.x, key.y};
}

float EffectFloaterLerp(float a, float b, float f) {
    return a + (b - a) * f;
}

Vec2 EffectFloaterLerp(Vec2 a, Vec2 b, float f) {
    return {EffectFloaterLerp(a.x, b.x, f), EffectFloaterLerp(a.y, b.y, f)};
}

// The share of the way from a to b at fraction `u` of the segment.
float EffectFloaterEase(uint32_t easing, float u) {
    switch (easing) {
    case GM_EFFECT_FLOATER_EASE_LINEAR:
        return u;
    case GM_EFFECT_FLOATER_EASE_CUBIC:
        // Slow at first: going from 4 to 1, the halfway point gives 0.125 and so 4 - 3 * 0.125 =
        // 3.625. The cube root below is the reverse, with 0.794 of the way done at half time.
        return u * u * u;
    case GM_EFFECT_FLOATER_EASE_CUBE_ROOT:
        return std::pow(u, 1.0f / 3.0f);
    default:
        return 0;
    }
}

template <typename V>
V EffectFloaterEvaluate(const EffectFloaterTrack<V>& track, float t) {
    // Finds the first key strictly later than t. At exactly a key's time that key becomes the
    // start of the next segment, and of several keys at one time the last wins, so the division
    // below never has a zero divisor.
    const EffectFloaterKey<V>* after = std::upper_bound(
        track.begin(), track.end(), t, [](float time, const EffectFloaterKey<V>& key) { return time < key.time; });
    if (after == track.end())
        return track[track.Count() - 1].value;
    // t is never below 0 and the first key lies at 0, so a key before the found one exists.
    const EffectFloaterKey<V>& before = after[-1];
    // With keys at 0, 0.2 and 0.5 and t = 0.35, the segment is the last one and u is 0.15 / 0.3 =
    // 0.5.
    float u = (t - before.time) / (after->time - before.time);
    return EffectFloaterLerp(before.value, after->value, EffectFloaterEase(after->easing, u));
}

// Copies the creator's keys with their times summed from the start; answers the track's length.
template <typename K, typename V>
float EffectFloaterCopyTrack(EffectFloaterTrack<V>* track, const K* keys, uint32_t count) {
    ASSERT_MSG(keys && count, "track && keys");
    float time = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The first key is put at 0 whatever its step says; steps of 0, 0.2 and 0.3 become times
        // 0, 0.2 and 0.5. A track of one key therefore has length 0 and adds nothing to the
        // duration.
        time = i ? time + keys[i].step : 0;
        track->Add({time, i ? keys[i].easing : 0, EffectFloaterValueOf(keys[i])});
    }
    return time;
}

void EffectFloaterEvaluateAll(EffectFloater* floater) {
    floater->opacity = EffectFloaterEvaluate(floater->opacityTrack, floater->time);
    floater->position = EffectFloaterEvaluate(floater->positionTrack, floater->time);
    floater->scale = EffectFloaterEvaluate(floater->scaleTrack, floater->time);
}

void EffectFloaterCreate(const FrameMsgHdr* hdr, const GmEffectFloaterCreate* create) {
    ASSERT_MSG(!*hdr->param, "!obj");
    ASSERT_MSG(create, "msg.createParam");
    auto* floater = GmPanelRecordCreate<EffectFloater>(hdr);
    FrameSetMouseFlags(hdr->frameId, 0, ~0u);
    FrameSubscribe(hdr->frameId, FRAME_MSG_TIME);
    // The duplicate lets the creator close its handle whenever it likes.
    floater->model = create->model ? HandleDuplicate(create->model) : nullptr;
    floater->rect = create->rect;
    floater->widthFactor = create->widthFactor;
    floater->heightFactor = create->heightFactor;
    floater->duration =
        std::max({EffectFloaterCopyTrack(&floater->opacityTrack, create->opacityKeys, create->opacityCount),
                  EffectFloaterCopyTrack(&floater->positionTrack, create->positionKeys, create->positionCount),
                  EffectFloaterCopyTrack(&floater->scaleTrack, create->scaleKeys, create->scaleCount)});
    // Evaluates at time 0, so a draw that comes before the first time step shows the first keys
    // and not the zeros of a new record.
    EffectFloaterEvaluateAll(floater);
}

void EffectFloaterDestroy(const FrameMsgHdr* hdr, EffectFloater* floater) {
    // Has to come before the record goes, because the handle is stored in it.
    HandleCloseSafe(floater->model);
    GmPanelRecordDestroy<EffectFloater>(hdr);
}

void EffectFloaterStep(EffectFloater* floater, float seconds) {
    floater->time += seconds;
    bool over = floater->duration <= floater->time;
    // The clamp makes the last evaluation land on the end of the longest track, however far the
    // step overshot. With a duration of 0 the first step is already the last.
    if (over)
        floater->time = floater->duration;
    EffectFloaterEvaluateAll(floater);
    FrameInvalidate(floater->frameId);
    if (!over)
        return;
    // Unsubscribing first keeps the notice to a single one. The notice comes last because the
    // parent may destroy the floater while handling it, so nothing after it may use the record.
    FrameUnsubscribe(floater->frameId, FRAME_MSG_TIME);
    FrameNotify(floater->frameId, GM_EFFECT_FLOATER_NOTIFY_DONE, 0, nullptr);
}

void EffectFloaterDraw(const EffectFloater* floater, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & (1u << EFFECT_FLOATER_LAYER)))
        return;
    ASSERT_MSG(floater->model, "m_image.model");
    if (!floater->model)
        return;
    float sx = floater->scale * floater->widthFactor;
    float sy = floater->scale * floater->heightFactor;
    Vec2 p = floater->position;
    if (FrameTestStyles(floater->frameId, GM_EFFECT_FLOATER_STYLE_RELATIVE)) {
        // In a frame of 40 by 20, a position of 0.5, 0.5 becomes 20, 10, and a scale of 1 with
        // factors of 1 becomes 40 by 20, filling the frame.
        Vec2 position, size, parentSize;
        FrameGetRects(floater->frameId, &position, &size, &parentSize, nullptr);
        sx *= size.x;
        p.x *= size.x;
        sy *= size.y;
        p.y *= size.y;
    }
    const MathRect& r = floater->rect;
    ASSERT_MSG(r.x1 <= r.x2 && r.y1 <= r.y2, "MathRectIsValid(rect)");
    // The calls apply to a point in reverse order: it is first shifted so that the rect's centre
    // lies at the origin, then scaled, then moved to p. The position is thus where the model's
    // centre goes, and scaling grows it evenly around that point.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, Vec3{p.x, p.y, 0});
    GrTransformScaleXyz(GR_TRANSFORM_WORLD, Vec3{sx / (r.x2 - r.x1), sy / (r.y2 - r.y1), 1});
    GrTransformTranslate(GR_TRANSFORM_WORLD, Vec3{-(r.x1 + r.x2) / 2, -(r.y1 + r.y2) / 2, 0});
    GrModelSetTransform(floater->model, 0);
    // Opacity belongs in 0 to 1: 1 gives 255 and the color 0xFFFFFFFF, while anything that rounds
    // above 255 would lose its high bits in the shift.
    uint32_t color = EFFECT_FLOATER_WHITE | MathRoundToUnsigned(floater->opacity * 255) << 24;
    GrModelSetColor(floater->model, &color);
    FrameContentSetModels(floater->frameId, 1, &floater->model, EFFECT_FLOATER_LAYER);
}

}  // namespace

uint32_t GmEffectFloaterProc(const FrameMsgHdr* hdr, void* data, void*) {
    // Creation is handled apart because there is no record yet. Its data points to the pointer to
    // the create parameter, hence the double indirection. Other messages find the record first and
    // are ignored without one.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        EffectFloaterCreate(hdr, *static_cast<const GmEffectFloaterCreate* const*>(data));
        return 0;
    }
    auto* floater = GmPanelRecordGet<EffectFloater>(hdr);
    if (!floater)
        return 0;
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        EffectFloaterDestroy(hdr, floater);
        break;
    case FRAME_MSG_TIME:
        EffectFloaterStep(floater, static_cast<const FrameMsgTime*>(data)->smoothed);
        break;
    case FRAME_MSG_DRAWN:
        EffectFloaterDraw(floater, *static_cast<const FrameMsgDraw*>(data));
        break;
    default:
        break;
    }
    return 0;
}
