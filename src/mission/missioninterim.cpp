// The interim operations the mission client calls (missioninterim.h).
#include "mission/missioninterim.h"

#include "base/rtl/log.h"

void MissionCliManifestNextStep() {
    LogMsg(0, "MissionCliManifestNextStep (interim)");
}

void MissionCliManifestEnd() {
    LogMsg(0, "MissionCliManifestEnd (interim)");
}


// Gives party id 0 for every team and index; neither argument is range-checked.
uint32_t MissionCliTeamGetPartyId(uint32_t team, uint32_t index) {
    LogMsg(0, "MissionCliTeamGetPartyId (interim) %u %u", team, index);
    return 0;
}

void MissionCliSendJoinCancel() {
    LogMsg(0, "MissionCliSendJoinCancel (interim)");
}

void MissionCliResetTravelChoice() {
    LogMsg(0, "MissionCliResetTravelChoice (interim)");
}

// Clears the outputs without reading the input bytes, so the caller finds zeroes rather than
// uninitialised words. `record` must have room for MISSION_CHAR_SUMMARY_WORDS words, and
// `converted` must not be null.
uint32_t MissionCliCharSummaryDecode(uint32_t bytes, const uint8_t*, uint32_t* record, uint32_t* converted) {
    LogMsg(0, "MissionCliCharSummaryDecode (interim) %u", bytes);
    for (uint32_t i = 0; i < MISSION_CHAR_SUMMARY_WORDS; ++i)
        record[i] = 0;
    *converted = 0;
    return 0;
}

// Leaves the output array exactly as the caller passed it, neither cleared nor extended.
void MissionCliCharSummaryEncode(const uint32_t*, TArray<uint8_t>*) {
    LogMsg(0, "MissionCliCharSummaryEncode (interim)");
}
