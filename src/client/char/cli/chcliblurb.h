// The blurb lines of the character client: the short texts the server sends for the blurb list.
#pragma once

#include <cstdint>

// A blurb line the server sent: a coded text and its flags.
const uint32_t CHAR_CLI_BLURB_HIGHLIGHT = 0x1;  // shown highlighted, without a bullet
const uint32_t CHAR_CLI_BLURB_CLEARS = 0x2;     // the earlier lines go first
struct CharCliBlurbLine {
    const wchar_t* codedText;
    uint32_t flags;
};

// The client's blurb lines in turn: fills `line` with the one at `*index` and steps the index;
// false past the last. Interim: the client keeps no blurb lines yet, so there are none.
bool CharCliBlurbEnum(uint32_t* index, CharCliBlurbLine* line);

// UI messages of the blurb lines: a line added (a CharCliBlurbLine), and all lines cleared.
// Interim: numbered past the published range until the client's blurb lines are built.
const uint32_t UI_MSG_BLURB_ADDED = 0x100001BA;
const uint32_t UI_MSG_BLURB_CLEARED = 0x100001BB;
