// The friends window and its list panel (gmfriends.h).
#include "ui/game/dialog/gmfriends.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gc.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmfriendsint.h"
#include "ui/uictlskins.h"
#include "ui/uireauth.h"

namespace {

// Two controls work together here. The outer window holds one child, either the list panel or the
// sign-in prompt, and swaps it when the login state changes. The panel builds a scrolled page with
// the status header and the groups, fills it from the friend client and then follows that client's
// messages by telling the groups to add or remove entries. Names typed into a group go to the
// friend client as requests, and the groups change when its messages come back.
const uint32_t FRIENDS_LIST_STYLE = 0x80;
const uint32_t FRIENDS_VIEW_STYLE = 0x20080;

// Raised in OnCreate and lowered in the destructor; OnCreate asserts that it is 0 before a window
// opens.
uint32_t s_instanceCount = 0;

class Friends : public CtlInstance {
public:
    ~Friends() override { --s_instanceCount; }

    void OnCreate(void*) override {
        ASSERT_MSG(!s_instanceCount, "!s_instanceCount");
        ++s_instanceCount;
        FrameSubscribe(m_frameId, FRAME_MSG_APP);
        CreateContent(GcIsLoggedIn());
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        if (hdr->msgId == FRAME_MSG_APP) {
            OnApp(*static_cast<const FrameMsgApp*>(data));
            return false;
        }
        // Whichever child exists fills the window, so the answer follows a swap without any stored
        // state.
        const uint32_t code = FrameGetChild(m_frameId, GM_FRIENDS_CHILD_LIST) ? GM_FRIENDS_CHILD_LIST
                                                                                : GM_FRIENDS_CHILD_REAUTH;
        return GmDlgFillAnswer(m_frameId, code, hdr, data, answer);
    }

private:
    void CreateContent(bool sessionReady) {
        if (sessionReady)
            FrameCreate(m_frameId, FRIENDS_LIST_STYLE, GM_FRIENDS_CHILD_LIST, GmFriendsListProc, nullptr, nullptr);
        else
            FrameCreate(m_frameId, 0, GM_FRIENDS_CHILD_REAUTH, UiReauthProc, nullptr, nullptr);
    }

    void OnApp(const FrameMsgApp& app) {
        // Application messages of other kinds arrive here as well and are dropped.
        if (app.sourceId || app.code != GC_EVENT_LOGIN_STATE)
            return;
        uint32_t ready = 0;
        // The size is tested before the copy: a record of 2 bytes is logged and the current
        // content stays.
        if (app.bytes < sizeof(ready) || !app.data) {
            LogMsg(GM_FRIENDS_WARNING, "GmFriends: a login state of %u bytes is ignored", app.bytes);
            return;
        }
        std::memcpy(&ready, app.data, sizeof(ready));
        // The old child must go first, so list and prompt do not exist side by side; OnMessage
        // would pick the list if they did. A repeated state also rebuilds the content.
        FrameDestroyChildren(m_frameId);
        CreateContent(ready != 0);
    }
};

// The list panel: places each entry in its group and keeps the add boxes to the limits.
class FriendsList : public CtlInstance {
public:
    void OnCreate(void*) override {
        CtlViewChild page = {0, CtlFrameListProc, nullptr};
        FrameCreate(m_frameId, FRIENDS_VIEW_STYLE, GM_FRIENDS_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        // Header and groups have to exist before the entries are placed, because Place sends to a
        // group's frame.
        CtlFrameListAddItem(Page(), 0, GM_FRIENDS_ITEM_STATUS, GmFriendsStatusProc, nullptr);
        for (uint32_t group = 0; group < GM_FRIENDS_GROUPS; ++group)
            CtlFrameListAddItem(Page(), 0, GM_FRIENDS_ITEM_GROUP_FIRST + group, GmFriendsGroupProc,
                                reinterpret_cast<void*>(uintptr_t(group)));
        // The enumeration starts at 0, advances the cursor itself and ends with null.
        uint32_t cursor = 0;
        while (const FriendEntry* entry = FriendCliEnum(&cursor))
            Place(*entry);
        // Runs once after the fill, since the limits depend on the whole table and not on single
        // entries.
        Settle();
        for (uint32_t msgId : {UI_MSG_FRIEND_ADDED, UI_MSG_FRIEND_REQUEST_FAILED, UI_MSG_FRIEND_REMOVED,
                               UI_MSG_FRIEND_CHANGED})
            FrameSubscribe(m_frameId, msgId);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case UI_MSG_FRIEND_ADDED: OnAdded(static_cast<const FriendEntry*>(data)); return false;
        case UI_MSG_FRIEND_REMOVED: OnRemoved(*static_cast<const uint32_t*>(data)); return false;
        case UI_MSG_FRIEND_CHANGED: OnChanged(*static_cast<const FriendChanged*>(data)); return false;
        // A refused request opens the boxes again without clearing them, so the typed name can be
        // corrected.
        case UI_MSG_FRIEND_REQUEST_FAILED: ResetBoxes(false); return false;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        default: return GmDlgFillAnswer(m_frameId, GM_FRIENDS_LIST_CHILD_VIEW, hdr, data, answer);
        }
    }

private:
    uint32_t Page() const { return CtlViewGetPageFrame(FrameGetChild(m_frameId, GM_FRIENDS_LIST_CHILD_VIEW)); }
    uint32_t Group(uint32_t group) const {
        // Group 2, for example, is page item 4.
        return CtlFrameListGetItemFrameId(Page(), GM_FRIENDS_ITEM_GROUP_FIRST + group);
    }

