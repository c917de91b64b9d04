// 2-D textures: files read in the background at the frame's rate, the placeholder for files that
// cannot be used, sharing per name, cursors and render targets, what the back end reads through
// its callbacks, and the changes of modifiable textures within the frame's budget. Image files
// come from ImageMagick.
#include "engine/gr/grtexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtextureint.h"
#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Runs ImageMagick's convert with `arguments`, the output named `name` in `folder`.
std::wstring Convert(const std::wstring& folder, const std::string& arguments, const std::string& name) {
    std::string target = LinuxPathOf(folder) + "/" + name;
    LinuxResult result = LinuxRun({"imagemagick"}, "convert " + arguments + " " + LinuxQuote(target));
    EXPECT_EQ(0, result.exitCode) << result.err;
    EXPECT_FALSE(TestReadFile(folder + std::wstring(name.begin(), name.end())).empty()) << target << result.err;
    return folder + std::wstring(name.begin(), name.end());
}

std::string Plain(const std::string& size, const std::string& color) {
    return "-size " + size + " xc:'" + color + "' -alpha on -define dds:compression=none -define dds:mipmaps=0";
}

CIGrTexture2dData* DataOf(HGrTexture texture) {
    return IGrTexture2dOf(IGrTextureGet(texture));
}

// An ARGB 8888 image of `dims` filled with `argb`, one level.
ImgLevels SolidImage(const Coord2u& dims, uint32_t argb) {
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image[0]);
    for (uint32_t i = 0; i < dims.x * dims.y; ++i)
        pixels[i] = argb;
    return image;
}

uint32_t PixelAt(HGrTexture texture, uint32_t x, uint32_t y) {
    CIGrTexture2dData* data = DataOf(texture);
    uint32_t pixel;
    std::memcpy(&pixel, data->m_bits[0] + 4 * (y * data->m_dims.x + x), 4);
    return pixel;
}

// An empty archive made the default once for the whole program, as the client always has one.
void DefaultArchive() {
    static HArchive s_archive = [] {
        std::wstring path = TestScratchFolder() + L"archive.dat";
        HArchive archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ArchiveSetDefault(archive);
        return archive;
    }();
    (void)s_archive;
}

class GrTexture : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        m_folder = TestScratchFolder();
        DefaultArchive();
        IGrTextureResetBudget();
    }
    void TearDown() override {
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        HandleClose(m_device);
    }

    void EndFrame() { GrDeviceEndFrame(m_device); }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    std::wstring m_folder;
};

}  // namespace

TEST_F(GrTexture, FilesAreReadTenFramesLaterWithinTheFramesBudget) {
    // Twenty files of 16.5 KB, not arrived when their textures are made.
    std::wstring first = Convert(m_folder, Plain("64x64", "#20406080"), "t0.dds");
    std::vector<std::wstring> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back(m_folder + L"t" + std::to_wstring(i) + L".dds");
        if (i) {
            ASSERT_TRUE(TestCopyFile(first, paths.back()));
        }
    }
    std::vector<HGrTexture> textures;
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_NEVER);
    for (const std::wstring& path : paths)
        textures.push_back(GrTextureCreateFromFile(path.c_str(), 0));
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    std::vector<uint32_t> readyAfter;
    for (int frame = 1; frame <= 15; ++frame) {
        EndFrame();
        uint32_t ready = 0;
        for (HGrTexture texture : textures)
            ready += GrTextureIsReady(texture);
        readyAfter.push_back(ready);
    }
    // Nothing before the tenth frame; then four a frame, the fourth crossing 65535 bytes.
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 8, 12, 16, 20, 20}), readyAfter);
    // The pixels are ImageMagick's colour (red 0x20, green 0x40, blue 0x60, alpha 0x80).
    EXPECT_EQ(0x80204060u, PixelAt(textures[19], 63, 63));
    EXPECT_EQ(GR_FORMAT_ARGB8888, DataOf(textures[0])->m_format);
    EXPECT_EQ(7u, DataOf(textures[0])->m_levels);  // the chain made up to 1 x 1
    for (HGrTexture texture : textures)
        HandleClose(texture);
}

