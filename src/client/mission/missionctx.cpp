// The mission client's record in its property slot and the accessors of where the player is
// (missioncli.h, missioncliint.h).
#include <algorithm>
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/agent/agent.h"
#include "client/mission/missioncliint.h"
#include "engine/const/constmission.h"
#include "engine/frame/frame.h"
#include "engine/lang/lang.h"
#include "engine/map/mapquery.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/net/msg/msg.h"

namespace {

// Null unless a test sets it, so records normally go to the game connection. It is one variable
// for the whole process, not part of the record, so a test that sets it must put null back.
MissionCliSendProc s_testSend;

// Map types that an outpost flag of 1 goes with, and the map type of the special maps.
const uint32_t MAP_TYPE_OUTPOSTS[] = {2, 14, 18};
const uint32_t MAP_TYPE_SPECIAL = 4;
const uint32_t MAP_TYPE_SPECIAL_GAME = 6;
// Counts only on a map entered as MISSION_MAP_GAME, see MissionCliIsSpecialMap.
const uint32_t MAP_FLAG_SPECIAL_GAME = 0x40000;
const uint32_t MAP_FLAG_EXCLUSIVE = 0x1;
const uint32_t MAP_FLAGS_TRANSITIONAL = 0x220;
const int32_t TERRITORY_SPECIAL = -2;

// {game type, not-outpost flag, map type}; the first row that matches wins.
const struct {
    uint32_t gameType;
    // The inverse of the `outpost` argument, so one map type can give two game types: map type 1
    // is game type 5 with a 1 here and 6 with a 0. Row order matters where a pair repeats: {1, 13}
    // gives game type 0, whose row comes before that of 3.
    uint32_t notOutpost;
    uint32_t mapType;
} s_gameTypes[] = {
    {5, 1, 1},   {5, 1, 0},   {5, 1, 6},   {5, 1, 7},  {5, 1, 15}, {15, 1, 19}, {0, 1, 13}, {3, 1, 5},
    {3, 1, 8},   {3, 1, 9},   {3, 1, 10},  {3, 1, 11}, {3, 1, 13}, {2, 1, 4},   {7, 1, 12}, {16, 0, 20},
    {6, 0, 16},  {6, 0, 1},   {6, 0, 0},   {6, 0, 6},  {6, 0, 7},  {4, 0, 5},   {4, 0, 8},  {4, 0, 9},
    {4, 0, 11},  {1, 0, 2},   {1, 0, 14},  {1, 0, 18}, {10, 0, 3}, {8, 0, 12},
};
static_assert(std::size(s_gameTypes) == 30, "thirty rows of game types");

// The zeroed memory matters: the reset at the end runs the clear operations, which must find null
// pointers rather than garbage. The fields set here by hand are the ones the reset leaves alone,
// and zero would not do for the map ids, since 0 passes the `mapId < MISSIONS` tests as a real
// map.
void* ContextCreate() {
    MissionCliContext* context =
        static_cast<MissionCliContext*>(MemAlloc(sizeof(MissionCliContext), MEM_ZERO, __FILE__, __LINE__));
    context->leftMapId = MISSIONS;
    context->participantMapId = MISSIONS;
    context->participantMapKind = MISSION_MAPS;
    context->config = IMissionCliConfigCreate();
    context->manifest = IMissionManifestCreate();
    IMissionCliContextReset(context);
    return context;
}

// The clear operations work on the record's own pointers, so they come before the record is freed.
// The manifest and the configuration are released here because the resets keep them.
void ContextDestroy(void* value) {
    IMissionCliProgressClear(static_cast<MissionCliContext*>(value));
    IMissionCliObserveClear(static_cast<MissionCliContext*>(value));
    IMissionCliScoresClear(static_cast<MissionCliContext*>(value));
    IMissionCliStatusClear(static_cast<MissionCliContext*>(value));
    IMissionCliTournClear(static_cast<MissionCliContext*>(value));
    IMissionManifestDestroy(static_cast<MissionCliContext*>(value)->manifest);
    IMissionCliConfigDestroy(static_cast<MissionCliContext*>(value)->config);
    MemFree(value);
}

// The value is unimportant; its initialiser registers the slot's callbacks during static
// initialisation, so no start-up call has to do it.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_MISSION, ContextCreate);
    PropRegisterDestroy(PROP_SLOT_MISSION, ContextDestroy);
    return true;
}();

// Does no range check: the id is MISSIONS while there is no map, so callers must know that a map
// is current or test the id first.
const ConstMissionClientData* CurrentMap() {
    return ConstMissionGetClientData(IMissionCliGetContext()->mapId);
}

uint32_t MapType(uint32_t mapId) {
    // Word 3 of a map's record.
    return ConstMissionGetClientData(mapId)->kind;
}

}  // namespace

