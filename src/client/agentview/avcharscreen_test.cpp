// A targeted, wounded character on Wine's Direct3D 9 device, over the map's ground: the back
// buffer read back shows its health bar across the screen from every side, filled from the left
// over the health fraction, the target marker over the bar, and its shadow darkening the ground
// about its feet only: the blob, and in the rendered mode the model drawn from the sun, cast away
// from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avshadow.h"
#include "client/agentview/avview_test.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/map/mapupdate.h"
#include "engine/model/mdltest_test.h"
#include "testkit/linux.h"

namespace {

const uint32_t SCREEN_PIXELS = 128;
const uint32_t SCREEN_CLEAR = 0xFF808080u;
// The bar picture (rows of 32 texels: the two mode rows clear, the filled row green, the empty
// row red), the marker all yellow, the shadow blob a white disc on black (the overlay darkens where
// its picture is light, and its edge spreads over all the ground the overlay copies).
const uint32_t SCREEN_BAR_FILE = 95099;
const uint32_t SCREEN_MARKER_FILE = 104587;
const uint32_t SCREEN_BLOB_FILE = 9087;
const char* const SCREEN_BAR_PICTURE =
    "-size 256x128 xc:none -fill '#00c000' -draw 'rectangle 0,64 255,95' "
    "-fill '#c00000' -draw 'rectangle 0,96 255,127'";
const float SCREEN_HEALTH = 0.3f;
const AgentId SCREEN_AGENT = 7;
// The character's model: a wall 40 wide and 80 high facing the sun, in a body cylinder of radius 30.
const uint32_t SCREEN_MODEL_FILE = 0x5B50;
const char* const SCREEN_MODEL = R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1,
    "layers": [{"flags": 1, "ref": 0}]}], "geosets": [{"material": 0, "positions": [[0, -20, 0], [0, 20, 0],
    [0, -20, -80], [0, 20, -80]], "indices": [0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1]}]}, "textures": ["t.tex"],
    "skeleton": {"cylinders": [[0, 30, 80, 0], [0, 30, 80, 0], [0, 30, 80, 0]], "sequences": [{"key": 1}]}})";

