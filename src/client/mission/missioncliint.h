// The mission client's own record and the operations its files share (missioncli.h).
#pragma once

#include <cstdint>

#include "base/os/win32/exe/exelookup.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionmanifest.h"
#include "client/mission/missionprogress.h"

// The characters of a caption or status text in the mission's messages.
const uint32_t MISSION_CAPTION_CHARS = 122;

// No manifest buffer receives data.
const uint32_t MANIFEST_PHASE_NONE = 2;

// Travel-state flags.
const uint32_t MISSION_TRAVEL_BUILD_EDIT = 0x1;
const uint32_t MISSION_TRAVEL_CONNECT_CANCELLED = 0x2;
const uint32_t MISSION_TRAVEL_REQUEST_CANCELLED = 0x4;
const uint32_t MISSION_TRAVEL_RECONNECT_TIMER = 0x8;
const uint32_t MISSION_TRAVEL_PENDING = 0x10;
const uint32_t MISSION_TRAVEL_CONNECTING = 0x20;
const uint32_t MISSION_TRAVEL_CONNECT_RESULT = 0x40;
const uint32_t MISSION_TRAVEL_MAP_INFO = 0x80;
const uint32_t MISSION_TRAVEL_REQUESTING = 0x200;

// Request kinds.
const uint32_t MISSION_REQUEST_ENTER = 1;
const uint32_t MISSION_REQUEST_GAME_TYPE = 2;
const uint32_t MISSION_REQUEST_REDIRECT = 3;
const uint32_t MISSION_REQUEST_PREPARE_CREATION = 4;

// A game server to connect to, and the values the connection carries.
struct MissionTravel {
    uint32_t selector;
    uint32_t mapId;
    uint32_t outpost;
    ExeSockAddr block;
    uint32_t serverValue;
    uint32_t guildValue;
    uint32_t entryValue;
};

// The last request, kept for a retry.
struct MissionRequest {
    uint32_t kind;
    uint32_t gameType;
    uint32_t mapId;
    uint8_t block[16];
    int32_t territory;
    uint32_t district;
    uint32_t value;
    uint32_t characterGiven;
};

// The game server's named values (missionconfig.cpp).
struct MissionConfig;
MissionConfig* IMissionCliConfigCreate();
void IMissionCliConfigDestroy(MissionConfig* config);
// Messages 0x182, 0x184 and 0x183: a number, a configuration value and a text (at most 255
// characters kept) under `name`, replacing the value the name had in its table.
void IMissionCliConfigSetNumber(const wchar_t* name, uint32_t value);
void IMissionCliConfigSetValue(const wchar_t* name, uint32_t value);
void IMissionCliConfigSetText(const wchar_t* name, const wchar_t* text);
struct MissionProgressBar;
struct MissionObserveTable;
struct MissionScoreTables;
struct MissionStatus;
struct MissionTournState;

struct MissionCliContext {
    uint8_t characterKey[MISSION_CHARACTER_KEY_BYTES];
    wchar_t characterName[MISSION_CHARACTER_NAME_CHARS];
    uint32_t manifestMission;
    uint32_t manifestPhase;
    uint32_t downloadType;
    uint32_t travelFlags;
    MissionTravel travel;
    MissionTravel pending;
    MissionRequest request;
    int32_t district;
    uint32_t districtLanguage;
    uint32_t mapId;
    uint32_t leftMapId;  // the map whose connection ended last; the resets keep it
    uint32_t participantMapId;
    uint32_t mapKind;
    uint32_t participantMapKind;
    uint32_t observeRefreshTime;
    uint32_t playerFlags;
    uint32_t playerId;
    int64_t serverTimeOffset;
    uint32_t itemValue;
    wchar_t accountName[MISSION_ACCOUNT_NAME_CHARS];
    MissionConfig* config;  // owned; kept by the resets
    MissionProgressBar* progressBars[MISSION_PROGRESS_BARS];  // by id, null = none
    MissionObserveTable* observeTable;                        // made at its first use
    MissionScoreTables* scoreTables;                          // made at its first use
    MissionStatus* status;                                    // clock, status text, feats
    MissionTournState* tournaments;                           // made at its first use
    MissionManifest* manifest;  // owned; kept by the resets
};

// The calling thread's record.
MissionCliContext* IMissionCliGetContext();

// Starts the game connection to `travel`'s server; `notify` tells the server once the map loads.
void IMissionCliStartConnection(MissionTravel travel, uint32_t notify);

// Writes the reconnect record from the travel record; deletes it instead on a map entered as no
// outpost, or while builds may be edited.
void MissionCliReconnectWrite();

// Back to the values for none, as when the game connection ends (the participant map, the
// character key and the account name stay).
void IMissionCliContextReset(MissionCliContext* context);

// Empties the observe table and forgets its last request.
void IMissionCliObserveClear(MissionCliContext* context);
// Ends every tournament, entry and match.
void IMissionCliTournClear(MissionCliContext* context);
// Ends the clock, the status text and every feat group.
void IMissionCliStatusClear(MissionCliContext* context);
// Ends every score and team party.
void IMissionCliScoresClear(MissionCliContext* context);
// Frees every progress bar.
void IMissionCliProgressClear(MissionCliContext* context);

// The outpost flag of a map: 1 for the map types of towns and outposts.
uint32_t IMissionCliIsOutpostMap(uint32_t mapId);

// Posts the UI message `msgId` with `data`.
void IMissionCliPost(uint32_t msgId, void* data);

// Sends the game message record of `bytes` bytes; false without a game connection.
bool IMissionCliSend(uint32_t bytes, const void* record);

// For tests: takes the records IMissionCliSend would send (null: the game connection again).
typedef bool (*MissionCliSendProc)(uint32_t bytes, const void* record);
void MissionCliTestSetSend(MissionCliSendProc proc);
