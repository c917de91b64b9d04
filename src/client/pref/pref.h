// Preferences: every user setting of the client, by kind and index, kept in one of three places:
// the account (the login server keeps it), the current character (the game server keeps it) or
// this machine (a profile file in the archive). A change marks its place dirty, and a timer writes
// the place out a few seconds later; changes of enumerated, flag, numeric and window preferences
// are announced as UI messages. Start-up initialises the store; the shutdown handler flushes it;
// the UI and the character client load the blocks the servers send. Everything but the
// initialisation runs on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/os/win32/oskeys.h"
#include "engine/frame/frame.h"

// --- Kinds and places ---

const uint32_t PREF_ENUMS = 8;
const uint32_t PREF_FLAGS = 94;
const uint32_t PREF_STRINGS = 3;
const uint32_t PREF_VALUES = 41;
const uint32_t PREF_WINDOWS = 102;

// Characters of a stored string, terminator included.
const uint32_t PREF_STRING_CHARS = 256;

const uint32_t PREF_LOCATION_ACCT = 0;
const uint32_t PREF_LOCATION_CHAR = 1;
const uint32_t PREF_LOCATION_LOCAL = 2;
const uint32_t PREF_LOCATION_COUNT = 3;

// The UI messages that announce changes; each carries {preference, value} (for windows the value
// points at the stored record).
const uint32_t PREF_MSG_ENUM_CHANGED = 0x1000013E;
const uint32_t PREF_MSG_FLAG_CHANGED = 0x1000013F;
const uint32_t PREF_MSG_VALUE_CHANGED = 0x10000140;
const uint32_t PREF_MSG_WINDOW_CHANGED = 0x10000141;

// The payload of the change messages.
struct PrefChange {
    uint32_t pref;
    uintptr_t value;
};

// Preferences that other modules name.
const uint32_t PREF_VALUE_AUTO_TOURN_PARTY_SORT = 0;
const uint32_t PREF_VALUE_SKILL_LIST_FILTER_RARITY = 16;
const uint32_t PREF_VALUE_SKILL_LIST_SORT_METHOD = 17;
const uint32_t PREF_VALUE_SKILL_LIST_VIEW_MODE = 18;
const uint32_t PREF_ENUM_MULTI_SAMPLE = 1;
const uint32_t PREF_ENUM_REFLECTIONS = 2;
const uint32_t PREF_ENUM_SHADER_QUALITY = 3;
const uint32_t PREF_ENUM_SHADOW_QUALITY = 4;
const uint32_t PREF_ENUM_TERRAIN_QUALITY = 5;
const uint32_t PREF_ENUM_UI_SCALE = 6;
const uint32_t PREF_ENUM_FPS_LIMIT = 7;
const uint32_t PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT = 19;
const uint32_t PREF_FLAG_POST_PROCESS = 44;
const uint32_t PREF_FLAG_WINDOWED = 46;
const uint32_t PREF_FLAG_SOUND_EAX = 54;
const uint32_t PREF_FLAG_SOUND_GLOBAL_FOCUS = 55;
const uint32_t PREF_FLAG_SOUND_HARDWARE_3D = 56;
const uint32_t PREF_FLAG_VERTICAL_SYNC = 65;
const uint32_t PREF_FLAG_SOUND_OPTIMIZE_STEREO = 78;
const uint32_t PREF_FLAG_PLAYER_RESOLUTION = 82;
const uint32_t PREF_FLAG_NO_LOD = 84;
const uint32_t PREF_STRING_EMAIL = 0;
const uint32_t PREF_STRING_SECURITY_CHARACTER = 2;
const uint32_t PREF_VALUE_FULLSCREEN_GAMMA = 8;
const uint32_t PREF_VALUE_REFRESH = 13;
const uint32_t PREF_VALUE_SCREEN_SIZE_X = 14;
const uint32_t PREF_VALUE_SCREEN_SIZE_Y = 15;
const uint32_t PREF_VALUE_SOUND_QUALITY = 19;
const uint32_t PREF_VALUE_TERRITORY = 21;
const uint32_t PREF_VALUE_TEXTURE_LOD = 22;
const uint32_t PREF_VALUE_TEX_FILTER_MODE = 23;
const uint32_t PREF_VALUE_VOL_BACKGROUND = 24;
const uint32_t PREF_VALUE_VOL_DIALOG = 25;
const uint32_t PREF_VALUE_VOL_EFFECT = 26;
const uint32_t PREF_VALUE_VOL_MUSIC = 27;
const uint32_t PREF_VALUE_VOL_UI = 28;
const uint32_t PREF_VALUE_VOTE = 29;  // the reason of the last vote
const uint32_t PREF_VALUE_WINDOW_SIZE_X = 32;
const uint32_t PREF_VALUE_WINDOW_SIZE_Y = 33;
const uint32_t PREF_VALUE_CAMERA_FOV = 36;
const uint32_t PREF_VALUE_CAMERA_ROTATION_SPEED = 37;  // in hundredths
const uint32_t PREF_VALUE_SCREEN_BORDERLESS = 38;
const uint32_t PREF_VALUE_VOL_MASTER = 39;

// --- Windows ---

