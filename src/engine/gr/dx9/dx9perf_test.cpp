// The performance display: records made on first sample, selection, toggles, and where the
// plot lands in the back buffer of a real device.
#include "engine/gr/dx9/dx9perf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gr/dx9/dx9fixture_test.h"
#include "engine/gr/dx9/dx9perfint.h"
#include "engine/gr/dx9/dx9state.h"

namespace {

// Drives the performance display through the same commands the engine sends and checks its
// records, its key handling and the pixels it draws. Start brings up a test device whose core
// callbacks are replaced by local ones, Show and Sample send commands, Draw renders on a black
// back buffer and ReadBack fetches the result. The callbacks write what they were told into
// s_perf, which the tests then compare. Show has to come before Sample for a record to be made,
// and a Draw has to come before layout values are read.
const uint32_t GRAPH = 5;
const uint32_t OTHER = 9;
const uint32_t GREEN = 0xFF00FF00;

struct PerfCore {
    uint32_t toggles = 0;
    uint32_t toggledGraph = 0;
    std::vector<uint32_t> created;
};
PerfCore s_perf;

void GraphDesc(uint32_t graphId, const wchar_t** title, uint32_t* seriesCount, const wchar_t* const** seriesNames,
               const uint32_t** seriesColors, uint32_t range[2], uint32_t* toggleCount,
               const wchar_t* const** toggleNames, uint32_t* toggleState) {
    // Static because the display gets pointers to these arrays, which must stay valid after the
    // callback returns.
    static const wchar_t* const s_names[2] = {L"Frame", L"Draws"};
    static const uint32_t s_colors[2] = {GREEN, 0xFFFF0000};
    static const wchar_t* const s_toggles[3] = {L"One", L"Two", L"Three"};
    // An unknown id is answered with no series and no toggles, and the display then makes no
    // record for it.
    if (graphId != GRAPH && graphId != OTHER) {
        *seriesCount = 0;
        *toggleCount = 0;
        return;
    }
    *title = L"Frame Time (ms)";
    *seriesCount = 2;
    *seriesNames = s_names;
    *seriesColors = s_colors;
    // The range travels as the raw bits of two floats, so 0 stands for 0.0.
    range[0] = 0;
    range[1] = 0x42C80000;  // 100.0
    *toggleCount = 3;
    *toggleNames = s_toggles;
    *toggleState = 0x5;
}

void SetToggles(uint32_t graphId, uint32_t toggleState) {
    s_perf.toggledGraph = graphId;
    s_perf.toggles = toggleState;
}

// Other object types created on the test device are filtered out, so the list compares exactly
// with the graph ids.
void Created(uint32_t, uint32_t type, uint32_t id) {
    if (type == DDI_TYPE_PERF_GRAPH)
        s_perf.created.push_back(id);
}

class Dx9Perf : public ::testing::Test {
protected:
    void Start(uint32_t width, uint32_t height) {
        // The record is global and outlives a test, so each start clears what the one before left.
        s_perf = {};
        DdiCallbacks callbacks = TestCoreCallbacks();
        callbacks.perfGraphGetDesc = GraphDesc;
        callbacks.perfGraphSetToggles = SetToggles;
        callbacks.idNotifyCreated = Created;
        m_context = TestDeviceStart(callbacks, width, height);
        ASSERT_NE(nullptr, m_context);
    }
    void TearDown() override { TestDeviceStop(); }

