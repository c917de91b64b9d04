// An item of the mission progress panel (gmmissionprogress.h): the bar's caption over its bar, and
// the bar itself, which on one map eases toward the fraction the server sends.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionprogress.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmint.h"
#include "ui/game/gmmissionprogress.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlprogress.h"
#include "ui/uictltip.h"

namespace {

// Shows one progress bar as two nested frames: an item with the caption and tooltip, and inside it
// a bar that drives the progress control. Both keep the bar's id and read its entry from the
// mission client on creation and whenever a change message names that id. The orientation comes
// down from the panel through the item to the bar, and decides their sizes and whether the caption
// shows. On the smoothing map the bar also takes time messages, each of which moves the shown
// fraction toward the last level read.
const uint32_t ITEM_BAR_STYLE = 768;
const uint32_t ITEM_TEXT_STYLE = 0x80300;
const uint32_t CONTROL_STYLE = 128;
const MathRect TEXT_MARGINS = {5, 2, 5, 5};
const float BAR_THICKNESS = 16;
const float BAR_LEAST_LENGTH = 150;
const float SMOOTHING_SECONDS = 0.5f;

struct ProgressItem {
    uint32_t frameId;
    uint32_t id;
    uint32_t orientation;
};

// The last three fields serve a smooth bar alone: current is the fraction shown, target the level
// last read from the entry, both with 1 as the whole bar, and velocity is the change of current
// per second, carried from step to step.
struct ProgressBar {
    uint32_t frameId;
    uint32_t id;
    uint32_t orientation;
    bool smooth;
    float current;
    float target;
    float velocity;
};

// At creation the data points to the create parameter, and that parameter is the id itself in a
// pointer's size; hence one dereference and then a cast.
uint32_t IdOf(void* data) {
    return uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data)));
}

// A change message reaches the items and bars of other ids too, so each compares the id first.
// Null data matches none.
bool ChangedIs(const void* data, uint32_t id) {
    return data && *static_cast<const uint32_t*>(data) == id;
}

