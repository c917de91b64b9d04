// A member row of the guild roster (guildroster.h).
#include <utility>

#include "base/rtl/assertion.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmchat.h"
#include "ui/game/guild/guildroster.h"
#include "ui/game/guild/guildrosterint.h"
#include "ui/game/guild/guildtrans.h"
#include "ui/game/party/ptutil.h"
#include "ui/uiconfirm.h"
#include "ui/uictldropmenu.h"

namespace {

// Shows one guild member as a row with a menu button, the name and, unless the member is only
// invited, a line with the online state or the time since last seen. The row keeps the member's
// index and looks the member up again for each action, doing nothing if the lookup fails. A menu
// choice reaches OnChosen, which whispers, issues the guild transaction or first asks for
// confirmation. The dialog's answer comes back as a notification and ends in Issue or in dropping
// the choice.
const uint32_t TEXT_STYLE = 0x80300;
const uint32_t MEMBER_CONFIRM_STYLE = 0x294030;
const uint32_t COLOR_ONLINE = 0xFFFFEAB8;
const uint32_t COLOR_OFFLINE = 0xFFA0A0A0;
// Lies just above the sections 0 to 3 that GuildMemberMenu hands out, so it can stand for "no
// entry added yet".
const uint32_t SECTION_NONE = 4;
const MathRect ROW_MARGINS = {0, 1, 0, 1};

// Whispers go to the chat's edit line by the character's name.

class GuildMember : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    const GuildCliMemberView* Member() const { return GuildCliGetMember(m_memberId); }
    void Set(const GuildCliMemberView& member);
    void UpdateEnabled();
    void UpdateLastSeen(bool forced);
    void Whisper() const;
    void FillMenu();
    void OnChosen(uint32_t option);
    void Issue(uint32_t option);

    // The duration at the last refresh, kept so that UpdateLastSeen can tell whether the text
    // would change.
    TimeDuration m_lastSeen = {};
    uint32_t m_memberId = 0;
    uint32_t m_lastSection = SECTION_NONE;
    uint32_t m_onlineState = 0;
    // The option that waits for the player's confirmation; zero means that none is pending.
    uint32_t m_option = 0;
};

void GuildMember::OnCreate(void* createParam) {
    ASSERT_MSG(createParam, "msg.createParam");
    const auto& member = *static_cast<const GuildCliMemberView*>(createParam);
    UiCtlDropMenuCreate menu = {GuildMemberArtProc, nullptr};
    FrameCreate(m_frameId, 0, GUILD_MEMBER_CHILD_MENU, UiCtlDropMenuProc, &menu, nullptr);
    uint32_t name = FrameCreate(m_frameId, TEXT_STYLE, GUILD_MEMBER_CHILD_NAME, CtlTextProc, nullptr, nullptr);
    // An invited member's row has no last-seen line. UpdateLastSeen finds no such child there and
    // returns before it would colour the name.
    if (member.rank != GUILD_STATUS_INVITED) {
        CtlTextSetColor(name, COLOR_ONLINE);
        FrameCreate(m_frameId, TEXT_STYLE, GUILD_MEMBER_CHILD_LAST_SEEN, CtlTextProc, nullptr, nullptr);
    }
    FrameSubscribe(m_frameId, UI_MSG_GUILD_RANK_CHANGED);
    // Set writes into the children, so it runs after they exist, and it stores m_memberId, which
    // the tip needs on the next line.
    Set(member);
    GuildMemberSetTip(m_frameId, m_memberId);
}

void GuildMember::Set(const GuildCliMemberView& member) {
    // The index is stored first because both updates below look the member up through it instead
    // of using the argument.
    m_memberId = member.index;
    CtlTextSetText(Child(GUILD_MEMBER_CHILD_NAME), member.characterName);
    UpdateEnabled();
    // The refresh is forced because the row may now show another member, and a comparison with the
    // previous member's values could wrongly skip the text.
    UpdateLastSeen(true);
}

