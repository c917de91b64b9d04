// The observed-parties display and its list of rosters of ptobserve.h.
#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missionscore.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frinput.h"
#include "ui/game/party/ptobserve.h"
#include "ui/game/party/ptroster.h"
#include "ui/uictlborder.h"

namespace {

const uint32_t OBSERVED_CHILD_LIST = 0;
const uint32_t OBSERVED_LIST_STYLE = 0x300;
const uint32_t LIST_BORDER = 36;
// A roster column: the party's name faded on top, marked agents only, the entries' bar styles.
const uint32_t OBSERVED_ROSTER_STYLE = 0x17300;
// Added to a party id to form its roster's child code: party 5 has code 0x1000005. Measuring and
// layout both find rosters this way, so they must use the same base.
const uint32_t ROSTER_CODE_BASE = 0x1000000;
const float COLUMN_WIDTH = 220;
// The list asks for 280 units a party, more than the 220 by which PtObservedPartiesShown counts
// columns.
const float COLUMN_MEASURE_WIDTH = 280;
const float COLUMN_GAP = 4;

// The record of UI_MSG_OBSERVER_RANKING: the character client's ranking of the observed teams.
struct ObserverRanking {
    // Number of entries in tokens; tokens may be null only when this is 0.
    uint32_t count;
    const uint32_t* tokens;
};

// Shows one roster column for each ranked party, as far as the width allows. A ranking fills
// m_parties and invalidates the layout; Layout then creates, shows and places the rosters, and
// measuring reads the heights of those it has shown.
class PtObservedPartiesList : public CtlInstance {
public:
    void OnCreate(void*) override {
        // Starts hidden; OnRanking shows the list once a ranking names at least one party.
        FrameShow(m_frameId, false);
        FrameSubscribe(m_frameId, FRAME_MSG_POINTED);
        FrameSubscribe(m_frameId, UI_MSG_OBSERVER_RANKING);
        // Comes after the subscriptions, so a ranking sent in answer to the refresh finds the list
        // already listening.
        CharCliObserverRefresh();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_POINTED: {
            uint32_t pointed = static_cast<const FrameMsgPointed*>(data)->newId;
            // A pointed id of 0 counts as not hovered. Otherwise any frame inside the list counts,
            // so pointing at an entry deep in a roster also holds updates back.
            m_hovered = pointed && FrameIsAncestor(m_frameId, pointed);
            return false;
        }
        case UI_MSG_OBSERVER_RANKING: OnRanking(*static_cast<const ObserverRanking*>(data)); return false;
        case FRAME_MSG_LAYOUT: Layout(static_cast<const FrameMsgLayout*>(data)->clientWidth); return true;
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            // Three parties ask for 3 * 280 = 840 units; if 600 are available the answer is 600.
            // An available width of 0 or less sets no limit.
            float width = m_parties.Count() * COLUMN_MEASURE_WIDTH;
            if (measure.availWidth > 0 && width > measure.availWidth)
                width = measure.availWidth;
            float height = 0;
            for (uint32_t party : m_parties) {
                // Rosters are created by Layout, so a party without one, or with a hidden one,
                // adds nothing. The list is as high as its tallest shown roster.
                uint32_t roster = FrameGetChild(m_frameId, party + ROSTER_CODE_BASE);
                if (!roster || !FrameIsShown(roster))
                    continue;
                Vec2 size;
                FrameMeasure(&size, roster, Vec2{width, 0});
                height = size.y > height ? size.y : height;
            }
            *measure.result = Vec2{width, height};
            return true;
        }
        default: return false;
        }
    }

