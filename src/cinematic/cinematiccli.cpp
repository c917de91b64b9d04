// The cinematic client's interim operations (cinematiccli.h).
#include "cinematic/cinematiccli.h"

#include "cinematic/cinematicmsg.h"

void CinematicCliReceive(const void* record) {
    MsgLogInterim("CinematicCliReceive", CinematicMsgGetTables(), record);
}
