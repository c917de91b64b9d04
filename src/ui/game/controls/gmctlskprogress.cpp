// The skill progress bar and its glow flashes of gmctlskprogress.h.
#include "ui/game/controls/gmctlskprogress.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmtipskill.h"
#include "ui/uictlprogressaction.h"

namespace {

// Given to the icon and the bar when they are created; the glows are created with style 0.
const uint32_t SK_PROGRESS_CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t SK_PROGRESS_SKIN_INTERRUPTED = 0;
const uint32_t SK_PROGRESS_SKIN_FINISHED = 2;
const uint32_t SK_PROGRESS_SKIN_RUNNING = 3;
// The bar counts milliseconds.
const float SK_PROGRESS_UNITS_PER_SECOND = 1000;
// Wider than this ratio of width to height, the bar stands beside the icon instead of over or
// under it.
const float SK_PROGRESS_WIDE_RATIO = 1.2f;
// Goes into the tooltip record that SkProgressSetSkill attaches to the icon.
const uint32_t SK_PROGRESS_TIP_POWER_RANGE = 1;

const uint32_t SK_GLOW_LAYER = 5;
const uint32_t SK_GLOW_TEX_OP = 4;
const uint32_t SK_GLOW_TIMER_FADE_OUT = 0;

// How one glow is made: the child code that finds it again, its depth, its art, and its times in
// seconds around a peak opacity.
struct SkGlowLook {
    uint32_t code;
    // The glows take depths 4, 3 and 2, while the icon has 1 and the bar 0, so no two children
    // share a depth.
    int32_t depth;
    uint32_t artFileId;
    float fadeIn, peak, fadeOut;
};
// Lives 0.2 + 1.1 = 1.3 seconds in all, with the peak at 0.2.
const SkGlowLook SK_PROGRESS_FINISH_GLOW = {GM_CTL_SK_PROGRESS_CHILD_FINISH_GLOW, 4, 155927, 0.2f, 0.8f, 1.1f};
// Both glows start together on an interrupt. The first is gone after 0.2 + 0.7 = 0.9 seconds,
// while the second is still rising: it peaks at 1.3 seconds and ends at 1.3 + 2.5 = 3.8.
const SkGlowLook SK_PROGRESS_INTERRUPT_GLOWS[] = {
    {GM_CTL_SK_PROGRESS_CHILD_INTERRUPT_GLOW, 3, 155929, 0.2f, 1.0f, 0.7f},
    {GM_CTL_SK_PROGRESS_CHILD_INTERRUPT_AFTERGLOW, 2, 155931, 1.3f, 0.7f, 2.5f},
};
// In the order left, bottom, right, top. On art 16 wide and 16 high, the two 8s use up the whole
// width and the two 4s leave 8 rows between them.
const MathRect SK_GLOW_BORDERS = {8, 4, 8, 4};
const uint32_t SK_GLOW_ART_SIDE = 16;

// State of one widget, held in the frame's param slot from create to destroy. The children are not
// stored here; they are looked up by child code each time, so a glow that has faded and destroyed
// itself leaves no stale id behind.
struct SkProgress {
    uint32_t frameId = 0;
    uint32_t skillId = 0;
    // Set while the widget lies in the lower half of the screen: the bar then goes over the icon.
    uint32_t barOverIcon = 0;
    // Both rectangles are those of the last layout, in the widget's own coordinates. A glow made
    // between layouts takes its place from them.
    MathRect iconRect = {};
    MathRect barRect = {};
};

// For handlers that cannot work without the object. The assertion fires when the message comes
// before create has stored it or after destroy has cleared it.
SkProgress* SkProgressFromParam(const FrameMsgHdr* hdr) {
    SkProgress* progress = hdr->param ? static_cast<SkProgress*>(*hdr->param) : nullptr;
    ASSERT_MSG(progress, "ptr");
    return progress;
}

uint32_t SkProgressChild(const SkProgress* progress, uint32_t code) {
    return FrameGetChild(progress->frameId, code);
}

void SkProgressSendBar(const SkProgress* progress, uint32_t msgId, void* data) {
    FrameSendMessage(SkProgressChild(progress, GM_CTL_SK_PROGRESS_CHILD_BAR), msgId, data, nullptr);
}

// The value itself travels in the data pointer, so nothing has to outlive the send. Maximum,
// current value and skin go this way.
void SkProgressSendBarValue(const SkProgress* progress, uint32_t msgId, uintptr_t value) {
    SkProgressSendBar(progress, msgId, reinterpret_cast<void*>(value));
}

// The rate is a float and goes by address, unlike the integer values, so the pointer holds only
// for the length of the send.
void SkProgressSetBarRate(const SkProgress* progress, float unitsPerSecond) {
    SkProgressSendBar(progress, CTLPROGRESS_MSG_SET_RATE, &unitsPerSecond);
}

// Turns two corners into the position and size that FrameSetRect takes. A zero id is skipped, so
// the layout can pass children that do not exist at the moment, such as a glow that is not showing
// or the icon of a bar without one.
void SkProgressPlace(uint32_t frameId, const MathRect& rect) {
    if (frameId)
        FrameSetRect(frameId, Vec2{rect.x1, rect.y1}, Vec2{rect.x2 - rect.x1, rect.y2 - rect.y1});
}

// A glow over `rect`; one still fading from an earlier end gives way to it. A bar without its icon
// shows no glows.
void SkProgressCreateGlow(const SkProgress* progress, const SkGlowLook& look, const MathRect& rect) {
    if (FrameTestStyles(progress->frameId, GM_CTL_SK_PROGRESS_STYLE_NO_ICON))
        return;
    // The old glow has to go first: the new one takes the same child code, and lookups by that
    // code must find just one frame.
    if (uint32_t old = SkProgressChild(progress, look.code))
        FrameDestroy(old);
    // A local is enough here, because SkGlowCreate copies the whole record into its own object.
    GmCtlSkGlowCreate param = {};
    FileMakeIdName(look.artFileId, param.artFile);
    param.artWidth = param.artHeight = SK_GLOW_ART_SIDE;
    param.borders = SK_GLOW_BORDERS;
    param.fadeInSeconds = look.fadeIn;
    param.peakOpacity = look.peak;
    param.fadeOutSeconds = look.fadeOut;
    uint32_t glow = FrameCreate(progress->frameId, 0, look.code, GmCtlSkGlowProc, &param, nullptr);
    FrameSetDepth(glow, look.depth);
    // Placed at once from the stored rectangle, without waiting for a layout. If no layout has run
    // yet the rectangle is empty, and the next SkProgressLayout moves the glow to its real place.
    SkProgressPlace(glow, rect);
}

// Lights the icon and changes the bar's skin, then flashes it. Unlike an interrupt, this leaves
// the bar's rate and value as they are.
void SkProgressFinish(const SkProgress* progress) {
    SkProgressCreateGlow(progress, SK_PROGRESS_FINISH_GLOW, progress->iconRect);
    SkProgressSendBarValue(progress, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, SK_PROGRESS_SKIN_FINISHED);
    SkProgressSendBar(progress, UI_CTL_PROGRESS_ACTION_MSG_FLASH_1, nullptr);
}

void SkProgressInterrupt(const SkProgress* progress) {
    // A rate of 0 holds the bar at the value it had reached, so it shows how far the skill got.
    SkProgressSetBarRate(progress, 0);
    for (const SkGlowLook& look : SK_PROGRESS_INTERRUPT_GLOWS)
        SkProgressCreateGlow(progress, look, progress->barRect);
    SkProgressSendBarValue(progress, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, SK_PROGRESS_SKIN_INTERRUPTED);
    SkProgressSendBar(progress, UI_CTL_PROGRESS_ACTION_MSG_FLASH_0, nullptr);
}

void SkProgressStart(const SkProgress* progress, float seconds) {
    // Rounds up to whole milliseconds: 2.5 seconds give 2500, and a time of a fraction of a
    // millisecond still gives 1, not 0.
    SkProgressSendBarValue(progress, CTLPROGRESS_MSG_SET_MAX, uint32_t(std::ceil(seconds * SK_PROGRESS_UNITS_PER_SECOND)));
    SkProgressSendBarValue(progress, CTLPROGRESS_MSG_SET_CURRENT, 0);
    // The rate comes after the new maximum and the reset to 0, so the bar does not run on with the
    // values of the previous use.
    SkProgressSetBarRate(progress, SK_PROGRESS_UNITS_PER_SECOND);
    SkProgressSendBarValue(progress, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, SK_PROGRESS_SKIN_RUNNING);
}

void SkProgressSetSkill(SkProgress* progress, uint32_t skillId) {
    ASSERT_MSG(skillId < CONST_SKILLS, "skillId < CONST_SKILLS");
    // A new widget holds skill 0, so setting 0 on it also returns here and sends nothing.
    if (skillId == progress->skillId)
        return;
    // With the no-icon style there is no icon child to take the picture or the tooltip; the bar
    // still gets the skill's name below.
    if (!FrameTestStyles(progress->frameId, GM_CTL_SK_PROGRESS_STYLE_NO_ICON)) {
        uint32_t icon = SkProgressChild(progress, GM_CTL_SK_PROGRESS_CHILD_ICON);
        ASSERT_MSG(icon, "iconFrameId");
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(skillId)), nullptr);
        TipSkillMsgCreate tip = {skillId, 0, SK_PROGRESS_TIP_POWER_RANGE, 0, 0};
        FrameSetTooltip(icon, 0, GmTipSkillProc, &tip, sizeof(tip));
    }
    SkProgressSendBar(progress, CTLPROGRESS_MSG_SET_TEXT, const_cast<wchar_t*>(TextEncode(ConstSkillGet(skillId)->name)));
    // Stored last; this is the value that GET_SKILL reports and that the test for an unchanged
    // skill compares with.
    progress->skillId = skillId;
}

void SkProgressCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!obj");
    // The object goes into the param slot before any child is made, so a message that reaches the
    // widget while its children are being created already finds it.
    auto* progress = MemNewObject<SkProgress>(__FILE__, __LINE__);
    *hdr->param = progress;
    uint32_t frameId = progress->frameId = hdr->frameId;
    FrameSetMouseFlags(frameId, 0, ~0u);
    // The style is read here from the create message; later code asks the frame for the same bit.
    if (!(hdr->style & GM_CTL_SK_PROGRESS_STYLE_NO_ICON)) {
        uint32_t icon = FrameCreate(frameId, SK_PROGRESS_CHILD_STYLE, GM_CTL_SK_PROGRESS_CHILD_ICON, GmCtlSkImageProc,
                                    nullptr, nullptr);
        FrameSetDepth(icon, 1);
    }
    uint32_t bar = FrameCreate(frameId, SK_PROGRESS_CHILD_STYLE, GM_CTL_SK_PROGRESS_CHILD_BAR, UiCtlProgressActionProc,
                               nullptr, nullptr);
    FrameSetDepth(bar, 0);
    FrameSetMouseFlags(bar, 0, ~0u);
    // Needs the bar child to exist, as the message is sent to it by child code.
    SkProgressSendBarValue(progress, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, SK_PROGRESS_SKIN_RUNNING);
}

