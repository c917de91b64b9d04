// The member list of the guild roster (guildroster.h): one category per guild status in use, and
// one selected member across them.
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "ui/game/guild/guildroster.h"
#include "ui/game/guild/guildrosterint.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"

namespace {

// The scroll view fills the list.
const uint32_t MEMBERS_VIEW_STYLE = 0x20000 | FRAME_STYLE_FILL_PARENT;
// Categories from the top: leader, officers, members, invited, guests.
const uint32_t SORT_KEYS[GUILD_STATUSES] = {0, 3, 4, 2, 1, 0};

// Answers 1 when A has the larger key from SORT_KEYS and 0 otherwise, equal keys included: 3
// against 1 gives 1, 1 against 3 gives 0. MakeCategory stores the key as the category's user data,
// so it has to be set before the list is sorted.
uint32_t CompareCategories(uint32_t frameA, uint32_t frameB) {
    return FrameGetUserData(frameA) > FrameGetUserData(frameB);
}

// Routes each member to the category frame of its rank and keeps the one selection that spans the
// categories. Categories are made on demand by MakeCategory and dropped again by RemoveIfEmpty;
// the rows belong to the category frames, which are reached only by messages. A row's selection
// comes back as a notification, passes through OnCategoriesNotify to Select, and is reported to
// the parent from there.
class GuildMemberList : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    // The frame list is the page inside the scroll view, so this works only after OnCreate has
    // made the view.
    uint32_t Categories() const { return CtlViewGetPageFrame(FrameGetChild(m_frameId, GUILD_MEMBER_LIST_CHILD_VIEW)); }
    // The status serves as the item code in the frame list; 0 means that the status has no
    // category at present.
    uint32_t Category(uint32_t status) const { return CtlFrameListGetItemFrameId(Categories(), status); }
    uint32_t MakeCategory(uint32_t status);
    // Officers keep the invited and guest categories even without rows; for other players an empty
    // category goes.
    bool IsKeptWhenEmpty(uint32_t status) const {
        return m_officer && (status == GUILD_STATUS_INVITED || status == GUILD_STATUS_GUEST);
    }
    void RemoveIfEmpty(uint32_t status);
    void Add(const GuildCliMemberView& member, uint32_t categoryMsg);
    void Remove(uint32_t memberId);
    void Update(const GuildCliMemberView& member);
    void SetOfficer(bool officer);
    void Broadcast(uint32_t categoryMsg);
    void Clear();
    uint32_t SelectFirst();
    void Select(uint32_t status, uint32_t memberId);
    void OnCategoriesNotify(const FrameNotifyRecord& note);

    // Id of the selected member, 0 for no selection.
    uint32_t m_selectedMemberId = 0;
    bool m_officer = false;
};

void GuildMemberList::OnCreate(void*) {
    // The content of the view is a frame list with selection, and its items are the categories.
    CtlViewChild list = {0, CtlFrameListSelectProc, nullptr};
    uint32_t view = FrameCreate(m_frameId, MEMBERS_VIEW_STYLE, GUILD_MEMBER_LIST_CHILD_VIEW, UiCtlViewProc, &list, nullptr);
    FramePushClass(view, UiCtlBorderProc, 0);
    // Has to follow the creation of the view, because Categories() looks the list up through it,
    // and precede the first sort in MakeCategory.
    CtlFrameListSetSortHandler(Categories(), CompareCategories);
}

// Returns the category of the status and creates it if needed, so callers need not check first.
// The status indexes SORT_KEYS and must be below GUILD_STATUSES.
uint32_t GuildMemberList::MakeCategory(uint32_t status) {
    if (uint32_t category = Category(status))
        return category;
    // The status goes in twice: as the item code, by which Category() finds the frame again, and
    // as the creation parameter of the category.
    uint32_t category = CtlFrameListAddItem(Categories(), 0, status, GuildMemberCategoryProc,
                                            reinterpret_cast<void*>(uintptr_t(status)));
    // The key must be in place before the sort below, since CompareCategories reads it from the
    // frame.
    FrameSetUserData(category, SORT_KEYS[status]);
    CtlFrameListSort(Categories());
    return category;
}

