// The buffers and the frame state commands on Wine's own Direct3D 9: a device of 800 x 600 with a
// small core behind the callbacks (geosets, dynasets, render-target textures), driven through the
// commands and read back from the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "engine/gr/ddi.h"
#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9buffer.h"
#include "engine/gr/dx9/dx9frame.h"
#include "engine/gr/dx9/dx9int.h"
#include "engine/gr/dx9/dx9texture.h"
#include "engine/gr/img/imgfmt.h"
#include "testkit/linux.h"

namespace {

// Drives the back end through Dx9DdiProcess with a small core made of plain callback functions.
// Those functions share s_core, which the fixture empties before it creates a windowed device for
// each of its tests and destroys it afterwards. A test sends commands, then compares the device
// context, what Direct3D reports, or the pixels that ReadBackProc kept in s_readBack. Many buffer
// tests put geosets or a dynaset into s_core and call the buffer functions directly. The tests
// without the fixture check calculations that need no device, such as the triangle sort and the
// matrix inverse.
const uint32_t DEVICE = 3;
// The expected viewports and read-back sizes are worked out for 800 x 600, so changing these two
// means changing numbers in the tests.
const uint32_t WIDTH = 800;
const uint32_t HEIGHT = 600;

// The vertices are raw bytes laid out as fvf says, so their size has to be vertexCount times the
// stride of that format.
struct Geoset {
    uint32_t fvf;
    std::vector<uint8_t> vertices;
    uint32_t vertexCount;
    std::vector<uint16_t> indices;
};

// Render-target textures by id: their size.
struct Target {
    uint32_t width;
    uint32_t height;
};

// What the callbacks answer from and record into. The metrics are kept per mode, and `set` tells a
// metric that was given from one that merely reads 0.
struct Core {
    uint32_t metrics[GR_MODES][GR_METRICS];
    bool set[GR_MODES][GR_METRICS];
    uint32_t mode;
    uint32_t counters[GR_COUNTERS];
    std::map<uint32_t, Geoset> geosets;
    std::map<uint32_t, Target> targets;
    std::vector<std::pair<uint32_t, uint32_t>> created;  // (type, id)
    uint32_t dynasetFvf;
    uint32_t dynasetVertices;
    uint32_t dynasetIndices;
    // Counts the calls of DynFill, so that a test can see a dynaset filled exactly once.
    uint32_t fills;
    // The plane a, b, c, d that DepthPlanes hands out and VertexDepths gets back.
    float depthPlane[4];
};

// Global because the callbacks are plain functions that get no pointer to a core. SetUp empties
// it, so that one test's geosets and counters do not reach the next.
Core s_core;

// Answers for the current mode, and answers false without touching the value when the metric was
// never set.
bool GetMetric(uint32_t, uint32_t metric, uint32_t* value) {
    if (!s_core.set[s_core.mode][metric])
        return false;
    *value = s_core.metrics[s_core.mode][metric];
    return true;
}
bool GetMode(uint32_t, uint32_t* mode) {
    *mode = s_core.mode;
    return true;
}
void* GetParentWindow(uint32_t) { return nullptr; }
const char* GetTitle(uint32_t) { return "Kestravel"; }
// SetUp also calls this directly, to put the window size in place before the device is created.
void SetModeMetric(uint32_t, uint32_t mode, uint32_t metric, uint32_t value, uint32_t) {
    s_core.metrics[mode][metric] = value;
    s_core.set[mode][metric] = true;
}
void SetMode(uint32_t, uint32_t mode, uint32_t) { s_core.mode = mode; }
void NotifyReset(uint32_t) {}
void AddCounter(uint32_t counter, uint32_t amount) { s_core.counters[counter] += amount; }
void IdCreated(uint32_t, uint32_t type, uint32_t id) { s_core.created.push_back({type, id}); }

// An id without a geoset makes at() throw, so a test that forgot to add one fails at once. The
// pointer handed out leads into s_core and is good until that geoset is replaced.
void GeosetGetIndices(uint32_t id, uint32_t* count, const uint16_t** indices, uint32_t* vertexCount) {
    const Geoset& g = s_core.geosets.at(id);
    *count = uint32_t(g.indices.size());
    *indices = g.indices.data();
    *vertexCount = g.vertexCount;
}
void GeosetGetVertices(uint32_t id, uint32_t* count, const void** vertices, uint32_t* format) {
    const Geoset& g = s_core.geosets.at(id);
    *count = g.vertexCount;
    *vertices = g.vertices.data();
    *format = g.fvf;
}
// The buffers ask here for conversions between equal formats, or for grouped positions losing their
// group (skinned on the CPU; the test's matrices are identities, so positions stay).
uint32_t s_convertedWithMatrices;
void ConvertFvf(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat, uint32_t count,
                const GrMatrix* matrices) {
    // Equal formats need only a copy of count times the stride.
    if (destFormat == sourceFormat) {
        std::memcpy(dest, source, size_t(count) * Dx9BufferStride(destFormat));
        return;
    }
    // The only real conversion served is from position with group to position alone. A failed
    // assertion returns here, before anything is copied.
    ASSERT_EQ(sourceFormat & ~GR_FVF_GROUP, destFormat);
    ASSERT_EQ(uint32_t(GR_FVF_POSITION), destFormat);
    s_convertedWithMatrices += matrices != nullptr;
    // A source vertex has 12 bytes of position and 4 of group, and only the position is kept:
    // vertex 2 goes from byte 32 to byte 24.
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(static_cast<uint8_t*>(dest) + 12 * i, static_cast<const uint8_t*>(source) + 16 * i, 12);
}
// Any address but null will do, because ConvertFvf only looks at whether matrices were given.
const GrMatrix* const PART_MATRICES = reinterpret_cast<const GrMatrix*>(16);  // never read here
void PartMatrices(uint32_t, uint32_t, const GrMatrix** matrices) { *matrices = PART_MATRICES; }
void DepthPlanes(uint32_t, uint32_t, uint32_t, const float** planes) { *planes = s_core.depthPlane; }
// The depth is a * x + b * y + c * z + d, with the position in the first 12 bytes of each vertex.
// When only the plane's third number is 1, the depth is simply z.
void VertexDepths(float* depths, const void* vertices, uint32_t format, uint32_t count, const float* plane) {
    uint32_t stride = Dx9BufferStride(format);
    for (uint32_t i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, static_cast<const uint8_t*>(vertices) + size_t(i) * stride, 12);
        depths[i] = plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
    }
}
uint32_t DynFormat(uint32_t) { return s_core.dynasetFvf; }
uint32_t DynIndexCount(uint32_t) { return s_core.dynasetIndices; }
uint32_t DynVertexCount(uint32_t) { return s_core.dynasetVertices; }
// Gives zeroed vertices and indices that stay inside them: 12 indices over 10 vertices run from 0
// to 9 and then 0, 1. It reports the vertices as transformed, which the dynaset test finds again
// in softwareTransformed.
void DynFill(uint32_t vertexCount, void* vertices, uint32_t format, uint32_t indexCount, uint16_t* indices, uint32_t,
             uint32_t, const GrMatrix*, uint32_t* transformed, uint32_t) {
    ++s_core.fills;
    EXPECT_EQ(s_core.dynasetFvf, format);
    std::memset(vertices, 0, size_t(vertexCount) * Dx9BufferStride(format));
    for (uint32_t i = 0; i < indexCount; ++i)
        indices[i] = uint16_t(i % vertexCount);
    *transformed = 1;
}

