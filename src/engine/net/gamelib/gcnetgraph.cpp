// The net graph's figures of gcnetgraph.h.
#include "engine/net/gamelib/gcnetgraph.h"

void GcGetNetGraphValues(float* cpu, uint32_t* tickRate) {
    *cpu = 0;
    *tickRate = 0;
}
