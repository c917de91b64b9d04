// The invitation list of guildinvite.h.
#include "base/rtl/assertion.h"
#include "client/guild/guildcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildinviteint.h"
#include "ui/game/guild/guildtrans.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"
#include "ui/uitravel.h"

namespace {

const uint32_t INVITES_HEADER_STYLE = 0xA0000;
const uint32_t INVITES_VIEW_STYLE = 0x20000;
const uint32_t INVITES_LIST_STYLE = 0x18000;
const uint32_t INVITES_BUTTON_STYLE = UI_CTL_BTN_STYLE_ART;

// Indexed by invitation kind: alliance, guest, member.
const uint32_t HEADER_TEXTS[GUILD_INVITE_KINDS] = {517, 530, 27727};
const uint32_t TEXT_ACCEPT_GUEST = 518;
const uint32_t TEXT_ACCEPT = 528;
const uint32_t TEXT_DECLINE = 529;

const uint32_t RANK_LEADER = 5;

// Subscribed to in OnCreate. Each of these has its case in OnMessage, and a new one needs both.
const uint32_t LIST_MESSAGES[] = {UI_MSG_GUILD_RANK_CHANGED, UI_MSG_GUILD_INVITE_ADDED, UI_MSG_GUILD_INVITE_REMOVED,
                                  UI_MSG_GUILD_TRANSACTION_RESULT};

// Shows the guild client's invitations of one kind and answers the selected one. Each entry's
// frame user data holds the id of its pending transaction, 0 when it is free. Accept and Decline
// set it, OnFailed clears it, and UpdateButtons derives both buttons from it, so any change to the
// selection, the rank or a transaction must be followed by UpdateButtons.
class GuildInviteList : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // The frame list inside the scroll view; items, selection and entry frames belong to it, not
    // to the view.
    uint32_t List() const { return CtlViewGetPageFrame(Child(GUILD_INVITE_LIST_CHILD_LIST)); }
    void Add(const GuildCliInvite& invite);
    // The selected entry's frame, 0 when none.
    uint32_t SelectedEntry(uint32_t* index) const;
    void UpdateButtons();
    void Accept();
    void Decline();
    void OnFailed(uint32_t transaction);
    void OnListNotify(const FrameNotifyRecord& note);

    uint32_t m_kind = GUILD_INVITE_KINDS;
    // The list's one accept in progress, 0 when none. Only a failure resets it, so after a
    // successful accept no other entry of this list can be accepted.
    uint32_t m_acceptTransactionId = 0;
};

void GuildInviteList::OnCreate(void* createParam) {
    m_kind = uint32_t(uintptr_t(createParam));
    ASSERT_MSG(m_kind < GUILD_INVITE_KINDS, "kind < GUILD_INVITE_KINDS");
    uint32_t header = FrameCreate(m_frameId, INVITES_HEADER_STYLE, GUILD_INVITE_LIST_CHILD_HEADER, UiCtlHeaderTextProc,
                                  nullptr, L"TxtHeader");
    CtlTextSetCodedText(header, TextEncode(HEADER_TEXTS[m_kind]));
    CtlViewChild list = {INVITES_LIST_STYLE, CtlFrameListSelectProc, nullptr};
    uint32_t view = FrameCreate(m_frameId, INVITES_VIEW_STYLE, GUILD_INVITE_LIST_CHILD_LIST, UiCtlViewProc, &list,
                                L"ListInvites");
    FramePushClass(view, UiCtlBorderProc, 0);
    uint32_t accept = FrameCreate(m_frameId, INVITES_BUTTON_STYLE, GUILD_INVITE_LIST_CHILD_ACCEPT, UiCtlBtnProc, nullptr,
                                  L"BtnAccept");
    FrameSendMessage(accept, CTLBTN_MSG_SET_CODED_TEXT,
                     const_cast<wchar_t*>(TextEncode(m_kind == GUILD_INVITE_KIND_GUEST ? TEXT_ACCEPT_GUEST : TEXT_ACCEPT)),
                     nullptr);
    uint32_t decline = FrameCreate(m_frameId, INVITES_BUTTON_STYLE, GUILD_INVITE_LIST_CHILD_DECLINE, UiCtlBtnProc, nullptr,
                                   L"BtnDecline");
    FrameSendMessage(decline, CTLBTN_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(TextEncode(TEXT_DECLINE)), nullptr);
    for (uint32_t msgId : LIST_MESSAGES)
        FrameSubscribe(m_frameId, msgId);
    // Invitations that arrived before the list was opened come from this walk; later ones come by
    // message through the same Add.
    uint32_t cursor = 0;
    while (const GuildCliInvite* invite = GuildCliNextInvite(&cursor)) {
        if (invite->kind == m_kind)
            Add(*invite);
    }
    // Needed even when nothing was added: it hides or disables the buttons and loads the form.
    UpdateButtons();
}

