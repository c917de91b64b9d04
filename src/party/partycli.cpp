// The party client's interim operations (partycli.h).
#include "party/partycli.h"

#include "party/partymsg.h"

void PartyCliReceive(const void* record) {
    MsgLogInterim("PartyCliReceive", PartyMsgGetTables(), record);
}
