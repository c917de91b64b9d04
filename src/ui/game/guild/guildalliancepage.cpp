// The alliance page of guildalliance.h.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildalliance.h"
#include "ui/game/guild/guildallianceint.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildtrans.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uiconfirm.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"
#include "ui/uitabard.h"
#include "ui/uitravel.h"

namespace {

const uint32_t PAGE_LIST_STYLE = 0x100;
const uint32_t PAGE_TABARD_STYLE = 0x6100;
const uint32_t PAGE_BUTTON_STYLE = 0x20100;
const uint32_t PAGE_CONFIRM_STYLE = 0x254030;
// The player's rank inside the own guild; GUILD_RELATION_LEADER is a different thing, the rank of
// a guild inside the alliance.
const uint32_t RANK_LEADER = 5;

const uint32_t TEXT_CONFIRM_REMOVE = 612;
const uint32_t TEXT_CONFIRM_LEAVE = 597;
const uint32_t TEXT_CONFIRM_WITHDRAW = 1850;

// Each message here has its case in OnMessage; a new one needs both.
const uint32_t PAGE_MESSAGES[] = {UI_MSG_GUILD_ALLIANCE_ENTRY_ADDED, UI_MSG_GUILD_ALLIANCE_ENTRY_REMOVED,
                                  UI_MSG_GUILD_ALLIANCE_CLEARED,      UI_MSG_GUILD_RANK_CHANGED,
                                  UI_MSG_GUILD_RECORD_FULL,           UI_MSG_GUILD_RECORD,
                                  UI_MSG_GUILD_INVITE_ADDED,          UI_MSG_GUILD_INVITE_REMOVED,
                                  UI_MSG_GUILD_TRANSACTION_RESULT};

// The code names the child frame and also comes back as childCode in the click notifications that
// OnMessage sorts.
struct PageButton {
    uint32_t code;
    uint32_t text;
    const wchar_t* name;
};
const PageButton PAGE_BUTTONS[] = {
    {GUILD_ALLIANCE_CHILD_REMOVE, 507, L"BtnRemove"},   {GUILD_ALLIANCE_CHILD_LEAVE, 565, L"BtnLeave"},
    {GUILD_ALLIANCE_CHILD_HALL_EXIT, 512, L"BtnHall"},  {GUILD_ALLIANCE_CHILD_WITHDRAW, 509, L"BtnWithdraw"},
    {GUILD_ALLIANCE_CHILD_TRAVEL, 508, L"BtnTravel"},
};

// The buttons' row along the bottom, from the right edge leftwards.
const uint32_t PAGE_BUTTON_ROW[] = {GUILD_ALLIANCE_CHILD_TRAVEL, GUILD_ALLIANCE_CHILD_HALL_EXIT,
                                    GUILD_ALLIANCE_CHILD_LEAVE, GUILD_ALLIANCE_CHILD_REMOVE,
                                    GUILD_ALLIANCE_CHILD_WITHDRAW};
const float PAGE_BUTTON_MIN_WIDTH = 150;
// The incoming invitations take this share of the height above the buttons (their list asks for no
// height of its own): the alliance itself stays in sight however many invitations come.
const float PAGE_INVITES_SHARE = 0.4f;

// The alliance page: a list of guilds, the leader's emblem behind it, action buttons and, while
// there are any, incoming invitations. Guild client messages are passed on to the list, whose
// selection notifications set m_selectedGuildId. UpdateButtons derives the buttons from that
// selection, the player's rights and the pending transaction. Remove, leave and withdraw go from
// Confirm through the box to Issue, and the buttons stay disabled until the matching result clears
// m_transactionId.
class GuildAlliance : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // Relies on the list child, which OnCreate therefore makes before anything else. The
    // const_cast is there because frame messages take a plain void pointer.
    void ToList(uint32_t msgId, const void* data, uint32_t* answer = nullptr) const {
        FrameSendMessage(Child(GUILD_ALLIANCE_CHILD_LIST), msgId, const_cast<void*>(data), answer);
    }
    void SetKeepInvited() const;
    void UpdateButtons();
    void UpdateInvitations();
    void ShowLeaderEmblem();
    void PressShown(uint32_t code) const;
    void Layout(const FrameMsgLayout& layout) const;
    void Confirm(GuildTransType type);
    void Issue(GuildTransType type);