void GuildMemberList::RemoveIfEmpty(uint32_t status) {
    uint32_t category = Category(status);
    if (!category || IsKeptWhenEmpty(status))
        return;
    // Starts at 0, so a category that gives no answer is taken as filled and stays.
    uint32_t empty = 0;
    FrameSendMessage(category, GUILD_MEMBER_CATEGORY_MSG_IS_EMPTY, nullptr, &empty);
    if (empty)
        CtlFrameListRemoveItem(Categories(), status);
}

// The caller picks the category message, the plain or the quiet add. A member that may not be
// shown is dropped before MakeCategory, so it leaves no empty category behind.
void GuildMemberList::Add(const GuildCliMemberView& member, uint32_t categoryMsg) {
    if (!GuildMemberIsShowable(member, "guild roster add"))
        return;
    FrameSendMessage(MakeCategory(member.rank), categoryMsg, const_cast<GuildCliMemberView*>(&member), nullptr);
}

// Only the id is known here, not the status, so the categories are asked in turn until one reports
// that it removed the row.
void GuildMemberList::Remove(uint32_t memberId) {
    for (uint32_t status = GUILD_STATUS_INVITED; status < GUILD_STATUSES; ++status) {
        uint32_t category = Category(status), removed = 0;
        if (!category)
            continue;
        FrameSendMessage(category, GUILD_MEMBER_CATEGORY_MSG_REMOVE, reinterpret_cast<void*>(uintptr_t(memberId)), &removed);
        if (!removed)
            continue;
        // The removed member was the selected one: the stored id is reset first, then the list's
        // mark, and the parent is told with member id 0.
        if (memberId == m_selectedMemberId) {
            m_selectedMemberId = 0;
            CtlFrameListClearSelection(Categories());
            FrameNotify(m_frameId, GUILD_MEMBER_LIST_NOTIFY_SELECTION, 0, nullptr);
        }
        // Comes after the row is gone, as the category is asked whether it is empty.
        RemoveIfEmpty(status);
        return;
    }
}

// Tries the category of the member's present rank first. If that one is absent or does not hold
// the member, the row is taken out wherever it is and added anew.
void GuildMemberList::Update(const GuildCliMemberView& member) {
    // A member that can no longer be shown loses the row it may still have.
    if (!GuildMemberIsShowable(member, "guild roster update")) {
        Remove(member.index);
        return;
    }
    uint32_t updated = 0;
    if (uint32_t category = Category(member.rank))
        FrameSendMessage(category, GUILD_MEMBER_CATEGORY_MSG_UPDATE, const_cast<GuildCliMemberView*>(&member), &updated);
    if (updated)
        return;
    // The status changed: the member moves to the category of its new status.
    Remove(member.index);
    // Also reached by a member that had no row yet. If the moved member was selected, Remove has
    // dropped the selection, and Add does not restore it.
    Add(member, GUILD_MEMBER_CATEGORY_MSG_ADD);
}

void GuildMemberList::SetOfficer(bool officer) {
    // Set before the loop, because RemoveIfEmpty asks IsKeptWhenEmpty, which would still hold the
    // empty categories under the old value.
    m_officer = officer;
    for (uint32_t status : {GUILD_STATUS_INVITED, GUILD_STATUS_GUEST}) {
        if (officer)
            MakeCategory(status);
        else
            RemoveIfEmpty(status);
    }
}

void GuildMemberList::Broadcast(uint32_t categoryMsg) {
    for (uint32_t status = GUILD_STATUS_INVITED; status < GUILD_STATUSES; ++status) {
        if (uint32_t category = Category(status))
            FrameSendMessage(category, categoryMsg, nullptr, nullptr);
    }
}

void GuildMemberList::Clear() {
    // Reset without a selection notification from here, unlike in Remove.
    m_selectedMemberId = 0;
    CtlFrameListClear(Categories());
    // The clearing took the invited and guest categories too; for an officer this makes them
    // again, for others it finds nothing to remove.
    SetOfficer(m_officer);
}