// The bar goes over the icon in the lower half of the screen and under it in the upper half, so
// that it stays on screen.
void SkProgressMoved(SkProgress* progress, const FrameMsgMoved& moved) {
    Vec2 centre = {0, 0};
    // Converts the widget's middle into the coordinates of frame 0, so that it can be compared
    // with the root's height.
    FrameConvertPoint(&centre, progress->frameId, Vec2{moved.width / 2, moved.height / 2}, 0);
    // Y grows upwards, so a smaller y is lower on the screen. With a root 768 high, a centre at 40
    // is below 384 and gives 1; a centre at 700 gives 0.
    uint32_t barOverIcon = FrameGetRootSize().y / 2 > centre.y ? 1 : 0;
    if (barOverIcon == progress->barOverIcon)
        return;
    progress->barOverIcon = barOverIcon;
    // Only a change of half gets here, so moving about within one half costs no new layout.
    // SkProgressLayout then reads the flag.
    FrameInvalidateLayout(progress->frameId);
}

// Works out the icon and bar rectangles, stores them, and moves whichever children exist. The
// bar's thickness comes from measuring it, so it follows the bar's own preferred height.
void SkProgressLayout(SkProgress* progress, float width, float height) {
    bool noIcon = FrameTestStyles(progress->frameId, GM_CTL_SK_PROGRESS_STYLE_NO_ICON) != 0;
    float side = noIcon ? 0 : std::min(width, height);
    // A square in the upper left corner, as large as fits. A client area 60 wide and 100 high
    // gives side 60 and the rectangle {0, 40, 60, 100}.
    progress->iconRect = {0, height - side, side, height};
    uint32_t bar = SkProgressChild(progress, GM_CTL_SK_PROGRESS_CHILD_BAR);
    Vec2 preferred = {0, 0};
    FrameMeasure(&preferred, bar, Vec2{0, 0});
    // The height test guards the division; a widget of no height takes the other branch. At 120 by
    // 40 the ratio is 3, so the bar stands beside the icon; at 60 by 60 it is 1, so it does not.
    if (height > 0 && width / height >= SK_PROGRESS_WIDE_RATIO) {
        // Beside the icon the bar is centred and never higher than the widget. At 120 by 40 with a
        // preferred height of 12, it spans x 40 to 120 and y 14 to 26.
        float barHeight = std::min(preferred.y, height);
        float y = height / 2 - barHeight / 2;
        progress->barRect = {side, y, width, y + barHeight};
    } else {
        // Here the bar may lie outside the widget's own area. At 60 by 60 with a preferred height
        // of 12, it spans y 60 to 72 over the icon, or -12 to 0 under it.
        float y = progress->barOverIcon ? height : height - side - preferred.y;
        progress->barRect = {0, y, side, y + preferred.y};
    }
    SkProgressPlace(SkProgressChild(progress, GM_CTL_SK_PROGRESS_CHILD_ICON), progress->iconRect);
    SkProgressPlace(bar, progress->barRect);
    SkProgressPlace(SkProgressChild(progress, GM_CTL_SK_PROGRESS_CHILD_FINISH_GLOW), progress->iconRect);
    // Glows still fading are moved too, so they stay on the bar when the widget changes size or
    // half.
    for (const SkGlowLook& look : SK_PROGRESS_INTERRUPT_GLOWS)
        SkProgressPlace(SkProgressChild(progress, look.code), progress->barRect);
    if (noIcon)
        return;
    // The tooltip stands clear of the bar, on the side where the bar is.
    Vec2 offset = {progress->barRect.x1 - progress->iconRect.x1, progress->barRect.y1 - progress->iconRect.y1};
    // The offset runs from the icon's lower left corner to the bar's. For a 60 by 60 icon and a
    // bar 12 high, it is (0, 60) with the bar on top, and adding the preferred height reaches the
    // bar's upper edge at 72. With the bar below it is (0, -12), the bar's lower edge.
    uint32_t icon = SkProgressChild(progress, GM_CTL_SK_PROGRESS_CHILD_ICON);
    if (progress->barOverIcon)
        FrameUpdateTooltip(icon, FRAME_TIP_LOWER | FRAME_TIP_LEFT, FRAME_TIP_LOWER | FRAME_TIP_LEFT,
                           Vec2{offset.x, offset.y + preferred.y});
    else
        FrameUpdateTooltip(icon, FRAME_TIP_LOWER | FRAME_TIP_LEFT, FRAME_TIP_LEFT | FRAME_TIP_UPPER, offset);
}

