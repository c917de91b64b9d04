// The pre-game scene as Wine's Direct3D 9 device draws it, with a character and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "client/composite/data/cpsdata.h"
#include "client/composite/data/cpsdata_test.h"
#include "engine/gr/grtexture.h"
#include "engine/model/mdltest_test.h"
#include "engine/services/postproc/postproc.h"
#include "engine/services/postproc/postprocrender.h"
#include "testkit/linux.h"
#include "ui/char/uichmodel.h"
#include "ui/uipixels_test.h"
#include "ui/uipregamescene.h"

namespace {

const uint32_t SCENE_PIXEL_GROUND_ART = 0x7A00;
const uint32_t SCENE_PIXEL_PLATFORM_ART = 0x7A01;
const uint32_t SCENE_PIXEL_CHARACTER_ART = 0x7A02;
const uint32_t SCENE_PIXEL_BACKDROP_ART = 0x7A03;
const uint32_t SCENE_PIXEL_MARKER_ART = 0x7A04;
const uint32_t SCENE_PIXEL_CHARACTER = 0x7A10;
const uint32_t SCENE_PIXEL_SKELETON = 0x7A11;
const uint32_t SCENE_PIXEL_EXTRA = 0x7A12;
const uint32_t SCENE_PIXEL_EXTRA_ART = 0x7A05;
// The composite ids after the set of ScenePixelCompositeData: the extra model of profession 1,
// then that of profession 2.
const uint32_t SCENE_PIXEL_EXTRA_ID = 8;
const uint32_t SCENE_PIXEL_OTHER_EXTRA_ID = 9;

std::string ScenePixelNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(v));
    return text;
}

// A model of one two-sided quad through the four corners (in order round it) showing art `art`;
// the extras are added to its skeleton, its geoset and its geometry.
std::string ScenePixelQuad(const float (&corners)[4][3], uint32_t art, const std::string& extra = "",
                           const std::string& geosetExtra = "", const std::string& geometryExtra = "") {
    std::string positions;
    for (const auto& corner : corners)
        positions += std::string(positions.empty() ? "" : ", ") + "[" + ScenePixelNumber(corner[0]) + ", " +
                     ScenePixelNumber(corner[1]) + ", " + ScenePixelNumber(corner[2]) + "]";
    return MdlTestWrite(R"({"geometry": {"classFlags": 4096, )" + geometryExtra + R"(
   "layered": [{"render": 3, "blend": 0, "shader": 1, "layers": [{"flags": 9, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [)" + positions + R"(],
                "uvs": [[[0, 0], [1, 0], [1, 1], [0, 1]]], )" + geosetExtra + R"(
                "indices": [0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2]}]},
 "textures": [{"id": )" + std::to_string(art) + R"(}],
 "skeleton": {)" + extra + R"("geoAnims": {"flags": 1, "nodes": [{"rest": [0, 0, 0], "flags": 768}]},
   "sequences": [{"key": 1, "start": 0, "end": 100000}]}})");
}

