// The stats panel of the attribute window (attribframe.h): the experience bar and two stat lines.
#include <algorithm>

#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribframe.h"
#include "ui/game/attrib/gmcharstat.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlprogressstat.h"
#include "ui/uictltip.h"

namespace {

// Shows the player's experience as a progress bar above two stat lines and keeps the bar current.
// AttribStatsProc creates the children and passes layout, measuring and stat changes to the
// helpers. PanelUpdateBar turns total experience into progress within the current level, while the
// bar's tooltip works out what is left to the level's end. Both read the client's stats when
// called, so the panel's record holds only its frame. The two stat lines are given their stat at
// creation and are not updated from here.
const uint32_t PANEL_STAT_EXPERIENCE = 0;
const uint32_t PANEL_STAT_LEVEL = 9;
const uint32_t PANEL_STAT_SKILL_POINTS = 13;
const uint32_t PANEL_BAR_SKIN = 4;
const uint32_t PANEL_BAR_MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;
const uint32_t PANEL_TEXT_BAR = 776;
const uint32_t PANEL_TEXT_TIP = 774;
const uint32_t PANEL_TEXT_TIP_HIGH_LEVEL = 775;
const uint32_t TIP_HIGH_LEVEL_ABOVE = 19;
// The last level's range has no end.
const uint32_t LEVEL_NO_END = 0xFFFFFFFF;

struct StatsPanel {
    uint32_t frameId;
};

// The tooltip content of the bar. It subscribes to stat changes through Messages, and OnMessage
// picks out those that concern experience.
class ExperienceTip : public UiTipContent {
public:
    const wchar_t* Text() override {
        const uint32_t experience = CharCliGetStat(PANEL_STAT_EXPERIENCE);
        uint32_t start = 0, end = 0;
        CharCliExperienceToLevel(experience, &start, &end);
        // The comparison is strict: level 19 still gets the ordinary text, and level 20 is the
        // first with the other one.
        const uint32_t text = CharCliGetStat(PANEL_STAT_LEVEL) > TIP_HIGH_LEVEL_ABOVE ? PANEL_TEXT_TIP_HIGH_LEVEL : PANEL_TEXT_TIP;
        // Shows the experience still missing: with a level ending at 5000 and 4200 gained, it says
        // 800. The text is encoded into a member, so its storage does not end with this call.
        return TextEncodeArgsTo(&m_text, text, TEXT_PARAM_NUM1, end - experience, TEXT_PARAM_END);
    }
    bool OnMessage(const FrameMsgHdr* hdr, void*, void* result) override {
        // For this message result carries the number of the changed stat and is not a place to
        // write to.
        return hdr->msgId == UI_MSG_CHAR_STAT_CHANGED && reinterpret_cast<uintptr_t>(result) == PANEL_STAT_EXPERIENCE;
    }
    void Messages(TArray<uint32_t>* msgIds) override { msgIds->Add(UI_MSG_CHAR_STAT_CHANGED); }

private:
    TArray<wchar_t> m_text;
};

UiTipContent* ExperienceTipFactory(const UiTipFactoryRecord*) {
    return MemNewObject<ExperienceTip>(__FILE__, __LINE__);
}

void PanelUpdateBar(const StatsPanel& panel) {
    const uint32_t experience = CharCliGetStat(PANEL_STAT_EXPERIENCE);
    uint32_t start = 0, end = 0;
    CharCliExperienceToLevel(experience, &start, &end);
    // Experience outside the level's range leaves the bar as it was. Below start, the unsigned
    // subtraction further down would wrap to a huge number.
    if (experience < start || experience > end)
        return;
    // One of one gives a full bar, used for the last level, which has no end to measure against.
    // Otherwise a range of 2000 to 5000 with 2600 gained gives 600 of 3000.
    uint32_t maximum = 1, current = 1;
    if (end != LEVEL_NO_END) {
        maximum = end - start;
        current = experience - start;
    }
    const uint32_t bar = FrameGetChild(panel.frameId, ATTRIB_STATS_CHILD_BAR);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_MAX, reinterpret_cast<void*>(uintptr_t(maximum)), nullptr);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(uintptr_t(current)), nullptr);
    // The label shows total experience, not the progress within the level that the bar's length
    // shows.
    const wchar_t* text = TextEncodeArgs(PANEL_TEXT_BAR, TEXT_PARAM_NUM1, experience, TEXT_PARAM_END);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_TEXT, const_cast<wchar_t*>(text), nullptr);
}

