// Inside the event layer: the input step that the pump runs for interactive contexts, and the
// state that follows each event as it is delivered. For the event layer's own files only.
#pragma once

#include <cstdint>

class CEventQueue;

// Pumps the thread's Windows messages and posts the input events that arrived since the last pump
// into `queue`; a WM_QUIT among them posts the quit event after them.
void EventInputStep(CEventQueue* queue);

// Updates the state that handlers read for the event `id` about to be delivered.
void EventInputOnDeliver(uint32_t id, const void* data, uint32_t bytes);
