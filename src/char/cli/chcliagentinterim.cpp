// The interim agent-view operations of the character client (chcliagentinterim.h).
#include "char/cli/chcliagentinterim.h"

#include "base/rtl/log.h"

void AvMannequinCreate(uint32_t index, uint32_t a, uint32_t b, const uint32_t* words, const uint32_t* halves,
                       const uint32_t* bytes) {
    LogMsg(0, "AvMannequinCreate (interim) %u %u %u words %u..%u halves %u..%u bytes %u..%u", index, a, b, words[0],
           words[4], halves[0], halves[4], bytes[0], bytes[4]);
}

void AvMannequinRemove(uint32_t index) {
    LogMsg(0, "AvMannequinRemove (interim) %u", index);
}

void AvMannequinPlace(uint32_t index, const float* position, const float* facing) {
    LogMsg(0, "AvMannequinPlace (interim) %u (%g %g %g) (%g %g)", index, double(position[0]), double(position[1]),
           double(position[2]), double(facing[0]), double(facing[1]));
}

void AvGadgetFireAt(uint32_t agent, const AgentPoint& position, float flightTime, uint32_t effect, uint32_t extra) {
    LogMsg(0, "AvGadgetFireAt (interim) %u (%g %g %u) %g %u %u", agent, double(position.position.x),
           double(position.position.y), position.plane, double(flightTime), effect, extra);
}

void AvGadgetWaitKey(uint32_t agent, uint32_t key, uint32_t value) {
    LogMsg(0, "AvGadgetWaitKey (interim) %u %u %u", agent, key, value);
}