// A model that draws nothing: one triangle of no area.
std::string ScenePixelNothing() {
    const float point[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    return ScenePixelQuad(point, SCENE_PIXEL_GROUND_ART);
}

// Composite data with one complete set, race 0 and profession 1: the skeleton `skeleton`, every
// other part of it `body`; then the professions' extra models (kind 17) of profession 1 and 2,
// both the stand-alone model `extra`.
std::string ScenePixelCompositeData(uint32_t skeleton, uint32_t body, uint32_t extra) {
    const char* lists[][2] = {{"1", "1"}, {"2", "1"}, {"11", "2"}, {"10", "2"}, {"13", "3"},
                              {"12", "3"}, {"3", "4"},  {"4", "5"},  {"5", "6"},  {"6", "7"}};
    std::string listText, items = "{\"word\": 0}";
    for (auto& list : lists)
        listText += std::string(listText.empty() ? "" : ", ") + "[0, 1, " + list[0] + ", [" + list[1] + "]]";
    for (uint32_t kind : {0u, 11u, 13u, 3u, 4u, 5u, 6u}) {
        const std::string file = std::to_string(kind ? body : skeleton);
        items += ", {\"word\": " + std::to_string(kind << 22 | 1u << 18) + ", \"files\": {\"0\": " + file +
                 ", \"5\": " + file + "}}";
    }
    for (uint32_t profession : {1u, 2u})
        items += ", {\"word\": " + std::to_string(17u << 22 | profession << 18) +
                 ", \"files\": {\"10\": " + std::to_string(extra) + "}}";
    return CpsTestWrite("{\"races\": 1, \"lists\": [" + listText + "], \"items\": [" + items + "]}");
}

class UiPregamePixels : public UiPixelTest {
protected:
    static void SetUpTestSuite() {
        UiPixelPutArchiveFile(SCENE_PIXEL_GROUND_ART, UiPixelFlatArt("#00c000", 16, "dxt5"));
        UiPixelPutArchiveFile(SCENE_PIXEL_PLATFORM_ART, UiPixelFlatArt("#0000ff", 16, "dxt5"));
        UiPixelPutArchiveFile(SCENE_PIXEL_CHARACTER_ART, UiPixelFlatArt("#ff0000", 16, "dxt5"));
        UiPixelPutArchiveFile(SCENE_PIXEL_BACKDROP_ART, UiPixelFlatArt("#ff0000", 16, "dxt5"));
        UiPixelPutArchiveFile(SCENE_PIXEL_MARKER_ART, UiPixelFlatArt("#ffff00", 16, "dxt5"));
        UiPixelPutArchiveFile(SCENE_PIXEL_EXTRA_ART, UiPixelFlatArt("#ffffff", 16, "dxt5"));
        const std::string nothing = ScenePixelNothing();
        for (uint32_t file : {300852u, 300851u, 229360u, 301016u, 301026u})
            UiPixelPutArchiveFile(file, nothing);
        // The marker: a yellow square 6 across, upright.
        const float marker[4][3] = {{-3, 0, 3}, {3, 0, 3}, {3, 0, -3}, {-3, 0, -3}};
        UiPixelPutArchiveFile(301072, ScenePixelQuad(marker, SCENE_PIXEL_MARKER_ART));
        // The backdrop: a wall 1200 wide and 3000 high, 2500 along -y from the origin.
        const float backdrop[4][3] = {{-600, -2500, 0}, {600, -2500, 0}, {600, -2500, -3000}, {-600, -2500, -3000}};
        UiPixelPutArchiveFile(301069, ScenePixelQuad(backdrop, SCENE_PIXEL_BACKDROP_ART));
        // The ground, with the spot 200 along x and 300 along y.
        const float ground[4][3] = {{-3000, -3000, 0}, {3000, -3000, 0}, {3000, 3000, 0}, {-3000, 3000, 0}};
        UiPixelPutArchiveFile(301007, ScenePixelQuad(ground, SCENE_PIXEL_GROUND_ART,
                                             R"("actionPoints": [[36543, 200, 300, 0, 0, 0]], )"));
        const float platform[4][3] = {{-25, -25, -0.5f}, {25, -25, -0.5f}, {25, 25, -0.5f}, {-25, 25, -0.5f}};
        UiPixelPutArchiveFile(164377, ScenePixelQuad(platform, SCENE_PIXEL_PLATFORM_ART));
        // The body: a figure 70 high and 8 wide, upright (up is -z); thin as a body is, so that the
        // height measured round it is about its own.
        const float figure[4][3] = {{-4, 0, 0}, {4, 0, 0}, {4, 0, -70}, {-4, 0, -70}};
        UiPixelPutArchiveFile(SCENE_PIXEL_CHARACTER,
                      ScenePixelQuad(figure, SCENE_PIXEL_CHARACTER_ART, R"("signature": 7, )",
                                     R"("normals": [[0, 1, 0], [0, 1, 0], [0, 1, 0], [0, 1, 0]], "groups": [[2, [0]], [2, [0]]], )",
                                     R"("signature": 7, )"));
        // The body's marker point lies 20 to its side, half way up; the point that carries the
        // profession's extra model (the extra's skeleton type 31264) 20 to the other side.
        UiPixelPutArchiveFile(SCENE_PIXEL_SKELETON, MdlTestWrite(R"({"skeleton": {"flags": 1, "signature": 7,
   "actionPoints": [[39456, 20, 0, -35, 0, 0], [31264, -20, 0, -35, 0, 0]],
   "geoAnims": {"flags": 1, "nodes": [{"rest": [0, 0, 0], "flags": 512}]},
   "sequences": [{"key": 1, "start": 0, "end": 100000}]}})"));
        // The extra model: a white square 10 across, upright, carried at its point.
        const float extra[4][3] = {{-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}};
        UiPixelPutArchiveFile(SCENE_PIXEL_EXTRA, ScenePixelQuad(extra, SCENE_PIXEL_EXTRA_ART, R"("typeId": 31264, )"));
    }
    void SetUp() override {
        UiPixelTest::SetUp();
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        PostProcResetBase();
        PostProcInit();
        const std::string data =
            ScenePixelCompositeData(SCENE_PIXEL_SKELETON, SCENE_PIXEL_CHARACTER, SCENE_PIXEL_EXTRA);
        ASSERT_TRUE(CompositeDataLoadBytes(data.data(), uint32_t(data.size())));
        m_frame = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_frame, Vec2{0, 0}, FrameGetRootSize());
        IFrameLayoutPass();
        m_scene = PregameSceneCreate(m_frame);
        PregameSceneBuild(m_scene);
        PregameSceneSetHaze();
    }
    void TearDown() override {
        PregameSceneDestroy(m_scene);
        FrameDestroy(m_frame);
        PostProcShutdown();
        CompositeDataLoadBytes("", 0);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        UiPixelTest::TearDown();
    }
    std::vector<uint32_t> Draw(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 30)
            PregameSceneUpdate(m_scene, 1.0f / 30);
        const uint32_t black = 0xFF000000;
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &black);
        PregameSceneDraw(m_scene, 1.0f / 30);
        return ReadBack();
    }
    // A slot for a character of profession 1 named `name`, as character select adds it; with a
    // composite, its summary names it and with `shown` asks for the kinds shown on request.
    UiCharModel* AddCharacter(const wchar_t* name, uint32_t compositeId = 0, bool shown = false) {
        GcCharacterEntry record = {};
        StrCopy(record.name, name, GC_CHARACTER_NAME_CHARS);
        const uint32_t appearance = 1u << 20;
        record.summaryBytes = 8;
        std::memcpy(record.summary, &appearance, sizeof(appearance));
        if (compositeId) {
            UiCharSummary summary;
            summary.appearance = appearance;
            summary.flag = shown;
            summary.equipment.Add(UiCharSummaryItem{compositeId, 0, 0});
            TArray<uint8_t> bytes;
            UiCharSummaryEncode(summary, &bytes);
            EXPECT_LE(bytes.Count(), sizeof(record.summary));
            record.summaryBytes = bytes.Count();
            std::memcpy(record.summary, bytes.Ptr(), bytes.Count());
        }
        UiCharModel* model = UiCharModelCreate();
        UiCharModelAddRef(model);
        PregameSceneAddSlot(m_scene, &record, model);
        UiCharModelRelease(model);
        return model;
    }

    uint32_t m_frame = 0;
    CPregameScene* m_scene = nullptr;
};

