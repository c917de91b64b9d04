// The cinematic client's interim operations (cinematiccli.h).
#include "cinematic/cinematiccli.h"

#include "base/rtl/log.h"
#include "cinematic/cinematicmsg.h"

// Logs received cinematic messages and resets without keeping any state, so the running query
// answers 0 whatever has arrived.
void CinematicCliReceive(const void* record) {
    MsgLogInterim("CinematicCliReceive", CinematicMsgGetTables(), record);
}

void CinematicCliReset() {
    LogMsg(0, "CinematicCliReset (interim)");
}

uint32_t CinematicCliIsRunning() {
    return 0;
}
