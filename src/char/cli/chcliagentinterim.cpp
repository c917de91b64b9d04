// The interim agent-view operations of the character client (chcliagentinterim.h).
#include "char/cli/chcliagentinterim.h"

#include "base/rtl/log.h"

void AvCharDataReset(uint32_t agent) {
    LogMsg(0, "AvCharDataReset (interim) %u", agent);
}

void AvCharSetClassBytes(uint32_t agent, uint32_t a, uint32_t b) {
    LogMsg(0, "AvCharSetClassBytes (interim) %u %u %u", agent, a, b);
}

void AvCharSetBaseModifier(uint32_t agent, float base, float modifier) {
    LogMsg(0, "AvCharSetBaseModifier (interim) %u %g %g", agent, double(base), double(modifier));
}

void AvCharSetDisplayFlag(uint32_t agent, uint32_t value) {
    LogMsg(0, "AvCharSetDisplayFlag (interim) %u %u", agent, value);
}

void AvCharSetTagValue(uint32_t agent, uint32_t value) {
    LogMsg(0, "AvCharSetTagValue (interim) %u %u", agent, value);
}
