/*
 * Shows one invited or inviting party as a line with its leader's name, a member count and a
 * selection background. Party messages refresh the count and the leader, filtered by the party id
 * given at creation. Selection goes in a circle: a click or a new target only sends a request to
 * the owner, and the look changes when the owner answers with PT_ITEM_MSG_SELECTION. The children
 * must exist before any update runs, as the updates address them by code.
 */
#include "ui/game/party/ptpartyentry.h"

#include "base/rtl/assertion.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avselect.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmnameprof.h"
#include "ui/game/party/ptutil.h"
#include "ui/uiforms.h"

namespace {

// Codes by which Child finds the parts again; no child ids are stored.
const uint32_t CHILD_NAME = 0;
const uint32_t CHILD_SELECTION = 1;
const uint32_t CHILD_COUNT = 2;

const uint32_t NAME_STYLE = 0x8000;
const uint32_t COUNT_STYLE = 0x88000;

const uint32_t TEXT_COUNT = 1221;

const uint32_t COLOR_SELECTED = 0xFFFFEAB8;
const uint32_t COLOR_PLAIN = 0xFFF0F0F0;

// Tooltip anchors: the entry's upper left corner, the tooltip's upper right, and mirrored.
const uint32_t TIP_UPPER_LEFT = FRAME_TIP_UPPER | FRAME_TIP_LEFT;
const uint32_t TIP_UPPER_RIGHT = FRAME_TIP_UPPER | FRAME_TIP_RIGHT;

// The party id is fixed for the entry's lifetime, and the direction of the invitation is read from
// the frame style, so the two together identify the entry to its owner.
class PtPartyEntry : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t MemberType() const {
        return FrameTestStyles(m_frameId, PT_PARTY_ENTRY_STYLE_INCOMING) ? MEMBER_TYPE_INVITE_IN
                                                                         : MEMBER_TYPE_INVITE_OUT;
    }
    void UpdateCount();
    void UpdateLeader();
    void SelectIfTarget(uint32_t agent);
    void RequestSelection();
    void OnSelectionState(const PtSelection& selection);
    void OnMouseDown(const FrameMsgMouse& mouse);
    void OnMoved();

    uint32_t m_partyId = 0;
};

void PtPartyEntry::OnCreate(void* createParam) {
    // The party id is passed as the pointer value; 0 is not a valid party.
    m_partyId = uint32_t(uintptr_t(createParam));
    ASSERT_MSG(m_partyId, "msg.createParam");
    uint32_t selection = FrameCreate(m_frameId, 0, CHILD_SELECTION, GmCtlSelectionProc, nullptr, L"Selection");
    FrameSetDepth(selection, -1);
    FrameCreate(m_frameId, NAME_STYLE, CHILD_NAME, GmNameProfProc, nullptr, L"NameProf");
    FrameCreate(m_frameId, COUNT_STYLE, CHILD_COUNT, CtlTextProc, nullptr, L"TxtCount");
    UpdateCount();
    UpdateLeader();
    // A target chosen before this entry existed sends no new message, so it is looked up once
    // here.
    if (uint32_t target = AvSelectGetTarget())
        SelectIfTarget(target);
    FrameSubscribe(m_frameId, UI_MSG_TARGET_CHANGED);
    PtRegisterPartyMsgs(m_frameId);
}

// Parties of one show neither count nor tooltip and use a form without room for the number. From
// two members on, the count text, the tooltip and the full form are brought back together.
void PtPartyEntry::UpdateCount() {
    uint32_t count = PtGetPartyCountAll(m_partyId);
    uint32_t countText = Child(CHILD_COUNT);
    if (count < 2) {
        FrameClearTooltip(m_frameId);
        FrameShow(countText, false);
        FrameLoadForm(m_frameId, UI_FORM_PARTY_ENTRY_NO_COUNT);
        return;
    }
    // The tooltip is set once and kept while the count moves between values of 2 and more; falling
    // below 2 clears it, so it is set anew afterwards.
    if (!FrameHasTooltip(m_frameId))
        PtPartyEntrySetTip(m_frameId, m_partyId);
    FrameShow(countText, true);
    CtlTextSetCodedText(countText, TextEncodeArgs(TEXT_COUNT, TEXT_PARAM_NUM1, count, TEXT_PARAM_END));
    FrameLoadForm(m_frameId, UI_FORM_PARTY_ENTRY);
}

