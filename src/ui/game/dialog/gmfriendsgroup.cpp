// A group of the friends window and the group table (gmfriendsint.h): its header, its add box and
// its entries, and the actions chosen on them.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frinput.h"
#include "engine/net/services/gamename.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmfriends.h"
#include "ui/game/dialog/gmfriendsint.h"
#include "ui/game/gmchat.h"
#include "ui/uictledit.h"
#include "ui/uictlgroupheader.h"

namespace {

// Rows are indexed by group number, so their order must match the box categories below. The flags
// decode by the GM_FRIENDS_FLAG bits: 0x6D is whisper, remove, ignore, rename and the add-friend
// box; 0x2C is remove, ignore and rename; 0xB2 is befriend, the second remove, rename and the
// add-to-ignore box; 0x0B is whisper, befriend and ignore.
const GmFriendsGroupDef FRIENDS_GROUPS[GM_FRIENDS_GROUPS] = {
    {486, 0x6D}, {487, 0x2C}, {488, 0xB2}, {59771, 0x0B}, {59772, 0x0B},
};
// The category of a name typed into a group's box, by group.
const uint32_t FRIENDS_BOX_CATEGORIES[GM_FRIENDS_GROUPS] = {1, 1, 2, 3, 4};

const uint32_t FRIEND_STATUS_OFFLINE = 0;
// One bit for each group: with five groups this is 0x1F.
const uint32_t FRIENDS_ALL_GROUPS_OPEN = (1u << GM_FRIENDS_GROUPS) - 1;

const uint32_t FRIENDS_BOX_STYLE = 0x92E000;
const uint32_t TEXT_ADD_FRIEND_HINT = 497;
const uint32_t TEXT_ADD_IGNORED_HINT = 498;
const uint32_t FRIENDS_RENAME_STYLE = 0x30;

// Which groups are open, bit g for group g; it outlives every window.
uint32_t s_openGroups = FRIENDS_ALL_GROUPS_OPEN;

// The entries sort by friend name, A-Z taken as a-z; each entry keeps its name in its user data.
uint32_t CompareEntries(uint32_t frameA, uint32_t frameB) {
    const wchar_t* nameA = reinterpret_cast<const wchar_t*>(FrameGetUserData(frameA));
    const wchar_t* nameB = reinterpret_cast<const wchar_t*>(FrameGetUserData(frameB));
    // True only when A's name sorts after B's, so two equal names answer false whichever way round
    // they are asked.
    return StrCmpI(nameA, nameB) > 0;
}

// One group, built as a frame list inside a frame list: the outer one holds the header, the add
// boxes and the inner list, and the inner one holds the entries under their friend ids. Messages
// from the window change entries and boxes, while notifications from the items come up through
// OnItemsNotify. What shows is decided in Refresh, so a change to the entries, the box room or the
// open state has to end there.
class FriendsGroup : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        // The number travels in the pointer value itself. It must be stored first, because Def()
        // and the open state below are looked up by it.
        m_group = uint32_t(uintptr_t(createParam));
        ASSERT_MSG(m_group < GM_FRIENDS_GROUPS, "group < GM_FRIENDS_GROUPS");
        FrameCreate(m_frameId, 0, GM_FRIENDS_GROUP_CHILD_ITEMS, CtlFrameListProc, nullptr, nullptr);
        const uint32_t header = CtlFrameListAddItem(Items(), 0, GM_FRIENDS_GROUP_ITEM_HEADER, UiCtlGroupHeaderProc,
                                                    const_cast<wchar_t*>(TextEncode(Def().header)));
        // The open set outlives the window, so a new header has to be told the state its group was
        // left in.
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN,
                         reinterpret_cast<void*>(uintptr_t(GmFriendsGroupIsOpen(m_group))), nullptr);
        // The table decides which boxes exist: 0x6D has bit 0x40 and gets this one, 0xB2 has bit
        // 0x80 and gets the next, 0x2C and 0x0B get neither.
        if (Def().flags & GM_FRIENDS_FLAG_ADD_FRIEND)
            CreateBox(GM_FRIENDS_GROUP_ITEM_ADD_FRIEND, TEXT_ADD_FRIEND_HINT);
        if (Def().flags & GM_FRIENDS_FLAG_ADD_IGNORED)
            CreateBox(GM_FRIENDS_GROUP_ITEM_ADD_IGNORED, TEXT_ADD_IGNORED_HINT);
        const uint32_t entries = CtlFrameListAddItem(Items(), 0, GM_FRIENDS_GROUP_ITEM_ENTRIES, CtlFrameListProc,
                                                     nullptr);
        CtlFrameListSetSortHandler(entries, CompareEntries);
        // Nothing is listed yet, so at this point a group without an enabled box hides itself
        // until its first entry comes.
        Refresh();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case GM_FRIENDS_GROUP_MSG_ADD: Add(*static_cast<const FriendEntry*>(data)); return true;
        case GM_FRIENDS_GROUP_MSG_ENABLE_BOXES:
            // The pointer is only a flag here and is never read through; the value is kept so that
            // a later reset of the boxes can apply it again.
            m_boxRoom = data != nullptr;
            EnableBoxes();
            return true;
        case GM_FRIENDS_GROUP_MSG_REMOVE: Remove(uint32_t(uintptr_t(data))); return true;
        case GM_FRIENDS_GROUP_MSG_RESET_BOXES: ResetBoxes(data != nullptr); return true;
        case FRAME_MSG_NOTIFY: OnItemsNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        default: return GmDlgFillAnswer(m_frameId, GM_FRIENDS_GROUP_CHILD_ITEMS, hdr, data, answer);
        }
    }

