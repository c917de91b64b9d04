// The observer panel and the team switch of ptobserve.h.
#include "ui/game/party/ptobserve.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/mission/missionscore.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/party/ptroster.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

namespace {

const uint32_t CHILD_SWITCH = 0;
const uint32_t OBSERVE_CHILD_VIEW = 1;
const uint32_t SWITCH_STYLE = 0x300;
const uint32_t OBSERVE_VIEW_STYLE = 0x20300;
const uint32_t ROSTER_STYLE = 0x300;
const float SWITCH_GAP = 8;

// Team buttons use their party id plus 1 as child code, which leaves 0 free for this button. Code
// and party have to be converted both ways with that 1.
const uint32_t CHILD_NEW_WINDOW = 0;
const uint32_t TEAM_BUTTON_STYLE = 0x850000;
const uint32_t TEXT_NEW_WINDOW = 1234;
const float BUTTON_SIDE = 24;
const float BUTTON_GAP = 1;
const float NEW_WINDOW_GAP = 8;
// Equal to BUTTON_SIDE plus BUTTON_GAP, so rows stand as far apart as the buttons within a row.
const float ROW_STEP = 25;

void SetTip(uint32_t frameId, const wchar_t* text) {
    // The size is given in bytes and includes the terminating zero.
    FrameSetTooltip(frameId, 0, UiTipProc, text, uint32_t((StrLen(text) + 1) * sizeof(wchar_t)));
    FrameUpdateTooltip(frameId, FRAME_TIP_UPPER, FRAME_TIP_LOWER, Vec2{0, 0});
}

// m_party is the selection, and the checked, raised button mirrors it; 0 means that no button is
// checked. Select() is the one place that changes either. Clicks are reported to the parent, while
// a selection made by message is not: the sender has to ask for the outcome.
class PtObserveSwitch : public CtlInstance {
public:
    void OnCreate(void*) override {
        TArray<uint32_t> teams;
        MissionCliTeamGetAll(&teams);
        for (uint32_t team : teams) {
            uint32_t party = MissionCliTeamGetPartyId(team, 0);
            // The server names the parties of its teams; a team it left without one gets no button.
            if (!party) {
                LogMsg(2, "PtObserveSwitch: team %u has no party; no button", team);
                continue;
            }
            uint32_t button = FrameCreate(m_frameId, TEAM_BUTTON_STYLE, party + 1, PtObserveButtonProc, nullptr, nullptr);
            FrameSendMessage(button, PT_OBSERVE_BUTTON_MSG_SET_PARTY, reinterpret_cast<void*>(uintptr_t(party)), nullptr);
            SetTip(button, PtGetPartyNameText(party));
            // The first team that has a party becomes the initial selection. No notification is
            // sent for it; the panel asks for the party after creating the switch.
            if (!m_party)
                Select(party);
        }
        // Created after the team buttons so that it is the last child, where Place() looks for it
        // to give it the wider gap.
        uint32_t newWindow = FrameCreate(m_frameId, PT_OBSERVE_BUTTON_STYLE_NEW_WINDOW, CHILD_NEW_WINDOW,
                                         PtObserveButtonProc, nullptr, nullptr);
        SetTip(newWindow, TextEncode(TEXT_NEW_WINDOW));
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case PT_OBSERVE_SWITCH_MSG_GET_PARTY: *static_cast<uint32_t*>(data) = m_party; return true;
        case PT_OBSERVE_SWITCH_MSG_SELECT: Select(static_cast<const PtObserveRequest*>(data)->party); return true;
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_LAYOUT: Place(static_cast<const FrameMsgLayout*>(data)->clientWidth, true); return true;
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Place(measure.availWidth, false);
            return true;
        }
        default: break;
        }
        return false;
    }