    // Guild index of the selected row, 0 for none. It follows the list's notifications and is
    // reset when the alliance is cleared.
    uint32_t m_selectedGuildId = 0;
    // The one transaction this page waits for, 0 when idle. Issue sets it and the result with the
    // same id clears it.
    uint32_t m_transactionId = 0;
};

// The order matters: the list must exist before entries are sent, and the first selection must be
// known before UpdateButtons reads it. Subscribing comes last, when all that the message cases
// touch is in place.
void GuildAlliance::OnCreate(void*) {
    FrameCreate(m_frameId, PAGE_LIST_STYLE, GUILD_ALLIANCE_CHILD_LIST, GuildAllianceListProc, nullptr, nullptr);
    uint32_t tabard = FrameCreate(m_frameId, PAGE_TABARD_STYLE, GUILD_ALLIANCE_CHILD_TABARD, UiTabardProc, nullptr, nullptr);
    FrameSetDepth(tabard, -1);
    for (const PageButton& button : PAGE_BUTTONS) {
        // The hall exit and travel buttons are made only where they apply, decided once at
        // creation. Code that uses them must therefore accept a child of 0.
        if (button.code == GUILD_ALLIANCE_CHILD_HALL_EXIT && !GuildIsOnHallOfAnotherGuild())
            continue;
        if (button.code == GUILD_ALLIANCE_CHILD_TRAVEL && !GuildCanTravelFromHere())
            continue;
        uint32_t frame = FrameCreate(m_frameId, PAGE_BUTTON_STYLE, button.code, UiCtlBtnProc, nullptr, button.name);
        FrameSendMessage(frame, CTLBTN_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(TextEncode(button.text)), nullptr);
    }
    // Passing null starts the walk, and a null result ends it, so an empty alliance adds nothing.
    for (const GuildCliAllianceEntry* entry = GuildCliAllianceNext(nullptr); entry; entry = GuildCliAllianceNext(entry))
        ToList(GUILD_ALLIANCE_LIST_MSG_ADD, entry);
    SetKeepInvited();
    UpdateInvitations();
    // The list writes its choice straight into m_selectedGuildId through the answer pointer.
    ToList(GUILD_ALLIANCE_LIST_MSG_SELECT_FIRST, nullptr, &m_selectedGuildId);
    UpdateButtons();
    ShowLeaderEmblem();
    for (uint32_t msgId : PAGE_MESSAGES)
        FrameSubscribe(m_frameId, msgId);
}

// True only for an alliance leader who is not observing. Since both the player's guild entry and
// rank changes can alter this, OnMessage calls it again for them.
void GuildAlliance::SetKeepInvited() const {
    bool keep = GuildCliIsAllianceLeader() && !MissionCliIsObserver();
    ToList(GUILD_ALLIANCE_LIST_MSG_KEEP_INVITED, reinterpret_cast<void*>(uintptr_t(keep)));
}

// Shown and enabled are separate: shown tells whether an action suits the selected guild, enabled
// also demands a selection and no pending transaction. It must run after every change to
// m_selectedGuildId or m_transactionId.
void GuildAlliance::UpdateButtons() {
    bool leader = GuildCliIsAllianceLeader() != 0;
    uint32_t sel = m_selectedGuildId;
    bool own = sel && sel == GuildCliGetPlayerGuild();
    uint32_t rel = sel ? GuildCliAllianceGetRank(sel) : 0;
    bool free = sel && !m_transactionId;
    bool rankLeader = GuildCliGetPlayerRank() == RANK_LEADER;
    bool hallExit = Child(GUILD_ALLIANCE_CHILD_HALL_EXIT) != 0;
    // For an alliance leader, a joined guild other than the own one shows remove, and an invited
    // one shows withdraw instead. A player of rank 5 sees leave on the own guild, but disabled if
    // that guild leads the alliance. Where the hall exit button exists, exactly one of it and
    // travel is shown: exit for the own guild, travel for any other selection. Travel is enabled
    // only for a guild that is not merely invited and has reached GUILD_LEVEL_HALL.
    const struct {
        uint32_t code;
        bool shown, enabled;
    } states[] = {
        {GUILD_ALLIANCE_CHILD_REMOVE, leader && !own && rel != GUILD_RELATION_INVITED,
         free && leader && !own && rel != GUILD_RELATION_INVITED},
        {GUILD_ALLIANCE_CHILD_LEAVE, own && rankLeader, free && own && rankLeader && rel != GUILD_RELATION_LEADER},
        {GUILD_ALLIANCE_CHILD_HALL_EXIT, own, free && own},
        {GUILD_ALLIANCE_CHILD_WITHDRAW, leader && rel == GUILD_RELATION_INVITED, free && leader && rel == GUILD_RELATION_INVITED},
        {GUILD_ALLIANCE_CHILD_TRAVEL, !(own && hallExit),
         free && !(own && hallExit) && GuildCliGuildGetLevel(sel) >= GUILD_LEVEL_HALL && rel != GUILD_RELATION_INVITED},
    };
    for (const auto& state : states) {
        if (uint32_t button = Child(state.code)) {
            FrameShow(button, state.shown);
            FrameEnable(button, state.enabled);
        }
    }
    // Layout gives hidden buttons no room, so a change in visibility moves the others and may
    // change the row's height.
    FrameInvalidateLayout(m_frameId);
}

