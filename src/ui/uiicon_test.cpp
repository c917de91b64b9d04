// Item and skill icons over pictures ImageMagick draws into the test's archive.
#include "ui/uiicon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/rtl/file.h"
#include "client/composite/composite.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/gr/grtextureint.h"
#include "engine/gr/img/imgfmt.h"
#include "testkit/death.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Checks icon composition and icon caching end to end. Pictures drawn by ImageMagick go into the
// archive under the ids of the overlay art, the blank icon and two real skills. The composition
// tests build an icon in an image list, copy it out as plain ARGB and probe texels where one known
// colour must show. The caching tests read no pixels: they count the log lines that building an
// icon leaves, so a request that adds none was answered from the cache. Fixture teardown flushes
// the icons, because overlays and caches outlive a test.
const uint32_t ICON_TEST_OVERLAY_ART = 104946;
const uint32_t ICON_TEST_BLANK_ART = 122685;

// Colours as the icon lists hold them (ARGB).
const uint32_t ICON_TEST_RED = 0xFFFF0000;
const uint32_t ICON_TEST_GREEN = 0xFF00FF00;
const uint32_t ICON_TEST_BLUE = 0xFF0000FF;
const uint32_t ICON_TEST_YELLOW = 0xFFFFFF00;
const uint32_t ICON_TEST_CYAN = 0xFF00FFFF;
const uint32_t ICON_TEST_MAGENTA = 0xFFFF00FF;
const uint32_t ICON_TEST_WHITE = 0xFFFFFFFF;
const uint32_t ICON_TEST_BLACK = 0xFF000000;

// Where in a 56 x 56 icon each overlay of the test art paints, and where the picture shows alone.
struct IconTestSpot {
    uint32_t x, y;
};
// The overlay spots lie eight rows apart, each in a 4 x 4 block of its own: this one in texels 48
// to 51 by 0 to 3, the next in rows 8 to 11. Block compression therefore cannot blend two patches.
const IconTestSpot ICON_TEST_FRAME_SPOT = {50, 2};
const IconTestSpot ICON_TEST_EMPTY_FRAME_SPOT = {50, 10};
const IconTestSpot ICON_TEST_ELITE_SPOT = {50, 18};
const IconTestSpot ICON_TEST_MARK_A_SPOT = {50, 26};
const IconTestSpot ICON_TEST_MARK_B_SPOT = {50, 34};
const IconTestSpot ICON_TEST_PICTURE_SPOT = {20, 20};
// Tells a cropped picture from a whole one: with a margin of 4 cut off, icon texel 1, 1 is source
// texel 5, 5, in the green block; uncropped it lies in the red margin.
const IconTestSpot ICON_TEST_CORNER_SPOT = {1, 1};

// A picture as ImageMagick writes it, block-compressed as the game's art is.
std::string IconTestPicture(const std::string& size, const std::string& draw) {
    LinuxResult made = LinuxRun({"imagemagick"}, "convert -size " + size + " " + draw +
                                                     " -define dds:compression=dxt5 -define dds:mipmaps=0 dds:-");
    // EXPECT, since gtest's ASSERT macros need a function that returns void; a failed run still
    // returns what it printed.
    EXPECT_EQ(0, made.exitCode) << made.err;
    return made.out;
}

