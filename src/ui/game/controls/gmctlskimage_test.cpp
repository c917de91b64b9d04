/*
 * Tests the skill image through the messages it takes and the free functions beside it. One test
 * packs the shader text again and compares it byte for byte with the committed data. The pixel
 * fixture draws an icon of one flat colour and averages the pixels read back, while the plain
 * fixture draws nothing and looks at cache references and at which effect children exist or are
 * shown. The last test needs no frame.
 */
#include "ui/game/controls/gmctlskimage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "engine/const/constskill.h"
#include "engine/frame/frameint.h"
#include "skillimagemat/skillimagematpack.h"
#include "testkit/linux.h"
#include "ui/game/controls/gmctlskimageeffect.h"
#include "ui/game/controls/gmctlskimagematdata.h"
#include "ui/game/controls/gmctltexturecache_test.h"
#include "ui/uiapi.h"
#include "ui/uipixels_test.h"

namespace {

// Reads one shader source by running cat on it. A failed read is reported with the file's name but
// does not stop the test, so the packer then works on whatever text came back.
std::string SkImageMatText(const std::string& name) {
    LinuxResult text = LinuxRun({}, "cat " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/skillimagemat/" + name));
    EXPECT_EQ(0, text.exitCode) << name;
    return text.out;
}

TEST(GmCtlSkImageMatData, CommittedDataIsTheShaderTextPackedAgain) {
    std::vector<CppByteArray> blobs;
    std::string error;
    ASSERT_TRUE(SkImageMatPack(SkImageMatText, &blobs, &error)) << error;
    ASSERT_EQ(2u, blobs.size());
    // The order has to match the packer's output: blob 0 is compared with the plain data and blob
    // 1 with the grey.
    const GmCtlSkImageMatData* committed[] = {&GM_CTL_SK_IMAGE_MAT_PLAIN, &GM_CTL_SK_IMAGE_MAT_GREY};
    // The count asserted above keeps i inside the committed array. Building the string with an
    // explicit length keeps zero bytes in the comparison, and a differing length fails it too.
    for (size_t i = 0; i < blobs.size(); ++i)
        EXPECT_EQ(blobs[i].bytes, std::string(reinterpret_cast<const char*>(committed[i]->data), committed[i]->bytes));
}

// The icon's colour, drawn on Wine's device, read back and averaged by ImageMagick over the inside
// of the cell; grey, its three channels agree.
class GmCtlSkImagePixelTest : public UiPixelTest {
protected:
    // Red 0x33, green 0x99 and blue 0xCC all differ, so swapped channels would fail the test as
    // surely as a wrong colour.
    static constexpr uint32_t ICON_ARGB = 0xFF3399CC;
    static constexpr uint32_t SKILL = 1;

    // The icon's file goes into the archive before the skill is set, so it is already there when
    // the image turns to skill 1. The skill id travels as the pointer value itself.
    void SetUp() override {
        UiPixelTest::SetUp();
        UiPixelPutArchiveFile(UiGetSkillIcon(SKILL), "icon");
        m_image = FrameCreate(0, 0, 0, GmCtlSkImageProc, nullptr, nullptr);
        Vec2 root = FrameGetRootSize();
        FrameSetRect(m_image, Vec2{root.x / 4, root.y / 4}, Vec2{root.x / 2, root.y / 2});
        FrameSendMessage(m_image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(SKILL)), nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_image);
        UiPixelTest::TearDown();
    }
    // The mean red, green and blue (0..255) of the middle of the icon, by ImageMagick.
    void MeanOfMiddle(double rgb[3]) {
        std::vector<uint32_t> pixels = DrawInterface(0xFF000000);
        // On a little-endian machine an ARGB word lies in memory as blue, green, red, alpha, which
        // is why the bytes are handed over as bgra.
        std::string bytes(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
        // The crop is in fixed pixels, 80 to 120 on both axes, which is the middle fifth of a side
        // of 200; another UI_PIXELS needs other numbers.
        const std::string side = std::to_string(UI_PIXELS);
        // The icon covers the middle half of the screen; its middle fifth is well inside the cell.
        LinuxResult mean = LinuxRun({"imagemagick"}, "convert -size " + side + "x" + side +
                                                         " -depth 8 bgra:- -crop 40x40+80+80 +repage -format "
                                                         "'%[fx:mean.r*255] %[fx:mean.g*255] %[fx:mean.b*255]' info:",
                                    bytes);
        // The assertion leaves only this function: after a failed run the test goes on with the
        // values rgb already held.
        ASSERT_EQ(0, mean.exitCode) << mean.err;
        std::istringstream in(mean.out);
        in >> rgb[0] >> rgb[1] >> rgb[2];
    }

    // Constructed with the fixture, so it exists before SetUp makes the image and outlives
    // TearDown.
    GmCtlTextureCacheCountingLoader m_loader{ICON_ARGB};
    uint32_t m_image = 0;
};

TEST_F(GmCtlSkImagePixelTest, FlatIconShowsItsColourAndGreyWhenDesaturated) {
    double rgb[3] = {0, 0, 0};
    MeanOfMiddle(rgb);
    EXPECT_NEAR(rgb[0], 0x33, 2);
    EXPECT_NEAR(rgb[1], 0x99, 2);
    EXPECT_NEAR(rgb[2], 0xCC, 2);
    // Any non-null pointer switches a flag on; 1 is never read through.
    FrameSendMessage(m_image, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, reinterpret_cast<void*>(1), nullptr);
    MeanOfMiddle(rgb);
    EXPECT_NEAR(rgb[0], rgb[1], 2);
    EXPECT_NEAR(rgb[1], rgb[2], 2);
    // Black also has three equal channels, so the grey must be clearly brighter than that.
    EXPECT_GT(rgb[0], 20);
}

// Fixture for frame state without pixels: it gives the image a 64 by 64 rectangle and runs the
// layout pass by hand.
class GmCtlSkImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_image = FrameCreate(0, 0, 0, GmCtlSkImageProc, nullptr, nullptr);
        FrameSetRect(m_image, Vec2{0, 0}, Vec2{64, 64});
        IFrameLayoutPass();
    }
    void TearDown() override { FrameDestroy(m_image); }
    void Send(uint32_t msgId, const void* data) { FrameSendMessage(m_image, msgId, const_cast<void*>(data), nullptr); }
    // For flags, ids and keys the number becomes the pointer itself, so 0 arrives as null, which
    // means off.
    void Flag(uint32_t msgId, uintptr_t on) { Send(msgId, reinterpret_cast<void*>(on)); }
    // Gives 0 when the effect child does not exist, which the tests read as false.
    uint32_t Child(uint32_t code) { return FrameGetChild(m_image, code); }