uint32_t TextureGetType(uint32_t) { return 0; }
// An id that is not among the targets is an ordinary 8 x 8 texture without flags, which is how id
// 60 fails to be a render target below.
void TextureGetDesc(uint32_t id, uint32_t dims[2], uint32_t* levels, uint32_t* flags) {
    auto it = s_core.targets.find(id);
    dims[0] = it != s_core.targets.end() ? it->second.width : 8;
    dims[1] = it != s_core.targets.end() ? it->second.height : 8;
    *levels = 1;
    *flags = it != s_core.targets.end() ? 0x10000 : 0;
}
// True for index 0 only, so a loop over the formats of a texture ends after one.
uint32_t TextureGetFormat(uint32_t, uint32_t index, uint32_t* format, uint32_t* bits) {
    *format = index ? 23u : uint32_t(GR_FORMAT_ARGB8888);
    *bits = index ? 0 : 32;
    return index == 0;
}
// Level 0 of a texture: alpha 255 in the left half of each row, 0 in the right; colour 0x80 bytes.
std::vector<uint32_t> s_cursorReads;  // width x height of each read, as pitch / bytes per pixel
void TextureBltLevel(uint32_t id, void* dest, uint32_t format, uint32_t pitch, uint32_t) {
    uint32_t dims[2];
    uint32_t levels;
    uint32_t flags;
    TextureGetDesc(id, dims, &levels, &flags);
    uint32_t bytes = format == GR_FORMAT_A8 ? 1 : format == GR_FORMAT_RGB565 ? 2 : 4;
    // The pitch in pixels tells how the texture was read: 32 for a read straight into the cursor's
    // plane, 64 for a 64 x 64 texture read whole.
    s_cursorReads.push_back(pitch / bytes);
    uint8_t* out = static_cast<uint8_t*>(dest);
    // Writes every row at the texture's own size, so the destination must have room for dims[1]
    // rows of `pitch` bytes.
    for (uint32_t y = 0; y < dims[1]; ++y) {
        for (uint32_t x = 0; x < dims[0]; ++x) {
            uint8_t* p = out + size_t(y) * pitch + size_t(x) * bytes;
            if (format == GR_FORMAT_A8)
                *p = x < dims[0] / 2 ? 255 : 0;
            else
                std::memset(p, 0x80, bytes);
        }
    }
}
void TransferDone(uint32_t) {}

// Slots not filled here stay null, so a command under test that needs a further callback needs it
// added here too.
DdiCallbacks Callbacks() {
    DdiCallbacks c = {};
    c.deviceGetMetric = GetMetric;
    c.deviceGetMode = GetMode;
    c.deviceGetParentWindow = GetParentWindow;
    c.deviceGetTitle = GetTitle;
    c.deviceSetModeMetric = SetModeMetric;
    c.deviceSetMode = SetMode;
    c.deviceNotifyReset = NotifyReset;
    c.perfAddCounter = AddCounter;
    c.idNotifyCreated = IdCreated;
    c.geosetGetIndices = GeosetGetIndices;
    c.geosetGetVertices = GeosetGetVertices;
    c.convertFvf = ConvertFvf;
    c.modelGetPartMatrices = PartMatrices;
    c.modelGetDepthPlanes = DepthPlanes;
    c.fvfCalcVertexDepths = VertexDepths;
    c.dynasetGetFormat = DynFormat;
    c.dynasetGetIndexCount = DynIndexCount;
    c.dynasetGetVertexCount = DynVertexCount;
    c.dynasetFill = DynFill;
    c.textureGetType = TextureGetType;
    c.textureGetDesc = TextureGetDesc;
    c.textureGetFormat = TextureGetFormat;
    c.textureBltLevel = TextureBltLevel;
    c.textureTransferDone = TransferDone;
    return c;
}

// Takes the command by value, so the caller's copy keeps its own header and can be changed and
// sent again. The header's size and the size given to Dx9DdiProcess are the same number.
template <class Cmd>
int32_t Send(Cmd cmd, uint32_t type) {
    cmd.hdr = {uint32_t(sizeof(Cmd)), type};
    return Dx9DdiProcess(DEVICE, sizeof(Cmd), &cmd);
}

class Dx9FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the device is created, since creating it already goes through the
        // callbacks.
        s_core = {};
        s_core.mode = GR_MODE_WINDOWED;
        SetModeMetric(DEVICE, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH, 0);
        SetModeMetric(DEVICE, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT, 0);
        m_callbacks = Callbacks();
        DdiCmdCreateDevice create = {};
        create.callbacks = &m_callbacks;
        // A fatal failure in SetUp makes googletest skip the test's body, so the tests can use
        // m_context without checking it.
        ASSERT_EQ(DDI_RESULT_OK, Send(create, DDI_CMD_CREATE_DEVICE));
        DdiCmdSetSettings settings = {};
        // All setting bits but 0x80000.
        settings.settings = 0xFFFFFFFF & ~0x80000u;
        ASSERT_EQ(DDI_RESULT_OK, Send(settings, DDI_CMD_SET_SETTINGS));
        m_context = Dx9TestGetContext(DEVICE);
        ASSERT_NE(nullptr, m_context);
        ASSERT_NE(nullptr, m_context->device);
    }
    // Runs after a failed SetUp as well, when there may be no device, so the answer is not
    // checked.
    void TearDown() override {
        DdiCmdHeader destroy = {DDI_CMD_HEADER_BYTES, DDI_CMD_DESTROY_DEVICE};
        Dx9DdiProcess(DEVICE, sizeof(destroy), &destroy);
    }
    // Ends the frame without presenting it. The buffer tests use it to reach the tick at which
    // released and dynamic ranges go.
    void EndFrame() {
        DdiCmdEndFrame end = {};
        end.skipPresenting = 1;
        Send(end, DDI_CMD_END_FRAME);
    }

    // A member, so that the table the create command points to lives as long as the device.
    DdiCallbacks m_callbacks;
    DxDeviceContext* m_context = nullptr;
};

// What a read-back handed its callback.
struct ReadBack {
    // Tells a callback that was never made from one that came without bits; ReadBackBuffer clears
    // it before each command.
    bool called;
    uint32_t sourceFormat;
    uint32_t dims[2];
    uint32_t pitch;
    bool bits;
    std::vector<uint32_t> pixels;  // of a 32-bit source
};
ReadBack s_readBack;

// Copies everything it is given, since the surface is unlocked again as soon as the callback
// returns.
void ReadBackProc(void*, uint32_t, const uint32_t*, const void* source, uint32_t sourceFormat,
                  const uint32_t sourceDims[2], uint32_t sourcePitch) {
    s_readBack.called = true;
    s_readBack.sourceFormat = sourceFormat;
    s_readBack.dims[0] = sourceDims[0];
    s_readBack.dims[1] = sourceDims[1];
    s_readBack.pitch = sourcePitch;
    s_readBack.bits = source != nullptr;
    s_readBack.pixels.clear();
    if (!source)
        return;
    for (uint32_t y = 0; y < sourceDims[1]; ++y) {
        // Rows start sourcePitch bytes apart, which can be more than a row of pixels, so they are
        // gathered one by one. In `pixels` they follow each other closely, and pixel (x, y) is at
        // y * width + x.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(source) + y * sourcePitch);
        s_readBack.pixels.insert(s_readBack.pixels.end(), row, row + sourceDims[0]);
    }
}