    int32_t Show(uint32_t show) {
        struct {
            DdiCmdHeader hdr;
            uint32_t show;
        } cmd = {{sizeof(cmd), DDI_CMD_SHOW_PERF_HUD}, show};
        return Dx9DdiProcess(TEST_DEVICE_ID, sizeof(cmd), &cmd);
    }
    int32_t Sample(uint32_t graph, float a, float b) {
        const float values[2] = {a, b};
        // The command holds a pointer to the local values, which stay alive until Dx9DdiProcess
        // returns.
        DdiCmdPerfHud cmd = {{sizeof(cmd), DDI_CMD_PERF_HUD}, graph, values};
        return Dx9DdiProcess(TEST_DEVICE_ID, sizeof(cmd), &cmd);
    }
    void Draw() {
        IDirect3DDevice9* device = m_context->device;
        // A black background lets a test read a zero pixel as one that nothing was drawn on.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        // The overlay state goes before the drawing, in the same order as at the end of a real
        // frame.
        Dx9StateSetOverlay(m_context);
        DxPerfDraw(m_context);
    }
    // The back buffer's pixels, XRGB.
    std::vector<uint32_t> ReadBack(uint32_t* width) {
        IDirect3DDevice9* device = m_context->device;
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTargetData copies only into a system memory surface of the same size and format
        // as the source.
        EXPECT_EQ(D3D_OK, device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                              &copy, nullptr));
        EXPECT_EQ(D3D_OK, device->GetRenderTargetData(back, copy));
        D3DLOCKED_RECT locked;
        EXPECT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        std::vector<uint32_t> pixels(size_t(desc.Width) * desc.Height);
        // Rows are copied one at a time because the locked pitch may be larger than the width
        // times 4.
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[size_t(y) * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        copy->UnlockRect();
        copy->Release();
        back->Release();
        *width = desc.Width;
        return pixels;
    }
    // Whether `rgb` is found within a pixel of (x, y).
    static bool Near(const std::vector<uint32_t>& pixels, uint32_t width, int32_t x, int32_t y, uint32_t rgb) {
        // Searches the 3 x 3 block around the point, since rasterization may put a line one pixel
        // off. The mask drops the unused top byte of XRGB.
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const size_t at = size_t(y + dy) * width + size_t(x + dx);
                if (at < pixels.size() && (pixels[at] & 0xFFFFFF) == rgb)
                    return true;
            }
        }
        return false;
    }

    DxDeviceContext* m_context = nullptr;
};

TEST_F(Dx9Perf, GraphsAreMadeOnTheirFirstSampleOfAKnownId) {
    Start(320, 200);
    EXPECT_EQ(DDI_RESULT_OK, Sample(GRAPH, 1, 2));  // no display yet: nothing
    EXPECT_TRUE(s_perf.created.empty());
    ASSERT_EQ(DDI_RESULT_OK, Show(1));
    EXPECT_EQ(DDI_RESULT_OK, Sample(3, 1, 2));  // the core knows no graph 3
    EXPECT_EQ(DDI_RESULT_OK, Sample(GRAPH, 1, 2));
    EXPECT_EQ((std::vector<uint32_t>{GRAPH}), s_perf.created);
    // Tab with no other graph stays; after the release no record is left to draw.
    Draw();
    EXPECT_EQ(GRAPH, DxPerfTestCurrent(m_context));
    DxPerfTabKey(m_context, false);
    EXPECT_EQ(GRAPH, DxPerfTestCurrent(m_context));
    DxReleasePerfGraph(m_context, GRAPH);
    int32_t rect[4];
    uint32_t ring = 0;
    // With the record gone the layout query fails, and the draw after it has to cope with an empty
    // display.
    EXPECT_FALSE(DxPerfTestLayout(m_context, GRAPH, rect, &ring));
    Draw();
}

TEST_F(Dx9Perf, TabCyclesAndAltFlipsToggles) {
    Start(320, 200);
    Show(1);
    DxPerfTabKey(m_context, false);
    EXPECT_EQ(0u, DxPerfTestCurrent(m_context));  // no records: stays at 0
    Sample(GRAPH, 1, 2);
    Sample(OTHER, 1, 2);
    DxPerfTabKey(m_context, false);
    EXPECT_EQ(GRAPH, DxPerfTestCurrent(m_context));
    DxPerfTabKey(m_context, true);  // back from the first: the last existing one
    EXPECT_EQ(OTHER, DxPerfTestCurrent(m_context));
    struct Case {
        uint32_t key;
        uint32_t mask;
    } cases[] = {{'w', 0x4}, {'0', 0x5}, {'a', 0x405}, {'z', 0x40D}, {'v', 0x8000040D}, {'!', 0x8000040D}};
    // The masks build on each other, starting from the 0x5 of GraphDesc. 'w' and '0' both flip bit
    // 0 (0x5 to 0x4 and back), 'a' flips bit 10, 'z' bit 3 and 'v' bit 31, while '!' changes
    // nothing. Bits beyond the three named toggles flip as well.
    for (const Case& c : cases) {
        DxPerfAltKey(m_context, c.key);
        EXPECT_EQ(c.mask, DxPerfTestToggles(m_context, OTHER)) << char(c.key);
    }
    // The core is told of the flips under the id of the selected graph, with the whole mask rather
    // than the changed bit.
    EXPECT_EQ(OTHER, s_perf.toggledGraph);
    EXPECT_EQ(0x8000040Du, s_perf.toggles);
}

