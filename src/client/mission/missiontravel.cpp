// Map travel and the game connection: requests, the servers' answers, map information and map
// load, and the end of a connection (missioncli.h).
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/cinematic/cinematiccli.h"
#include "client/comm/commcli.h"
#include "client/composite/composite.h"
#include "client/guild/guildcli.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncliint.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "client/trade/tradecli.h"
#include "engine/const/constmission.h"
#include "engine/event/event.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"

namespace {

// Game messages the travel road sends.
const uint32_t MISSION_SEND_ARRIVAL_EDIT = 0x87;
const uint32_t MISSION_SEND_LOAD_REFUSED = 0x8A;
const uint32_t MISSION_SEND_MAP_LOADED = 0x8E;
const uint32_t MISSION_SEND_ARRIVAL = 0x8F;

// The preferences that hold the text and the audio language.
const uint32_t PREF_VALUE_TEXT_LANGUAGE = 10;
const uint32_t PREF_VALUE_AUDIO_LANGUAGE = 11;
// Highest language number the arrival names; ArrivalLanguage sends 0 for a larger one.
const uint32_t LANGUAGE_ARRIVAL_LAST = 10;

// Travel results of the login server.
const uint32_t TRAVEL_RESULT_NO_SERVER = 20;
const uint32_t TRAVEL_GAME_TYPE_ENTER = 11;
const uint32_t TRAVEL_GAME_TYPE_FALLBACK = 1;
const int32_t TERRITORY_CURRENT = -3;
const uint32_t TRAVEL_VALUE_NONE = 0xFFFFFFFF;
// The low five bits of a game type select the type. RedirectMission checks only these and passes
// the whole word on, so 0x21 is checked as 1 but sent as 0x21.
const uint32_t GAME_TYPE_MASK = 31;

// The connection ended this way while the reconnect record was kept: keep it.
const uint32_t GAME_CLOSED_CONNECTION_LOST = 7;
const float RECONNECT_REWRITE_SECONDS = 60.0f;

const float PI = 3.14159265358979f;


// GC_EVENT_GAME_TRANSFER's data.
struct TransferResult {
    uint32_t error;
    uint32_t values[2];
    ExeSockAddr address;
    uint32_t more[3];
};
// OnAppEvent copies raw event bytes into this struct, so its layout must match the event. The six
// words take 24 bytes, which leaves 24 for the address.
static_assert(sizeof(TransferResult) == 48, "the transfer result is 48 bytes");

struct WordRecord {
    uint32_t id;
};

struct ArrivalRecord {
    uint32_t id;
    uint32_t textLanguage;
    uint32_t audioLanguage;
};

// Sent as raw bytes. The byte array needs no alignment, so the record is 20 bytes without padding.
struct MapLoadedRecord {
    uint32_t id;
    uint8_t guid[16];
};

void SendWord(uint32_t id) {
    WordRecord record = {id};
    IMissionCliSend(sizeof(record), &record);
}

// Copies the full size of message.words, so callers pass all six words even where some are 0. The
// message lives on the stack and is valid only while the post runs.
void PostTravelError(uint32_t error, const uint32_t* words, uint32_t extra) {
    MissionTravelError message = {error, {}, extra};
    std::memcpy(message.words, words, sizeof(message.words));
    IMissionCliPost(UI_MSG_MISSION_TRAVEL_ERROR, &message);
}

}  // namespace

// The one way into a game connection, used for a login server's answer, a game server's travel
// order and a pending order. `travel` is taken by value because the guild value is filled in here;
// callers leave it 0.
void IMissionCliStartConnection(MissionTravel travel, uint32_t notify) {
    MissionCliContext* context = IMissionCliGetContext();
    // True only for travel from an outpost to the same outpost map, such as a change of district.
    // A mapId of MISSIONS means that the player is on no map, so nothing can be the same.
    uint32_t sameMap = context->mapId != MISSIONS && travel.mapId == context->mapId &&
                       context->mapKind == MISSION_MAP_OUTPOST && travel.outpost == 1;
    MissionTravelStart start = {travel.mapId, sameMap, notify};
    IMissionCliPost(UI_MSG_MAP_TRAVEL_START, &start);
    // Set before the transfer is requested, because the result clears it; set afterwards, it could
    // outlive a result that came at once. While it is set, MissionCliTravelOrder only stores new
    // orders.
    context->travelFlags |= MISSION_TRAVEL_CONNECTING;
    travel.guildValue = GuildCliGetTravelValue();
    // Kept with the guild value included; MissionCliGetServerBlock reads the server's block from
    // this copy.
    context->travel = travel;
    EventContextSetMapId(travel.mapId);
    GcGameTransfer(travel.selector, travel.mapId, &travel.block, travel.serverValue, travel.guildValue,
                   travel.entryValue);
}

