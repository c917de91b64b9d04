// The graphics device of event.h: the event layer holds a reference to the game's device, so that
// the device lives exactly as long as the interactive context that draws with it.
#include "base/rtl/assertion.h"
#include "engine/event/event.h"

namespace {

HGrDevice s_grDevice;

void ReleaseGrDevice() {
    ASSERT(s_grDevice);
    HandleClose(s_grDevice);
    s_grDevice = nullptr;
}

}  // namespace

void EventSetGrDevice(HGrDevice device) {
    ASSERT(device);
    ASSERT(!s_grDevice);
    s_grDevice = HandleDuplicate(device);
    EventSetInteractiveEndCallback(ReleaseGrDevice);
    if (!GrDeviceApplySettings(s_grDevice))
        ASSERT_FAIL("Failed to validate Gr device");
}
