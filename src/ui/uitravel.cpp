// The travel requests of uitravel.h.
#include "ui/uitravel.h"

#include <cstring>

#include "base/rtl/log.h"
#include "client/friend/friendcli.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionjoin.h"
#include "client/mission/missionsummary.h"
#include "client/party/partycli.h"
#include "engine/const/constmission.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/services/gameterritory.h"
#include "param/param.h"
#include "ui/uiapi.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uigame.h"

namespace {

const int32_t UI_TRAVEL_ANY_LANGUAGE = -1;
const int32_t UI_TRAVEL_CURRENT_TERRITORY = -3;
const uint32_t UI_TRAVEL_FIXED_MAP = 549;
// Joining an instance, and leaving one for the place it was entered from.
const uint32_t UI_GAME_TYPE_INSTANCE = 2;
const uint32_t UI_GAME_TYPE_LEAVE = 1;
// Map types served by the game type of outposts.
const uint32_t UI_OUTPOST_MAP_TYPES[] = {2, 14, 18};

// With a party the whole party travels, unless the player only watches or keeps to a map alone.
bool PartyTravels() {
    return MissionCliIsPartyTravel() && !MissionCliIsObserver() && !MissionCliIsExclusiveMap();
}

const UiTravelRequests DEFAULT_REQUESTS = {RedirectMission,          MissionCliRequestGameType, PartyTravels,
                                           PartyCliTravelToDistrict, PartyCliTravelByKey,       PartyCliTravelOther,
                                           MissionCliPrepareCreationCharacter};
const UiTravelRequests* s_requests = &DEFAULT_REQUESTS;

// The journey last asked for and its flag, for a repeat.
UiTravelRequest s_stored = {{}, 0, UI_TRAVEL_ANY_LANGUAGE, MISSIONS, UI_TRAVEL_CURRENT_TERRITORY, UI_TRAVEL_NOTHING};
uint32_t s_storedFlag;

// A map where no character may start.
const uint32_t UI_MAP_TYPE_NO_START = 21;
const uint32_t UI_START_MAP = 0;
// The character record's summary holds at most this many bytes.
const uint32_t UI_SUMMARY_BYTES_MAX = 64;
// Words of the decoded summary: the instance key and the last map.
const uint32_t UI_SUMMARY_WORD_KEY = 2;
const uint32_t UI_SUMMARY_WORD_MAP = 23;
const uint32_t UI_FRIEND_STATUS_PLAYING = 4;
const uint32_t UI_FRIEND_STATUS_ONLINE = 1;

UiTravelRequest Request(const uint8_t* key, uint32_t district, int32_t language, uint32_t map, int32_t territory,
                        uint32_t kind) {
    UiTravelRequest request = {{}, district, language, map, territory, kind};
    if (key)
        std::memcpy(request.key, key, sizeof(request.key));
    return request;
}

// The game type of `map`, GAME_TYPES when none serves it or the map is outside the table.
uint32_t GameTypeOf(uint32_t map) {
    if (map >= MISSIONS)
        return GAME_TYPES;
    uint32_t type = ConstMissionGetClientData(map)->kind;
    uint32_t outpost = 0;
    for (uint32_t outpostType : UI_OUTPOST_MAP_TYPES)
        outpost |= type == outpostType ? 1 : 0;
    return MissionCliGetGameType(map, outpost);
}

// Where the character's summary says it was, when the summary is valid.
bool RequestFromSummary(uint32_t bytes, const uint8_t* block, UiTravelRequest* request) {
    if (bytes > UI_SUMMARY_BYTES_MAX) {
        LogMsg(1, "Ui: a character summary of %u bytes is ignored", bytes);
        return false;
    }
    MissionCliCharSummary summary;
    uint32_t converted = 0;
    if (!block || !MissionCliCharSummaryDecode(bytes, block, &summary, &converted) || converted)
        return false;
    uint8_t key[UI_TRAVEL_KEY_BYTES];
    std::memcpy(key, &summary.words[UI_SUMMARY_WORD_KEY], sizeof(key));
    if (!UiTravelKeyIsZero(key)) {
        *request = UiTravelToInstance(key);
        return true;
    }
    uint32_t map = summary.words[UI_SUMMARY_WORD_MAP];
    // The district preferences are the table's: a map beyond it starts on the first map.
    if (map >= MISSIONS) {
        *request = UiTravelToMap(UI_START_MAP);
        return true;
    }
    int32_t territory = 0;
    uint32_t language = 0;
    UiGetMissionDistrictPrefs(map, &territory, &language);
    *request = GameTerritoryMatch(GcGetHomeTerritory(), territory)
                   ? UiTravelToDistrict(map, 0, int32_t(language), territory)
                   : UiTravelToMap(map);
    return true;
}

}  // namespace

