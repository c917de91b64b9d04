// The chat client: the chat log of the last 512 lines shown with the chat dump files, the
// whispers and notices of the login server with their hold and their recent-whisperer cache, the
// chat filter, and the chat edit state behind the chat window's two edit lines (history, whisper
// partners, half-typed lines and the names offered for completion). The interface shell starts
// and stops it; the chat window reads it. All on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t CHAT_LOG_LINES = 512;
// The chat channel type of a notice and of a received whisper.
const uint32_t CHAT_TYPE_NOTICE = 10;
const uint32_t CHAT_TYPE_WHISPER = 14;
const uint32_t CHAT_WHISPER_NAME_CHARS = 20;

// UI message of a changed set of names offered for completion; the payload is the set as
// ChatCliGetNameSet gives it (a TArray<wchar_t>), valid during the broadcast.
const uint32_t UI_MSG_CHAT_NAME_SET_CHANGED = 0x1000007D;

// --- Chat log (chatlog.cpp) ---

// Creates the log when there is none and resets the chat edit state.
void ChatCliStartup();
// Destroys the log, with its held whispers, and clears the chat edit state.
void ChatCliShutdown();
// Keeps the coded line of `commType`; lines of the friend channel (7) are not kept, a type of
// COMM_TYPES or above is logged and dropped. 0 without a log, else 1.
uint32_t ChatCliLogAddLine(const wchar_t* codedText, uint32_t commType);
// The kept lines, oldest first: `*index` starts at 0 and moves past each line answered. Null at
// the end, with type COMM_TYPES and time 0.
const wchar_t* ChatCliLogEnum(uint32_t* index, uint32_t* type, uint64_t* time);
// The preference flag that hides `commType` (its value), 0 for a type that cannot be hidden.
uint32_t ChatCliLogIsTypeHidden(uint32_t commType);
// The preference that hides `commType`, PREF_FLAGS for a type that cannot be hidden.
uint32_t ChatCliLogGetTypePref(uint32_t commType);
// Writes the lines of the shown channels to the next free "ChatDumps\kvNNN.txt" of the user-data
// folder once they are decoded, and tells the chat where.
void ChatCliLogDump();
// Copies the name `source` into `dest` (of `destChars`, terminated) without its bracketed suffix:
// word by word, stopping before the first word that begins with '(' or '['.
void ChatCliStripNameSuffix(wchar_t* dest, const wchar_t* source, size_t destChars);
// Points the chat dumps and "ChatFilter.ini" at `folder` instead of the user-data folder (null
// goes back to it); the filter reads its file again. For tests.
void ChatCliTestSetUserFolder(const wchar_t* folder);

// --- Whispers (chatwhisper.cpp) ---

// Whispers are held until released: from the log's creation and after every hold.
void ChatCliHoldWhispers();
// Delivers the held whispers in order of arrival, and every later one at once.
void ChatCliReleaseWhispers();

// --- Chat filter (chatfilter.cpp) ---

// Cleans `text` in place at filter level `level` (0 to 3; 0 leaves out the server's words):
// censored words become '-', a suppressed line comes back empty.
void ChatCliFilterText(wchar_t* text, uint32_t level);

// --- Chat edit state (chatedit.cpp) ---

void ChatCliHistoryAdd(const wchar_t* text);
// The next newer or older line of the history from the browse cursor; null when there is none.
const wchar_t* ChatCliHistoryNewer();
const wchar_t* ChatCliHistoryOlder();
void ChatCliHistoryResetCursor();
// Records a whisper partner, the most recent first, at most eight.
void ChatCliAddWhisperName(const wchar_t* name);
const wchar_t* ChatCliGetLastWhisperName();
void ChatCliSetMessageFragment(const wchar_t* text, uint32_t hadFocus);
void ChatCliSetWhisperFragment(const wchar_t* text, uint32_t hadFocus);
void ChatCliGetMessageFragment(TArray<wchar_t>* text, uint32_t* hadFocus);
void ChatCliGetWhisperFragment(TArray<wchar_t>* text, uint32_t* hadFocus);
// The names offered for completion: coded texts back to back, each terminated.
void ChatCliGetNameSet(TArray<wchar_t>* names);
void ChatCliRebuildNames();
// Names are tracked while the in-game view exists.
void ChatCliEnableNames();
void ChatCliDisableNames();