// Passes two kinds of child notification on to the widget's parent under the widget's own ids. The
// first test accepts notification 5 from whichever child sent it, while the arrival counts only
// when it comes from the bar.
void SkProgressRelay(const SkProgress* progress, const FrameNotifyRecord& notify) {
    const uint32_t childNotification = 5;
    if (notify.notifyId == childNotification)
        FrameNotify(progress->frameId, GM_CTL_SK_PROGRESS_NOTIFY_CHILD, notify.value,
                    reinterpret_cast<void*>(notify.value2));
    else if (notify.notifyId == CTLPROGRESS_NOTIFY_ARRIVED && notify.childCode == GM_CTL_SK_PROGRESS_CHILD_BAR)
        FrameNotify(progress->frameId, GM_CTL_SK_PROGRESS_NOTIFY_ARRIVED, notify.value,
                    reinterpret_cast<void*>(notify.value2));
}

// State of one glow. It keeps a full copy of the creation record, since drawing and fading out
// need it long after the creator's record is gone.
struct SkGlow {
    uint32_t frameId = 0;
    GmCtlSkGlowCreate look = {};
};

// Starts the fade-in and sets a timer for its end. An infinite fade-out time sets no timer, so
// such a glow stays at its peak until someone destroys it.
void SkGlowCreate(const FrameMsgHdr* hdr, const GmCtlSkGlowCreate* param) {
    ASSERT_MSG(param, "msg.createParam");
    ASSERT_MSG(param && param->artFile[0], "createParam.artworkStaticFilename");
    ASSERT_MSG(!*hdr->param, "!obj");
    auto* glow = MemNewObject<SkGlow>(__FILE__, __LINE__);
    *hdr->param = glow;
    glow->frameId = hdr->frameId;
    glow->look = *param;
    FrameSetMouseFlags(hdr->frameId, 0, ~0u);
    FrameFadeOpacity(hdr->frameId, 0, param->peakOpacity, param->fadeInSeconds, FRAME_FADE_FROM_SOURCE);
    if (!std::isinf(param->fadeOutSeconds))
        FrameSetTimer(hdr->frameId, SK_GLOW_TIMER_FADE_OUT, param->fadeInSeconds);
}

