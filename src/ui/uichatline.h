// The coded lines of the chat's UI messages, as the root keeps them in the chat client's log and
// the chat window's log shows them: a printed line as it stands, a server's message with the name
// it gives, a server's text with its sender and tag, a player's line with the player's name. The
// texts come from the servers: a line whose text is no valid coded text is dropped, and a name
// that is none is shown as the literal it is.
#pragma once

#include <cstdint>

// Flag of UiChatLineCompose: a player's line on the alliance channel takes the alliance's template.
const uint32_t UI_CHAT_LINE_ALLIANCE = 0x1;

struct UiChatLine {
    uint32_t channel;
    const wchar_t* text;  // coded, in one of the text system's temporary buffers
};

// The line of chat UI message `msgId` (UI_MSG_CHAT_PRINT, UI_MSG_CHAT_SERVER_MESSAGE,
// UI_MSG_CHAT_SERVER_TEXT or UI_MSG_CHAT_PLAYER_TEXT) with its payload `data`, composed with
// `flags`. False for any other message and for a text that is no valid coded text.
bool UiChatLineCompose(uint32_t msgId, const void* data, uint32_t flags, UiChatLine* line);
