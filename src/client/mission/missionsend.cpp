// The mission client's requests to the game server (missionmsg.h, MissionCliSendCharacter of
// missioncli.h).
#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionmsg.h"
#include "engine/net/gamelib/gc.h"

namespace {

// The id and the words lie next to each other without padding, so the first 4 + 4 * count bytes
// are a complete request.
struct WordsRecord {
    uint32_t id;
    uint32_t words[3];
};

// A request of `count` (at most three) word-wide fields.
bool SendWords(uint32_t id, uint32_t count, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    WordsRecord record = {id, {a, b, c}};
    // Only the used words go out. With a count of 2 that is 12 bytes, the id with a and b, and c
    // is left behind.
    return IMissionCliSend(4 + 4 * count, &record);
}

}  // namespace

bool MissionCliSendCharacter(const wchar_t* name, uint32_t a, uint32_t b) {
    ASSERT(name);
    struct {
        uint32_t id;
        wchar_t name[MISSION_CHARACTER_NAME_CHARS];
        uint32_t words[2];
    } record = {0x89, {}, {a, b}};
    // The record starts zeroed and the copy is bounded by the field, so no stray stack bytes are
    // sent after a short name.
    StrCopy(record.name, name, MISSION_CHARACTER_NAME_CHARS);
    return IMissionCliSend(sizeof(record), &record);
}

bool MissionMsgSendManifestDone() {
    return SendWords(0x86, 0);
}

bool MissionMsgSendGameViewClosed() {
    return SendWords(0x88, 0);
}

bool MissionMsgSendFeatGroupRequest(uint32_t group, uint32_t subGroup) {
    return SendWords(0x8B, 2, group, subGroup);
}

bool MissionMsgSendObserveGame(uint32_t gameKey) {
    return SendWords(0x8C, 1, gameKey);
}

bool MissionMsgSendObserveListRequest() {
    return SendWords(0x8D, 0);
}

bool MissionMsgSendMissionMask(uint32_t bytes, const uint8_t* mask) {
    // Checked before the copy, because the record has room for just MISSION_MASK_BYTES; a null
    // mask is accepted only together with a size of 0.
    ASSERT(bytes <= MISSION_MASK_BYTES);
    ASSERT(mask || !bytes);
    struct {
        uint32_t id;
        uint32_t count;
        uint8_t mask[MISSION_MASK_BYTES];
    } record = {0x90, bytes, {}};
    // memcpy may not be given a null pointer even for 0 bytes, and an empty mask may be null.
    if (bytes)
        std::memcpy(record.mask, mask, bytes);
    // The record goes out at its full size whatever the mask's length. For 3 bytes the count says
    // 3 and the rest of the mask is zero.
    return IMissionCliSend(sizeof(record), &record);
}

bool MissionMsgSendManifestRequest(uint32_t mission) {
    return SendWords(0x91, 1, mission);
}

bool MissionMsgSendTextLanguage(uint32_t language) {
    return SendWords(0x92, 1, language);
}

bool MissionMsgSendAudioLanguage(uint32_t language) {
    return SendWords(0x93, 1, language);
}

bool MissionMsgSendMatchRequest(uint32_t a, uint32_t b, uint32_t c) {
    return SendWords(0x94, 3, a, b, c);
}