// The slot serves as the item's code, so a selection code can go straight to GuildCliGetInvite and
// a removal message's index straight to the frame list.
void GuildInviteList::Add(const GuildCliInvite& invite) {
    CtlFrameListAddItem(List(), 0, invite.slot, GuildInviteEntryProc, const_cast<GuildCliInvite*>(&invite));
}

// Writes the index only when something is selected; callers preset it and must test the returned
// frame.
uint32_t GuildInviteList::SelectedEntry(uint32_t* index) const {
    CtlFrameListSelection selection = CtlFrameListGetSelection(List());
    if (!selection.hasSelection)
        return 0;
    *index = selection.code;
    return CtlFrameListGetItemFrameId(List(), selection.code);
}

// Works out which buttons show, then which are enabled, and loads the form that fits the shown
// ones. Member invitations keep the defaults, with both shown.
void GuildInviteList::UpdateButtons() {
    bool acceptShown = true, declineShown = true;
    const wchar_t* form = UI_FORM_GUILD_INVITATION_LIST_ACCEPT_DECLINE;
    if (m_kind == GUILD_INVITE_KIND_ALLIANCE) {
        // Only rank 5 may answer for the guild, so below it neither button shows.
        acceptShown = declineShown = GuildCliGetPlayerRank() == RANK_LEADER;
        form = acceptShown ? form : UI_FORM_GUILD_INVITATION_LIST;
    } else if (m_kind == GUILD_INVITE_KIND_GUEST) {
        // Accepting as a guest means travelling, so accept shows only where that is possible;
        // guest invitations have no decline.
        acceptShown = GuildCanTravelFromHere();
        declineShown = false;
        form = acceptShown ? UI_FORM_GUILD_INVITATION_LIST_ACCEPT : UI_FORM_GUILD_INVITATION_LIST;
    }
    uint32_t index = 0;
    uint32_t entry = SelectedEntry(&index);
    // An entry with a transaction pending is not free, which keeps it from being answered twice.
    bool free = entry && !FrameGetUserData(entry);
    uint32_t accept = Child(GUILD_INVITE_LIST_CHILD_ACCEPT), decline = Child(GUILD_INVITE_LIST_CHILD_DECLINE);
    FrameShow(accept, acceptShown);
    // Accept also waits for the list's own pending accept, whichever entry it belongs to. Decline
    // depends on the selected entry alone.
    FrameEnable(accept, acceptShown && free && !m_acceptTransactionId);
    FrameShow(decline, declineShown);
    FrameEnable(decline, declineShown && free);
    FrameLoadForm(m_frameId, form);
}

// Answers the selected invitation. The assertion holds as long as accepts come through the button,
// which UpdateButtons disables while an accept is pending; a double click is therefore turned into
// a button press as well.
void GuildInviteList::Accept() {
    ASSERT_MSG(!m_acceptTransactionId, "!m_acceptTransactionId");
    uint32_t index = 0;
    uint32_t entry = SelectedEntry(&index);
    const GuildCliInvite* invite = GuildCliGetInvite(index);
    // The entry test is needed as well as the record: with no selection the index is still 0,
    // which can be the slot of a real invitation.
    if (!entry || !invite)
        return;
    // A guest accept is a journey and not a guild transaction. No id is stored, so the buttons
    // keep their state.
    if (invite->kind == GUILD_INVITE_KIND_GUEST) {
        FrameBroadcast(UI_MSG_TRAVEL_TO_INSTANCE, const_cast<uint8_t*>(GuildCliGetInviteGuid(index)), 0);
        return;
    }
    const GuildTransOperand operand = {nullptr, index};
    GuildTransType type = m_kind == GUILD_INVITE_KIND_MEMBER ? GUILD_TRANS_ACCEPT_MEMBERSHIP : GUILD_TRANS_ACCEPT_INVITE;
    m_acceptTransactionId = GuildTransMgrIssue(type, &operand, invite->guildName);
    // The issue may have failed at once and ended the entry's invitation meanwhile.
    if (FrameIsValid(entry))
        FrameSetUserData(entry, m_acceptTransactionId);
    UpdateButtons();
}

