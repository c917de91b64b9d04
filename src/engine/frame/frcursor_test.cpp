// The cursors: the counted show and hide, which cursor shows over which frame, the hardware cursor
// given to the device once per rendered frame, the software cursor that follows the mouse, the art
// cache and the built-in arrow as ImageMagick decodes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame/fr_test.h"
#include "engine/frame/frame_test.h"
#include "engine/frame/frinput.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

const uint32_t CAPS_HARDWARE_CURSOR = 0x40;
const uint32_t ART_FILE = 0x7301;
const uint32_t ART_FILE_2 = 0x7302;
const uint32_t DXT1_BYTES = 512;  // 64 blocks of 8 bytes

// A DDS file of a 32 x 32 DXT1 image made of `blocks`.
std::string Dds(const std::string& blocks) {
    const uint32_t header[31] = {124, 0x81007, 32, 32, DXT1_BYTES, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 32,  0x4,     0x31545844 /* "DXT1" */, 0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0};
    std::string file = "DDS ";
    file.append(reinterpret_cast<const char*>(header), sizeof(header));
    return file + blocks;
}

// Every block white and opaque: both colours white, every index 0.
std::string WhiteBlocks() {
    std::string blocks;
    for (uint32_t block = 0; block < 64; ++block)
        blocks += std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8);
    return blocks;
}

// Level 0 of `texture` as it stands after every queued change.
std::string TextureBytes(HGrTexture texture) {
    CIGrTexture2dData* data = static_cast<CIGrTexture2dData*>(IGrTextureGet(texture)->m_data);
    data->Update();
    uint8_t* bits = nullptr;
    uint32_t format = 0;
    Coord2u dims;
    data->GetLevel(0, &bits, &format, &dims);
    if (!bits || format != GR_FORMAT_DXT1)
        return std::string();
    return std::string(reinterpret_cast<const char*>(bits), DXT1_BYTES);
}

// A frame toolkit on a recording device whose adapter reports `CAPS`.
template <uint32_t CAPS>
class CursorTest : public FrameTest {
protected:
    CursorTest() {
        m_ddi.m_hooks[DDI_CMD_ENUM_ADAPTERS] = [](uint32_t, const uint32_t* record) {
            const DdiCmdEnumAdapters* cmd = reinterpret_cast<const DdiCmdEnumAdapters*>(record);
            if (cmd->caps)
                *cmd->caps = CAPS;
        };
        m_device = m_ddi.CreateDevice();
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    }
    ~CursorTest() override {
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrDeviceEndFrame(m_device);
        HandleClose(m_device);
    }

    // One rendered frame as the toolkit's render step makes it; what the device was told.
    std::vector<std::vector<uint32_t>> Render() {
        IFrameLayoutPass();
        IFrameCursorUpdateHardware();
        IFrameContentPass(0.016f);
        IFrameCacheRender(0.016f);
        IFrameCursorDrawSoftware();
        return Flush();
    }

    std::vector<std::vector<uint32_t>> Flush() {
        GrDeviceEndFrame(m_device);
        return m_ddi.TakeRecords();
    }

    // The hardware cursor commands among `records`: {texture id or DDI_INVALID_ID, hot x, hot y}.
    static std::vector<std::vector<uint32_t>> Cursors(const std::vector<std::vector<uint32_t>>& records) {
        std::vector<std::vector<uint32_t>> cursors;
        for (const std::vector<uint32_t>& record : records) {
            if (record.size() >= 5 && record[1] == DDI_CMD_SET_CURSOR)
                cursors.push_back({record[2], record[3], record[4]});
        }
        return cursors;
    }

    // The ids of the models drawn, in order.
    static std::vector<uint32_t> Drawn(const std::vector<std::vector<uint32_t>>& records) {
        std::vector<uint32_t> models;
        for (const std::vector<uint32_t>& record : records) {
            if (record.size() < 4 || record[1] != DDI_CMD_DRAW_BATCH)
                continue;
            for (size_t sub = 4; sub + 2 < record.size() && record[sub]; sub += record[sub] / 4) {
                if (record[sub + 1] == DDI_CMD_DRAW_GEOSET || record[sub + 1] == DDI_CMD_DRAW_DYNASET)
                    models.push_back(record[sub + 2]);
            }
        }
        return models;
    }

    static uint32_t ShownTextureId() { return IGrTextureGetId(IGrTextureGet(FrameCursorTestTexture())); }

    uint32_t Frame(float x, float y, float w, float h) {
        uint32_t id = FrameCreate(0, 0, 0, FrameTestBaseProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{x, y}, Vec2{w, h});
        IFrameLayoutPass();
        return id;
    }

    // The mouse leaves the window: no frame applies.
    static void Leave() {
        EventHdr hdr = {EVENT_MODE_SOURCE, EVENT_MOUSE_LEAVE, 0, nullptr, nullptr};
        IFrameOnMouseLeave(&hdr, nullptr);
    }