void PanelCreate(const FrameMsgHdr* hdr) {
    StatsPanel* panel = GmPanelRecordCreate<StatsPanel>(hdr);
    const uint32_t bar = FrameCreate(panel->frameId, 0, ATTRIB_STATS_CHILD_BAR, UiCtlProgressStatProc, nullptr, nullptr);
    FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, reinterpret_cast<void*>(uintptr_t(PANEL_BAR_SKIN)), nullptr);
    FrameSetMouseFlags(bar, PANEL_BAR_MOUSE_FLAGS, ~PANEL_BAR_MOUSE_FLAGS);
    const UiTipFactoryRecord tip = {ExperienceTipFactory};
    FrameSetTooltip(bar, 0, UiTipFactoryProc, &tip, sizeof(tip));
    FrameUpdateTooltip(bar, FRAME_TIP_UPPER, FRAME_TIP_LOWER, Vec2{0, 0});
    // The stat number is passed as the pointer value, so the create parameter has no storage that
    // must outlive the call.
    FrameCreate(panel->frameId, 0, ATTRIB_STATS_CHILD_LEFT, GmCharStatProc, reinterpret_cast<void*>(uintptr_t(PANEL_STAT_LEVEL)),
                nullptr);
    FrameCreate(panel->frameId, 0, ATTRIB_STATS_CHILD_RIGHT, GmCharStatProc,
                reinterpret_cast<void*>(uintptr_t(PANEL_STAT_SKILL_POINTS)), nullptr);
    // Comes after the bar is created, since it sends its messages to that child; without it the
    // bar would stay unset until the first change of experience.
    PanelUpdateBar(*panel);
    FrameSubscribe(panel->frameId, UI_MSG_CHAR_STAT_CHANGED);
}

Vec2 PanelMeasure(uint32_t frameId, float width) {
    Vec2 size;
    FrameMeasure(&size, frameId, Vec2{width, 0});
    return size;
}

void PanelLayout(const StatsPanel& panel, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    // The bar goes in first and takes its height from the margins, which leaves the area above it
    // for the two stat lines.
    FrameMarginsPlace(FrameGetChild(panel.frameId, ATTRIB_STATS_CHILD_BAR),
                      FRAME_PLACE_BOTTOM | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT, &margins, nullptr);
    // Copied after the bar is placed but before the left line is, so each line gets the whole
    // remaining area and neither narrows the other.
    MathRect right = margins;
    FrameMarginsPlace(FrameGetChild(panel.frameId, ATTRIB_STATS_CHILD_LEFT), FRAME_PLACE_BOTTOM | FRAME_PLACE_LEFT, &margins,
                      nullptr);
    FrameMarginsPlace(FrameGetChild(panel.frameId, ATTRIB_STATS_CHILD_RIGHT), FRAME_PLACE_BOTTOM | FRAME_PLACE_RIGHT, &right,
                      nullptr);
}

// Stacks the bar under the taller of the two lines and takes the widest child as the width. A bar
// of 200 by 20 with lines of 80 by 16 and 90 by 18 gives 200 by 38.
void MeasurePanel(const StatsPanel& panel, const FrameMsgMeasure& measure) {
    const Vec2 bar = PanelMeasure(FrameGetChild(panel.frameId, ATTRIB_STATS_CHILD_BAR), measure.availWidth);
    const Vec2 left = PanelMeasure(FrameGetChild(panel.frameId, ATTRIB_STATS_CHILD_LEFT), measure.availWidth);
    const Vec2 right = PanelMeasure(FrameGetChild(panel.frameId, ATTRIB_STATS_CHILD_RIGHT), measure.availWidth);
    *measure.result = Vec2{std::max({bar.x, left.x, right.x}), bar.y + std::max(left.y, right.y)};
}

}  // namespace

uint32_t AttribStatsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        PanelCreate(hdr);
        return 0;
    }
    StatsPanel* panel = GmPanelRecordGet<StatsPanel>(hdr);
    if (!panel)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<StatsPanel>(hdr); return 0;
    // Continues to FrameDefProc after placing the children, unlike measuring, which is answered in
    // full here.
    case FRAME_MSG_LAYOUT: PanelLayout(*panel, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: MeasurePanel(*panel, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case UI_MSG_CHAR_STAT_CHANGED:
        // The changed stat's number arrives in result, as it does for the tooltip. Other stats do
        // not affect the bar.
        if (reinterpret_cast<uintptr_t>(result) == PANEL_STAT_EXPERIENCE)
            PanelUpdateBar(*panel);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
