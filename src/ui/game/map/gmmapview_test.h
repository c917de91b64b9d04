// For the map windows' tests: the world map view of a test world over an archive of the test's
// own, a game clock, the frame root and a windowed graphics device.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/download/dnarchive_test.h"
#include "engine/const/constmission.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "testkit/gameclock.h"
#include "ui/game/map/gmmapview.h"
#include "ui/uipixels_test.h"

// The world of 8 x 8 chunks, 2 x 2 parchment tiles and one satellite tile of 512 texels.
const uint32_t VIEW_TEST_WORLD = 2;
const uint32_t VIEW_TEST_PIXELS = 128;

const uint32_t EXPLORED_BAND_ROWS = 16;

// The explored grid of `width` x `height` cells (height a multiple of 16) with `cells` explored,
// sent as the game server sends it: per band of 16 rows a length and runs of clear and set cells.
inline void ExploreCells(uint32_t width, uint32_t height, const std::set<std::pair<uint32_t, uint32_t>>& cells) {
    std::string data;
    for (uint32_t band = 0; band < height / EXPLORED_BAND_ROWS; ++band) {
        std::string runs;
        bool set = false, first = true;
        uint64_t run = 0;
        auto emit = [&](uint64_t cells) {
            uint64_t value = first ? cells : cells - 1;
            for (; value >= 255; value -= 255)
                runs += char(255);
            runs += char(value);
            first = false;
        };
        for (uint32_t i = 0; i < width * EXPLORED_BAND_ROWS; ++i) {
            const uint32_t x = i % width, y = band * EXPLORED_BAND_ROWS + i / width;
            const bool explored = cells.count({x, y}) != 0;
            if (explored != set) {
                if (run || first)
                    emit(run);
                set = explored;
                run = 0;
            }
            ++run;
        }
        emit(run);
        const uint16_t length = uint16_t(runs.size());
        data += std::string(reinterpret_cast<const char*>(&length), 2) + runs;
    }
    CharCliMapInitStart(width, height, uint32_t(data.size()));
    CharCliMapInitAppend(uint32_t(data.size()), data.data());
}

inline uint32_t ChunkFileId(uint32_t x, uint32_t y) {
    return ExtractArchiveFileId(ConstWorldMapGetChunkFile(VIEW_TEST_WORLD, ConstTile{x, y}), nullptr);
}

// The view of the test world over an archive of the test's own and a graphics device.
class GmMapViewTest : public ::testing::Test {
protected:
    // The content archive's file name.
    virtual const wchar_t* ArchiveName() const { return L"mapview.dat"; }
    void SetUp() override {
        m_archive.emplace(ArchiveName());
        m_clock.emplace();
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        // A window of its own, so that the device can draw and judge materials.
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, VIEW_TEST_PIXELS);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, VIEW_TEST_PIXELS);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        ASSERT_TRUE(GrDeviceApplySettings(m_device));
    }
    void TearDown() override {
        if (m_open)
            GmMapViewDestroy(&m_view);
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        m_clock.reset();
        m_archive.reset();
    }
    void Open() {
        GmMapViewInit(&m_view, VIEW_TEST_WORLD, 0);
        m_open = true;
    }
    // One frame: the chunks under the rectangle streamed, the time moved on, the map drawn.
    void Frame(float x0, float y0, float x1, float y1, float seconds) {
        GmMapViewSetStreamRect(&m_view, x0, y0, x1, y1);
        GmMapViewSetViewRect(&m_view, x0, y0, x1, y1);
        GmMapViewUpdate(&m_view, seconds);
        GmMapViewDraw(&m_view);
        GrDeviceEndFrame(m_device);
    }
    GmMapChunk* Chunk(uint32_t x, uint32_t y) { return GmMapChunkCacheFind(&m_view.chunkCache, x, y); }
    // Waits until the file layer has read every chunk file the view waits for, as it has between
    // frames in the game; the bound only ends a read that never finishes.
    void WaitForReads() {
        for (GmMapChunk* chunk = m_view.chunkCache.pending.Head(); chunk; chunk = m_view.chunkCache.pending.Next(chunk)) {
            for (int wait = 0; wait < 6000 && !FileIsReady(chunk->file); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(FileIsReady(chunk->file));
        }
    }
    static std::string ChunkArt() { return UiPixelFlatArt("#3060A0", 512, "dxt1"); }

    GmMapView m_view;
    bool m_open = false;
    HGrDevice m_device = nullptr;

private:
    std::optional<CTestContentArchive> m_archive;
    std::optional<CTestGameClock> m_clock;
};