// Returns the list's own selection, which Select writes on a category's notification, and not the
// category's direct answer. With no category shown, the selection is returned as it stands.
uint32_t GuildMemberList::SelectFirst() {
    uint32_t category = 0, status = 0, memberId = 0;
    CtlFrameListGetShownItemRelative(Categories(), CTL_FRAMELIST_FIRST, 0, &category, &status);
    if (category)
        FrameSendMessage(category, GUILD_MEMBER_CATEGORY_MSG_SELECT_FIRST, nullptr, &memberId);
    return m_selectedMemberId;
}

// The category deselected in the list clears its rows (its message 70 is the list's deselection).
void GuildMemberList::Select(uint32_t status, uint32_t memberId) {
    // Id 0 means that nothing is selected, so the list's mark is cleared instead of moved to the
    // category.
    if (memberId)
        CtlFrameListSelect(Categories(), status);
    else
        CtlFrameListClearSelection(Categories());
    m_selectedMemberId = memberId;
    FrameNotify(m_frameId, GUILD_MEMBER_LIST_NOTIFY_SELECTION, memberId, nullptr);
}

// A category's notification arrives wrapped: the outer record comes from the view, and its value
// points to the record the category sent.
void GuildMemberList::OnCategoriesNotify(const FrameNotifyRecord& note) {
    if (note.childCode != GUILD_MEMBER_LIST_CHILD_VIEW || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
        return;
    const auto& inner = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
    // The double click is passed on without a member id. For a selection, the inner child code is
    // the category's status and the value the member id.
    if (inner.notifyId == GUILD_MEMBER_CATEGORY_NOTIFY_DOUBLE_CLICK)
        FrameNotify(m_frameId, GUILD_MEMBER_LIST_NOTIFY_DOUBLE_CLICK, 0, nullptr);
    else if (inner.notifyId == GUILD_MEMBER_CATEGORY_NOTIFY_SELECTED)
        Select(inner.childCode, uint32_t(inner.value));
}

bool GuildMemberList::OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) {
    switch (hdr->msgId) {
    case GUILD_MEMBER_LIST_MSG_ADD:
        Add(*static_cast<const GuildCliMemberView*>(data), GUILD_MEMBER_CATEGORY_MSG_ADD);
        return true;
    // Meant for filling in bulk: GuildRoster adds its members this way and then sends
    // GUILD_MEMBER_LIST_MSG_TITLES once.
    case GUILD_MEMBER_LIST_MSG_ADD_QUIET:
        Add(*static_cast<const GuildCliMemberView*>(data), GUILD_MEMBER_CATEGORY_MSG_ADD_QUIET);
        return true;
    case GUILD_MEMBER_LIST_MSG_TITLES: Broadcast(GUILD_MEMBER_CATEGORY_MSG_TITLE); return true;
    // The pointer itself holds the id and is not dereferenced.
    case GUILD_MEMBER_LIST_MSG_REMOVE: Remove(uint32_t(uintptr_t(data))); return true;
    case GUILD_MEMBER_LIST_MSG_UPDATE: Update(*static_cast<const GuildCliMemberView*>(data)); return true;
    case GUILD_MEMBER_LIST_MSG_CLEAR:
        Clear();
        return true;
    // The pointer is a flag: non-null means officer.
    case GUILD_MEMBER_LIST_MSG_OFFICER: SetOfficer(data != nullptr); return true;
    // The sender must supply room for a uint32_t as the result.
    case GUILD_MEMBER_LIST_MSG_SELECT_FIRST:
        *static_cast<uint32_t*>(result) = SelectFirst();
        return true;
    case GUILD_MEMBER_LIST_MSG_LAST_SEEN: Broadcast(GUILD_MEMBER_CATEGORY_MSG_LAST_SEEN); return true;
    case FRAME_MSG_NOTIFY:
        OnCategoriesNotify(*static_cast<const FrameNotifyRecord*>(data));
        return false;
    default: return false;
    }
}

}  // namespace

uint32_t GuildMemberListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildMemberList>(hdr, data, result);
}