UiTravelRequest UiTravelEntryRequest(uint32_t map, const uint8_t* key, uint32_t summaryBytes,
                                     const uint8_t* summary) {
    UiTravelRequest request;
    if (map != MISSIONS)
        request = UiTravelToMap(map);
    else if (key && !UiTravelKeyIsZero(key))
        request = UiTravelToInstance(key);
    else if (ParamGetFlag(PARAM_FLAG_RESETMAP))
        request = UiTravelToMap(UI_START_MAP);
    else if (!RequestFromSummary(summaryBytes, summary, &request))
        request = UiTravelToMap(UI_START_MAP);
    if (request.kind == UI_TRAVEL_TO_MAP &&
        (request.map >= MISSIONS || ConstMissionGetClientData(request.map)->kind == UI_MAP_TYPE_NO_START))
        request = UiTravelToMap(UI_START_MAP);
    return request;
}

void UiGameEnterWorld(uint32_t gameFrame, uint32_t map, const uint8_t* key, uint32_t friendStatus,
                      uint32_t summaryBytes, const uint8_t* summary) {
    UiMsgInWorld inWorld = {1, 0};
    FrameBroadcast(UI_MSG_IN_WORLD_CHANGED, &inWorld, 0);
    if (friendStatus != UI_FRIEND_STATUS_PLAYING && friendStatus >= FRIEND_STATUSES)
        LogMsg(1, "Ui: friend status %u of the character record is not known", friendStatus);
    FriendCliSetStatus(friendStatus < FRIEND_STATUSES ? friendStatus : UI_FRIEND_STATUS_ONLINE);
    UiGameRequestTravel(gameFrame, UiTravelEntryRequest(map, key, summaryBytes, summary), 0);
}

void UiTravelPrepareCreation(uint32_t pvp) {
    s_requests->prepareCreation(pvp);
}

void UiTravelTestSetRequests(const UiTravelRequests* requests) {
    s_requests = requests ? requests : &DEFAULT_REQUESTS;
}

UiTravelRequest UiTravelNone() {
    return Request(nullptr, 0, UI_TRAVEL_ANY_LANGUAGE, MISSIONS, UI_TRAVEL_CURRENT_TERRITORY, UI_TRAVEL_NOTHING);
}

UiTravelRequest UiTravelToMap(uint32_t map) {
    return Request(nullptr, 0, UI_TRAVEL_ANY_LANGUAGE, map, UI_TRAVEL_CURRENT_TERRITORY, UI_TRAVEL_TO_MAP);
}

UiTravelRequest UiTravelToDistrict(uint32_t map, uint32_t district, int32_t language, int32_t territory) {
    return Request(nullptr, district, language, map, territory, UI_TRAVEL_TO_MAP);
}

UiTravelRequest UiTravelToInstance(const uint8_t* key) {
    return Request(key, 0, UI_TRAVEL_ANY_LANGUAGE, MISSIONS, UI_TRAVEL_CURRENT_TERRITORY, UI_TRAVEL_JOIN_INSTANCE);
}

bool UiTravelKeyIsZero(const uint8_t* key) {
    for (uint32_t i = 0; i < UI_TRAVEL_KEY_BYTES; ++i) {
        if (key[i])
            return false;
    }
    return true;
}

