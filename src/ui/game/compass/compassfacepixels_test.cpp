// The compass face as Wine's Direct3D 9 device draws it: the face fills the compass square of the
// frame, no more, in the colour of its ring under the neutral glass (ImageMagick finds it in the
// read-back picture), and its rose turns about its middle with the heading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "client/download/dnarchive_test.h"
#include "client/pref/pref_test.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grdx9_test.h"
#include "testkit/gameclock.h"
#include "ui/game/compass/compass.h"
#include "ui/game/compass/compassgeom.h"
#include "ui/game/compass/compassmodel.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t FACE_GROUND = 0xFF000000;
// The face's three pictures, one colour each as the program's run writes them: the rose, the ring
// over it and the glass over both, whose grey leaves the ring's colour as it is.
const struct {
    uint32_t file;
    const char* colour;
} FACE_ART[] = {{143016, "#40A0C0"}, {143015, "#C04060"}, {143017, "#808080"}};
const uint32_t FACE_SHOWN = 0xFFC04060;
const uint32_t FACE_ART_TEXELS = 256;

// A pixel box: left, top, width, height.
struct FaceBox {
    int x, y, w, h;
};

class CompassFacePixelTest : public UiPixelTest {
protected:
    void SetUp() override {
        // The device of these tests alone, ended with each test.
        m_device = GrTestWindowedDevice(UI_PIXELS, UI_PIXELS);
        ASSERT_TRUE(m_device);
        UiPixelTest::SetUp();
        m_archive.emplace(L"compassface.dat");
        PrefTestInitializeOnce();
        m_clock.emplace();
        for (const auto& art : FACE_ART)
            UiPixelPutArchiveFile(art.file, UiPixelFlatArt(art.colour, FACE_ART_TEXELS, "none"));
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
    }
    void TearDown() override {
        if (m_compass)
            FrameDestroy(m_compass);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        // The device's last frame reads the textures it waits for from the archive, which goes last.
        UiPixelTest::TearDown();
        HandleClose(m_device);
        m_clock.reset();
        m_archive.reset();
    }
    // The compass at `position` (root units, y upward) of `size`, drawn once as the view draws it.
    std::vector<uint32_t> DrawCompass(Vec2 position, Vec2 size) {
        m_compass = FrameCreate(0, 0, 13, CompassProc, nullptr, L"Compass");
        FrameSetRect(m_compass, position, size);
        IFrameLayoutPass();
        float seconds = 0;
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        return DrawInterface(FACE_GROUND);
    }
    // The pixel box that a rectangle of the root (units, y upward) covers.
    static FaceBox PixelsOf(const MathRect& rect) {
        const Vec2 root = FrameGetRootSize();
        const float across = float(UI_PIXELS) / root.x, down = float(UI_PIXELS) / root.y;
        const int left = int(std::lround(rect.x1 * across)), right = int(std::lround(rect.x2 * across));
        const int top = int(UI_PIXELS) - int(std::lround(rect.y2 * down));
        const int bottom = int(UI_PIXELS) - int(std::lround(rect.y1 * down));
        return {left, top, right - left, bottom - top};
    }
    // ImageMagick's box around the pixels of the face's colour, and how many there are.
    static std::pair<FaceBox, int> FacePixels(const std::vector<uint32_t>& pixels) {
        const std::string side = std::to_string(UI_PIXELS);
        LinuxResult found =
            LinuxRun({"imagemagick"},
                     "convert -size " + side + "x" + side +
                         " -depth 8 bgra:- -alpha off -fuzz 3% -fill black +opaque '#" + Hex(FACE_SHOWN) +
                         "' -fill white -opaque '#" + Hex(FACE_SHOWN) + "' -format '%@ %[fx:round(mean*w*h)]' info:",
                     std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4));
        EXPECT_EQ(found.exitCode, 0) << found.err;
        FaceBox box = {};
        int count = 0;
        if (sscanf(found.out.c_str(), "%dx%d+%d+%d %d", &box.w, &box.h, &box.x, &box.y, &count) != 5)
            return {{}, 0};
        return {box, count};
    }

    uint32_t m_compass = 0;

private:
    std::optional<CTestContentArchive> m_archive;
    std::optional<CTestGameClock> m_clock;
    HGrDevice m_device = nullptr;
};

// Compass frames of a few sizes and places (of the aspect the frame keeps): the face covers the
// compass square, wholly and in the ring's colour, and nothing beside it.
TEST_F(CompassFacePixelTest, TheFaceFillsTheCompassSquareInTheRingsColour) {
    const struct {
        Vec2 position, size;
    } cases[] = {
        {{100, 100}, {400, 440}},
        {{600, 50}, {200, 220}},
        {{40, 300}, {300, 330}},
    };
    for (const auto& c : cases) {
        const CompassLayout layout = CompassLayoutFor(c.size);
        const MathRect square = {c.position.x + layout.square.x1, c.position.y + layout.square.y1,
                                 c.position.x + layout.square.x2, c.position.y + layout.square.y2};
        const FaceBox expected = PixelsOf(square);
        const std::pair<FaceBox, int> face = FacePixels(DrawCompass(c.position, c.size));
        FrameDestroy(m_compass);
        m_compass = 0;
        const std::string at = std::to_string(c.size.x) + " x " + std::to_string(c.size.y);
        EXPECT_NEAR(expected.x, face.first.x, 1) << at;
        EXPECT_NEAR(expected.y, face.first.y, 1) << at;
        EXPECT_NEAR(expected.w, face.first.w, 1) << at;
        EXPECT_NEAR(expected.h, face.first.h, 1) << at;
        // Filled: every pixel of its box but a row and a column of edges.
        EXPECT_GE(face.second, (face.first.w - 1) * (face.first.h - 1)) << at;
    }
}

