// A category of the alliance page (guildalliance.h): the guilds of one relation to the alliance.
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildalliance.h"
#include "ui/game/guild/guildallianceint.h"
#include "ui/game/guild/guildcontext.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uictlgroupheader.h"

namespace {

const uint32_t ALLIANCE_ROWS_STYLE = 0x200;
const uint32_t ALLIANCE_INFO_STYLE = 0x300;
const uint32_t ALLIANCE_INFO_TEXT_FLAGS = 16;
const uint32_t GUILD_LEVEL_EMBLEM = 20;

// Indexed by relation: 1 gives 506, 2 gives 505 and 3 gives 504. Slot 0 is a filler, since
// relations start at 1.
const uint32_t RELATION_TITLES[GUILD_RELATIONS] = {0, 506, 505, 504};
const uint32_t TEXT_TITLE_COUNT = 33692;
// What the alliance leader and the others read about inviting guilds.
const uint32_t TEXT_LEADER_LEVEL_TOO_LOW = 33165;
const uint32_t TEXT_LEADER_NO_FACTION = 33162;
const uint32_t TEXT_LEADER_INVITE = 514;
const uint32_t TEXT_NOT_LEADER = 33164;

// Answers non-zero when row A belongs after row B, which sorts by name in ascending order. The
// guild is found through the row's child code, which is the guild index Add() gave it. With a name
// missing on either side the answer is 0 in both directions.
uint32_t CompareGuildRows(uint32_t frameA, uint32_t frameB) {
    const wchar_t* a = GuildCliGuildGetName(FrameGetChildCode(frameA));
    const wchar_t* b = GuildCliGuildGetName(FrameGetChildCode(frameB));
    // A guild without a name never sorts after another.
    return a && b && StrCmp(a, b) > 0;
}

// Shows a header above the rows of one relation. The list adds and removes guilds by message,
// while clicks go the other way: the row list notifies the category, which passes them on to the
// list. The invited category alone also has an info text and, when the own guild may invite, an
// editor, and it alone subscribes to the messages that can change them.
class GuildAllianceCategory : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Rows() const { return Child(GUILD_ALLIANCE_CATEGORY_CHILD_ROWS); }
    void UpdateTitle();
    void UpdateInfoAndEditor();
    void Add(const GuildCliAllianceEntry& entry);
    bool Remove(uint32_t guild);
    void OnRowsNotify(const FrameNotifyRecord& note);

    // Number of rows, kept in step by Add() and Remove() and read only for the title. Changing the
    // row list elsewhere would make the title wrong.
    uint32_t m_count = 0;
    uint32_t m_relation = 0;
};

void GuildAllianceCategory::OnCreate(void* createParam) {
    m_relation = uint32_t(uintptr_t(createParam));
    // The relation indexes RELATION_TITLES and is the key of the saved closed state, so it must be
    // 1 to 3.
    ASSERT_MSG(m_relation >= GUILD_RELATION_INVITED && m_relation < GUILD_RELATIONS, "msg.createParam");
    FrameCreate(m_frameId, 0, GUILD_ALLIANCE_CATEGORY_CHILD_HEADER, UiCtlGroupHeaderProc,
                const_cast<wchar_t*>(TextEncode(RELATION_TITLES[m_relation])), nullptr);
    FrameCreate(m_frameId, ALLIANCE_ROWS_STYLE, GUILD_ALLIANCE_CATEGORY_CHILD_ROWS, CtlFrameListSelectProc, nullptr, nullptr);
    // Set while the list is still empty, so the order applies from the first row.
    CtlFrameListSetSortHandler(Rows(), CompareGuildRows);
    // UpdateInfoAndEditor() writes to the info child, so the subscriptions that lead to it belong
    // in the same branch as that child.
    if (m_relation == GUILD_RELATION_INVITED) {
        uint32_t info = FrameCreate(m_frameId, ALLIANCE_INFO_STYLE, GUILD_ALLIANCE_CATEGORY_CHILD_INFO, CtlTextMlProc,
                                    nullptr, nullptr);
        FrameSendMessage(info, CTLTEXTML_MSG_SET_STYLE_FLAGS, reinterpret_cast<void*>(uintptr_t(ALLIANCE_INFO_TEXT_FLAGS)),
                         nullptr);
        for (uint32_t msgId : {UI_MSG_GUILD_ALLIANCE_ENTRY_ADDED, UI_MSG_GUILD_RANK_CHANGED, UI_MSG_GUILD_FACTION_CHANGED,
                               UI_MSG_GUILD_LEVEL_CHANGED})
            FrameSubscribe(m_frameId, msgId);
        // The subscribed messages report only later changes, so the first state has to be worked
        // out here.
        UpdateInfoAndEditor();
    }
    // Comes after the children are made, because a category that was left closed starts with its
    // rows hidden.
    GuildCategoryRestoreOpen(m_frameId, GuildContextGet()->closedRelations, m_relation);
    UpdateTitle();
}

