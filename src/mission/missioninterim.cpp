// The interim operations the mission client calls (missioninterim.h).
#include "mission/missioninterim.h"

#include "base/rtl/log.h"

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