private:
    void Select(uint32_t party) {
        // Selecting the party again would otherwise uncheck and check the same button.
        if (party == m_party)
            return;
        // The old button is released before the new one is looked up, so a request for an unknown
        // party ends with nothing checked and m_party 0, not with the previous choice.
        if (uint32_t old = m_party ? FrameGetChild(m_frameId, m_party + 1) : 0) {
            CtlBtnSetChecked(old, false);
            FrameSetDepth(old, 0);
        }
        uint32_t button = party ? FrameGetChild(m_frameId, party + 1) : 0;
        // A request may name a party of another match: it selects nothing.
        if (!button) {
            LogMsg(2, "PtObserveSwitch: party %u has no button; not selected", party);
            m_party = 0;
            return;
        }
        CtlBtnSetChecked(button, true);
        // Lifts the checked button above its neighbours, which stay at depth 0.
        FrameSetDepth(button, 1);
        m_party = party;
    }

    void OnChildNotify(const FrameNotifyRecord& note) {
        if (note.childCode != CHILD_NEW_WINDOW && note.notifyId == CTLBTN_NOTIFY_CHECKED) {
            // Undoes the 1 added at creation: child 8 is party 7. The notification then carries
            // m_party, the result of the selection, and not the raw child code.
            Select(note.childCode - 1);
            FrameNotify(m_frameId, PT_OBSERVE_NOTIFY_PARTY, m_party, nullptr);
        } else if (note.childCode == CHILD_NEW_WINDOW && note.notifyId == CTLBTN_NOTIFY_CLICK) {
            Vec2 position, size;
            FrameGetRects(note.childId, &position, &size, nullptr, nullptr);
            // The window that places the new one knows nothing of this switch: the button is
            // given on the screen.
            FrameConvertPoint(&position, m_frameId, position, 0);
            // The notification passes this record's address, so it is a member and not a local.
            // The next click on the button overwrites it, and a receiver that needs it for longer
            // has to copy it.
            m_request = {position.x, position.y, position.x + size.x, position.y + size.y, m_party};
            FrameNotify(m_frameId, PT_OBSERVE_NOTIFY_SPAWN, uintptr_t(&m_request), nullptr);
        }
    }

    // Both measuring and layout come through here; with `place` false it only computes the size.
    Vec2 Place(float width, bool place) const {
        TArray<uint32_t> buttons;
        for (uint32_t child = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_frameId, FRAME_REL_NEXT_SIBLING, child))
            buttons.Add(child);
        TArray<Vec2> positions;
        // PtObserveSwitchPlace writes one position per button into this array, so it needs its
        // full length first.
        positions.SetCount(buttons.Count());
        // The count is tested first because Count() - 1 would wrap around in a switch without
        // children.
        bool newWindowLast = buttons.Count() && FrameGetChildCode(buttons[buttons.Count() - 1]) == CHILD_NEW_WINDOW;
        Vec2 size = PtObserveSwitchPlace(width, buttons.Count(), newWindowLast, positions.Ptr());
        if (place) {
            // PtObserveSwitchPlace counts y down from the top, frames count it up from the bottom.
            // In a client area 49 high, the first row (y 0) lands at 49 - 0 - 24 = 25 and the
            // second (y 25) at 0. Using the actual height keeps the rows at the top when the
            // switch is taller than they need.
            Vec2 client;
            FrameGetRects(m_frameId, nullptr, &client, nullptr, nullptr);
            for (uint32_t i = 0; i < buttons.Count(); ++i)
                FrameSetRect(buttons[i], Vec2{positions[i].x, client.y - positions[i].y - BUTTON_SIDE},
                             Vec2{BUTTON_SIDE, BUTTON_SIDE});
        }
        return size;
    }

    uint32_t m_party = 0;
    PtObserveRequest m_request = {};
};

class PtObserve : public CtlInstance {
public:
    void OnCreate(void*) override {
        // The switch picks its first party while it is being created, so it has to exist before
        // ShowSelected() asks for one.
        FrameCreate(m_frameId, SWITCH_STYLE, CHILD_SWITCH, PtObserveSwitchProc, nullptr, nullptr);
        ShowSelected();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        // The same Place() answers measuring, with `occupied` set, and layout, with it null.
        if (PtLayoutAnswer(hdr->msgId, data, [this](MathRect rect, Vec2* occupied) { Place(rect, occupied); }))
            return true;
        switch (hdr->msgId) {
        case PT_OBSERVE_MSG_ROSTER_HEIGHT: {
            // Stays zero while there is no roster view, so the height answered is then 0.
            Vec2 size = {0, 0};
            if (uint32_t view = FrameGetChild(m_frameId, OBSERVE_CHILD_VIEW))
                FrameMeasure(&size, view, Vec2{0, 0});
            *static_cast<float*>(data) = size.y;
            return true;
        }
        case PT_OBSERVE_MSG_SHOW_REQUEST:
            // The request goes to the switch first because it decides whether the party exists
            // here. ShowSelected() then reads back what it settled on, which is 0 for a party
            // without a button.
            FrameSendMessage(FrameGetChild(m_frameId, CHILD_SWITCH), PT_OBSERVE_SWITCH_MSG_SELECT, data, nullptr);
            ShowSelected();
            return true;
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        default: break;
        }
        return false;
    }

private:
    void ShowSelected() {
        // Starts at 0 so that a switch that gives no answer counts as having no party.
        uint32_t party = 0;
        FrameSendMessage(FrameGetChild(m_frameId, CHILD_SWITCH), PT_OBSERVE_SWITCH_MSG_GET_PARTY, &party, nullptr);
        Show(party);
    }