private:
    // Updates while the mouse is over the list would move what it points at: they are dropped.
    void OnRanking(const ObserverRanking& ranking) {
        if (m_hovered)
            return;
        ASSERT_MSG(ranking.tokens || !ranking.count, "msg.teamToken");
        TArray<uint32_t> parties;
        for (uint32_t i = 0; i < ranking.count; ++i) {
            // Tokens that yield party id 0 are skipped, so the list can hold fewer parties than
            // the ranking has tokens.
            if (uint32_t party = MissionCliTeamGetPartyId(ranking.tokens[i], 0))
                parties.Add(party);
        }
        // Done before the comparison below, so the visibility is set even by a ranking that
        // changes nothing else.
        FrameShow(m_frameId, parties.Count() != 0);
        bool same = parties.Count() == m_parties.Count();
        // Compares position by position: the same parties in another order count as a change,
        // since the order decides the columns.
        for (uint32_t i = 0; same && i < parties.Count(); ++i)
            same = parties[i] == m_parties[i];
        if (same)
            return;
        m_parties.Clear();
        for (uint32_t party : parties)
            m_parties.Add(party);
        FrameInvalidateLayout(m_frameId);
    }

    // Hides every child first and then shows the ones that fit, so rosters of parties that dropped
    // out disappear. They are hidden, not destroyed, and are found again by their code if the
    // party returns.
    void Layout(float width) {
        uint32_t shown = PtObservedPartiesShown(width, m_parties.Count());
        for (uint32_t child = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_frameId, FRAME_REL_NEXT_SIBLING, child))
            FrameShow(child, false);
        // Also keeps the division below from dividing by zero when there are no parties or no
        // width.
        if (!shown)
            return;
        float columnWidth = width / shown, x = 0;
        Vec2 client;
        FrameGetRects(m_frameId, nullptr, &client, nullptr, nullptr);
        for (uint32_t i = 0; i < shown; ++i) {
            uint32_t party = m_parties[i];
            uint32_t roster = FrameGetChild(m_frameId, party + ROSTER_CODE_BASE);
            // Created the first time a party gets a column; the party id is handed to the roster
            // as its create parameter, by value.
            if (!roster)
                roster = FrameCreate(m_frameId, OBSERVED_ROSTER_STYLE, party + ROSTER_CODE_BASE, PtRosterProc,
                                     reinterpret_cast<void*>(uintptr_t(party)), nullptr);
            FrameShow(roster, true);
            Vec2 size;
            FrameMeasure(&size, roster, Vec2{columnWidth, 0});
            // The frame's y runs upward, so client.y - size.y lines up the top edges: a 150-unit
            // roster in a 400-unit client starts at y 250.
            FrameSetRect(roster, Vec2{x, client.y - size.y}, Vec2{columnWidth, size.y});
            x += columnWidth + COLUMN_GAP;
        }
    }

    TArray<uint32_t> m_parties;
    // Set from FRAME_MSG_POINTED alone. A ranking dropped while it is true is not kept for later;
    // the list waits for the next one.
    bool m_hovered = false;
};

// Holds the list as its single child and keeps it in one of its own corners. The child is created
// on demand, and the corner follows the display's position on the parent.
class PtObservedPartiesHud : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameSetMouseFlags(m_frameId, 0, ~0u);
        FrameSubscribe(m_frameId, UI_MSG_PARTY_OBSERVER_SHOWN);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case UI_MSG_PARTY_OBSERVER_SHOWN:
            // The message can come repeatedly; the existing child shows that the list is already
            // there, so it is created and given its border once.
            if (!FrameGetChild(m_frameId, OBSERVED_CHILD_LIST)) {
                uint32_t list = FrameCreate(m_frameId, OBSERVED_LIST_STYLE, OBSERVED_CHILD_LIST, PtObservedPartiesListProc, nullptr, nullptr);
                FramePushClass(list, UiCtlBorderProc, LIST_BORDER);
                FrameInvalidateLayout(m_frameId);
            }
            return false;
        case FRAME_MSG_MOVED: {
            const auto& moved = *static_cast<const FrameMsgMoved*>(data);
            // Compares centres: a display at x 100 with width 200 has its centre at 200, left of
            // the middle of a 1000-unit parent. A centre exactly in the middle counts as right,
            // and likewise as upper.
            bool left = moved.x + moved.width / 2 < moved.parentWidth / 2;
            bool lower = moved.y + moved.height / 2 < moved.parentHeight / 2;
            // Moves within the same quarter of the parent leave the corner as it is and need no
            // new layout.
            if (left != m_left || lower != m_lower) {
                m_left = left;
                m_lower = lower;
                FrameInvalidateLayout(m_frameId);
            }
            return false;
        }
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            uint32_t list = FrameGetChild(m_frameId, OBSERVED_CHILD_LIST);
            if (!list)
                return true;
            // The list keeps to the corner nearest the screen's edges.
            Vec2 size;
            FrameMeasure(&size, list, Vec2{layout.clientWidth, 0});
            // Left and lower edges are at 0; the opposite edges are reached by subtracting the
            // measured size. A 300-unit list in an 800-unit client goes to x 0 or x 500.
            float x = m_left ? 0 : layout.clientWidth - size.x;
            float y = m_lower ? 0 : layout.clientHeight - size.y;
            FrameSetRect(list, Vec2{x, y}, size);
            return true;
        }
        default: return false;
        }
    }

private:
    // Until the first FRAME_MSG_MOVED says otherwise, the list sits in the upper right corner.
    bool m_left = false;
    bool m_lower = false;
};

}  // namespace

// Number of rosters that get a column, at most one for each party. A column that is only partly
// covered still counts: 660 units give 3 columns, 661 give 4, and with 2 parties both give 2.
uint32_t PtObservedPartiesShown(float width, uint32_t parties) {
    // Written as a negation so that a NaN width is turned away too, before the conversion to an
    // unsigned number.
    if (!(width > 0))
        return 0;
    uint32_t columns = uint32_t(std::ceil(width / COLUMN_WIDTH));
    return parties < columns ? parties : columns;
}

uint32_t PtObservedPartiesListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtObservedPartiesList>(hdr, data, result);
}

uint32_t PtObservedPartiesHudProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtObservedPartiesHud>(hdr, data, result);
}