void IconTestPut(uint32_t fileId, const std::string& bytes) {
    HFile file = FileOpenArchiveId(nullptr, fileId, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
    HandleClose(file);
}

// A skill picture: red margin, blue inside, a green block just inside the margin's top left.
std::string IconTestSkillPicture() {
    return IconTestPicture("64x64",
                           "xc:'#ff0000' -fill '#0000ff' -draw 'rectangle 4,4 59,59' "
                           "-fill '#00ff00' -draw 'rectangle 4,4 7,7'");
}

// The five overlays, one 56 x 56 cell each (four to a row), transparent but for a patch of colour
// at their own spot.
std::string IconTestOverlayArt() {
    // A row holds four cells, 4 x 56 = 224 of the 256 texels, so the fifth overlay starts the
    // second row at 0, 56.
    const struct {
        uint32_t cellX, cellY;
        IconTestSpot spot;
        const char* color;
    } overlays[] = {
        {0, 0, ICON_TEST_FRAME_SPOT, "#ffff00"},   {56, 0, ICON_TEST_EMPTY_FRAME_SPOT, "#00ffff"},
        {112, 0, ICON_TEST_ELITE_SPOT, "#ff00ff"}, {168, 0, ICON_TEST_MARK_A_SPOT, "#ffffff"},
        {0, 56, ICON_TEST_MARK_B_SPOT, "#000000"},
    };
    std::string draw = "xc:'#00000000' -alpha on";
    for (const auto& o : overlays) {
        // Rounds the spot down to its compression block: the elite patch, spot 50, 18 in the cell
        // at 112, 0, starts at 112 + 48 = 160, 16. Cells start at multiples of 4, so the patch
        // fills one block exactly.
        uint32_t x = o.cellX + o.spot.x / 4 * 4;
        uint32_t y = o.cellY + o.spot.y / 4 * 4;
        draw += " -fill '" + std::string(o.color) + "ff' -draw 'rectangle " + std::to_string(x) + "," +
                std::to_string(y) + " " + std::to_string(x + 3) + "," + std::to_string(y + 3) + "'";
    }
    return IconTestPicture("256x128", draw);
}

// The first skill with a picture of its own that is, respectively is not, elite.
uint32_t IconTestSkill(bool elite) {
    for (uint32_t skill = 1; skill < CONST_SKILLS; ++skill) {
        const ConstSkill* record = ConstSkillGet(skill);
        // Skips skills whose picture is the overlay or blank art, because the suite writes a skill
        // picture to the chosen id and would overwrite that art.
        if (record->fileId && !record->data144 && bool(record->flags & SKILL_FLAG_ELITE) == elite &&
            record->fileId != ICON_TEST_OVERLAY_ART && record->fileId != ICON_TEST_BLANK_ART)
            return skill;
    }
    return 0;
}

// The pixels of `texture` (64 x 64) as ARGB 8888, through the graphics core.
std::string IconTestPixels(HGrTexture texture) {
    HGrTexture plain = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, Coord2u(64, 64), 0, GR_TEXTURE_ENABLE_MODIFICATION);
    GrTextureCopy(plain, Coord2u(0, 0), texture, 0);
    CIGrTexture* object = IGrTextureGet(plain);
    IGrTexturePrepare(object);
    CIGrTexture2dData* data = IGrTexture2dOf(object);
    // The length is given because the pixels contain zero bytes. The fallback has the same 16384
    // bytes, so IconTestAt stays in range when there are no bits.
    std::string pixels = data && data->m_bits ? std::string(reinterpret_cast<const char*>(data->m_bits[0]), 64 * 64 * 4)
                                              : std::string(64 * 64 * 4, '\0');
    HandleClose(plain);
    return pixels;
}

uint32_t IconTestAt(const std::string& pixels, const IconTestSpot& spot) {
    uint32_t pixel = 0;
    // Rows are 64 texels wide although the icon is 56: the frame spot 50, 2 is at byte 4 * (2 * 64
    // + 50) = 712.
    std::memcpy(&pixel, pixels.data() + 4 * (spot.y * 64 + spot.x), 4);
    return pixel;
}

// Whether every channel of `a` and `b` differs by at most a block coder's error.
bool IconTestNear(uint32_t a, uint32_t b) {
    // The shifts cover blue, green, red and alpha in turn. The casts to int matter: unsigned, 0 -
    // 8 would wrap to a huge difference.
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 8)
            return false;
    }
    return true;
}

class UiIconTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        IconTestPut(ICON_TEST_OVERLAY_ART, IconTestOverlayArt());
        IconTestPut(ICON_TEST_BLANK_ART, IconTestPicture("64x64", "xc:'#00ff00'"));
        // Both skills get the same picture, which leaves the elite border as the only expected
        // difference between their icons.
        std::string skill = IconTestSkillPicture();
        for (bool elite : {false, true})
            IconTestPut(ConstSkillGet(IconTestSkill(elite))->fileId, skill);
    }
    void SetUp() override {
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    }
    void TearDown() override {
        // Without the flush the overlay list would still exist and the next UiIconCreateOverlays
        // would assert; icons left in the caches would also spoil the build counts.
        UiIconFlush();
        CompositeTestSetItemData(nullptr);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
    }

    // The finished image `index` of `list` as it draws, its layers composed.
    static std::string Composed(HFrameImageList list, uint32_t index) {
        Vec2 dims, pos;
        HGrTexture copy = FrameImageListCopyImage(list, index, &dims, &pos);
        std::string pixels = IconTestPixels(copy);
        HandleClose(copy);
        return pixels;
    }
};

