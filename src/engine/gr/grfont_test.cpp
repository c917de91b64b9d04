// Fonts: ranges of glyph files from the archive (FreeType's DejaVu Sans), metrics, measuring with
// spaces and accelerators, unloading, damaged files, and the text models with their pages.
#include "engine/gr/grfont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9texture.h"
#include "engine/gr/fnt/fnttool_test.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grfontint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t LATIN_FILE = 0x1F0E01;

class GrFont : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        static const std::wstring s_latin = GrTestPutArchiveFile(LATIN_FILE, TestFontTool("records", 21, 33, 383));
        m_latin = s_latin;
    }
    void TearDown() override { HandleClose(m_device); }

    HGrFont Latin(uint32_t autoMetrics = 0) {
        HGrFont font = GrFontCreate(autoMetrics, Coord2u(24, 21));
        GrFontAddRange(font, 33, 383, m_latin.c_str());
        return font;
    }
    // The width in pixels of `text` drawn 21 high, and the characters that fit `limit` pixels.
    float Width(HGrFont font, const wchar_t* text, uint32_t flags = 0, float limit = 1e9f, uint32_t* chars = nullptr) {
        float width = 0;
        uint32_t taken = 0;
        GrFontMeasure(font, text, -1, limit, 21.0f, flags, &taken, &width);
        if (chars)
            *chars = taken;
        return width;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    std::wstring m_latin;
};

}  // namespace

TEST_F(GrFont, SpacesAndCharactersWithoutGlyphsAdvanceBySpaceWidth) {
    HGrFont font = Latin();
    const GrFontDesc* d = GrFontTestGetDesc(font);
    // Fixed levels: ink from 127, ramp levels 0, 255, 255, 255; spacing and space from the cell.
    EXPECT_EQ(127, d->inkThreshold);
    EXPECT_EQ(0, d->alphaLow);
    EXPECT_EQ(255, d->alphaHigh);
    EXPECT_EQ(255, d->colorLevel);
    EXPECT_EQ(255, d->brightLevel);
    EXPECT_EQ(1u, d->spacing);
    EXPECT_EQ(6u, d->spaceWidth);
    float a = Width(font, L"A");
    EXPECT_GT(a, 0);
    EXPECT_FLOAT_EQ(a + 6, Width(font, L" A") - 0);
    // A character no range holds is laid out as a space.
    EXPECT_FLOAT_EQ(Width(font, L" A"), Width(font, L"\x4E00" L"A"));
    // A limit shorter than the first glyph takes nothing.
    uint32_t chars = 7;
    EXPECT_EQ(0.0f, Width(font, L"WWW", 0, 3.0f, &chars));
    EXPECT_EQ(0u, chars);
    Width(font, L"WWW", 0, 1e9f, &chars);
    EXPECT_EQ(3u, chars);
    HandleClose(font);
}

TEST_F(GrFont, AcceleratorsUnderlineTheNextCharacter) {
    HGrFont font = Latin();
    uint32_t chars = 0;
    float ab = Width(font, L"ab");
    EXPECT_FLOAT_EQ(ab, Width(font, L"a_b", GR_FONT_ACCELERATORS, 1e9f, &chars));
    EXPECT_EQ(3u, chars);
    // Two underscores show one.
    EXPECT_FLOAT_EQ(Width(font, L"a_b"), Width(font, L"a__b", GR_FONT_ACCELERATORS));
    HandleClose(font);
}

TEST_F(GrFont, AutomaticMetricsComeFromTheGlyphs) {
    HGrFont font = Latin(1);
    Width(font, L"A");
    const GrFontDesc* d = GrFontTestGetDesc(font);
    EXPECT_EQ(0, d->alphaLow);
    EXPECT_GT(d->colorLevel, 100);
    EXPECT_LE(d->colorLevel, 254);
    EXPECT_GE(d->brightLevel, d->colorLevel);
    EXPECT_EQ((d->alphaLow + d->alphaHigh) / 2, d->inkThreshold);
    HandleClose(font);
}

