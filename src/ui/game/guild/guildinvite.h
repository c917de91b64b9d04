// Guild invitations: the lists of incoming invitations (to an alliance, as a guest, as a member) with
// their accept and decline buttons, one entry of such a list, the page that holds them, and the
// invite editor with which officers invite a guild, a guest or a member. The guild window, its
// alliance page and its roster embed them; every answer goes through the guild transactions.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Invitation kinds, which are also the invite editor's types.
const uint32_t GUILD_INVITE_KIND_ALLIANCE = 0;
const uint32_t GUILD_INVITE_KIND_GUEST = 1;
const uint32_t GUILD_INVITE_KIND_MEMBER = 2;

// Children of an invitation list.
const uint32_t GUILD_INVITE_LIST_CHILD_HEADER = 0;
const uint32_t GUILD_INVITE_LIST_CHILD_LIST = 1;  // a scroll view over the entries, code = invitation index
const uint32_t GUILD_INVITE_LIST_CHILD_ACCEPT = 2;
const uint32_t GUILD_INVITE_LIST_CHILD_DECLINE = 3;

// Children of an entry.
const uint32_t GUILD_INVITE_ENTRY_CHILD_GUILD = 0;
const uint32_t GUILD_INVITE_ENTRY_CHILD_INVITER = 1;
const uint32_t GUILD_INVITE_ENTRY_CHILD_TIME = 2;  // guest invitations only: the time left
const uint32_t GUILD_INVITE_ENTRY_CHILD_SELECT = 3;

// Children of the invite editor.
const uint32_t GUILD_INVITE_EDIT_CHILD_INVITE = 0;
const uint32_t GUILD_INVITE_EDIT_CHILD_NAME = 1;
const uint32_t GUILD_INVITE_EDIT_CHILD_GOLD = 2;  // only when the invitation costs gold
const uint32_t GUILD_INVITE_EDIT_CHILD_NO_GOLD = 3;
const uint32_t GUILD_INVITE_EDIT_CHILD_CONFIRM = 4;

// Children of the page of a player without a guild; a guild's page holds the guest list alone.
const uint32_t GUILD_INVITE_PAGE_CHILD_TITLE = 0;
const uint32_t GUILD_INVITE_PAGE_CHILD_TEXT = 1;
const uint32_t GUILD_INVITE_PAGE_CHILD_MEMBER = 2;
const uint32_t GUILD_INVITE_PAGE_CHILD_GUEST = 3;

// The list of the incoming invitations of one kind (create parameter, by value).
uint32_t GuildInviteListProc(const FrameMsgHdr* hdr, void* data, void* result);
// An entry of such a list (create parameter: the guild client's invitation record).
uint32_t GuildInviteEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
// The invitations page: the guest invitations, and for a player without a guild also the member
// invitations with the texts on founding one.
uint32_t GuildInvitePageProc(const FrameMsgHdr* hdr, void* data, void* result);
// The invite editor of one invitation kind (create parameter, by value, below 3).
uint32_t GuildInviteEditProc(const FrameMsgHdr* hdr, void* data, void* result);
