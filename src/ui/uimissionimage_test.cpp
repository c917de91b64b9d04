/*
 * Draws the mission image control and checks the colour at its centre, then checks its measuring
 * and its children without drawing. The pixel fixture replaces the client's map table with one
 * where a single map has a picture, a flat green file put into the archive, so every other record
 * has file id 0. Border and caption are switched off there so that the picture alone decides the
 * colour.
 */
#include "ui/uimissionimage.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/const/constmission.h"
#include "engine/gr/grtexture.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t IMAGE_BACKGROUND = 0xFF204060;
// Neither test map may be 0, because the control takes that map's picture from a constant and not
// from the table.
const uint32_t MAP_WITH_PICTURE = 5;
const uint32_t MAP_WITHOUT_PICTURE = 6;
const uint32_t PICTURE_FILE = 164321;
const uint32_t PICTURE_COLOUR = 0xFF00C000;
// Must equal the colour that the control uses for a missing picture.
const uint32_t MAGENTA = 0xFFFF00FF;

class UiMissionImagePixels : public UiPixelTest {
protected:
    static void SetUpTestSuite() { UiPixelPutArchiveFile(PICTURE_FILE, UiPixelFlatArt("#00c000", 16, "none")); }
    void SetUp() override {
        UiPixelTest::SetUp();
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        // The table needs a full MISSIONS records, since the control indexes it by any id below
        // that. Zeroed records have file id 0, which means no picture.
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        m_maps[MAP_WITH_PICTURE].fileId = PICTURE_FILE;
        ConstMissionTestSetClientData(m_maps.data());
    }
    void TearDown() override {
        if (m_image)
            FrameDestroy(m_image);
        // The replaced table points into m_maps, so it is withdrawn before the fixture and its
        // vector are gone.
        ConstMissionTestSetClientData(nullptr);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        UiPixelTest::TearDown();
    }
    void Make(uint32_t mapId) {
        m_image = FrameCreate(0, UI_MISSION_IMAGE_STYLE_NO_BORDER | UI_MISSION_IMAGE_STYLE_NO_CAPTION, 0,
                              UiMissionImageProc, &mapId, nullptr);
        // Covers the whole root, so the root's centre, where the colour is read, lies inside the
        // picture.
        FrameSetRect(m_image, Vec2{0, 0}, FrameGetRootSize());
    }
    uint32_t Centre() {
        Vec2 root = FrameGetRootSize();
        // Each call draws afresh, so a map set since the last call is seen.
        return PixelAt(DrawInterface(IMAGE_BACKGROUND), {root.x / 2, root.y / 2});
    }

    std::vector<ConstMissionClientData> m_maps;
    uint32_t m_image = 0;
};

TEST_F(UiMissionImagePixels, TheMapsPictureFillsTheControl) {
    Make(MAP_WITH_PICTURE);
    EXPECT_TRUE(NearColour(PICTURE_COLOUR, Centre()));
}

TEST_F(UiMissionImagePixels, AMapWithoutAPictureShowsMagenta) {
    Make(MAP_WITHOUT_PICTURE);
    EXPECT_TRUE(NearColour(MAGENTA, Centre()));
}

// No map yet shows nothing until a map is set; a map id beyond the table clears the picture.
TEST_F(UiMissionImagePixels, NoMapShowsNothingUntilOneIsSet) {
    // The background showing through tells an empty picture from a missing one, which would be
    // magenta.
    Make(MISSIONS);
    EXPECT_TRUE(NearColour(IMAGE_BACKGROUND, Centre()));
    UiMissionImageSetMap(m_image, MAP_WITH_PICTURE);
    EXPECT_TRUE(NearColour(PICTURE_COLOUR, Centre()));
    // Clears a picture that is already shown; starting from an empty control, the test could not
    // tell clearing from ignoring.
    UiMissionImageSetMap(m_image, MISSIONS + 40);
    EXPECT_TRUE(NearColour(IMAGE_BACKGROUND, Centre()));
}

TEST(UiMissionImage, MeasuresSquareAndKeepsItsParts) {
    uint32_t mapId = MISSIONS;
    uint32_t image = FrameCreate(0, 0, 0, UiMissionImageProc, &mapId, nullptr);
    Vec2 size = {0, 0};
    // The space is wider than high, so the height of 200 must decide both sides.
    FrameMeasure(&size, image, {300, 200});
    EXPECT_FLOAT_EQ(size.x, 200);
    EXPECT_FLOAT_EQ(size.y, 200);
    EXPECT_NE(FrameGetChild(image, UI_MISSION_IMAGE_CAPTION), 0u);
    FrameDestroy(image);
    // Leaving out the caption must not take the picture child with it.
    image = FrameCreate(0, UI_MISSION_IMAGE_STYLE_NO_CAPTION, 0, UiMissionImageProc, &mapId, nullptr);
    EXPECT_EQ(FrameGetChild(image, UI_MISSION_IMAGE_CAPTION), 0u);
    EXPECT_NE(FrameGetChild(image, UI_MISSION_IMAGE_PICTURE), 0u);
    FrameDestroy(image);
}

}  // namespace
