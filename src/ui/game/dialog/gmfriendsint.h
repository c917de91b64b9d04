// The friends window's parts (gmfriends.h): its groups, their entries, the status header and the
// rename dialog, and the group table they share.
#pragma once

#include <cstdint>

#include "client/friend/friendcli.h"
#include "engine/frame/frame.h"

// The log level of the server data the window skips.
const int GM_FRIENDS_WARNING = 2;

// Group flags: bits 0 to 5 offer the entry actions of the same number (bit 0 also makes a double
// click whisper and sets the name's text style); the group has the add-friend box; the
// add-to-ignore box.
const uint32_t GM_FRIENDS_FLAG_ACTIONS = 0x3F;
const uint32_t GM_FRIENDS_FLAG_WHISPER = 0x01;
const uint32_t GM_FRIENDS_FLAG_ADD_FRIEND = 0x40;
const uint32_t GM_FRIENDS_FLAG_ADD_IGNORED = 0x80;

enum GmFriendsAction : uint32_t {
    GM_FRIENDS_ACTION_WHISPER,
    GM_FRIENDS_ACTION_BEFRIEND,
    GM_FRIENDS_ACTION_REMOVE,
    GM_FRIENDS_ACTION_IGNORE,
    GM_FRIENDS_ACTION_REMOVE_TOO,
    GM_FRIENDS_ACTION_RENAME,
};

// The add boxes stay enabled while their category holds fewer than these.
const uint32_t GM_FRIENDS_MAX_FRIENDS = 100;
const uint32_t GM_FRIENDS_MAX_IGNORED = 20;

// Messages to a group.
const uint32_t GM_FRIENDS_GROUP_MSG_ADD = 70;            // data: const FriendEntry*
const uint32_t GM_FRIENDS_GROUP_MSG_ENABLE_BOXES = 71;   // data: flag
const uint32_t GM_FRIENDS_GROUP_MSG_REMOVE = 72;         // data: the friend id
const uint32_t GM_FRIENDS_GROUP_MSG_RESET_BOXES = 73;    // data: flag, empty them too
// A group's notification: a normalised name typed into one of its boxes (value: the text).
const uint32_t GM_FRIENDS_GROUP_NOTIFY_ADD = 6;
// An entry's notification: the action chosen (value: GmFriendsAction).
const uint32_t GM_FRIENDS_ENTRY_NOTIFY_ACTION = 6;

struct GmFriendsGroupDef {
    uint32_t header;  // string id
    uint32_t flags;
};

// The group table, by group number.
const GmFriendsGroupDef& GmFriendsGroupGetDef(uint32_t group);
// The group that shows `entry`, GM_FRIENDS_GROUPS for a category no group shows.
uint32_t GmFriendsGroupOf(const FriendEntry& entry);
// The category a name typed into a group's box goes to.
uint32_t GmFriendsGroupCategory(uint32_t group);

// Whether group `group` is open: one set for the whole run, all open at first.
bool GmFriendsGroupIsOpen(uint32_t group);

struct GmFriendsEntryCreate {
    const FriendEntry* entry;  // read at creation only
    uint32_t group;
};

// A group; the create parameter is the group number.
uint32_t GmFriendsGroupProc(const FrameMsgHdr* hdr, void* data, void* result);
// An entry of a group's list; the create parameter is a GmFriendsEntryCreate.
uint32_t GmFriendsEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
// The status header: the player's name and the own-status choice.
uint32_t GmFriendsStatusProc(const FrameMsgHdr* hdr, void* data, void* result);
// The rename dialog; the create parameter is the FriendEntry, copied at creation.
uint32_t GmFriendRenameProc(const FrameMsgHdr* hdr, void* data, void* result);
