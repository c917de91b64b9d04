// Operations of the chat log and the chat edit line, called before they are built. Each is
// interim: it does the least its caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

// The chat log on disk: written while enabled, queued while disabled, closed and emptied by the
// reset. Interim: nothing is written.
void ChatLogEnable();
void ChatLogDisable();
void ChatLogReset();
void ChatLogResetEntries();
// Queues or writes the coded text `text` (not null) of chat channel `channel`.
void ChatLogAddLine(const wchar_t* text, uint32_t channel);

// Rebuilds the chat edit line's completions of names. Interim: there is no edit line.
void ChatEditRefreshNames();
