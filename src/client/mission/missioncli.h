// The mission client: where the player is (the current map and its kind, the district and its
// language, the local player's id and flags, the map last entered as a participant) and the road
// between maps (travel requests, the game connection, map information and map load, the end of a
// connection). Its state lives in slot 17 of the thread's property context; the interface, the
// agent views and the other client modules read it through the accessors below. Everything here
// runs on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/os/win32/exe/exelookup.h"
#include "client/mission/missioncliui.h"

// Map kinds.
const uint32_t MISSION_MAP_OUTPOST = 0;
const uint32_t MISSION_MAP_GAME = 1;
const uint32_t MISSION_MAPS = 2;  // also: no map

// Game types run below GAME_TYPES, which also means none.
const uint32_t GAME_TYPES = 17;

// Player flags.
const uint32_t PLAYER_FLAG_SERVER = 0x1;
const uint32_t PLAYER_FLAG_CONNECTED = 0x2;
const uint32_t PLAYER_FLAG_PRIVILEGED = 0x4;
const uint32_t PLAYER_FLAG_GAME_MASTER = 0x8;
const uint32_t PLAYER_FLAG_OBSERVER = 0x10;

// Kinds of download manifest of a map, and the phases of a manifest download.
const uint32_t MANIFEST_TYPES = 4;
const uint32_t MISSION_MANIFEST_PHASES = 2;

const uint32_t MISSION_CHARACTER_KEY_BYTES = 16;
const uint32_t MISSION_CHARACTER_NAME_CHARS = 20;  // the terminator included
const uint32_t MISSION_ACCOUNT_NAME_CHARS = 64;

// --- Start-up ---

// Registers the handler of the game-server client's travel and connection results on the active
// event context; MissionCliShutdown removes it and, when connected, ends the stay.
void MissionCliStartup();
void MissionCliShutdown();

// --- Where the player is ---

uint32_t MissionCliGetMap();                 // map kind, MISSION_MAPS when none
uint32_t MissionCliGetMapId();               // MISSIONS when none
uint32_t MissionCliGetParticipantMapId();    // the map last entered to play, not to watch
int32_t MissionCliGetDistrict();             // -1 when none
uint32_t MissionCliGetDistrictLanguage();    // LANGUAGES when none
uint32_t MissionCliGetPlayerId();            // 0 when unknown
bool MissionCliIsConnected();
bool MissionCliIsPrivileged();
bool MissionCliIsGameMaster();
bool MissionCliIsObserver();
bool MissionCliIsBuildEditable();
bool MissionCliIsTravelPending();
uint32_t MissionCliGetItemValue();
// The address of the game server of the map being entered or played; its first byte is 0 while
// none is known.
void MissionCliGetServerAddr(ExeSockAddr* address);
// Whether the current map is one the player keeps to alone (its map flag 1); false without a map.
bool MissionCliIsExclusiveMap();
// Whether the map whose game connection ended last only passes the player on (map flags 0x220),
// as the map a character is made on does: leaving it is not leaving the world.
bool MissionCliLeftTransitionalMap();

// Words of the current map's constant record; a current map must exist.
uint32_t MissionCliGetMapFlags();
uint32_t MissionCliGetMapType();
uint32_t MissionCliGetWorldMap();
// Whether the current map lies in region 5; false before the first map.
bool MissionCliIsRegion5Map();
bool MissionCliIsAltContentTerritory();
bool MissionCliIsSpecialMap();

// The game type of the map type of `mapId` (below MISSIONS) entered with `outpost`; GAME_TYPES when
// no game type has that map type.
uint32_t MissionCliGetGameType(uint32_t mapId, uint32_t outpost);

// The local file time plus the server's offset, in 100-nanosecond ticks.
uint64_t MissionCliGetServerTime();

// --- The character the player plays ---