// The sky is the scene's clear colour, the haze colour, through the scene's bloom: as numpy gives it
// for a uniform picture.
uint32_t ScenePixelSkyByNumpy() {
    std::string input = "screen";
    for (int shift : {16, 8, 0})
        input += " " + ScenePixelNumber(float(0x111523 >> shift & 0xFF) / 255);
    input += " bright 0.5 1 0 1 1 1\n";
    LinuxResult expected =
        LinuxRun({"python3", "python3-numpy"},
                 "/usr/bin/python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/postprocmat/composites.py"),
                 input);
    EXPECT_EQ(0, expected.exitCode) << expected.err;
    uint32_t r = 0, g = 0, b = 0;
    EXPECT_EQ(3, std::sscanf(expected.out.c_str(), "%u %u %u", &r, &g, &b)) << expected.out;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Lit and bloomed, the figure's skin, the blue platform, the red backdrop, the yellow marker and
// the green ground stay apart.
bool ScenePixelIsFigure(uint32_t p) {
    return (p >> 16 & 0xFF) > 150 && (p & 0xFF) > 100 && (p & 0xFF) < 230;
}
bool ScenePixelIsPlatform(uint32_t p) {
    return (p & 0xFF) > 200 && (p >> 16 & 0xFF) < 150;
}
bool ScenePixelIsBackdrop(uint32_t p) {
    return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) < 100 && (p & 0xFF) < 100;
}
bool ScenePixelIsMarker(uint32_t p) {
    return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) > 150 && (p & 0xFF) < 100;
}
bool ScenePixelIsGround(uint32_t p) {
    return (p >> 8 & 0xFF) > 150 && (p >> 16 & 0xFF) < 100;
}

