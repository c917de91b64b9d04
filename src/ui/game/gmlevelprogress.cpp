// The level progress bar of gmlevelprogress.h.
#include "ui/game/gmlevelprogress.h"

#include <algorithm>

#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlprogressstat.h"
#include "ui/uictltip.h"

namespace {

// Set by a level-up until the points are spent or the tip is dismissed.
const uint32_t LEVEL_PREF_TIP = 49;
// These are the stat ids that LevelOnGlobal compares with the value of a stat change message.
const uint32_t LEVEL_STAT_EXPERIENCE = 0;
const uint32_t LEVEL_STAT_LEVEL = 9;

const uint32_t LEVEL_TIP_STYLE = 0x20120;
const uint32_t LEVEL_TIP_CAPTION = 822;
const uint32_t LEVEL_BAR_STYLE = 0x10080;
const uint32_t LEVEL_BAR_SKIN = 4;
const uint32_t LEVEL_BAR_MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;
const uint32_t LEVEL_BAR_TEXT = 821;
// The call-out that tells the party the character's experience.
const uint32_t LEVEL_CALLOUT = 2;
// The bar's thickness: 8% of its length, at least 4 units.
const float LEVEL_BAR_THICKNESS = 0.08f;
const float LEVEL_BAR_MIN_THICKNESS = 4;

// The panel's record, made in LevelCreate and released on destroy. LevelOnMoved keeps the three
// flags up to date and LevelOnLayout reads them to place the tip.
struct LevelProgress {
    uint32_t frameId;
    bool vertical;  // taller than wide
    bool lowY;      // its centre below the middle of its parent
    bool right;     // its centre right of the middle of its parent
};

uint32_t LevelChild(const LevelProgress* level, uint32_t code) {
    return FrameGetChild(level->frameId, code);
}

void LevelCreateTip(const LevelProgress* level) {
    FrameCreate(level->frameId, LEVEL_TIP_STYLE, GM_LEVEL_PROGRESS_CHILD_TIP, UiCtlTipButtonProc,
                const_cast<wchar_t*>(TextEncode(LEVEL_TIP_CAPTION)), nullptr);
}

// Does nothing when the tip is already in the wanted state, so repeated changes of the flag
// neither stack tips nor destroy a missing one.
void LevelShowTip(const LevelProgress* level, bool show) {
    const uint32_t tip = LevelChild(level, GM_LEVEL_PROGRESS_CHILD_TIP);
    if (show && !tip)
        LevelCreateTip(level);
    else if (!show && tip)
        FrameDestroy(tip);
}

// The experience gained within the current level; a value outside the level's steps (stale data)
// shows as a full bar.
void LevelUpdate(const LevelProgress* level, bool withText) {
    const uint32_t experience = CharCliGetStat(LEVEL_STAT_EXPERIENCE);
    uint32_t low = 0;
    uint32_t high = 0;
    CharCliExperienceToLevel(experience, &low, &high);
    uint32_t current = 1;
    uint32_t maximum = 1;
    // Experience is shown relative to the level's bounds: with bounds 2000 and 4600, an experience
    // of 2650 gives 650 of 2600. Requiring low < high keeps the maximum above 0, and anything that
    // fails the test stays at 1 of 1.
    if (low < high && experience >= low && experience <= high) {
        current = experience - low;
        maximum = high - low;
    }
    const uint32_t bar = LevelChild(level, GM_LEVEL_PROGRESS_CHILD_BAR);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_MAX, reinterpret_cast<void*>(uintptr_t(maximum)), nullptr);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(uintptr_t(current)), nullptr);
    // The text holds only the level, so a change of experience alone can skip it.
    if (!withText)
        return;
    const wchar_t* text =
        TextEncodeArgs(LEVEL_BAR_TEXT, TEXT_PARAM_NUM1, CharCliGetStat(LEVEL_STAT_LEVEL), TEXT_PARAM_END);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_TEXT, const_cast<wchar_t*>(text), nullptr);
}

