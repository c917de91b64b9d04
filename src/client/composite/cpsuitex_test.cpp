// Icons of models and composite items over archive models whose picture and mask ImageMagick
// draws.
#include "client/composite/composite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "client/composite/cpsint.h"
#include "engine/const/constitem.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtextureint.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t CPSUI_MODEL = 0x6400;
// These two ids must equal the fallback file ids in cpsuitex.cpp, or the default icon test would
// put its pictures where the loader does not look.
const uint32_t CPSUI_FALLBACK_ICON = 54560;
const uint32_t CPSUI_FALLBACK_MASK = 54561;
const uint32_t CPSUI_RED = 0xFFFF0000;
const uint32_t CPSUI_GREEN = 0xFF00FF00;
// A named dye.
const uint32_t CPSUI_DYE = 2;

// A 64 x 64 picture as ImageMagick writes it, block-compressed as the game's icons are: `draw` is
// its convert arguments after the size.
std::string CpsUiPicture(const std::string& draw) {
    // DXT5 keeps the alpha channel, which the mask pictures depend on. The DDS file goes to
    // standard output and is returned as the bytes of the string.
    LinuxResult made = LinuxRun({"imagemagick"}, "convert -size 64x64 " + draw +
                                                     " -define dds:compression=dxt5 -define dds:mipmaps=0 dds:-");
    EXPECT_EQ(0, made.exitCode) << made.err;
    return made.out;
}

// The pixels of `texture` as ARGB 8888, copied through the graphics core.
std::string CpsUiPixels(HGrTexture texture) {
    // Copying into a plain format lets the tests read icons of different compressed formats in the
    // same way. The result is an empty string when the copy has no pixels to read.
    HGrTexture plain = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, Coord2u(64, 64), 0, GR_TEXTURE_ENABLE_MODIFICATION);
    GrTextureCopy(plain, Coord2u(0, 0), texture, 0);
    CIGrTexture* object = IGrTextureGet(plain);
    IGrTexturePrepare(object);
    CIGrTexture2dData* data = IGrTexture2dOf(object);
    std::string pixels = data && data->m_bits ? std::string(reinterpret_cast<const char*>(data->m_bits[0]), 64 * 64 * 4)
                                              : std::string();
    HandleClose(plain);
    return pixels;
}

// Needs a full 64 x 64 picture, since the offset is not checked: pixel (40, 10) is read at byte 4
// * (10 * 64 + 40) = 2720.
uint32_t CpsUiAt(const std::string& pixels, uint32_t x, uint32_t y) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, pixels.data() + 4 * (y * 64 + x), 4);
    return pixel;
}

// Whether every channel of `a` and `b` differs by at most `tolerance`.
bool CpsUiNear(uint32_t a, uint32_t b, int tolerance) {
    // Walks the four bytes from blue up to alpha, so a difference in alpha counts as much as one
    // in colour.
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance)
            return false;
    }
    return true;
}

uint32_t CpsUiFormat(HGrTexture texture) {
    CIGrTexture* object = IGrTextureGet(texture);
    IGrTexturePrepare(object);
    CIGrTexture2dData* data = IGrTexture2dOf(object);
    // GR_FORMATS is the number of formats and not a format itself, so a texture without 2D data
    // fails the comparisons.
    return data ? data->m_format : GR_FORMATS;
}

bool CpsUiLogged(const CTestLogCapture& log, const std::wstring& text) {
    for (const std::wstring& line : log.Lines()) {
        if (line == text)
            return true;
    }
    return false;
}

// Stands in for the item data lookup. The item id doubles as the file id, so asking for item
// CPSUI_MODEL loads the model of that number with the dye applied.
void CpsUiItemData(uint32_t itemId, ItemCliData* data) {
    *data = ItemCliData();
    data->fileId = itemId;
    data->color = CPSUI_DYE;
    data->flags = ITEM_FLAG_DYED;
}

class CpsUiTexture : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        // The hook, the file arrival mode and the throttle are all put back in TearDown, before
        // the base class takes its world down.
        CompositeTestSetItemData(CpsUiItemData);
    }
    void TearDown() override {
        CompositeTestSetItemData(nullptr);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        MdlTestWorld::TearDown();
    }
    // A red icon whose mask lets a tint show on its left half.
    void PutMaskedIcon(uint32_t model) {
        // The mask's rectangle includes its end points, so columns 0 to 31 are opaque and 32 to 63
        // transparent. The edge falls on a 4-texel block boundary (32 = 8 * 4), so no compressed
        // block mixes the two halves.
        Put(model, MDL_STREAM_UI_IMAGE, CpsUiPicture("xc:'#ff0000' -alpha on"));
        Put(model, MDL_STREAM_UI_IMAGE2,
            CpsUiPicture("xc:'#00000000' -alpha on -fill '#000000ff' -draw 'rectangle 0,0 31,63'"));
    }
};

