// Implements missiontourninterim.h.
#include "mission/missiontourninterim.h"

#include "base/rtl/log.h"

// Every id gives null, so callers must test the result before reading a record.
const void* MissionCliTournGetEntry(uint32_t) {
    return nullptr;
}

uint32_t MissionCliTournGetEntryValue(uint32_t) {
    return 0;
}

void MissionCliTournCheckReminder() {
    LogMsg(0, "MissionCliTournCheckReminder (interim)");
}