// Keeps the invitation list in existence exactly while alliance invitations are waiting, and loads
// the form that fits. With invitations and a list already there it does nothing; with neither, as
// on most first calls, it just loads the plain form.
void GuildAlliance::UpdateInvitations() {
    bool invited = GuildCliGetInviteCount(GUILD_INVITE_KIND_ALLIANCE) != 0;
    uint32_t list = Child(GUILD_ALLIANCE_CHILD_INVITES);
    if (invited && !list) {
        FrameCreate(m_frameId, 0, GUILD_ALLIANCE_CHILD_INVITES, GuildInviteListProc,
                    reinterpret_cast<void*>(uintptr_t(GUILD_INVITE_KIND_ALLIANCE)), L"InviteList");
        FrameLoadForm(m_frameId, UI_FORM_GUILD_ALLIANCE_INCOMING_INVITES);
    } else if (!invited && list) {
        FrameDestroy(list);
        FrameLoadForm(m_frameId, UI_FORM_GUILD_ALLIANCE);
    } else if (!list) {
        FrameLoadForm(m_frameId, UI_FORM_GUILD_ALLIANCE);
    }
}

// With no alliance leader, or a leader without an emblem, the tabard is hidden.
void GuildAlliance::ShowLeaderEmblem() {
    uint32_t leader = GuildCliGetAllianceLeader();
    const GuildCliEmblem* emblem = leader ? GuildCliGuildGetEmblem(leader) : nullptr;
    uint32_t tabard = Child(GUILD_ALLIANCE_CHILD_TABARD);
    FrameShow(tabard, emblem != nullptr);
    if (emblem) {
        UiTabardShow show = {0, emblem};
        FrameSendMessage(tabard, UI_TABARD_MSG_SHOW, &show, nullptr);
    }
}

// The emblem lies behind the whole page; the shown buttons line up along the bottom; the incoming
// invitations sit above them and the categories fill what is left.
void GuildAlliance::Layout(const FrameMsgLayout& layout) const {
    const MathRect page = {0, 0, layout.clientWidth, layout.clientHeight};
    // A separate copy, so that placing the emblem takes no space from the buttons and lists.
    MathRect whole = page;
    FrameMarginsPlace(Child(GUILD_ALLIANCE_CHILD_TABARD), FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT, &whole,
                      nullptr);
    MathRect row = page;
    float rowHeight = 0;
    // Each placed button takes its width off the right of the remaining row, which is why the
    // array runs from right to left. Absent and hidden buttons are skipped and leave no gap.
    for (uint32_t code : PAGE_BUTTON_ROW) {
        uint32_t button = Child(code);
        if (!button || !FrameIsShown(button))
            continue;
        FrameMarginsParams params = {};
        params.inputMask = FRAME_MARGINS_WIDTH_MIN;
        params.width = PAGE_BUTTON_MIN_WIDTH;
        FrameMarginsPlace(button, FRAME_PLACE_BOTTOM | FRAME_PLACE_RIGHT | FRAME_PLACE_TAKE_WIDTH, &row, &params);
        // The tallest shown button sets the row's height; with none shown it stays 0 and the lists
        // get the full page.
        rowHeight = std::max(rowHeight, params.resultHeight);
    }
    MathRect above = page;
    FrameMarginsAdjust(rowHeight, FRAME_EDGE_BOTTOM, &above);
    if (uint32_t invites = Child(GUILD_ALLIANCE_CHILD_INVITES)) {
        FrameMarginsParams params = {};
        params.inputMask = FRAME_MARGINS_HEIGHT;
        // On a page 540 high with buttons 40 high, 500 remain above them: the invitations take 200
        // and the alliance list the other 300.
        params.height = (above.y2 - above.y1) * PAGE_INVITES_SHARE;
        FrameMarginsPlace(invites, FRAME_PLACE_BOTTOM | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT, &above,
                          &params);
    }
    FrameMarginsPlace(Child(GUILD_ALLIANCE_CHILD_LIST), FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT, &above,
                      nullptr);
}