void MissionCliSetCharacter(const uint8_t* key);
const uint8_t* MissionCliGetCharacter();
// Keeps at most 19 characters of `name`.
void MissionCliSetCharacterName(const wchar_t* name);
const wchar_t* MissionCliGetCharacterName();
// Keeps at most 63 characters of `name`.
void MissionCliSetAccountName(const wchar_t* name);
const wchar_t* MissionCliGetAccountName();

// --- Travel ---

// Enters the game with the character (null: none given) through the login server.
void MissionCliEnterGame(const wchar_t* character);
// Asks for a game server of `gameType` with the 16-byte `block`.
void MissionCliRequestGameType(uint32_t gameType, const uint8_t* block);
// Asks for a game server of `gameType` on `map`; a game type whose low 5 bits reach GAME_TYPES is
// logged and refused.
void RedirectMission(uint32_t gameType, uint32_t map, int32_t territory, uint32_t district, uint32_t value);
// Asks the login server for a game server that prepares a character for creation (`pvp` non-zero:
// a player-versus-player one); the game server tells the interface when it is ready
// (UI_MSG_GAME_VIEW_CLOSE), a refusal comes as UI_MSG_MISSION_TRAVEL_ERROR.
void MissionCliPrepareCreationCharacter(uint32_t pvp);
// Repeats the last request with its arguments; nothing without one.
void MissionCliRetryRequest();
// Cancels the request and the connection in progress, once each.
void MissionCliCancelTravel();
// Cancels the game server connection in progress, once.
void MissionCliCancelConnect();
// Cancels a connection in progress and ends the game connection.
void MissionCliLeaveGame();
// Copies the six words of the connection's server block into `block`.
void MissionCliGetServerBlock(uint32_t* block);

// The configuration value the game server sent under the 8-bit `name` (case counts), else
// `defaultValue`.
uint32_t MissionCliConfigGet(const char* name, uint32_t defaultValue);

// --- The reconnect record: the game server the player was on, for ten minutes after it was last
// written (on arrival, every minute of the stay, and when the connection was lost) ---

void MissionCliReconnectClear();
// 1 when a valid record exists for the character of the 16-byte `characterKey`.
uint32_t MissionCliReconnectMatches(const uint8_t* characterKey);
// The record's server block, zeros without a valid record.
void MissionCliReconnectGetServerBlock(ExeSockAddr* out);
// With a valid record: forgets the own guild and connects to the record's server; 1. Else 0.
uint32_t MissionCliReconnect();

// --- Operations of the game server's messages ---

void MissionCliSetServerFlags(uint32_t flags);
void MissionCliSetMapInfo(uint32_t playerId, uint32_t map, uint32_t kind, int32_t district, uint32_t language,
                          uint32_t observer);
void MissionCliMapInfoLoad(uint32_t playerId, uint32_t map, uint32_t kind, int32_t district, uint32_t language,
                           uint32_t observer, uint32_t fileId, float x, float y, uint32_t rotation, uint32_t value,
                           const wchar_t* name, uint64_t serverTime);
void MissionCliMapLoadInPlace(uint32_t fileId, float x, float y, uint32_t rotation, uint32_t value,
                              uint64_t serverTime);
void MissionCliTravelOrder(const uint8_t* block, uint32_t selector, int32_t territory, uint32_t map,
                           uint32_t outpost, uint32_t serverValue);
void MissionCliSetBuildEditable();
void MissionCliArrivalComplete();
void MissionCliErrorRedirect(uint32_t map);
void MissionCliSetItemValue(uint32_t value);
void MissionCliSetDistrict(int32_t district);

// --- Requests to the game server ---

// Sends the character's name (at most 19 characters) and two words (game message 0x89).
bool MissionCliSendCharacter(const wchar_t* name, uint32_t a, uint32_t b);

// Takes a message `record` of the game server whose operation is not built yet, its values checked
// against their ranges. Interim: logs the message and its fields at debug level.
void MissionCliReceive(const void* record);