TEST_F(GrTexture, UnusableFilesGiveTheTransparentPlaceholder) {
    CTestLogCapture log;
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    std::wstring small = Convert(m_folder, Plain("3x3", "red"), "small.dds");
    std::wstring odd = Convert(m_folder, Plain("48x64", "red"), "odd.dds");
    std::wstring junk = m_folder + L"junk.dds";
    ASSERT_TRUE(TestWriteFile(junk, std::string(300, 'x')));
    // Red in the low byte and blue in the third (A8B8G8R8): a DDS layout no texture format has.
    std::wstring swapped = Convert(m_folder, Plain("8x8", "red"), "swapped.dds");
    std::string bytes = TestReadFile(swapped);
    ASSERT_GE(bytes.size(), 104u);
    std::swap_ranges(bytes.begin() + 92, bytes.begin() + 96, bytes.begin() + 100);
    ASSERT_TRUE(TestWriteFile(swapped, bytes));
    std::wstring missing = m_folder + L"missing.dds";
    const struct {
        std::wstring path;
        const wchar_t* message;
    } cases[] = {
        {small, L"Texture '%s' dimensions too small"},
        {odd, L"Texture '%s' dimensions not a power of two"},
        {junk, L"Texture '%s' format unrecognized"},
        {swapped, L"Texture '%s' format unrecognized"},
        {missing, L"Texture '%s' file not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        log.Clear();
        HGrTexture texture = GrTextureCreateFromFile(c.path.c_str(), 0);
        CIGrTexture2dData* data = DataOf(texture);
        EXPECT_TRUE(data->IsReady());
        EXPECT_FALSE(data->m_hasContent);
        EXPECT_EQ(GR_FORMAT_DXT1, data->m_format);
        EXPECT_EQ(Coord2u(4, 4), data->m_dims);
        uint8_t block[8];
        std::memcpy(block, data->m_bits[0], 8);
        EXPECT_EQ(std::string(8, '\xFF'), std::string(reinterpret_cast<char*>(block), 8));
        std::wstring expected = c.message;
        expected.replace(expected.find(L"%s"), 2, c.path);
        EXPECT_TRUE(log.Has(expected)) << Narrow(expected);
        HandleClose(texture);
    }

    // An archive file not there yet is no failure: it waits, without a warning, for a download.
    wchar_t idName[FILE_ID_NAME_CHARS];
    FileMakeIdName(0x7654321, idName);
    log.Clear();
    HGrTexture waiting = GrTextureCreateFromFile(idName, 0);
    EXPECT_FALSE(GrTextureIsReady(waiting));
    EXPECT_TRUE(log.Lines().empty());
    // Meanwhile a device that fills its copy gets the transparent placeholder's one level.
    uint8_t filled[8] = {};
    DdiTextureBlt(DataOf(waiting)->GetId(), filled, GR_FORMAT_DXT1, sizeof(filled), 0);
    EXPECT_EQ(std::string(8, '\xFF'), std::string(reinterpret_cast<char*>(filled), 8));
    HandleClose(waiting);
}

TEST_F(GrTexture, OneNameAndMipChoiceShareOneTexture) {
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    std::wstring path = Convert(m_folder, Plain("8x8", "#0000ffff"), "shared.dds");
    HGrTexture a = GrTextureCreateFromFile(path.c_str(), 0);
    HGrTexture b = GrTextureCreateFromFile(path.c_str(), 0);
    HGrTexture single = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_SINGLE_LEVEL);
    HGrTexture modifiable = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_ENABLE_MODIFICATION);
    EXPECT_EQ(IGrTextureGet(a), IGrTextureGet(b));
    EXPECT_NE(IGrTextureGet(a)->m_data, IGrTextureGet(single)->m_data);
    EXPECT_EQ(1u, DataOf(single)->m_levels);
    // A modifiable user of the same file gets an object of its own over the shared data.
    EXPECT_NE(IGrTextureGet(a), IGrTextureGet(modifiable));
    EXPECT_EQ(IGrTextureGet(a)->m_data, IGrTextureGet(modifiable)->m_data);
    // Changing it makes its data private; the others keep the file's image.
    uint32_t clones = IGrTextureGetCloneCount();
    GrTextureAdjustColor(modifiable, 0.25f, 1, 0, 1, 1);
    EXPECT_EQ(clones + 1, IGrTextureGetCloneCount());
    EXPECT_NE(IGrTextureGet(a)->m_data, IGrTextureGet(modifiable)->m_data);
    EXPECT_EQ(PixelAt(a, 0, 0), 0xFF0000FFu);
    EXPECT_NE(PixelAt(modifiable, 0, 0), 0xFF0000FFu);
    for (HGrTexture texture : {a, b, single, modifiable})
        HandleClose(texture);
}

