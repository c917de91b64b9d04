// The chat rules that the client and the servers apply alike: which scripts chat text may use in
// the current territory, and the word filter at the player's filter level. The chat edit line
// checks what the player sends; the chat log filters what it shows.
#pragma once

#include <cstdint>

// Failure flags of GameChatTextValidate.
const uint32_t GAME_CHAT_FAIL_CUT = 0x1;      // the text did not fit and was cut
const uint32_t GAME_CHAT_FAIL_CONTROL = 0x2;  // a control character or one of no known script
const uint32_t GAME_CHAT_FAIL_SCRIPT = 0x8;   // a script the territory does not allow

// The result of GameChatTextValidate when any failure flag is set.
const uint32_t GAME_CHAT_ERROR_INVALID = 138;

// Copies chat text `src` into `dst` of `maxDstChars` characters, each character the territory
// (0 to 7, others counting as 0) does not allow written '#'; `unrestricted` allows every script.
// Stores the failure flags and answers GAME_CHAT_ERROR_INVALID when there are any, else 0.
uint32_t GameChatTextValidate(wchar_t* dst, const wchar_t* src, uint32_t maxDstChars, uint32_t territory,
                              uint32_t unrestricted, uint32_t* failureFlags);

// Overwrites with '-' the words of the filter's list that `text` holds, at `filterLevel` 1 to 3;
// other levels leave the text alone.
void ConstFilterChat(wchar_t* text, uint32_t filterLevel);

// --- Hooks for tests ---

// How many characters the chat check has looked up in the script ranges so far: a character
// equal to the one looked up last is not looked up again.
uint32_t GameChatTestRangeLookups();
