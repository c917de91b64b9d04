// The UI shell's doors: its start-up and shutdown, which the client's start-up code calls, and the
// small services every screen of the interface uses (the UI state, interface sounds, web pages,
// edge snapping, territory names, district preferences, preference ranges).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "sound/sound.h"

// The start record: the start-up code builds it on the main thread and hands it to UiStartup, which
// keeps it. The login wipes the password once it has used it.
struct ClientStartInfo {
    uint32_t flags;
    uint32_t soundEax;
    uint32_t soundOptimizeStereo;
    wchar_t email[256];
    uint32_t altCtrlShiftHeld;  // Alt, Ctrl and Shift were all down at start
    uint32_t postProcess;
    uint32_t soundGlobalFocus;
    uint32_t soundHardware3d;
    wchar_t password[256];
    wchar_t securityCharacterName[20];
    int32_t reflections;
    int32_t shadowQuality;
    int32_t terrainQuality;
    uint32_t textureLod;
    uint32_t noLod;
    uint32_t volMaster;
    uint32_t volMusic;
    uint32_t volBackground;
    uint32_t volDialog;
    uint32_t volEffect;
    uint32_t volUi;
    uint32_t soundQuality;
};
static_assert(sizeof(ClientStartInfo) == 1140, "the start record is 1140 bytes");

// --- Start-up and shutdown ---

// Keeps `startInfo` (the start-up code's own record, which outlives the UI), makes the graphics
// device in the display mode the preferences and the command line ask for, warns about video cards
// outside the supported range and starts the frame toolkit. False, after showing why and asking
// the event context to quit, when there is no device, no mode is taken or the player stops.
bool UiStartup(ClientStartInfo* startInfo);

// Undoes UiStartup; the kept start record is forgotten.
void UiShutdown();

// Creates the root frame.
void UiCreateRoot();

// Installs the frame-rate cap for a requested rate `fps` (0: as fast as the interface allows),
// bounded by the command line's `fps`, the `FpsLimit` preference and the monitor; no cap while
// vertical sync paces the frames.
void UiSetFrameRateCap(uint32_t fps);

// The start record UiStartup keeps; null outside start-up and shutdown.
ClientStartInfo* UiGetStartInfo();

// Keeps `startInfo` as UiStartup does, without making a device: for screens tried without one.
void UiKeepStartInfo(ClientStartInfo* startInfo);

// --- UI state ---

enum UiState : uint32_t {
    UI_STATE_ACCOUNT_EDIT = 0,
    UI_STATE_LOGIN = 1,
    UI_STATE_CHAR_SELECT = 2,
    UI_STATE_CHAR_CREATE_PREPARE = 3,
    UI_STATE_CHAR_CREATE = 4,
    UI_STATE_PREGAME = 5,
    UI_STATE_LOADING = 7,
    UI_STATE_IN_WORLD = 8,
    UI_STATE_LOGGING_OUT = 9,
    UI_STATE_NONE = 10,
};

// The UI message that asks for the state: its result word starts at UI_STATE_NONE.
const uint32_t UI_MSG_QUERY_UI_STATE = 0x10000170;

// Which screen is up, as the Game frame reckons it; UI_STATE_NONE without a Game frame.
UiState UiGetState();

// --- Sounds ---

// Plays the interface sound of archive file `fileId` at interface priority, with `unique` not
// while the same sound plays. Interface sounds play out without a handle: the answer is null.
HSound UiPlaySound(uint32_t fileId, bool unique);

// --- Web pages ---

// The UI message that asks the root frame to open a web page: its data is the UTF-8 address.
const uint32_t UI_MSG_OPEN_URL = 0x1000017B;
// Published with the address after it was handed to the browser, respectively when the player
// declined the warning.
const uint32_t UI_MSG_URL_OPENED = 0x1000017D;
const uint32_t UI_MSG_URL_DECLINED = 0x1000017C;

// Asks the root frame to open the address of `urlId` (1 to URL_IDS - 1) in the current language.
void UiOpenUrlId(uint32_t urlId);

// Asks the root frame to open `url`. Addresses come from server texts and files as often as from
// our own tables: anything but an http or https address is logged and dropped.
void UiOpenUrl(const char* url);
void UiOpenUrlW(const wchar_t* url);

// Whether `url` is an http or https address, the only kind the browser is given.
bool UiUrlIsWeb(const char* url);

// Whether `url` (not null) names a wiki page: it contains "wiki." anywhere.
bool UiUrlIsWiki(const char* url);

// --- Placement and names ---

// Snap flags: the panel's nearest horizontal edge (2 left, 8 right, 0 centred) ORed with its
// nearest vertical edge (4 at y = 0, 16 at the opposite edge, nothing when centred).
const uint32_t UI_SNAP_LEFT = 2;
const uint32_t UI_SNAP_BOTTOM = 4;
const uint32_t UI_SNAP_RIGHT = 8;
const uint32_t UI_SNAP_TOP = 16;

// The edges a panel at `position` of `size` in a reference area of `reference` lies nearest to;
// with `noCentre` a panel is never counted as centred.
uint32_t UiCalcEdgeSnap(Vec2 position, Vec2 size, Vec2 reference, bool noCentre);

// The text id of a territory's name; 100298 for one outside the table.
uint32_t UiGetTerritoryText(int32_t territory);

// The district territory and language to offer for map `mapId`: the last visited ones where the
// territory offers the language, else the account's and the current district's; the maps that are
// played with every territory go to the international district. A map beyond the table (a
// server's id) is logged and gets the preferences without that last step.
void UiGetMissionDistrictPrefs(uint32_t mapId, int32_t* territory, uint32_t* language);

// --- Skills and preferences ---

// The icon file of skill `skillId`, the alternative one where the account's territory shows the
// alternative content and the skill has one; 0 (no icon) for an id beyond the skill table.
uint32_t UiGetSkillIcon(uint32_t skillId);

// The range of the value preferences whose windows set it (the tournament party sort and the
// skill list's filter, sort and view): 0..0 unless the owning window widens it.
void UiPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum);