TEST_F(GrTexture, AlphaIsSampledFromTheLastLevelAtMost) {
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    std::wstring path = Convert(m_folder,
                                "-size 8x16 xc:'#ff000020' -size 8x16 xc:'#ff0000e0' +append "
                                "-define dds:compression=dxt5 -define dds:mipmaps=0",
                                "alpha.dds");
    HGrTexture texture = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_SINGLE_LEVEL);
    EXPECT_EQ(GR_FORMAT_DXT5, DataOf(texture)->m_format);
    EXPECT_EQ(0x20u, GrTextureSampleAlpha(texture, {0.1f, 0.5f}, 0));
    EXPECT_EQ(0xE0u, GrTextureSampleAlpha(texture, {0.9f, 0.5f}, 0));
    EXPECT_EQ(0xE0u, GrTextureSampleAlpha(texture, {0.9f, 0.5f}, 7));
    HandleClose(texture);
}

TEST_F(GrTexture, CursorsTargetsAndTheBackEndsView) {
    CTestLogCapture log;
    ImgLevels image = SolidImage({16, 16}, 0xFF00FF00);
    HGrTexture cursor = GrTextureCreate(image, GR_FORMAT_ARGB8888, {16, 16}, 1, GR_TEXTURE_CURSOR);
    EXPECT_TRUE(log.Has(L"Cursor dimensions must be 32x32"));
    EXPECT_EQ(nullptr, DataOf(cursor)->m_bits);
    HandleClose(cursor);

    // A texture from bits: a copy with its chain made, announced as a whole to the devices.
    HGrTexture texture = GrTextureCreate(image, GR_FORMAT_ARGB8888, {16, 16}, 1, 0);
    MemFree(image);
    uint32_t id = IGrTextureGetId(IGrTextureGet(texture));
    uint32_t dims[2];
    uint32_t levels = 0;
    uint32_t flags = 0;
    EXPECT_TRUE(DataOf(texture)->m_uploadPending);
    DdiTextureGetDesc(id, dims, &levels, &flags);
    EXPECT_FALSE(DataOf(texture)->m_uploadPending);
    EXPECT_EQ(16u, dims[0]);
    EXPECT_EQ(5u, levels);
    uint32_t level2[16];
    DdiTextureBlt(id, level2, GR_FORMAT_ARGB8888, 16, 2);
    EXPECT_EQ(0xFF00FF00u, level2[15]);
    EXPECT_EQ(DDI_TEXTURE_2D, DdiTextureGetType(id));
    EXPECT_TRUE(DdiTextureExists(id));

    // A render target holds no image; its level cannot be read.
    HGrTexture target = GrTextureCreateTarget({64, 32}, true);
    CIGrTexture2dData* targetData = DataOf(target);
    EXPECT_EQ(nullptr, targetData->m_bits);
    EXPECT_EQ(1u, targetData->m_levels);
    EXPECT_EQ(GR_FORMAT_ARGB8888, targetData->m_format);
    EXPECT_TRUE(targetData->m_flags & GR_TEXTURE_SINGLE_LEVEL);
    DdiTextureGetDesc(targetData->GetId(), dims, &levels, &flags);
    EXPECT_EQ(64u, dims[0]);
    EXPECT_ASSERTION(DdiTextureBlt(targetData->GetId(), level2, GR_FORMAT_ARGB8888, 16, 0),
                     "!(m_flags & DDI_TEXTURE_RENDER_TARGET)");
    HandleClose(target);
    HandleClose(texture);
    EXPECT_FALSE(DdiTextureExists(id));
}

