// A member category of the guild roster (guildroster.h): the members of one guild status.
#include "base/rtl/assertion.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildcontext.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildroster.h"
#include "ui/game/guild/guildrosterint.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uictlgroupheader.h"

namespace {

// Groups the guild members of one status under a header with their counts and keeps their rows in
// a sorted list. The owner fills it by messages: Add, Remove and Update adjust the counts along
// with the rows, and UpdateTitle turns the counts into the header's text. The categories of
// invited members and guests also have an info text and an invitation editor, which follow the
// player's rank and the guild's level. Selections and double clicks go up to the owner as
// notifications, and the guild context remembers which categories are closed.
const uint32_t ROWS_STYLE = 0x200;
const uint32_t INFO_STYLE = 0x300;
const uint32_t INFO_TEXT_FLAGS = 16;

// Indexed by guild status, so the order must match the status numbers and a new status needs its
// entry here.
const uint32_t TITLE_TEXTS[GUILD_STATUSES] = {0, 35881, 36692, 36696, 36699, 36697};
const uint32_t TEXT_TITLE_WITH_TOTAL = 33692;
const uint32_t TEXT_TITLE_WITH_COUNTS = 35880;
// What officers and the others read about inviting members and guests.
const uint32_t TEXT_INVITED_NOT_OFFICER = 36693;
const uint32_t TEXT_INVITED = 516;
const uint32_t TEXT_GUESTS_NOT_OFFICER = 36694;
const uint32_t TEXT_GUESTS_NO_HALL = 36695;
const uint32_t TEXT_GUESTS = 515;

class GuildMemberCategory : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Rows() const { return Child(GUILD_MEMBER_CATEGORY_CHILD_ROWS); }
    // Decides at creation who gets the info child and the subscriptions. UpdateInfoAndEditor runs
    // only for these two statuses, which is why it may take anything but invited for guest.
    bool HasInvitations() const { return m_status == GUILD_STATUS_INVITED || m_status == GUILD_STATUS_GUEST; }
    void UpdateTitle();
    void UpdateInfoAndEditor();
    void Add(const GuildCliMemberView& member, bool title);
    bool Remove(uint32_t memberId);
    bool Update(const GuildCliMemberView& member);
    uint32_t RowOnline(uint32_t memberId) const;
    void OnRowsNotify(const FrameNotifyRecord& note) const;

    uint32_t m_countTotal = 0;
    // Must not exceed m_countTotal. Remove and Update correct it by the state that the row kept,
    // since the client's entry may have changed already.
    uint32_t m_countOnline = 0;
    uint32_t m_status = 0;
};

uint32_t CompareRows(uint32_t frameA, uint32_t frameB) {
    // A row's child code is the member's index, set in Add. Both members must still be known to
    // the client while the list sorts, so a row may not outlast its member into the next sort.
    const GuildCliMemberView* lhsMember = GuildCliGetMember(FrameGetChildCode(frameA));
    const GuildCliMemberView* rhsMember = GuildCliGetMember(FrameGetChildCode(frameB));
    ASSERT_MSG(lhsMember, "lhsMember");
    ASSERT_MSG(rhsMember, "rhsMember");
    return GuildMemberSort(*lhsMember, *rhsMember);
}

void GuildMemberCategory::OnCreate(void* createParam) {
    // The create parameter is the status number itself, not an address.
    m_status = uint32_t(uintptr_t(createParam));
    ASSERT_MSG(m_status >= GUILD_STATUS_INVITED && m_status < GUILD_STATUSES, "msg.createParam");
    FrameCreate(m_frameId, 0, GUILD_MEMBER_CATEGORY_CHILD_HEADER, UiCtlGroupHeaderProc,
                const_cast<wchar_t*>(TextEncode(TITLE_TEXTS[m_status])), nullptr);
    FrameCreate(m_frameId, ROWS_STYLE, GUILD_MEMBER_CATEGORY_CHILD_ROWS, CtlFrameListSelectProc, nullptr, nullptr);
    // The handler is set while the list is still empty, so the first row added is already placed
    // by it.
    CtlFrameListSetSortHandler(Rows(), CompareRows);
    if (HasInvitations()) {
        uint32_t info = FrameCreate(m_frameId, INFO_STYLE, GUILD_MEMBER_CATEGORY_CHILD_INFO, CtlTextMlProc, nullptr, nullptr);
        FrameSendMessage(info, CTLTEXTML_MSG_SET_STYLE_FLAGS, reinterpret_cast<void*>(uintptr_t(INFO_TEXT_FLAGS)), nullptr);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_RANK_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_LEVEL_CHANGED);
        // Needs the info child created above, as it writes the text into it.
        UpdateInfoAndEditor();
    }
    GuildCategoryRestoreOpen(m_frameId, GuildContextGet()->closedStatuses, m_status);
    // Both counts are still zero here, so the header starts with the plain title.
    UpdateTitle();
}

