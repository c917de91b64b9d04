// The UI messages the mission client posts, with their payloads. The panels that follow the
// mission subscribe to these names rather than to their own copies of the numbers.
#pragma once

#include <cstdint>

// Where the player is and the road between maps.
const uint32_t UI_MSG_PLAYER_FLAGS_CHANGED = 0x1000008A;
const uint32_t UI_MSG_GAME_VIEW_CLOSE = 0x10000093;
const uint32_t UI_MSG_CHAR_CREATE_DATA = 0x10000094;
const uint32_t UI_MSG_CHAR_CREATE_VALUE = 0x10000095;
const uint32_t UI_MSG_MAP_LOAD = 0x10000096;
const uint32_t UI_MSG_MISSION_NOTICE = 0x10000097;
const uint32_t UI_MSG_MISSION_MODE = 0x10000098;
const uint32_t UI_MSG_CHAR_SUMMARY_REFRESH = 0x10000099;
const uint32_t UI_MSG_SERVER_DIALOG_TEXT = 0x100000A8;
const uint32_t UI_MSG_DISTRICT_CHANGED = 0x100000C3;
const uint32_t UI_MSG_GAME_DISCONNECTED = 0x1000010E;
const uint32_t UI_MSG_MAP_TRAVEL_START = 0x1000010F;
const uint32_t UI_MSG_MISSION_TRAVEL_ERROR = 0x10000110;

// UI_MSG_MAP_LOAD: the interface sets *accept to nonzero to take the map.
struct MissionMapLoad {
    const wchar_t* fileName;  // the id name of the map's archive file
    uint32_t mapId;
    uint32_t mapKind;
    float x;
    float y;
    float rotation;  // radians
    uint32_t value;
    uint32_t* accept;
};

// UI_MSG_CHAR_CREATE_DATA: the character the game server created, with the map it starts in and
// its summary; `summaryBytes` is the server's count, not checked against anything.
struct MissionCharCreated {
    const uint8_t* key;   // MISSION_CHARACTER_KEY_BYTES
    const wchar_t* name;  // MISSION_CHARACTER_NAME_CHARS
    uint32_t mapId;
    uint32_t summaryBytes;
    const uint8_t* summary;
};

struct MissionTravelStart {
    uint32_t mapId;
    uint32_t sameMap;
    uint32_t notify;
};

// UI_MSG_MISSION_TRAVEL_ERROR: error 0 after a connection result tells success.
struct MissionTravelError {
    uint32_t error;
    uint32_t words[6];
    uint32_t extra;
};

// The mission's status: its clock, its text lines, its feats and its progress bars.
const uint32_t UI_MSG_FEAT_GROUP_READY = 0x10000084;          // {group, sub-group}
const uint32_t UI_MSG_MISSION_CLOCK_CLEARED = 0x10000091;     // {0}
const uint32_t UI_MSG_MISSION_CLOCK_SET = 0x10000092;         // MissionClockSet
const uint32_t UI_MSG_MISSION_TEXT_FLUSH = 0x100000A0;        // the coded text
const uint32_t UI_MSG_MISSION_PROGRESS_ADDED = 0x100000AC;    // the bar's id in the value word
const uint32_t UI_MSG_MISSION_PROGRESS_REMOVED = 0x100000AD;  // the bar's id in the value word
const uint32_t UI_MSG_MISSION_PROGRESS_CHANGED = 0x100000AE;  // the bar's id in the value word

struct MissionClockSet {
    uint32_t highlight;
    uint32_t noTimer;
    const wchar_t* text;
};

// Scores, observable matches and tournaments.
const uint32_t UI_MSG_MISSION_SCORE_UPDATED = 0x100000AF;       // {score id, const MissionCliScore*}
const uint32_t UI_MSG_MISSION_SCORE_REMOVED = 0x100000B0;       // {score id}
const uint32_t UI_MSG_OBSERVE_LIST_CHANGED = 0x1000010D;        // {0}
const uint32_t UI_MSG_TOURNAMENT_REMINDER = 0x1000013B;         // MissionTournReminder
const uint32_t UI_MSG_TOURNAMENT_TABLE_CHANGED = 0x1000015B;    // none
const uint32_t UI_MSG_TOURNAMENT_MATCHES_CHANGED = 0x1000015C;  // {tournament id, stage}

// All zero hides the reminder. Its kind's bits are the buttons the status row offers.
struct MissionTournReminder {
    const wchar_t* text;
    uint32_t kind;
    uint32_t tournamentId;
    uint32_t seconds;
};