struct ScreenPixel {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

ScreenPixel Channels(uint32_t argb) {
    return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}
bool IsGreen(const ScreenPixel& p) {
    return p.g > 150 && p.r < 60 && p.b < 60;
}
bool IsRed(const ScreenPixel& p) {
    return p.r > 150 && p.g < 60 && p.b < 60;
}
bool IsYellow(const ScreenPixel& p) {
    return p.r > 150 && p.g > 150 && p.b < 60;
}

// The fewest bar pixels on a row that make the bar seen.
const uint32_t SCREEN_BAR_SHOWN = 20;

// The health bar as read back: the row with the most bar colours, its count of them, how many of
// them are filled, how often the colour changes along it and the mean column of each colour.
struct ScreenBar {
    uint32_t row = 0, pixels = 0, filled = 0, changes = 0;
    float filledX = 0, emptyX = 0;
};

ScreenBar ScreenBarOf(const std::vector<uint32_t>& pixels) {
    ScreenBar bar;
    for (uint32_t y = 0; y < SCREEN_PIXELS; ++y) {
        uint32_t count = 0;
        for (uint32_t x = 0; x < SCREEN_PIXELS; ++x) {
            const ScreenPixel p = Channels(pixels[y * SCREEN_PIXELS + x]);
            count += IsGreen(p) || IsRed(p);
        }
        if (count > bar.pixels) {
            bar.pixels = count;
            bar.row = y;
        }
    }
    bool last = false, started = false;
    for (uint32_t x = 0; x < SCREEN_PIXELS; ++x) {
        const ScreenPixel p = Channels(pixels[bar.row * SCREEN_PIXELS + x]);
        if (!IsGreen(p) && !IsRed(p))
            continue;
        bar.filled += IsGreen(p);
        (IsGreen(p) ? bar.filledX : bar.emptyX) += float(x);
        bar.changes += started && IsGreen(p) != last;
        last = IsGreen(p);
        started = true;
    }
    bar.filledX /= float(std::max(bar.filled, 1u));
    bar.emptyX /= float(std::max(bar.pixels - bar.filled, 1u));
    return bar;
}

class AvCharScreenTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(PutTexture(SCREEN_BAR_FILE, SCREEN_BAR_PICTURE));
        ASSERT_NO_FATAL_FAILURE(PutTexture(SCREEN_MARKER_FILE, "-size 64x64 xc:'#ffff00'"));
        ASSERT_NO_FATAL_FAILURE(
            PutTexture(SCREEN_BLOB_FILE, "-size 64x64 xc:black -fill white -draw 'circle 32,32 32,4'"));
        ASSERT_NO_FATAL_FAILURE(PutArchiveFile(SCREEN_MODEL_FILE, MdlTestWrite(SCREEN_MODEL)));
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        m_device = GrTestWindowedDevice(SCREEN_PIXELS, SCREEN_PIXELS);
        ASSERT_NE(nullptr, m_device);
        // The views' shared textures are read again, from the archive that now holds them.
        AvShutdown();
        AvStartup();
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(SCREEN_MODEL_FILE, name);
        const float origin[3] = {0, 0, 0};
        m_model = ModelCreate(name, origin, MODEL_CREATE_MATERIALS_READY, nullptr);
        ASSERT_TRUE(m_model);
    }
    void TearDown() override {
        DropShadow();
        AvShadowSetMode(0);
        HandleCloseSafe(m_model);
        AvShutdown();
        if (m_device)
            HandleClose(m_device);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        AvStartup();
        AvTest::TearDown();
    }
    static void PutTexture(uint32_t fileId, const std::string& picture) {
        const std::wstring path = TestScratchFile(L"screen" + std::to_wstring(fileId) + L".dds");
        LinuxResult made = LinuxRun({"imagemagick"}, "convert " + picture +
                                                         " -alpha on -define dds:compression=none "
                                                         "-define dds:mipmaps=0 " +
                                                         LinuxQuote(LinuxPathOf(path)));
        ASSERT_EQ(0, made.exitCode) << made.err;
        const std::string bytes = TestReadFile(path);
        ASSERT_FALSE(bytes.empty());
        PutArchiveFile(fileId, bytes);
    }
    void DropShadow() {
        if (m_shadow)
            HandleClose(m_shadow);
        m_shadow = nullptr;
    }
    // One frame seen from `eye` towards the character's middle, as the window's frame would draw
    // it: the shadows render first, then the map (ground and overlays) and the character's bar.
    std::vector<uint32_t> Frame(CCharView* view, const Vec3& eye, bool shadow) {
        const Vec3 feet = view->m_position;
        const Vec3 target = {feet.x, feet.y, feet.z - 60};
        AvSetCamera(eye, target);
        if (shadow && !m_shadow)
            m_shadow = AvShadowCreate(m_model, feet, true);
        if (!shadow)
            DropShadow();
        AvShadowUpdateProximity(SCREEN_AGENT);
        if (m_shadow)
            AvShadowUpdate(m_shadow, m_model, feet, 0, 0.1f, 1, AvGetCameraDistance(feet));
        AvShadowFinishTransitions();
        // A rendered shadow leaves the device drawing into its texture from the sun: the frame's
        // collection of the character views sets the back buffer and the camera again.
        GrDeviceSetRenderTarget(m_device, nullptr, true);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 5000.0f, 1.0f, GR_PERSPECTIVE_VERTICAL);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {eye.x, eye.y, eye.z}, {target.x, target.y, target.z}, {0, 0, -1});
        // The map keeps the terrain around the camera live and gathers it with the overlays.
        Vec3 sunDirection;
        MapUpdate(0.1f, eye, target, {0, 0, -1}, &sunDirection);
        MapCollectRenderModels(0.1f, 0, nullptr);
        TArray<HGrModel> models;
        bool mapClear = false;
        uint32_t mapClearColor = 0;
        MapRenderView(0.1f, &models, nullptr, &mapClear, &mapClearColor);
        const uint32_t mapModels = models.Count();
        view->DrawHealthBar(&models);
        GrModelsSetFrustum(models.Count(), models.Ptr());
        const uint32_t clear = SCREEN_CLEAR;
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clear);
        GrDeviceDraw(m_device, models.Count(), models.Ptr(), 0);
        std::vector<uint32_t> pixels(SCREEN_PIXELS * SCREEN_PIXELS);
        const GrPoint2u dims = {SCREEN_PIXELS, SCREEN_PIXELS};
        EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(m_device);
        for (uint32_t i = mapModels; i < models.Count(); ++i)
            HandleClose(models[i]);
        return pixels;
    }
    // Frames seen from `eye` until the character's bar shows, and at least `frames` of them: its
    // textures arrive over some frames, more when earlier tests left the texture cache busy. A
    // minute of frames bounds a bar that never comes.
    std::vector<uint32_t> FramesUntilTheBarShows(CCharView* view, const Vec3& eye, bool shadow, uint32_t frames) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::vector<uint32_t> pixels;
        for (uint32_t frame = 0;; ++frame) {
            pixels = Frame(view, eye, shadow);
            if (frame + 1 >= frames && ScreenBarOf(pixels).pixels >= SCREEN_BAR_SHOWN)
                return pixels;
            if (std::chrono::steady_clock::now() > bound)
                return pixels;
        }
    }
    // How a shadow changed the frame against the bare one, split by the ground rectangle
    // `corners` (world points in order around it): the pixels inside that darkened clearly, their
    // mean pixel, and the pixels outside that changed at all.
    struct ShadowChange {
        uint32_t darker = 0, changedOutside = 0;
        float x = 0, y = 0;
    };
    static ShadowChange ShadowChangeOf(const std::vector<uint32_t>& bare, const std::vector<uint32_t>& shaded,
                                       const Vec3 (&corners)[4]) {
        float cx[4], cy[4];
        for (uint32_t i = 0; i < 4; ++i)
            PixelOf(corners[i], &cx[i], &cy[i]);
        const auto inside = [&](float x, float y) {
            bool left = false, right = false;
            for (uint32_t i = 0; i < 4; ++i) {
                const uint32_t j = (i + 1) % 4;
                const float cross = (cx[j] - cx[i]) * (y - cy[i]) - (cy[j] - cy[i]) * (x - cx[i]);
                left |= cross < 0;
                right |= cross > 0;
            }
            return !(left && right);
        };
        ShadowChange change;
        for (uint32_t i = 0; i < shaded.size(); ++i) {
            const float x = float(i % SCREEN_PIXELS) + 0.5f, y = float(i / SCREEN_PIXELS) + 0.5f;
            const int drop = Channels(bare[i]).Sum() - Channels(shaded[i]).Sum();
            if (!inside(x, y)) {
                change.changedOutside += std::abs(drop) > 6;
            } else if (drop > 30) {
                ++change.darker;
                change.x += x;
                change.y += y;
            }
        }
        if (change.darker) {
            change.x /= float(change.darker);
            change.y /= float(change.darker);
        }
        return change;
    }
    // The character, targeted and wounded to the screen's health fraction.
    static CCharView* WoundedTarget() {
        CreateArgs args;
        args.agent = SCREEN_AGENT;
        args.x = 50;
        args.y = 50;
        Create(args);
        AvCharCreate(SCREEN_AGENT, 0);
        CCharView* view = AvCharFind(SCREEN_AGENT);
        if (!view)
            return nullptr;
        CharStat& health = view->m_dataVisible.stat[AV_CHAR_STAT_HEALTH];
        health.value = health.value2 = SCREEN_HEALTH;
        view->m_flags |= VIEW_FLAG_TARGETED;
        view->m_healthBar.SetColor(0xFFFFFFFF);
        view->FollowHealth();
        return view;
    }
    // The pixel a world point projects to with the last frame's camera.
    static void PixelOf(const Vec3& point, float* px, float* py) {
        GrVec3 p = {point.x, point.y, point.z};
        GrTransformPoints(GR_TRANSFORM_VIEW, 0, 1, &p);
        GrVec4 h = {p.x, p.y, p.z, 1.0f};
        GrTransformProjectPoints(1, &h);
        *px = (h.x / h.w + 1.0f) * 0.5f * SCREEN_PIXELS;
        *py = (1.0f - h.y / h.w) * 0.5f * SCREEN_PIXELS;
    }

    HGrDevice m_device = nullptr;
    HShadow m_shadow = nullptr;
    HModel m_model = nullptr;
};