void GuildMember::UpdateEnabled() {
    const GuildCliMemberView* member = Member();
    if (!member)
        return;
    uint32_t rank = GuildCliGetPlayerRank();
    // A row is enabled for an online member, for an offline one whom a player above plain member
    // outranks, and for the player's own entry. An officer thus gets an offline plain member's row
    // enabled, but not that of an offline fellow officer.
    FrameEnable(m_frameId, member->onlineStatus || (rank > GUILD_STATUS_MEMBER && member->rank < rank) ||
                               GuildMemberIsOwn(*member));
}

void GuildMember::UpdateLastSeen(bool forced) {
    const GuildCliMemberView* member = Member();
    if (!member)
        return;
    TimeDuration seen = GuildMemberLastSeen(*member);
    bool stateChanged = member->onlineStatus != m_onlineState;
    bool seenChanged = seen.unit != m_lastSeen.unit || seen.count != m_lastSeen.count;
    // The category counts by the state kept here, so it is kept even by rows without the line.
    m_onlineState = member->onlineStatus;
    m_lastSeen = seen;
    uint32_t text = Child(GUILD_MEMBER_CHILD_LAST_SEEN);
    // Unless forced, the line is rewritten only when the state changed or when an offline member's
    // duration did. An online member with an unchanged state costs no text update, however often
    // the refresh comes.
    if (!text || (!forced && !stateChanged && (member->onlineStatus || !seenChanged)))
        return;
    uint32_t color = member->onlineStatus ? COLOR_ONLINE : COLOR_OFFLINE;
    // An offline member whose duration has a count of zero, as when the offline time is unknown,
    // gets the plain text of state 0 instead of a duration.
    if (member->onlineStatus)
        CtlTextSetCodedText(text, TextEncode(GuildMemberStateText(member->onlineStatus)));
    else
        CtlTextSetCodedText(text, seen.count ? ConstTimeGetUnitText(seen) : TextEncode(GuildMemberStateText(0)));
    CtlTextSetColor(text, color);
    CtlTextSetColor(Child(GUILD_MEMBER_CHILD_NAME), color);
}

void GuildMember::Whisper() const {
    const GuildCliMemberView* member = Member();
    // The state is checked at the moment of the whisper, so a choice from a menu that was opened
    // before the member went offline does nothing.
    if (member && member->onlineStatus)
        FrameBroadcast(UI_MSG_START_WHISPER, const_cast<wchar_t*>(member->characterName), 0);
}

void GuildMember::FillMenu() {
    const GuildCliMemberView* member = Member();
    if (!member)
        return;
    GuildMemberMenuEntry entries[GUILD_MEMBER_MENU_MAX];
    uint32_t count = GuildMemberMenu(*member, entries);
    uint32_t menu = Child(GUILD_MEMBER_CHILD_MENU);
    // Reset at each fill; otherwise the last section of the previous opening could put a separator
    // above the first entry.
    m_lastSection = SECTION_NONE;
    for (uint32_t i = 0; i < count; ++i) {
        const GuildMemberMenuEntry& entry = entries[i];
        // A separator goes in only where the section changes: whisper (0) followed by an
        // invitation entry (1) gets one, two rank entries (2 and 2) do not.
        if (m_lastSection != SECTION_NONE && entry.section != m_lastSection)
            FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR, nullptr, nullptr);
        m_lastSection = entry.section;
        const wchar_t* text = entry.textName ? TextEncodeArgs(entry.text, TEXT_PARAM_STR1, entry.textName, TEXT_PARAM_END)
                                             : TextEncode(entry.text);
        UiCtlDropMenuAdd add = {entry.option, {GuildMemberMenuEntryProc, nullptr, nullptr, text}};
        FrameSendMessage(menu, entry.enabled ? UI_CTL_DROP_MENU_MSG_ADD : UI_CTL_DROP_MENU_MSG_ADD_DISABLED, &add, nullptr);
    }
}

