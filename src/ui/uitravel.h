// Travel requests: every move of the player between maps goes through the Game frame, which
// asks the mission client behind the server-wait dialog. Other screens ask for a journey with the
// UI messages below.
#pragma once

#include <cstdint>

#include "client/composite/composite.h"

const uint32_t UI_TRAVEL_KEY_BYTES = 16;

// Kinds of journey.
const uint32_t UI_TRAVEL_JOIN_INSTANCE = 0;
const uint32_t UI_TRAVEL_TO_MAP = 1;
const uint32_t UI_TRAVEL_LEAVE_INSTANCE = 2;
const uint32_t UI_TRAVEL_NOTHING = 3;

struct UiTravelRequest {
    uint8_t key[UI_TRAVEL_KEY_BYTES];  // of a map instance; zero for none
    uint32_t district;
    int32_t language;                  // -1: any
    uint32_t map;                      // MISSIONS: none
    int32_t territory;                 // -3: the current one
    uint32_t kind;
};

UiTravelRequest UiTravelNone();
UiTravelRequest UiTravelToMap(uint32_t map);
UiTravelRequest UiTravelToDistrict(uint32_t map, uint32_t district, int32_t language, int32_t territory);
UiTravelRequest UiTravelToInstance(const uint8_t* key);
bool UiTravelKeyIsZero(const uint8_t* key);

// UI messages that ask the Game frame for a journey.
const uint32_t UI_MSG_TRAVEL_TO_FIXED_MAP = 0x10000176;
const uint32_t UI_MSG_TRAVEL_TO_INSTANCE = 0x10000177;     // the 16-byte key
const uint32_t UI_MSG_TRAVEL_TO_PARTICIPANT_MAP = 0x10000178;
const uint32_t UI_MSG_TRAVEL_LEAVE_INSTANCE = 0x10000179;
const uint32_t UI_MSG_TRAVEL_TO_MAP = 0x1000017A;          // UiMsgTravelToMap

struct UiMsgTravelToMap {
    uint32_t map;
    int32_t territory;
    int32_t language;
    uint32_t district;
};

// Asks for the journey: the party asks for it when the player travels with one (not as an
// observer, nor from an exclusive map), else the mission client, behind the Game frame's
// server-wait dialog. `flag` goes with a party's request. A map outside the table, or one no game
// type serves, is logged and not asked for. The request is kept for UiGameRepeatTravel.
void UiGameRequestTravel(uint32_t gameFrame, const UiTravelRequest& request, uint32_t flag);
// Asks again for the journey last asked for; nothing before the first.
void UiGameRepeatTravel(uint32_t gameFrame);
// Enters the world with a character: to `map` when it is not MISSIONS, else to the instance of
// `key` when it is not zero, else to map 0 with the command-line flag resetmap, else where the
// character's summary says it was, else to map 0. A summary map beyond the table or of map type 21
// is map 0. `friendStatus` is the character record's.
void UiGameEnterWorld(uint32_t gameFrame, uint32_t map, const uint8_t* key, uint32_t friendStatus,
                      uint32_t summaryBytes, const uint8_t* summary);
// The journey UiGameEnterWorld asks for.
UiTravelRequest UiTravelEntryRequest(uint32_t map, const uint8_t* key, uint32_t summaryBytes,
                                     const uint8_t* summary);

// The requests a journey makes of the mission client, or of the party; tests replace them.
struct UiTravelRequests {
    void (*redirect)(uint32_t gameType, uint32_t map, int32_t territory, uint32_t district, uint32_t language);
    void (*join)(uint32_t gameType, const uint8_t* key);
    bool (*partyTravels)();
    void (*partyToMap)(uint32_t map, uint32_t territory, uint32_t district, uint32_t language, uint32_t flag);
    void (*partyToInstance)(const uint8_t key[UI_TRAVEL_KEY_BYTES], uint32_t flag);
    void (*partyLeave)(uint32_t flag);
    void (*prepareCreation)(uint32_t pvp);
};
// Null: the mission client's.
void UiTravelTestSetRequests(const UiTravelRequests* requests);

// Asks for the character that creation dresses, a player-versus-player one when `pvp` is not 0.
void UiTravelPrepareCreation(uint32_t pvp);

// The request a travel message asks for and the flag it goes with; false for a message that asks
// for none.
bool UiTravelFromMessage(uint32_t msgId, const void* data, UiTravelRequest* request, uint32_t* flag);

// Sends the current character's summary to the login server: its composite's appearance and
// items, where it is (`map`, or the current map for MISSIONS, with `value`), its second profession
// and level. Nothing is sent without a composite or a current map, nor for a composite showing a
// profession or item the client does not know (logged), nor for a summary over 64 bytes.
void UiGameSaveCharSummary(uint32_t map, uint32_t value);

// Where the summary comes from and goes to; tests replace them.
struct UiSummarySaveHooks {
    bool (*composite)(HCompositePlayer comp, CompositeSummary* summary);
    bool (*isItem)(uint32_t compositeId);
    void (*store)(const wchar_t* name, const uint8_t* id, uint32_t bytes, const void* summary);
};
// Null: the composite system's and the login server's.
void UiSummarySaveTestSetHooks(const UiSummarySaveHooks* hooks);
