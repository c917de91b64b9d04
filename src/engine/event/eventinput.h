// The input state of the event layer: once per pump of the interactive context, the input step
// turns the thread's window messages and the OS input queue into input events, and the state that
// handlers read follows each event as it is delivered.
#pragma once

#include <cstdint>

class CEventQueue;

// Posts the input events that arrived since the last pump into `queue`.
// Interim: the OS input queue is not built yet, so no input arrives.
inline void EventInputStep(CEventQueue*) {}

// Updates the state that handlers read for the event `id` about to be delivered.
// Interim: there is no input state yet.
inline void EventInputOnDeliver(uint32_t, const void*, uint32_t) {}