namespace {

// The other client modules forget the stay, in this order.
void EndStay(MissionCliContext* context) {
    MissionCliManifestEnd();
    IMissionCliContextReset(context);
    AccountCliOnGameDisconnect();
    CinematicCliReset();
    CommCliResetSentLines();
    PartyCliReset();
    CharCliContextReset();
    ItemCliReset();
    GuildCliReleaseGuilds();
    TradeCliReset();
    // The callers test this flag before they end a stay, so clearing it keeps a stay from being
    // ended twice, for instance by a closed connection and then by shutdown.
    context->playerFlags &= ~PLAYER_FLAG_CONNECTED;
}

// Answers 0 for a number above LANGUAGE_ARRIVAL_LAST, without asking `offered`, and for a language
// that is not offered. A preference of 12 therefore goes out as 0.
uint32_t ArrivalLanguage(uint32_t language, bool (*offered)(uint32_t)) {
    return language > LANGUAGE_ARRIVAL_LAST || !offered(language) ? 0 : language;
}

// Sends the arrival once both the connection result and the map information are in.
void ArrivalCheck() {
    MissionCliContext* context = IMissionCliGetContext();
    const uint32_t both = MISSION_TRAVEL_CONNECT_RESULT | MISSION_TRAVEL_MAP_INFO;
    // The two parts may come in either order. Whoever sets one of the bits calls this check, and
    // the call that finds both set sends the arrival.
    if ((context->travelFlags & both) != both)
        return;
    if (context->travelFlags & MISSION_TRAVEL_BUILD_EDIT) {
        SendWord(MISSION_SEND_ARRIVAL_EDIT);
        return;
    }
    ArrivalRecord record = {MISSION_SEND_ARRIVAL,
                            ArrivalLanguage(PrefGetValue(PREF_VALUE_TEXT_LANGUAGE), LangIsTextSupported),
                            ArrivalLanguage(PrefGetValue(PREF_VALUE_AUDIO_LANGUAGE), LangIsAudioSupported)};
    IMissionCliSend(sizeof(record), &record);
}

// Shared by entering a map and by a load in place. The map's id and kind come from the context, so
// SetMapInfo must have run for the new map before this is called. With `notify` set, the server
// also hears of a load that was accepted.
void MapLoad(uint32_t fileId, float x, float y, uint32_t rotation, uint32_t value, uint32_t notify) {
    MissionCliContext* context = IMissionCliGetContext();
    if (!fileId || fileId > FILE_ID_NAME_LAST) {
        // A map without a file cannot be loaded: the server hears that the load was refused.
        LogMsg(2, "Map load: file %u of map %u cannot be named; refused", fileId, context->mapId);
        SendWord(MISSION_SEND_LOAD_REFUSED);
        return;
    }
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    // A receiver accepts by writing through the pointer while the post runs. If nobody does, this
    // stays 0 and the load counts as refused.
    uint32_t accept = 0;
    // The rotation is a byte's share of a full turn: 0 gives 0, 255 gives 2 * PI, and 51 gives 102
    // * PI / 255 = 0.4 * PI, about 1.257.
    MissionMapLoad load = {name,  context->mapId, context->mapKind, x, y, float(2 * rotation) * PI / 255.0f,
                           value, &accept};
    IMissionCliPost(UI_MSG_MAP_LOAD, &load);
    if (!accept) {
        // A refused map's stored data is dropped so that it is fetched again.
        uint32_t lowest = 0, highest = 0;
        if (FileGetLinkRange(nullptr, fileId, &lowest, &highest)) {
            // 0 means that there is no such id. The test of `highest` below keeps a range of a
            // single file from being deleted twice.
            if (lowest)
                FileDeleteId(nullptr, lowest);
            if (highest && highest != lowest)
                FileDeleteId(nullptr, highest);
        }
        SendWord(MISSION_SEND_LOAD_REFUSED);
        return;
    }
    if (notify) {
        MapLoadedRecord record = {MISSION_SEND_MAP_LOADED, {}};
        GcGetMachineIdCopy(record.guid);
        IMissionCliSend(sizeof(record), &record);
    }
}

void SetServerTime(uint64_t serverTime) {
    // Kept as server time minus local time. The subtraction is unsigned and may wrap, and the cast
    // gives the signed difference back: server 100 and local 130 give -30.
    IMissionCliGetContext()->serverTimeOffset = int64_t(serverTime - TimeGetFileTime());
}

// Writes the reconnect record anew and sets the timer again, so the record is refreshed every 60
// seconds until OnConnectionEnded kills the timer.
void OnReconnectTimer(const EventHdr*, const void*) {
    MissionCliReconnectWrite();
    EventSetTimer(RECONNECT_REWRITE_SECONDS, OnReconnectTimer, 0);
}

void OnTravelAnswer(const GcTravelResult& answer) {
    MissionCliContext* context = IMissionCliGetContext();
    // Any answer ends the request, whether it succeeded, failed or was cancelled, so both bits go
    // before the result is looked at.
    context->travelFlags &= ~(MISSION_TRAVEL_REQUESTING | MISSION_TRAVEL_REQUEST_CANCELLED);
    if (answer.error == GC_ERROR_NONE) {
        if (answer.mapId >= MISSIONS) {
            LogMsg(2, "Travel answer: map %u out of range; ignored", answer.mapId);
            return;
        }
        // The 0 stands for the guild value, which IMissionCliStartConnection fills in. The last
        // member tells whether the request named a character.
        MissionTravel travel = {answer.selector,
                                answer.mapId,
                                IMissionCliIsOutpostMap(answer.mapId),
                                answer.address,
                                answer.serverValue,
                                0,
                                context->request.characterGiven};
        IMissionCliStartConnection(travel, 1);
        return;
    }
    // The player cancelled this request, so no error is shown.
    if (answer.error == GC_ERROR_CANCELLED)
        return;
    // When no server takes the wanted game type or map, the client asks once for the fallback type
    // without a map. That request is of kind REDIRECT with map 0, so a second such answer fails
    // this condition and is reported as an error instead of going round again.
    if (answer.error == TRAVEL_RESULT_NO_SERVER &&
        (context->request.kind == MISSION_REQUEST_GAME_TYPE || context->request.mapId)) {
        RedirectMission(TRAVEL_GAME_TYPE_FALLBACK, 0, TERRITORY_CURRENT, 0, TRAVEL_VALUE_NONE);
        return;
    }
    const uint32_t words[6] = {answer.mode,  answer.values[0], answer.values[1], uint32_t(answer.territory),
                               answer.value, answer.selector};
    PostTravelError(answer.error, words, answer.serverValue);
}

void OnTransferResult(const TransferResult& result) {
    MissionCliContext* context = IMissionCliGetContext();
    context->travelFlags &= ~(MISSION_TRAVEL_CONNECTING | MISSION_TRAVEL_CONNECT_CANCELLED);
    if (result.error == GC_ERROR_NONE) {
        if (context->playerFlags & PLAYER_FLAG_CONNECTED) {
            // The server gave a new connection before the old one's end arrived: end that stay first.
            LogMsg(2, "OnGameConnect: connected again before the last connection ended");
            // EndStay also clears PLAYER_FLAG_CONNECTED, which is why the flag is set only after
            // it.
            EndStay(context);
        }
        context->playerFlags |= PLAYER_FLAG_CONNECTED;
        AccountCliOnGameConnect();
        MissionCliBuildSkillIdSet();
        GuildCliClearOwnGuild();
    }
    const uint32_t words[6] = {result.values[0], result.values[1], result.more[0], result.more[1], result.more[2], 0};
    // Posted on success as well, with GC_ERROR_NONE as the error, so receivers must look at the
    // error first.
    PostTravelError(result.error, words, 0);
    // A travel order came while this connection was being made. It goes ahead at once, and the
    // connection just finished gets no arrival check. The bit is cleared first so that the stored
    // order is used only once.
    if (context->travelFlags & MISSION_TRAVEL_PENDING) {
        context->travelFlags &= ~MISSION_TRAVEL_PENDING;
        IMissionCliStartConnection(context->pending, 1);
        return;
    }
    context->travelFlags |= MISSION_TRAVEL_CONNECT_RESULT;
    ArrivalCheck();
}

void OnConnectionEnded(uint32_t reason) {
    MissionCliContext* context = IMissionCliGetContext();
    context->travelFlags |= MISSION_TRAVEL_CONNECT_RESULT;
    // Read before the bit is cleared, since it decides both about the record and about the timer.
    // The timer runs only after MissionCliArrivalComplete.
    bool timerRuns = context->travelFlags & MISSION_TRAVEL_RECONNECT_TIMER;
    // Only a connection lost after a complete arrival keeps its reconnect record, freshly written.
    // Any other end, or a loss before the arrival was complete, clears it.
    if (reason == GAME_CLOSED_CONNECTION_LOST && timerRuns)
        MissionCliReconnectWrite();
    else
        MissionCliReconnectClear();
    if (timerRuns) {
        context->travelFlags &= ~MISSION_TRAVEL_RECONNECT_TIMER;
        EventKillTimer(OnReconnectTimer, 0);
    }
    // Must be saved before EndStay resets the context.
    context->leftMapId = context->mapId;
    // Receivers hear of the end while the other modules still hold the stay's data, because
    // EndStay runs after the post.
    IMissionCliPost(UI_MSG_GAME_DISCONNECTED, &reason);
    if (context->playerFlags & PLAYER_FLAG_CONNECTED)
        EndStay(context);
}

// Sorts the connection's events by code. Head and body are copied out of the raw bytes, so the
// data need not be aligned for the structs. Events with a source id other than 0 are left to
// others.
void OnAppEvent(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    const uint8_t* body = static_cast<const uint8_t*>(data) + sizeof(head);
    switch (head.code) {
    case GC_EVENT_TRAVEL: {
        GcTravelResult answer = {};
        // Copies no more than the event carries and no more than the struct holds. Missing members
        // of a shorter event stay 0, and the excess of a longer one is ignored; the other two
        // cases do the same.
        std::memcpy(&answer, body, head.bytes < sizeof(answer) ? head.bytes : sizeof(answer));
        OnTravelAnswer(answer);
        break;
    }
    case GC_EVENT_GAME_TRANSFER: {
        TransferResult result = {};
        std::memcpy(&result, body, head.bytes < sizeof(result) ? head.bytes : sizeof(result));
        OnTransferResult(result);
        break;
    }
    case GC_EVENT_GAME_CLOSED: {
        uint32_t reason = 0;
        std::memcpy(&reason, body, head.bytes < sizeof(reason) ? head.bytes : sizeof(reason));
        OnConnectionEnded(reason);
        break;
    }
    default:
        break;
    }
}

// Starts a request record from zeros and marks the travel as requested. Callers fill in what they
// send, so that OnTravelAnswer can judge the answer and MissionCliRetryRequest can repeat the
// request. The pointer leads into the context, so the next request overwrites what it shows.
MissionRequest* NewRequest(uint32_t kind) {
    MissionCliContext* context = IMissionCliGetContext();
    context->request = {};
    context->request.kind = kind;
    context->travelFlags |= MISSION_TRAVEL_REQUESTING;
    return &context->request;
}

void SetMapInfo(MissionCliContext* context, uint32_t playerId, uint32_t map, uint32_t kind, int32_t district,
                uint32_t language, uint32_t observer) {
    context->playerId = playerId;
    context->mapId = map;
    context->mapKind = kind;
    context->district = district;
    context->districtLanguage = language;
    // An observed map leaves the participant's map and kind alone, so those still name the last
    // map the player took part in.
    if (observer) {
        context->playerFlags |= PLAYER_FLAG_OBSERVER;
    } else {
        context->participantMapId = map;
        context->participantMapKind = kind;
    }
}

}  // namespace

