// The mission client's interim operations (missioncli.h).
#include "mission/missioncli.h"

#include "mission/missionmsg.h"

void MissionCliReceive(const void* record) {
    MsgLogInterim("MissionCliReceive", MissionMsgGetTables(), record);
}
