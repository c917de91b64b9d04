// For the compass's tests: the world a compass part lives in, a game clock and property context
// of the test's own, the frame root, a content archive and a graphics device; and the compass
// frame in that world.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/download/dnarchive_test.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "testkit/gameclock.h"
#include "ui/game/compass/compass.h"

// A rendered frame's length in the tests.
const uint32_t COMPASS_TEST_FRAME_MS = 16;
const uint32_t COMPASS_TEST_PLAYER = 1;
const uint32_t COMPASS_TEST_MAP = 300;
// Hero n of the party is agent COMPASS_TEST_HERO_AGENT + n.
const uint32_t COMPASS_TEST_HERO_AGENT = 40;

// A game map (or an outpost) of map kind `kind` with `heroes` heroes in the party.
inline void CompassTestEnterMap(uint32_t kind, uint32_t heroes) {
    MissionCliSetMapInfo(COMPASS_TEST_PLAYER, COMPASS_TEST_MAP, kind, 1, 0, 0);
    for (uint32_t hero = 1; hero <= heroes; ++hero) {
        CharCliHeroData data = {};
        data.hero = hero;
        data.level = 20;
        HeroDataAdd(&data);
        HeroActivate(hero, COMPASS_TEST_HERO_AGENT + hero, 0, 0);
    }
}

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
    // Ends the device's frame and moves the game clock on by a frame, as the game does after each
    // rendered frame: what the device keeps for the last second is given back as the clock moves.
    void EndFrame() {
        GrDeviceEndFrame(m_device);
        m_clock->Advance(COMPASS_TEST_FRAME_MS);
    }
    // Moves the game clock on by `ms` milliseconds.
    void AdvanceClock(uint32_t ms) { m_clock->Advance(ms); }

private:
    std::optional<CTestContentArchive> m_archive;
    std::optional<CTestGameClock> m_clock;
    HGrDevice m_device = nullptr;
};

// The compass frame itself, opened by the test and ended with it.
class CompassOpenTest : public CompassTest {
protected:
    void TearDown() override {
        if (m_compass)
            FrameDestroy(m_compass);
        CompassTest::TearDown();
    }
    // The compass laid out and built once, as the in-game view shows it.
    void Open() {
        m_compass = FrameCreate(0, 0, 13, CompassProc, nullptr, L"Compass");
        FrameSetRect(m_compass, Vec2{0, 0}, Vec2{200, 220});
        IFrameLayoutPass();
        IFrameContentPass(0);
    }

    uint32_t m_compass = 0;
};