// The 4 x 4 size and the format are only handed on to the callback, which ignores them here; the
// pixels arrive in the size and format of the source.
int32_t ReadBackBuffer() {
    s_readBack = {};
    DdiCmdReadBackBuffer cmd = {};
    cmd.callback = ReadBackProc;
    cmd.format = GR_FORMAT_ARGB8888;
    cmd.width = 4;
    cmd.height = 4;
    return Send(cmd, DDI_CMD_READ_BACK_BUFFER);
}

// Flag 1 is the colour alone, so this also works on a target without depth. It reaches only as far
// as the current viewport.
int32_t Clear(uint32_t color) {
    DdiCmdClear clear = {};
    clear.flags = 1;
    clear.color = color;
    return Send(clear, DDI_CMD_CLEAR);
}

int32_t SetTarget(uint32_t textureId, uint32_t useDepth) {
    DdiCmdSetRenderTarget cmd = {};
    cmd.textureId = textureId;
    cmd.useDepthBuffer = useDepth;
    return Send(cmd, DDI_CMD_SET_RENDER_TARGET);
}

// Counts the different colours, 1 meaning an even image. The top byte is masked off because a
// display format with X bits leaves it undefined, and the sort is needed because unique only joins
// neighbours.
uint32_t DistinctRgb(const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> rgb;
    for (uint32_t p : pixels)
        rgb.push_back(p & 0xFFFFFF);
    std::sort(rgb.begin(), rgb.end());
    return uint32_t(std::unique(rgb.begin(), rgb.end()) - rgb.begin());
}

}  // namespace

TEST_F(Dx9FrameTest, ReadBackGivesTheClearedBackBuffer) {
    ASSERT_EQ(DDI_RESULT_OK, Clear(0xFF1E2A3A));
    ASSERT_EQ(DDI_RESULT_OK, ReadBackBuffer());
    ASSERT_TRUE(s_readBack.called);
    ASSERT_TRUE(s_readBack.bits);
    EXPECT_EQ(uint32_t(GR_FORMAT_ARGB8888), s_readBack.sourceFormat);
    EXPECT_EQ(WIDTH, s_readBack.dims[0]);
    EXPECT_EQ(HEIGHT, s_readBack.dims[1]);
    // At least 3200 bytes a row; the driver may pad it.
    EXPECT_GE(s_readBack.pitch, WIDTH * 4);
    ASSERT_EQ(size_t(WIDTH) * HEIGHT, s_readBack.pixels.size());
    EXPECT_EQ(1u, DistinctRgb(s_readBack.pixels));
    EXPECT_EQ(0x1E2A3Au, s_readBack.pixels[0] & 0xFFFFFF);

    // Again with another colour: the resolve surface is reused and holds the new pixels.
    ASSERT_EQ(DDI_RESULT_OK, Clear(0xFF102030));
    ASSERT_EQ(DDI_RESULT_OK, ReadBackBuffer());
    // The last pixel, so a copy that stopped early would show.
    EXPECT_EQ(0x102030u, s_readBack.pixels[WIDTH * HEIGHT - 1] & 0xFFFFFF);
}

// A texture target is drawn into and read back; the back buffer is copied into a texture of its size
// only; the depth surface for targets grows and never shrinks.
TEST_F(Dx9FrameTest, RenderTargetsCopiesAndTargetDepth) {
    // The four sizes choose the depth surface: 40 fits under the device's own, 41 is too large for
    // it, 42 is narrower but taller than 41, and 43 matches the back buffer.
    s_core.targets[40] = {64, 64};
    s_core.targets[41] = {1024, 1024};
    s_core.targets[42] = {512, 2048};
    s_core.targets[43] = {WIDTH, HEIGHT};
    ASSERT_EQ(DDI_RESULT_OK, SetTarget(40, 1));
    EXPECT_EQ(nullptr, m_context->targetDepthSurface);  // the device's own serves
    EXPECT_EQ(0u, m_context->depthDisabled);
    ASSERT_EQ(DDI_RESULT_OK, Clear(0xFF00FF00));
    ASSERT_EQ(DDI_RESULT_OK, ReadBackBuffer());
    ASSERT_TRUE(s_readBack.bits);
    EXPECT_EQ(64u, s_readBack.dims[0]);
    ASSERT_EQ(64u * 64u, s_readBack.pixels.size());
    EXPECT_EQ(1u, DistinctRgb(s_readBack.pixels));
    EXPECT_EQ(0x00FF00u, s_readBack.pixels[0] & 0xFFFFFF);
    // The viewport follows the target's size.
    D3DVIEWPORT9 viewport = {};
    // x0 and y0 stay 0, so this is the left half at full height: 32 x 64 pixels of target 40.
    DdiCmdSetViewport set = {};
    set.x1 = 0.5f;
    set.y1 = 1.0f;
    set.applyNow = 1;
    ASSERT_EQ(DDI_RESULT_OK, Send(set, DDI_CMD_SET_VIEWPORT));
    m_context->device->GetViewport(&viewport);
    EXPECT_EQ(32u, viewport.Width);
    EXPECT_EQ(64u, viewport.Height);

    // Wider and taller than 800 x 600, so from here on a separate depth surface is needed.
    ASSERT_EQ(DDI_RESULT_OK, SetTarget(41, 1));
    EXPECT_EQ(1024u, m_context->targetDepthWidth);
    EXPECT_EQ(1024u, m_context->targetDepthHeight);
    ASSERT_EQ(DDI_RESULT_OK, SetTarget(42, 1));
    // The width stays at 1024 although this target is only 512 wide.
    EXPECT_EQ(1024u, m_context->targetDepthWidth);
    EXPECT_EQ(2048u, m_context->targetDepthHeight);
    D3DSURFACE_DESC desc = {};
    ASSERT_NE(nullptr, m_context->targetDepthSurface);
    m_context->targetDepthSurface->GetDesc(&desc);
    EXPECT_EQ(2048u, desc.Height);
    // Asked for without depth, which has to show in depthDisabled even though a depth surface
    // large enough exists.
    ASSERT_EQ(DDI_RESULT_OK, SetTarget(40, 0));
    EXPECT_EQ(1u, m_context->depthDisabled);

    // Back to the back buffer, its viewport applied again (the left half), cleared blue there, then
    // whole once the viewport covers it, and copied into the texture of its size.
    ASSERT_EQ(DDI_RESULT_OK, SetTarget(DDI_INVALID_ID, 1));
    EXPECT_EQ(0u, m_context->depthDisabled);
    m_context->device->GetViewport(&viewport);
    // The fractions set while target 40 was bound still hold, now measured on the back buffer:
    // half of 800 is 400.
    EXPECT_EQ(WIDTH / 2, viewport.Width);
    EXPECT_EQ(HEIGHT, viewport.Height);
    set.x1 = 1.0f;
    ASSERT_EQ(DDI_RESULT_OK, Send(set, DDI_CMD_SET_VIEWPORT));
    ASSERT_EQ(DDI_RESULT_OK, Clear(0xFF0000FF));
    DdiCmdCopyRenderTarget copy = {};
    copy.textureId = 40;
    // Texture 40 is 64 x 64, and the copy does not scale.
    EXPECT_EQ(DDI_RESULT_UNSUPPORTED, Send(copy, DDI_CMD_COPY_RENDER_TARGET));
    copy.textureId = 43;
    ASSERT_EQ(DDI_RESULT_OK, Send(copy, DDI_CMD_COPY_RENDER_TARGET));
    // Making the copy the render target is how its pixels can be read back.
    ASSERT_EQ(DDI_RESULT_OK, SetTarget(43, 0));
    ASSERT_EQ(DDI_RESULT_OK, ReadBackBuffer());
    ASSERT_EQ(size_t(WIDTH) * HEIGHT, s_readBack.pixels.size());
    EXPECT_EQ(1u, DistinctRgb(s_readBack.pixels));
    EXPECT_EQ(0x0000FFu, s_readBack.pixels[0] & 0xFFFFFF);
    ASSERT_EQ(DDI_RESULT_OK, SetTarget(DDI_INVALID_ID, 1));

    // A target texture that cannot be read back answers its result and hands the callback no bits.
    m_context->devRenderTarget = 60;  // an ordinary texture
    EXPECT_EQ(DDI_RESULT_UNSUPPORTED, ReadBackBuffer());
    EXPECT_TRUE(s_readBack.called);
    EXPECT_FALSE(s_readBack.bits);
    // The field was changed behind the device's back, so it is put right by hand before the
    // fixture ends the device.
    m_context->devRenderTarget = DDI_INVALID_ID;
}