    // The mouse moves to (x, y) in interface units of the 1024 x 768 screen.
    static void Move(float x, float y) {
        EventMouse event = {5, 0, x / 1024, y / 768, 0, 0};
        EventHdr hdr = {EVENT_MODE_SOURCE, EVENT_MOUSE_MOVE, sizeof(event), nullptr, nullptr};
        IFrameOnMouseMove(&hdr, &event);
        IFrameMouseFrameStep();
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device;
};

using HardwareCursorTest = CursorTest<CAPS_HARDWARE_CURSOR>;
using SoftwareCursorTest = CursorTest<0>;

TEST_F(HardwareCursorTest, ShowsAndHidesArePairedAndTheDeviceHearsOnlyTheTurns) {
    using Cursor = std::vector<uint32_t>;
    uint32_t arrow = ShownTextureId();
    EXPECT_EQ(Cursors(Render()), (std::vector<Cursor>{{arrow, 0, 0}}));
    EXPECT_TRUE(Cursors(Render()).empty());

    FrameShowCursor(false);
    FrameShowCursor(false);
    EXPECT_EQ(Cursors(Flush()), (std::vector<Cursor>{{DDI_INVALID_ID, 0, 0}}));
    FrameShowCursor(true);
    EXPECT_FALSE(FrameIsCursorShown());
    EXPECT_TRUE(Cursors(Render()).empty());
    FrameShowCursor(true);
    EXPECT_TRUE(FrameIsCursorShown());
    EXPECT_EQ(Cursors(Render()), (std::vector<Cursor>{{arrow, 0, 0}}));
}

TEST_F(HardwareCursorTest, AFrameWithoutItsOwnCursorShowsTheOrdinaryCursorOverASizingDefault) {
    uint32_t plain = Frame(100, 100, 200, 200);
    uint32_t own = Frame(400, 100, 200, 200);
    FrameSetCursor(own, 3);
    uint32_t frameId = 99;
    Move(150, 150);
    FrameSetDefaultCursor(2);
    EXPECT_EQ(FrameGetShownCursor(&frameId), 0u);
    EXPECT_EQ(frameId, plain);
    Move(10, 10);  // the root has no cursor of its own either
    EXPECT_EQ(FrameGetShownCursor(&frameId), 0u);
    EXPECT_EQ(frameId, m_root);
    Move(450, 150);
    EXPECT_EQ(FrameGetShownCursor(&frameId), FRAME_CURSORS);
    EXPECT_EQ(frameId, own);
    // Only where no frame applies does the default show.
    Leave();
    FrameSetDefaultCursor(2);
    EXPECT_EQ(FrameGetShownCursor(&frameId), 2u);
    EXPECT_EQ(frameId, 0u);
    FrameSetDefaultCursor(0);
}

TEST_F(HardwareCursorTest, NewArtOfTheOrdinaryCursorReachesTheDeviceAtTheNextRenderedFrame) {
    uint32_t plain = Frame(100, 100, 200, 200);
    Move(150, 150);
    Render();
    std::wstring art = GrTestPutArchiveFile(ART_FILE, Dds(WhiteBlocks()));
    FrameSetSystemCursorArt(0, art.c_str(), FrameCursorHotspot{4, 5});
    uint32_t frameId = 0;
    EXPECT_EQ(FrameGetShownCursor(&frameId), 0u);
    EXPECT_EQ(frameId, plain);
    EXPECT_TRUE(Cursors(Flush()).empty());
    using Cursor = std::vector<uint32_t>;
    EXPECT_EQ(Cursors(Render()), (std::vector<Cursor>{{ShownTextureId(), 4, 5}}));
    EXPECT_EQ(TextureBytes(FrameCursorTestTexture()), WhiteBlocks());
    // The other system cursors keep the arrow.
    Leave();
    FrameSetDefaultCursor(2);
    EXPECT_NE(TextureBytes(FrameCursorTestTexture()), WhiteBlocks());
    FrameSetDefaultCursor(0);
}

TEST_F(HardwareCursorTest, ArtFilesLoadOncePerNameAndAFileThatDoesNotLoadAssertsNothing) {
    uint32_t a = Frame(100, 100, 50, 50);
    uint32_t b = Frame(200, 100, 50, 50);
    std::wstring art = GrTestPutArchiveFile(ART_FILE_2, Dds(WhiteBlocks()));
    std::wstring upper = art;
    for (wchar_t& c : upper)
        c = wchar_t(towupper(c));
    FrameSetCursorArt(a, art.c_str(), FrameCursorHotspot{1, 1});
    FrameSetCursorArt(b, upper.c_str(), FrameCursorHotspot{2, 2});
    EXPECT_EQ(FrameCursorTestArtCount(), 1u);
    Move(120, 120);
    EXPECT_EQ(TextureBytes(FrameCursorTestTexture()), WhiteBlocks());
    // Image and texture forms keep the hotspot; a missing file shows the core's placeholder.
    Move(220, 120);
    HGrTexture own = FrameCursorTestTexture();
    FrameSetCursorImage(b, L"no such cursor.dds");
    FrameSetCursorTexture(a, own);
    Move(120, 120);
    EXPECT_EQ(FrameCursorTestArtCount(), 2u);
    using Cursor = std::vector<uint32_t>;
    EXPECT_EQ(Cursors(Render()), (std::vector<Cursor>{{ShownTextureId(), 1, 1}}));
    FrameClearCursor(a);
    EXPECT_EQ(FrameGetShownCursor(nullptr), 0u);
}

TEST_F(HardwareCursorTest, TheCursorChecksAreFatal) {
    uint32_t a = Frame(100, 100, 50, 50);
    EXPECT_ASSERTION(FrameSetCursor(a, FRAME_CURSORS), "cursor < arrsize(s_sysArt)");
    EXPECT_ASSERTION(FrameSetSystemCursorArt(FRAME_CURSORS, L"x", FrameCursorHotspot{0, 0}),
                     "cursor < arrsize(s_sysArt)");
    EXPECT_ASSERTION(FrameSetCursorArt(a, nullptr, FrameCursorHotspot{0, 0}), "filename");
    EXPECT_ASSERTION(FrameSetCursorImage(a, nullptr), "filename");
    EXPECT_ASSERTION(FrameSetCursorTexture(a, nullptr), "texture");
}

TEST_F(HardwareCursorTest, TheBuiltInArrowDecodesToABlackOutlinedWhiteArrowOnTransparency) {
    std::string blocks = TextureBytes(FrameCursorTestTexture());
    ASSERT_EQ(blocks.size(), DXT1_BYTES);
    LinuxResult decoded = LinuxRun({"imagemagick"}, "convert dds:- -depth 8 rgba:-", Dds(blocks));
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    ASSERT_EQ(decoded.out.size(), 32u * 32 * 4);
    auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(decoded.out.data()) + (y * 32 + x) * 4;
        return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    struct Case {
        uint32_t x;
        uint32_t y;
        uint32_t argb;
    };
    const Case cases[] = {
        {0, 0, 0xFF000000},    // the tip
        {1, 0, 0},             // beside it
        {0, 10, 0xFF000000},   // the left edge
        {1, 10, 0xFFFFFFFF},   // the fill
        {10, 10, 0xFF000000},  // the slanted edge
        {11, 10, 0},
        {8, 20, 0xFF000000},  // the lowest row
        {0, 21, 0},
        {31, 31, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel(c.x, c.y), c.argb) << c.x << "," << c.y;
    // 21 rows tall: nothing shows below them.
    uint32_t lowest = 0;
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            if (pixel(x, y) >> 24)
                lowest = y;
        }
    }
    EXPECT_EQ(lowest, 20u);
}