size_t ScenePixelCount(const std::vector<uint32_t>& pixels, bool (*is)(uint32_t)) {
    return size_t(std::count_if(pixels.begin(), pixels.end(), is));
}

// Before any character is shown the camera pans over the landscape: sky in the haze colour above,
// ground below, and neither the platform, the marker nor a character, also once a slot holds one.
TEST_F(UiPregamePixels, TheLandscapeAloneUntilACharacterIsShown) {
    const uint32_t sky = ScenePixelSkyByNumpy();
    for (bool slot : {false, true}) {
        if (slot)
            AddCharacter(L"Aster Vale");
        const std::vector<uint32_t> pixels = Draw(1);
        for (uint32_t x : {0u, UI_PIXELS / 8, UI_PIXELS - 1}) {
            for (uint32_t y : {0u, UI_PIXELS / 4})
                EXPECT_TRUE(NearColour(sky, pixels[y * UI_PIXELS + x])) << x << ", " << y;
            EXPECT_TRUE(ScenePixelIsGround(pixels[(UI_PIXELS - 1) * UI_PIXELS + x])) << x;
        }
        EXPECT_EQ(0u, ScenePixelCount(pixels, ScenePixelIsFigure)) << slot;
        EXPECT_EQ(0u, ScenePixelCount(pixels, ScenePixelIsPlatform)) << slot;
        EXPECT_EQ(0u, ScenePixelCount(pixels, ScenePixelIsMarker)) << slot;
    }
}

// A machine whose preferences leave post-processing off still sees the scene, drawn straight:
// the sky cleared to the haze colour (brightened by the bloom's quad) rather than left black, the
// ground below.
TEST_F(UiPregamePixels, WithoutPostProcessingTheSceneIsDrawnStraight) {
    PostProcShutdown();
    ASSERT_FALSE(PostProcIsInitialised());
    const std::vector<uint32_t> pixels = Draw(1);
    EXPECT_NE(pixels[0], 0xFF000000u);
    EXPECT_TRUE((pixels[0] & 0xFF) > (pixels[0] >> 16 & 0xFF)) << std::hex << pixels[0];
    EXPECT_TRUE(ScenePixelIsGround(pixels[(UI_PIXELS - 1) * UI_PIXELS + UI_PIXELS / 8]))
        << std::hex << pixels[(UI_PIXELS - 1) * UI_PIXELS + UI_PIXELS / 8];
    PostProcResetBase();
    PostProcInit();
}