// Runs like Accept but stores the id on the entry alone, so several declines can be pending at
// once, also beside an accept.
void GuildInviteList::Decline() {
    uint32_t index = 0;
    uint32_t entry = SelectedEntry(&index);
    const GuildCliInvite* invite = GuildCliGetInvite(index);
    if (!entry || !invite)
        return;
    const GuildTransOperand operand = {nullptr, index};
    GuildTransType type = m_kind == GUILD_INVITE_KIND_MEMBER ? GUILD_TRANS_DECLINE_MEMBERSHIP : GUILD_TRANS_DECLINE_INVITE;
    uint32_t transaction = GuildTransMgrIssue(type, &operand, invite->guildName);
    if (FrameIsValid(entry))
        FrameSetUserData(entry, transaction);
    UpdateButtons();
}

// Undoes the marks of a failed transaction. It walks all entries because the selection may have
// moved on since the answer was given. An id that belongs to something else matches nothing here.
void GuildInviteList::OnFailed(uint32_t transaction) {
    if (transaction == m_acceptTransactionId)
        m_acceptTransactionId = 0;
    for (uint32_t entry = FrameGetRelative(List(), FRAME_REL_FIRST_CHILD, 0); entry;
         entry = FrameGetRelative(List(), FRAME_REL_NEXT_SIBLING, entry)) {
        if (FrameGetUserData(entry) == transaction)
            FrameSetUserData(entry, 0);
    }
    UpdateButtons();
}

// Item notifications arrive wrapped: the outer record comes from the frame list, and its value
// points to the record the entry itself sent. A changed selection needs the buttons worked out
// again, since each entry has its own pending state.
void GuildInviteList::OnListNotify(const FrameNotifyRecord& note) {
    if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
        const auto& inner = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (inner.notifyId == GUILD_INVITE_ENTRY_NOTIFY_DOUBLE_CLICK)
            FrameSendMessage(Child(GUILD_INVITE_LIST_CHILD_ACCEPT), CTLBTN_MSG_PRESS, nullptr, nullptr);
    } else if (note.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED || note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
        UpdateButtons();
    }
}

bool GuildInviteList::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case UI_MSG_GUILD_RANK_CHANGED: UpdateButtons(); break;
    case UI_MSG_GUILD_INVITE_ADDED: {
        const auto& invite = *static_cast<const GuildCliInvite*>(data);
        if (invite.kind == m_kind)
            Add(invite);
        break;
    }
    case UI_MSG_GUILD_INVITE_REMOVED: {
        // Invitations of the other kinds end too.
        uint32_t index = *static_cast<const uint32_t*>(data);
        // An index without an item belongs to a list of another kind and is ignored. After a real
        // removal the selection may have changed, hence the button update.
        if (CtlFrameListGetItemFrameId(List(), index)) {
            CtlFrameListRemoveItem(List(), index);
            UpdateButtons();
        }
        break;
    }
    case UI_MSG_GUILD_TRANSACTION_RESULT: {
        // The first word is the transaction id, the second its result. Success changes nothing
        // here: the entry keeps its mark and goes when the message that its invitation has ended
        // arrives.
        const uint32_t* words = static_cast<const uint32_t*>(data);
        if (words[1] != GUILD_RESULT_SUCCESS && words[0])
            OnFailed(words[0]);
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == GUILD_INVITE_LIST_CHILD_LIST)
            OnListNotify(note);
        else if (note.childCode == GUILD_INVITE_LIST_CHILD_ACCEPT && note.notifyId == CTLBTN_NOTIFY_CLICK)
            Accept();
        else if (note.childCode == GUILD_INVITE_LIST_CHILD_DECLINE && note.notifyId == CTLBTN_NOTIFY_CLICK)
            Decline();
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildInviteListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildInviteList>(hdr, data, result);
}
