// The game camera tests' worlds and reference: the agent views' world on the default map with the
// camera reset around each test, the same with the map's rectangle over all of its terrain for
// tests that set the terrain's heights, and the float64 figures of tools/gmcam/camref.py.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avview_test.h"
#include "engine/frame/frameint.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/terrainmap.h"
#include "testkit/linux.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmcamint.h"

// Runs the camera reference with `args` and `input`; the figures it prints, one a line.
inline std::vector<double> GmCamReference(const std::string& args, const std::string& input = std::string()) {
    const LinuxResult run = LinuxRun(
        {"python3", "python3-numpy"},
        "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/gmcam/camref.py") + " " + args, input, 300000);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<double> figures;
    std::istringstream lines(run.out);
    for (double figure; lines >> figure;)
        figures.push_back(figure);
    return figures;
}

class GmCamTest : public AvTest {
protected:
    // The character client and the chat publish UI messages: a frame root hears them.
    void SetUp() override {
        AvTest::SetUp();
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        GmCamTestReset();
    }
    void TearDown() override {
        GmCamTestReset();
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        AvTest::TearDown();
    }
    static GmCamView* View() { return &IGmCamGet()->m_view; }
    // `frames` camera frames of `dt` seconds; whether the last one gave a picture.
    static bool Frames(uint32_t frames, float dt, Vec3* eye = nullptr, Vec3* target = nullptr) {
        Vec3 e = {NAN, NAN, NAN}, t = e;
        float fov = NAN;
        for (uint32_t i = 0; i < frames; ++i)
            GmCamUpdate(dt, &e, &t, &fov);
        if (eye)
            *eye = e;
        if (target)
            *target = t;
        return !std::isnan(fov);
    }
};

// The default map's rectangle over its whole terrain, whose heights the test sets.
class GmCamTerrainTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        m_terrain = MapGetCurrent()->terrain;
        MapGetCurrent()->params.rect = m_terrain->worldRect;
    }
    void SetHeight(uint32_t x, uint32_t y, float height) {
        std::memcpy(MapGridElement(&m_terrain->mapMgr.heights, x, y), &height, sizeof(height));
    }
    float Height(uint32_t x, uint32_t y) const {
        float height;
        std::memcpy(&height, MapGridElement(&m_terrain->mapMgr.heights, x, y), sizeof(height));
        return height;
    }
    void HeightsSet() { HeightGridComputeAllBounds(&m_terrain->mapMgr); }

    Terrain* m_terrain = nullptr;
};