// A frame that shows one face, turned to a heading, as the compass frame shows its own.
CompassModel* s_turnedFace = nullptr;

uint32_t TurnedFaceProc(const FrameMsgHdr* hdr, void* data, void*) {
    if (hdr->msgId == FRAME_MSG_DRAWN && s_turnedFace)
        CompassModelAddContent(s_turnedFace,
                               CompassContent{hdr->frameId, static_cast<const FrameMsgDraw*>(data)->invalidLayers});
    return 0;
}

// A rose of four quarters under a clear ring: the face shows the whole rose, turned so that the
// heading points up. Looking east (+x), north (the rose's top) lies to the left.
TEST_F(CompassFacePixelTest, TheRoseTurnsAboutItsMiddleSoThatTheHeadingPointsUp) {
    const char* const quarterColours[4] = {"#C03030", "#30C030", "#3030C0", "#C0C030"};
    const uint32_t quarterPixels[4] = {0xC03030, 0x30C030, 0x3030C0, 0xC0C030};
    enum { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };
    const std::string side = std::to_string(FACE_ART_TEXELS), half = std::to_string(FACE_ART_TEXELS / 2);
    const std::string last = std::to_string(FACE_ART_TEXELS - 1), middle = std::to_string(FACE_ART_TEXELS / 2 - 1);
    LinuxResult rose =
        LinuxRun({"imagemagick"},
                 "convert -size " + side + "x" + side + " xc:'" + quarterColours[TOP_LEFT] + "' -fill '" +
                     quarterColours[TOP_RIGHT] + "' -draw 'rectangle " + half + ",0 " + last + "," + middle +
                     "' -fill '" + quarterColours[BOTTOM_LEFT] + "' -draw 'rectangle 0," + half + " " + middle + "," +
                     last + "' -fill '" + quarterColours[BOTTOM_RIGHT] + "' -draw 'rectangle " + half + "," + half +
                     " " + last + "," + last + "' -alpha set -define dds:compression=none -define dds:mipmaps=0 dds:-");
    ASSERT_EQ(0, rose.exitCode) << rose.err;
    UiPixelPutArchiveFile(FACE_ART[0].file, rose.out);
    LinuxResult clear = LinuxRun({"imagemagick"}, "convert -size " + side + "x" + side +
                                                      " xc:'rgba(0,0,0,0)' -alpha set -define dds:compression=none "
                                                      "-define dds:mipmaps=0 dds:-");
    ASSERT_EQ(0, clear.exitCode) << clear.err;
    UiPixelPutArchiveFile(FACE_ART[1].file, clear.out);
    // The rose's quarter each quarter of the face shows: top left, top right, bottom left, bottom right.
    const struct {
        Vec2 heading;
        int shown[4];
    } cases[] = {
        {{0, 1}, {TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT}},
        {{1, 0}, {TOP_RIGHT, BOTTOM_RIGHT, TOP_LEFT, BOTTOM_LEFT}},
        {{0, -1}, {BOTTOM_RIGHT, BOTTOM_LEFT, TOP_RIGHT, TOP_LEFT}},
        {{-1, 0}, {BOTTOM_LEFT, TOP_LEFT, BOTTOM_RIGHT, TOP_RIGHT}},
    };
    const MathRect square = {100, 100, 500, 500};
    const Vec2 quarters[4] = {{200, 400}, {400, 400}, {200, 200}, {400, 200}};
    for (const auto& c : cases) {
        s_turnedFace = CompassModelCreate(MathRect{0, 0, square.x2 - square.x1, square.y2 - square.y1});
        ASSERT_TRUE(s_turnedFace->quad);
        CompassModelRotate(s_turnedFace, c.heading);
        m_compass = FrameCreate(0, 0, 13, TurnedFaceProc, nullptr, L"Face");
        FrameSetRect(m_compass, Vec2{square.x1, square.y1}, Vec2{square.x2 - square.x1, square.y2 - square.y1});
        IFrameLayoutPass();
        const std::vector<uint32_t> pixels = DrawInterface(FACE_GROUND);
        FrameDestroy(m_compass);
        m_compass = 0;
        CompassModelDestroy(s_turnedFace);
        s_turnedFace = nullptr;
        for (int quarter = 0; quarter < 4; ++quarter) {
            EXPECT_TRUE(NearColour(quarterPixels[c.shown[quarter]], PixelAt(pixels, quarters[quarter]), 8))
                << "heading " << c.heading.x << ", " << c.heading.y << ", quarter " << quarter;
        }
    }
}

}  // namespace