MissionCliContext* IMissionCliGetContext() {
    MissionCliContext* context = static_cast<MissionCliContext*>(PropGet(PROP_SLOT_MISSION));
    ASSERT(context);
    return context;
}

// Works on the record it is given rather than on the thread's, because ContextCreate calls it
// before the record has been returned to the property slot. The travel, pending and request
// records are not touched.
void IMissionCliContextReset(MissionCliContext* context) {
    context->characterName[0] = 0;
    context->manifestMission = MISSIONS;
    context->manifestPhase = MANIFEST_PHASE_NONE;
    context->downloadType = MANIFEST_TYPES;
    // Drops every travel flag at once, so a pending request or connection no longer shows and
    // builds stop being editable.
    context->travelFlags = 0;
    context->district = -1;
    context->districtLanguage = LANGUAGES;
    context->mapId = MISSIONS;
    context->mapKind = MISSION_MAPS;
    IMissionCliObserveClear(context);
    IMissionCliScoresClear(context);
    IMissionCliStatusClear(context);
    IMissionCliTournClear(context);
    context->playerFlags = 0;
    context->serverTimeOffset = 0;
    context->itemValue = 0;
    IMissionCliProgressClear(context);
}

// Knows only the three listed types. The game type table also has outpost rows for others, such as
// 16 and 20, for which this returns 0, so the two do not always agree.
uint32_t IMissionCliIsOutpostMap(uint32_t mapId) {
    uint32_t type = MapType(mapId);
    for (uint32_t outpostType : MAP_TYPE_OUTPOSTS) {
        if (type == outpostType)
            return 1;
    }
    return 0;
}

void IMissionCliPost(uint32_t msgId, void* data) {
    FrameBroadcast(msgId, data, 0);
}

// A test's procedure takes the record before the connection is looked up, so tests need no
// connection.
bool IMissionCliSend(uint32_t bytes, const void* record) {
    if (s_testSend)
        return s_testSend(bytes, record);
    MsgConn* conn = GcGameGetConn();
    return conn && MsgSend(conn, bytes, record);
}

void MissionCliTestSetSend(MissionCliSendProc proc) {
    s_testSend = proc;
}

uint32_t MissionCliGetMap() {
    return IMissionCliGetContext()->mapKind;
}

uint32_t MissionCliGetMapId() {
    return IMissionCliGetContext()->mapId;
}

uint32_t MissionCliGetParticipantMapId() {
    return IMissionCliGetContext()->participantMapId;
}

int32_t MissionCliGetDistrict() {
    return IMissionCliGetContext()->district;
}

uint32_t MissionCliGetDistrictLanguage() {
    return IMissionCliGetContext()->districtLanguage;
}

uint32_t MissionCliGetPlayerId() {
    return IMissionCliGetContext()->playerId;
}

bool MissionCliIsConnected() {
    return IMissionCliGetContext()->playerFlags & PLAYER_FLAG_CONNECTED;
}

bool MissionCliIsPrivileged() {
    return IMissionCliGetContext()->playerFlags & PLAYER_FLAG_PRIVILEGED;
}

bool MissionCliIsGameMaster() {
    return IMissionCliGetContext()->playerFlags & PLAYER_FLAG_GAME_MASTER;
}

bool MissionCliIsObserver() {
    return IMissionCliGetContext()->playerFlags & PLAYER_FLAG_OBSERVER;
}

bool MissionCliIsBuildEditable() {
    return IMissionCliGetContext()->travelFlags & MISSION_TRAVEL_BUILD_EDIT;
}

// Looks at the connecting and requesting flags only; MISSION_TRAVEL_PENDING is a separate flag and
// does not count here.
bool MissionCliIsTravelPending() {
    return IMissionCliGetContext()->travelFlags & (MISSION_TRAVEL_CONNECTING | MISSION_TRAVEL_REQUESTING);
}

uint32_t MissionCliGetItemValue() {
    return IMissionCliGetContext()->itemValue;
}

void MissionCliGetServerAddr(ExeSockAddr* address) {
    *address = IMissionCliGetContext()->travel.block;
}

bool MissionCliIsExclusiveMap() {
    uint32_t mapId = IMissionCliGetContext()->mapId;
    // The range test must come first, as MISSIONS stands for no map and has no record to read.
    return mapId < MISSIONS && (ConstMissionGetClientData(mapId)->flags & MAP_FLAG_EXCLUSIVE);
}

bool MissionCliLeftTransitionalMap() {
    uint32_t mapId = IMissionCliGetContext()->leftMapId;
    // Either bit of the mask, 0x200 or 0x20, is enough. The id read here outlives the reset at the
    // end of a connection, when the current map is already MISSIONS.
    return mapId < MISSIONS && (ConstMissionGetClientData(mapId)->flags & MAP_FLAGS_TRANSITIONAL);
}

uint32_t MissionCliGetMapFlags() {
    return CurrentMap()->flags;
}