TEST_F(Dx9FrameTest, ViewportsAreFractionsWithYFromTheBottom) {
    // The fractions are x0, y0, x1, y1 and the expected values X, Y, Width, Height, MinZ, MaxZ. In
    // the second case the top edge is (1 - 0.5) * 600 = 300 and the bottom edge 600, which leaves
    // a height of 300.
    struct Case {
        float v[4];
        D3DVIEWPORT9 expected;
    } cases[] = {
        {{0, 0, 1, 1}, {0, 0, 800, 600, 0, 1}},
        {{0, 0, 0.5f, 0.5f}, {0, 300, 400, 300, 0, 1}},
        {{0.25f, 0.5f, 0.75f, 1}, {200, 0, 400, 300, 0, 1}},
    };
    for (const Case& c : cases) {
        DdiCmdSetViewport set = {};
        set.x0 = c.v[0];
        set.y0 = c.v[1];
        set.x1 = c.v[2];
        set.y1 = c.v[3];
        set.applyNow = 1;
        ASSERT_EQ(DDI_RESULT_OK, Send(set, DDI_CMD_SET_VIEWPORT));
        D3DVIEWPORT9 got = {};
        m_context->device->GetViewport(&got);
        EXPECT_EQ(c.expected.X, got.X);
        EXPECT_EQ(c.expected.Y, got.Y);
        EXPECT_EQ(c.expected.Width, got.Width);
        EXPECT_EQ(c.expected.Height, got.Height);
    }
    // Not applied now: only stored.
    DdiCmdSetViewport later = {};
    later.x1 = 0.1f;
    later.y1 = 0.1f;
    // applyNow is 0 from the initialiser.
    ASSERT_EQ(DDI_RESULT_OK, Send(later, DDI_CMD_SET_VIEWPORT));
    EXPECT_EQ(0.1f, m_context->viewport[2]);
    D3DVIEWPORT9 got = {};
    m_context->device->GetViewport(&got);
    // Still the width of the last case; applied, the fraction 0.1 would have given 80.
    EXPECT_EQ(400u, got.Width);
}

TEST_F(Dx9FrameTest, HazeNeedsARangeBeyondItsStart) {
    DdiCmdSetHaze haze = {};
    haze.color = 0xFF336699;
    haze.start = 10;
    haze.end = 50;
    ASSERT_EQ(DDI_RESULT_OK, Send(haze, DDI_CMD_SET_HAZE));
    EXPECT_EQ(1u, m_context->hazeOn);
    // The range is 50 - 10 = 40, so the last two are 0.025 and 1.25.
    const float vector[4] = {10, 50, 1.0f / 40, 50.0f / 40};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(vector[i], m_context->hazeVector[i]);
    // Compared with FLOAT_EQ, since the code multiplies by a rounded 1 / 255 where the test
    // divides.
    EXPECT_FLOAT_EQ(0x33 / 255.0f, m_context->hazeColor[0]);
    EXPECT_FLOAT_EQ(0x99 / 255.0f, m_context->hazeColor[2]);
    EXPECT_EQ(1.0f, m_context->hazeColor[3]);
    EXPECT_EQ(0xFF336699u, m_context->hazeColorWord);

    // Off: end 0, end equal to start (a division by zero), end before start; the vector stays.
    const float offs[][2] = {{5, 0}, {20, 20}, {30, 20}};
    for (const auto& off : offs) {
        haze.start = off[0];
        haze.end = off[1];
        // A colour that must not arrive: the word checked below is still the one from the haze
        // that was on.
        haze.color = 0xFF000000;
        ASSERT_EQ(DDI_RESULT_OK, Send(haze, DDI_CMD_SET_HAZE));
        EXPECT_EQ(0u, m_context->hazeOn) << off[0] << " " << off[1];
        EXPECT_FLOAT_EQ(1.0f / 40, m_context->hazeVector[2]);
        EXPECT_EQ(0xFF336699u, m_context->hazeColorWord);
    }

    DdiCmdSetHazeHeight height = {};
    height.lower = -1;
    height.upper = 3;
    ASSERT_EQ(DDI_RESULT_OK, Send(height, DDI_CMD_SET_HAZE_HEIGHT));
    EXPECT_EQ(1u, m_context->hazeHeightOn);
    // The range is 3 - (-1) = 4; the second number is 1 over twice that range.
    const float heightVector[4] = {-1, 1.0f / 8, 1.0f / 4, 3.0f / 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(heightVector[i], m_context->hazeHeightVector[i]);
    // Lower now equals upper, which would make the range 0.
    height.lower = 3;
    ASSERT_EQ(DDI_RESULT_OK, Send(height, DDI_CMD_SET_HAZE_HEIGHT));
    EXPECT_EQ(0u, m_context->hazeHeightOn);
}

TEST_F(Dx9FrameTest, LightSlotsTakeTheCoresLight) {
    DdiCmdSetLight cmd = {};
    // The last valid slot.
    cmd.slot = 31;
    cmd.type = 1;
    const float color[3] = {0.25f, 0.5f, 0.75f};  // blue, green, red
    const float second[3] = {0.1f, 0.2f, 0.3f};
    std::memcpy(cmd.color, color, sizeof(color));
    std::memcpy(cmd.secondColor, second, sizeof(second));
    cmd.position[0] = 1;
    cmd.position[1] = 2;
    cmd.position[2] = 3;
    // Sent with the rest, but DxSetLight does not read it, so nothing below depends on it.
    cmd.nearDist = 5;
    cmd.farDist = 64;
    ASSERT_EQ(DDI_RESULT_OK, Send(cmd, DDI_CMD_SET_LIGHT));
    const DxLight& light = m_context->lights[31];
    EXPECT_EQ(1u, light.type);
    EXPECT_EQ(3.0f, light.position[2]);
    const float colorWords[4] = {0.75f, 0.5f, 0.25f, 0};
    const float secondWords[4] = {0.3f, 0.2f, 0.1f, 0};
    for (int i = 0; i < 4; ++i) {
        // Exact comparison is right here, because the colours are moved and not calculated.
        EXPECT_EQ(colorWords[i], light.color[i]);
        EXPECT_EQ(secondWords[i], light.secondColor[i]);
    }
    // 32 / 64.
    EXPECT_EQ(0.5f, light.invFar32);
    EXPECT_EQ(64.0f, light.farDist);

    // No range: 32 / infinity and the far distance capped.
    cmd.slot = 0;
    cmd.farDist = INFINITY;
    ASSERT_EQ(DDI_RESULT_OK, Send(cmd, DDI_CMD_SET_LIGHT));
    // Exactly 0, which shows that the division uses the infinite distance and not the capped one
    // on the next line.
    EXPECT_EQ(0.0f, m_context->lights[0].invFar32);
    EXPECT_EQ(1e19f, m_context->lights[0].farDist);

    // A slot past the 32 is ignored.
    DxLight before[DX_LIGHT_SLOTS];
    // A byte copy of all the slots, so that a write to any of them would show.
    std::memcpy(before, m_context->lights, sizeof(before));
    cmd.slot = 32;
    EXPECT_EQ(DDI_RESULT_OK, Send(cmd, DDI_CMD_SET_LIGHT));
    // As a signed number this is -1, so a signed comparison against the limit would let it
    // through.
    cmd.slot = 0xFFFFFFFF;
    EXPECT_EQ(DDI_RESULT_OK, Send(cmd, DDI_CMD_SET_LIGHT));
    EXPECT_EQ(0, std::memcmp(before, m_context->lights, sizeof(before)));
}

TEST_F(Dx9FrameTest, CursorsReadThirtyTwoSquareTexels) {
    ASSERT_TRUE(m_context->adapter.caps & DX_CAPS_HARDWARE_DEVICE);
    // A 32 x 32 texture and a larger one: each read keeps to 32 x 32 of the cursor's planes.
    s_core.targets.clear();
    // The first size takes the direct read, the second the way through a temporary copy of the
    // whole texture.
    for (uint32_t size : {32u, 64u}) {
        s_core.targets[50] = {size, size};
        s_cursorReads.clear();
        DdiCmdSetCursor cmd = {};
        cmd.textureId = 50;
        cmd.hotX = 3;
        cmd.hotY = 4;
        ASSERT_EQ(DDI_RESULT_OK, Send(cmd, DDI_CMD_SET_CURSOR));
        ASSERT_NE(nullptr, m_context->cursor);
        // One read for the alpha and one for the colour.
        EXPECT_EQ(2u, s_cursorReads.size());
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(m_context->cursor, &info));
        EXPECT_EQ(3u, info.xHotspot);
        EXPECT_EQ(4u, info.yHotspot);
        BITMAP mask = {};
        // GetIconInfo hands out new bitmaps that the caller owns, so both are deleted below.
        GetObjectW(info.hbmMask, sizeof(mask), &mask);
        EXPECT_EQ(32, mask.bmWidth);
        DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    }
    // Without a texture the old cursor is taken away and none is built.
    DdiCmdSetCursor none = {};
    none.textureId = DDI_INVALID_ID;
    ASSERT_EQ(DDI_RESULT_OK, Send(none, DDI_CMD_SET_CURSOR));
    EXPECT_EQ(nullptr, m_context->cursor);
    // Not a hardware device: refused, nothing changed.
    m_context->adapter.caps &= ~DX_CAPS_HARDWARE_DEVICE;
    DdiCmdSetCursor cmd = {};
    cmd.textureId = 50;
    EXPECT_EQ(DDI_RESULT_UNSUPPORTED, Send(cmd, DDI_CMD_SET_CURSOR));
    // The id is still the one from the command before: the refusal comes before anything is
    // stored.
    EXPECT_EQ(DDI_INVALID_ID, m_context->cursorTextureId);
    m_context->adapter.caps |= DX_CAPS_HARDWARE_DEVICE;
}