TEST_F(UiIconTest, SkillIconsAreThePictureInItsFrameWithBorderAndMarks) {
    const uint32_t plain = IconTestSkill(false);
    const uint32_t elite = IconTestSkill(true);
    ASSERT_TRUE(plain && elite);
    const uint32_t none = 0;  // no patch there: the layer below shows
    // Each row gives the colour expected at every probe. Where an overlay is absent the layer
    // beneath shows, so a plain skill is blue at the elite and mark spots, and the blank icon
    // green.
    const struct {
        const char* what;
        uint32_t skill;
        uint32_t flags;
        uint32_t picture, corner, frame, emptyFrame, border, markA, markB;
    } cases[] = {
        {"a skill: its picture inside the margin, framed", plain, 0, ICON_TEST_BLUE, ICON_TEST_GREEN, ICON_TEST_YELLOW,
         ICON_TEST_BLUE, ICON_TEST_BLUE, ICON_TEST_BLUE, ICON_TEST_BLUE},
        {"an elite skill has the border too", elite, 0, ICON_TEST_BLUE, ICON_TEST_GREEN, ICON_TEST_YELLOW,
         ICON_TEST_BLUE, ICON_TEST_MAGENTA, ICON_TEST_BLUE, ICON_TEST_BLUE},
        {"an empty slot has the empty frame alone", 0, 0, none, none, none, ICON_TEST_CYAN, none, none, none},
        {"the blank icon, framed", plain, UI_ICON_SKILL_BLANK, ICON_TEST_GREEN, ICON_TEST_GREEN, ICON_TEST_YELLOW,
         ICON_TEST_GREEN, ICON_TEST_GREEN, ICON_TEST_GREEN, ICON_TEST_GREEN},
        {"a skill beyond the table shows blank", CONST_SKILLS, 0, ICON_TEST_GREEN, ICON_TEST_GREEN, ICON_TEST_YELLOW,
         ICON_TEST_GREEN, ICON_TEST_GREEN, ICON_TEST_GREEN, ICON_TEST_GREEN},
        {"the largest skill id shows blank", 0xFFFFFFFF, 0, ICON_TEST_GREEN, ICON_TEST_GREEN, ICON_TEST_YELLOW,
         ICON_TEST_GREEN, ICON_TEST_GREEN, ICON_TEST_GREEN, ICON_TEST_GREEN},
        {"both marks over an elite skill", elite, UI_ICON_SKILL_MARK_A | UI_ICON_SKILL_MARK_B, ICON_TEST_BLUE,
         ICON_TEST_GREEN, ICON_TEST_YELLOW, ICON_TEST_BLUE, ICON_TEST_MAGENTA, ICON_TEST_WHITE, ICON_TEST_BLACK},
        {"the first mark on an empty slot", 0, UI_ICON_SKILL_MARK_A, none, none, none, ICON_TEST_CYAN, none,
         ICON_TEST_WHITE, none},
    };
    // One overlay list serves all 16 passes, eight cases with each setting of `smallIcons`;
    // creating it again would assert.
    UiIconCreateOverlays();
    for (bool smallIcons : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (smallIcons ? ", small" : ""));
            CTestLogCapture log;
            HFrameImageList list = UiIconCreateFrame(1, smallIcons);
            uint32_t index = FrameImageListAllocIndex(list);
            UiIconSetSkill(list, index, c.skill, c.flags);
            std::string pixels = Composed(list, index);
            const struct {
                IconTestSpot spot;
                uint32_t expected;
            } probes[] = {
                {ICON_TEST_PICTURE_SPOT, c.picture}, {ICON_TEST_CORNER_SPOT, c.corner},
                {ICON_TEST_FRAME_SPOT, c.frame},     {ICON_TEST_EMPTY_FRAME_SPOT, c.emptyFrame},
                {ICON_TEST_ELITE_SPOT, c.border},    {ICON_TEST_MARK_A_SPOT, c.markA},
                {ICON_TEST_MARK_B_SPOT, c.markB},
            };
            for (const auto& p : probes) {
                uint32_t at = IconTestAt(pixels, p.spot);
                // For `none` only alpha is compared, since the colour of a transparent texel does
                // not matter. The black mark is 0xFF000000, so it is not taken for `none`.
                if (p.expected != none)
                    EXPECT_TRUE(IconTestNear(at, p.expected))
                        << std::hex << at << " at " << std::dec << p.spot.x << ", " << p.spot.y;
                else
                    EXPECT_EQ(at >> 24, 0u) << std::hex << at << " at " << std::dec << p.spot.x << ", " << p.spot.y;
            }
            HandleClose(list);
        }
    }
}

