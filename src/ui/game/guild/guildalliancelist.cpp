// The list of the alliance page (guildalliance.h): one category per relation, the leader first, and
// one selected guild across them.
#include "base/rtl/log.h"
#include "client/guild/guildcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "ui/game/guild/guildalliance.h"
#include "ui/game/guild/guildallianceint.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"

namespace {

// The scroll view fills the list.
const uint32_t ALLIANCE_VIEW_STYLE = 0x20000 | FRAME_STYLE_FILL_PARENT;

// Puts A after B when its user data is larger. MakeCategory() stores the complement of the
// relation there, and ~3 < ~2 < ~1, so the order is leader, members, invited.
uint32_t CompareRelations(uint32_t frameA, uint32_t frameB) {
    return FrameGetUserData(frameA) > FrameGetUserData(frameB);
}

// Creates a category when its first guild arrives and drops it when the last one goes, apart from
// the invited one while it is kept. Each category has its own row list with its own selection, so
// this class makes them act as one: a selection in one clears the others, and the page hears a
// single guild index.
class GuildAllianceList : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    // The frame list is the page inside the scroll view, so this is valid only after OnCreate()
    // has made the view.
    uint32_t Categories() const { return CtlViewGetPageFrame(FrameGetChild(m_frameId, GUILD_ALLIANCE_LIST_CHILD_VIEW)); }
    uint32_t Category(uint32_t relation) const { return CtlFrameListGetItemFrameId(Categories(), relation); }
    uint32_t MakeCategory(uint32_t relation);
    void RemoveIfEmpty(uint32_t relation);
    void Add(const GuildCliAllianceEntry& entry);
    void Remove(uint32_t guild);
    void Clear();
    void SetKeepInvited(bool keep);
    uint32_t SelectFirst();
    void Select(uint32_t relation, uint32_t guild);

    // Guild index of the one selected row across all categories, 0 for none.
    uint32_t m_selectedGuild = 0;
    // While set, the invited category exists even without a guild in it.
    bool m_keepInvited = false;
};

void GuildAllianceList::OnCreate(void*) {
    // Makes the view build a frame list as its page, which will hold the categories.
    CtlViewChild list = {0, CtlFrameListSelectProc, nullptr};
    uint32_t view = FrameCreate(m_frameId, ALLIANCE_VIEW_STYLE, GUILD_ALLIANCE_LIST_CHILD_VIEW, UiCtlViewProc, &list, nullptr);
    FramePushClass(view, UiCtlBorderProc, 0);
    CtlFrameListSetSortHandler(Categories(), CompareRelations);
}

uint32_t GuildAllianceList::MakeCategory(uint32_t relation) {
    if (uint32_t category = Category(relation))
        return category;
    uint32_t category = CtlFrameListAddItem(Categories(), 0, relation, GuildAllianceCategoryProc,
                                            reinterpret_cast<void*>(uintptr_t(relation)));
    // The complement puts the highest relation first.
    FrameSetUserData(category, ~uintptr_t(relation));
    // Sorting has to wait until the user data is set, since the comparison reads nothing else.
    CtlFrameListSort(Categories());
    return category;
}

void GuildAllianceList::RemoveIfEmpty(uint32_t relation) {
    uint32_t category = Category(relation), empty = 0;
    // The keep flag protects only the invited category; the others go as soon as they are empty.
    if (!category || (relation == GUILD_RELATION_INVITED && m_keepInvited))
        return;
    FrameSendMessage(category, GUILD_ALLIANCE_CATEGORY_MSG_IS_EMPTY, nullptr, &empty);
    if (empty)
        CtlFrameListRemoveItem(Categories(), relation);
}

void GuildAllianceList::Add(const GuildCliAllianceEntry& entry) {
    // The server decides the relation, and an entry of a guild without a record has no name to show.
    if (entry.allianceRank < GUILD_RELATION_INVITED || entry.allianceRank >= GUILD_RELATIONS || !entry.guildIndex ||
        !GuildCliGuildGetName(entry.guildIndex) || !GuildCliGuildGetTag(entry.guildIndex)) {
        LogMsg(2, "Guild alliance: guild %u of relation %u not shown", entry.guildIndex, entry.allianceRank);
        return;
    }
    // An entry shown again replaces its row, wherever it stood.
    Remove(entry.guildIndex);
    // The category is looked up only after Remove(), which may just have dropped it. When an
    // invited guild joins, its row leaves category 1, that category goes if empty and not kept,
    // and the row is made anew in category 2.
    FrameSendMessage(MakeCategory(entry.allianceRank), GUILD_ALLIANCE_CATEGORY_MSG_ADD,
                     const_cast<GuildCliAllianceEntry*>(&entry), nullptr);
}

