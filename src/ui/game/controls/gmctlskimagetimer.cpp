// The skill image's recharge sweep, timer bar and countdown clock of gmctlskimageeffect.h.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/random.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grtransform.h"
#include "ui/game/controls/gmctlskimageeffect.h"
#include "ui/game/controls/gmctlskimageeffectint.h"
#include "ui/game/gmclock.h"
#include "ui/uictlprogressrect.h"

namespace {

// Time left, in seconds, at which the blinking starts.
const float FLASH_FIRST_TOGGLE = 4.0f;
// The gap to the next toggle is the time left divided by this, held between
// GM_CTL_SK_IMAGE_ANIMATION_STEP and FLASH_STEP_MAX.
const float FLASH_STEP_DIVISOR = 8;
const float FLASH_STEP_MAX = 0.33333334f;

// The image count is also the modulus of the animation in RechargeTime, so every animation image
// has its place in the list.
const GmCtlSkImageArt RECHARGE_ART = {15, 13, 394, Coord2u(64, 64), Coord2u(256, 256), 143772,
                                      GM_CTL_SK_IMAGE_ANIMATION_IMAGES};
const uint32_t RECHARGE_LAYER = 0;

const uint32_t TIMER_BAR_CHILD = 0;
const uint32_t TIMER_BAR_STYLE = 256;
// Width and rise are shares of the client's width and height.
const float TIMER_BAR_WIDTH = 0.85f;
const float TIMER_BAR_RISE = 0.04f;

const uint32_t CLOCK_LAYER = 0;

// Shared by the recharge frames, from class init to class shutdown.
HFrameImageList s_rechargeImageList;

struct Recharge {
    uint32_t frameId = 0;
    // The recharged share from 0 to 1; at 1 nothing is left covered.
    float fraction = 1;
    uint32_t animationImage = 0;
    float animationTime = 0;
    GmCtlSkImageFlash flash = GmCtlSkImageFlashNone();
};

struct Clock {
    uint32_t frameId = 0;
    GmClock clock = {};
    // Owned by this object and closed at FRAME_MSG_DESTROY.
    HGrModel model = nullptr;
};

// T must be the type that TimerCreate stored for this frame class, because the slot holds a bare
// void pointer.
template <typename T>
T* TimerObject(const FrameMsgHdr* hdr) {
    T* object = hdr->param ? static_cast<T*>(*hdr->param) : nullptr;
    ASSERT_MSG(object, "ptr");
    return object;
}

template <typename T>
T* TimerCreate(const FrameMsgHdr* hdr) {
    // An object already in the slot would be lost to the new one.
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    T* object = MemNewObject<T>(__FILE__, __LINE__);
    object->frameId = hdr->frameId;
    *hdr->param = object;
    return object;
}

// The cast has to name the type made by TimerCreate, so that the delete works on the right type.
template <typename T>
void TimerDelete(const FrameMsgHdr* hdr) {
    MemDeleteObject(static_cast<T*>(*hdr->param));
    *hdr->param = nullptr;
}

// --- Recharge ---

void RechargeTime(Recharge* recharge, float elapsed) {
    recharge->animationTime += elapsed;
    // One call moves on by at most one image and drops the time left over: a long tick does not
    // skip images.
    if (recharge->animationTime >= GM_CTL_SK_IMAGE_ANIMATION_STEP) {
        recharge->animationImage = (recharge->animationImage + 1) % GM_CTL_SK_IMAGE_ANIMATION_IMAGES;
        recharge->animationTime = 0;
        FrameInvalidateLayers(recharge->frameId, 1u << RECHARGE_LAYER);
    }
    // Stepped at each tick, apart from the animation, because a toggle can fall between two image
    // changes.
    if (GmCtlSkImageFlashStep(&recharge->flash, elapsed))
        FrameInvalidateLayers(recharge->frameId, 1u << RECHARGE_LAYER);
}

// The part still recharging is covered by the image's first row stretched; above it the image
// shows its sweep edge. Dark covers it all.
void RechargeDraw(const Recharge* recharge, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & (1u << RECHARGE_LAYER)))
        return;
    Vec2 dims = {0, 0}, pos = {0, 0};
    // Gives a material handle that this method closes at its end, and fills in the image's size
    // and position on its sheet.
    HGrMaterial material = FrameImageListGetImage(s_rechargeImageList, recharge->animationImage, &dims, &pos);
    if (!material)
        return;
    const MathRect& rect = draw.window;
    // A dark flash draws as if nothing had recharged, while the stored fraction stays as it is.
    float fraction = recharge->flash.dark ? 0 : recharge->fraction;
    // With y1 = 0, y2 = 64 and a fraction of 0.25 the split lies at 48: 0 to 48 is covered, 48 to
    // 64 shows the first quarter of the image.
    float split = rect.y2 - (rect.y2 - rect.y1) * fraction;
    // A source height of 0 makes the whole rectangle take one row of the image.
    FrameContentAddMaterial(recharge->frameId, MathRect{rect.x1, rect.y1, rect.x2, split}, material,
                            Vec2{dims.x, 0}, pos, RECHARGE_LAYER, nullptr);
    // The source height grows with the fraction as the rectangle does, so the image keeps its
    // scale while the split moves.
    FrameContentAddMaterial(recharge->frameId, MathRect{rect.x1, split, rect.x2, rect.y2}, material,
                            Vec2{dims.x, fraction * dims.y}, pos, RECHARGE_LAYER, nullptr);
    HandleClose(material);
}

