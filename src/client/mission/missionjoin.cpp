// The joins of missionjoin.h.
#include "client/mission/missionjoin.h"

#include "base/rtl/log.h"
#include "client/mission/missioncli.h"

// Answers the party question through MissionCliIsPrivileged; the reset writes a log line and
// changes no state.
void MissionCliResetTravelChoice() {
    LogMsg(0, "MissionCliResetTravelChoice: no travel choice is kept");
}

bool MissionCliIsPartyTravel() {
    return MissionCliIsPrivileged();
}