// Lets a double click on a row act through the button's own press. Only presence and visibility
// are tested here.
void GuildAlliance::PressShown(uint32_t code) const {
    uint32_t button = Child(code);
    if (button && FrameIsShown(button))
        FrameSendMessage(button, CTLBTN_MSG_PRESS, nullptr, nullptr);
}

// The assertions match the enabled conditions in UpdateButtons: a guild is selected and nothing is
// pending. An earlier box is replaced, so there is one at most.
void GuildAlliance::Confirm(GuildTransType type) {
    ASSERT_MSG(m_selectedGuildId, "m_selectedGuildId");
    ASSERT_MSG(!m_transactionId, "!m_transactionId");
    if (uint32_t old = Child(GUILD_ALLIANCE_CHILD_CONFIRM))
        FrameDestroy(old);
    const wchar_t* name = GuildCliGuildGetName(m_selectedGuildId);
    const wchar_t* text = TextEncode(TEXT_CONFIRM_LEAVE);
    // The leave question names no guild; the other two name the selected one, or use an empty name
    // if the client has none.
    if (type != GUILD_TRANS_LEAVE_ALLIANCE)
        text = TextEncodeArgs(type == GUILD_TRANS_ALLIANCE_REMOVE ? TEXT_CONFIRM_REMOVE : TEXT_CONFIRM_WITHDRAW,
                              TEXT_PARAM_STR1, name ? name : L"", TEXT_PARAM_END);
    uint32_t box = UiConfirmCreate(m_frameId, GUILD_ALLIANCE_CHILD_CONFIRM, PAGE_CONFIRM_STYLE, text);
    // The box carries the transaction type as its user data, and OnMessage reads it back when the
    // player agrees.
    FrameSetUserData(box, type);
}

// The selection is tested again because the alliance may have been cleared while the box was open.
// The operand differs by type: removal passes the guild index, withdrawal the guild name, and
// leaving passes none but gives the alliance leader's name as the last argument.
void GuildAlliance::Issue(GuildTransType type) {
    if (!m_selectedGuildId)
        return;
    const wchar_t* name = GuildCliGuildGetName(m_selectedGuildId);
    switch (type) {
    case GUILD_TRANS_ALLIANCE_REMOVE: {
        const GuildTransOperand operand = {nullptr, m_selectedGuildId};
        m_transactionId = GuildTransMgrIssue(type, &operand, name);
        break;
    }
    case GUILD_TRANS_LEAVE_ALLIANCE:
        m_transactionId = GuildTransMgrIssue(type, nullptr, GuildCliGuildGetName(GuildCliGetAllianceLeader()));
        break;
    case GUILD_TRANS_CANCEL_ALLIANCE_INVITE: {
        // Withdrawal identifies the guild by name, so without one nothing can be issued.
        if (!name)
            return;
        const GuildTransOperand operand = {name, 0};
        m_transactionId = GuildTransMgrIssue(type, &operand, name);
        break;
    }
    default: ASSERT_FAIL("No valid case for switch variable 'transaction'");
    }
    // With the new id stored, this disables the buttons until the result arrives.
    UpdateButtons();
}