    void ToGroups(uint32_t msgId, uintptr_t value) const {
        // The value travels in the pointer itself, so a receiver must not read through it.
        for (uint32_t group = 0; group < GM_FRIENDS_GROUPS; ++group)
            FrameSendMessage(Group(group), msgId, reinterpret_cast<void*>(value), nullptr);
    }

    void Place(const FriendEntry& entry) const {
        // An entry whose group is out of range is left out of the list without a message.
        const uint32_t group = GmFriendsGroupOf(entry);
        if (group < GM_FRIENDS_GROUPS)
            FrameSendMessage(Group(group), GM_FRIENDS_GROUP_MSG_ADD, const_cast<FriendEntry*>(&entry), nullptr);
    }

    void ResetBoxes(bool clear) const { ToGroups(GM_FRIENDS_GROUP_MSG_RESET_BOXES, clear); }

    // The add boxes of a full list go off.
    void Settle() const {
        // The test is strict: at exactly the maximum there is no room left and the boxes go off.
        const bool friendsRoom = FriendCliGetCategoryCount(FRIEND_CATEGORY_FRIENDS) < GM_FRIENDS_MAX_FRIENDS;
        const bool ignoredRoom = FriendCliGetCategoryCount(FRIEND_CATEGORY_IGNORED) < GM_FRIENDS_MAX_IGNORED;
        for (uint32_t group = 0; group < GM_FRIENDS_GROUPS; ++group) {
            const uint32_t flags = GmFriendsGroupGetDef(group).flags;
            if (flags & GM_FRIENDS_FLAG_ADD_FRIEND)
                FrameSendMessage(Group(group), GM_FRIENDS_GROUP_MSG_ENABLE_BOXES,
                                 reinterpret_cast<void*>(uintptr_t(friendsRoom)), nullptr);
            if (flags & GM_FRIENDS_FLAG_ADD_IGNORED)
                FrameSendMessage(Group(group), GM_FRIENDS_GROUP_MSG_ENABLE_BOXES,
                                 reinterpret_cast<void*>(uintptr_t(ignoredRoom)), nullptr);
        }
    }

    // A box that waited for the server opens again with each change: the change may be its answer.
    void AfterChange() const {
        Settle();
        ResetBoxes(true);
    }

    void OnAdded(const FriendEntry* entry) const {
        if (!entry) {
            LogMsg(GM_FRIENDS_WARNING, "GmFriends: an added friend without entry is ignored");
            return;
        }
        Place(*entry);
        AfterChange();
    }

    void OnRemoved(uint32_t id) const {
        // The message carries just the id, not the group, so the removal goes to all of them.
        ToGroups(GM_FRIENDS_GROUP_MSG_REMOVE, id);
        AfterChange();
    }

    void OnChanged(const FriendChanged& changed) const {
        if (!changed.entry) {
            LogMsg(GM_FRIENDS_WARNING, "GmFriends: a changed friend without entry is ignored");
            return;
        }
        // Removed everywhere before it is placed, because the change may have moved it and its
        // former group is not known here. Without this a friend who went offline could stand in
        // both group 0 and group 1.
        ToGroups(GM_FRIENDS_GROUP_MSG_REMOVE, changed.entry->id);
        Place(*changed.entry);
        AfterChange();
    }

    // A name typed into a group's box: an entry of that name moves to the box's category.
    void OnNotify(const FrameNotifyRecord& note) const {
        if (note.childCode != GM_FRIENDS_LIST_CHILD_VIEW || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // The view passes on the frame list's notification, whose value points to the record of
        // the group item that sent it.
        const FrameNotifyRecord& inner = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        // Items below the first group are turned away before the subtraction: the status header is
        // item 1, and 1 - 2 would wrap to a huge group number.
        if (inner.notifyId != GM_FRIENDS_GROUP_NOTIFY_ADD || inner.childCode < GM_FRIENDS_ITEM_GROUP_FIRST)
            return;
        const uint32_t category = GmFriendsGroupCategory(inner.childCode - GM_FRIENDS_ITEM_GROUP_FIRST);
        const wchar_t* name = reinterpret_cast<const wchar_t*>(inner.value);
        // A known name is moved rather than added a second time. Neither branch touches the
        // groups; they follow once the friend client reports the change.
        if (const FriendEntry* existing = FriendCliFindByName(name))
            FriendCliSetCategory(existing->id, category);
        else
            FriendCliAdd(name, name, category);
    }
};

}  // namespace

uint32_t GmFriendsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<Friends>(hdr, data, result);
}

uint32_t GmFriendsListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<FriendsList>(hdr, data, result);
}