TEST_F(Dx9Perf, PlotLandsWhereTheLayoutPutsIt) {
    Start(320, 200);
    Show(1);
    Sample(GRAPH, 0, 0);
    Draw();  // the first draw lays the graph out
    int32_t rect[4];
    uint32_t ring = 0;
    ASSERT_TRUE(DxPerfTestLayout(m_context, GRAPH, rect, &ring));
    // 320 - 192 wide from x = 4, 60% of 200 high, centred.
    EXPECT_EQ((std::vector<int32_t>{4, 40, 132, 160}), std::vector<int32_t>(rect, rect + 4));
    // One sample takes two pixels, so a plot 128 wide holds 64.
    EXPECT_EQ(64u, ring);
    // Values below the range land on the bottom edge, above it on the top edge.
    Sample(GRAPH, -5, 500);
    // The layout put the ring back to slot 0, so this sample is found there: series 0 clamped to
    // the bottom, series 1 to the top.
    EXPECT_EQ(160.0f, DxPerfTestSampleY(m_context, GRAPH, 0, 0));
    EXPECT_EQ(40.0f, DxPerfTestSampleY(m_context, GRAPH, 1, 0));
    // Fills the 63 slots that are left, which makes the green line level at 35 from the second
    // slot on.
    for (uint32_t i = 1; i < ring; ++i)
        Sample(GRAPH, 35, 100);
    Draw();
    uint32_t width = 0;
    std::vector<uint32_t> pixels = ReadBack(&width);
    ASSERT_EQ(320u, width);
    EXPECT_TRUE(Near(pixels, width, 4, 100, 0xFFFFFF));   // left edge
    EXPECT_TRUE(Near(pixels, width, 80, 160, 0xFFFFFF));  // bottom edge
    // The plot is 120 high, so a tenth is 12 pixels and the first grid line is at 160 - 12 = 148.
    EXPECT_TRUE(Near(pixels, width, 60, 148, 0x7F7F7F));  // the first grid line, a tenth up
    EXPECT_TRUE(Near(pixels, width, 60, 118, 0x00FF00));  // 35% up: 160 - 42
    EXPECT_FALSE(Near(pixels, width, 60, 100, 0x00FF00));
    EXPECT_EQ(0u, pixels[size_t(20) * width + 60] & 0xFFFFFF);  // above the plot
}

TEST_F(Dx9Perf, NarrowBackBuffersDrawNoPlot) {
    Start(150, 100);
    Show(1);
    Sample(GRAPH, 50, 50);
    Draw();
    int32_t rect[4];
    // Starts at a value other than 0 so that the 0 checked below must come from the call.
    uint32_t ring = 9;
    ASSERT_TRUE(DxPerfTestLayout(m_context, GRAPH, rect, &ring));
    // 150 - 192 is negative, which leaves a ring of no samples. The record still exists, so the
    // layout query succeeds.
    EXPECT_EQ(0u, ring);
    // A sample for a ring without slots must be accepted without being stored.
    Sample(GRAPH, 50, 50);
    uint32_t width = 0;
    std::vector<uint32_t> pixels = ReadBack(&width);
    for (uint32_t p : pixels)
        ASSERT_EQ(0u, p & 0xFFFFFF);
}

// A span of 100 or 10 prints whole numbers and a span of 1 prints two decimals. The 1e30 case has
// 31 digits, so the expected text is cut to the 16 characters a label can hold.
TEST(Dx9PerfLabels, WholeSpansOfTenLoseTheirDecimals) {
    struct Case {
        float minimum, maximum;
        uint32_t index;
        const wchar_t* text;
    } cases[] = {{0, 100, 1, L"10"},  {0, 100, 10, L"100"}, {0, 1, 1, L"0.10"},
                 {0, 1, 10, L"1.00"}, {20, 30, 5, L"25"},   {0, 1e30f, 10, L"1000000015047466219876688855040"}};
    for (const Case& c : cases) {
        wchar_t text[DX_PERF_LABEL_CHARS];
        DxPerfFormatLabel(c.minimum, c.maximum, c.index, text);
        EXPECT_STREQ(std::wstring(c.text).substr(0, DX_PERF_LABEL_CHARS - 1).c_str(), text);
    }
}

}  // namespace