// Character select's camera: the character stands on the platform at the landscape's spot, which
// the camera orbits, and a character shorter than the view is framed on its middle; the marker
// stands at the character's marker point. Deselected, the three go.
TEST_F(UiPregamePixels, AShownCharacterStandsOnThePlatformInTheMiddleOfTheView) {
    AddCharacter(L"Aster Vale");
    PregameSceneSetPreset(m_scene, UI_PREGAME_VIEW_CHARACTER);
    PregameSceneSelectSlot(m_scene, L"Aster Vale");
    std::vector<uint32_t> pixels = Draw(12);
    uint32_t left = UI_PIXELS, right = 0, top = UI_PIXELS, bottom = 0;
    for (uint32_t y = 0; y < UI_PIXELS; ++y) {
        for (uint32_t x = 0; x < UI_PIXELS; ++x) {
            if (!ScenePixelIsFigure(pixels[y * UI_PIXELS + x]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_LT(left, right);
    EXPECT_NEAR(UI_PIXELS / 2.0, (left + right + 1) / 2.0, 2);
    EXPECT_NEAR(UI_PIXELS / 2.0, (top + bottom + 1) / 2.0, 2);
    EXPECT_GT(top, 0u);
    EXPECT_LT(bottom, UI_PIXELS - 4);
    for (uint32_t below = bottom + 1; below < bottom + 4; ++below)
        EXPECT_TRUE(ScenePixelIsPlatform(pixels[below * UI_PIXELS + UI_PIXELS / 2])) << below;
    // The marker at the body's marker point: beside it, half way up.
    double markerX = 0, markerY = 0;
    size_t marker = 0;
    for (uint32_t y = 0; y < UI_PIXELS; ++y) {
        for (uint32_t x = 0; x < UI_PIXELS; ++x) {
            if (ScenePixelIsMarker(pixels[y * UI_PIXELS + x])) {
                markerX += x;
                markerY += y;
                ++marker;
            }
        }
    }
    ASSERT_GT(marker, 0u);
    EXPECT_NEAR((top + bottom) / 2.0, markerY / marker, 3);
    EXPECT_NEAR(30, std::fabs(markerX / marker - UI_PIXELS / 2.0), 6);

    PregameSceneSelectSlot(m_scene, nullptr);
    pixels = Draw(1);
    EXPECT_EQ(0u, ScenePixelCount(pixels, ScenePixelIsFigure));
    EXPECT_EQ(0u, ScenePixelCount(pixels, ScenePixelIsPlatform));
    EXPECT_EQ(0u, ScenePixelCount(pixels, ScenePixelIsMarker));
}

// The extra model of the character's own profession, when the summary shows it, stands linked at
// the body's point for it, and the picture changes; another profession's, or one the
// summary does not show, changes nothing.
TEST_F(UiPregamePixels, TheProfessionsExtraModelIsCarriedAtItsPoint) {
    AddCharacter(L"Plain");
    PregameSceneSetPreset(m_scene, UI_PREGAME_VIEW_CHARACTER);
    PregameSceneSelectSlot(m_scene, L"Plain");
    const std::vector<uint32_t> plain = Draw(12);
    const struct {
        const wchar_t* name;
        uint32_t compositeId;
        bool shown;
        bool linked;
    } cases[] = {{L"Own", SCENE_PIXEL_EXTRA_ID, true, true},
                 {L"Not shown", SCENE_PIXEL_EXTRA_ID, false, false},
                 {L"Other profession", SCENE_PIXEL_OTHER_EXTRA_ID, true, false}};
    for (const auto& c : cases) {
        UiCharModel* model = AddCharacter(c.name, c.compositeId, c.shown);
        EXPECT_EQ(model->m_linked != nullptr, c.linked) << c.compositeId << " " << c.shown;
        PregameSceneSelectSlot(m_scene, c.name);
        const std::vector<uint32_t> pixels = Draw(12);
        size_t changed = 0;
        for (uint32_t y = 0; y < UI_PIXELS; ++y) {
            for (uint32_t x = 0; x < UI_PIXELS; ++x)
                changed += !NearColour(plain[y * UI_PIXELS + x], pixels[y * UI_PIXELS + x]);
        }
        if (c.linked)
            EXPECT_GT(changed, 20u) << c.compositeId << " " << c.shown;
        else
            EXPECT_EQ(changed, 0u) << c.compositeId << " " << c.shown;
    }
}

// The backdrop keeps to the horizon: it is drawn as if the camera stood above the origin, looking
// the same way. The wall straight ahead of the origin stands in the middle of the sky, not shifted
// by the spot's 200 units to the side.
TEST_F(UiPregamePixels, TheBackdropIsSeenFromAboveTheOrigin) {
    PregameSceneSetPreset(m_scene, UI_PREGAME_VIEW_CHARACTER);
    const std::vector<uint32_t> pixels = Draw(12);
    std::vector<uint32_t> columns;
    for (uint32_t x = 0; x < UI_PIXELS; ++x)
        if (ScenePixelIsBackdrop(pixels[UI_PIXELS / 4 * UI_PIXELS + x]))
            columns.push_back(x);
    ASSERT_FALSE(columns.empty());
    EXPECT_NEAR(UI_PIXELS / 2.0, (columns.front() + columns.back() + 1) / 2.0, 2);
    EXPECT_EQ(columns.back() - columns.front() + 1, uint32_t(columns.size()));
}

}  // namespace
