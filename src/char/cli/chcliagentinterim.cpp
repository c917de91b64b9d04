// The interim agent-view operations of the character client (chcliagentinterim.h).
#include "char/cli/chcliagentinterim.h"

#include "base/rtl/log.h"

void AvCharSetTagValue(uint32_t agent, uint32_t value) {
    LogMsg(0, "AvCharSetTagValue (interim) %u %u", agent, value);
}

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

void AvEventSequence(void (*func)()) {
    func();
}

void AvCharShowFloatingNumber(uint32_t agent, uint32_t kind, uint32_t value) {
    LogMsg(0, "AvCharShowFloatingNumber (interim) %u kind %u value %u", agent, kind, value);
}

void AvDeferCall(void (*func)()) {
    func();
}

void AvObserveFollowAgent(uint32_t agent) {
    LogMsg(0, "AvObserveFollowAgent (interim) %u", agent);
}

void AvObserveFollowMarker(uint32_t marker) {
    LogMsg(0, "AvObserveFollowMarker (interim) %u", marker);
}
