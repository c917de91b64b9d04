// The communication client: the one road by which chat lines leave the client, and the chat
// messages of the game server (commmsg.h). The in-game chat line hands it finished lines.
//
// Interim: only the sender is built; what the server sends is logged.
#pragma once

#include <cstdint>

// Characters of a chat line's text field: at most one less travel.
const uint32_t COMM_LINE_CHARS = 138;

// Sends the chat line `text`, its first character the channel code, with `target` (the agent
// a slash command concerns, else 0) as game message 98 on the game connection. Text beyond 137
// characters is cut. False when no game connection takes it.
bool CommCliSend(const wchar_t* text, uint32_t target);

// Takes the message `record` of the game server. Interim: logs the message and its fields at
// debug level.
void CommCliReceive(const void* record);
