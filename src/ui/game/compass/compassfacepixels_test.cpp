// The compass face as Wine's Direct3D 9 device draws it: the face fills the compass square of the
// frame, no more, in the colour of its ring under the neutral glass; ImageMagick finds it in the
// read-back picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "download/dnarchive_test.h"
#include "engine/gr/grdx9_test.h"
#include "pref/pref_test.h"
#include "testkit/gameclock.h"
#include "ui/game/compass/compass.h"
#include "ui/game/compass/compassgeom.h"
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

}  // namespace