void GuildMember::OnChosen(uint32_t option) {
    const GuildCliMemberView* member = Member();
    if (!member)
        return;
    // Whispering is no guild transaction, so it is handled before the option could reach Issue.
    if (option == GUILD_MEMBER_OPTION_WHISPER) {
        Whisper();
        return;
    }
    GuildMemberMenuEntry entries[GUILD_MEMBER_MENU_MAX];
    // The menu is worked out again instead of being remembered from FillMenu. An option that a
    // change of rank has withdrawn or disabled in the meantime finds no match, and nothing is
    // issued.
    uint32_t count = GuildMemberMenu(*member, entries);
    for (uint32_t i = 0; i < count; ++i) {
        const GuildMemberMenuEntry& entry = entries[i];
        if (entry.option != option || !entry.enabled)
            continue;
        // A confirm text of zero means that the option needs no question.
        if (!entry.confirmText) {
            Issue(option);
            return;
        }
        // The dialog's notification tells only which button was pressed, so the option has to be
        // remembered here. A second choice replaces both the remembered option and the open
        // dialog, which uses the same child code.
        m_option = option;
        if (uint32_t old = Child(GUILD_MEMBER_CHILD_CONFIRM))
            FrameDestroy(old);
        UiConfirmCreate(m_frameId, GUILD_MEMBER_CHILD_CONFIRM, MEMBER_CONFIRM_STYLE,
                        entry.confirmNamed
                            ? TextEncodeArgs(entry.confirmText, TEXT_PARAM_STR1, member->characterName, TEXT_PARAM_END)
                            : TextEncode(entry.confirmText));
        return;
    }
}

void GuildMember::Issue(uint32_t option) {
    // Menu options other than whisper carry the transaction type's own number, so a cast is
    // enough.
    GuildTransType type = GuildTransType(option);
    // The two ways of leaving concern the guild, not a member: they take no operand, pass the
    // guild's name and work without a member lookup.
    if (type == GUILD_TRANS_LEAVE_GUILD || type == GUILD_TRANS_LEAVE_AS_LEADER) {
        GuildTransMgrIssue(type, nullptr, GuildCliGuildGetName(0));
        return;
    }
    const GuildCliMemberView* member = Member();
    if (!member)
        return;
    // The operand is the member's name field, not the characterName that the row displays and the
    // confirmation mentions.
    const GuildTransOperand operand = {member->name, 0};
    GuildTransMgrIssue(type, &operand, member->name);
}

// Returns true for the messages that the row answers itself and false for those it merely reacts
// to, such as a change of rank or a mouse press.
bool GuildMember::OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) {
    switch (hdr->msgId) {
    case GUILD_MEMBER_MSG_ONLINE_STATE: *static_cast<uint32_t*>(result) = m_onlineState; return true;
    case GUILD_MEMBER_MSG_SET: Set(*static_cast<const GuildCliMemberView*>(data)); return true;
    case GUILD_MEMBER_MSG_LAST_SEEN: UpdateLastSeen(false); return true;
    case UI_MSG_GUILD_RANK_CHANGED: UpdateEnabled(); break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = ROW_MARGINS;
        *answer = 0;
        return true;
    case FRAME_MSG_MOVED:
        // The tooltip opens towards the screen's wider side.
        if (PtIsInLeftHalf(m_frameId))
            FrameUpdateTooltip(m_frameId, FRAME_TIP_LOWER | FRAME_TIP_RIGHT, FRAME_TIP_UPPER | FRAME_TIP_LEFT, Vec2{0, 0});
        else
            FrameUpdateTooltip(m_frameId, FRAME_TIP_LOWER | FRAME_TIP_LEFT, FRAME_TIP_UPPER | FRAME_TIP_RIGHT, Vec2{0, 0});
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        if (mouse.button == 0 && mouse.buttonState && (mouse.doubleClick & 1))
            Whisper();
        break;
    }
    // Button 4 of the confirmation drops the pending option, button 6 issues it. The exchange
    // clears m_option before Issue runs, so a repeated notification finds zero and issues nothing
    // twice.
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == GUILD_MEMBER_CHILD_MENU && note.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL)
            FillMenu();
        else if (note.childCode == GUILD_MEMBER_CHILD_MENU && note.notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN)
            OnChosen(uint32_t(note.value));
        else if (note.childCode == GUILD_MEMBER_CHILD_CONFIRM && note.notifyId == DLGMSG_NOTIFY_BUTTON_4)
            m_option = 0;
        else if (note.childCode == GUILD_MEMBER_CHILD_CONFIRM && note.notifyId == DLGMSG_NOTIFY_BUTTON_6 && m_option)
            Issue(std::exchange(m_option, 0u));
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildMemberProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildMember>(hdr, data, result);
}
