// The interim operations the mission client calls (missioninterim.h).
#include "mission/missioninterim.h"

#include "base/rtl/log.h"

uint32_t MissionCliValidateTeam(uint32_t team) {
    LogMsg(0, "MissionCliValidateTeam (interim) %u", team);
    return 0;
}

uint32_t MissionCliPartyGetTeamColor(uint32_t party) {
    LogMsg(0, "MissionCliPartyGetTeamColor (interim) %u", party);
    return 0;
}

const MissionTeamEmblem* MissionCliPartyGetEmblem(uint32_t party) {
    LogMsg(0, "MissionCliPartyGetEmblem (interim) %u", party);
    return nullptr;
}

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
