// The guild alliance page: the guilds of the own guild's alliance by their relation to it (the
// leader, the members, the guilds invited), the leading guild's emblem behind them, incoming
// alliance invitations, and the buttons with which the alliance leader removes guilds or withdraws
// invitations, a guild leader leaves the alliance, and the player travels to a guild's hall.
// Page 3 of the guild window.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Relations of a guild to the alliance.
const uint32_t GUILD_RELATION_INVITED = 1;
const uint32_t GUILD_RELATION_MEMBER = 2;
const uint32_t GUILD_RELATION_LEADER = 3;
const uint32_t GUILD_RELATIONS = 4;

// Children of the page.
const uint32_t GUILD_ALLIANCE_CHILD_LIST = 0;
const uint32_t GUILD_ALLIANCE_CHILD_TABARD = 1;
const uint32_t GUILD_ALLIANCE_CHILD_INVITES = 2;  // while there are alliance invitations
const uint32_t GUILD_ALLIANCE_CHILD_REMOVE = 3;
const uint32_t GUILD_ALLIANCE_CHILD_LEAVE = 4;
const uint32_t GUILD_ALLIANCE_CHILD_HALL_EXIT = 5;  // only on a guild hall map other than the own guild's
const uint32_t GUILD_ALLIANCE_CHILD_WITHDRAW = 6;
const uint32_t GUILD_ALLIANCE_CHILD_TRAVEL = 7;     // only outside world 1
const uint32_t GUILD_ALLIANCE_CHILD_CONFIRM = 8;

// Children of the list (a view whose page holds the categories, code = relation) and of a category
// (its rows, code = guild index).
const uint32_t GUILD_ALLIANCE_LIST_CHILD_VIEW = 0;
const uint32_t GUILD_ALLIANCE_CATEGORY_CHILD_HEADER = 0;
const uint32_t GUILD_ALLIANCE_CATEGORY_CHILD_EDITOR = 1;  // invited guilds, for the alliance leader
const uint32_t GUILD_ALLIANCE_CATEGORY_CHILD_ROWS = 2;
const uint32_t GUILD_ALLIANCE_CATEGORY_CHILD_INFO = 3;    // invited guilds

uint32_t GuildAllianceProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GuildAllianceListProc(const FrameMsgHdr* hdr, void* data, void* result);
// A category of one relation (create parameter, by value); a row of one alliance entry.
uint32_t GuildAllianceCategoryProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GuildAllianceMemberProc(const FrameMsgHdr* hdr, void* data, void* result);