TEST_F(GrFont, DamagedAndRefusedRangesShowSpaces) {
    std::string good = TestFontTool("records", 21, 65, 68);
    const struct {
        std::string bytes;
        const char* what;
    } cases[] = {
        {good.substr(0, good.size() - 1), "cut off"},
        {good + good, "more records than characters"},
    };
    uint32_t fileId = 0x1F0E10;
    for (const auto& c : cases) {
        CTestLogCapture log;
        HGrFont font = GrFontCreate(0, Coord2u(24, 21));
        GrFontAddRange(font, 65, 68, GrTestPutArchiveFile(fileId++, c.bytes).c_str());
        EXPECT_FLOAT_EQ(Width(font, L" "), Width(font, L"A")) << c.what;
        EXPECT_TRUE(log.Has(L"Failed to load font range 0x41 - 0x44")) << c.what;
        HandleClose(font);
    }
    // An empty file is a range without glyphs; a disk path is refused.
    CTestLogCapture log;
    HGrFont font = GrFontCreate(0, Coord2u(24, 21));
    GrFontAddRange(font, 65, 68, GrTestPutArchiveFile(fileId++, std::string()).c_str());
    GrFontAddRange(font, 68, 70, L"C:\\fonts\\latin.bin");
    EXPECT_FLOAT_EQ(Width(font, L" "), Width(font, L"A"));
    EXPECT_FLOAT_EQ(Width(font, L" "), Width(font, L"E"));
    EXPECT_TRUE(log.Has(L"Font range 0x44 - 0x46 refused: not an archive file"));
    HandleClose(font);
}

TEST_F(GrFont, UnusedRangesUnloadAndLoadAgain) {
    HGrFont font = Latin();
    CIGrFont* ptr = IGrFontGet(font);
    float w = Width(font, L"Hello");
    GrFontEndFrame();
    EXPECT_EQ(uint32_t(FONT_RANGE_LOADED), ptr->m_ranges[0]->state);
    GrFontFlushUnused();
    EXPECT_EQ(uint32_t(FONT_RANGE_LOADED), ptr->m_ranges[0]->state);
    // Five minutes later.
    ptr->m_ranges[0]->lastUse -= 300001;
    GrFontFlushUnused();
    EXPECT_EQ(uint32_t(FONT_RANGE_UNLOADED), ptr->m_ranges[0]->state);
    EXPECT_FLOAT_EQ(w, Width(font, L"Hello"));
    EXPECT_EQ(uint32_t(FONT_RANGE_LOADED), ptr->m_ranges[0]->state);
    HandleClose(font);
}

