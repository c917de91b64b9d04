// ScoreChartProc of scorecharttop.h: the window's children and how the drop list, the plot and
// the scroll bar drive each other.
#include "ui/game/score/scorecharttop.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/score/scorehistory.h"
#include "ui/uictlbase.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

const uint32_t CHART_SCROLL_STYLE = 8192;
// The bar keeps one step of slack past the plot's range, and a step is 32 units; a page is 128.
const int32_t CHART_STEP = 32;
const int32_t CHART_PAGE = 128;
// The highest range the bar takes, so that its slack stays within 32 bits.
const int32_t CHART_RANGE_MAX = INT32_MAX - 2 * CHART_STEP;

struct ChartTypeItem {
    uint32_t type;
    uint32_t text;
};
// The list's order is not the types' order: row 0 is type 2, row 1 is type 0 and row 2 is type 1.
// Each row therefore carries its type as its value.
const ChartTypeItem CHART_TYPES[CHAR_SCORES_TEAM] = {{2, 53736}, {0, 53227}, {1, 53228}};

// The type last chosen, for the whole run.
uint32_t s_lastScoreType = 2;

// The window links its three children. A choice in the drop list and a move of the bar go down to
// the plot as messages; the range the plot reports comes back through OnChildNotify and sets the
// bar. Children are looked up by code each time, and the object has no fields of its own.
class ScoreChart : public UiCtlBase {
public:
    void OnCreate(void*) override {
        ASSERT_MSG(s_lastScoreType < CHAR_SCORES_TEAM, "s_lastScoreType < CHAR_SCORES_TEAM");
        const uint32_t frameId = ThisFrame();
        // The plot reads the type through this pointer while it is created; later choices reach it
        // only by message.
        FrameCreate(frameId, 0, SCORE_CHART_CHILD_HISTORY, ScoreHistoryProc, &s_lastScoreType, L"History");
        const uint32_t types =
            FrameCreate(frameId, 0, SCORE_CHART_CHILD_TYPES, UiCtlDropListProc, nullptr, L"ScoreDroplist");
        for (uint32_t i = 0; i < CHAR_SCORES_TEAM; ++i) {
            CtlDropListAddItem(types, TextEncode(CHART_TYPES[i].text), CHART_TYPES[i].type);
            // Selects by type, not by row: a stored type of 1 selects row 2.
            if (CHART_TYPES[i].type == s_lastScoreType)
                CtlDropListSetSelection(types, i);
        }
        const uint32_t bar =
            FrameCreate(frameId, CHART_SCROLL_STYLE, SCORE_CHART_CHILD_SCROLL, UiCtlSpinnerProc, nullptr, L"Scrollbar");
        CtlScrollSetRange(bar, CtlScrollRange{0, 0});
        CtlScrollSetPosition(bar, 0);
        FrameLoadForm(frameId, UI_FORM_SCORE_CHART);
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case SCORE_CHART_CHILD_TYPES:
            // The notification's value is the row chosen, which ChooseType turns into a type.
            if (note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED)
                ChooseType(uint32_t(note.value));
            break;
        case SCORE_CHART_CHILD_HISTORY:
            // Clamped while still unsigned: 3000000000 becomes 2147483583 and not a negative
            // number, and two steps can still be added to it.
            if (note.notifyId == SCORE_HISTORY_NOTIFY_RANGE)
                FollowRange(int32_t(std::min<uintptr_t>(note.value, uintptr_t(CHART_RANGE_MAX))));
            break;
        case SCORE_CHART_CHILD_SCROLL:
            Scroll(note.notifyId, int32_t(note.value));
            break;
        default:
            break;
        }
    }

    // Public because ScoreChartProc calls it for the series switch.
    void PassToHistory(uint32_t msgId, void* data) const {
        FrameSendMessage(Child(SCORE_CHART_CHILD_HISTORY), msgId, data, nullptr);
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    void ChooseType(uint32_t index) const {
        // Kept in the static so that the next window opens with it.
        s_lastScoreType = CtlDropListGetItemValue(Child(SCORE_CHART_CHILD_TYPES), index);
        uint32_t type = s_lastScoreType;
        PassToHistory(SCORE_HISTORY_MSG_SET_TYPE, &type);
    }

    void ScrollHistory(int32_t position) const {
        uint32_t scroll = uint32_t(position);
        PassToHistory(SCORE_HISTORY_MSG_SCROLL, &scroll);
    }

    // While the player is at the end, the plot follows the newest data.
    void FollowRange(int32_t range) const {
        const uint32_t bar = Child(SCORE_CHART_CHILD_SCROLL);
        // The plot is created before the bar, so a range may be reported while there is no bar.
        if (!bar)
            return;
        // Read before the range changes, since only the old maximum tells whether the view stood
        // at the end.
        const int32_t oldMax = CtlScrollGetRange(bar).max;
        if (range + CHART_STEP != oldMax)
            CtlScrollSetRange(bar, CtlScrollRange{0, range + CHART_STEP});
        const int32_t position = CtlScrollGetPosition(bar);
        // The end includes the step of slack: with an old maximum of 120, positions from 88 up
        // follow and 87 stays. The second test comes down to range > position, so a range that
        // shrinks or already lies in view moves nothing. Before the first report the maximum is 0,
        // and a match longer than the plot therefore opens at its end.
        if (position >= oldMax - CHART_STEP && range + CHART_STEP > position + CHART_STEP) {
            CtlScrollSetPosition(bar, range + 2 * CHART_STEP);
            ScrollHistory(range + 2 * CHART_STEP);
        }
    }

    // The bar only reports what the player did; its position is changed here.
    void Scroll(uint32_t notifyId, int32_t value) const {
        const uint32_t bar = Child(SCORE_CHART_CHILD_SCROLL);
        const int32_t position = CtlScrollGetPosition(bar);
        switch (notifyId) {
        case CTLSCROLL_NOTIFY_STEP_FORWARD:
            CtlScrollSetPosition(bar, position + CHART_STEP);
            break;
        case CTLSCROLL_NOTIFY_STEP_BACK:
            CtlScrollSetPosition(bar, position - CHART_STEP);
            break;
        case CTLSCROLL_NOTIFY_PAGE_FORWARD:
            CtlScrollSetPosition(bar, position + CHART_PAGE);
            break;
        case CTLSCROLL_NOTIFY_PAGE_BACK:
            CtlScrollSetPosition(bar, position - CHART_PAGE);
            break;
        case CTLSCROLL_NOTIFY_POSITION:
            CtlScrollSetPosition(bar, value);
            break;
        default:
            // Other notifications leave the plot alone.
            return;
        }
        // Read back from the bar, so that the plot gets the position the bar holds and not the sum
        // asked for.
        ScrollHistory(CtlScrollGetPosition(bar));
    }
};

}  // namespace

uint32_t ScoreChartProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == SCORE_CHART_MSG_ENABLE_SERIES) {
        // The data goes on unread; the plot checks the series index itself.
        UiCtlInstanceFromParam<ScoreChart>(hdr)->PassToHistory(SCORE_HISTORY_MSG_ENABLE_SERIES, data);
        return 0;
    }
    return UiCtlInstance<ScoreChart>(hdr, data, result);
}