void SkGlowDraw(const SkGlow* glow, const FrameMsgDraw& draw) {
    // The glow draws in layer 5 alone, so a draw message without bit 1 << 5 = 32 leaves it nothing
    // to add.
    if (!(draw.invalidLayers & (1u << SK_GLOW_LAYER)))
        return;
    const GmCtlSkGlowCreate& look = glow->look;
    FrameContentAddArtGrid(glow->frameId, draw.client, look.borders, look.artFile,
                           FrameArtDims{look.artWidth, look.artHeight}, SK_GLOW_TEX_OP, 0, SK_GLOW_LAYER, nullptr);
}

// The fade-out starts once; the fade then ends the glow.
void SkGlowFadeOut(const SkGlow* glow) {
    FrameKillTimer(glow->frameId, SK_GLOW_TIMER_FADE_OUT);
    // Starts from the opacity of the moment and not from the peak, so there is no jump if the
    // timer fires slightly before the fade-in is done.
    FrameFadeOpacity(glow->frameId, FrameGetOpacity(glow->frameId), 0, glow->look.fadeOutSeconds, FRAME_FADE_DESTROY);
}

}  // namespace

// Create and destroy come first because they set up and clear the param slot. The handlers in the
// switch fetch the object only in their own case, so messages not listed reach FrameDefProc
// without needing one.
uint32_t GmCtlSkProgressProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        SkProgressCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    if (hdr->msgId == FRAME_MSG_DESTROY) {
        // The object is deleted and the slot cleared before the default handling runs.
        MemDeleteObject(SkProgressFromParam(hdr));
        *hdr->param = nullptr;
        return FrameDefProc(hdr, data, result);
    }
    switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: SkProgressRelay(SkProgressFromParam(hdr), *static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_MOVED: SkProgressMoved(SkProgressFromParam(hdr), *static_cast<const FrameMsgMoved*>(data)); break;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        SkProgressLayout(SkProgressFromParam(hdr), layout.clientWidth, layout.clientHeight);
        break;
    }
    case GM_CTL_SK_PROGRESS_MSG_FINISH: SkProgressFinish(SkProgressFromParam(hdr)); break;
    case GM_CTL_SK_PROGRESS_MSG_FINISH_COMPLETE: {
        const SkProgress* progress = SkProgressFromParam(hdr);
        SkProgressFinish(progress);
        // Current equal to maximum shows a full bar, whatever length the last start set and
        // however far it had run.
        SkProgressSendBarValue(progress, CTLPROGRESS_MSG_SET_MAX, 1);
        SkProgressSendBarValue(progress, CTLPROGRESS_MSG_SET_CURRENT, 1);
        break;
    }
    case GM_CTL_SK_PROGRESS_MSG_INTERRUPT: SkProgressInterrupt(SkProgressFromParam(hdr)); break;
    case GM_CTL_SK_PROGRESS_MSG_GET_SKILL:
        ASSERT_MSG(result, "skillId");
        if (result)
            *static_cast<uint32_t*>(result) = SkProgressFromParam(hdr)->skillId;
        break;
    case GM_CTL_SK_PROGRESS_MSG_SET_SKILL:
        SkProgressSetSkill(SkProgressFromParam(hdr), uint32_t(reinterpret_cast<uintptr_t>(data)));
        break;
    // The seconds come by address, while SET_SKILL above carries its number in the pointer itself.
    case GM_CTL_SK_PROGRESS_MSG_START: SkProgressStart(SkProgressFromParam(hdr), *static_cast<const float*>(data)); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Unlike the widget's handler, this one accepts an empty slot: drawing and timer messages without
// an object are passed over.
uint32_t GmCtlSkGlowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    auto* glow = hdr->param ? static_cast<SkGlow*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    // The create message's data points to the pointer given to FrameCreate, hence the extra
    // dereference.
    case FRAME_MSG_CREATE: SkGlowCreate(hdr, *static_cast<const GmCtlSkGlowCreate* const*>(data)); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(glow);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_DRAWN:
        if (glow)
            SkGlowDraw(glow, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_TIMER:
        if (glow && static_cast<const FrameMsgTimer*>(data)->code == SK_GLOW_TIMER_FADE_OUT)
            SkGlowFadeOut(glow);
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