// Clamps before comparing, so 1.2 on a full icon counts as unchanged and causes no redraw.
void RechargeSetFraction(Recharge* recharge, float fraction) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    if (fraction == recharge->fraction)
        return;
    recharge->fraction = fraction;
    FrameInvalidateLayers(recharge->frameId, 1u << RECHARGE_LAYER);
}

// --- Timer bar ---

uint32_t TimerBar(uint32_t frameId) {
    return FrameGetChild(frameId, TIMER_BAR_CHILD);
}

// Makes the bar empty: the null data of SET_CURRENT is the value 0, since these messages carry
// their number in the pointer itself.
void TimerBarCreate(uint32_t frameId) {
    uint32_t bar = FrameCreate(frameId, TIMER_BAR_STYLE, TIMER_BAR_CHILD, UiCtlProgressRectProc, nullptr, nullptr);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_MAX, reinterpret_cast<void*>(uintptr_t(GM_CTL_SK_IMAGE_TIMER_BAR_MAX)),
                     nullptr);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_CURRENT, nullptr, nullptr);
}

// Reads the old position before writing the new one, to tell whether the bar has grown. Position
// and rate both use the maximum read back from the bar, so they share one scale.
void TimerBarSet(uint32_t frameId, const GmCtlSkImageTimer& timer) {
    uint32_t bar = TimerBar(frameId);
    uint32_t current = 0, maximum = 0;
    FrameSendMessage(bar, CTLPROGRESS_MSG_GET_CURRENT, nullptr, &current);
    FrameSendMessage(bar, CTLPROGRESS_MSG_GET_MAX, nullptr, &maximum);
    uint32_t position = GmCtlSkImageTimerBarPosition(timer, maximum);
    // The bar empties itself in real time.
    float rate = std::isinf(timer.remaining) || timer.total == 0 ? 0 : -(float(maximum) / timer.total);
    // Pulses when time was gained, as from 3000 to 5000, but not when the bar stays or falls.
    if (current < position)
        FrameSendMessage(bar, UI_CTL_PROGRESS_RECT_MSG_PULSE, nullptr, nullptr);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(uintptr_t(position)), nullptr);
    // The rate is passed by address, unlike the position. A maximum of 10000 and a total of 20
    // give -500; an infinite remaining time or a zero total gives 0, and the bar stands still.
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_RATE, &rate, nullptr);
}

// Centres the bar and keeps its own measured height: a client width of 100 gives a bar 85 wide
// that starts at 7.5.
void TimerBarLayout(uint32_t frameId, const FrameMsgLayout& layout) {
    uint32_t bar = TimerBar(frameId);
    Vec2 preferred = {0, 0};
    FrameMeasure(&preferred, bar, Vec2{0, 0});
    float width = TIMER_BAR_WIDTH * layout.clientWidth;
    float pixel = FrameGetPixelSize();
    // Rounds down to whole pixels: a height of 64 gives 2.56, which becomes 2 at a pixel size of
    // 1.
    float y = std::floor(layout.clientHeight * TIMER_BAR_RISE / pixel) * pixel;
    FrameSetRect(bar, Vec2{layout.clientWidth / 2 - width / 2, y}, Vec2{width, preferred.y});
}

// --- Clock ---