// A cursor refused for its size keeps no image and no levels: the back end, which builds the
// mouse cursor from it whenever the cursor art is set (a hand cursor whose file is missing comes
// as a 4 x 4 placeholder), reads it as the placeholder's one transparent level.
TEST_F(GrTexture, ARefusedCursorIsReadAsThePlaceholder) {
    CTestLogCapture log;
    ImgLevels image = SolidImage({4, 4}, 0xFF00FF00);
    HGrTexture cursor = GrTextureCreate(image, GR_FORMAT_ARGB8888, {4, 4}, 1, GR_TEXTURE_CURSOR);
    MemFree(image);
    EXPECT_TRUE(log.Has(L"Cursor dimensions must be 32x32"));
    const uint32_t id = IGrTextureGetId(IGrTextureGet(cursor));
    uint32_t dims[2] = {};
    uint32_t levels = 0;
    uint32_t flags = 0;
    DdiTextureGetDesc(id, dims, &levels, &flags);
    EXPECT_EQ(4u, dims[0]);
    EXPECT_EQ(4u, dims[1]);
    EXPECT_EQ(1u, levels);
    uint32_t pixels[16];
    std::fill(std::begin(pixels), std::end(pixels), 0x12345678u);
    DdiTextureBlt(id, pixels, GR_FORMAT_ARGB8888, 16, 0);
    for (uint32_t pixel : pixels)
        EXPECT_EQ(0u, pixel >> 24);
    // Beyond the one level it describes, a level is still a caller's mistake.
    EXPECT_ASSERTION(DdiTextureBlt(id, pixels, GR_FORMAT_ARGB8888, 16, 1), "level == 0 || level < m_levels");
    HandleClose(cursor);
}

TEST_F(GrTexture, FormatCandidatesForTheBackEnd) {
    const struct {
        uint32_t format;
        std::vector<uint32_t> candidates;
    } cases[] = {
        {GR_FORMAT_RGB888,
         {GR_FORMAT_RGB888, GR_FORMAT_ARGB8888, GR_FORMAT_RGB565, GR_FORMAT_RGB555, GR_FORMAT_ARGB1555,
          GR_FORMAT_ARGB4444}},
        {GR_FORMAT_DXT1, {GR_FORMAT_DXT1, GR_FORMAT_DXT3, GR_FORMAT_ARGB1555, GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888}},
        {GR_FORMAT_ARGB8888, {GR_FORMAT_ARGB8888, GR_FORMAT_ARGB4444}},
        {GR_FORMAT_AL88, {GR_FORMAT_AL88, GR_FORMAT_AL88, GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888}},
    };
    for (const auto& c : cases) {
        HGrTexture texture = GrTextureCreateEmpty(c.format, {8, 8}, 0, 0);
        uint32_t id = IGrTextureGetId(IGrTextureGet(texture));
        std::vector<uint32_t> got;
        uint32_t format;
        uint32_t bits;
        while (DdiTextureGetFormat(id, uint32_t(got.size()), &format, &bits))
            got.push_back(format);
        EXPECT_EQ(c.candidates, got) << c.format;
        EXPECT_EQ(uint32_t(GR_FORMATS), format);
        EXPECT_EQ(0u, bits);
        HandleClose(texture);
    }
}

