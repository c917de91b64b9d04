// The party client's interim operations (partycli.h).
#include "party/partycli.h"

#include "base/rtl/log.h"
#include "party/partymsg.h"

// The party tables go along so that the logger can tell the record's fields; nothing of it is
// kept.
void PartyCliReceive(const void* record) {
    MsgLogInterim("PartyCliReceive", PartyMsgGetTables(), record);
}

void PartyCliReset() {
    LogMsg(0, "PartyCliReset (interim)");
}

void PartyCliSetPlayerTarget(uint32_t player, uint32_t value) {
    LogMsg(0, "PartyCliSetPlayerTarget (interim) %u %u", player, value);
}

void PartyCliMinionRemove(uint32_t party, uint32_t agent) {
    LogMsg(0, "PartyCliMinionRemove (interim) %u %u", party, agent);
}

void PartyCliMinionAdd(uint32_t party, uint32_t agent) {
    LogMsg(0, "PartyCliMinionAdd (interim) %u %u", party, agent);
}

// Answers 0 whatever the player, so callers find nobody in the own party.
uint32_t PartyCliOwnPartyHasPlayer(uint32_t) {
    return 0;
}

// Likewise 0 for whatever agent is asked about.
uint32_t PartyCliOwnPartyHasAgent(uint32_t) {
    return 0;
}