TEST_F(UiIconTest, AGreyedSkillKeepsAQuarterOfItsSaturation) {
    UiIconCreateOverlays();
    HFrameImageList list = UiIconCreateFrame(1, true);
    uint32_t index = FrameImageListAllocIndex(list);
    UiIconSetSkill(list, index, IconTestSkill(false), UI_ICON_SKILL_GREYED);
    uint32_t at = IconTestAt(Composed(list, index), ICON_TEST_PICTURE_SPOT);
    int red = (at >> 16) & 255;
    int green = (at >> 8) & 255;
    int blue = at & 255;
    // Pure blue spreads its channels over the whole range; a quarter of the saturation, a quarter of it.
    EXPECT_NEAR(blue - std::min(red, green), 64, 10) << std::hex << at;
    // Desaturating pure blue lifts red and green by the same amount, so a gap between them would
    // be a shift of hue.
    EXPECT_NEAR(red, green, 8) << std::hex << at;
    HandleClose(list);
}

TEST_F(UiIconTest, AFileIconIsThePictureAsItIsFramed) {
    UiIconCreateOverlays();
    HFrameImageList list = UiIconCreateFrame(1, false);
    uint32_t index = FrameImageListAllocIndex(list);
    wchar_t name[FILE_ID_NAME_CHARS];
    // Names the same file the skill test shows, so the red corner expected below, green there,
    // comes from the call and not from the art.
    FileMakeIdName(ConstSkillGet(IconTestSkill(false))->fileId, name);
    UiIconSetFile(list, index, name);
    std::string pixels = Composed(list, index);
    EXPECT_TRUE(IconTestNear(IconTestAt(pixels, ICON_TEST_CORNER_SPOT), ICON_TEST_RED));
    EXPECT_TRUE(IconTestNear(IconTestAt(pixels, ICON_TEST_PICTURE_SPOT), ICON_TEST_BLUE));
    EXPECT_TRUE(IconTestNear(IconTestAt(pixels, ICON_TEST_FRAME_SPOT), ICON_TEST_YELLOW));
    EXPECT_TRUE(IconTestNear(IconTestAt(pixels, ICON_TEST_ELITE_SPOT), ICON_TEST_BLUE));
    HandleClose(list);
}

// Item data whose model file is the item id itself: building an item's icon logs that model.
void IconTestItemData(uint32_t itemId, ItemCliData* data) {
    *data = ItemCliData();
    data->fileId = itemId;
}

// Must match the logged text exactly, with lower-case unpadded hex: model 418 is looked for as
// 0x1a2. Even with eight digits the line has 64 characters, which fits the buffer.
std::wstring IconTestBuiltLine(uint32_t modelFileId) {
    wchar_t line[96];
    swprintf(line, 96, L"LoadUiTexture(): Model (fileId = 0x%x) missing ui texture.", modelFileId);
    return line;
}

// How often the icon of `itemId` was built while `log` listened, asking for it once more.
size_t IconTestGetItem(const CTestLogCapture& log, uint32_t itemId) {
    // Counting before and after makes the answer 1 for a build and 0 for a cache hit, however many
    // earlier builds the log holds.
    size_t before = log.Count(IconTestBuiltLine(itemId));
    HGrTexture icon = UiIconGetItem(itemId);
    EXPECT_TRUE(icon);
    HandleCloseSafe(icon);
    return log.Count(IconTestBuiltLine(itemId)) - before;
}

