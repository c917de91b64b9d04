// The figures of the server context that the root's performance graph shows.
#pragma once

#include <cstdint>

// The two values of the server context the net graph shows. Interim: both 0.
void GcGetNetGraphValues(float* cpu, uint32_t* tickRate);
