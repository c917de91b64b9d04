// The reconnect record (missioncli.h): archive file 11 lets the client rejoin the game server it
// was on after a short interruption, without a new travel. Its server block and character key
// rejoin without signing in, so the record is kept sealed to the Windows user; one that does not
// unseal is no record.
#include <cstddef>
#include <cstring>

#include "base/os/win32/osseal.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/product.h"
#include "base/rtl/time.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncliint.h"

namespace {

const uint32_t RECONNECT_FILE_ID = 11;
const uint8_t RECONNECT_VERSION = 1;
const uint32_t RECONNECT_VALID_MINUTES = 10;

#pragma pack(push, 1)
struct ReconnectRecord {
    uint8_t version;
    uint32_t build;
    uint32_t selector;
    uint32_t mapId;
    uint32_t outpost;
    ExeSockAddr block;
    uint32_t serverValue;
    uint32_t entryValue;
    uint8_t characterKey[MISSION_CHARACTER_KEY_BYTES];
    uint32_t minutes;
    uint32_t crc;
};
#pragma pack(pop)
static_assert(sizeof(ReconnectRecord) == 73, "the record is 73 bytes");

uint32_t RecordCrc(const ReconnectRecord& record) {
    return CrcCompute(0, &record, offsetof(ReconnectRecord, crc));
}

bool Unseal(const void* data, uint32_t bytes, ReconnectRecord* record) {
    TArray<uint8_t> plain;
    if (!OsUnsealData(data, bytes, &plain) || plain.Count() != sizeof(*record))
        return false;
    std::memcpy(record, plain.Ptr(), sizeof(*record));
    uint32_t now = TimeGetMinutes();
    return record->version == RECONNECT_VERSION && record->build == ProductGetBuild() &&
           record->crc == RecordCrc(*record) && now >= record->minutes &&
           now - record->minutes <= RECONNECT_VALID_MINUTES;
}

// The stored record when it is valid; else `record` zeroed and false.
bool Read(ReconnectRecord* record) {
    HFile file = FileOpenId(RECONNECT_FILE_ID, FILE_OPEN_READ, nullptr);
    bool valid = false;
    if (file) {
        uint32_t bytes = 0;
        const void* data = FileLockData(file, &bytes);
        valid = bytes && Unseal(data, bytes, record);
        FileUnlockData(file, data);
        HandleClose(file);
    }
    if (!valid)
        std::memset(record, 0, sizeof(*record));
    return valid;
}

}  // namespace

void MissionCliReconnectWrite() {
    MissionCliContext* context = IMissionCliGetContext();
    const MissionTravel& travel = context->travel;
    if (!travel.outpost || (context->travelFlags & MISSION_TRAVEL_BUILD_EDIT)) {
        MissionCliReconnectClear();
        return;
    }
    ReconnectRecord record = {RECONNECT_VERSION, ProductGetBuild(), travel.selector, travel.mapId, travel.outpost,
                              travel.block, travel.serverValue, travel.entryValue, {}, TimeGetMinutes(), 0};
    std::memcpy(record.characterKey, context->characterKey, sizeof(record.characterKey));
    record.crc = RecordCrc(record);
    TArray<uint8_t> sealed;
    if (!OsSealData(&record, sizeof(record), &sealed)) {
        MissionCliReconnectClear();
        return;
    }
    HFile file = FileOpenId(RECONNECT_FILE_ID, FILE_OPEN_WRITE, nullptr);
    if (!file) {
        LogMsg(2, "MissionCliReconnectWrite: archive file %u cannot be written", RECONNECT_FILE_ID);
        return;
    }
    FileWrite(file, sealed.Ptr(), sealed.Count());
    HandleClose(file);
}

void MissionCliReconnectClear() {
    FileDeleteId(nullptr, RECONNECT_FILE_ID);
}

uint32_t MissionCliReconnectMatches(const uint8_t* characterKey) {
    ReconnectRecord record;
    return Read(&record) && !std::memcmp(record.characterKey, characterKey, sizeof(record.characterKey)) ? 1 : 0;
}

void MissionCliReconnectGetServerBlock(ExeSockAddr* out) {
    ReconnectRecord record;
    Read(&record);
    *out = record.block;
}

uint32_t MissionCliReconnect() {
    ReconnectRecord record;
    if (!Read(&record))
        return 0;
    // The guild the client knew belongs to the interrupted stay: the game server describes it anew.
    GuildCliReset();
    IMissionCliStartConnection({record.selector, record.mapId, record.outpost, record.block, record.serverValue, 0,
                                record.entryValue},
                               0);
    return 1;
}