TEST_F(AvCharScreenTest, ATargetedWoundedCharacterShowsItsBarMarkerAndShadow) {
    CCharView* view = WoundedTarget();
    ASSERT_NE(nullptr, view);
    const Vec3 feet = view->m_position;
    const Vec3 eye = {feet.x, feet.y - 250, feet.z - 80};
    const std::vector<uint32_t> pixels = FramesUntilTheBarShows(view, eye, true, 30);

    // The bar: one run of each colour, the filled one on the left and as long as the health
    // fraction of the whole.
    const ScreenBar bar = ScreenBarOf(pixels);
    ASSERT_GE(bar.pixels, SCREEN_BAR_SHOWN);
    EXPECT_EQ(1u, bar.changes);
    EXPECT_LT(bar.filledX, bar.emptyX);
    EXPECT_NEAR(SCREEN_HEALTH, float(bar.filled) / float(bar.pixels), 1.5f / float(bar.pixels));
    const uint32_t barRow = bar.row;

    // The marker: yellow over the bar.
    uint32_t marker = 0;
    for (uint32_t y = 0; y < barRow; ++y) {
        for (uint32_t x = 0; x < SCREEN_PIXELS; ++x)
            marker += IsYellow(Channels(pixels[y * SCREEN_PIXELS + x]));
    }
    EXPECT_GE(marker, 4u);

    // The shadow: against the same frame without it, a darker region about the feet.
    float fx = 0, fy = 0;
    PixelOf(feet, &fx, &fy);
    const std::vector<uint32_t> bare = Frame(view, eye, false);
    // The blob: a disc of 0.75 of the body's radius about the feet.
    const Vec3 square[4] = {{feet.x - 30, feet.y - 30, feet.z},
                            {feet.x + 30, feet.y - 30, feet.z},
                            {feet.x + 30, feet.y + 30, feet.z},
                            {feet.x - 30, feet.y + 30, feet.z}};
    const ShadowChange change = ShadowChangeOf(bare, pixels, square);
    EXPECT_EQ(0u, change.changedOutside);
    ASSERT_GE(change.darker, 40u);
    EXPECT_NEAR(fx, change.x, 3.0);
    EXPECT_NEAR(fy, change.y, 3.0);
}