void GuildMemberCategory::UpdateTitle() {
    ASSERT_MSG(m_countOnline <= m_countTotal, "m_countOnline <= m_countTotal");
    uint32_t title = TITLE_TEXTS[m_status];
    const wchar_t* text = TextEncode(title);
    // Invited members are counted in total only. The other statuses except leader show two
    // numbers: with 3 of 12 members online, 3 and 12 are passed in that order. An empty category
    // and the leader's keep the plain title.
    if (m_countTotal && m_status == GUILD_STATUS_INVITED)
        text = TextEncodeArgs(TEXT_TITLE_WITH_TOTAL, TEXT_PARAM_SEG1, TextEncode(title), TEXT_PARAM_NUM1, m_countTotal,
                              TEXT_PARAM_END);
    else if (m_countTotal && m_status != GUILD_STATUS_LEADER)
        text = TextEncodeArgs(TEXT_TITLE_WITH_COUNTS, TEXT_PARAM_SEG1, TextEncode(title), TEXT_PARAM_NUM1, m_countOnline,
                              TEXT_PARAM_NUM2, m_countTotal, TEXT_PARAM_END);
    FrameSendMessage(Child(GUILD_MEMBER_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_SET_NAME,
                     const_cast<wchar_t*>(text), nullptr);
}

void GuildMemberCategory::UpdateInfoAndEditor() {
    bool observer = MissionCliIsObserver();
    uint32_t rank = GuildCliGetPlayerRank();
    bool hallLevel = GuildCliGuildGetLevel(0) >= GUILD_LEVEL_HALL;
    uint32_t text = 0;
    bool editor = false;
    if (m_status == GUILD_STATUS_INVITED) {
        // For invited members the rank alone decides; the guild's level plays no part.
        text = rank < GUILD_STATUS_OFFICER ? TEXT_INVITED_NOT_OFFICER : TEXT_INVITED;
        editor = rank > GUILD_STATUS_MEMBER;
    } else {
        // The rank is tested before the level, so a plain member reads the text about rank even if
        // the level is missing too. An officer below the hall level gets the text about the hall
        // and no editor.
        text = rank <= GUILD_STATUS_MEMBER ? TEXT_GUESTS_NOT_OFFICER : !hallLevel ? TEXT_GUESTS_NO_HALL : TEXT_GUESTS;
        editor = rank >= GUILD_STATUS_OFFICER && hallLevel;
    }
    uint32_t info = Child(GUILD_MEMBER_CATEGORY_CHILD_INFO);
    // An observer gets neither the text chosen above nor the editor, whatever the rank.
    FrameSendMessage(info, CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(observer ? L"" : TextEncode(text)), nullptr);
    GuildCategorySetEditor(m_frameId, editor && !observer,
                           m_status == GUILD_STATUS_INVITED ? GUILD_INVITE_KIND_MEMBER : GUILD_INVITE_KIND_GUEST);
}

void GuildMemberCategory::Add(const GuildCliMemberView& member, bool title) {
    // The member's index becomes the item's code, by which RowOnline, Remove, Update and
    // CompareRows find the row or the member again.
    CtlFrameListAddItem(Rows(), 0, member.index, GuildMemberProc, const_cast<GuildCliMemberView*>(&member));
    ++m_countTotal;
    if (member.onlineStatus)
        ++m_countOnline;
    // Many members can be added without rebuilding the header each time. After ADD_QUIET the
    // sender has to send the TITLE message, or the header keeps showing the old counts.
    if (title)
        UpdateTitle();
}

uint32_t GuildMemberCategory::RowOnline(uint32_t memberId) const {
    // Starts at zero, so a request that nobody answers reads as offline.
    uint32_t online = 0;
    FrameSendMessage(CtlFrameListGetItemFrameId(Rows(), memberId), GUILD_MEMBER_MSG_ONLINE_STATE, nullptr, &online);
    return online;
}

bool GuildMemberCategory::Remove(uint32_t memberId) {
    // False tells the sender that the member has no row in this category; the counts and the title
    // then stay as they were.
    if (!CtlFrameListGetItemFrameId(Rows(), memberId))
        return false;
    // Has to be asked before the row is removed, because the state lives in the row.
    bool wasOnline = RowOnline(memberId) != 0;
    CtlFrameListRemoveItem(Rows(), memberId);
    --m_countTotal;
    if (wasOnline)
        --m_countOnline;
    UpdateTitle();
    return true;
}

bool GuildMemberCategory::Update(const GuildCliMemberView& member) {
    uint32_t row = CtlFrameListGetItemFrameId(Rows(), member.index);
    if (!row)
        return false;
    // The old state must be read before the SET message overwrites it with the new one.
    bool wasOnline = RowOnline(member.index) != 0;
    FrameSendMessage(row, GUILD_MEMBER_MSG_SET, const_cast<GuildCliMemberView*>(&member), nullptr);
    // A new state or name can change the member's place in the order, so the row is placed again
    // after it has been updated.
    FrameSendMessage(Rows(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void*>(uintptr_t(member.index)), nullptr);
    bool online = member.onlineStatus != 0;
    // Only a change of state moves the count: from offline to online with 3 online gives 4, while
    // a switch between two online states leaves 3. The total stays, as no row comes or goes.
    if (online && !wasOnline)
        ++m_countOnline;
    else if (!online && wasOnline)
        --m_countOnline;
    UpdateTitle();
    return true;
}

// The category asks its list to be selected, then reports its row: the list keeps one selection
// across the categories.
void GuildMemberCategory::OnRowsNotify(const FrameNotifyRecord& note) const {
    if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
        // The value of an item notification is itself a pointer to the row's own record, so it is
        // unwrapped here. Of the row's notifications only the double click is passed on.
        if (reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId == GUILD_MEMBER_NOTIFY_DOUBLE_CLICK)
            FrameNotify(m_frameId, GUILD_MEMBER_CATEGORY_NOTIFY_DOUBLE_CLICK, 0, nullptr);
    } else if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
        // The owner may destroy this category while it handles the first notification. The id is
        // copied to a local because m_frameId would go with the object, and it is checked before
        // the second notification.
        uint32_t frameId = m_frameId;
        FrameNotify(frameId, CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME, 0, nullptr);
        if (FrameIsValid(frameId))
            FrameNotify(frameId, GUILD_MEMBER_CATEGORY_NOTIFY_SELECTED, note.value, nullptr);
    }
}