    GmCtlTextureCacheCountingLoader m_loader;
    uint32_t m_image = 0;
};

// A new skill gives back the old icon's reference before it takes its own.
TEST_F(GmCtlSkImageTest, ChangingTheSkillMovesTheIconReference) {
    // The fixture takes no cache reference of its own and counts on the image to keep the cache
    // alive.
    GmCtlTextureCache* cache = GmCtlSkImageCacheGetCache();
    ASSERT_TRUE(cache);
    uint32_t first = UiGetSkillIcon(1), second = UiGetSkillIcon(2);
    ASSERT_NE(first, second);
    Flag(GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 1);
    // Trimming to 0 drops whatever nobody references, so a texture still held afterwards must be
    // referenced.
    GmCtlTextureCacheTrim(cache, 0);
    EXPECT_TRUE(GmCtlTextureCacheHolds(cache, first));
    Flag(GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 2);
    GmCtlTextureCacheTrim(cache, 0);
    EXPECT_FALSE(GmCtlTextureCacheHolds(cache, first));
    EXPECT_TRUE(GmCtlTextureCacheHolds(cache, second));
}

// The cover hides the recharge and the glow without ending them; the idle highlight shows only
// while nothing covers the icon.
TEST_F(GmCtlSkImageTest, CoversHideWhatIsBelowThem) {
    // One of four elapsed: the recharge is still running, so its child must exist and the idle
    // highlight must wait.
    GmCtlSkImageRecharge recharge = {1, 4};
    Send(GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE, &recharge);
    Flag(GM_CTL_SKILL_IMAGE_MSG_SET_IDLE_HIGHLIGHT, 1);
    ASSERT_TRUE(Child(GM_CTL_SK_IMAGE_CHILD_RECHARGE));
    EXPECT_FALSE(Child(GM_CTL_SK_IMAGE_CHILD_IDLE));
    Flag(GM_CTL_SKILL_IMAGE_MSG_SHOW_UNUSABLE, 1);
    EXPECT_FALSE(FrameIsShown(Child(GM_CTL_SK_IMAGE_CHILD_RECHARGE)));
    Flag(GM_CTL_SKILL_IMAGE_MSG_SHOW_UNUSABLE, 0);
    // No recharge message was sent in between, so the recharge itself survived the cover.
    EXPECT_TRUE(FrameIsShown(Child(GM_CTL_SK_IMAGE_CHILD_RECHARGE)));
    Flag(GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW, 1);
    EXPECT_FALSE(FrameIsShown(Child(GM_CTL_SK_IMAGE_CHILD_RECHARGE)));
    EXPECT_TRUE(FrameIsShown(Child(GM_CTL_SK_IMAGE_CHILD_GLOW)));
    Flag(GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW, 0);
    // Elapsed equal to total ends the recharge. The idle highlight asked for earlier then appears
    // without being requested again.
    recharge = {4, 4};
    Send(GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE, &recharge);
    EXPECT_FALSE(Child(GM_CTL_SK_IMAGE_CHILD_RECHARGE));
    EXPECT_TRUE(Child(GM_CTL_SK_IMAGE_CHILD_IDLE));
}

TEST_F(GmCtlSkImageTest, KeyLabelComesAndGoes) {
    // Key 49 has a glyph and makes the label; 117 removes the child instead of hiding it.
    Flag(GM_CTL_SKILL_IMAGE_MSG_SET_KEY, 49);
    EXPECT_TRUE(Child(GM_CTL_SK_IMAGE_CHILD_KEY));
    Flag(GM_CTL_SKILL_IMAGE_MSG_SET_KEY, 117);
    EXPECT_FALSE(Child(GM_CTL_SK_IMAGE_CHILD_KEY));
    // Null data still makes the capture child, so unlike the show messages this one is no on/off
    // switch.
    Flag(GM_CTL_SKILL_IMAGE_MSG_CAPTURE, 0);
    EXPECT_TRUE(Child(GM_CTL_SK_IMAGE_CHILD_CAPTURE));
}

TEST(GmCtlSkImage, NoSkillHasThePlainBorderAndAWhiteBar) {
    // Skill 0 gets the plain border and the white bar even with the type frame on; skill 1 without
    // it gets the grey bar.
    EXPECT_EQ(GmCtlSkImageGeoset(0, true), 8u);
    EXPECT_EQ(GmCtlSkImageBarColor(0, true), 0xFFFFFFFFu);
    EXPECT_EQ(GmCtlSkImageBarColor(1, false), 0xFFC3C1BBu);
}

}  // namespace
