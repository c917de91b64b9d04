// The joins of missionjoin.h.
#include "client/mission/missionjoin.h"

#include "base/rtl/log.h"
#include "client/mission/missioncli.h"

void MissionCliSendJoinCancel() {
    LogMsg(0, "MissionCliSendJoinCancel (interim)");
}

void MissionCliResetTravelChoice() {
    LogMsg(0, "MissionCliResetTravelChoice (interim)");
}

bool MissionCliIsPartyTravel() {
    return MissionCliIsPrivileged();
}
