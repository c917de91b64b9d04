// The interim operations the mission client calls (missioninterim.h).
#include "client/mission/missioninterim.h"

#include "base/rtl/log.h"

// Gives the mission client fixed answers: the two commands write a log line and change nothing
// else, and the three queries return false or 0.
void MissionCliSendJoinCancel() {
    LogMsg(0, "MissionCliSendJoinCancel (interim)");
}

void MissionCliResetTravelChoice() {
    LogMsg(0, "MissionCliResetTravelChoice (interim)");
}

bool MissionCliIsPartyTravel() {
    return false;
}

uint32_t MissionCliGetMapValue() {
    return 0;
}

uint32_t MissionCliChatUnrestricted() {
    return 0;
}
