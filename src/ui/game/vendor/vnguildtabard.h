// The vendor window's guild tabard page: a guild officer designs the guild's tabard (three
// colours, a pattern and an emblem) on a doll of their own character and buys it for the guild.
// A player without a guild is told they need one. Three pickers edit the design.
#pragma once

#include <cstdint>

#include "client/guild/guildcli.h"
#include "engine/frame/frame.h"

// The tabard record's words: the background, pattern and emblem colours (packed guild colours,
// colour id times 16 plus brightness), the pattern, its variation, the emblem, and a word kept
// from the guild's current tabard.
enum VnGuildTabardWord : uint32_t {
    VN_GUILD_TABARD_BACKGROUND_COLOR = 0,
    VN_GUILD_TABARD_PATTERN_COLOR = 1,
    VN_GUILD_TABARD_EMBLEM_COLOR = 2,
    VN_GUILD_TABARD_PATTERN = 3,
    VN_GUILD_TABARD_VARIATION = 4,
    VN_GUILD_TABARD_EMBLEM = 5,
    VN_GUILD_TABARD_KEPT = 6,
};
const uint32_t VN_GUILD_TABARD_PATTERNS = 9;
const uint32_t VN_GUILD_TABARD_VARIATIONS = 32;
const uint32_t VN_GUILD_TABARD_COLORS = 16;  // colour ids and brightness steps alike

enum VnGuildTabardChild : uint32_t {
    VN_GUILD_TABARD_CHILD_HELP = 0,
    VN_GUILD_TABARD_CHILD_DOLL = 1,
    VN_GUILD_TABARD_CHILD_COLOR = 2,
    VN_GUILD_TABARD_CHILD_EMBLEM = 3,
    VN_GUILD_TABARD_CHILD_PATTERN = 4,
    VN_GUILD_TABARD_CHILD_ZOOM = 5,
    VN_GUILD_TABARD_CHILD_ACCEPT = 6,
    VN_GUILD_TABARD_CHILD_RANDOM = 7,
    VN_GUILD_TABARD_CHILD_CANCEL = 8,
    VN_GUILD_TABARD_CHILD_GOLD = 9,
    VN_GUILD_TABARD_CHILD_ERROR = 10,
};

// Messages of every picker: choose at random; write its part into a record (result:
// GuildCliEmblem); take its part from a record (data: const GuildCliEmblem*). A picker tells the
// page of a change with notification 6.
const uint32_t VN_GUILD_TABARD_PICKER_MSG_RANDOMIZE = 70;
const uint32_t VN_GUILD_TABARD_PICKER_MSG_WRITE = 71;
const uint32_t VN_GUILD_TABARD_PICKER_MSG_READ = 72;
const uint32_t VN_GUILD_TABARD_PICKER_NOTIFY_CHANGED = 6;

// Children of the colour picker; a button's code is the colour it edits (0 background, 1 emblem,
// 2 pattern).
enum VnGuildTabardColorChild : uint32_t {
    VN_GUILD_TABARD_COLOR_CHILD_BACKGROUND = 0,
    VN_GUILD_TABARD_COLOR_CHILD_EMBLEM = 1,
    VN_GUILD_TABARD_COLOR_CHILD_PATTERN = 2,
    VN_GUILD_TABARD_COLOR_CHILD_BRIGHTNESS = 3,
    VN_GUILD_TABARD_COLOR_CHILD_PICK = 4,
};

// Children of the pattern picker.
enum VnGuildTabardPatternChild : uint32_t {
    VN_GUILD_TABARD_PATTERN_CHILD_TEXT = 1,
    VN_GUILD_TABARD_PATTERN_CHILD_LEFT_LARGE = 2,
    VN_GUILD_TABARD_PATTERN_CHILD_LEFT = 3,
    VN_GUILD_TABARD_PATTERN_CHILD_RIGHT = 4,
    VN_GUILD_TABARD_PATTERN_CHILD_RIGHT_LARGE = 5,
};

// The emblem picker's scroll view; its list's items are coded by emblem index.
const uint32_t VN_GUILD_TABARD_EMBLEM_CHILD_VIEW = 0;
// Message of an emblem item: selected or not (data: the flag). What it tells the list: pressed.
const uint32_t VN_GUILD_TABARD_EMBLEM_ITEM_MSG_SELECT = 70;
const uint32_t VN_GUILD_TABARD_EMBLEM_ITEM_NOTIFY_PRESSED = 6;

// Whether every field of `tabard` is in range: colours packed in a byte, pattern, variation and
// emblem below their counts.
bool VnGuildTabardIsValid(const GuildCliEmblem& tabard);
// The own guild's current tabard; null when it has none, or one out of range (logged).
const GuildCliEmblem* VnGuildTabardCurrent();
// The pattern and variation after pattern button `button` (a VnGuildTabardPatternChild).
void VnGuildTabardStep(uint32_t button, uint32_t* pattern, uint32_t* variation);
// The arrow image of art `art` (1, 2, 4 or 8; any other: the plain arrow), pressed or not.
uint32_t VnTabardArrowArtImage(uint32_t art, bool pressed);

// The page's frame procedure; its create parameter is the offer, whose head word is the price.
uint32_t VnGuildTabardProc(const FrameMsgHdr* hdr, void* data, void* result);
// The pickers; their create parameter is the current tabard or null.
uint32_t VnGuildTabardColorProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t VnGuildTabardPatternProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t VnGuildTabardEmblemProc(const FrameMsgHdr* hdr, void* data, void* result);
// An emblem of the emblem picker; its create parameter is the emblem index.
uint32_t VnGuildTabardEmblemItemProc(const FrameMsgHdr* hdr, void* data, void* result);
// The art class of the arrow buttons, pushed on a button with the art as class flags.
uint32_t VnTabardArrowArtProc(const FrameMsgHdr* hdr, void* data, void* result);