TEST_F(UiIconTest, TheFiftyFifthItemIconEvictsTheLeastRecentlyUsed) {
    CompositeTestSetItemData(IconTestItemData);
    CTestLogCapture log;
    for (uint32_t item = 1; item <= 54; ++item)
        EXPECT_EQ(IconTestGetItem(log, item), 1u) << item;
    // Item 1 becomes the most recent without being built again; item 2 is then the oldest.
    EXPECT_EQ(IconTestGetItem(log, 1), 0u);
    // The full cache lets item 2 go here, not item 1, which was just used.
    EXPECT_EQ(IconTestGetItem(log, 55), 1u);
    EXPECT_EQ(IconTestGetItem(log, 1), 0u);
    EXPECT_EQ(IconTestGetItem(log, 2), 1u);
    // A forgotten or invalidated icon is built on its next use.
    UiIconForgetItem(55);
    EXPECT_EQ(IconTestGetItem(log, 55), 1u);
    UiIconInvalidateItem(55);
    EXPECT_EQ(IconTestGetItem(log, 55), 1u);
    // After a flush the cache fills up again before anything goes.
    UiIconFlush();
    for (uint32_t item = 101; item <= 154; ++item)
        EXPECT_EQ(IconTestGetItem(log, item), 1u) << item;
    // Item 101 is the oldest of the 54, so finding it shows that the flush also reset the count
    // and nothing was evicted.
    EXPECT_EQ(IconTestGetItem(log, 101), 0u);
}

// The last id announced; 0 means none, which works because item ids are non-zero.
uint32_t s_refreshedItem;

uint32_t IconTestListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_ITEM_ICON_REFRESHED) {
        s_refreshedItem = *static_cast<const uint32_t*>(data);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

TEST_F(UiIconTest, InvalidatingAnItemTellsTheInterfaceForgettingDoesNot) {
    uint32_t listener = FrameCreate(0, 0, 0, IconTestListenProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_ITEM_ICON_REFRESHED);
    s_refreshedItem = 0;
    UiIconForgetItem(77);
    EXPECT_EQ(s_refreshedItem, 0u);
    // No icon of item 77 was built in this test, so the announcement does not depend on a cached
    // entry.
    UiIconInvalidateItem(77);
    EXPECT_EQ(s_refreshedItem, 77u);
    FrameDestroy(listener);
}

TEST_F(UiIconTest, APvpVariantNeverReachesAnotherItemsIcon) {
    CTestLogCapture log;
    // Record 1's model is 418, record 2's 402; variant 340 of item 1 once shared a key with item 2.
    HGrTexture first = UiIconGetPvpItem(1, 340);
    HGrTexture second = UiIconGetPvpItem(2, 0);
    HGrTexture again = UiIconGetPvpItem(1, 340);
    // Model 418 is built once for two requests, so the third call was a cache hit. Had the keys
    // clashed, item 2 would have received item 1's icon and model 402 would never be logged.
    EXPECT_EQ(log.Count(IconTestBuiltLine(418)), 1u);
    EXPECT_EQ(log.Count(IconTestBuiltLine(402)), 1u);
    // `first` and `again` come from one cache entry, but each carries its own reference, so all
    // three are closed.
    for (HGrTexture icon : {first, second, again}) {
        EXPECT_TRUE(icon);
        HandleCloseSafe(icon);
    }
}

TEST_F(UiIconTest, UnlockIconsAreCachedByIndex) {
    CTestLogCapture log;
    size_t before = log.Lines().size();
    HGrTexture first = UiIconGetUnlock(5);
    size_t built = log.Lines().size() - before;
    // Gives the check below its meaning: a build that logged nothing would look the same as a
    // cache hit.
    EXPECT_GT(built, 0u);
    HGrTexture again = UiIconGetUnlock(5);
    EXPECT_EQ(log.Lines().size() - before, built);
    EXPECT_TRUE(first && again);
    HandleCloseSafe(first);
    HandleCloseSafe(again);
}

TEST(UiIconDeathTest, ItemIdZeroAndASecondOverlayListAreOurOwnFaults) {
    // The expected text is the asserted expression, so UiIconGetItem itself must stop a zero id,
    // before the cache's own assertion on key 0, whose text is "id".
    EXPECT_ASSERTION(UiIconGetItem(0), "itemId");
    EXPECT_ASSERTION(
        {
            UiIconCreateOverlays();
            UiIconCreateOverlays();
        },
        "!s_overlaysSkills");
}

}  // namespace
