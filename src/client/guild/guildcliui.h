// The UI messages the guild client posts. Pointers in a payload point at the client's own
// records, valid for the message's handling only.
#pragma once

#include <cstdint>

// An alliance entry is shown {GuildCliAllianceEntry*}, or went {guild index}; the alliance was
// emptied.
const uint32_t UI_MSG_GUILD_ALLIANCE_ENTRY_ADDED = 0x100000C6;
const uint32_t UI_MSG_GUILD_ALLIANCE_ENTRY_REMOVED = 0x100000C7;
const uint32_t UI_MSG_GUILD_ALLIANCE_CLEARED = 0x100000C8;
// The own guild became known: {name*, tag*, the 28 emblem bytes inline}.
const uint32_t UI_MSG_GUILD_PLAYER_GUILD = 0x100000C9;
// The guild state was reset or the player left the guild.
const uint32_t UI_MSG_GUILD_CHANGED = 0x100000CA;
const uint32_t UI_MSG_GUILD_TERRITORIES_READY = 0x100000CB;
const uint32_t UI_MSG_GUILD_READY = 0x100000CC;
const uint32_t UI_MSG_GUILD_RANK_CHANGED = 0x100000CD;     // {rank}
const uint32_t UI_MSG_GUILD_RECORD_FULL = 0x100000CE;      // GuildCliUiRecord
const uint32_t UI_MSG_GUILD_RECORD = 0x100000CF;           // GuildCliUiRecord
const uint32_t UI_MSG_GUILD_STATUS_C_CHANGED = 0x100000D0;  // {value}
const uint32_t UI_MSG_GUILD_EVENT_ADDED = 0x100000D1;      // {event*}
const uint32_t UI_MSG_GUILD_FACTION_CHANGED = 0x100000D2;  // {faction, points}
const uint32_t UI_MSG_GUILD_INVITE_ADDED = 0x100000D3;     // {GuildCliInvite*}
const uint32_t UI_MSG_GUILD_INVITE_REMOVED = 0x100000D4;   // {freed slot}
const uint32_t UI_MSG_GUILD_LEVEL_CHANGED = 0x100000D5;    // {guild index, level}
const uint32_t UI_MSG_GUILD_MEMBER_ADDED = 0x100000D6;     // {GuildCliMemberView*}
const uint32_t UI_MSG_GUILD_MEMBER_REMOVED = 0x100000D7;   // {member index}
const uint32_t UI_MSG_GUILD_MEMBER_UPDATED = 0x100000D8;   // GuildCliUiMemberUpdated
const uint32_t UI_MSG_GUILD_HALL_CHANGED = 0x100000D9;     // {map}
const uint32_t UI_MSG_GUILD_MOTD_CHANGED = 0x100000DA;     // {message*, author*}
const uint32_t UI_MSG_GUILD_STATUS_A_CHANGED = 0x100000DB;  // {value}
const uint32_t UI_MSG_GUILD_STATUS_B_CHANGED = 0x100000DC;  // {value}
// The result of a guild request {transaction, result code}: 0 success, 25 the rank is too low, 17
// no such invitation; the server's codes otherwise.
const uint32_t UI_MSG_GUILD_TRANSACTION_RESULT = 0x100000DD;
const uint32_t GUILD_RESULT_SUCCESS = 0;
// The guild window, tabard preview and character doll read the own guild again.
const uint32_t UI_MSG_GUILD_REFRESH = 0x100000DE;