TEST_F(GrTexture, ChangesRunWithinTheFramesBudget) {
    // Twelve large blts into idle textures: six run at once (sixty units), six wait for a frame.
    ImgLevels image = SolidImage({128, 128}, 0xFF112233);
    HGrTexture source = GrTextureCreate(image, GR_FORMAT_ARGB8888, {128, 128}, 1, GR_TEXTURE_BLIT_SOURCE);
    MemFree(image);
    EndFrame();
    std::vector<HGrTexture> targets;
    uint32_t queued = 0;
    for (int i = 0; i < 12; ++i) {
        targets.push_back(GrTextureCreateEmpty(GR_FORMAT_ARGB8888, {128, 128}, 0, 0));
        GrTextureCopy(targets.back(), {0, 0}, source, 1);
        queued += DataOf(targets.back())->m_modHead != nullptr;
    }
    EXPECT_EQ(6u, queued);
    EndFrame();
    for (HGrTexture target : targets) {
        EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(target)));
        EXPECT_EQ(0xFF112233u, PixelAt(target, 127, 127));
    }

    // A change behind a queued one waits even with budget left, and runs after it.
    GrTextureSetThrottle(true);
    HGrTexture busy = targets[0];
    IGrTextureResetBudget();
    for (int i = 0; i < 6; ++i)
        GrTextureCopy(targets[i + 1], {0, 0}, source, 1);
    GrTextureRemoveLevel(busy, 0);  // runs at once whatever the budget
    EXPECT_EQ(64u, DataOf(busy)->m_dims.x);
    GrTextureUnpack(busy, 1);  // budget spent: queued
    ASSERT_NE(nullptr, DataOf(busy)->m_modHead);
    IGrTextureResetBudget();
    GrTextureAdjustColor(busy, 0, 1, 0, 1, 1);
    EXPECT_NE(DataOf(busy)->m_modHead, DataOf(busy)->m_modTail);
    EndFrame();
    EXPECT_EQ(nullptr, DataOf(busy)->m_modHead);

    // Without the throttle everything that may run at once does.
    GrTextureSetThrottle(false);
    for (int i = 0; i < 12; ++i)
        GrTextureCopy(targets[i], {0, 0}, source, 1);
    for (HGrTexture target : targets)
        EXPECT_EQ(nullptr, DataOf(target)->m_modHead);
    for (HGrTexture target : targets)
        HandleClose(target);
    HandleClose(source);
}

TEST_F(GrTexture, BltsWaitForLoadingSourcesUnlessForced) {
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_NEVER);
    std::wstring path = Convert(m_folder, Plain("16x16", "#10203040"), "source.dds");
    HGrTexture source = GrTextureCreateFromFile(path.c_str(), 0);
    HGrTexture target = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, {32, 32}, 0, 0);
    GrTextureBlt(target, {16, 16}, source, {0, 0, 16, 16}, 0, 0);
    CIGrTexture2dData* data = DataOf(target);
    ASSERT_NE(nullptr, data->m_modHead);
    EndFrame();
    EXPECT_NE(nullptr, data->m_modHead);  // the source is still loading
    // The back end asking for the target forces the source's file at once.
    uint32_t dims[2];
    uint32_t levels;
    uint32_t flags;
    DdiTextureGetDesc(data->GetId(), dims, &levels, &flags);
    EXPECT_EQ(nullptr, data->m_modHead);
    EXPECT_EQ(0x40102030u, PixelAt(target, 31, 31));
    EXPECT_EQ(0u, PixelAt(target, 0, 0));  // the image was cleared where nothing was copied
    HandleClose(target);
    HandleClose(source);
}