void MissionCliStartup() {
    EventRegisterHandler(EVENT_APP, OnAppEvent, 0);
    CompositeSetConfigSource(MissionCliConfigGet);
    CompositeSetOutpostSource([] { return MissionCliGetMap() == MISSION_MAP_OUTPOST; });
}

void MissionCliShutdown() {
    // The handler goes first so that no connection event is handled while the stay is being ended.
    EventUnregisterHandler(EVENT_APP, OnAppEvent);
    CompositeSetConfigSource(nullptr);
    CompositeSetOutpostSource(nullptr);
    MissionCliContext* context = IMissionCliGetContext();
    if (context->playerFlags & PLAYER_FLAG_CONNECTED)
        EndStay(context);
    MissionCliReconnectClear();
}

// With a name, the travel names that character and its key. With null, the default travel is used.
// Which of the two it was is remembered for a retry and becomes the entry value of the connection.
void MissionCliEnterGame(const wchar_t* character) {
    MissionRequest* request = NewRequest(MISSION_REQUEST_ENTER);
    request->gameType = TRAVEL_GAME_TYPE_ENTER;
    request->territory = TERRITORY_CURRENT;
    request->characterGiven = character != nullptr;
    if (character)
        GcTravel(int32_t(TRAVEL_GAME_TYPE_ENTER), 0, 0, TERRITORY_CURRENT, character, MissionCliGetCharacter(), nullptr,
                 0);
    else
        GcTravelDefault();
}