TEST(Dx9Cursor, MaskBitsAreSetWhereAlphaIsBelowHalf) {
    uint8_t alpha[32 * 32];
    uint8_t color[32 * 32 * 4];
    for (uint32_t i = 0; i < 32 * 32; ++i) {
        uint32_t x = i % 32;
        uint32_t y = i / 32;
        // The diagonal gets alpha 0, the rest of the first eight columns 127, just below the
        // limit, and everything else 128, just at it.
        alpha[i] = uint8_t(x == y ? 0 : x < 8 ? 127 : 128);
    }
    // Any nonzero value shows which pixels were blanked.
    std::memset(color, 0xAB, sizeof(color));
    DxCursorMakeMask(alpha, color, 4);
    for (uint32_t y = 0; y < 32; ++y) {
        uint32_t bits = uint32_t(alpha[y * 4]) << 24 | uint32_t(alpha[y * 4 + 1]) << 16 |
                        uint32_t(alpha[y * 4 + 2]) << 8 | alpha[y * 4 + 3];
        // The top byte stands for columns 0 to 7, and one more bit for the diagonal. In row 10
        // that bit is 0x00200000, so the mask is 0xFF200000; in rows 0 to 7 it falls inside the
        // top byte.
        uint32_t expected = 0xFF000000u | (0x80000000u >> y);
        EXPECT_EQ(expected, bits) << "row " << y;
    }
    EXPECT_EQ(0, color[0]);  // pixel (0, 0): alpha 0
    EXPECT_EQ(0, color[4 * 7]);  // alpha 127
    EXPECT_EQ(0xAB, color[4 * 8]);  // alpha 128 keeps its colour
}

TEST(Dx9ReadBack, DisplayFormats) {
    struct Case {
        D3DFORMAT display;
        uint32_t format;
    } cases[] = {
        {D3DFMT_R8G8B8, GR_FORMAT_RGB888},     {D3DFMT_A8R8G8B8, GR_FORMAT_ARGB8888},
        {D3DFMT_X8R8G8B8, GR_FORMAT_ARGB8888}, {D3DFMT_R5G6B5, GR_FORMAT_RGB565},
        {D3DFMT_X1R5G5B5, GR_FORMAT_ARGB1555}, {D3DFMT_A1R5G5B5, GR_FORMAT_ARGB1555},
        {D3DFMT_A4R4G4B4, GR_FORMAT_ARGB4444}, {D3DFMT_X4R4G4B4, GR_FORMAT_ARGB4444},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format, DxReadBackFormat(c.display)) << c.display;
}

// --- Buffers ---