// Takes the player at index 0 as the leader. If there is none, the name shown before stays.
void PtPartyEntry::UpdateLeader() {
    const PartyCliPlayer* leader = PartyCliPartyGetPlayer(m_partyId, 0);
    if (!leader)
        return;
    uint32_t playerId = leader->playerId;
    // Passes the address of a local variable, so the receiver must read the id during the call.
    FrameSendMessage(Child(CHILD_NAME), GM_NAME_PROF_MSG_SET_PLAYER, &playerId, nullptr);
}

// Any player of the party will do, not just the leader. Agents that give player id 0 are ignored.
void PtPartyEntry::SelectIfTarget(uint32_t agent) {
    uint32_t playerId = AvCharGetPlayerId(agent);
    if (playerId && PartyCliPartyFindPlayer(m_partyId, playerId, nullptr))
        RequestSelection();
}

void PtPartyEntry::RequestSelection() {
    // Lives on the stack for the length of the notification; an owner that wants to keep it has to
    // copy it.
    PtSelection selection = {MemberType(), 1, m_partyId};
    FrameNotify(m_frameId, PT_ITEM_NOTIFY_SELECT, uintptr_t(&selection), nullptr);
}

void PtPartyEntry::OnSelectionState(const PtSelection& selection) {
    // The type is compared as well as the id, so an incoming and an outgoing invitation of the
    // same party are kept apart. To deselect this entry the owner must send its own id and type
    // with selected at 0.
    if (selection.id != m_partyId || selection.memberType != MemberType())
        return;
    FrameSendMessage(Child(CHILD_SELECTION), GM_CTL_SELECTION_MSG_PRESSED,
                     reinterpret_cast<void*>(uintptr_t(selection.selected)), nullptr);
    uint32_t color = selection.selected ? COLOR_SELECTED : COLOR_PLAIN;
    FrameSendMessage(Child(CHILD_NAME), GM_NAME_PROF_MSG_SET_COLOR, &color, nullptr);
    CtlTextSetColor(Child(CHILD_COUNT), color);
}

void PtPartyEntry::OnMouseDown(const FrameMsgMouse& mouse) {
    if (mouse.button != 0 || !mouse.buttonState)
        return;
    if (const PartyCliPlayer* leader = PartyCliPartyGetPlayer(m_partyId, 0)) {
        // A double click selects with interaction; a single click adds the flag that suppresses
        // it.
        UiMsgGameSelect select = {mouse.doubleClick & 1 ? GM_SELECT_FLAG_DBL_CLICK | GM_SELECT_FLAG_DUE_TO_CLICK
                                                        : GM_SELECT_FLAG_DUE_TO_CLICK | GM_SELECT_FLAG_NO_INTERACT,
                                  leader->playerId};
        FrameBroadcast(UI_MSG_SELECT_PLAYER, &select, 0);
    }
    // Runs even when no leader is known, so the entry can still be selected.
    RequestSelection();
}

void PtPartyEntry::OnMoved() {
    // The tooltip opens towards the screen's wider side.
    if (PtIsInLeftHalf(m_frameId))
        FrameUpdateTooltip(m_frameId, TIP_UPPER_LEFT, TIP_UPPER_RIGHT, Vec2{0, 0});
    else
        FrameUpdateTooltip(m_frameId, TIP_UPPER_RIGHT, TIP_UPPER_LEFT, Vec2{0, 0});
}

bool PtPartyEntry::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN: OnMouseDown(*static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_OVER: FrameSendMessage(Child(CHILD_SELECTION), GM_CTL_SELECTION_MSG_HIGHLIGHT, data, nullptr); break;
    case FRAME_MSG_MOVED: OnMoved(); break;
    case PT_ITEM_MSG_SELECTION: OnSelectionState(*static_cast<const PtSelection*>(data)); return true;
    case UI_MSG_TARGET_CHANGED: {
        uint32_t target = *static_cast<const uint32_t*>(data);
        // Losing the target sends 0 and leaves the selection as it is.
        if (target)
            SelectIfTarget(target);
        break;
    }
    default:
        // The order matters: data is read as a party id only after the message is known to be a
        // party change, as other messages may carry something else.
        if (!PtIsPartyChangeMsg(hdr->msgId) || *static_cast<const uint32_t*>(data) != m_partyId)
            break;
        UpdateCount();
        // A removal can bring another player to index 0, so the name is looked up again.
        if (hdr->msgId == UI_MSG_PARTY_PLAYER_REMOVED)
            UpdateLeader();
        break;
    }
    return false;
}

}  // namespace

uint32_t PtPartyEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtPartyEntry>(hdr, data, result);
}
