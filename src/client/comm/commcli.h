// The communication client: the one road by which chat lines leave the client (game message 98),
// the one place through which any module prints a line into the chat windows, and the ring of
// the last lines sent, one of which the game server may ask to pass on to the login server
// (game message 261, commmsg.h). Its state is process-wide, used on the thread that pumps the
// main event context.
#pragma once

#include <cstdint>

// Characters of a chat line's text field, the terminator included.
const uint32_t COMM_LINE_CHARS = 138;
// Lines the ring keeps.
const uint32_t COMM_SENT_LINES = 16;
// Chat channel types of the printed lines.
const uint32_t COMM_TYPES = 15;

// UI message of a printed line; its payload is a CommChatPrint, valid during the broadcast.
const uint32_t UI_MSG_CHAT_PRINT = 0x1000007e;

struct CommChatPrint {
    uint32_t commType;
    const wchar_t* text;  // coded, player names resolved
};

// Keeps a whole copy of the chat line `text` (its first character the channel code) in the ring,
// then sends it with `target` (the agent a slash command concerns, else 0) as game message 98,
// cut to 137 characters. False when no game connection takes it.
bool CommCliSend(const wchar_t* text, uint32_t target);

// Publishes the coded text `codedText` on chat channel `commType` (below COMM_TYPES), its
// player-id parameters replaced by the players' names.
void CommCliPrint(uint32_t commType, const wchar_t* codedText);

// Passes the sent line of ring slot `index` on to the login server; nothing for an index past the
// ring or an empty slot, or without a login link.
void CommCliForwardSentLine(uint32_t index);

// Game message 261: the game server asks for the sent line of slot `index`.
void CommCliOnForwardRequest(uint32_t index);

// Empties the ring and starts it again at slot 0: a game map was left.
void CommCliResetSentLines();

// Empties the ring, keeping the slot the next line goes to: the chat's state was reset.
void CommCliFreeSentLines();

// The string id the chat shows for the server status `code`, 0 for a code without one.
uint32_t CommCliGetStatusTextId(uint32_t code);

// For tests: the line in ring slot `index`, null when empty.
const wchar_t* CommCliTestGetSentLine(uint32_t index);
