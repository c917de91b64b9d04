// For test programs that share one frame toolkit on the real graphics device, set up in a property
// context of their own instead of the event layer's game context: how they end it.
#pragma once

#include <gtest/gtest.h>

#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "engine/event/eventcontext.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdeviceint.h"

// Shuts the toolkit down, closes `device` and ends the thread's context as the game's interactive
// context ends: only that end makes the event layer let go of the device FrameInit handed it. A
// program that exits with a device alive exits with Direct3D's rendering thread holding a current
// OpenGL context; Wine tears that thread down while the OpenGL library's exit code runs, and the
// program crashes (or is killed) after every test passed.
inline void TestEndFrameDevice(HGrDevice device) {
    FrameShutdown();
    HandleClose(device);
    EventContextGetActive()->flags |= EVENT_CONTEXT_INTERACTIVE;
    PropContextDestroy(PropContextGet());
    EXPECT_EQ(IGrDeviceGetCount(), 0u) << "a graphics device outlives the tests";
}