void ClockDraw(Clock* clock, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & (1u << CLOCK_LAYER)) || !clock->model)
        return;
    // The model is built in a unit rectangle, so scaling by the window's size makes it fill the
    // window. The identity comes first because the world transform is shared state and could still
    // hold another frame's scale.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleXyz(GR_TRANSFORM_WORLD, Vec3{draw.windowWidth, draw.windowHeight, 1});
    GrModelSetTransform(clock->model, 0);
    FrameContentSetModels(clock->frameId, 1, &clock->model, CLOCK_LAYER);
}

void ClockSet(Clock* clock, const GmCtlSkImageTimer& timer) {
    // Equal times give 0 at once, which also covers two infinite ones, whose difference is not a
    // number. With a total of 10, 3 remaining gives 7 elapsed, and 12 remaining gives 0 instead of
    // -2.
    float elapsed = timer.remaining == timer.total ? 0 : std::max(0.0f, timer.total - timer.remaining);
    // The upper bound matters for a negative remaining time: -1 of 10 would give 11 elapsed and is
    // cut to 10.
    GmClockSet(&clock->clock, std::min(elapsed, timer.total), timer.total);
    // Time messages are needed just while the clock runs; ClockTime ends the subscription.
    FrameSubscribe(clock->frameId, FRAME_MSG_TIME);
}

void ClockTime(Clock* clock, float elapsed) {
    if (GmClockUpdate(&clock->clock, elapsed))
        return;
    // Unsubscribing comes before the notice: a parent that sets the clock again in its handler
    // subscribes anew, and a later unsubscribe would stop that new run.
    FrameUnsubscribe(clock->frameId, FRAME_MSG_TIME);
    FrameNotify(clock->frameId, GM_CTL_SK_IMAGE_CLOCK_NOTIFY_ENDED, 0, nullptr);
}

}  // namespace

// Infinite time left stays infinite when time is taken off and stays above nextToggle, so
// GmCtlSkImageFlashStep reports no change.
GmCtlSkImageFlash GmCtlSkImageFlashNone() {
    return {std::numeric_limits<float>::infinity(), 0, 0};
}

void GmCtlSkImageFlashStart(GmCtlSkImageFlash* flash, float seconds) {
    flash->timeLeft = std::max(0.0f, seconds);
    // A flash of 10 s first toggles with 4 s left, after 6 s; one of 2 s toggles at its first
    // step.
    flash->nextToggle = std::min(flash->timeLeft, FLASH_FIRST_TOGGLE);
    flash->dark = 0;
}

// Returns true when the icon has to be redrawn. A call toggles at most once, however much time has
// passed.
bool GmCtlSkImageFlashStep(GmCtlSkImageFlash* flash, float elapsed) {
    // Covers a flash that has ended, one started with no time and a time that is not a number. An
    // ended flash stays dark until it is started again.
    if (!(flash->timeLeft > 0))
        return false;
    flash->timeLeft -= elapsed;
    if (flash->timeLeft <= 0) {
        // The end sets dark outright instead of toggling it, so the number of toggles before it
        // does not matter.
        flash->dark = 1;
        return true;
    }
    if (flash->timeLeft > flash->nextToggle)
        return false;
    flash->dark ^= 1;
    // With 4 s left, an eighth is 0.5 and is cut to a third of a second; with 1 s left the step is
    // 0.125 s, so the next toggle comes at 0.875 s left.
    float step = std::clamp(flash->timeLeft / FLASH_STEP_DIVISOR, GM_CTL_SK_IMAGE_ANIMATION_STEP, FLASH_STEP_MAX);
    // Counted from the time left now, not from the planned toggle, so a late tick does not cause a
    // burst of catching up.
    flash->nextToggle = std::max(0.0f, flash->timeLeft - step);
    return true;
}

// Maps the remaining share of the total to 0 up to maximum, rounded down: 0.5 of 1 with a maximum
// of 10000 gives 5000.
uint32_t GmCtlSkImageTimerBarPosition(const GmCtlSkImageTimer& timer, uint32_t maximum) {
    // Tested before the zero total, so endless time shows a full bar even without a total.
    if (std::isinf(timer.remaining) && timer.remaining > 0)
        return maximum;
    if (timer.total == 0)
        return 0;
    // A server's remaining time beyond the total (or not a number) must not pass the bar's ends.
    float position = std::floor(timer.remaining / timer.total * float(maximum));
    // Written as a negation so that not a number ends here too, along with zero and negative
    // positions.
    if (!(position > 0))
        return 0;
    // Compared as a float before the conversion, because converting a float beyond the range of
    // uint32_t is undefined. A quotient that overflows to infinity gives maximum.
    return position >= float(maximum) ? maximum : uint32_t(position);
}

uint32_t GmCtlSkImageRechargeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        // The list belongs to the class: a second init without a shutdown would drop the handle.
        ASSERT_MSG(!s_rechargeImageList, "!sm_imageList");
        s_rechargeImageList = IGmCtlSkImageArtList(RECHARGE_ART);
        return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        ASSERT_MSG(s_rechargeImageList, "sm_imageList");
        HandleCloseSafe(s_rechargeImageList);
        // Cleared so that the class can be set up again.
        s_rechargeImageList = nullptr;
        return 0;
    case FRAME_MSG_CREATE: {
        Recharge* recharge = TimerCreate<Recharge>(hdr);
        // A random start keeps neighbouring icons from sweeping in step.
        recharge->animationImage = RandomGet() % GM_CTL_SK_IMAGE_ANIMATION_IMAGES;
        // The time within the step is random as well, so two icons that start on the same image
        // still change at different moments.
        recharge->animationTime = RandomFloat() * GM_CTL_SK_IMAGE_ANIMATION_STEP;
        // Subscribed from creation on, unlike the clock, since the sweep edge moves whatever the
        // fraction is.
        FrameSubscribe(hdr->frameId, FRAME_MSG_TIME);
        return FrameDefProc(hdr, data, result);
    }
    case FRAME_MSG_DESTROY: TimerDelete<Recharge>(hdr); break;
    case FRAME_MSG_DRAWN: RechargeDraw(TimerObject<Recharge>(hdr), *static_cast<const FrameMsgDraw*>(data)); return 0;
    // Goes on to FrameDefProc after its own work, while drawing and the two messages below end
    // here.
    case FRAME_MSG_TIME: RechargeTime(TimerObject<Recharge>(hdr), static_cast<const FrameMsgTime*>(data)->raw); break;
    case GM_CTL_SK_IMAGE_RECHARGE_MSG_SET_FRACTION:
        RechargeSetFraction(TimerObject<Recharge>(hdr), *static_cast<const float*>(data));
        return 0;
    case GM_CTL_SK_IMAGE_RECHARGE_MSG_FLASH:
        // Starting a flash asks for no redraw; a dark icon brightens with the next one, at the
        // latest when RechargeTime changes the image.
        GmCtlSkImageFlashStart(&TimerObject<Recharge>(hdr)->flash, *static_cast<const float*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Keeps no object of its own: the state lives in the child bar, which is found by its child code.
// Creation therefore has to come before the other messages.
uint32_t GmCtlSkImageTimerBarProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        TimerBarCreate(hdr->frameId);
        break;
    case FRAME_MSG_LAYOUT: TimerBarLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); break;
    case GM_CTL_SK_IMAGE_TIMER_MSG_SET_COLOR:
        // The data goes to the bar as it came, so it must have the form that the bar's own message
        // takes.
        FrameSendMessage(TimerBar(hdr->frameId), UI_CTL_PROGRESS_RECT_MSG_SET_COLOR, data, nullptr);
        return 0;
    case GM_CTL_SK_IMAGE_TIMER_MSG_SET:
        TimerBarSet(hdr->frameId, *static_cast<const GmCtlSkImageTimer*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t GmCtlSkImageClockProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        Clock* clock = TimerCreate<Clock>(hdr);
        // The clock is set up before the model, which is built from it.
        GmClockInit(&clock->clock, 0);
        clock->model = GmClockBuildModel(&clock->clock, MathRect{0, 0, 1, 1});
        return FrameDefProc(hdr, data, result);
    }
    case FRAME_MSG_DESTROY: {
        Clock* clock = TimerObject<Clock>(hdr);
        // Model and clock are released through the object's fields, so the object itself is
        // deleted last.
        HandleCloseSafe(clock->model);
        GmClockRelease(&clock->clock);
        TimerDelete<Clock>(hdr);
        break;
    }
    case FRAME_MSG_DRAWN: ClockDraw(TimerObject<Clock>(hdr), *static_cast<const FrameMsgDraw*>(data)); return 0;
    case FRAME_MSG_TIME: ClockTime(TimerObject<Clock>(hdr), static_cast<const FrameMsgTime*>(data)->raw); break;
    case GM_CTL_SK_IMAGE_CLOCK_MSG_SET:
        ClockSet(TimerObject<Clock>(hdr), *static_cast<const GmCtlSkImageTimer*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