// Loads a dyed item through its item id and checks both halves of the icon: the dyed colour on the
// left, the untouched red on the right.
TEST_F(CpsUiTexture, ATintShowsOnlyWhereTheIconsMaskLetsIt) {
    PutMaskedIcon(CPSUI_MODEL);
    CTestLogCapture log;
    HGrTexture tinted = CompositeLoadItemUiTexture(CPSUI_MODEL);
    EXPECT_TRUE(log.Lines().empty());  // every blit is one the image library serves
    EXPECT_EQ(uint32_t(GR_FORMAT_DXT3), CpsUiFormat(tinted));
    std::string pixels = CpsUiPixels(tinted);
    ASSERT_EQ(64u * 64u * 4u, pixels.size());

    // The red the dye's shift makes of the icon's red.
    ConstColorInfo shift;
    // The expected colour comes from applying the same shift to a plain, uncompressed red picture,
    // so it does not depend on the mask or on block compression.
    ConstItemColorGetShift(CPSUI_DYE, ITEM_FLAG_DYED, 0, &shift);
    Coord2u dims(64, 64);
    ImgLevels bits = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    for (uint32_t i = 0; i < 64 * 64; ++i)
        reinterpret_cast<uint32_t*>(bits[0])[i] = CPSUI_RED;
    HGrTexture reference = GrTextureCreate(bits, GR_FORMAT_ARGB8888, dims, 1, GR_TEXTURE_ENABLE_MODIFICATION);
    GrImageFree(bits);
    GrTextureAdjustColor(reference, shift.brightness, shift.contrast, shift.hue, shift.saturation, shift.value);
    uint32_t dyed = CpsUiAt(CpsUiPixels(reference), 0, 0);
    HandleClose(reference);
    // If the dye left red almost unchanged, the left half would pass even without a tint, so the
    // test stops here.
    ASSERT_FALSE(CpsUiNear(dyed, CPSUI_RED, 8)) << std::hex << dyed;

    uint32_t wrong = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // The left half may differ by 8 per channel. The right half must match exactly, which
            // full red can do because 255 and 0 survive the reduction to 5 and 6 bits.
            uint32_t pixel = CpsUiAt(pixels, x, y);
            // Block compression keeps colours to 5 and 6 bits.
            bool right = x < 32 ? CpsUiNear(pixel, dyed, 8) : pixel == CPSUI_RED;
            if (!right && wrong++ < 5)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << pixel << " (dyed " << dyed << ")";
        }
    EXPECT_EQ(0u, wrong);
    HandleClose(tinted);
}

// Covers the two ways a tint is skipped: colour 0 on a masked icon, and a dye on an icon without a
// mask. The format tells them from a tinted icon, which Tint builds as DXT3 while the model's own
// picture is DXT5.
TEST_F(CpsUiTexture, AnUntintedOrUnmaskedIconIsTheModelsOwn) {
    PutMaskedIcon(CPSUI_MODEL);
    Put(CPSUI_MODEL + 1, MDL_STREAM_UI_IMAGE, CpsUiPicture("xc:'#ff0000' -alpha on"));
    const struct {
        uint32_t model, color;
    } cases[] = {{CPSUI_MODEL, 0}, {CPSUI_MODEL + 1, CPSUI_DYE}};
    for (const auto& c : cases) {
        HGrTexture icon = CompositeLoadUiTextureColored(c.model, 0, c.color, 0);
        EXPECT_EQ(uint32_t(GR_FORMAT_DXT5), CpsUiFormat(icon)) << c.model;
        EXPECT_EQ(CPSUI_RED, CpsUiAt(CpsUiPixels(icon), 40, 10)) << c.model;
        HandleClose(icon);
    }
}

TEST_F(CpsUiTexture, AModelWithoutIconShowsTheDefaultIcon) {
    // The fallbacks are stored under 0 and not under a UI image stream, because the loader opens
    // them as texture files in their own right.
    Put(CPSUI_FALLBACK_ICON, 0, CpsUiPicture("xc:'#00ff00' -alpha on"));
    Put(CPSUI_FALLBACK_MASK, 0, CpsUiPicture("xc:'#000000' -alpha on"));
    // A mask alone is no icon.
    Put(CPSUI_MODEL + 2, MDL_STREAM_UI_IMAGE2, CpsUiPicture("xc:'#000000' -alpha on"));
    // The first model has nothing stored for it and the second just a mask; both must end at the
    // green fallback. CompositeLoadUiTexture passes colour 0, so the fallback's mask does not
    // alter the green.
    for (uint32_t model : {CPSUI_MODEL + 3, CPSUI_MODEL + 2}) {
        CTestLogCapture log;
        HGrTexture icon = CompositeLoadUiTexture(model);
        EXPECT_EQ(CPSUI_GREEN, CpsUiAt(CpsUiPixels(icon), 5, 5)) << model;
        wchar_t line[80];
        swprintf(line, 80, L"LoadUiTexture(): Model (fileId = 0x%x) missing ui texture.", model);
        EXPECT_TRUE(CpsUiLogged(log, line)) << model;
        HandleClose(icon);
    }
}

// The first case fails after the geometry lookup that the composite flag asks for, the second when
// the id itself is tested. The message prints the id that was passed in, in decimal, so 0xFFFFFFF0
// appears as 4294967280.
TEST_F(CpsUiTexture, AnItemWithoutGeometryIsWhite) {
    const struct {
        uint32_t fileId, flags;
        const wchar_t* logged;
    } cases[] = {
        {5, ITEM_FLAG_COMPOSITE, L"LoadUiTexture(): Composite 5 does not have geometry."},
        {0xFFFFFFF0, 0, L"LoadUiTexture(): Composite 4294967280 does not have geometry."},  // no file id
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        HGrTexture icon = CompositeLoadUiTextureFlags(c.fileId, c.flags);
        EXPECT_EQ(0xFFFFFFFFu, CpsUiAt(CpsUiPixels(icon), 1, 1));  // a solid texture is one 4 x 4 block
        EXPECT_TRUE(CpsUiLogged(log, c.logged)) << c.fileId;
        HandleClose(icon);
    }
}

}  // namespace