void MissionCliRequestGameType(uint32_t gameType, const uint8_t* block) {
    ASSERT(block);
    MissionRequest* request = NewRequest(MISSION_REQUEST_GAME_TYPE);
    request->gameType = gameType;
    std::memcpy(request->block, block, sizeof(request->block));
    request->territory = TERRITORY_CURRENT;
    request->value = TRAVEL_VALUE_NONE;
    GcTravel(int32_t(gameType), 0, 0, TERRITORY_CURRENT, MissionCliGetCharacterName(), MissionCliGetCharacter(),
             request->block, TRAVEL_VALUE_NONE);
}

void RedirectMission(uint32_t gameType, uint32_t map, int32_t territory, uint32_t district, uint32_t value) {
    // Only the masked type is compared with GAME_TYPES. A bad type returns before NewRequest, so
    // the last request stays available for a retry.
    if ((gameType & GAME_TYPE_MASK) >= GAME_TYPES) {
        LogMsg(2, "RedirectMission: %d %08x", map, gameType);
        ASSERT_MSG(false, "gameType < GAME_TYPES");
        return;
    }
    MissionRequest* request = NewRequest(MISSION_REQUEST_REDIRECT);
    request->gameType = gameType;
    request->mapId = map;
    request->territory = territory;
    request->district = district;
    request->value = value;
    // This kind of request has no block of its own; NewRequest has just zeroed the one that is
    // passed.
    GcTravel(int32_t(gameType), map, district, territory, MissionCliGetCharacterName(), MissionCliGetCharacter(),
             request->block, value);
}

