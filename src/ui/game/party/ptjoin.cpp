// The join panel of ptformation.h.
#include "base/rtl/assertion.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/party/ptformation.h"
#include "ui/game/party/ptroster.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t JOIN_CHILD_VIEW = 0;
const uint32_t CHILD_ACCEPT = 1;
const uint32_t CHILD_DECLINE = 2;
const uint32_t JOIN_VIEW_STYLE = 0x20200;
const uint32_t BUTTON_STYLE = 0x20300;
const uint32_t TEXT_ACCEPT = 1219;
const uint32_t TEXT_DECLINE = 1220;
const float BUTTON_MIN_WIDTH = 100;

// Puts a roster of incoming invitations above an accept and a decline button. The selection lives
// in the roster; the panel asks for it whenever it needs it and keeps no copy.
class PtJoin : public CtlInstance {
public:
    void OnCreate(void*) override {
        CtlViewChild roster = {ROSTER_STYLE_INCOMING_INVITES_ONLY, PtRosterProc, nullptr};
        FrameCreate(m_frameId, JOIN_VIEW_STYLE, JOIN_CHILD_VIEW, UiCtlViewProc, &roster, nullptr);
        for (uint32_t code : {CHILD_ACCEPT, CHILD_DECLINE}) {
            uint32_t button = FrameCreate(m_frameId, BUTTON_STYLE, code, UiCtlBtnProc,
                                          const_cast<wchar_t*>(TextEncode(code == CHILD_ACCEPT ? TEXT_ACCEPT : TEXT_DECLINE)),
                                          nullptr);
            FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_COMPACT, 0);
            // Both buttons start disabled; UpdateButtons below enables them once the leader and
            // the selection allow it.
            FrameEnable(button, false);
        }
        FrameSubscribe(m_frameId, UI_MSG_PARTY_LEADER_CHANGED);
        // Has to come after the view is created, because it asks the view for the roster's
        // selection.
        UpdateButtons();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        if (PtLayoutAnswer(hdr->msgId, data, [this](MathRect rect, Vec2* occupied) { Place(rect, occupied); }))
            return true;
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        case UI_MSG_PARTY_LEADER_CHANGED: UpdateButtons(); break;
        default: break;
        }
        return false;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The selected incoming invitation's party, 0 for none.
    uint32_t SelectedParty() const {
        PtSelection selection = {};
        // The question is sent to the view, not to the roster inside it. The record starts zeroed
        // for the case that nothing fills it in.
        FrameSendMessage(Child(JOIN_CHILD_VIEW), PT_ROSTER_MSG_GET_SELECTION, &selection, nullptr);
        if (selection.memberType == MEMBER_TYPE_NONE)
            return 0;
        // The roster was created to list incoming invitations only, so a selection of another type
        // breaks what this panel relies on.
        ASSERT_MSG(selection.memberType == MEMBER_TYPE_INVITE_IN, "selection.memberType == MEMBER_TYPE_INVITE_IN");
        ASSERT_MSG(selection.id, "selection.partyId");
        return selection.id;
    }

    void UpdateButtons() const {
        bool leader = PartyCliIsLeader() != 0;
        // For a player who is not the leader the selection is not even asked for. The buttons are
        // then hidden, and Place leaves their height to the roster.
        bool enabled = leader && SelectedParty();
        for (uint32_t code : {CHILD_ACCEPT, CHILD_DECLINE}) {
            FrameShow(Child(code), leader);
            FrameEnable(Child(code), enabled);
        }
    }

    void Answer(bool accept) const {
        // The selection is read afresh at the click, so an invitation that went away after the
        // buttons were enabled ends here. Nothing is sent either while the player has no party id.
        uint32_t party = SelectedParty();
        if (!party || !PartyCliGetPlayerPartyId())
            return;
        accept ? PartyCliInviteAccept(party) : PartyCliInviteDecline(party);
        // One answer per invitation: the buttons wait for the roster's next change.
        FrameEnable(Child(CHILD_ACCEPT), false);
        FrameEnable(Child(CHILD_DECLINE), false);
    }

    // Button clicks lead to Answer, and the roster's selection notices lead to UpdateButtons,
    // which can enable the buttons again after an answer has disabled them.
    void OnChildNotify(const FrameNotifyRecord& note) {
        switch (note.childCode) {
        case CHILD_ACCEPT:
        case CHILD_DECLINE:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Answer(note.childCode == CHILD_ACCEPT);
            break;
        case JOIN_CHILD_VIEW:
            if (note.notifyId == PT_ROSTER_NOTIFY_EMPTY)
                FrameNotify(m_frameId, PT_JOIN_NOTIFY_NOT_EMPTY, note.value, nullptr);
            else if (note.notifyId == PT_ROSTER_NOTIFY_SELECTION)
                UpdateButtons();
            break;
        default: break;
        }
    }

    // The decline button at the bottom, accept above it, both centred; the roster above them.
    void Place(MathRect rect, Vec2* occupied) const {
        // y grows upward from the bottom edge. In an area of 300 by 200, buttons measured at 60 by
        // 24 are widened to 100 and centred at x = 100: decline at y = 0, accept at 24, and the
        // roster takes the 152 from 48 up.
        float width = rect.x2 - rect.x1, height = rect.y2 - rect.y1;
        float y = 0;
        for (uint32_t code : {CHILD_DECLINE, CHILD_ACCEPT}) {
            uint32_t button = Child(code);
            // A hidden button takes no height, so measuring and placing agree for leaders and
            // others alike.
            if (!FrameIsShown(button))
                continue;
            Vec2 size;
            FrameMeasure(&size, button, Vec2{width, 0});
            if (size.x < BUTTON_MIN_WIDTH)
                size.x = BUTTON_MIN_WIDTH;
            // When measuring, only the heights are summed and no frame is moved.
            if (!occupied)
                FrameSetRect(button, Vec2{(width - size.x) / 2, y}, size);
            y += size.y;
        }
        uint32_t view = Child(JOIN_CHILD_VIEW);
        if (occupied) {
            Vec2 viewSize;
            // The width is given and the roster answers with the height it wants, which is added
            // to that of the buttons.
            FrameMeasure(&viewSize, view, Vec2{width, 0});
            *occupied = Vec2{width, y + viewSize.y};
            return;
        }
        FrameSetRect(view, Vec2{0, y}, Vec2{width, height - y});
    }
};

}  // namespace

uint32_t PtJoinProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtJoin>(hdr, data, result);
}
