// The interim agent-view operations of the character client (chcliagentinterim.h).
#include "char/cli/chcliagentinterim.h"

#include "base/rtl/log.h"

// The parentheses in the log line group x, y and plane; the arguments must keep the order of the
// format string.
void AvGadgetFireAt(uint32_t agent, const AgentPoint& position, float flightTime, uint32_t effect, uint32_t extra) {
    LogMsg(0, "AvGadgetFireAt (interim) %u (%g %g %u) %g %u %u", agent, double(position.position.x),
           double(position.position.y), position.plane, double(flightTime), effect, extra);
}

// Returns nothing, so only the log shows that the call happened.
void AvGadgetWaitKey(uint32_t agent, uint32_t key, uint32_t value) {
    LogMsg(0, "AvGadgetWaitKey (interim) %u %u %u", agent, key, value);
}