private:
    const GmFriendsGroupDef& Def() const { return FRIENDS_GROUPS[m_group]; }
    uint32_t Items() const { return FrameGetChild(m_frameId, GM_FRIENDS_GROUP_CHILD_ITEMS); }
    // Answers 0 for an item the group does not have, which ForEachBox relies on to skip missing
    // boxes.
    uint32_t Item(uint32_t code) const { return CtlFrameListGetItemFrameId(Items(), code); }
    uint32_t Entries() const { return Item(GM_FRIENDS_GROUP_ITEM_ENTRIES); }

    void CreateBox(uint32_t code, uint32_t hint) {
        const uint32_t box = CtlFrameListAddItem(Items(), FRIENDS_BOX_STYLE, code, UiCtlEditProc, nullptr);
        CtlEditSetHint(box, TextEncode(hint));
        CtlEditSetMaxCharCount(box, FRIEND_NAME_CHARS);
    }

    // Runs `body` on the boxes this group really has; for a group with neither add flag it does
    // nothing.
    template <class Body>
    void ForEachBox(Body body) const {
        for (uint32_t code : {GM_FRIENDS_GROUP_ITEM_ADD_FRIEND, GM_FRIENDS_GROUP_ITEM_ADD_IGNORED}) {
            if (const uint32_t box = Item(code))
                body(box);
        }
    }

    // A box stays off while its list is full, whatever else opens it.
    void EnableBoxes() {
        ForEachBox([this](uint32_t box) { FrameEnable(box, m_boxRoom); });
        // A box is visible only while enabled, so switching it must be followed by a new look at
        // what shows.
        Refresh();
    }

    // Ends the wait that OnBoxNotify starts when it disables a box. Without `clear` the typed name
    // stays in the box; in both cases the box opens again only if there is room.
    void ResetBoxes(bool clear) {
        if (clear) {
            ForEachBox([](uint32_t box) {
                CtlEditSetText(box, L"");
                DropFocus(box);
            });
        }
        EnableBoxes();
    }

    static void DropFocus(uint32_t box) {
        // Only a box that holds the focus gives it up, so focus that lies elsewhere is left alone.
        if (FrameHasFocus(box))
            FrameSetFocus(0);
    }

    void Add(const FriendEntry& entry) {
        // A second report of an entry replaces the first.
        if (CtlFrameListGetItemFrameId(Entries(), entry.id))
            CtlFrameListRemoveItem(Entries(), entry.id);
        // A local is enough, as the entry frame reads this record only while it is being created.
        GmFriendsEntryCreate create = {&entry, m_group};
        CtlFrameListAddItem(Entries(), 0, entry.id, GmFriendsEntryProc, &create);
        Refresh();
    }

    void Remove(uint32_t id) {
        // An id this group does not list is ignored, so the sender need not know which group holds
        // the entry.
        if (!CtlFrameListGetItemFrameId(Entries(), id))
            return;
        CtlFrameListRemoveItem(Entries(), id);
        Refresh();
    }

    // Items but the header show while enabled and the group is open; the group shows while it has
    // entries or a box that takes a name.
    void Refresh() const {
        const bool open = GmFriendsGroupIsOpen(m_group);
        bool boxOn = false;
        ForEachBox([&](uint32_t box) {
            // Counted whether or not the group is open: a closed group with a usable box keeps its
            // header on screen and can be opened again.
            boxOn |= FrameIsEnabled(box);
            CtlFrameListShowItem(Items(), FrameGetChildCode(box), open && FrameIsEnabled(box));
        });
        CtlFrameListShowItem(Items(), GM_FRIENDS_GROUP_ITEM_ENTRIES, open && FrameIsEnabled(Entries()));
        // A group with flags 0x2C has no box, so it disappears with its last entry; one with an
        // enabled box stays even when empty.
        FrameShow(m_frameId, !CtlFrameListIsEmpty(Entries()) || boxOn);
    }

    // Each list wraps the notification of its item in one of its own, with the inner record's
    // address as the value. An entry's action is therefore unwrapped twice: the outer list's
    // record, then the inner list's, then the entry's own, whose child code is the friend id.
    void OnItemsNotify(const FrameNotifyRecord& note) {
        if (note.childCode != GM_FRIENDS_GROUP_CHILD_ITEMS || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        const FrameNotifyRecord& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        switch (item.childCode) {
        case GM_FRIENDS_GROUP_ITEM_HEADER:
            if (item.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN)
                SetOpen(item.value != 0);
            break;
        case GM_FRIENDS_GROUP_ITEM_ADD_FRIEND:
        case GM_FRIENDS_GROUP_ITEM_ADD_IGNORED: OnBoxNotify(item); break;
        case GM_FRIENDS_GROUP_ITEM_ENTRIES:
            if (item.notifyId == CTL_FRAMELIST_NOTIFY_ITEM)
                OnEntryNotify(*reinterpret_cast<const FrameNotifyRecord*>(item.value));
            break;
        default: break;
        }
    }

    void SetOpen(bool open) {
        const uint32_t bit = 1u << m_group;
        // Touches this group's bit alone: closing group 2 takes 0x1F to 0x1B, and opening it again
        // restores 0x1F.
        s_openGroups = open ? s_openGroups | bit : s_openGroups & ~bit;
        Refresh();
    }

    void OnBoxNotify(const FrameNotifyRecord& item) {
        const uint32_t box = item.childId;
        // Escape empties the box and leaves it, Tab leaves it with the text kept, and only Enter
        // goes on to send the name.
        if (item.notifyId == CTLEDIT_NOTIFY_ESCAPE)
            CtlEditSetText(box, L"");
        if (item.notifyId == CTLEDIT_NOTIFY_ESCAPE || item.notifyId == CTLEDIT_NOTIFY_TAB)
            DropFocus(box);
        if (item.notifyId != CTLEDIT_NOTIFY_ENTER)
            return;
        wchar_t name[FRIEND_NAME_CHARS] = {};
        CtlEditGetText(box, name, FRIEND_NAME_CHARS);
        GameNameNormalize(name);
        // Checked after normalising, so text that normalises to nothing sends no request and the
        // box stays enabled.
        if (!name[0])
            return;
        // Off before the request: a category kept in the client answers at once, and that answer
        // must find the box waiting to be opened again.
        FrameEnable(box, false);
        // The value points at the local buffer, so the receiver must use or copy the name before
        // it returns.
        FrameNotify(m_frameId, GM_FRIENDS_GROUP_NOTIFY_ADD, reinterpret_cast<uintptr_t>(name), nullptr);
    }

    void OnEntryNotify(const FrameNotifyRecord& entryNote) {
        if (entryNote.notifyId != GM_FRIENDS_ENTRY_NOTIFY_ACTION)
            return;
        const uint32_t action = uint32_t(entryNote.value);
        // The range test has to come first: action 6 would otherwise test bit 0x40, the add-friend
        // box flag, and pass for flags 0x6D. The second test refuses an action that this group's
        // row does not offer.
        if (action > GM_FRIENDS_ACTION_RENAME || !(Def().flags & (1u << action)))
            return;
        // The entry may go with the action: nothing of it is read afterwards.
        const uint32_t id = entryNote.childCode;
        const FriendEntry* entry = FriendCliGetData(id);
        switch (action) {
        case GM_FRIENDS_ACTION_WHISPER: Whisper(*entry); break;
        case GM_FRIENDS_ACTION_BEFRIEND: FriendCliSetCategory(id, FRIEND_CATEGORY_FRIENDS); break;
        // Both removals make the same request; they differ only in which rows offer them, bit 2 in
        // the first two groups and bit 4 in the third.
        case GM_FRIENDS_ACTION_REMOVE:
        case GM_FRIENDS_ACTION_REMOVE_TOO: FriendCliRemove(id); break;
        case GM_FRIENDS_ACTION_IGNORE: FriendCliSetCategory(id, FRIEND_CATEGORY_IGNORED); break;
        case GM_FRIENDS_ACTION_RENAME: OpenRename(*entry); break;
        default: break;
        }
    }

    static void Whisper(const FriendEntry& entry) {
        if (!entry.characterName[0]) {
            LogMsg(GM_FRIENDS_WARNING, "GmFriends: a whisper to a friend without character name is skipped");
            return;
        }
        FrameBroadcast(UI_MSG_START_WHISPER, const_cast<wchar_t*>(entry.characterName), 0);
    }

    void OpenRename(const FriendEntry& entry) {
        // The dialog has a fixed child code, so an earlier one is destroyed first and at most one
        // is open in the group.
        if (const uint32_t old = FrameGetChild(m_frameId, GM_FRIENDS_GROUP_CHILD_RENAME))
            FrameDestroy(old);
        FrameCreate(m_frameId, FRIENDS_RENAME_STYLE, GM_FRIENDS_GROUP_CHILD_RENAME, GmFriendRenameProc,
                    const_cast<FriendEntry*>(&entry), nullptr);
    }

    uint32_t m_group = 0;
    // Whether the category can take another name; true until the window says otherwise.
    bool m_boxRoom = true;
};

}  // namespace