TEST_F(Dx9FrameTest, SharedBlocksAlignAndSizeClasses) {
    DxBufferAlloc* a = Dx9BufferAlloc(m_context, DX_BUFFER_VERTEX, 4, 25, false);  // 100 bytes
    ASSERT_NE(nullptr, a);
    DxBufferAlloc* b = Dx9BufferAlloc(m_context, DX_BUFFER_VERTEX, 24, 10, false);
    ASSERT_NE(nullptr, b);
    // The range starts at a multiple of its own stride: after 100 bytes the next multiple of 24 is
    // 120.
    EXPECT_EQ(120u, b->offset);
    // The reserved bytes count the gap too: 20 of padding and 240 of vertices, from 100 to 360.
    EXPECT_EQ(260u, b->reserved);
    uint32_t first = 0;
    uint32_t count = 0;
    Dx9BufferGetRange(b, &first, &count);
    // 120 / 24, the number of the first vertex as a draw needs it.
    EXPECT_EQ(5u, first);
    EXPECT_EQ(10u, count);
    DxBufferBlockInfo info = {};
    ASSERT_TRUE(Dx9BufferTestGetBlock(b, &info));
    EXPECT_EQ(BUFFER_BLOCK_BYTES, info.size);
    EXPECT_EQ(360u, info.append);
    EXPECT_NE(nullptr, info.vertexBuffer);
    // A dynamic request never shares a static block; indices have blocks of their own.
    DxBufferAlloc* d = Dx9BufferAlloc(m_context, DX_BUFFER_VERTEX, 24, 10, true);
    // Offset 0 means a block of its own, since the static vertex block is already filled up to
    // 360.
    EXPECT_EQ(0u, d->offset);
    DxBufferAlloc* i = Dx9BufferAlloc(m_context, DX_BUFFER_INDEX, 2, 3, false);
    EXPECT_EQ(0u, i->offset);
    ASSERT_TRUE(Dx9BufferTestGetBlock(i, &info));
    EXPECT_NE(nullptr, info.indexBuffer);

    // 174761 bytes are shared; 174762 get a block of exactly their size.
    DxBufferAlloc* shared = Dx9BufferAlloc(m_context, DX_BUFFER_INDEX, 1, 174761, false);
    ASSERT_TRUE(Dx9BufferTestGetBlock(shared, &info));
    EXPECT_EQ(BUFFER_BLOCK_BYTES, info.size);
    // Two bytes times 87381 is 174762, one byte more than the request above, so the pair sits on
    // either side of the limit.
    DxBufferAlloc* own = Dx9BufferAlloc(m_context, DX_BUFFER_INDEX, 2, 87381, false);
    ASSERT_TRUE(Dx9BufferTestGetBlock(own, &info));
    EXPECT_EQ(174762u, info.size);
    EXPECT_EQ(0u, own->offset);

    // Locks reach Direct3D at the allocation's range.
    void* data = Dx9BufferLock(m_context, b);
    ASSERT_NE(nullptr, data);
    // The whole of b, 10 vertices of 24 bytes.
    std::memset(data, 0x11, 240);
    Dx9BufferUnlock(b);

    // The dynamic range goes at the tick; the dynamic block starts again from 0.
    EndFrame();
    // The record itself can still be read after its range went; the guard value tells that it was
    // freed.
    EXPECT_EQ(BUFFER_FREED_VALUE, d->guardValue);
    DxBufferAlloc* again = Dx9BufferAlloc(m_context, DX_BUFFER_VERTEX, 24, 10, true);
    EXPECT_EQ(0u, again->offset);
}

// Geosets keep their ranges until released; fragmented static blocks are emptied, their geosets
// built again on next use; idle blocks go after 600 frames.
TEST_F(Dx9FrameTest, GeosetRangesReleaseAndFragmentation) {
    const uint32_t P_N = GR_FVF_POSITION | GR_FVF_NORMAL;  // 24 bytes a vertex
    // Adds a geoset or replaces the one with the same id. The vertices are zeros, as these tests
    // look at ranges and never at pixels.
    auto add = [](uint32_t id, uint32_t vertices) {
        Geoset g;
        g.fvf = P_N;
        g.vertexCount = vertices;
        g.vertices.assign(size_t(vertices) * 24, 0);
        g.indices = {0, 1, 2};
        s_core.geosets[id] = g;
    };
    // Once geoset 1 is released, the first case leaves 49992 of 199992 bytes in use and the second
    // 70008 of 220008. Only the first is to be emptied, so the two lie on either side of the
    // limit.
    struct Case {
        uint32_t keptVertices;
        bool discarded;
    } cases[] = {{2083, true}, {2917, false}};  // 49992 and 70008 live bytes of 200000+
    for (const Case& c : cases) {
        add(1, 6250);  // 150000 bytes
        add(2, c.keptVertices);
        DdiCmdDrawPart item = {};
        item.geometryId = 1;
        DxBufferGeometry first = {};
        Dx9BufferPrepareGeoset(m_context, 0, &item, &first);
        ASSERT_NE(nullptr, first.vertices);
        ASSERT_NE(nullptr, first.indices);
        EXPECT_EQ(6250u, first.vertexCount);
        EXPECT_EQ(0u, first.softwareTransformed);
        EXPECT_EQ(uint32_t(D3DFVF_XYZ | D3DFVF_NORMAL), first.fvf);
        item.geometryId = 2;
        DxBufferGeometry second = {};
        Dx9BufferPrepareGeoset(m_context, 0, &item, &second);
        // Right behind geoset 1: 6250 * 24 is 150000, already a multiple of 24, so there is no
        // padding.
        EXPECT_EQ(150000u, second.vertices->offset);
        // Cached: the same ranges, nothing converted again.
        DxBufferGeometry cached = {};
        Dx9BufferPrepareGeoset(m_context, 0, &item, &cached);
        EXPECT_EQ(second.vertices, cached.vertices);
        EXPECT_EQ(second.indices, cached.indices);

        Dx9BufferReleaseGeosetIndices(m_context, 1);
        Dx9BufferReleaseGeosetVertices(m_context, 1);
        Dx9BufferReleaseGeosetVertices(m_context, 1);  // twice: nothing more
        EXPECT_EQ(BUFFER_GUARD_VALUE, first.vertices->guardValue);  // freed only at the tick
        EndFrame();
        EXPECT_EQ(BUFFER_FREED_VALUE, first.vertices->guardValue);
        DxBufferBlockInfo info = {};
        // The range of an emptied block no longer has a block to describe, although geoset 2
        // itself was never released.
        EXPECT_EQ(!c.discarded, Dx9BufferTestGetBlock(second.vertices, &info));
        DxBufferGeometry rebuilt = {};
        Dx9BufferPrepareGeoset(m_context, 0, &item, &rebuilt);
        ASSERT_NE(nullptr, rebuilt.vertices);
        if (c.discarded) {
            EXPECT_EQ(0u, rebuilt.vertices->offset);  // refilled from the emptied block
        } else {
            EXPECT_EQ(second.vertices, rebuilt.vertices);
        }
        // Clears all blocks, so that the next case starts at offset 0 again.
        Dx9BufferDestroyAll(m_context);
    }

    // A block unused for more than 600 frames goes.
    add(3, 10);
    DdiCmdDrawPart item = {};
    item.geometryId = 3;
    DxBufferGeometry g = {};
    Dx9BufferPrepareGeoset(m_context, 0, &item, &g);
    uint32_t frame = 0;
    uint32_t blocks = 0;
    Dx9BufferTestGetState(m_context, &frame, &blocks);
    // One block for the vertices and one for the indices.
    EXPECT_EQ(2u, blocks);
    // Made at frame 1: the tick of frame 602 is the first that finds it idle for more than 600.
    for (int i = 0; i < 601; ++i)
        Dx9BufferTick(m_context);
    Dx9BufferTestGetState(m_context, &frame, &blocks);
    EXPECT_EQ(2u, blocks);
    Dx9BufferTick(m_context);
    Dx9BufferTestGetState(m_context, &frame, &blocks);
    EXPECT_EQ(0u, blocks);
    // The geometry still points to its record, which has lost its block and must not be drawn
    // from.
    EXPECT_EQ(nullptr, g.vertices->block);
}

