// The mission client's message definitions and tables of channel 0 (missionmsg.h); maps, missions,
// manifest types and phases out of range never reach the mission client.
#include <cstring>
#include <iterator>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionmanifest.h"
#include "client/mission/missionmsg.h"
#include "client/mission/missionobserve.h"
#include "client/mission/missionprogress.h"
#include "client/mission/missionscore.h"
#include "client/mission/missionstatus.h"
#include "client/mission/missiontourn.h"
#include "engine/const/constmission.h"
#include "engine/frame/frame.h"
#include "engine/map/mapquery.h"
#include "engine/net/gamelib/gc.h"

namespace {

// --- Client to server ---
const uint32_t s_send134[] = {134};
// A definition starts with the message number, followed by the wire type of each field in order.
// Unpacked, an integer field of any width fills one 32-bit word: the U8, U16 and U32 of message
// 406 become the three words after the id in ManifestRecord. The record structs below must
// therefore change together with these arrays.
const uint32_t s_send135[] = {135};
const uint32_t s_send136[] = {136};
const uint32_t s_send137[] = {137, MSG_S(20), MSG_B(8)};
const uint32_t s_send138[] = {138};
const uint32_t s_send139[] = {139, MSG_U16, MSG_U8};
const uint32_t s_send140[] = {140, MSG_U32};
const uint32_t s_send141[] = {141};
const uint32_t s_send142[] = {142, MSG_B(16)};
const uint32_t s_send143[] = {143, MSG_U8, MSG_U8};
// The 112 bytes are the mission mask, so this size must stay equal to MISSION_MASK_BYTES.
const uint32_t s_send144[] = {144, MSG_U8_ARRAY(112)};
// Asks for the manifest of the mission in the field.
const uint32_t s_send145[] = {145, MSG_U16};
const uint32_t s_send146[] = {146, MSG_U8};
const uint32_t s_send147[] = {147, MSG_U8};
const uint32_t s_send148[] = {148, MSG_U32, MSG_U16, MSG_U8};

// --- Server to client ---
const uint32_t s_recv365[] = {365, MSG_U8};
const uint32_t s_recv366[] = {366};
const uint32_t s_recv367[] = {367};
const uint32_t s_recv368[] = {368, MSG_U32, MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U8,
    MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U16, MSG_U16, MSG_U16, MSG_U16, MSG_U32, MSG_U8, MSG_U8, MSG_U32,
    MSG_U8};
const uint32_t s_recv369[] = {369, MSG_U32};
const uint32_t s_recv370[] = {370, MSG_U32};
// Field for field the same as message 368, and both go to MissionCliOnTournAdd, so a change to one
// must be made to the other.
const uint32_t s_recv371[] = {371, MSG_U32, MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U8,
    MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U16, MSG_U16, MSG_U16, MSG_U16, MSG_U32, MSG_U8, MSG_U8, MSG_U32,
    MSG_U8};
const uint32_t s_recv372[] = {372, MSG_U32, MSG_U16, MSG_U8, MSG_S(64)};
const uint32_t s_recv373[] = {373, MSG_U32, MSG_U16};
// The same fields as message 372, but with a handler of its own.
const uint32_t s_recv374[] = {374, MSG_U32, MSG_U16, MSG_U8, MSG_S(64)};
const uint32_t s_recv375[] = {375, MSG_U16, MSG_S(64), MSG_S(6), MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16,
    MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U16, MSG_U32, MSG_U32, MSG_U32, MSG_U8};
const uint32_t s_recv376[] = {376, MSG_U32, MSG_U16, MSG_U8};
const uint32_t s_recv377[] = {377, MSG_U8};
const uint32_t s_recv378[] = {378};
const uint32_t s_recv379[] = {379, MSG_U8, MSG_U8, MSG_U8, MSG_U8};
const uint32_t s_recv380[] = {380, MSG_S(20)};
const uint32_t s_recv381[] = {381};
const uint32_t s_recv382[] = {382, MSG_U32};
const uint32_t s_recv383[] = {383, MSG_S(122), MSG_U8, MSG_U32, MSG_U32};
const uint32_t s_recv384[] = {384, MSG_U32};
const uint32_t s_recv385[] = {385, MSG_S(122), MSG_U8};
const uint32_t s_recv386[] = {386, MSG_S(128), MSG_U32};
const uint32_t s_recv387[] = {387, MSG_S(128), MSG_S(256)};
const uint32_t s_recv388[] = {388, MSG_S(128), MSG_U32};
const uint32_t s_recv389[] = {389};
const uint32_t s_recv390[] = {390, MSG_U32};
// MSG_B(16) unpacks to 16 raw bytes, MSG_S(20) to 20 wide characters, and MSG_U8_ARRAY to a count
// word followed by room for 1024 bytes.
const uint32_t s_recv391[] = {391, MSG_B(16), MSG_S(20), MSG_U16, MSG_U8_ARRAY(1024)};
const uint32_t s_recv392[] = {392};
const uint32_t s_recv393[] = {393};
const uint32_t s_recv394[] = {394, MSG_U32};
const uint32_t s_recv395[] = {395, MSG_U8};
const uint32_t s_recv396[] = {396, MSG_U16};
const uint32_t s_recv397[] = {397};
const uint32_t s_recv398[] = {398, MSG_U16, MSG_U16, MSG_U32};
const uint32_t s_recv399[] = {399, MSG_U8, MSG_U32};
const uint32_t s_recv400[] = {400, MSG_U16};
const uint32_t s_recv401[] = {401, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U32, MSG_S(64), MSG_STRUCT(8), MSG_S(20)};
const uint32_t s_recv402[] = {402, MSG_U16, MSG_U8};
const uint32_t s_recv403[] = {403, MSG_U8};
// MSG_V2_1 unpacks to two floats, the x and y of MapLoadRecord.
const uint32_t s_recv404[] = {404, MSG_U32, MSG_V2_1, MSG_U16, MSG_U8, MSG_U8, MSG_B(8)};
const uint32_t s_recv405[] = {405, MSG_U8_ARRAY(1024)};
const uint32_t s_recv406[] = {406, MSG_U8, MSG_U16, MSG_U32};
const uint32_t s_recv407[] = {407, MSG_U8};
// MSG_W32_5 takes a single word, so these six fields fill the six words of MapInfo exactly.
const uint32_t s_recv408[] = {408, MSG_W32_5, MSG_U16, MSG_U8, MSG_U32, MSG_U8, MSG_U8};
const uint32_t s_recv409[] = {409, MSG_U32, MSG_U32};
const uint32_t s_recv410[] = {410, MSG_U16};
const uint32_t s_recv411[] = {411, MSG_S(122)};
const uint32_t s_recv412[] = {412, MSG_U32, MSG_U16, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_STRUCT(2), MSG_U8, MSG_U8,
    MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U8, MSG_S(48)};
const uint32_t s_recv413[] = {413};
// MSG_STRUCT(16) gives a count word and up to 16 entries, each made of the two fields that follow
// it.
const uint32_t s_recv414[] = {414, MSG_STRUCT(16), MSG_U16, MSG_U32};
const uint32_t s_recv415[] = {415, MSG_U8, MSG_S(122), MSG_S(122), MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv416[] = {416, MSG_U8};
const uint32_t s_recv417[] = {417, MSG_U8, MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv418[] = {418, MSG_U8, MSG_S(122), MSG_S(122)};
// Begins with the fields of message 408 and goes on with those of 404, with a name of 20
// characters put in before the final 8 bytes.
const uint32_t s_recv419[] = {419, MSG_W32_5, MSG_U16, MSG_U8, MSG_U32, MSG_U8, MSG_U8, MSG_U32, MSG_V2_1, MSG_U16,
    MSG_U8, MSG_U8, MSG_S(20), MSG_B(8)};
const uint32_t s_recv420[] = {420, MSG_B(24), MSG_U32, MSG_U8, MSG_U16, MSG_U8, MSG_U32};
const uint32_t s_recv421[] = {421, MSG_U8, MSG_U8, MSG_U32, MSG_S(122), MSG_U32, MSG_S(122), MSG_U32, MSG_U8, MSG_U8};
const uint32_t s_recv422[] = {422, MSG_U8};
const uint32_t s_recv423[] = {423, MSG_U8, MSG_U32};
const uint32_t s_recv424[] = {424, MSG_U8, MSG_U32};
const uint32_t s_recv425[] = {425, MSG_U8};
const uint32_t s_recv426[] = {426, MSG_U32};
const uint32_t s_recv427[] = {427, MSG_U16, MSG_U32, MSG_U32, MSG_S(20)};
const uint32_t s_recv428[] = {428, MSG_U16, MSG_U32, MSG_U8, MSG_U8, MSG_U8, MSG_S(20)};
const uint32_t s_recv429[] = {429, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U8, MSG_U32, MSG_U32,
    MSG_S(32), MSG_S(6)};
const uint32_t s_recv430[] = {430, MSG_S(122)};
const uint32_t s_recv431[] = {431, MSG_U32};
const uint32_t s_recv432[] = {432, MSG_U16, MSG_U8, MSG_U32};

// Passes the whole record on, number included, for MissionCliReceive to tell apart. The result 1
// means the message was taken, as in the other handlers here.
int OnMessage(const void* record, void*) {
    MissionCliReceive(record);
    return 1;
}

// The first field of a message, which the checks below read.
struct FirstField {
    // Fits only records whose first field is an integer; where a string or raw bytes come first,
    // `value` would hold a part of them.
    uint32_t id;
    uint32_t value;
};

// A player id must leave the top four bits clear: 0x0FFFFFFF passes and 0x10000000 is refused.
const uint32_t PLAYER_ID_BASE_MASK = 0xF0000000;

// The fireworks' archive files: the four particle textures, the sky texture and the sound.
const uint32_t FIREWORKS_TEXTURE_FILES[FIREWORKS_BUCKETS] = {158346, 277110, 33265, 277110};
// The same file as the second and fourth particle textures.
const uint32_t FIREWORKS_SKY_FILE = 277110;
const uint32_t FIREWORKS_SOUND_FILE = 158358;

// Copies the bytes instead of casting the pointer, because the field lies at offset 28 in one
// record and 92 in the other, and neither is a multiple of 8. The value is taken in the machine's
// own byte order.
uint64_t Time64(const uint8_t* bytes) {
    uint64_t time;
    std::memcpy(&time, bytes, sizeof(time));
    return time;
}

// Message 365: the server's player flags.
int OnServerFlags(const void* record, void*) {
    MissionCliSetServerFlags(static_cast<const FirstField*>(record)->value);
    return 1;
}

// Message 380: the character's name.
struct NameRecord {
    // The length has to match MSG_S(20) in s_recv380.
    uint32_t id;
    wchar_t name[20];
};

int OnCharacterName(const void* record, void*) {
    MissionCliSetCharacterName(static_cast<const NameRecord*>(record)->name);
    return 1;
}

// Messages 386 and 388: a named number, respectively configuration value; 387: a named text.
struct NamedValueRecord {
    uint32_t id;
    wchar_t name[128];
    uint32_t value;
};

struct NamedTextRecord {
    uint32_t id;
    wchar_t name[128];
    wchar_t text[256];
};

// Messages 386 and 388 have the same layout, so one handler serves both and the number in the
// record picks the call.
int OnNamedValue(const void* record, void*) {
    const NamedValueRecord* msg = static_cast<const NamedValueRecord*>(record);
    // Whatever is not 386 is stored as a configuration value, so registering a further message
    // with this handler would send it down that path.
    if (msg->id == 386)
        IMissionCliConfigSetNumber(msg->name, msg->value);
    else
        IMissionCliConfigSetValue(msg->name, msg->value);
    return 1;
}

int OnNamedText(const void* record, void*) {
    // Name and text lie one after the other at fixed lengths, 128 and 256 characters, however
    // short the strings are.
    const NamedTextRecord* msg = static_cast<const NamedTextRecord*>(record);
    IMissionCliConfigSetText(msg->name, msg->text);
    return 1;
}

// Message 391: character creation data for the interface.
struct CharCreateRecord {
    uint32_t id;
    uint8_t key[16];
    wchar_t name[20];
    uint32_t value;
    // How many of the 1024 bytes the message filled; the rest must not be read as data.
    uint32_t count;
    uint8_t bytes[1024];
};
// The sum is 4 + 16 + 40 + 4 + 4 + 1024, which holds only with 2-byte wchar_t.
static_assert(sizeof(CharCreateRecord) == 1092, "mission message 391 is 1092 bytes");

int OnCharCreateData(const void* record, void*) {
    const CharCreateRecord* msg = static_cast<const CharCreateRecord*>(record);
    // `data` is a local and its pointers lead into the record, so a listener must copy whatever it
    // keeps beyond the broadcast.
    MissionCharCreated data = {msg->key, msg->name, msg->value, msg->count, msg->bytes};
    FrameBroadcast(UI_MSG_CHAR_CREATE_DATA, &data, 0);
    return 1;
}

// Message 392: build editing is allowed on this map.
int OnBuildEditable(const void*, void*) {
    MissionCliSetBuildEditable();
    return 1;
}

// Message 393: the game view closes, and the server is told so.
int OnGameViewClose(const void*, void*) {
    // The answer to the server goes out before the interface hears of the close.
    MissionMsgSendGameViewClosed();
    FrameBroadcast(UI_MSG_GAME_VIEW_CLOSE, nullptr, 0);
    return 1;
}

// Messages 394, 395 and 431 hand their word to the interface.
int OnCharCreateValue(const void* record, void*) {
    // The broadcast takes a pointer that is not const, so the word is handed over as a local copy
    // that lasts for the call.
    uint32_t value = static_cast<const FirstField*>(record)->value;
    FrameBroadcast(UI_MSG_CHAR_CREATE_VALUE, &value, 0);
    return 1;
}

int OnMissionNotice(const void* record, void*) {
    uint32_t value = static_cast<const FirstField*>(record)->value;
    FrameBroadcast(UI_MSG_MISSION_NOTICE, &value, 0);
    return 1;
}

int OnDistrict(const void* record, void*) {
    // Message 431 goes to the mission client and not out as a broadcast. The word is read as
    // signed, so 0xFFFFFFFF becomes -1.
    MissionCliSetDistrict(int32_t(static_cast<const FirstField*>(record)->value));
    return 1;
}

// Messages 389 and 396 are taken and ignored: the mission client has no use for them.
int OnIgnored(const void*, void*) {
    // Returning 1 counts the message as taken, and the table keeps an entry for both numbers. The
    // field of 396 is unpacked but not read.
    return 1;
}

// Message 397: the arrival is complete.
int OnArrivalComplete(const void*, void*) {
    MissionCliArrivalComplete();
    return 1;
}

// Message 398: the environment fades.
struct EnvFadeRecord {
    uint32_t id;
    uint32_t environment;
    uint32_t value;
    uint32_t milliseconds;
};

int OnEnvFade(const void* record, void*) {
    const EnvFadeRecord* msg = static_cast<const EnvFadeRecord*>(record);
    // The wire gives milliseconds and the map wants seconds: 1500 becomes 1.5. The division is
    // done in float, so fractions of a second survive.
    MapEnvFade(msg->environment, msg->value, float(msg->milliseconds) / 1000.0f);
    return 1;
}

// Message 400: a redirect to the map of the first field.
int OnRedirect(const void* record, void*) {
    const FirstField* msg = static_cast<const FirstField*>(record);
    // The 16-bit field can hold numbers past the last mission, so the map is checked before the
    // redirect starts.
    if (msg->value >= MISSIONS)
        return MsgWarnIgnored(msg->id, "map", msg->value);
    MissionCliErrorRedirect(msg->value);
    return 1;
}

// Message 403: the mission mode.
int OnMissionMode(const void* record, void*) {
    // Only mode 2 sets the second word; each other value gives 0. The first word is 0 in either
    // case.
    uint32_t data[2] = {0, static_cast<const FirstField*>(record)->value == 2};
    FrameBroadcast(UI_MSG_MISSION_MODE, data, 0);
    return 1;
}

// Message 404: a map load in place.
struct MapLoadRecord {
    uint32_t id;
    uint32_t fileId;
    float x;
    float y;
    // Holds the place of a 16-bit wire field; without it `rotation` and what follows would be read
    // one word too early.
    uint32_t unused;
    uint32_t rotation;
    uint32_t value;
    // Kept as bytes: a uint64_t here would be aligned to offset 32 and make the record 40 bytes
    // long instead of 36.
    uint8_t serverTime[8];
};
static_assert(sizeof(MapLoadRecord) == 36, "mission message 404 is 36 bytes");

int OnMapLoadInPlace(const void* record, void*) {
    const MapLoadRecord* msg = static_cast<const MapLoadRecord*>(record);
    // Unlike message 419 this carries no map information, so there is no mission or player id to
    // check.
    MissionCliMapLoadInPlace(msg->fileId, msg->x, msg->y, msg->rotation, msg->value, Time64(msg->serverTime));
    return 1;
}

// Messages 408 and 419 begin with the map information.
struct MapInfo {
    // The order follows the wire fields of messages 408 and 419, and both records embed the struct
    // right after the id.
    uint32_t playerId;
    uint32_t map;
    uint32_t kind;
    // Received as a plain word; both callers pass it on as signed.
    uint32_t district;
    uint32_t language;
    uint32_t observer;
};

struct MapInfoRecord {
    uint32_t id;
    MapInfo info;
};

// Returns 0 when the information may be used. Otherwise it returns the result of MsgWarnIgnored,
// which has to be non-zero for the callers to stop.
int CheckMapInfo(uint32_t id, const MapInfo& info) {
    if (info.playerId & PLAYER_ID_BASE_MASK)
        return MsgWarnIgnored(id, "player id", info.playerId);
    if (info.map >= MISSIONS)
        return MsgWarnIgnored(id, "map", info.map);
    return 0;
}

int OnMapInfo(const void* record, void*) {
    const MapInfoRecord* msg = static_cast<const MapInfoRecord*>(record);
    const MapInfo& info = msg->info;
    // A refused message still counts as taken; the earlier map information stays as it was.
    if (CheckMapInfo(msg->id, info))
        return 1;
    MissionCliSetMapInfo(info.playerId, info.map, info.kind, int32_t(info.district), info.language, info.observer);
    return 1;
}

// Message 409: two server values for the interface.
struct StatsRecord {
    uint32_t id;
    // The wire field is a 32-bit integer type, but its bits are read as a float: 0x3F800000
    // arrives as 1.0.
    float value;
    uint32_t count;
};

int OnServerStats(const void* record, void*) {
    const StatsRecord* msg = static_cast<const StatsRecord*>(record);
    GcSetServerStats(msg->value, msg->count);
    return 1;
}

// Message 410: a music theme, one of the views' music presets (which ignore values past them).
int OnMusicTheme(const void* record, void*) {
    AvPlayPresetSound(static_cast<const FirstField*>(record)->value);
    return 1;
}

// Message 411: a text for a server dialog.
struct DialogTextRecord {
    uint32_t id;
    wchar_t text[122];
};

int OnServerDialogText(const void* record, void*) {
    // The pointer leads into the record itself, so listeners must not write through it in spite of
    // the cast, nor keep it after the broadcast.
    const wchar_t* text = static_cast<const DialogTextRecord*>(record)->text;
    FrameBroadcast(UI_MSG_SERVER_DIALOG_TEXT, const_cast<wchar_t*>(text), 0);
    return 1;
}

// Message 419: the map information with a map load.
struct MapInfoLoadRecord {
    uint32_t id;
    // Has to stay directly behind the id, as in MapInfoRecord, to match the order of the wire
    // fields.
    MapInfo info;
    uint32_t fileId;
    float x;
    float y;
    uint32_t unused;
    uint32_t rotation;
    uint32_t value;
    wchar_t name[20];
    // Offset 92: as a uint64_t it would move to 96 and the size would grow to 104.
    uint8_t serverTime[8];
};
static_assert(sizeof(MapInfoLoadRecord) == 100, "mission message 419 is 100 bytes");

int OnMapInfoLoad(const void* record, void*) {
    const MapInfoLoadRecord* msg = static_cast<const MapInfoLoadRecord*>(record);
    const MapInfo& info = msg->info;
    // The check comes before the load, so a bad player id or map changes neither the map
    // information nor the loaded map.
    if (CheckMapInfo(msg->id, info))
        return 1;
    MissionCliMapInfoLoad(info.playerId, info.map, info.kind, int32_t(info.district), info.language, info.observer,
                          msg->fileId, msg->x, msg->y, msg->rotation, msg->value, msg->name,
                          Time64(msg->serverTime));
    return 1;
}

// Message 420: the game server orders a travel.
struct TravelOrderRecord {
    uint32_t id;
    // MSG_B(24): passed on as raw bytes, without being interpreted here.
    uint8_t block[24];
    uint32_t selector;
    uint32_t territory;  // a signed byte
    uint32_t map;
    uint32_t outpost;
    uint32_t serverValue;
};

int OnTravelOrder(const void* record, void*) {
    const TravelOrderRecord* msg = static_cast<const TravelOrderRecord*>(record);
    if (msg->map >= MISSIONS)
        return MsgWarnIgnored(msg->id, "map", msg->map);
    // The territory arrives as a word from an 8-bit field. Narrowing it to int8_t restores the
    // sign, so 0xFF becomes -1 instead of 255.
    MissionCliTravelOrder(msg->block, msg->selector, int8_t(msg->territory), msg->map, msg->outpost,
                          msg->serverValue);
    return 1;
}

// Turns the file ids into the names that MapStartFireworks takes. The names live on this stack
// frame and `textures` only points at them, so they are good for the length of that call.
void StartFireworks(int32_t colorSet) {
    wchar_t names[FIREWORKS_BUCKETS][FILE_ID_NAME_CHARS];
    const wchar_t* textures[FIREWORKS_BUCKETS];
    // FIREWORKS_BUCKETS sizes the id table, the names and the pointers alike, so a change of the
    // constant needs a matching list of files.
    for (uint32_t i = 0; i < FIREWORKS_BUCKETS; ++i) {
        FileMakeIdName(FIREWORKS_TEXTURE_FILES[i], names[i]);
        textures[i] = names[i];
    }
    wchar_t sky[FILE_ID_NAME_CHARS], sound[FILE_ID_NAME_CHARS];
    FileMakeIdName(FIREWORKS_SKY_FILE, sky);
    FileMakeIdName(FIREWORKS_SOUND_FILE, sound);
    MapStartFireworks(textures, sky, sound, colorSet);
}

// Message 425: fireworks start (0, 1) or stop (2).
int OnFireworks(const void* record, void*) {
    uint32_t value = static_cast<const FirstField*>(record)->value;
    // The value doubles as the colour set: 0 and 1 start the fireworks with that set. From 3
    // upward nothing happens, and the message still counts as taken.
    if (value <= 1)
        StartFireworks(int32_t(value));
    else if (value == 2)
        MapStopFireworks();
    return 1;
}

// Message 426: the item client may announce its files; the word is kept.
int OnItemValue(const void* record, void*) {
    // Repeated with each message 426, before the new word replaces the one kept.
    ItemCliEnableFileNotify();
    MissionCliSetItemValue(static_cast<const FirstField*>(record)->value);
    return 1;
}

// Message 432: the interface rebuilds the character summary.
struct SummaryRecord {
    uint32_t id;
    uint32_t map;
    uint32_t byteValue;
    uint32_t value;
};

int OnSummaryRefresh(const void* record, void*) {
    const SummaryRecord* msg = static_cast<const SummaryRecord*>(record);
    // The listener gets three words in wire order without the message number.
    uint32_t data[3] = {msg->map, msg->byteValue, msg->value};
    FrameBroadcast(UI_MSG_CHAR_SUMMARY_REFRESH, data, 0);
    return 1;
}

// Message 405: a piece of the manifest being received.
struct ManifestDataRecord {
    uint32_t id;
    // The number of bytes in this piece, at most the 1024 of MSG_U8_ARRAY(1024) in s_recv405.
    uint32_t count;
    uint8_t bytes[1024];
};

int OnManifestData(const void* record, void*) {
    const ManifestDataRecord* msg = static_cast<const ManifestDataRecord*>(record);
    // Adds to the buffer that the last message 407 selected. A longer manifest comes in several
    // pieces, 2500 bytes for example as 1024, 1024 and 452, and the order of arrival is the order
    // in the buffer.
    MissionCliManifestAppend(msg->count, msg->bytes);
    return 1;
}

// Message 406: a map's download manifest is complete.
struct ManifestRecord {
    uint32_t id;
    uint32_t type;
    uint32_t mission;
    uint32_t value;
};

int OnManifest(const void* record, void*) {
    const ManifestRecord* msg = static_cast<const ManifestRecord*>(record);
    // The type selects the download's priority, so a number past the known types is refused before
    // it can be used.
    if (msg->type >= MANIFEST_TYPES)
        return MsgWarnIgnored(msg->id, "manifest type", msg->type);
    MissionCliManifestComplete(msg->type, msg->mission, msg->value);
    return 1;
}

// Message 407: the manifest phase.
int OnManifestPhase(const void* record, void*) {
    const FirstField* msg = static_cast<const FirstField*>(record);
    // Only buffers 0 and 1 exist. A refused phase leaves the current buffer selected and its
    // contents untouched.
    if (msg->value >= MISSION_MANIFEST_PHASES) {
        LogMsg(2, "Invalid manifest phase");
        return MsgWarnIgnored(msg->id, "manifest phase", msg->value);
    }
    MissionCliManifestSetPhase(msg->value);
    return 1;
}

// Message 414: the server's manifest versions of up to 16 missions.
struct MissionList {
    uint32_t id;
    // At most 16, the bound that MSG_STRUCT(16) sets in s_recv414; the loop in OnMissionList and
    // its two arrays depend on it.
    uint32_t count;
    struct {
        uint32_t mission;
        uint32_t value;
    } entries[16];
};
static_assert(sizeof(MissionList) == 136, "mission message 414 is 136 bytes");

int OnMissionList(const void* record, void*) {
    const MissionList* msg = static_cast<const MissionList*>(record);
    // Splits the entries into two parallel arrays, as MissionCliManifestVersions expects:
    // versions[i] belongs to missions[i].
    uint32_t missions[16], versions[16];
    for (uint32_t i = 0; i < msg->count; ++i) {
        // One mission out of range drops the whole list. Until the loop ends only locals are
        // filled, so no part of a refused list takes effect.
        if (msg->entries[i].mission >= MISSIONS)
            return MsgWarnIgnored(msg->id, "mission", msg->entries[i].mission);
        missions[i] = msg->entries[i].mission;
        versions[i] = msg->entries[i].value;
    }
    MissionCliManifestVersions(msg->count, missions, versions);
    return 1;
}

const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send134), MSG_SEND_DEF(s_send135), MSG_SEND_DEF(s_send136), MSG_SEND_DEF(s_send137),
    MSG_SEND_DEF(s_send138), MSG_SEND_DEF(s_send139), MSG_SEND_DEF(s_send140), MSG_SEND_DEF(s_send141),
    MSG_SEND_DEF(s_send142), MSG_SEND_DEF(s_send143), MSG_SEND_DEF(s_send144), MSG_SEND_DEF(s_send145),
    MSG_SEND_DEF(s_send146), MSG_SEND_DEF(s_send147), MSG_SEND_DEF(s_send148),
};
// Pairs each definition with its handler; the number comes from the first word of the definition.
// Handlers named MissionCliOn... live in other modules and get the raw record, so they do their
// own checks, while the others are defined above.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv365, OnServerFlags), MSG_RECV_DEF(s_recv366, MissionCliOnTournBatchBegin), MSG_RECV_DEF(s_recv367, MissionCliOnTournBatchEnd),
    MSG_RECV_DEF(s_recv368, MissionCliOnTournAdd), MSG_RECV_DEF(s_recv369, MissionCliOnTournRemove), MSG_RECV_DEF(s_recv370, MissionCliOnTournStagesCleared),
    MSG_RECV_DEF(s_recv371, MissionCliOnTournAdd), MSG_RECV_DEF(s_recv372, MissionCliOnTournEntryAdd), MSG_RECV_DEF(s_recv373, MissionCliOnTournEntryRemove),
    MSG_RECV_DEF(s_recv374, MissionCliOnTournEntryChange), MSG_RECV_DEF(s_recv375, MissionCliOnTournMatch), MSG_RECV_DEF(s_recv376, MissionCliOnTournMatchesStored),
    MSG_RECV_DEF(s_recv377, MissionCliOnTextFlushColored), MSG_RECV_DEF(s_recv378, MissionCliOnTextFlush),
    MSG_RECV_DEF(s_recv379, OnMessage), MSG_RECV_DEF(s_recv380, OnCharacterName),
    MSG_RECV_DEF(s_recv381, MissionCliOnClockRemove), MSG_RECV_DEF(s_recv382, MissionCliOnClockAdjust),
    MSG_RECV_DEF(s_recv383, MissionCliOnClockStart), MSG_RECV_DEF(s_recv384, MissionCliOnClockStop),
    MSG_RECV_DEF(s_recv385, MissionCliOnClockCaption), MSG_RECV_DEF(s_recv386, OnNamedValue),
    MSG_RECV_DEF(s_recv387, OnNamedText), MSG_RECV_DEF(s_recv388, OnNamedValue), MSG_RECV_DEF(s_recv389, OnIgnored),
    MSG_RECV_DEF(s_recv390, MissionCliOnStatusNumber), MSG_RECV_DEF(s_recv391, OnCharCreateData),
    MSG_RECV_DEF(s_recv392, OnBuildEditable), MSG_RECV_DEF(s_recv393, OnGameViewClose),
    MSG_RECV_DEF(s_recv394, OnCharCreateValue), MSG_RECV_DEF(s_recv395, OnMissionNotice),
    MSG_RECV_DEF(s_recv396, OnIgnored), MSG_RECV_DEF(s_recv397, OnArrivalComplete), MSG_RECV_DEF(s_recv398, OnEnvFade),
    MSG_RECV_DEF(s_recv399, MissionCliOnTeamAnnouncement), MSG_RECV_DEF(s_recv400, OnRedirect),
    MSG_RECV_DEF(s_recv401, MissionCliOnFeatEntry), MSG_RECV_DEF(s_recv402, MissionCliOnFeatComplete),
    MSG_RECV_DEF(s_recv403, OnMissionMode), MSG_RECV_DEF(s_recv404, OnMapLoadInPlace),
    MSG_RECV_DEF(s_recv405, OnManifestData), MSG_RECV_DEF(s_recv406, OnManifest), MSG_RECV_DEF(s_recv407, OnManifestPhase),
    MSG_RECV_DEF(s_recv408, OnMapInfo), MSG_RECV_DEF(s_recv409, OnServerStats), MSG_RECV_DEF(s_recv410, OnMusicTheme),
    MSG_RECV_DEF(s_recv411, OnServerDialogText), MSG_RECV_DEF(s_recv412, MissionCliOnObserveEntry),
    MSG_RECV_DEF(s_recv413, MissionCliOnObserveListEnd), MSG_RECV_DEF(s_recv414, OnMissionList),
    MSG_RECV_DEF(s_recv415, MissionCliOnProgressAdd), MSG_RECV_DEF(s_recv416, MissionCliOnProgressRemove),
    MSG_RECV_DEF(s_recv417, MissionCliOnProgressValues), MSG_RECV_DEF(s_recv418, MissionCliOnProgressCaptions),
    MSG_RECV_DEF(s_recv419, OnMapInfoLoad), MSG_RECV_DEF(s_recv420, OnTravelOrder),
    MSG_RECV_DEF(s_recv421, MissionCliOnScoreSet), MSG_RECV_DEF(s_recv422, MissionCliOnScoreRemove),
    MSG_RECV_DEF(s_recv423, MissionCliOnScoreStart), MSG_RECV_DEF(s_recv424, MissionCliOnScoreStop),
    MSG_RECV_DEF(s_recv425, OnFireworks), MSG_RECV_DEF(s_recv426, OnItemValue),
    MSG_RECV_DEF(s_recv427, MissionCliOnTeamAccount), MSG_RECV_DEF(s_recv428, MissionCliOnTeamPartyAdd),
    MSG_RECV_DEF(s_recv429, MissionCliOnTeamGuild), MSG_RECV_DEF(s_recv430, MissionCliOnTextAppend),
    MSG_RECV_DEF(s_recv431, OnDistrict), MSG_RECV_DEF(s_recv432, OnSummaryRefresh),
};
// The counts come from the arrays, so a new entry needs no number changed here.
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

// The tables are constants with static storage, so the pointer stays valid for the whole run. The
// tests use it to dispatch records without a connection.
const MsgTables* MissionMsgGetTables() {
    return &s_tables;
}

// Connects the definitions above to the game channel; a message added to the arrays needs no
// further registration.
void MissionMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, MissionMsgGetTables());
}
