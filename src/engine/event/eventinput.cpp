// The input state of event.h. Interim: no input arrives yet.
#include "base/rtl/log.h"
#include "engine/event/event.h"

void EventGetClientSize(uint32_t* width, uint32_t* height) {
    LogMsg(0, "EventGetClientSize (interim)");
    *width = 0;
    *height = 0;
}
