// Implements the animation part of propsint.h: the visible props advanced each frame at slightly
// different speeds, and the fade of props that hide the camera's target.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/grmodel.h"
#include "engine/map/props/propsint.h"

namespace {

// Neighbouring props of one model run a little apart, without random numbers.
const float SPEEDS[] = {1.0f, 1.04f, 1.01f, 1.05f, 1.02f, 1.06f, 1.03f};
const uint32_t SPEED_COUNT = sizeof(SPEEDS) / sizeof(SPEEDS[0]);
const uint32_t ANIMATE_KEEP_DETAIL = 2;

// Props shorter than this never hide the camera's target.
const float FADE_MIN_TOP = 36.0f;
const float FADE_MIN_OPACITY = 0.2f;
const float FADE_OUT_RATE = 2.0f;
const float FADE_IN_RATE = 4.0f;
const float FADE_RETURN_DELAY = 0.5f;
const float FADE_HOLD = 1.5f;

void EnsureModel(Props* props, IProps::Prop* prop) {
    if (!prop->model)
        PropCreateModel(props, prop);
}

// Tests run from cheap to costly: flags and height, then a flat circle test in x and y, then a
// pick of each drawn model. The pick reads props->grModels through grIndex and grCount, so the
// prop must already be animated in this frame.
bool Occludes(const Props* props, const IProps::Prop* prop) {
    const PropModelData& data = *prop->modelData;
    if (props->fadingDisabled || (data.flags & PROP_MODEL_GEOMETRY_40) || !(data.top > FADE_MIN_TOP))
        return false;
    const Vec3& dir = props->eyeDir;
    float length2 = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
    // The negated range also catches a NaN direction, for which both comparisons are false.
    if (!(length2 >= 0.8f && length2 <= 1.2f)) {
        LogMsg(2, "Props: uVec=(%g,%g,%g) pos=(%g,%g,%g) dist=%g", double(dir.x), double(dir.y), double(dir.z),
               double(props->eye.x), double(props->eye.y), double(props->eye.z), double(props->eyeDist));
        ASSERT_MSG(false, "Props::UpdateOpacity");
    }
    MathCircle circle = {prop->position.x, prop->position.y, data.radius};
    float t0, t1;
    if (!MathIntersectSegmentCircle2(circle, {props->eye.x, props->eye.y},
                                     {props->eyeToTarget.x, props->eyeToTarget.y}, &t0, &t1))
        return false;
    for (uint32_t i = 0; i < prop->grCount; ++i) {
        float distance = props->eyeDist;
        if (GrModelPick(props->grModels[prop->grIndex + i], props->eye, dir, 0.0f, &distance, 0))
            return true;
    }
    return false;
}

}  // namespace

// The delay serves both directions. A prop back at full opacity holds 1.5 s: when it occludes,
// that runs down to 0, then opacity falls from 1 to 0.2 in 0.4 s. Once clear, the delay climbs to
// 0.5 s before opacity returns in 0.2 s, and reaching 1 sets the hold again. A short occlusion
// therefore changes nothing visible.
void PropFadeStep(bool occluding, float elapsed, float* opacity, float* delay) {
    float& o = *opacity;
    float& d = *delay;
    if (occluding && d == 0.0f) {
        o -= FADE_OUT_RATE * elapsed;
        if (o <= FADE_MIN_OPACITY)
            o = FADE_MIN_OPACITY;
    } else if (occluding) {
        d -= elapsed;
        // Clamped to exactly 0, which the equality test above relies on to start the fade.
        if (d < 0.0f)
            d = 0.0f;
    } else if (d < FADE_RETURN_DELAY) {
        d += elapsed;
        if (d > FADE_RETURN_DELAY)
            d = FADE_RETURN_DELAY;
    } else {
        o += FADE_IN_RATE * elapsed;
        if (o >= 1.0f) {
            o = 1.0f;
            d = FADE_HOLD;
        }
    }
}

void PropsUpdateOpacity(Props* props, float elapsed, IProps::Prop* prop) {
    float opacity = prop->opacity;
    PropFadeStep(Occludes(props, prop), elapsed, &opacity, &prop->fadeDelay);
    // The clamps give back the same value at rest, so the exact comparison spares the model a
    // call; the delay has been stored either way.
    if (opacity == prop->opacity)
        return;
    prop->opacity = opacity;
    ModelSetAlpha(prop->model, uint32_t(std::lround(opacity * 255.0f)));
}

void PropsAnimateVisible(Props* props, float elapsed, uint32_t tick, TArray<HGrModel>* models,
                         TArray<HGrModel>* second) {
    ASSERT_MSG(props, "props");
    ASSERT_MSG(models, "models");
    ++props->generation;
    props->grModels.SetCount(0);
    // The start moves on with the tick and each animated prop takes the next entry, so a prop
    // keeping its place in the list goes through all seven speeds in seven successive ticks
    // instead of drifting away for good. At tick 9 the first prop gets SPEEDS[2], 1.01.
    uint32_t speed = tick % SPEED_COUNT;
    for (IProps::Prop* prop : props->visibleProps0) {
        EnsureModel(props, prop);
        // A model the models could not make is left out; the prop tries again when next seen.
        if (!prop->model)
            continue;
        prop->grIndex = props->grModels.Count();
        float step = prop->animTick == tick ? 0.0f : elapsed * SPEEDS[speed];
        ModelAnimate(prop->model, step, &props->grModels, 0);
        prop->grCount = props->grModels.Count() - prop->grIndex;
        prop->animTick = tick;
        // Matches props->generation only while grIndex and grCount refer to the current list,
        // which is emptied on each call.
        prop->visGeneration = props->generation;
        PropsUpdateOpacity(props, elapsed, prop);
        if (prop->grCount) {
            const HGrModel* drawn = props->grModels.Ptr() + prop->grIndex;
            models->AddRange(drawn, prop->grCount);
            if (second && (prop->flags & PROP_FLAG_RENDER_TARGET))
                second->AddRange(drawn, prop->grCount);
        }
        speed = speed + 1 == SPEED_COUNT ? 0 : speed + 1;
    }
}

// Appends straight to the caller's list and leaves grModels, the generation and the opacity alone.
// It shares animTick with the main pass, so a prop in both lists advances once per tick.
void PropsAnimateSecond(Props* props, float elapsed, uint32_t tick, TArray<HGrModel>* models) {
    ASSERT_MSG(props, "props");
    ASSERT_MSG(models, "models");
    for (IProps::Prop* prop : props->visibleProps1) {
        EnsureModel(props, prop);
        if (!prop->model)
            continue;
        ModelAnimate(prop->model, prop->animTick == tick ? 0.0f : elapsed, models, ANIMATE_KEEP_DETAIL);
        prop->animTick = tick;
    }
}