uint32_t MissionCliGetMapType() {
    return CurrentMap()->kind;
}

uint32_t MissionCliGetWorldMap() {
    return CurrentMap()->world;
}

bool MissionCliIsRegion5Map() {
    // Word 0 of the map's record. Before the first map (an observer's view, say) there is none.
    const uint32_t mapId = IMissionCliGetContext()->mapId;
    return mapId < MISSIONS && CurrentMap()->chapter == 5;
}

bool MissionCliIsAltContentTerritory() {
    int32_t home = GcGetHomeTerritory();
    return home == 5 || home == 6;
}

bool MissionCliIsSpecialMap() {
    // The map type is read before the territory, so a current map must exist even when the
    // territory alone would decide. Type 4 counts for both map kinds.
    if (MissionCliGetMapType() == MAP_TYPE_SPECIAL || GcGetTerritory() == TERRITORY_SPECIAL)
        return true;
    return MissionCliGetMap() == MISSION_MAP_GAME &&
           ((MissionCliGetMapFlags() & MAP_FLAG_SPECIAL_GAME) || MissionCliGetMapType() == MAP_TYPE_SPECIAL_GAME);
}

// For example, a map of type 2 gives game type 1 when `outpost` is 1, but GAME_TYPES when it is 0,
// as no row pairs that type with a not-outpost flag of 1.
uint32_t MissionCliGetGameType(uint32_t mapId, uint32_t outpost) {
    uint32_t type = MapType(mapId);
    // Brings any non-zero `outpost` to the exact 0 or 1 the rows are compared with.
    uint32_t notOutpost = outpost ? 0 : 1;
    for (const auto& row : s_gameTypes) {
        if (row.notOutpost == notOutpost && row.mapType == type)
            return row.gameType;
    }
    return GAME_TYPES;
}

uint64_t MissionCliGetServerTime() {
    // The offset is signed; the unsigned sum wraps, so a negative offset subtracts correctly:
    // -10,000,000 gives a time one second earlier. After a reset the offset is 0 and this is the
    // local time.
    return TimeGetFileTime() + uint64_t(IMissionCliGetContext()->serverTimeOffset);
}

void MissionCliSetCharacter(const uint8_t* key) {
    ASSERT(key);
    // Reads exactly 16 bytes with no terminator, so `key` must point to that many.
    std::copy(key, key + MISSION_CHARACTER_KEY_BYTES, IMissionCliGetContext()->characterKey);
}

const uint8_t* MissionCliGetCharacter() {
    return IMissionCliGetContext()->characterKey;
}

void MissionCliSetCharacterName(const wchar_t* name) {
    StrCopy(IMissionCliGetContext()->characterName, name ? name : L"", MISSION_CHARACTER_NAME_CHARS);
}

const wchar_t* MissionCliGetCharacterName() {
    // Points into the record, so the text changes with the next set and becomes empty at a reset.
    return IMissionCliGetContext()->characterName;
}

void MissionCliSetAccountName(const wchar_t* name) {
    StrCopy(IMissionCliGetContext()->accountName, name ? name : L"", MISSION_ACCOUNT_NAME_CHARS);
}

const wchar_t* MissionCliGetAccountName() {
    return IMissionCliGetContext()->accountName;
}

void MissionCliSetServerFlags(uint32_t flags) {
    MissionCliContext* context = IMissionCliGetContext();
    const uint32_t serverBits = PLAYER_FLAG_SERVER | PLAYER_FLAG_PRIVILEGED | PLAYER_FLAG_GAME_MASTER;
    // Bit 0 stays in place while bits 1 and 2 move up one, past PLAYER_FLAG_CONNECTED, which is
    // not the server's to set here. With stored flags 0x12 and `flags` 3, the bits are 0x1 | 0x4 =
    // 0x5 and the result is 0x17: connected and observer survive.
    uint32_t bits = (flags & 1) | ((flags & 6) << 1);
    context->playerFlags = (context->playerFlags & ~serverBits) | bits;
    if (!MapIsPathInSync()) {
        LogMsg(2, "Client pathing data out of sync with server.  You may observe your character 'warping' during "
                  "movement.");
        AgentSuppressSyncLog();
    }
    // Sent after the flags are stored, so a subscriber that calls the accessors reads the new
    // ones.
    FrameBroadcast(UI_MSG_PLAYER_FLAGS_CHANGED, nullptr, 0);
}

void MissionCliSetItemValue(uint32_t value) {
    IMissionCliGetContext()->itemValue = value;
}

void MissionCliSetDistrict(int32_t district) {
    IMissionCliGetContext()->district = district;
    // The record is updated first, for the same reason. The payload points at this call's
    // parameter, so a handler must copy the number and not keep the pointer.
    FrameBroadcast(UI_MSG_DISTRICT_CHANGED, &district, 0);
}
