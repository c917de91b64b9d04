// Travel requests: every move of the player between maps goes through the Game frame, which
// asks the mission client behind the server-wait dialog. Other screens ask for a journey with the
// UI messages below.
#pragma once

#include <cstdint>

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

// Asks the mission client for the journey behind the Game frame's server-wait dialog. A map
// outside the table, or one no game type serves, is logged and not asked for.
void UiGameRequestTravel(uint32_t gameFrame, const UiTravelRequest& request);
// Enters the world with a character: to `map` when it is not MISSIONS, else to the instance of
// `key` when it is not zero, else to map 0 with the command-line flag resetmap, else where the
// character's summary says it was, else to map 0. A summary map beyond the table or of map type 21
// is map 0. `friendStatus` is the character record's.
void UiGameEnterWorld(uint32_t gameFrame, uint32_t map, const uint8_t* key, uint32_t friendStatus,
                      uint32_t summaryBytes, const uint8_t* summary);
// The journey UiGameEnterWorld asks for.
UiTravelRequest UiTravelEntryRequest(uint32_t map, const uint8_t* key, uint32_t summaryBytes,
                                     const uint8_t* summary);

// The mission client's requests a journey makes; tests replace them.
struct UiTravelRequests {
    void (*redirect)(uint32_t gameType, uint32_t map, int32_t territory, uint32_t district, uint32_t language);
    void (*join)(uint32_t gameType, const uint8_t* key);
};
// Null: the mission client's.
void UiTravelTestSetRequests(const UiTravelRequests* requests);

// The request a travel message asks for; false for a message that asks for none.
bool UiTravelFromMessage(uint32_t msgId, const void* data, UiTravelRequest* request);