// The caption's room around its text.
uint32_t TextMarginsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Pushed over the text control's own procedure, this answers the margins alone and hands
    // everything else on.
    if (hdr->msgId == FRAME_MSG_NC_MARGINS) {
        *static_cast<MathRect*>(result) = TEXT_MARGINS;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// --- Item ---

// An item fading out after its bar's removal has no entry and keeps what it showed.
void ItemRefresh(const ProgressItem* item) {
    MissionCliProgress entry;
    // Returning before anything is touched is what leaves the caption and tooltip standing during
    // the fade.
    if (!MissionCliProgressGet(item->id, &entry))
        return;
    // The captions are the server's coded texts, checked before the text system reads them.
    const bool caption = entry.caption1 && TextValidateCoded(entry.caption1);
    uint32_t text = FrameGetChild(item->frameId, MISSION_PROGRESS_ITEM_TEXT);
    if (caption) {
        CtlTextSetCodedText(text, entry.caption1);
    } else {
        LogMsg(1, "GmMissionProgress: progress bar %u has no valid caption", item->id);
        // The old caption has to be cleared, or a change to an invalid one would leave the former
        // text on show.
        CtlTextSetText(text, L"");
    }
    // New captions without a tooltip text take the old one away.
    if (entry.caption2 && TextValidateCoded(entry.caption2))
        FrameSetTooltip(item->frameId, 0, UiTipProc, entry.caption2,
                        uint32_t((StrLen(entry.caption2) + 1) * sizeof(wchar_t)));
    else
        FrameClearTooltip(item->frameId);
}

// The tooltip opens toward the middle of the screen.
void ItemPlaceTooltip(const ProgressItem* item) {
    Vec2 position, size, parentSize;
    // The parent here is the panel, so the side is chosen by where the whole panel lies, not by
    // the item's place within it.
    FrameGetRects(FrameGetParent(item->frameId), &position, &size, &parentSize, nullptr);
    const bool left = position.x + size.x / 2 < parentSize.x / 2;
    const uint32_t upperRight = FRAME_TIP_UPPER | FRAME_TIP_RIGHT, upperLeft = FRAME_TIP_UPPER | FRAME_TIP_LEFT;
    // The corner toward the middle is passed first and the opposite one second: a panel in the
    // left half gives upper right, then upper left.
    FrameUpdateTooltip(item->frameId, left ? upperRight : upperLeft, left ? upperLeft : upperRight, Vec2{0, 0});
}

void ItemCreate(const FrameMsgHdr* hdr, uint32_t id) {
    // The record comes first, as the children are created under the frame id it holds. The text
    // child must exist before ItemRefresh, which writes the caption into it.
    ProgressItem* item = GmPanelRecordCreate<ProgressItem>(hdr);
    item->id = id;
    FrameCreate(item->frameId, ITEM_BAR_STYLE, MISSION_PROGRESS_ITEM_BAR, GmMissionProgressBarProc,
                reinterpret_cast<void*>(uintptr_t(id)), nullptr);
    uint32_t text =
        FrameCreate(item->frameId, ITEM_TEXT_STYLE, MISSION_PROGRESS_ITEM_TEXT, CtlTextProc, nullptr, nullptr);
    FramePushClass(text, TextMarginsProc, 0);
    ItemPlaceTooltip(item);
    ItemRefresh(item);
    FrameSubscribe(item->frameId, UI_MSG_MISSION_PROGRESS_CHANGED);
}

void ItemSetOrientation(ProgressItem* item, uint32_t orientation) {
    ASSERT_MSG(orientation < MISSION_PROGRESS_ORIENTATIONS, "orientation < MISSION_PROGRESS_ORIENTATIONS");
    item->orientation = orientation;
    // The bar merely stores the value, so the layout invalidated below serves for both frames. The
    // bar has to know it by then, since its measure depends on it.
    FrameSendMessage(FrameGetChild(item->frameId, MISSION_PROGRESS_ITEM_BAR), MISSION_PROGRESS_MSG_ORIENTATION,
                     reinterpret_cast<void*>(uintptr_t(orientation)), nullptr);
    // An upright item has no caption; its bar takes the whole frame.
    FrameShow(FrameGetChild(item->frameId, MISSION_PROGRESS_ITEM_TEXT), orientation == MISSION_PROGRESS_HORIZONTAL);
    FrameInvalidateLayout(item->frameId);
}

void ItemLayout(const ProgressItem* item, const FrameMsgLayout& layout) {
    uint32_t bar = FrameGetChild(item->frameId, MISSION_PROGRESS_ITEM_BAR);
    const float w = layout.clientWidth, h = layout.clientHeight;
    if (item->orientation == MISSION_PROGRESS_VERTICAL) {
        FrameSetRect(bar, Vec2{0, 0}, Vec2{w, h});
        return;
    }
    // The caption across the top, the bar in the rest below it.
    uint32_t text = FrameGetChild(item->frameId, MISSION_PROGRESS_ITEM_TEXT);
    // Capped at the item's height so that the bar's height cannot fall below zero. With h 40 and a
    // text 24 high, the text covers y 16 to 40 and the bar 0 to 16; a text 50 high is cut to 40
    // and leaves the bar nothing.
    const float textHeight = std::min(h, IGmMeasured(text, Vec2{w, 0}).y);
    FrameSetRect(text, Vec2{0, h - textHeight}, Vec2{w, textHeight});
    FrameSetRect(bar, Vec2{0, 0}, Vec2{w, h - textHeight});
}

void ItemMeasure(const ProgressItem* item, const FrameMsgMeasure& measure) {
    const Vec2 offered = {measure.availWidth, measure.availHeight};
    // Just the bar's thickness is used from this. The length is the room offered, so the bar's
    // least length does not widen or heighten the item. Offered 300 by 100 with a caption 24 high,
    // a horizontal item asks for 300 by 40; offered 100 by 300, an upright one asks for 16 by 300.
    const Vec2 bar = IGmMeasured(FrameGetChild(item->frameId, MISSION_PROGRESS_ITEM_BAR), offered);
    if (item->orientation == MISSION_PROGRESS_VERTICAL) {
        *measure.result = Vec2{bar.x, measure.availHeight};
        return;
    }
    const Vec2 text =
        IGmMeasured(FrameGetChild(item->frameId, MISSION_PROGRESS_ITEM_TEXT), Vec2{measure.availWidth, 0});
    *measure.result = Vec2{measure.availWidth, text.y + bar.y};
}

// --- Bar ---

uint32_t Control(const ProgressBar* bar) {
    return FrameGetChild(bar->frameId, MISSION_PROGRESS_BAR_CONTROL);
}

uint32_t Scaled(float fraction) {
    // Levels outside 0 to 1 are clamped before the conversion to unsigned, where a negative one
    // would become a huge number: 0.25 gives 512, 1.7 gives 2048 and -0.3 gives 0.
    return uint32_t(std::lround(std::max(0.0f, std::min(1.0f, fraction)) * MISSION_PROGRESS_RANGE));
}

// A bar fading out after its removal has no entry and keeps what it showed.
void BarUpdate(ProgressBar* bar) {
    MissionCliProgress entry;
    if (!MissionCliProgressGet(bar->id, &entry))
        return;
    uint32_t control = Control(bar);
    if (bar->smooth) {
        // A new level just moves the target here; the control is sent the current fraction, which
        // BarStep alone changes.
        bar->target = entry.level;
        FrameSendMessage(control, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(uintptr_t(Scaled(bar->current))),
                         nullptr);
    } else {
        FrameSendMessage(control, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(uintptr_t(Scaled(entry.level))),
                         nullptr);
        // The rate is turned from a fraction into the control's units, as the level is: 0.125
        // becomes 256. A smooth bar sends none, since its movement comes from the spring.
        float rate = entry.rate * MISSION_PROGRESS_RANGE;
        FrameSendMessage(control, CTLPROGRESS_MSG_SET_RATE, &rate, nullptr);
    }
    FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_RATE_ARROWS, reinterpret_cast<void*>(intptr_t(entry.value)),
                     nullptr);
    FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_FILL_COLOR, &entry.word1, nullptr);
    FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR, &entry.word2, nullptr);
}