// Add() removes a guild before it inserts it, so at most one category holds it and the search can
// stop at the first hit. A guild that is nowhere changes nothing.
void GuildAllianceList::Remove(uint32_t guild) {
    for (uint32_t relation = GUILD_RELATION_INVITED; relation < GUILD_RELATIONS; ++relation) {
        uint32_t category = Category(relation), removed = 0;
        if (!category)
            continue;
        FrameSendMessage(category, GUILD_ALLIANCE_CATEGORY_MSG_REMOVE, reinterpret_cast<void*>(uintptr_t(guild)), &removed);
        if (!removed)
            continue;
        // Removing the selected guild leaves nothing selected, and the page is told with 0. This
        // also happens when Add() replaces the row of the selected guild.
        if (guild == m_selectedGuild) {
            m_selectedGuild = 0;
            CtlFrameListClearSelection(Categories());
            FrameNotify(m_frameId, GUILD_ALLIANCE_LIST_NOTIFY_SELECTION, 0, nullptr);
        }
        RemoveIfEmpty(relation);
        return;
    }
}

void GuildAllianceList::Clear() {
    m_selectedGuild = 0;
    CtlFrameListClear(Categories());
    // Clearing took the kept invited category too, so applying the flag again brings it back
    // empty.
    SetKeepInvited(m_keepInvited);
}

// Turning the flag off removes the invited category only if no guild is in it.
void GuildAllianceList::SetKeepInvited(bool keep) {
    m_keepInvited = keep;
    if (keep)
        MakeCategory(GUILD_RELATION_INVITED);
    else
        RemoveIfEmpty(GUILD_RELATION_INVITED);
}

// The first shown category selects its first row, and that choice comes back through the
// notifications to Select(), which sets m_selectedGuild. The return value is therefore the member
// and not the category's answer. Without a category the member is returned unchanged.
uint32_t GuildAllianceList::SelectFirst() {
    uint32_t category = 0, relation = 0;
    CtlFrameListGetShownItemRelative(Categories(), CTL_FRAMELIST_FIRST, 0, &category, &relation);
    uint32_t guild = 0;
    if (category)
        FrameSendMessage(category, GUILD_ALLIANCE_CATEGORY_MSG_SELECT_FIRST, nullptr, &guild);
    return m_selectedGuild;
}

void GuildAllianceList::Select(uint32_t relation, uint32_t guild) {
    // Skips the category the selection came from, or the row just chosen would be cleared again.
    for (uint32_t other = GUILD_RELATION_INVITED; other < GUILD_RELATIONS; ++other) {
        if (uint32_t category = Category(other); category && other != relation)
            FrameSendMessage(category, GUILD_ALLIANCE_CATEGORY_MSG_CLEAR_SELECTION, nullptr, nullptr);
    }
    // The outer list has a selection of its own, which follows the category that holds the
    // selected row.
    if (guild)
        CtlFrameListSelect(Categories(), relation);
    else
        CtlFrameListClearSelection(Categories());
    // Stored before the notification, so the state is already current when the page reacts.
    m_selectedGuild = guild;
    FrameNotify(m_frameId, GUILD_ALLIANCE_LIST_NOTIFY_SELECTION, guild, nullptr);
}

bool GuildAllianceList::OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) {
    switch (hdr->msgId) {
    case GUILD_ALLIANCE_LIST_MSG_ADD: Add(*static_cast<const GuildCliAllianceEntry*>(data)); return true;
    case GUILD_ALLIANCE_LIST_MSG_REMOVE: Remove(uint32_t(uintptr_t(data))); return true;
    case GUILD_ALLIANCE_LIST_MSG_CLEAR: Clear(); return true;
    // The flag travels in the data pointer itself: non-null means keep, and it is never
    // dereferenced.
    case GUILD_ALLIANCE_LIST_MSG_KEEP_INVITED: SetKeepInvited(data != nullptr); return true;
    case GUILD_ALLIANCE_LIST_MSG_SELECT_FIRST: *static_cast<uint32_t*>(result) = SelectFirst(); return true;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode != GUILD_ALLIANCE_LIST_CHILD_VIEW || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            break;
        // The view passes on what its frame list reports, and the value points to the category's
        // own record. The child code in that record is the relation, and for a selection its value
        // is the guild index.
        const auto& inner = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (inner.notifyId == GUILD_ALLIANCE_CATEGORY_NOTIFY_DOUBLE_CLICK)
            FrameNotify(m_frameId, GUILD_ALLIANCE_LIST_NOTIFY_DOUBLE_CLICK, 0, nullptr);
        else if (inner.notifyId == GUILD_ALLIANCE_CATEGORY_NOTIFY_SELECTED)
            Select(inner.childCode, uint32_t(inner.value));
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildAllianceListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildAllianceList>(hdr, data, result);
}
