// The friends window: the friend client's table in five groups (friends online, friends offline,
// ignored, and the two categories kept only in the client), the player's own online status, the
// boxes that add people by name, and each entry's actions (whisper, befriend, ignore, remove,
// rename). The in-game view opens it as one of its floating dialogs; it holds no friend data of
// its own and follows the friend client's UI messages.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the window: the list panel while the login session is ready, else the prompt to
// sign in again.
const uint32_t GM_FRIENDS_CHILD_LIST = 0;
const uint32_t GM_FRIENDS_CHILD_REAUTH = 1;

// The list panel's scroll view; its page is a frame list of the status header and the groups.
const uint32_t GM_FRIENDS_LIST_CHILD_VIEW = 0;
const uint32_t GM_FRIENDS_ITEM_STATUS = 1;
// Group g is the page's item GM_FRIENDS_ITEM_GROUP_FIRST + g.
const uint32_t GM_FRIENDS_ITEM_GROUP_FIRST = 2;
const uint32_t GM_FRIENDS_GROUPS = 5;

enum GmFriendsGroup : uint32_t {
    GM_FRIENDS_GROUP_ONLINE,
    GM_FRIENDS_GROUP_OFFLINE,
    GM_FRIENDS_GROUP_IGNORED,
    GM_FRIENDS_GROUP_LOCAL_3,
    GM_FRIENDS_GROUP_LOCAL_4,
};

// A group's child 0 is a frame list of these items; child 5 is its rename dialog while open.
const uint32_t GM_FRIENDS_GROUP_CHILD_ITEMS = 0;
const uint32_t GM_FRIENDS_GROUP_CHILD_RENAME = 5;
const uint32_t GM_FRIENDS_GROUP_ITEM_ADD_FRIEND = 1;
const uint32_t GM_FRIENDS_GROUP_ITEM_ADD_IGNORED = 2;
const uint32_t GM_FRIENDS_GROUP_ITEM_ENTRIES = 3;  // its items' codes are the entries' friend ids
const uint32_t GM_FRIENDS_GROUP_ITEM_HEADER = 4;

// Children of an entry.
const uint32_t GM_FRIENDS_ENTRY_CHILD_ACTIONS = 0;
const uint32_t GM_FRIENDS_ENTRY_CHILD_NAME = 1;
const uint32_t GM_FRIENDS_ENTRY_CHILD_STATUS = 2;

// Children of the status header.
const uint32_t GM_FRIENDS_STATUS_CHILD_NAME = 0;
const uint32_t GM_FRIENDS_STATUS_CHILD_LABEL = 1;
const uint32_t GM_FRIENDS_STATUS_CHILD_LIST = 2;

// Children of the rename dialog.
enum GmFriendRenameChild : uint32_t {
    GM_FRIEND_RENAME_CHILD_OK,
    GM_FRIEND_RENAME_CHILD_CANCEL,
    GM_FRIEND_RENAME_CHILD_OLD_LABEL,
    GM_FRIEND_RENAME_CHILD_OLD_NAME,
    GM_FRIEND_RENAME_CHILD_NEW_LABEL,
    GM_FRIEND_RENAME_CHILD_NEW_NAME,
    GM_FRIEND_RENAME_CHILD_WARNING,
};

// The window's class; it reads no create parameter. One window exists at a time.
uint32_t GmFriendsProc(const FrameMsgHdr* hdr, void* data, void* result);
// The list panel's class; it reads no create parameter.
uint32_t GmFriendsListProc(const FrameMsgHdr* hdr, void* data, void* result);