bool GuildAlliance::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
    case UI_MSG_GUILD_ALLIANCE_ENTRY_ADDED: {
        const auto& entry = *static_cast<const GuildCliAllianceEntry*>(data);
        ToList(GUILD_ALLIANCE_LIST_MSG_ADD, &entry);
        // A player guild of 0 means no guild, so the index must be nonzero before the comparison
        // can count as a match.
        if (entry.guildIndex && entry.guildIndex == GuildCliGetPlayerGuild()) {
            SetKeepInvited();
            UpdateButtons();
        }
        if (entry.allianceRank == GUILD_RELATION_LEADER)
            ShowLeaderEmblem();
        break;
    }
    case UI_MSG_GUILD_ALLIANCE_ENTRY_REMOVED:
        // The removed index is read out of the message and sent by value inside the pointer
        // argument.
        ToList(GUILD_ALLIANCE_LIST_MSG_REMOVE, reinterpret_cast<void*>(uintptr_t(*static_cast<const uint32_t*>(data))));
        break;
    case UI_MSG_GUILD_ALLIANCE_CLEARED:
        // Reset before the list is cleared, so that a selection notification of 0 from the list
        // would count as no change.
        m_selectedGuildId = 0;
        ToList(GUILD_ALLIANCE_LIST_MSG_CLEAR, nullptr);
        UpdateButtons();
        break;
    case UI_MSG_GUILD_RANK_CHANGED:
        SetKeepInvited();
        UpdateButtons();
        break;
    case UI_MSG_GUILD_RECORD_FULL:
    case UI_MSG_GUILD_RECORD:
        if (static_cast<const GuildCliUiRecord*>(data)->guild == GuildCliGetAllianceLeader())
            ShowLeaderEmblem();
        break;
    case UI_MSG_GUILD_INVITE_ADDED:
        // Only the first alliance invitation changes the page; later ones find the list already
        // made.
        if (static_cast<const GuildCliInvite*>(data)->kind == GUILD_INVITE_KIND_ALLIANCE &&
            GuildCliGetInviteCount(GUILD_INVITE_KIND_ALLIANCE) == 1)
            UpdateInvitations();
        break;
    case UI_MSG_GUILD_INVITE_REMOVED:
        if (!GuildCliGetInviteCount(GUILD_INVITE_KIND_ALLIANCE))
            UpdateInvitations();
        break;
    case UI_MSG_GUILD_TRANSACTION_RESULT:
        // Results of other transactions arrive here too, so the id must match; testing for nonzero
        // first keeps an idle page from matching an id of 0.
        if (m_transactionId && *static_cast<const uint32_t*>(data) == m_transactionId) {
            m_transactionId = 0;
            UpdateButtons();
        }
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        bool clicked = note.notifyId == CTLBTN_NOTIFY_CLICK;
        // The list and the confirm box pass with any notification, every other child only with a
        // click. Anything else becomes UINT32_MAX and falls to the default case.
        switch (clicked || note.childCode == GUILD_ALLIANCE_CHILD_LIST || note.childCode == GUILD_ALLIANCE_CHILD_CONFIRM
                    ? note.childCode
                    : UINT32_MAX) {
        case GUILD_ALLIANCE_CHILD_LIST:
            if (note.notifyId == GUILD_ALLIANCE_LIST_NOTIFY_DOUBLE_CLICK) {
                uint32_t exit = Child(GUILD_ALLIANCE_CHILD_HALL_EXIT);
                // A double click means leaving the hall when that button is shown, which is the
                // case for the own guild, and travelling otherwise.
                PressShown(exit && FrameIsShown(exit) ? GUILD_ALLIANCE_CHILD_HALL_EXIT : GUILD_ALLIANCE_CHILD_TRAVEL);
            } else if (note.notifyId == GUILD_ALLIANCE_LIST_NOTIFY_SELECTION && note.value != m_selectedGuildId) {
                m_selectedGuildId = uint32_t(note.value);
                UpdateButtons();
            }
            break;
        case GUILD_ALLIANCE_CHILD_REMOVE: Confirm(GUILD_TRANS_ALLIANCE_REMOVE); break;
        case GUILD_ALLIANCE_CHILD_LEAVE: Confirm(GUILD_TRANS_LEAVE_ALLIANCE); break;
        case GUILD_ALLIANCE_CHILD_WITHDRAW: Confirm(GUILD_TRANS_CANCEL_ALLIANCE_INVITE); break;
        case GUILD_ALLIANCE_CHILD_HALL_EXIT:
            FrameBroadcast(UI_MSG_TRAVEL_LEAVE_INSTANCE, nullptr, 0);
            break;
        case GUILD_ALLIANCE_CHILD_TRAVEL: {
            // No selection or no known guid means no broadcast.
            const uint8_t* guildGuid = m_selectedGuildId ? GuildCliAllianceGetGuid(m_selectedGuildId) : nullptr;
            if (guildGuid)
                FrameBroadcast(UI_MSG_TRAVEL_TO_INSTANCE, const_cast<uint8_t*>(guildGuid), 0);
            break;
        }
        case GUILD_ALLIANCE_CHILD_CONFIRM:
            // Any other button of the box issues nothing.
            if (note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
                Issue(GuildTransType(FrameGetUserData(note.childId)));
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildAllianceProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildAlliance>(hdr, data, result);
}