void LevelCreate(const FrameMsgHdr* hdr) {
    LevelProgress* level = GmPanelRecordCreate<LevelProgress>(hdr);
    // The panel itself takes no mouse input; the bar below gets its own flags for the left button
    // and hovering.
    FrameSetMouseFlags(level->frameId, 0, ~0u);
    const uint32_t bar =
        FrameCreate(level->frameId, LEVEL_BAR_STYLE, GM_LEVEL_PROGRESS_CHILD_BAR, UiCtlProgressStatProc, nullptr, nullptr);
    FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, reinterpret_cast<void*>(uintptr_t(LEVEL_BAR_SKIN)), nullptr);
    FrameSetMouseFlags(bar, LEVEL_BAR_MOUSE_FLAGS, ~LEVEL_BAR_MOUSE_FLAGS);
    // The flag is a stored preference, so a tip that was still pending comes back when the panel
    // is created again.
    if (PrefGetFlag(LEVEL_PREF_TIP))
        LevelCreateTip(level);
    // The bar must exist by now, as LevelUpdate finds it by its child code. This call gives the
    // first values; the messages subscribed to below only report later changes.
    LevelUpdate(level, true);
    for (uint32_t msgId : {UI_MSG_CHAR_ATTRIB_POINTS_CHANGED, UI_MSG_CHAR_STAT_CHANGED, PREF_MSG_FLAG_CHANGED})
        FrameSubscribe(level->frameId, msgId);
}

void LevelOnNotify(const LevelProgress* level, const FrameNotifyRecord& notify) {
    if (notify.childCode == GM_LEVEL_PROGRESS_CHILD_TIP && notify.notifyId == GM_LEVEL_PROGRESS_NOTIFY_TIP_CLICKED) {
        FrameNotify(level->frameId, GM_LEVEL_PROGRESS_NOTIFY_TIP_CLICKED, 0, nullptr);
        // Only the flag is cleared here. The tip frame is removed by LevelShowTip when the change
        // comes back as PREF_MSG_FLAG_CHANGED.
        PrefSetFlag(LEVEL_PREF_TIP, 0);
        return;
    }
    // For a mouse press `value` holds the address of the mouse message, so it must be tested
    // before the cast below.
    if (notify.childCode != GM_LEVEL_PROGRESS_CHILD_BAR || notify.notifyId != FRAME_NOTIFY_MOUSE_DOWN || !notify.value)
        return;
    if (reinterpret_cast<const FrameMsgMouse*>(notify.value)->button != 0)
        return;
    const AgentId agent = AvGetControlledAgent();
    if (!AvValidate(agent))
        return;
    // A left click on the bar targets the player's own character, and with the call-out key held
    // it also sends the notice.
    AvSelectSetTarget(agent);
    if (GmChatIsCalloutKeyDown())
        CharCliPanelNotice(LEVEL_CALLOUT, agent);
}

void LevelOnMoved(LevelProgress* level, const FrameMsgMoved& moved) {
    const bool vertical = moved.height > moved.width;
    // y grows upwards, so a small y is low on the screen. In a parent 1000 high, a bar at y 20
    // with height 10 has its centre at 25, below 500, and lowY is true.
    const bool lowY = moved.parentHeight / 2 > moved.y + moved.height / 2;
    const bool right = moved.parentWidth / 2 < moved.x + moved.width / 2;
    // The tip is placed relative to the bar, so a move that changes none of the three flags needs
    // no new layout.
    if (vertical == level->vertical && lowY == level->lowY && right == level->right)
        return;
    level->vertical = vertical;
    level->lowY = lowY;
    level->right = right;
    FrameInvalidateLayout(level->frameId);
}