// The party's request for the journey.
void AskParty(const UiTravelRequest& request, uint32_t flag) {
    switch (request.kind) {
    case UI_TRAVEL_TO_MAP:
        // The party message carries the language in a byte.
        s_requests->partyToMap(request.map, uint32_t(request.territory), request.district,
                               uint32_t(request.language) & 0xFF, flag);
        break;
    case UI_TRAVEL_JOIN_INSTANCE: s_requests->partyToInstance(request.key, flag); break;
    case UI_TRAVEL_LEAVE_INSTANCE: s_requests->partyLeave(flag); break;
    default: break;
    }
}

void UiGameRequestTravel(uint32_t gameFrame, const UiTravelRequest& request, uint32_t flag) {
    // A press or drag begun on the pre-game screen must not end on whatever the journey puts there.
    if (FrameGetChild(gameFrame, UI_GAME_CHILD_PREGAME))
        FrameMouseCancel();
    uint32_t gameType = request.kind == UI_TRAVEL_TO_MAP ? GameTypeOf(request.map) : 0;
    if (request.kind == UI_TRAVEL_TO_MAP && gameType >= GAME_TYPES) {
        LogMsg(2, "Ui: no game type serves map %u; the journey is not asked for", request.map);
        return;
    }
    s_stored = request;
    s_storedFlag = flag;
    if (s_requests->partyTravels()) {
        AskParty(request, flag);
        return;
    }
    FrameCreate(gameFrame, 0, UI_GAME_CHILD_TRAVEL_WAIT, DlgNetCancelProc, nullptr, nullptr);
    UiGameEnableScreens(gameFrame, false);
    switch (request.kind) {
    case UI_TRAVEL_TO_MAP:
        s_requests->redirect(gameType, request.map, request.territory, request.district, uint32_t(request.language));
        break;
    case UI_TRAVEL_JOIN_INSTANCE: s_requests->join(UI_GAME_TYPE_INSTANCE, request.key); break;
    case UI_TRAVEL_LEAVE_INSTANCE:
        s_requests->redirect(UI_GAME_TYPE_LEAVE, 0, UI_TRAVEL_CURRENT_TERRITORY, 0, uint32_t(UI_TRAVEL_ANY_LANGUAGE));
        break;
    default: break;
    }
}

void UiGameRepeatTravel(uint32_t gameFrame) {
    UiGameRequestTravel(gameFrame, s_stored, s_storedFlag);
}

bool UiTravelFromMessage(uint32_t msgId, const void* data, UiTravelRequest* request, uint32_t* flag) {
    // Journeys the player asks for; the participant map is the server's suggestion.
    *flag = msgId == UI_MSG_TRAVEL_TO_PARTICIPANT_MAP ? 0 : 1;
    switch (msgId) {
    case UI_MSG_TRAVEL_TO_MAP: {
        const UiMsgTravelToMap& travel = *static_cast<const UiMsgTravelToMap*>(data);
        *request = UiTravelToDistrict(travel.map, travel.district, travel.language, travel.territory);
        return true;
    }
    case UI_MSG_TRAVEL_TO_INSTANCE: *request = UiTravelToInstance(static_cast<const uint8_t*>(data)); return true;
    case UI_MSG_TRAVEL_LEAVE_INSTANCE:
        *request = Request(nullptr, 0, UI_TRAVEL_ANY_LANGUAGE, MISSIONS, UI_TRAVEL_CURRENT_TERRITORY,
                           UI_TRAVEL_LEAVE_INSTANCE);
        return true;
    case UI_MSG_TRAVEL_TO_FIXED_MAP: *request = UiTravelToMap(UI_TRAVEL_FIXED_MAP); return true;
    case UI_MSG_TRAVEL_TO_PARTICIPANT_MAP: {
        uint32_t map = MissionCliGetParticipantMapId();
        if (map == MISSIONS)
            return false;
        *request = UiTravelToMap(map);
        return true;
    }
    default: return false;
    }
}
