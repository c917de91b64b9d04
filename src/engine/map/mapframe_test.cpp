// A map with sky, clouds, water and shore drawn for 60 frames at 1280 x 1024 through Wine's
// Direct3D 9 device: every member is built, updated and drawn, the sky's ramp (a gradient made by
// ImageMagick) shows through its shaders, and the frame is not one colour; with the visibility
// debug view on, its picture sits in the lower right corner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/map/env_test.h"
#include "engine/map/map.h"
#include "engine/map/mapdraw_test.h"
#include "engine/map/mapint.h"
#include "engine/map/mapupdate.h"
#include "engine/map/env.h"
#include "engine/map/maptest_test.h"
#include "engine/map/mapvisint.h"
#include "engine/map/waterint.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t FRAME_MAP_FILE = 0x77;
const uint32_t FRAME_WIDTH = 1280;
const uint32_t FRAME_HEIGHT = 1024;
const uint32_t FRAME_COUNT = 60;

std::wstring FrameIdName(uint32_t id) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(id, name);
    return name;
}

// Water: the version-1 chunk at high quality and 32 noise names.
std::vector<TestMapChunk> FrameWater() {
    std::string payload = {1, 0, 0, 0, 1};
    std::vector<std::wstring> names;
    for (uint32_t i = 0; i < 32; ++i)
        names.push_back(FrameIdName(0x200 + i));
    return {{TestDataId(MAP_CHUNK_WATER), payload}, {TestDepsId(MAP_CHUNK_WATER), TestDepsPayload(names)}};
}

// Shore: one open line across the middle of the map.
std::vector<TestMapChunk> FrameShore() {
    std::string out;
    TestAppend(&out, uint32_t(0x53484F52));
    TestAppend(&out, uint32_t(3));
    TestAppend(&out, uint32_t(1));
    TestAppend(&out, uint32_t(0));
    TestAppend(&out, 0.0f);
    TestAppend(&out, 0.8f);
    TestAppend(&out, 0.5f);
    TestAppend(&out, uint32_t(5));
    for (float x : {-6000.0f, -3000.0f, 0.0f, 3000.0f, 6000.0f}) {
        TestAppend(&out, x);
        TestAppend(&out, 500.0f + x / 10);
    }
    TestAppend(&out, uint32_t(0));
    TestAppend(&out, uint8_t(255));
    TestAppend(&out, uint32_t(0));
    return {{TestDataId(MAP_CHUNK_SHORE), out}, {TestDepsId(MAP_CHUNK_SHORE), TestDepsPayload({FrameIdName(0x300)})}};
}

std::string FrameMap() {
    EnvTestChunk environment;
    environment.skyClouds = 1;
    std::vector<TestMapChunk> chunks = {
        {TestDataId(MAP_CHUNK_ENVIRONMENT), EnvTestPayload(environment)},
        {TestDepsId(MAP_CHUNK_ENVIRONMENT), TestDepsPayload({FrameIdName(0x100), FrameIdName(0x101)})}};
    for (const auto& more : {FrameWater(), FrameShore()})
        chunks.insert(chunks.end(), more.begin(), more.end());
    return TestClientMap(chunks);
}

class MapFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The camera's transforms are the process's: the tests after this one get theirs back.
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        std::wstring path = TestScratchFile(L"frame.dat");
        FileDelete(path.c_str(), nullptr);
        m_archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
        m_device = GrTestWindowedDevice(FRAME_WIDTH, FRAME_HEIGHT);
        ASSERT_NE(m_device, nullptr);
    }
    void TearDown() override {
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        MapDestroy();
        if (m_device)
            HandleClose(m_device);
        HandleClose(m_archive);
    }
    void WriteFile(uint32_t id, uint8_t stream, const std::string& data) {
        HFile file = FileOpenArchiveId(nullptr, id, stream, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, data.data(), uint32_t(data.size())));
        HandleClose(file);
    }
    void WriteMap(const std::string& data) { WriteFile(FRAME_MAP_FILE, 1, data); }
    // The global sky's ramp (the environment's first name): deep blue overhead to pale at the
    // horizon; and its second name, its alpha, cloud and sun texture: a white puff fading out.
    void WriteSkyTextures() {
        LinuxResult ramp = LinuxRun({"imagemagick"}, "convert -size 64x64 gradient:'#1030a0'-'#d0e8ff' -depth 8 tga:-");
        ASSERT_EQ(ramp.exitCode, 0) << ramp.err;
        WriteFile(0x100, 0, ramp.out);
        LinuxResult puff = LinuxRun({"imagemagick"}, "convert -size 64x64 radial-gradient:white-none -depth 8 tga:-");
        ASSERT_EQ(puff.exitCode, 0) << puff.err;
        WriteFile(0x101, 0, puff.out);
    }
    // Draws `frames` frames along the usual path; the last one's pixels into `pixels`.
    void DrawFrames(uint32_t frames, std::vector<uint32_t>* pixels) {
        pixels->resize(FRAME_WIDTH * FRAME_HEIGHT);
        for (uint32_t frame = 0; frame < frames; ++frame) {
            const Vec3 eye = {float(frame) * 20 - 600, -3000, -900};
            const Vec3 target = {0, 2000, 0};
            const uint32_t drawn = MapTestDrawFrame(m_device, eye, target, 1.2f, GR_PERSPECTIVE_HORIZONTAL);
            if (frame + 1 == frames) {
                const GrPoint2u dims = {FRAME_WIDTH, FRAME_HEIGHT};
                ASSERT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels->data()));
                EXPECT_GE(drawn, 3u);
            }
            GrDeviceEndFrame(m_device);
        }
    }

    HArchive m_archive = nullptr;
    HGrDevice m_device = nullptr;
};

}  // namespace