// A critically damped spring toward the target: it arrives without overshooting.
void BarStep(ProgressBar* bar, float t) {
    // 2 / 0.5 gives 4 per second; a smaller smoothing time makes a stiffer, quicker spring.
    const float omega = 2 / SMOOTHING_SECONDS;
    const float x = omega * t;
    // Stands in for exp(-x) by its series up to the cube. For t of 0 or more the divisor is at
    // least 1, so k stays at or below 1 and a long frame cannot make the spring blow up.
    const float k = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    const float change = bar->current - bar->target;
    // From 0.2 toward 0.8 at rest with t 0.05: x is 0.2, k about 0.819, change -0.6 and temp
    // -0.12. The bar moves to 0.8 - 0.819 * 0.72, about 0.21, with a velocity of about 0.39 for
    // the next step.
    const float temp = t * (bar->velocity + omega * change);
    bar->current = bar->target + k * (change + temp);
    bar->velocity = k * (bar->velocity - omega * temp);
    // Shows the new fraction and reads the level again for the next step. Once the entry is gone
    // it returns early, so the spring may run on but the control no longer moves.
    BarUpdate(bar);
}

void BarCreate(const FrameMsgHdr* hdr, uint32_t id) {
    ProgressBar* bar = GmPanelRecordCreate<ProgressBar>(hdr);
    bar->id = id;
    // Settled once, at creation, and needed before BarUpdate, which branches on it.
    bar->smooth = MissionCliGetMapId() == MISSION_PROGRESS_SMOOTH_MAP;
    uint32_t control =
        FrameCreate(bar->frameId, CONTROL_STYLE, MISSION_PROGRESS_BAR_CONTROL, UiCtlProgressProc, nullptr, nullptr);
    // The range is set before BarUpdate sends a position scaled to it.
    FrameSendMessage(control, CTLPROGRESS_MSG_SET_MAX, reinterpret_cast<void*>(uintptr_t(MISSION_PROGRESS_RANGE)),
                     nullptr);
    BarUpdate(bar);
    FrameSubscribe(bar->frameId, UI_MSG_MISSION_PROGRESS_CHANGED);
    // Without this message BarStep does not run, so the other bars spend nothing on frames that
    // bring no change.
    if (bar->smooth)
        FrameSubscribe(bar->frameId, FRAME_MSG_TIME);
}

}  // namespace

uint32_t GmMissionProgressItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        ItemCreate(hdr, IdOf(data));
        return FrameDefProc(hdr, data, result);
    }
    auto* item = GmPanelRecordGet<ProgressItem>(hdr);
    if (!item)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<ProgressItem>(hdr);
        break;
    case MISSION_PROGRESS_MSG_ORIENTATION:
        ItemSetOrientation(item, uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    case UI_MSG_MISSION_PROGRESS_CHANGED:
        // Handled even when the id is another bar's: the message ends here and does not reach the
        // default procedure.
        if (ChangedIs(data, item->id))
            ItemRefresh(item);
        return 0;
    case FRAME_MSG_MOVED:
        // The side may have changed with the move, so the tooltip is placed anew; the move then
        // still goes on to the default handling.
        ItemPlaceTooltip(item);
        break;
    case FRAME_MSG_LAYOUT:
        ItemLayout(item, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case FRAME_MSG_MEASURE:
        ItemMeasure(item, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t GmMissionProgressBarProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        BarCreate(hdr, IdOf(data));
        return FrameDefProc(hdr, data, result);
    }
    auto* bar = GmPanelRecordGet<ProgressBar>(hdr);
    if (!bar)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<ProgressBar>(hdr);
        break;
    case MISSION_PROGRESS_MSG_ORIENTATION: {
        const uint32_t orientation = uint32_t(reinterpret_cast<uintptr_t>(data));
        ASSERT_MSG(orientation < MISSION_PROGRESS_ORIENTATIONS, "orientation < MISSION_PROGRESS_ORIENTATIONS");
        bar->orientation = orientation;
        return 0;
    }
    case FRAME_MSG_TIME:
        BarStep(bar, static_cast<const FrameMsgTime*>(data)->smoothed);
        return 0;
    case UI_MSG_MISSION_PROGRESS_CHANGED:
        if (ChangedIs(data, bar->id))
            BarUpdate(bar);
        return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        // The control fills the bar's frame, so the size the item gives the bar is the size of the
        // control.
        FrameSetRect(Control(bar), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        // The thickness is fixed, and the length is what is offered but at least 150: a horizontal
        // bar offered 100 asks for 150 by 16, one offered 300 for 300 by 16.
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = bar->orientation == MISSION_PROGRESS_VERTICAL
                              ? Vec2{BAR_THICKNESS, std::max(BAR_LEAST_LENGTH, measure.availHeight)}
                              : Vec2{std::max(BAR_LEAST_LENGTH, measure.availWidth), BAR_THICKNESS};
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