TEST_F(Dx9FrameTest, SortedGeosetsRebuildIndicesEveryFrame) {
    Geoset g;
    g.fvf = GR_FVF_POSITION;
    g.vertexCount = 6;
    for (uint32_t i = 0; i < 6; ++i) {
        // The vertices differ only in z, which the plane below turns into their depth.
        float p[3] = {0, 0, float(i)};
        g.vertices.insert(g.vertices.end(), reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + 12);
    }
    g.indices = {0, 1, 2, 3, 4, 5};
    s_core.geosets[7] = g;
    s_core.depthPlane[2] = 1;  // depth = z
    DdiCmdDrawPart item = {};
    item.geometryId = 7;
    // This flag asks for triangles sorted by depth. The order depends on the view, so the indices
    // cannot be kept from one draw to the next.
    item.materialFlags = 0x80000;
    DxBufferGeometry a = {};
    Dx9BufferPrepareGeoset(m_context, 0, &item, &a);
    DxBufferGeometry b = {};
    Dx9BufferPrepareGeoset(m_context, 0, &item, &b);
    EXPECT_EQ(a.vertices, b.vertices);  // vertices kept
    EXPECT_NE(a.indices, b.indices);  // indices rebuilt, dynamic
    // Six vertices counted for each of the two calls, though the vertices were uploaded only once.
    EXPECT_EQ(12u, s_core.counters[GR_COUNTER_VERTICES_HARDWARE_TRANSFORM]);
}

// Groups at or above the device's limit are skinned on the CPU into dynamic ranges that are never
// cached; below it the group stays for the shader and the vertices are cached.
TEST_F(Dx9FrameTest, GeosetsBeyondTheGroupLimitSkinOnTheCpu) {
    // Set by hand, so that the test does not depend on what the adapter offers.
    m_context->skinningMatrixLimit = 4;
    // This bit would force software skinning for every geoset, so it has to be off until the last
    // part.
    m_context->adapter.compatFlags &= ~0x20000u;
    auto add = [](uint32_t id, uint32_t lastGroup) {
        Geoset g;
        g.fvf = GR_FVF_POSITION | GR_FVF_GROUP;
        g.vertexCount = lastGroup + 1;
        // One vertex for each group from 0 to lastGroup, so the highest group in the data is
        // exactly lastGroup. Each vertex is 12 bytes of position followed by the 4-byte group.
        for (uint32_t group = 0; group <= lastGroup; ++group) {
            float p[3] = {float(group), 0, 0};
            g.vertices.insert(g.vertices.end(), reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + 12);
            g.vertices.insert(g.vertices.end(), reinterpret_cast<uint8_t*>(&group),
                              reinterpret_cast<uint8_t*>(&group) + 4);
        }
        g.indices = {0, 1, 2};
        s_core.geosets[id] = g;
    };
    add(20, 4);  // equal to the limit
    add(21, 3);
    s_convertedWithMatrices = 0;
    DdiCmdDrawPart item = {};
    item.geometryId = 20;
    DxBufferGeometry skinned = {};
    Dx9BufferPrepareGeoset(m_context, 0, &item, &skinned);
    ASSERT_NE(nullptr, skinned.vertices);
    EXPECT_EQ(1u, skinned.softwareTransformed);
    EXPECT_EQ(uint32_t(D3DFVF_XYZ), skinned.fvf);
    // The group is gone after skinning, which leaves 12 of the 16 bytes.
    EXPECT_EQ(12u, skinned.vertices->stride);
    // One conversion, and it was given the matrices.
    EXPECT_EQ(1u, s_convertedWithMatrices);
    DxBufferGeometry again = {};
    Dx9BufferPrepareGeoset(m_context, 0, &item, &again);
    EXPECT_NE(skinned.vertices, again.vertices);  // not cached: built for every draw
    EXPECT_EQ(skinned.indices, again.indices);  // the indices are
    // Five vertices, skinned once for each of the two calls.
    EXPECT_EQ(10u, s_core.counters[GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM]);

    item.geometryId = 21;
    DxBufferGeometry hardware = {};
    Dx9BufferPrepareGeoset(m_context, 0, &item, &hardware);
    EXPECT_EQ(0u, hardware.softwareTransformed);
    // The group goes to the shader as the packed last blend value behind the position.
    EXPECT_EQ(uint32_t(D3DFVF_XYZB1 | D3DFVF_LASTBETA_D3DCOLOR), hardware.fvf);
    DxBufferGeometry cached = {};
    Dx9BufferPrepareGeoset(m_context, 0, &item, &cached);
    EXPECT_EQ(hardware.vertices, cached.vertices);

    // Software skinning always under compatibility flag 0x20000.
    Dx9BufferDestroyAll(m_context);
    m_context->adapter.compatFlags |= 0x20000u;
    DxBufferGeometry forced = {};
    Dx9BufferPrepareGeoset(m_context, 0, &item, &forced);
    EXPECT_EQ(1u, forced.softwareTransformed);
    m_context->adapter.compatFlags &= ~0x20000u;
}

TEST_F(Dx9FrameTest, DynasetsFillDynamicRanges) {
    s_core.dynasetFvf = GR_FVF_POSITION | GR_FVF_DIFFUSE | 0x100;
    s_core.dynasetVertices = 10;
    s_core.dynasetIndices = 12;
    DdiCmdDrawPart item = {};
    item.geometryId = 4;
    DxBufferGeometry g = {};
    Dx9BufferPrepareDynaset(m_context, &item, &g);
    EXPECT_EQ(1u, s_core.fills);
    ASSERT_NE(nullptr, g.vertices);
    ASSERT_NE(nullptr, g.indices);
    // 12 bytes of position, 4 of diffuse colour and 8 for one pair of texture coordinates.
    EXPECT_EQ(24u, g.vertices->stride);
    EXPECT_EQ(10u, g.vertexCount);
    EXPECT_EQ(1u, g.softwareTransformed);
    EXPECT_EQ(uint32_t(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), Dx9BufferGetFvf(g.vertices));
    // The draw's stream and indices are set once for the same buffers.
    DxSelectedBuffers selected = {};
    Dx9BufferSetStream(m_context, &selected, g.vertices);
    Dx9BufferSetIndices(m_context, &selected, g.indices);
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    m_context->device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(selected.vertexBuffer, stream);
    EXPECT_EQ(24u, stride);
    // GetStreamSource adds a reference, which is given back here.
    if (stream)
        stream->Release();
    // Unbinds both buffers, so that the device does not go on holding them after the test.
    m_context->device->SetStreamSource(0, nullptr, 0, 0);
    m_context->device->SetIndices(nullptr);
}

TEST(Dx9Buffer, StridesOfFormats) {
    struct Case {
        uint32_t fvf;
        uint32_t stride;
    } cases[] = {{0x1, 12}, {0x5, 24}, {0x109, 24}, {0x7, 28}, {0xF37, 84}, {0x141, 32}, {0x8101, 76}};
    for (const Case& c : cases)
        EXPECT_EQ(c.stride, Dx9BufferStride(c.fvf)) << std::hex << c.fvf;
}

