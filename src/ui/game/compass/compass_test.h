// For the compass's tests: the world a compass part lives in, a game clock and property context
// of the test's own, the frame root, a content archive and a graphics device.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "base/rtl/handle.h"
#include "download/dnarchive_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "pref/pref_test.h"
#include "testkit/gameclock.h"

class CompassTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The preferences live in the content archive.
        m_archive.emplace(L"compass.dat");
        PrefTestInitializeOnce();
        m_clock.emplace();
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
    }
    void TearDown() override {
        // The device's last frame reads the textures it waits for from the archive, which goes last.
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        m_clock.reset();
        m_archive.reset();
    }

private:
    std::optional<CTestContentArchive> m_archive;
    std::optional<CTestGameClock> m_clock;
    HGrDevice m_device = nullptr;
};
