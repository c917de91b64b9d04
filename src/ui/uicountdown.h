// Countdowns kept as one float of seconds, negative and counting up toward 0, whose shown value is
// the magnitude of its whole seconds (the floor: -2.5 counts as -3). The owner keeps the float.
#pragma once

#include <cstdint>

void TimeCountdownSet(float* counter, int32_t seconds);
// Adds `elapsed`; `*secondChanged` is 1 when the whole second moved, else 0.
void TimeCountdownAdd(float* counter, float elapsed, uint32_t* secondChanged);
int32_t TimeCountdownGetSeconds(float counter);
// "mm:ss" of the whole seconds' magnitude as a coded text in the thread's temporary buffers.
const wchar_t* TimeCountdownFormat(float counter);