// Seen from any side, the bar lies across the screen and fills from the left.
TEST_F(AvCharScreenTest, TheBarFacesTheCameraAndFillsFromTheLeftFromEverySide) {
    CCharView* view = WoundedTarget();
    ASSERT_NE(nullptr, view);
    const Vec3 feet = view->m_position;
    const float turns[] = {0.0f, 0.785398f, 2.356194f, 3.5f, 5.0f};
    for (float turn : turns) {
        SCOPED_TRACE(turn);
        const Vec3 eye = {feet.x - 250 * std::sin(turn), feet.y - 250 * std::cos(turn), feet.z - 80};
        const ScreenBar bar = ScreenBarOf(FramesUntilTheBarShows(view, eye, false, 10));
        EXPECT_GE(bar.pixels, SCREEN_BAR_SHOWN);
        EXPECT_EQ(1u, bar.changes);
        EXPECT_LT(bar.filledX, bar.emptyX);
    }
}

// In the rendered shadow mode the character's model, drawn from the sun, darkens the ground on
// the side away from the sun within the shadow's rectangle; all other ground keeps its colour.
TEST_F(AvCharScreenTest, ARenderedShadowDarkensOnlyTheGroundUnderIt) {
    CCharView* view = WoundedTarget();
    ASSERT_NE(nullptr, view);
    const Vec3 feet = view->m_position;
    const float at[3] = {feet.x, feet.y, feet.z};
    ModelSetPositionOnly(m_model, at);
    AvShadowSetMode(3);
    const Vec3 eye = {feet.x, feet.y - 250, feet.z - 80};
    std::vector<uint32_t> bare;
    for (uint32_t frame = 0; frame < 10; ++frame)
        bare = Frame(view, eye, false);
    std::vector<uint32_t> shaded;
    for (uint32_t frame = 0; frame < 10; ++frame)
        shaded = Frame(view, eye, true);
    ASSERT_GE(AvShadowTestIndex(m_shadow), 0);

    // The shadow's rectangle about the feet, with room: the wall's extents grown by their steps,
    // its height laid along the sun.
    const float sine = AvShadowTestSunSine();
    const float reach = 70 + 100 * std::sqrt(1 - sine * sine) / sine;
    const Vec3 corners[4] = {{feet.x - 70, feet.y - 70, feet.z},
                             {feet.x + reach, feet.y - 70, feet.z},
                             {feet.x + reach, feet.y + 70, feet.z},
                             {feet.x - 70, feet.y + 70, feet.z}};
    float fx = 0, fy = 0;
    PixelOf(feet, &fx, &fy);
    const ShadowChange change = ShadowChangeOf(bare, shaded, corners);
    EXPECT_EQ(0u, change.changedOutside);
    ASSERT_GE(change.darker, 30u);
    EXPECT_GT(change.x, fx);
}

}  // namespace
