// For the tests of windows that hold a character doll: a Direct3D device of Wine's, made before
// the frame root because the toolkit draws on the device there is, the game clock the doll's
// animation reads, and the item windows' world; the device ends before the test does.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "engine/model/model.h"
#include "testkit/gameclock.h"
#include "ui/game/gmitem_test.h"

class GmDollWindowTest : public GmItemWindowTest {
protected:
    static constexpr uint32_t PIXELS = 64;

    void SetUp() override {
        m_device = GrTestWindowedDevice(PIXELS, PIXELS);
        ASSERT_NE(nullptr, m_device);
        GmItemWindowTest::SetUp();
        m_clock.emplace();
    }
    void TearDown() override {
        if (m_device) {
            GrDeviceEndFrame(m_device);
            ModelShutdown();
            HandleClose(m_device);
        }
        m_clock.reset();
        GmItemWindowTest::TearDown();
    }

    HGrDevice m_device = nullptr;
    std::optional<CTestGameClock> m_clock;
};