TEST_F(SoftwareCursorTest, TheCursorQuadPutsTheHotspotOnTheMouseAndIsDrawnLastWhileShown) {
    HGrModel model = FrameCursorTestModel();
    ASSERT_TRUE(model);
    float p = FrameGetPixelSize();
    struct Case {
        int32_t hotX;
        int32_t hotY;
        float mouseX;
        float mouseY;
        float x;  // the quad's lower left corner, in pixels of size p from the mouse
        float y;
    };
    // (-(hot x / 32 + 1/64) * 32, -(1 - hot y / 32 - 1/64) * 32)
    const Case cases[] = {
        {0, 0, 100, 200, -0.5f, -31.5f},
        {15, 7, 512, 384, -15.5f, -24.5f},
        {31, 31, 0, 0, -31.5f, -0.5f},
    };
    std::wstring art = GrTestPutArchiveFile(ART_FILE, Dds(WhiteBlocks()));
    for (const Case& c : cases) {
        FrameSetSystemCursorArt(0, art.c_str(), FrameCursorHotspot{c.hotX, c.hotY});
        Move(c.mouseX, c.mouseY);
        const GrMatrix* world = IGrModelGetWorldMatrix(IGrModelGet(model), 0);
        EXPECT_NEAR(world->m[0][3], c.mouseX + c.x * p, 1e-3) << c.hotX;
        EXPECT_NEAR(world->m[1][3], c.mouseY + c.y * p, 1e-3) << c.hotX;
    }
    std::vector<uint32_t> drawn = Drawn(Render());
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), FrameTestModelId(model));
    FrameShowCursor(false);
    drawn = Drawn(Render());
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), FrameTestModelId(model)), 0);
    FrameShowCursor(true);
    EXPECT_TRUE(Cursors(Render()).empty());
}

TEST_F(SoftwareCursorTest, AWindowSizeChangeMakesTheQuadAgainAtTheNewPixelSize) {
    float before = FrameTestVertex(FrameCursorTestModel(), 3)[0];
    EXPECT_FLOAT_EQ(before, 32 * FrameGetPixelSize());
    IFrameUiScaleUpdate(2048, 1536);
    IFrameCursorWindowSized();
    EXPECT_FLOAT_EQ(FrameTestVertex(FrameCursorTestModel(), 3)[0], 32 * FrameGetPixelSize());
    IFrameUiScaleUpdate(1024, 768);
    IFrameCursorWindowSized();
}

}  // namespace
