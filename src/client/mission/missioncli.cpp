// The mission client's interim operations (missioncli.h).
#include "client/mission/missioncli.h"

#include "client/mission/missionmsg.h"

void MissionCliReceive(const void* record) {
    MsgLogInterim("MissionCliReceive", MissionMsgGetTables(), record);
}