TEST_F(GrFont, TextModelsShareSheetsAcrossFonts) {
    HGrFont a = Latin(), b = Latin();
    EXPECT_NE(IGrFontGet(a)->m_ranges[0], IGrFontGet(b)->m_ranges[0]);
    const float position[3] = {10, 20, 0.5f}, clip[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
    const uint32_t color = 0xFFFFFFFF;
    HGrModel first = GrFontBuildModel(a, L"Kestravel", -1, 21.0f, position, clip, &color, 0);
    ASSERT_NE(nullptr, first);
    uint32_t sheets = IGrFontPageCount();
    EXPECT_EQ(1u, sheets);
    HGrModel second = GrFontBuildModel(b, L"Kestravel", -1, 21.0f, position, clip, &color, GR_FONT_SHADOW);
    EXPECT_EQ(sheets, IGrFontPageCount());
    EXPECT_EQ(6u, IGrModelGet(first)->m_group);
    // A text wider than eight bands takes a second page: a model of two parts.
    std::wstring wide(200, L'W');
    HGrModel two = GrFontBuildModel(a, wide.c_str(), -1, 21.0f, position, clip, &color, 0);
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(2u, IGrModelGet(two)->m_submodel.Count());
    for (HGrModel m : {first, second, two})
        HandleClose(m);
    HandleClose(a);
    HandleClose(b);
}

TEST_F(GrFont, TheBuiltInFontCoversAscii) {
    HGrFont font = GrFontCreateDefault();
    EXPECT_EQ(Coord2u(18, 21), GrFontGetDims(font));
    CIGrFont* ptr = IGrFontGet(font);
    EXPECT_EQ(127u, ptr->m_ranges[0]->termChar);
    EXPECT_GT(Width(font, L"~"), 0);
    EXPECT_FLOAT_EQ(Width(font, L" "), Width(font, L"\x7F"));
    HandleClose(font);
}

// Text pages in Wine's Direct3D 9: a text is drawn white with the built-in font into a sheet, whose
// device texture is then locked and searched for the glyph "!" as its coverage through the text
// ramp (alpha = coverage with fixed levels), one column in from the band's left edge.
class GrFontDirect3D : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = GrTestWindowedDevice(320, 240);
        ASSERT_NE(nullptr, m_device);
        m_font = GrFontCreateDefault();
    }
    void TearDown() override {
        HandleCloseSafe(m_font);
        HandleCloseSafe(m_device);
    }

    // The model of `text`, its page made ready on the device and the frame ended.
    HGrModel Drawn(const wchar_t* text) {
        const float position[3] = {0, 0, 0}, clip[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
        const uint32_t white = 0xFFFFFFFF;
        HGrModel model = GrFontBuildModel(m_font, text, -1, 21.0f, position, clip, &white, 0);
        if (!model)
            return nullptr;
        GrSubmodel& part = IGrModelGet(model)->m_submodel[0];
        IGrMaterialPreload(part.material, DeviceId(), 0, 0.0f);
        GrDeviceEndFrame(m_device);
        return model;
    }
    uint32_t DeviceId() { return IGrDeviceGet(m_device)->GetId(); }
    // The device texture of the model's page.
    IDirect3DTexture9* PageTexture(HGrModel model) {
        uint32_t count = 0;
        const uint32_t* ids = nullptr;
        DdiCollageGetTextures(IGrModelGet(model)->m_submodel[0].materialId, &count, &ids);
        EXPECT_EQ(1u, count);
        if (count != 1)
            return nullptr;
        DxTextureInfo info = Dx9TextureTestGetInfo(Dx9TestGetContext(DeviceId()), ids[0]);
        EXPECT_TRUE(info.exists);
        EXPECT_EQ(uint32_t(GR_FORMAT_ARGB4444), info.format);
        return static_cast<IDirect3DTexture9*>(info.texture);
    }
    // Whether the device texture holds the glyph "!" at the top left of a band.
    bool HoldsExclamation(IDirect3DTexture9* texture) {
        CFontRle rle;
        if (!texture || !rle.Begin(g_fontDefaultRecords, g_fontDefaultRecords + g_fontDefaultBytes))
            return false;
        const uint32_t w = rle.m_width, h = rle.m_height, top = rle.m_top;
        std::vector<uint16_t> glyph(w * h);
        for (uint16_t& texel : glyph) {
            uint32_t coverage = 0;
            rle.NextPixel(&coverage);
            texel = uint16_t(ImgFmtConvertPixel(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888, coverage << 24 | 0xFFFFFF));
        }
        D3DLOCKED_RECT lock;
        if (texture->LockRect(0, &lock, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return false;
        auto at = [&](uint32_t x, uint32_t y) {
            return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(lock.pBits) + y * lock.Pitch)[x];
        };
        const uint32_t empty = ImgFmtConvertPixel(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888, 0x00FFFFFF);
        bool found = false;
        for (uint32_t y = 0; y + top + h <= 256 && !found; ++y) {
            for (uint32_t x = 0; x + 1 + w <= 256 && !found; ++x) {
                bool match = true;
                for (uint32_t gy = 0; gy < h && match; ++gy)
                    for (uint32_t gx = 0; gx < w && match; ++gx)
                        match = at(x + 1 + gx, y + top + gy) == glyph[gy * w + gx];
                // The band's first column and the rows above the glyph hold no coverage.
                found = match && at(x, y + top) == empty && (top == 0 || at(x + 1, y) == empty);
            }
        }
        texture->UnlockRect(0);
        return found;
    }

    HGrDevice m_device = nullptr;
    HGrFont m_font = nullptr;
};

TEST_F(GrFontDirect3D, TextPagesReachTheDevice) {
    HGrModel model = Drawn(L"!");
    ASSERT_NE(nullptr, model);
    EXPECT_TRUE(HoldsExclamation(PageTexture(model)));
    HandleClose(model);
}

// Texts placed beside others reach the device at their own place in the sheet: after two texts,
// the second away from the sheet's corner, the device texture holds texel for texel what the
// sheet holds.
TEST_F(GrFontDirect3D, TheDeviceHoldsEachTextAtItsPlaceInTheSheet) {
    HGrModel first = Drawn(L"WWWW");
    ASSERT_NE(nullptr, first);
    HGrModel second = Drawn(L"!");
    ASSERT_NE(nullptr, second);
    uint32_t count = 0;
    const uint32_t* ids = nullptr;
    DdiCollageGetTextures(IGrModelGet(second)->m_submodel[0].materialId, &count, &ids);
    ASSERT_EQ(1u, count);
    const uint32_t sheetId = ids[0];
    std::vector<uint16_t> sheet(256 * 256);
    DdiTextureBlt(sheetId, sheet.data(), GR_FORMAT_ARGB4444, 256 * 2, 0);
    IDirect3DTexture9* texture = PageTexture(second);
    ASSERT_NE(nullptr, texture);
    D3DLOCKED_RECT lock;
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &lock, nullptr, D3DLOCK_READONLY));
    uint32_t differing = 0;
    for (uint32_t y = 0; y < 256; ++y) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(lock.pBits) + y * lock.Pitch);
        for (uint32_t x = 0; x < 256; ++x)
            differing += row[x] != sheet[y * 256 + x];
    }
    texture->UnlockRect(0);
    EXPECT_EQ(0u, differing);
    HandleClose(second);
    HandleClose(first);
}
