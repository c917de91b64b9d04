// The feat board of featboard.h: the feat it shows, its pages, and the requests that keep the
// shown period's entries fresh.
#include "ui/game/feat/featboard.h"

#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionstatus.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/feat/featentryfields.h"
#include "ui/game/feat/featint.h"
#include "ui/uictlskins.h"

namespace {

// Shows one feat's leaderboard as a description above a page control with one cycle list per
// period. An open message sets the feat and asks for the current page's entries; when the client
// broadcasts that a group is ready, the board copies that group into the matching list. Page
// changes and a timer repeat the request through the same Refresh. The feat index is the shared
// state: while it equals FEATS, requests and arriving data are ignored.
const int FEAT_WARNING = 2;
// The feat table's size: an index from it on names no feat.
const uint32_t FEATS = 13;
const uint32_t DESCRIPTION_STYLE = 0x300;
const uint32_t PAGES_STYLE = 0x300;
const uint32_t PAGE_STYLE = 0x20000;
const uint32_t REFRESH_TIMER = 0;
const float REFRESH_SECONDS = 30.0f;
const uint32_t PERIOD_CAPTIONS[FEAT_PERIODS] = {31715, 31843, 58890};

// The cycle list of `period` in `board`, 0 for a period without a page.
uint32_t CycleListOf(uint32_t board, uint32_t period) {
    // Tested before the page lookup, because the period can come straight from a message.
    if (period >= FEAT_PERIODS)
        return 0;
    const uint32_t view = CtlPageGetPageFrame(FrameGetChild(board, FEAT_BOARD_CHILD_PAGES), period);
    return view ? CtlViewGetPageFrame(view) : 0;
}

class FeatBoard : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameCreate(m_frameId, DESCRIPTION_STYLE, FEAT_BOARD_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr);
        const uint32_t pages = FrameCreate(m_frameId, PAGES_STYLE, FEAT_BOARD_CHILD_PAGES, UiCtlPagesProc, nullptr,
                                           nullptr);
        for (uint32_t period = 0; period < FEAT_PERIODS; ++period) {
            // The list reads the period through this pointer in its OnCreate and copies it, so the
            // loop variable has to outlive just the creation of the page.
            CtlViewChild list = {0, FeatCycleListProc, &period};
            CtlPageAddPage(pages, CtlPageAdd{TextEncode(FeatPeriodText(period)), PAGE_STYLE, period, UiCtlViewProc,
                                             &list});
        }
        // Ready groups reach the board by subscription, not as an answer to its own request, so
        // Fill must check whose data it gets.
        FrameSubscribe(m_frameId, UI_MSG_FEAT_GROUP_READY);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case UI_MSG_FEAT_BOARD_OPEN: Show(*static_cast<const FeatBoardOpenMsg*>(data)); return true;
        case UI_MSG_FEAT_GROUP_READY: {
            const uint32_t* ready = static_cast<const uint32_t*>(data);
            // The message carries two words, the feat and then the period.
            Fill(ready[0], ready[1]);
            return true;
        }
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            // The child code is compared too, since another child could use the same notification
            // number.
            if (note.childCode == FEAT_BOARD_CHILD_PAGES && note.notifyId == CTL_PAGE_NOTIFY_CHANGED)
                Refresh();
            return false;
        }
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer*>(data)->code == REFRESH_TIMER)
                Refresh();
            return false;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: Measure(*static_cast<const FrameMsgMeasure*>(data)); return true;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void Show(const FeatBoardOpenMsg& open) {
        // The index comes from the server; the feat table asserts on one it does not hold.
        if (open.feat >= FEATS) {
            LogMsg(FEAT_WARNING, "FeatBoard: the server shows feat %u, which is unknown: ignored", open.feat);
            return;
        }
        // Set after the range check, so an ignored message leaves the feat shown before in place.
        // Refresh below reads it.
        m_feat = open.feat;
        const ConstFeat* feat = ConstFeatGet(m_feat);
        // Without a valid agent the title stays as it was.
        if (AgentValidate(open.agent))
            FrameSetTitle(m_frameId, CharCliAgentGetName(open.agent));
        CtlTextMlSetCodedText(Child(FEAT_BOARD_CHILD_DESCRIPTION), TextEncode(feat->name));
        Refresh();
    }

    // Asks for the shown period's entries now and again every 30 seconds.
    void Refresh() const {
        // Page changes can be notified before a feat is opened; there is nothing to ask for then.
        if (m_feat >= FEATS)
            return;
        // Killing the timer first restarts the wait: a page switch 20 seconds into it puts the
        // next request 30 seconds after the switch. The timer handler calls Refresh again, which
        // keeps the cycle going.
        FrameKillTimer(m_frameId, REFRESH_TIMER);
        // A page's code is its period, so the current page's code can be sent as the period.
        MissionCliFeatRequest(m_feat, uint32_t(CtlPageGetCurrent(Child(FEAT_BOARD_CHILD_PAGES))));
        FrameSetTimer(m_frameId, REFRESH_TIMER, REFRESH_SECONDS);
    }

    void Fill(uint32_t feat, uint32_t period) const {
        // Data of another feat is dropped, but the period need not be the shown one: a hidden page
        // is filled as well.
        if (m_feat >= FEATS || feat != m_feat)
            return;
        const uint32_t cycleList = CycleListOf(m_frameId, period);
        if (!cycleList) {
            LogMsg(FEAT_WARNING, "FeatBoard: entries of feat %u arrived for period %u, which has no page", feat, period);
            return;
        }
        // The group replaces the rows. Without the clear, a second arrival would add its ranks
        // beside the old ones.
        FrameSendMessage(cycleList, FEAT_CYCLE_MSG_CLEAR, nullptr, nullptr);
        // Stops at the first rank the client does not have. With ranks 0, 1, 2, 3 and 9 received,
        // four rows appear.
        for (uint32_t rank = 0;; ++rank) {
            const MissionCliFeatEntry* entry = MissionCliFeatGetEntry(feat, period, rank);
            if (!entry)
                break;
            FrameSendMessage(cycleList, FEAT_CYCLE_MSG_ADD, const_cast<MissionCliFeatEntry*>(entry), nullptr);
        }
    }

    void Layout(const FrameMsgLayout& layout) const {
        // Both calls work on the same margins: the description takes its height from the top and
        // the pages fill what is left, so the order matters.
        MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
        FrameMarginsPlace(Child(FEAT_BOARD_CHILD_DESCRIPTION), FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH |
                          FRAME_PLACE_TAKE_HEIGHT, &margins, nullptr);
        FrameMarginsPlace(Child(FEAT_BOARD_CHILD_PAGES), FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT, &margins,
                          nullptr);
    }

    void Measure(const FrameMsgMeasure& measure) const {
        MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
        FrameMarginsAdd(Child(FEAT_BOARD_CHILD_DESCRIPTION), FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH |
                        FRAME_PLACE_TAKE_HEIGHT, &margins, measure.result, nullptr);
        // Unlike in Layout, the pages take their own height here, so that the result reflects
        // their content and not the available space.
        FrameMarginsAdd(Child(FEAT_BOARD_CHILD_PAGES), FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH |
                        FRAME_PLACE_TAKE_HEIGHT, &margins, measure.result, nullptr);
    }

    // FEATS, one past the last index, means that no feat has been shown yet.
    uint32_t m_feat = FEATS;
};

}  // namespace

uint32_t FeatPeriodText(uint32_t period) {
    return period < FEAT_PERIODS ? PERIOD_CAPTIONS[period] : TEXTSTRS;
}

uint32_t FeatBoardGetEntryList(uint32_t board, uint32_t period) {
    // Periods without a page give 0 here too, so the child lookup is not tried on a missing list.
    const uint32_t cycleList = CycleListOf(board, period);
    return cycleList ? FrameGetChild(cycleList, FEAT_CYCLE_CHILD_LIST) : 0;
}

uint32_t FeatBoardProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<FeatBoard>(hdr, data, result);
}