// The depth sort gives std::sort's order: key descending, then the index triple ascending.
TEST(Dx9Buffer, TriangleSortMatchesStdSort) {
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 random(111);
    // The three flags choose the key, as in the lambda below: the smallest depth, the sum of the
    // depths, or the largest.
    for (uint32_t flags : {0x20000u, 0x40000u, 0x80000u}) {
        // No triangles and a single one are the edge cases where nothing moves.
        for (uint32_t triangles : {0u, 1u, 2u, 3u, 17u, 500u}) {
            const uint32_t vertexCount = 40;
            std::vector<float> depths(vertexCount);
            for (float& d : depths)
                d = float(random() % 7);  // few values: many equal keys
            std::vector<uint16_t> indices(triangles * 3);
            for (uint16_t& i : indices)
                i = uint16_t(random() % (vertexCount + 2));  // a few past the vertices
            struct Tri {
                uint16_t v[3];
            };
            // A plain restatement of the key to compare against. An index past the vertices counts
            // as depth 0 and must not read beyond the array.
            auto key = [&](const Tri& t) {
                float d[3];
                for (int k = 0; k < 3; ++k)
                    d[k] = t.v[k] < vertexCount ? depths[t.v[k]] : 0.0f;
                if (flags == 0x20000u)
                    return std::min({d[0], d[1], d[2]});
                if (flags == 0x40000u)
                    return d[0] + d[1] + d[2];
                return std::max({d[0], d[1], d[2]});
            };
            std::vector<Tri> expected(triangles);
            std::memcpy(expected.data(), indices.data(), indices.size() * 2);
            std::sort(expected.begin(), expected.end(), [&](const Tri& a, const Tri& b) {
                if (key(a) != key(b))
                    return key(a) > key(b);
                // Breaks ties by the indices, so that triangles of equal depth have one defined
                // order. Without it the comparison below could fail on a sort that is just as
                // good.
                return std::lexicographical_compare(a.v, a.v + 3, b.v, b.v + 3);
            });
            Dx9SortTrianglesByDepth(indices.data(), uint32_t(indices.size()), depths.data(), vertexCount, flags);
            // Comparing bytes is enough: triangles that are equal in both key and indices are
            // identical.
            EXPECT_EQ(0, std::memcmp(expected.data(), indices.data(), indices.size() * 2))
                << "flags " << flags << " triangles " << triangles;
        }
    }
}

TEST(Dx9Matrix, InvertMatchesAndMirrorsInvert) {
    // The last matrix is singular because its second row is twice its first.
    struct Case {
        float m[16];
        bool singular;
    } cases[] = {
        {{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}, false},
        {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}, false},  // a mirror: determinant -1
        {{0.5f, 0.2f, 0.1f, 0, -0.3f, 0.9f, 0.4f, 0, 0.2f, -0.1f, 1.1f, 0.3f, 4, -2, 7, 1}, false},
        {{1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        float inv[16];
        // MatrixInvert4 works in place, so the original is kept for the product.
        std::memcpy(inv, c.m, sizeof(inv));
        MatrixInvert4(inv);
        for (int r = 0; r < 4; ++r) {
            for (int col = 0; col < 4; ++col) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += c.m[r * 4 + k] * inv[k * 4 + col];
                // For a singular matrix the product has to be zero everywhere, as it is when the
                // inverse comes back as zeros.
                float expected = c.singular ? 0.0f : (r == col ? 1.0f : 0.0f);
                EXPECT_NEAR(expected, sum, 1e-5f) << r << "," << col;
            }
        }
    }
}

// Clip planes through the transposed inverse of a mirrored view keep their plane.
TEST_F(Dx9FrameTest, ClipPlanesForAViewThroughAMirror) {
    // Every adapter record carries the no-clip-planes rule; this test wants the device's planes.
    m_context->adapter.compatFlags &= ~COMPAT_NO_CLIP_PLANES;
    if (!m_context->adapter.userClipPlanes)
        GTEST_SKIP() << "the adapter takes no user clip planes";
    // The command is 32 bytes: 8 of header, two words of 4, and the four floats of the plane,
    // appended below as raw bits.
    std::vector<uint32_t> words = {8 + 8 + 16, DDI_CMD_SET_CLIP_PLANES, 0, 1};
    const float plane[4] = {0, 0, 1, -2};
    const uint32_t* p = reinterpret_cast<const uint32_t*>(plane);
    words.insert(words.end(), p, p + 4);
    ASSERT_EQ(DDI_RESULT_OK, Dx9DdiProcess(DEVICE, uint32_t(words.size() * 4), words.data()));
    // Flips x only and is its own inverse, so a plane facing along z comes through unchanged.
    // Dividing by the determinant without its sign would turn the result round to -1 and 2.
    float mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MatrixInvert4(mirror);
    // Takes the matrix already inverted, together with the view's id, which the context remembers.
    ASSERT_EQ(DDI_RESULT_OK, DxSetClipPlanesForView(m_context, mirror, 9));
    EXPECT_EQ(9u, m_context->clipPlaneViewId);
    float got[4] = {};
    m_context->device->GetClipPlane(0, got);
    EXPECT_EQ(1.0f, got[2]);
    EXPECT_EQ(-2.0f, got[3]);
    // A null matrix stands for no view, and the remembered id becomes invalid.
    ASSERT_EQ(DDI_RESULT_OK, DxSetClipPlanesForView(m_context, nullptr, DDI_INVALID_ID));
    EXPECT_EQ(DDI_INVALID_ID, m_context->clipPlaneViewId);
}

// The inverse against numpy's on random matrices, mirrors among them (negative determinants).
TEST(Dx9Matrix, InvertAgreesWithNumpy) {
    std::mt19937 random(4);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<std::vector<float>> matrices;
    std::ostringstream input;
    // Nine significant digits are enough to carry a float through text without loss.
    input.precision(9);
    for (int n = 0; n < 24; ++n) {
        std::vector<float> m(16);
        for (float& v : m)
            v = value(random);
        // Every third matrix, eight of the 24, is made affine: its last column becomes 0, 0, 0, 1.
        // Negating its first row then turns the sign of the determinant.
        if (n % 3 == 0) {
            m[3] = m[7] = m[11] = 0;  // an affine view ...
            m[15] = 1;
            for (int c = 0; c < 4; ++c)
                m[c] = -m[c];  // ... mirrored
        }
        matrices.push_back(m);
        for (float v : m)
            input << v << " ";
        input << "\n";
    }
    // One matrix a line goes in on standard input. For each, a line comes back with the
    // determinant followed by the 16 elements of the inverse, calculated in double precision.
    LinuxResult numpy = LinuxRun({"python3", "python3-numpy"},
                                 "/usr/bin/python3 -c " +
                                     LinuxQuote("import sys, numpy as np\n"
                                                "for line in sys.stdin:\n"
                                                "    m = np.array(line.split(), dtype=np.float64).reshape(4, 4)\n"
                                                "    print(np.linalg.det(m), ' '.join('%.9g' % v for v in np.linalg.inv(m).ravel()))\n"),
                                 input.str());
    // Shows Python's own error output when the script could not run.
    ASSERT_EQ(0, numpy.exitCode) << numpy.err;
    std::istringstream expected(numpy.out);
    int mirrors = 0;
    for (const std::vector<float>& m : matrices) {
        // The lines come back in the order they were sent, so the two lists are read in step, with
        // the determinant first.
        double det = 0;
        expected >> det;
        mirrors += det < 0;
        float inv[16];
        std::memcpy(inv, m.data(), sizeof(inv));
        MatrixInvert4(inv);
        for (int i = 0; i < 16; ++i) {
            double want = 0;
            expected >> want;
            // The tolerance grows with the element: 0.001 near zero and about 0.05 for an element
            // of 50. A matrix close to singular has a large inverse in which float errors grow as
            // well.
            EXPECT_NEAR(want, inv[i], 1e-3 * (1 + std::fabs(want))) << "det " << det << " element " << i;
        }
    }
    // Makes sure that enough negative determinants were among the 24 should the seed or the way of
    // filling change.
    EXPECT_GE(mirrors, 8);
}
