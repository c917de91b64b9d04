// The interim operations of gcinterim.h.
#include "net/gamelib/gcinterim.h"

uint32_t GcGetAccountType() {
    return 0;
}

void GcGetNetGraphValues(float* cpu, uint32_t* tickRate) {
    *cpu = 0;
    *tickRate = 0;
}
