// For test programs that share one frame toolkit on the test environment's Direct3D device, set up
// in a property context of their own instead of the event layer's game context.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "engine/event/eventcontext.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdx9_test.h"
#include "testkit/ending.h"

// The device FrameTestShareDevice made: a test that makes another device the default gives this
// one the part back.
inline HGrDevice& FrameTestSharedDevice() {
    static HGrDevice s_device;
    return s_device;
}

// Makes the device and hands it to the toolkit (FrameInit) on the thread's property context, which
// must be interactive. After the last test the toolkit shuts down, the device closes and the
// context ends as the game's interactive context ends: only that end makes the event layer let go
// of the device FrameInit handed it.
inline void FrameTestShareDevice() {
    HGrDevice device = GrTestDevice();
    FrameTestSharedDevice() = device;
    FrameInit(device);
    TestEndAfterTests([device] {
        FrameShutdown();
        HandleClose(device);
        EventContextGetActive()->flags |= EVENT_CONTEXT_INTERACTIVE;
        PropContextDestroy(PropContextGet());
    });
}