void MissionCliPrepareCreationCharacter(uint32_t pvp) {
    MissionRequest* request = NewRequest(MISSION_REQUEST_PREPARE_CREATION);
    request->gameType = TRAVEL_GAME_TYPE_ENTER;
    request->territory = TERRITORY_CURRENT;
    request->value = pvp;
    // The character to be made has neither name nor key yet: the entry names none.
    GcTravel(int32_t(TRAVEL_GAME_TYPE_ENTER), 0, 0, TERRITORY_CURRENT, L"", nullptr, nullptr, pvp);
}

void MissionCliRetryRequest() {
    // Copied because each function below calls NewRequest, which clears the context's record.
    // Without the copy, the block given to MissionCliRequestGameType would be zeros by the time it
    // is read.
    MissionRequest request = IMissionCliGetContext()->request;
    switch (request.kind) {
    case MISSION_REQUEST_ENTER:
        // The record holds only whether a name was given, so the retry uses the current
        // character's name.
        MissionCliEnterGame(request.characterGiven ? MissionCliGetCharacterName() : nullptr);
        break;
    case MISSION_REQUEST_GAME_TYPE:
        MissionCliRequestGameType(request.gameType, request.block);
        break;
    case MISSION_REQUEST_REDIRECT:
        RedirectMission(request.gameType, request.mapId, request.territory, request.district, request.value);
        break;
    case MISSION_REQUEST_PREPARE_CREATION:
        MissionCliPrepareCreationCharacter(request.value);
        break;
    default:
        break;
    }
}

// Covers both phases of a travel: the request to the login server here, then the connection
// through MissionCliCancelConnect. The CANCELLED bits keep repeated calls from sending a second
// cancel; the answer or the transfer result clears them.
void MissionCliCancelTravel() {
    MissionCliContext* context = IMissionCliGetContext();
    if ((context->travelFlags & MISSION_TRAVEL_REQUESTING) &&
        !(context->travelFlags & MISSION_TRAVEL_REQUEST_CANCELLED)) {
        context->travelFlags |= MISSION_TRAVEL_REQUEST_CANCELLED;
        GcCancelRequest(15);
    }
    MissionCliCancelConnect();
}

void MissionCliCancelConnect() {
    MissionCliContext* context = IMissionCliGetContext();
    if ((context->travelFlags & MISSION_TRAVEL_CONNECTING) &&
        !(context->travelFlags & MISSION_TRAVEL_CONNECT_CANCELLED)) {
        context->travelFlags |= MISSION_TRAVEL_CONNECT_CANCELLED;
        GcCancelRequest(16);
    }
}

void MissionCliLeaveGame() {
    MissionCliCancelConnect();
    GcGameDisconnect();
}