// Bits of a window record's flags; the anchors are the frame toolkit's, each named by the edge of
// the parent it holds to.
const uint32_t PREF_WINDOW_OPEN = 0x1;
const uint32_t PREF_WINDOW_FORM = 0x2;   // FRAME_ANCHOR_FORM
const uint32_t PREF_WINDOW_LEFT = 0x4;   // FRAME_ANCHOR_LEFT
const uint32_t PREF_WINDOW_UPPER = 0x8;  // FRAME_ANCHOR_TOP
const uint32_t PREF_WINDOW_RIGHT = 0x10; // FRAME_ANCHOR_RIGHT
const uint32_t PREF_WINDOW_LOWER = 0x20; // FRAME_ANCHOR_BOTTOM

// Where a window of the interface is and whether it is open; the four values are those of the
// frame toolkit's position record, in this order.
struct PrefWindow {
    uint32_t flags;
    float x1;
    float y2;
    float x2;
    float y1;
};

// --- Mapped values ---

// One pair of a mapping table: the value the client uses and the value stored with the server.
struct PrefMapping {
    uint32_t clientValue;
    uint32_t storedValue;
};

// Answers the mapping table of one value preference: its pairs, the first giving the default, and
// their count (at least one).
typedef void (*PrefMappingProc)(const PrefMapping** table, uint32_t* tableSize);

// Gives mapped value preference `pref` (the tournament party sort and the skill list's filter,
// sort and view) the procedure of the interface that owns its table; null takes it away. The
// interface registers them during static initialisation, before start-up initialises the store,
// which takes their first pairs as defaults. Without a procedure the value is stored as it is.
void PrefSetMappingProc(uint32_t pref, PrefMappingProc proc);

// --- Recommended graphics ---

struct PrefGraphics {
    uint32_t fullQuality;
    uint32_t postProcess;
    uint32_t reflections;
    uint32_t shadow;
    uint32_t terrain;
    uint32_t textureDetail;
};

// --- The store ---

// Once, before anything else: every place clean, every default applied, and, unless the command
// line says prefresetlocal, the local preference file read.
void PrefInitialize();

// The allowed value at the stored index of enumerated preference `pref`.
int32_t PrefGetEnum(uint32_t pref);

// Stores the index of `value` among the allowed values (index 0 when it is not one of them); a
// change marks the place dirty and is announced.
void PrefSetEnum(uint32_t pref, int32_t value);

// The stored word of flag `pref`, 0 meaning off.
uint32_t PrefGetFlag(uint32_t pref);

// Stores `value` unless old and new are both off or both on; a change marks the place dirty and
// is announced.
void PrefSetFlag(uint32_t pref, uint32_t value);

// The stored string; it stays valid until the string changes.
const wchar_t* PrefGetString(uint32_t pref);

// Stores `string` (not null; at most PREF_STRING_CHARS - 1 characters kept) when it differs from
// the stored one, case-sensitively or not as the preference says; a change marks the place dirty.
void PrefSetString(uint32_t pref, const wchar_t* string);

// The value as the client uses it.
uint32_t PrefGetValue(uint32_t pref);

// Stores `value`, which must lie within the preference's range where it checks one; marks the
// place dirty on a change and announces the value in every case.
void PrefSetValue(uint32_t pref, uint32_t value);

// Copies the window record out, respectively stores it unless equal (every value compared as
// rounded to a whole number); a change marks the place dirty and is announced.
void PrefGetWindow(uint32_t pref, PrefWindow* window);
void PrefSetWindow(uint32_t pref, const PrefWindow& window);

// Whether the window is open; opening or closing it is a change as PrefSetWindow's.
bool PrefGetWindowShown(uint32_t pref);
void PrefSetWindowShown(uint32_t pref, bool shown);

// Whether two window records are the same: equal flags, and equal coordinates once rounded to
// whole numbers.
bool PrefWindowEqual(const PrefWindow& a, const PrefWindow& b);

// Gives the window its default record; whether it has it.
void PrefResetWindow(uint32_t pref);
bool PrefIsWindowDefault(uint32_t pref);

// The stored record with the placement of a frame's position record merged in.
void PrefBuildWindow(uint32_t pref, const FramePosition& position, PrefWindow* window);

// The position record of a window record (its open bit is not carried).
void PrefWindowToPosition(const PrefWindow& window, FramePosition* position);

// The key map: for each physical key the key value it also counts as (KEYS entries).
const uint32_t* PrefGetKeyMap();

// Stores a new key map of `count` (KEYS) entries when it differs, marks the account dirty and
// hands the map to the frame toolkit.
void PrefSetKeyMap(uint32_t count, const uint32_t* map);

// The chat filter level 0 to 3; 3 whatever the flags say for the territories that require it.
uint32_t PrefGetChatFilterLevel();
void PrefSetChatFilterLevel(uint32_t level);

// The graphics settings recommended for the current device, or with `useCurrentDevice` false for
// the default adapter.
void PrefGetRecommendedGraphics(bool useCurrentDevice, PrefGraphics* graphics);

// Reads the block of `bytes` bytes the login server sent into the account preferences, marking
// nothing dirty, then hands the key map to the frame toolkit. Damaged blocks are ignored.
void PrefLoadAccountData(uint32_t bytes, const void* data);

// Closes window 93, then reads the block the game server sent into the character preferences.
void PrefLoadCharacterData(uint32_t bytes, const void* data);

// Before the account's data is loaded: the account and character places become clean and take
// their defaults again, the window records included.
void PrefResetServerPrefs();

// Writes the local preference file now when it has changes; nothing during the playback of a
// recording.
void PrefFlush();
