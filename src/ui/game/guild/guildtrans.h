// The guild transaction manager: every change the player asks for in the guild window is numbered,
// handed to the guild client and remembered until the client reports its result
// (UI_MSG_GUILD_TRANSACTION_RESULT), which is then told to the player: a chat line on success, a
// message dialog on failure. The guild window creates and ends the manager and passes it the results; the guild pages
// issue through it and keep the returned number while it is pending.
#pragma once

#include <cstdint>

#include "client/guild/guildcli.h"

// The transaction types; the member requests carry the number of the game message they send, as
// the guild client names them.
enum GuildTransType : uint32_t {
    GUILD_TRANS_NONE = 0,
    GUILD_TRANS_REQUEST_177 = 1,            // operand: member name
    GUILD_TRANS_REQUEST_178 = 2,            // operand: member name
    GUILD_TRANS_LEAVE_AS_LEADER = 3,        // no operand
    GUILD_TRANS_ACCEPT_INVITE = 4,          // operand: invitation index (alliance or guest)
    GUILD_TRANS_ACCEPT_MEMBERSHIP = 5,      // operand: invitation index (member)
    GUILD_TRANS_INVITE_ALLIANCE = 6,        // operand: guild name
    GUILD_TRANS_DECLINE_INVITE = 7,         // operand: invitation index (alliance or guest)
    GUILD_TRANS_DECLINE_MEMBERSHIP = 8,     // operand: invitation index (member)
    GUILD_TRANS_INVITE_GUEST = 9,           // operand: player name
    GUILD_TRANS_INVITE_MEMBER = 10,         // operand: player name
    GUILD_TRANS_REQUEST_182 = 11,           // operand: member name
    GUILD_TRANS_ALLIANCE_REMOVE = 12,       // operand: guild index
    GUILD_TRANS_REQUEST_184 = 13,           // operand: member name
    GUILD_TRANS_LEAVE_ALLIANCE = 14,        // no operand
    GUILD_TRANS_LEAVE_GUILD = 15,           // no operand
    GUILD_TRANS_REQUEST_187 = 16,           // operand: member name
    GUILD_TRANS_CANCEL_ALLIANCE_INVITE = 17,  // operand: guild name
    GUILD_TRANS_CANCEL_MEMBER_INVITE = 18,    // operand: member name
    GUILD_TRANSACTIONS
};

// What a transaction acts on: a name (members, players, guilds) or an index (invitations, guilds),
// as its type takes.
struct GuildTransOperand {
    const wchar_t* name;
    uint32_t index;
};

// Makes the one manager: ids start at 1, nothing pending. A second one is a fatal assertion.
void GuildTransMgrCreate();
// Ends the manager; pending transactions are dropped without telling the player.
void GuildTransMgrDestroy();

// Issues a transaction of `type` on `operand` (null for the types without one), remembering `name`
// (null: none; at most 32 characters kept) for the texts. Answers its id while it is pending, or 0
// when the guild client refused it at once (the player has then been told).
uint32_t GuildTransMgrIssue(GuildTransType type, const GuildTransOperand* operand, const wchar_t* name);

// The guild client's result `code` for transaction `id`: tells the player and forgets it. An id
// that is not pending is ignored.
void GuildTransMgrComplete(uint32_t id, uint32_t code);