    // The roster takes its party only as a create parameter here, so showing another one means a
    // new view. The old view is destroyed first because both use the same child code. For party 0
    // nothing is touched: a roster already on display stays, and the parent is not notified.
    void Show(uint32_t party) {
        // A map without teams has no party to show.
        if (!party) {
            LogMsg(2, "PtObserve: no party to show");
            return;
        }
        if (uint32_t view = FrameGetChild(m_frameId, OBSERVE_CHILD_VIEW))
            FrameDestroy(view);
        CtlViewChild roster = {ROSTER_STYLE, PtRosterProc, reinterpret_cast<void*>(uintptr_t(party))};
        FrameCreate(m_frameId, OBSERVE_VIEW_STYLE, OBSERVE_CHILD_VIEW, UiCtlViewProc, &roster, nullptr);
        // The new view has no rectangle until the next layout.
        FrameInvalidateLayout(m_frameId);
        FrameNotify(m_frameId, PT_OBSERVE_NOTIFY_PARTY, party, nullptr);
    }

    // The child code is tested along with the notification id, since each kind of child numbers
    // its notifications for itself. A spawn request is handed up with its pointer unchanged, so it
    // still points into the switch.
    void OnChildNotify(const FrameNotifyRecord& note) {
        if (note.childCode == CHILD_SWITCH && note.notifyId == PT_OBSERVE_NOTIFY_PARTY) {
            Show(uint32_t(note.value));
        } else if (note.childCode == CHILD_SWITCH && note.notifyId == PT_OBSERVE_NOTIFY_SPAWN) {
            FrameNotify(m_frameId, PT_OBSERVE_NOTIFY_SPAWN, note.value, nullptr);
        } else if (note.childCode == OBSERVE_CHILD_VIEW && note.notifyId == CTL_VIEW_NOTIFY_PAGE_SIZE) {
            // A page size notification alone does not prove that the roster's content changed, so
            // the view is asked. Without an answer this stays 0 and no resize is announced.
            uint32_t changed = 0;
            FrameSendMessage(note.childId, PT_ROSTER_MSG_TAKE_CHANGED, &changed, nullptr);
            if (changed)
                FrameNotify(m_frameId, PT_OBSERVE_NOTIFY_RESIZED, 0, nullptr);
        }
    }

    // The switch at the top left, a gap, the roster view filling the rest.
    void Place(MathRect rect, Vec2* occupied) const {
        float width = rect.x2 - rect.x1, height = rect.y2 - rect.y1;
        uint32_t switchFrame = FrameGetChild(m_frameId, CHILD_SWITCH);
        uint32_t view = FrameGetChild(m_frameId, OBSERVE_CHILD_VIEW);
        Vec2 switchSize;
        FrameMeasure(&switchSize, switchFrame, Vec2{width, 0});
        // What is left for the roster under the switch. In a panel 200 high with one row of
        // buttons it is 200 - 24 - 8 = 168: the switch sits at y 176 and the view fills 0 to 168.
        // At a height of 30 it would be -2, which the layout below turns into 0.
        float below = height - switchSize.y - SWITCH_GAP;
        if (occupied) {
            // A missing view counts as height 0, yet the gap is still included. One row over a
            // roster 100 high gives 24 + 8 + 100 = 132.
            Vec2 viewSize = {0, 0};
            if (view)
                FrameMeasure(&viewSize, view, Vec2{width, 0});
            *occupied = Vec2{width, switchSize.y + SWITCH_GAP + viewSize.y};
            return;
        }
        FrameSetRect(switchFrame, Vec2{0, height - switchSize.y}, switchSize);
        if (view)
            FrameSetRect(view, Vec2{0, 0}, Vec2{width, below > 0 ? below : 0});
    }
};

}  // namespace

// `positions` must have room for `count` entries. The first button goes to 0, 0 whatever the
// width, so a width below 24 still gives one button per row. A count of 0 writes nothing and
// answers a size of 0, 0.
Vec2 PtObserveSwitchPlace(float width, uint32_t count, bool newWindowLast, Vec2* positions) {
    Vec2 size = {0, 0};
    float x = 0, y = 0;
    for (uint32_t i = 0; i < count; ++i) {
        positions[i] = Vec2{x, y};
        if (x + BUTTON_SIDE > size.x)
            size.x = x + BUTTON_SIDE;
        // Taken from the button just placed, so a wrap after the last one does not add an empty
        // row to the height.
        size.y = y + BUTTON_SIDE;
        // True at the last but one button, whose advance makes the gap: with three buttons, i = 1
        // moves x from 25 to 25 + 24 + 8 = 57. Adding 2 to i, where count - 2 would wrap around
        // for a single button, keeps the test valid for small counts.
        bool nextIsNewWindow = newWindowLast && i + 2 == count;
        x += BUTTON_SIDE + (nextIsNewWindow ? NEW_WINDOW_GAP : BUTTON_GAP);
        // The next button must end within the width. At 98 the limit is 74, so x = 75 wraps and a
        // row holds three; at 100 the limit is 76 and a fourth fits. A new-window button that
        // wraps starts at the left edge, without its wider gap.
        if (x > width - BUTTON_SIDE) {
            x = 0;
            y += ROW_STEP;
        }
    }
    return size;
}

uint32_t PtObserveSwitchProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtObserveSwitch>(hdr, data, result);
}

uint32_t PtObserveProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtObserve>(hdr, data, result);
}