// `block` must have room for sizeof(ExeSockAddr) bytes.
void MissionCliGetServerBlock(uint32_t* block) {
    ASSERT(block);
    std::memcpy(block, &IMissionCliGetContext()->travel.block, sizeof(ExeSockAddr));
}

// Map information without a load. It counts as one of the two halves of the arrival, so it may be
// what sends it.
void MissionCliSetMapInfo(uint32_t playerId, uint32_t map, uint32_t kind, int32_t district, uint32_t language,
                          uint32_t observer) {
    MissionCliContext* context = IMissionCliGetContext();
    SetMapInfo(context, playerId, map, kind, district, language, observer);
    context->travelFlags |= MISSION_TRAVEL_MAP_INFO;
    ArrivalCheck();
}

void MissionCliMapInfoLoad(uint32_t playerId, uint32_t map, uint32_t kind, int32_t district, uint32_t language,
                           uint32_t observer, uint32_t fileId, float x, float y, uint32_t rotation, uint32_t value,
                           const wchar_t* name, uint64_t serverTime) {
    MissionCliContext* context = IMissionCliGetContext();
    // Comes before MapLoad, which reads the map's id and kind from the context. Neither the
    // arrival bit nor the check is touched here.
    SetMapInfo(context, playerId, map, kind, district, language, observer);
    SetServerTime(serverTime);
    MissionCliSetCharacterName(name);
    MapLoad(fileId, x, y, rotation, value, 0);
}

// Loads a file for the map the context already holds. Unlike MissionCliMapInfoLoad, it has the
// server told once the load is accepted.
void MissionCliMapLoadInPlace(uint32_t fileId, float x, float y, uint32_t rotation, uint32_t value,
                              uint64_t serverTime) {
    SetServerTime(serverTime);
    MapLoad(fileId, x, y, rotation, value, 1);
}

void MissionCliTravelOrder(const uint8_t* block, uint32_t selector, int32_t territory, uint32_t map, uint32_t outpost,
                           uint32_t serverValue) {
    MissionCliContext* context = IMissionCliGetContext();
    GcSetTerritory(territory);
    MissionTravel travel = {selector, map, outpost, {}, serverValue, 0, 0};
    std::memcpy(&travel.block, block, sizeof(travel.block));
    if (!(context->travelFlags & MISSION_TRAVEL_CONNECTING)) {
        IMissionCliStartConnection(travel, 1);
        return;
    }
    // There is room for one waiting order, so a later one replaces it. OnTransferResult starts it
    // when the running connection attempt has its result.
    context->pending = travel;
    context->travelFlags |= MISSION_TRAVEL_PENDING;
}

void MissionCliSetBuildEditable() {
    // Takes the place of the map information as well, so the arrival needs only the connection
    // result and goes out as the edit message, without languages.
    IMissionCliGetContext()->travelFlags |= MISSION_TRAVEL_BUILD_EDIT | MISSION_TRAVEL_MAP_INFO;
    ArrivalCheck();
}

void MissionCliArrivalComplete() {
    MissionCliContext* context = IMissionCliGetContext();
    if (context->mapKind == MISSION_MAP_OUTPOST && !(context->playerFlags & PLAYER_FLAG_OBSERVER))
        MissionCliManifestNextStep();
    MissionCliReconnectWrite();
    // An arrival may complete more than once on a connection. The bit keeps a second timer from
    // being set, while the record is written each time.
    if (!(context->travelFlags & MISSION_TRAVEL_RECONNECT_TIMER)) {
        context->travelFlags |= MISSION_TRAVEL_RECONNECT_TIMER;
        EventSetTimer(RECONNECT_REWRITE_SECONDS, OnReconnectTimer, 0);
    }
}

void MissionCliErrorRedirect(uint32_t map) {
    uint32_t outpost = IMissionCliIsOutpostMap(map);
    uint32_t gameType = MissionCliGetGameType(map, outpost);
    if (gameType >= GAME_TYPES) {
        // No game server can take this map: the player is told that the travel failed.
        LogMsg(2, "OnErrorRedirect: ms%d mp%d", map, outpost);
        // The four words not named are 0, which fills the six that PostTravelError copies.
        const uint32_t words[6] = {map, outpost};
        PostTravelError(TRAVEL_RESULT_NO_SERVER, words, 0);
        return;
    }
    RedirectMission(gameType, map, TERRITORY_CURRENT, 0, TRAVEL_VALUE_NONE);
}