TEST_F(GrTexture, ChangedRectanglesReachTheDevicesHoldingTheTexture) {
    HGrTexture target = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, {32, 32}, 0, 0);
    ImgLevels image = SolidImage({8, 8}, 0xFFFFFFFF);
    HGrTexture source = GrTextureCreate(image, GR_FORMAT_ARGB8888, {8, 8}, 1, GR_TEXTURE_BLIT_SOURCE);
    MemFree(image);
    GrTextureBlt(target, {0, 0}, source, {0, 0, 8, 8}, 0, 0);  // allocates the image: a whole upload
    uint32_t id = IGrTextureGetId(IGrTextureGet(target));
    uint32_t dims[2];
    uint32_t levels;
    uint32_t flags;
    DdiTextureGetDesc(id, dims, &levels, &flags);  // the back end made its copy
    DdiIdNotifyCreated(IGrDeviceGet(m_device)->GetId(), DDI_TYPE_TEXTURE, id);
    GrTextureBlt(target, {4, 8}, source, {0, 0, 8, 8}, 0, 0);
    GrTextureBlt(target, {20, 2}, source, {0, 0, 4, 4}, 0, 0);
    IGrDeviceFlush(IGrDeviceGet(m_device));
    bool replaced = false;
    for (const std::vector<uint32_t>& record : m_ddi.TakeRecords()) {
        if (record[1] != DDI_CMD_TEXTURE_REPLACE)
            continue;
        EXPECT_EQ((std::vector<uint32_t>{28, DDI_CMD_TEXTURE_REPLACE, id, 4, 2, 24, 16}), record);
        replaced = true;
    }
    EXPECT_TRUE(replaced);

    CTestLogCapture log;
    GrTextureBlt(target, {40, 0}, source, {0, 0, 8, 8}, 0, 0);
    EXPECT_TRUE(log.Has(L"ProcessBlt(): Rectangle entirely outside bounds"));
    GrTextureBlt(target, {0, 0}, source, {0, 0, 8, 8}, 9, 0);
    EXPECT_TRUE(log.Has(L"ProcessBlt(): Level offset beyond available level data"));
    HandleClose(source);
    HandleClose(target);
}

TEST_F(GrTexture, ABltTheImageLibraryCannotServeIsLeftOutLogged) {
    // An uncompressed copy of a base takes a compressed layer's alpha: nothing serves that
    // conversion. With files the formats are known only once both have loaded, after the change
    // was queued.
    ImgLevels baseImage = SolidImage({16, 16}, 0x40102030);
    HGrTexture base = GrTextureCreate(baseImage, GR_FORMAT_ARGB8888, {16, 16}, 1, GR_TEXTURE_ENABLE_MODIFICATION);
    MemFree(baseImage);
    ImgLevels alphaImage = ImgAlloc(GR_FORMAT_DXT5, {16, 16}, 1, nullptr);
    MemZero(alphaImage[0], ImgFmtCalcLevelSize(GR_FORMAT_DXT5, {16, 16}, 0));
    HGrTexture alpha = GrTextureCreate(alphaImage, GR_FORMAT_DXT5, {16, 16}, 1, GR_TEXTURE_BLIT_SOURCE);
    MemFree(alphaImage);
    ASSERT_FALSE(ImgBltCanConvert(GR_FORMAT_ARGB8888, GR_FORMAT_DXT5, GR_BLT_PRESERVE_DEST_RGB, true));
    HGrTexture layer = GrTextureDuplicate(base);
    CTestLogCapture log;
    GrTextureCopy(layer, {0, 0}, alpha, GR_BLT_PRESERVE_DEST_RGB);
    EXPECT_EQ(nullptr, DataOf(layer)->m_modHead);
    EXPECT_TRUE(log.Has(L"ProcessBlt(): No blt from format 19 into format 0 with flags 4; left out"));
    EXPECT_EQ(0x40102030u, PixelAt(layer, 3, 3));  // the base as it was
    HandleClose(layer);
    HandleClose(alpha);
    HandleClose(base);
}

// A texture read from a file has the file's format: one without an alpha unpacking is left as it
// is, logged, where an unpackable one is unpacked.
TEST_F(GrTexture, AnUnpackingTheFormatLacksIsLeftOutLogged) {
    const struct {
        uint32_t format;
        bool unpacks;
    } cases[] = {{GR_FORMAT_DXT3, false}, {GR_FORMAT_DXT1, false}, {GR_FORMAT_DXT5, true}};
    for (const auto& c : cases) {
        ImgLevels image = ImgAlloc(c.format, {8, 8}, 1, nullptr);
        MemZero(image[0], ImgFmtCalcLevelSize(c.format, {8, 8}, 0));
        HGrTexture texture = GrTextureCreate(image, c.format, {8, 8}, 1, GR_TEXTURE_ENABLE_MODIFICATION);
        MemFree(image);
        CTestLogCapture log;
        GrTextureUnpack(texture, 1);
        EXPECT_EQ(nullptr, DataOf(texture)->m_modHead) << c.format;
        EXPECT_EQ(log.Has(L"GrTextureUnpack: format " + std::to_wstring(c.format) + L" has no unpacking"), !c.unpacks)
            << c.format;
        HandleClose(texture);
    }
}