TEST_F(MapFrameTest, SkyCloudsWaterAndShoreDrawSixtyFrames) {
    WriteMap(FrameMap());
    WriteSkyTextures();
    CTestLogCapture log;  // the textures the map names are not in the archive
    ASSERT_TRUE(MapCreate(FrameIdName(FRAME_MAP_FILE).c_str(), nullptr, 0));
    ASSERT_FALSE(log.Has(L"Creating default map"));
    Map* map = MapGetCurrent();
    ASSERT_NE(map->water, nullptr);
    ASSERT_NE(map->shore, nullptr);
    std::vector<uint32_t> pixels;
    DrawFrames(FRAME_COUNT, &pixels);
    std::set<uint32_t> colors;
    for (uint32_t y = 0; y < FRAME_HEIGHT; y += 8) {
        for (uint32_t x = 0; x < FRAME_WIDTH; x += 8)
            colors.insert(pixels[y * FRAME_WIDTH + x] & 0xFFFFFF);
    }
    // The ramp's gradient alone gives dozens of colours.
    EXPECT_GT(colors.size(), 20u);
    // The clouds' dome is drawn with the sky's.
    EXPECT_EQ(map->environment->sky.cloudsPresent, 1u);
    ASSERT_NE(map->environment->sky.cloudDome, nullptr);
    // The technique Wine's device gives the water.
    std::printf("water technique %d, level %.3f; %zu colours in the last frame\n", int(map->water->technique),
                double(WaterGetLevel(map->water)), colors.size());
    EXPECT_LT(map->water->technique, int32_t(WATER_TECHNIQUE_NONE));
}

TEST_F(MapFrameTest, TheVisibilityDebugPictureShowsInTheLowerRightCorner) {
    WriteMap(FrameMap());
    CTestLogCapture log;
    ASSERT_TRUE(MapCreate(FrameIdName(FRAME_MAP_FILE).c_str(), nullptr, 0));
    MapSetPref(MAP_PREF_VIS_DEBUG, 1);
    std::vector<uint32_t> pixels;
    DrawFrames(3, &pixels);
    MapSetPref(MAP_PREF_VIS_DEBUG, 0);
    const uint16_t* image = MapVisDebugTestImage();
    ASSERT_NE(image, nullptr);
    // A 5:6:5 colour as the screen shows it.
    auto screenColor = [](uint16_t c) {
        return uint32_t((c >> 11) * 255 / 31) << 16 | uint32_t((c >> 5 & 0x3F) * 255 / 63) << 8 | uint32_t((c & 0x1F) * 255 / 31);
    };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(int32_t(a >> shift & 0xFF) - int32_t(b >> shift & 0xFF)) > 12)
                return false;
        }
        return true;
    };
    // Picture pixel (64, 64), inside a uniform far corner of the window, a fifth of the way into
    // the quad, and the camera's block, undimmed, somewhere in the quad.
    const uint32_t corner = pixels[(FRAME_HEIGHT * 3 / 4 + 64) * FRAME_WIDTH + FRAME_WIDTH * 3 / 4 + 80];
    EXPECT_TRUE(near(corner & 0xFFFFFF, screenColor(image[64 * MAP_VIS_DEBUG_SIDE + 64]))) << std::hex << corner;
    const uint32_t seen = screenColor(image[201 * MAP_VIS_DEBUG_SIDE + 201]);
    uint32_t seenInQuad = 0;
    for (uint32_t y = FRAME_HEIGHT * 3 / 4 - 32; y < FRAME_HEIGHT; ++y) {
        for (uint32_t x = FRAME_WIDTH * 3 / 4; x < FRAME_WIDTH; ++x)
            seenInQuad += near(pixels[y * FRAME_WIDTH + x] & 0xFFFFFF, seen);
    }
    EXPECT_GT(seenInQuad, 50u);
}