// Adds the count only from two guilds on: with 0 or 1 the plain title stands, with 3 invited
// guilds the title 506 is set into text 33692 together with the number 3.
void GuildAllianceCategory::UpdateTitle() {
    uint32_t title = RELATION_TITLES[m_relation];
    const wchar_t* text = m_count > 1 ? TextEncodeArgs(TEXT_TITLE_COUNT, TEXT_PARAM_SEG1, TextEncode(title), TEXT_PARAM_NUM1,
                                                       m_count, TEXT_PARAM_END)
                                      : TextEncode(title);
    FrameSendMessage(Child(GUILD_ALLIANCE_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_SET_NAME,
                     const_cast<wchar_t*>(text), nullptr);
}

// The first unmet condition picks the text. A leader at level 19 reads that the level is too low,
// with or without a faction; at level 20 without a faction the faction text follows, and with one
// the invite text. An observer gets an empty text.
void GuildAllianceCategory::UpdateInfoAndEditor() {
    bool observer = MissionCliIsObserver();
    bool leader = GuildCliIsAllianceLeader() != 0;
    // Guild index 0 asks for the own guild, here and for the faction below.
    bool levelled = GuildCliGuildGetLevel(0) >= GUILD_LEVEL_EMBLEM;
    uint32_t faction = GUILD_FACTION_NONE, points = 0;
    GuildCliGuildGetFaction(0, &faction, &points);
    uint32_t text = TEXT_NOT_LEADER;
    if (leader)
        text = !levelled ? TEXT_LEADER_LEVEL_TOO_LOW : faction == GUILD_FACTION_NONE ? TEXT_LEADER_NO_FACTION : TEXT_LEADER_INVITE;
    FrameSendMessage(Child(GUILD_ALLIANCE_CATEGORY_CHILD_INFO), CTLTEXTML_MSG_SET_CODED_TEXT,
                     const_cast<wchar_t*>(observer ? L"" : TextEncode(text)), nullptr);
    // The editor needs the same conditions as the invite text and a player who does not just
    // observe, so text and editor have to be changed together.
    GuildCategorySetEditor(m_frameId, !observer && leader && levelled && faction != GUILD_FACTION_NONE,
                           GUILD_INVITE_KIND_ALLIANCE);
}

void GuildAllianceCategory::Add(const GuildCliAllianceEntry& entry) {
    // The guild index becomes the row's code, which Remove(), the sorting and the selection
    // notifications all rely on. There is no check for a second row of the same guild, as the list
    // removes the old one before it adds.
    CtlFrameListAddItem(Rows(), 0, entry.guildIndex, GuildAllianceMemberProc, const_cast<GuildCliAllianceEntry*>(&entry));
    ++m_count;
    UpdateTitle();
}

// Answers false for a guild it does not hold, so the list can ask one category after another. The
// check also keeps m_count from falling below the real number of rows.
bool GuildAllianceCategory::Remove(uint32_t guild) {
    if (!CtlFrameListGetItemFrameId(Rows(), guild))
        return false;
    CtlFrameListRemoveItem(Rows(), guild);
    --m_count;
    UpdateTitle();
    return true;
}

// A row's own notification arrives wrapped: the value of the outer record is a pointer to the
// inner one. A selection comes from the row list itself, and its value is the guild index.
void GuildAllianceCategory::OnRowsNotify(const FrameNotifyRecord& note) {
    if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
        if (reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId == GUILD_ALLIANCE_MEMBER_NOTIFY_DOUBLE_CLICK)
            FrameNotify(m_frameId, GUILD_ALLIANCE_CATEGORY_NOTIFY_DOUBLE_CLICK, 0, nullptr);
    } else if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
        FrameNotify(m_frameId, GUILD_ALLIANCE_CATEGORY_NOTIFY_SELECTED, note.value, nullptr);
    }
}

bool GuildAllianceCategory::OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) {
    // Shared layout handling gets the first look at each message, and what it answers never
    // reaches the switch.
    if (GuildCategoryAnswerLayout(m_frameId, hdr->msgId, data))
        return true;
    switch (hdr->msgId) {
    case GUILD_ALLIANCE_CATEGORY_MSG_CLEAR_SELECTION: CtlFrameListClearSelection(Rows()); return true;
    case GUILD_ALLIANCE_CATEGORY_MSG_ADD: Add(*static_cast<const GuildCliAllianceEntry*>(data)); return true;
    case GUILD_ALLIANCE_CATEGORY_MSG_IS_EMPTY: *static_cast<uint32_t*>(result) = CtlFrameListIsEmpty(Rows()); return true;
    case GUILD_ALLIANCE_CATEGORY_MSG_REMOVE:
        *static_cast<uint32_t*>(result) = Remove(uint32_t(uintptr_t(data)));
        return true;
    case GUILD_ALLIANCE_CATEGORY_MSG_SELECT_FIRST:
        *static_cast<uint32_t*>(result) = GuildListSelectFirst(Rows());
        return true;
    case UI_MSG_GUILD_ALLIANCE_ENTRY_ADDED:
    case UI_MSG_GUILD_RANK_CHANGED:
    case UI_MSG_GUILD_FACTION_CHANGED:
    case UI_MSG_GUILD_LEVEL_CHANGED: UpdateInfoAndEditor(); break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == GUILD_ALLIANCE_CATEGORY_CHILD_ROWS) {
            OnRowsNotify(note);
        } else if (note.childCode == GUILD_ALLIANCE_CATEGORY_CHILD_HEADER && note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN) {
            // Stores the new state in the guild context under this relation, where OnCreate()
            // finds it when the page is opened again.
            GuildCategoryOnHeader(m_frameId, note.value != 0, &GuildContextGet()->closedRelations, m_relation);
        }
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildAllianceCategoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildAllianceCategory>(hdr, data, result);
}