TEST_F(GrTexture, RemovingLevelsStopsAtTheBlock) {
    CTestLogCapture log;
    HGrTexture texture = GrTextureCreateEmpty(GR_FORMAT_DXT1, {8, 8}, 0, 0);
    GrTextureRemoveLevel(texture, 1);
    EXPECT_EQ(Coord2u(4, 4), DataOf(texture)->m_dims);
    EXPECT_TRUE(log.Lines().empty());
    GrTextureRemoveLevel(texture, 1);
    EXPECT_TRUE(log.Has(L"ProcessRemoveLevel(): Attempted to remove last level"));
    EXPECT_EQ(Coord2u(4, 4), DataOf(texture)->m_dims);
    HandleClose(texture);
}

TEST_F(GrTexture, FuzzedFilesGiveTexturesOrThePlaceholder) {
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    std::vector<std::string> samples;
    for (const char* arguments : {"-size 8x8 xc:'#20406080' -alpha on -define dds:compression=none",
                                  "-size 16x8 xc:'#ff0000e0' -define dds:compression=dxt5",
                                  "-size 8x16 xc:'#102030' -define dds:compression=dxt1 -define dds:mipmaps=0"}) {
        std::string name = "sample" + std::to_string(samples.size()) + ".dds";
        samples.push_back(TestReadFile(Convert(m_folder, arguments, name)));
    }
    uint32_t index = 0;
    std::vector<uint32_t> pixels;
    TestFuzz(samples, 0x7E47, 2000, [&](const uint8_t* data, size_t bytes) {
        // The bytes as they lie in memory ...
        ImgLevels bits = nullptr;
        uint32_t format;
        Coord2u dims;
        uint32_t levels;
        if (GrImageLoad(uint32_t(bytes), data, &bits, nullptr, &format, &dims, &levels))
            MemFree(bits);
        // ... and, for every eighth case, as a texture's file, read and handed to the back end.
        if (index++ % 8)
            return;
        std::wstring path = m_folder + L"fuzz" + std::to_wstring(index) + L".dds";
        if (!TestWriteFile(path, std::string(reinterpret_cast<const char*>(data), bytes)))
            return;
        HGrTexture texture = GrTextureCreateFromFile(path.c_str(), 0);
        uint32_t id = IGrTextureGetId(IGrTextureGet(texture));
        uint32_t size[2];
        uint32_t flags;
        DdiTextureGetDesc(id, size, &levels, &flags);
        for (uint32_t level = 0; level < levels; ++level) {
            uint32_t width = std::max(1u, size[0] >> level);
            pixels.resize(size_t(width) * std::max(1u, size[1] >> level));
            DdiTextureBlt(id, pixels.data(), GR_FORMAT_ARGB8888, width * 4, level);
        }
        GrTextureSampleAlpha(texture, {0.5f, 0.5f}, 0);
        HandleClose(texture);
        FileDelete(path.c_str(), nullptr);
    });
}

TEST(GrTextureDeathTest, BadArgumentsAssert) {
    ImgLevels image = SolidImage({8, 8}, 0);
    EXPECT_ASSERTION(GrTextureCreate(image, GR_FORMAT_ARGB8888, {6, 8}, 1, 0),
                     "!CIGrTexture2dData::CheckDimsError(dims)");
    EXPECT_ASSERTION(GrTextureCreate(image, GR_FORMAT_P8, {8, 8}, 1, 0),
                     "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    EXPECT_ASSERTION(GrTextureCreateEmpty(GR_FORMAT_ARGB8888, {8, 8}, 2, 0),
                     "!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS)");
    HGrTexture fixed = GrTextureCreate(image, GR_FORMAT_ARGB8888, {8, 8}, 1, 0);
    EXPECT_ASSERTION(GrTextureUnpack(fixed, 0), "data.GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION");
    HandleClose(fixed);
    MemFree(image);
}