bool GuildMemberCategory::OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) {
    // Layout messages are offered to the shared category helper first; what it answers does not
    // reach the switch.
    if (GuildCategoryAnswerLayout(m_frameId, hdr->msgId, data))
        return true;
    switch (hdr->msgId) {
    case GUILD_MEMBER_CATEGORY_MSG_CLEAR_SELECTION:
        CtlFrameListClearSelection(Rows());
        return true;
    case GUILD_MEMBER_CATEGORY_MSG_IS_EMPTY: *static_cast<uint32_t*>(result) = CtlFrameListIsEmpty(Rows()); return true;
    case GUILD_MEMBER_CATEGORY_MSG_ADD: Add(*static_cast<const GuildCliMemberView*>(data), true); return true;
    case GUILD_MEMBER_CATEGORY_MSG_ADD_QUIET: Add(*static_cast<const GuildCliMemberView*>(data), false); return true;
    case GUILD_MEMBER_CATEGORY_MSG_TITLE: UpdateTitle(); return true;
    case GUILD_MEMBER_CATEGORY_MSG_REMOVE:
        *static_cast<uint32_t*>(result) = Remove(uint32_t(uintptr_t(data)));
        return true;
    case GUILD_MEMBER_CATEGORY_MSG_UPDATE:
        *static_cast<uint32_t*>(result) = Update(*static_cast<const GuildCliMemberView*>(data));
        return true;
    case GUILD_MEMBER_CATEGORY_MSG_SELECT_FIRST:
        *static_cast<uint32_t*>(result) = GuildListSelectFirst(Rows());
        return true;
    case GUILD_MEMBER_CATEGORY_MSG_LAST_SEEN:
        // Time passes without any update from the client, so each row is asked to refresh its own
        // text. The order of the rows and the header are not touched here.
        for (uint32_t row = FrameGetRelative(Rows(), FRAME_REL_FIRST_CHILD, 0); row;
             row = FrameGetRelative(Rows(), FRAME_REL_NEXT_SIBLING, row))
            FrameSendMessage(row, GUILD_MEMBER_MSG_LAST_SEEN, nullptr, nullptr);
        return true;
    case UI_MSG_GUILD_RANK_CHANGED:
    case UI_MSG_GUILD_LEVEL_CHANGED: UpdateInfoAndEditor(); break;
    case FRAME_MSG_NOTIFY: {
        // A click on the header hands over the address of closedStatuses together with this
        // status, the same record from which OnCreate restores the open state.
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == GUILD_MEMBER_CATEGORY_CHILD_ROWS)
            OnRowsNotify(note);
        else if (note.childCode == GUILD_MEMBER_CATEGORY_CHILD_HEADER &&
                 note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN)
            GuildCategoryOnHeader(m_frameId, note.value != 0, &GuildContextGet()->closedStatuses, m_status);
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildMemberCategoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildMemberCategory>(hdr, data, result);
}
