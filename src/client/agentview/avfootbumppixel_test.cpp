// A bumped footprint drawn through Wine's Direct3D 9 device: the device takes the bumped prints,
// and the print's dent, whose texels lean towards the print's side, is lit by the sun as the
// built-in material says: brightest with the sun on that side, darkest with it on the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/agentview/avfootprint.h"
#include "client/agentview/avview_test.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/map/env.h"
#include "engine/map/mapint.h"
#include "engine/map/mapquery.h"
#include "testkit/linux.h"

namespace {

const uint32_t BUMP_PIXELS = 64;
const uint32_t BUMP_CLEAR = 0xFF0000FFu;
const float BUMP_EYE_HEIGHT = 40.0f;
const float BUMP_X = 500, BUMP_Y = 420;
// The texel's normal leans 45 degrees towards the print's side vector: (0.707, 0, 0.707) packed.
const char* const BUMP_TEXEL = "#DA80DA";
// The trodden ground's colour of the material's pixel shader.
const float BUMP_TONE[3] = {0.55f, 0.47f, 0.38f};

class FootBumpPixelTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(PutTexture());
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        m_device = GrTestWindowedDevice(BUMP_PIXELS, BUMP_PIXELS);
        ASSERT_NE(nullptr, m_device);
        m_ground = MapGetAltitude({BUMP_X, BUMP_Y, 0, nullptr}, 0) - 1.0f;
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 5000.0f, 1.0f, GR_PERSPECTIVE_VERTICAL);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {BUMP_X, BUMP_Y, m_ground - BUMP_EYE_HEIGHT}, {BUMP_X, BUMP_Y, m_ground},
                          {1, 0, 0});
        // The footprints start again on this device.
        FootprintShutdown();
        FootprintStartup();
    }
    void TearDown() override {
        FootprintShutdown();
        if (m_device)
            HandleClose(m_device);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        AvTest::TearDown();
    }
    // The bumped print texture, every texel the leaning normal at full depth.
    static void PutTexture() {
        const std::wstring path = TestScratchFile(L"footbump.dds");
        LinuxResult made = LinuxRun({"imagemagick"}, "convert -size 64x64 xc:'" + std::string(BUMP_TEXEL) +
                                                         "' -alpha on -define dds:compression=none "
                                                         "-define dds:mipmaps=0 " +
                                                         LinuxQuote(LinuxPathOf(path)));
        ASSERT_EQ(0, made.exitCode) << made.err;
        const std::string bytes = TestReadFile(path);
        ASSERT_FALSE(bytes.empty());
        HFile file = FileOpenArchiveId(nullptr, 191423, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(file);
    }
    // Draws the footprints around the camera lit by the map's sun, made white and shining along
    // `direction`, and reads the back buffer's centre pixel.
    uint32_t DrawLitBy(const GrVec3& direction) {
        const uint8_t white[4] = {255, 255, 255, 255};
        HGrLight sun = MapGetCurrent()->environment->lights.sun;
        EXPECT_TRUE(sun);
        GrLightSetColor(sun, white, 1.0f);
        GrLightSetDirection(sun, direction, 0);
        TArray<HGrModel> models;
        FootprintCollect(&models);
        EXPECT_EQ(1u, models.Count());
        GrModelsSetFrustum(models.Count(), models.Ptr());
        const uint32_t clear = BUMP_CLEAR;
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clear);
        GrDeviceDraw(m_device, models.Count(), models.Ptr(), 0);
        std::vector<uint32_t> pixels(BUMP_PIXELS * BUMP_PIXELS);
        const GrPoint2u dims = {BUMP_PIXELS, BUMP_PIXELS};
        EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(m_device);
        return pixels[(BUMP_PIXELS / 2) * BUMP_PIXELS + BUMP_PIXELS / 2];
    }

    HGrDevice m_device = nullptr;
    float m_ground = 0;
};

TEST_F(FootBumpPixelTest, TheDentIsLitOnTheSideFacingTheSun) {
    ASSERT_EQ(0x808000u, GrDeviceGetMetric(m_device, GR_METRIC_CAPS) & 0x808200u);
    // Kind 0 facing +x on level ground: the side vector is -y (3.5 long), the back vector -x (7).
    FootprintAdd({{BUMP_X, BUMP_Y}, 0, 0}, {BUMP_X, BUMP_Y, m_ground}, {1, 0}, 1.0f, 0);
    // The texture arrives over some frames.
    for (uint32_t frame = 0; frame < 30; ++frame) {
        DrawLitBy({0, 0, 1});
    }
    const float r = std::sqrt(0.5f);
    // With the sun on the side the dent leans away from, past its slope, only the ambient light
    // lights it: the base the sun adds to.
    const uint32_t unlit = DrawLitBy({0, -r, r});
    ASSERT_NE(BUMP_CLEAR, unlit);
    const struct {
        GrVec3 direction;  // the sun's rays
        float lit;         // the texel's normal against the direction towards the sun in the print's frame
    } cases[] = {
        // From straight above: along the ground normal only.
        {{0, 0, 1}, r},
        // From the side at 45 degrees: (3.5 r, 0, r) normalised against (r, 0, r).
        {{0, r, r}, (3.5f * r * r + r * r) / std::sqrt(3.5f * 3.5f * 0.5f + 0.5f)},
    };
    for (const auto& c : cases) {
        const uint32_t pixel = DrawLitBy(c.direction);
        for (uint32_t k = 0; k < 3; ++k) {
            const int shift = 16 - 8 * int(k);
            const int base = int(unlit >> shift & 0xFF);
            const int expected = std::min(255, base + int(std::lround(c.lit * BUMP_TONE[k] * 255)));
            const int got = int(pixel >> shift & 0xFF);
            EXPECT_LE(std::abs(expected - got), 4) << "sun " << c.direction.y << ", " << c.direction.z << " channel "
                                                   << k << std::hex << " pixel " << pixel << " unlit " << unlit;
        }
    }
}

}  // namespace
