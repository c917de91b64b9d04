// The guild roster: the guild's members in categories by guild status with their online and total
// counts, each member with an online or last-seen line and a menu of what the player's rank allows;
// officers also find the invite editors for members and guests here. Page 0 of the guild window.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Guild statuses, which are also the ranks of the local player.
const uint32_t GUILD_STATUS_INVITED = 1;
const uint32_t GUILD_STATUS_GUEST = 2;
const uint32_t GUILD_STATUS_MEMBER = 3;
const uint32_t GUILD_STATUS_OFFICER = 4;
const uint32_t GUILD_STATUS_LEADER = 5;
const uint32_t GUILD_STATUSES = 6;

// Children of the roster page.
const uint32_t GUILD_ROSTER_CHILD_MEMBERS = 0;  // the member list
const uint32_t GUILD_ROSTER_CHILD_TABARD = 1;

// Children of the member list; its view's page holds the categories, code = status.
const uint32_t GUILD_MEMBER_LIST_CHILD_VIEW = 0;

// Children of a member category; its row list holds the members, code = member index.
const uint32_t GUILD_MEMBER_CATEGORY_CHILD_HEADER = 0;
const uint32_t GUILD_MEMBER_CATEGORY_CHILD_EDITOR = 1;  // statuses 1 and 2, officers only
const uint32_t GUILD_MEMBER_CATEGORY_CHILD_ROWS = 2;
const uint32_t GUILD_MEMBER_CATEGORY_CHILD_INFO = 3;    // statuses 1 and 2

// Children of a member row.
const uint32_t GUILD_MEMBER_CHILD_MENU = 0;
const uint32_t GUILD_MEMBER_CHILD_NAME = 1;
const uint32_t GUILD_MEMBER_CHILD_LAST_SEEN = 2;  // not for status 1
const uint32_t GUILD_MEMBER_CHILD_CONFIRM = 3;

// The roster page.
uint32_t GuildRosterProc(const FrameMsgHdr* hdr, void* data, void* result);
// The list of categories; the category of one status (create parameter, by value); the row of one
// member (create parameter: the guild client's member record).
uint32_t GuildMemberListProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GuildMemberCategoryProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GuildMemberProc(const FrameMsgHdr* hdr, void* data, void* result);