const GmFriendsGroupDef& GmFriendsGroupGetDef(uint32_t group) {
    ASSERT_MSG(group < GM_FRIENDS_GROUPS, "group < GM_FRIENDS_GROUPS");
    return FRIENDS_GROUPS[group];
}

// Friends are split over two groups by status, so a change of status alone can move an entry to
// another group. The other categories ignore the status.
uint32_t GmFriendsGroupOf(const FriendEntry& entry) {
    switch (entry.category) {
    case FRIEND_CATEGORY_FRIENDS:
        return entry.status == FRIEND_STATUS_OFFLINE || entry.status == FRIEND_STATUS_NONE ? GM_FRIENDS_GROUP_OFFLINE
                                                                                     : GM_FRIENDS_GROUP_ONLINE;
    case FRIEND_CATEGORY_IGNORED: return GM_FRIENDS_GROUP_IGNORED;
    case 3: return GM_FRIENDS_GROUP_LOCAL_3;
    case 4: return GM_FRIENDS_GROUP_LOCAL_4;
    // One past the last group: callers must test for it before using the answer as an index, since
    // the table lookups here assert a smaller number.
    default: return GM_FRIENDS_GROUPS;
    }
}

// Several groups may share a category: groups 0 and 1 both answer 1, while group 4 answers 4.
uint32_t GmFriendsGroupCategory(uint32_t group) {
    ASSERT_MSG(group < GM_FRIENDS_GROUPS, "group < GM_FRIENDS_GROUPS");
    return FRIENDS_BOX_CATEGORIES[group];
}

bool GmFriendsGroupIsOpen(uint32_t group) {
    // With 0x1B stored, group 2 gives 0x1B >> 2 = 6, whose low bit is 0, so it is closed.
    return (s_openGroups >> group) & 1;
}

uint32_t GmFriendsGroupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<FriendsGroup>(hdr, data, result);
}