// The tip stands beyond the bar's side that faces the middle of the screen.
void LevelOnLayout(const LevelProgress* level, const FrameMsgLayout& layout) {
    const uint32_t tip = LevelChild(level, GM_LEVEL_PROGRESS_CHILD_TIP);
    if (!tip)
        return;
    const float w = layout.clientWidth;
    const float h = layout.clientHeight;
    Vec2 size;
    FrameMeasure(&size, tip, Vec2{0, 0});
    // Along a horizontal bar the tip is at least as wide as the bar.
    if (!level->vertical)
        size.x = std::max(size.x, w);
    Vec2 position;
    // A tip wider than its horizontal bar grows towards the middle of the parent: with a bar of
    // 100 and a tip of 160, x is -60 on the right half and 0 on the left. On a vertical bar it is
    // centred and may stick out on both sides.
    position.x = level->vertical ? w / 2 - size.x / 2 : level->right ? w - size.x : 0;
    // Leaves a gap of 1 unit, above a low bar or below a high one.
    position.y = level->lowY ? h + 1 : -1 - size.y;
    FrameSetRect(tip, position, size);
}

void LevelOnMeasure(const FrameMsgMeasure& measure) {
    const float w = measure.availWidth;
    const float h = measure.availHeight;
    // The longer side offered becomes the bar's length, and a square counts as horizontal. An
    // offer of 300 by 50 gives 300 by 24, while 40 by 10 gives 3.2, raised to 4. The minimum wins
    // over the offer, so a height of 2 still yields 4.
    if (h <= w)
        *measure.result = Vec2{w, std::max(LEVEL_BAR_MIN_THICKNESS, std::min(LEVEL_BAR_THICKNESS * w, h))};
    else
        *measure.result = Vec2{std::max(LEVEL_BAR_MIN_THICKNESS, std::min(LEVEL_BAR_THICKNESS * h, w)), h};
}

void LevelOnGlobal(const LevelProgress* level, uint32_t msgId, const void* data, uintptr_t value) {
    switch (msgId) {
    case UI_MSG_CHAR_STAT_CHANGED:
        if (value == LEVEL_STAT_LEVEL) {
            LevelUpdate(level, true);
            // Setting the flag is what brings up the tip, through PREF_MSG_FLAG_CHANGED; this case
            // does not create it directly.
            PrefSetFlag(LEVEL_PREF_TIP, 1);
        } else if (value == LEVEL_STAT_EXPERIENCE) {
            LevelUpdate(level, false);
        }
        break;
    case UI_MSG_CHAR_ATTRIB_POINTS_CHANGED:
        // The second word of the message reaching 0 clears the flag, and the tip goes the same
        // way.
        if (static_cast<const uint32_t*>(data)[1] == 0)
            PrefSetFlag(LEVEL_PREF_TIP, 0);
        break;
    case PREF_MSG_FLAG_CHANGED: {
        const PrefChange& change = *static_cast<const PrefChange*>(data);
        if (change.pref == LEVEL_PREF_TIP)
            LevelShowTip(level, change.value != 0);
        break;
    }
    default: break;
    }
}

}  // namespace

uint32_t GmLevelProgressProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation is handled before the record is fetched, because LevelCreate is what makes it.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        LevelCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    LevelProgress* level = GmPanelRecordGet<LevelProgress>(hdr);
    if (!level)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<LevelProgress>(hdr); break;
    case FRAME_MSG_NOTIFY: LevelOnNotify(level, *static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_MOVED: LevelOnMoved(level, *static_cast<const FrameMsgMoved*>(data)); break;
    case FRAME_MSG_LAYOUT: LevelOnLayout(level, *static_cast<const FrameMsgLayout*>(data)); break;
    // Returns at once, so that the default handling can't replace the measured size.
    case FRAME_MSG_MEASURE: LevelOnMeasure(*static_cast<const FrameMsgMeasure*>(data)); return 0;
    case UI_MSG_CHAR_STAT_CHANGED:
    case UI_MSG_CHAR_ATTRIB_POINTS_CHANGED:
    // For these messages the `result` argument carries a plain value, such as the stat id, and is
    // not a pointer to write through.
    case PREF_MSG_FLAG_CHANGED: LevelOnGlobal(level, hdr->msgId, data, reinterpret_cast<uintptr_t>(result)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
