// The back end on Wine's own Direct3D 9: enumeration against Direct3D itself, and a device created,
// cleared, presented and destroyed through the commands, with a small core behind the callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/os/win32/oslibrary.h"
#include "base/rtl/mem.h"
#include "engine/gr/ddi.h"
#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9int.h"
#include "engine/gr/dx9/dx9texture.h"

namespace {

// Slot 0 of the back end's table is never a device, so the tests create theirs as 1 and send the
// enumeration commands to 0.
const uint32_t DEVICE_ID = 1;

// The core's side of the callbacks: metrics per mode, the current mode and what the back end told.
struct Core {
    uint32_t metrics[GR_MODES][GR_METRICS];
    // True once a metric has been stored for that mode. It tells a metric that was never reported
    // from one reported as 0.
    bool set[GR_MODES][GR_METRICS];
    uint32_t mode;
    // Counts stores that asked for a pending mark and belonged to the mode current at that moment.
    uint32_t pendingMarks;
    uint32_t resets;
    uint32_t counters[GR_COUNTERS];
};

// The callbacks are plain functions that receive no pointer to the core, so its state has to be
// global. StartWindowedCore clears it at the start of each device test.
Core s_core;

// Answers for the current mode alone. A metric stored only for full screen reads as missing while
// windowed, and `value` is then left as it was.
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

void* GetParentWindow(uint32_t) {
    return nullptr;
}

const char* GetTitle(uint32_t) {
    return "Kestravel";
}

// Stores into the named mode even when it is not the current one, since the back end also reports
// full-screen metrics while windowed. The mark is counted only when it is asked for and the mode
// is current, so the condition adds 0 or 1.
void SetModeMetric(uint32_t, uint32_t mode, uint32_t metric, uint32_t value, uint32_t markPending) {
    s_core.metrics[mode][metric] = value;
    s_core.set[mode][metric] = true;
    s_core.pendingMarks += markPending && mode == s_core.mode;
}

void SetMode(uint32_t, uint32_t mode, uint32_t) {
    s_core.mode = mode;
}

void NotifyReset(uint32_t) {
    ++s_core.resets;
}

// Amounts add up from call to call. A test reads the sum since the last StartWindowedCore.
void AddCounter(uint32_t counter, uint32_t amount) {
    s_core.counters[counter] += amount;
}

// Entries not filled here stay null. The texture test adds its own entries to the returned table
// before it sends the create command.
DdiCallbacks Callbacks() {
    DdiCallbacks callbacks = {};
    callbacks.deviceGetMetric = GetMetric;
    callbacks.deviceGetMode = GetMode;
    callbacks.deviceGetParentWindow = GetParentWindow;
    callbacks.deviceGetTitle = GetTitle;
    callbacks.deviceSetModeMetric = SetModeMetric;
    callbacks.deviceSetMode = SetMode;
    callbacks.deviceNotifyReset = NotifyReset;
    callbacks.perfAddCounter = AddCounter;
    return callbacks;
}

// A fresh core whose device runs windowed at 320 x 240.
void StartWindowedCore() {
    // Clearing comes first, because SetModeMetric below records into the same structure and the
    // clear would wipe its values.
    s_core = {};
    s_core.mode = GR_MODE_WINDOWED;
    SetModeMetric(DEVICE_ID, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 320, 0);
    SetModeMetric(DEVICE_ID, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 240, 0);
}

// Takes the command by value, so filling in the header leaves the caller's copy alone and one
// structure can be sent repeatedly. Pointers inside the command still lead to the caller's
// variables, which is how results come back.
template <class Cmd>
int32_t Send(uint32_t deviceId, Cmd cmd, uint32_t type) {
    cmd.hdr = {uint32_t(sizeof(Cmd)), type};
    return Dx9DdiProcess(deviceId, sizeof(Cmd), &cmd);
}

// For commands that carry nothing beyond the header.
int32_t SendBare(uint32_t deviceId, uint32_t type) {
    DdiCmdHeader header = {DDI_CMD_HEADER_BYTES, type};
    return Dx9DdiProcess(deviceId, sizeof(header), &header);
}

// Goes to device 0 and returns the raw result. `capacity` counts characters of `name`, which may
// be null when it is 0.
int32_t EnumAdapter(uint32_t adapter, wchar_t* name, uint32_t capacity) {
    DdiCmdEnumAdapters cmd = {};
    cmd.adapter = adapter;
    cmd.capacity = capacity;
    cmd.name = name;
    return Send(0, cmd, DDI_CMD_ENUM_ADAPTERS);
}

// Wine's Direct3D asked directly, beside the back end.
struct Probe {
    // Initialised before the constructor body runs, which needs the module to look up the creation
    // function. When the function is not found `d3d` stays null, and the test stops at its first
    // assertion.
    HMODULE module = OsLoadSystemLibrary(L"d3d9.dll");
    IDirect3D9* d3d = nullptr;

    Probe() {
        typedef IDirect3D9*(WINAPI * CreateProc)(UINT);
        CreateProc create = OsGetProc<CreateProc>(module, "Direct3DCreate9");
        d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    }
    ~Probe() {
        // The object's code lives in the library, so it has to be released before the library is
        // unloaded.
        if (d3d)
            d3d->Release();
        if (module)
            FreeLibrary(module);
    }
};

std::wstring Widen(const char* text) {
    wchar_t wide[MAX_DEVICE_IDENTIFIER_STRING];
    // A length of -1 converts the terminator too, so `wide` ends properly and can become a string.
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_DEVICE_IDENTIFIER_STRING);
    return wide;
}

}  // namespace

TEST(Dx9Enum, AdaptersAndModesMatchDirect3D) {
    Probe probe;
    ASSERT_NE(nullptr, probe.d3d);
    UINT adapters = probe.d3d->GetAdapterCount();
    ASSERT_GT(adapters, 0u);
    for (UINT i = 0; i < adapters; ++i) {
        D3DADAPTER_IDENTIFIER9 identifier;
        ASSERT_EQ(D3D_OK, probe.d3d->GetAdapterIdentifier(i, 0, &identifier));
        wchar_t name[MAX_DEVICE_IDENTIFIER_STRING] = {};
        ASSERT_EQ(DDI_RESULT_OK, EnumAdapter(i, name, MAX_DEVICE_IDENTIFIER_STRING));
        EXPECT_EQ(Widen(identifier.Description), name);

        // Mode indices count within one format. Both sides can agree index by index only if the
        // back end enumerates X8R8G8B8 as well.
        UINT modes = probe.d3d->GetAdapterModeCount(i, D3DFMT_X8R8G8B8);
        ASSERT_GT(modes, 0u);
        DdiCmdEnumModes cmd = {};
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t colorBits = 0;
        uint32_t refreshRate = 0;
        cmd.adapter = i;
        // The command holds the addresses of these four variables, so setting them once serves all
        // sends in the loop.
        cmd.width = &width;
        cmd.height = &height;
        cmd.colorBits = &colorBits;
        cmd.refreshRate = &refreshRate;
        for (cmd.mode = 0; cmd.mode < modes; ++cmd.mode) {
            D3DDISPLAYMODE expected;
            ASSERT_EQ(D3D_OK, probe.d3d->EnumAdapterModes(i, D3DFMT_X8R8G8B8, cmd.mode, &expected));
            ASSERT_EQ(DDI_RESULT_OK, Send(0, cmd, DDI_CMD_ENUM_MODES));
            EXPECT_EQ(expected.Width, width) << "mode " << cmd.mode;
            EXPECT_EQ(expected.Height, height) << "mode " << cmd.mode;
            EXPECT_EQ(expected.RefreshRate, refreshRate) << "mode " << cmd.mode;
            // X8R8G8B8 takes 32 bits, but only 8 + 8 + 8 of them are colour.
            EXPECT_EQ(24u, colorBits) << "mode " << cmd.mode;
        }
        // The loop left `cmd.mode` equal to the mode count, the first index past the end.
        EXPECT_EQ(DDI_RESULT_OUT_OF_RANGE, Send(0, cmd, DDI_CMD_ENUM_MODES));
    }
    // Filled with a letter so that a written terminator shows. With a capacity of 4 at most three
    // characters of the name fit before it.
    wchar_t tiny[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(DDI_RESULT_OK, EnumAdapter(0, tiny, 4));
    EXPECT_EQ(0, tiny[3]);  // truncated and terminated
    tiny[0] = L'x';
    EXPECT_EQ(DDI_RESULT_OK, EnumAdapter(0, tiny, 0));
    EXPECT_EQ(L'x', tiny[0]);  // a buffer of no capacity is not written
    EXPECT_EQ(DDI_RESULT_OK, EnumAdapter(0, nullptr, 0));
    // Valid adapters run from 0 to `adapters` - 1, so the count itself is the first bad index.
    EXPECT_EQ(DDI_RESULT_NO_DEVICE, EnumAdapter(adapters, nullptr, 0));
}

// Scales into a separate array and onto the source itself, so an implementation that overwrites a
// float before reading it is caught. The last case overflows: 1e30 times 1e10 is 1e40, beyond the
// largest float of about 3.4e38, and gives infinity without disturbing the other three.
TEST(Dx9Vec4, ScaleMultipliesEachOfTheFourFloats) {
    struct {
        float source[4];
        float factor;
        float expected[4];
    } const CASES[] = {
        {{1, -2, 0.5f, 4}, 2, {2, -4, 1, 8}},
        {{1, 2, 3, 4}, -0.5f, {-0.5f, -1, -1.5f, -2}},
        {{3, -5, 7, 9}, 0, {0, 0, 0, 0}},
        {{1e30f, 3, 0, -1}, 1e10f, {INFINITY, 3e10f, 0, -1e10f}},
    };
    for (const auto& c : CASES) {
        float scaled[4] = {-1, -1, -1, -1};
        Vec4Scale(scaled, c.source, c.factor);
        float inPlace[4];
        std::memcpy(inPlace, c.source, sizeof(inPlace));
        Vec4Scale(inPlace, inPlace, c.factor);
        for (int i = 0; i < 4; ++i) {
            // Exact comparison also accepts a negative zero, which -5 times 0 yields, because it
            // equals 0.
            EXPECT_EQ(c.expected[i], scaled[i]) << "factor " << c.factor << ", float " << i;
            EXPECT_EQ(c.expected[i], inPlace[i]) << "factor " << c.factor << ", float " << i;
        }
    }
}

// One device is taken through its whole life, and the steps build on each other: the window and
// device pointers fetched early are used until the destroy command, and the counters run on from
// the fresh core.
TEST(Dx9Device, CreatesClearsPresentsAndDestroys) {
    StartWindowedCore();
    // Gives the window a position of its own, different from the one the WM_MOVE message brings
    // later.
    SetModeMetric(DEVICE_ID, GR_MODE_WINDOWED, GR_METRIC_WINDOW_X, 40, 0);
    SetModeMetric(DEVICE_ID, GR_MODE_WINDOWED, GR_METRIC_WINDOW_Y, 60, 0);
    DdiCallbacks callbacks = Callbacks();
    DdiCmdCreateDevice create = {};
    create.callbacks = &callbacks;
    ASSERT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, create, DDI_CMD_CREATE_DEVICE));
    DdiCmdSetSettings settings = {};
    // Sets all bits but bit 19, giving 0xFFF7FFFF.
    settings.settings = 0xFFFFFFFF & ~0x80000u;
    ASSERT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, settings, DDI_CMD_SET_SETTINGS));

    HWND window = Dx9TestGetWindow(DEVICE_ID);
    ASSERT_NE(nullptr, window);
    char className[64] = {};
    GetClassNameA(window, className, sizeof(className));
    EXPECT_STREQ("Tulvanic_Dx_Window_Class", className);
    EXPECT_TRUE(IsWindowVisible(window));
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height. The
    // core's metrics have to agree with the size the window really has.
    RECT client;
    GetClientRect(window, &client);
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_TRUE(GetMetric(DEVICE_ID, GR_METRIC_WIDTH, &width));
    EXPECT_TRUE(GetMetric(DEVICE_ID, GR_METRIC_HEIGHT, &height));
    EXPECT_EQ(uint32_t(client.right), width);
    EXPECT_EQ(uint32_t(client.bottom), height);
    // Metrics of both modes have to be reported, although the device runs windowed.
    EXPECT_TRUE(s_core.set[GR_MODE_FULLSCREEN][GR_METRIC_VIDEO_MEMORY]);
    EXPECT_TRUE(s_core.set[GR_MODE_WINDOWED][GR_METRIC_CAPS]);

    // The window answers the system itself: close does nothing, a minimised size changes nothing, a
    // move is a pending position.
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    uint32_t marks = s_core.pendingMarks;
    // Carries a size of 10 x 10 that would show up as a new mark if it were taken.
    SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(10, 10));
    EXPECT_EQ(marks, s_core.pendingMarks);
    // The low word is x and the high word y, so the position is 52, 73. The core had x as 40 until
    // now.
    SendMessageW(window, WM_MOVE, 0, MAKELPARAM(52, 73));
    uint32_t x = 0;
    EXPECT_TRUE(GetMetric(DEVICE_ID, GR_METRIC_WINDOW_X, &x));
    EXPECT_EQ(52u, x);
    EXPECT_GT(s_core.pendingMarks, marks);

    // A value the back end is expected to replace, so that a write can be told from none.
    uint32_t flag = 7;
    wchar_t vendor[4] = {L'x', L'x', L'x', L'x'};
    DdiCmdGetAdapterInfo info = {};
    info.flag = &flag;
    info.buffer = vendor;
    EXPECT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, info, DDI_CMD_GET_ADAPTER_INFO));
    EXPECT_NE(7u, flag);
    EXPECT_EQ(L'x', vendor[0]);  // no capacity, nothing written
    info.capacity = 4;
    EXPECT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, info, DDI_CMD_GET_ADAPTER_INFO));
    // Either there is no name and the first character ends it, or a longer one was cut to three
    // characters and a terminator.
    EXPECT_TRUE(vendor[0] == 0 || vendor[3] == 0);

    // A plane count beyond what the command holds reads no further than the command: the block
    // ends where an inaccessible page begins.
    MemTestUseGuardPages(true);
    // Four words come first, then room for two planes of four floats each: 48 bytes in all.
    const uint32_t clipBytes = 16 + 2 * 16;
    uint32_t* clip = static_cast<uint32_t*>(MemAlloc(clipBytes, MEM_ZERO, __FILE__, __LINE__));
    clip[0] = clipBytes;
    clip[1] = DDI_CMD_SET_CLIP_PLANES;
    clip[2] = 1;
    // 1000 planes would take 16000 bytes where only 32 follow, so a loop that believed this count
    // would run into the guard page.
    clip[3] = 1000;
    EXPECT_EQ(DDI_RESULT_OK, Dx9DdiProcess(DEVICE_ID, clipBytes, clip));
    MemFree(clip);
    MemTestUseGuardPages(false);

    // The pointer is borrowed from the context: no reference was added, so the test does not
    // release it.
    IDirect3DDevice9* device = Dx9TestGetDevice(DEVICE_ID);
    ASSERT_NE(nullptr, device);
    DdiCmdClear clear = {};
    clear.flags = 1 | 2;
    clear.color = 0xFF336699;
    EXPECT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, clear, DDI_CMD_CLEAR));
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    // A back buffer cannot normally be locked. Its pixels are copied to a system memory surface,
    // which GetRenderTargetData requires to have the same size and format.
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                          &copy, nullptr));
    ASSERT_EQ(D3D_OK, device->GetRenderTargetData(backBuffer, copy));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    const uint32_t* row = static_cast<const uint32_t*>(locked.pBits);
    // The top byte is masked off because the format may leave it undefined. 0xFF336699 becomes
    // 0x336699. Both ends of the row are checked to see that the clear spans the width.
    EXPECT_EQ(0x336699u, row[0] & 0xFFFFFF);
    EXPECT_EQ(0x336699u, row[desc.Width - 1] & 0xFFFFFF);
    copy->UnlockRect();
    copy->Release();
    // Direct3D 9 refuses a Reset while a back buffer is still referenced, and the reset command
    // follows later in this test.
    backBuffer->Release();

    // Formats Direct3D's FVF words cannot hold go through a declaration, the others through SetFVF.
    Dx9TestSetVertexFormat(DEVICE_ID, GR_FVF_POSITION | GR_FVF_DIFFUSE | 0x100);
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), fvf);
    Dx9TestSetVertexFormat(DEVICE_ID, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TANGENT | 0x200);
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(D3D_OK, device->GetVertexDeclaration(&decl));
    // One more than the longest declaration, for the end marker that GetDeclaration also writes.
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
    UINT count = MAXD3DDECLLENGTH + 1;
    ASSERT_EQ(D3D_OK, decl->GetDeclaration(elements, &count));
    decl->Release();
    // Offsets are the running sum of the sizes before: position 12 bytes, group indices 4 packed
    // as a colour, normal 12, tangent 12, then two coordinate pairs of 8. That gives 0, 12, 16,
    // 28, 40 and 48.
    struct {
        WORD offset;
        BYTE type;
        BYTE usage;
        BYTE index;
    } const EXPECTED[] = {
        {0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},  {12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0},
        {16, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},   {28, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0},
        {40, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}, {48, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1},
    };
    // The count includes the end marker, which is recognised by its stream of 0xFF.
    ASSERT_EQ(std::size(EXPECTED) + 1, count);
    for (size_t i = 0; i < std::size(EXPECTED); ++i) {
        EXPECT_EQ(EXPECTED[i].offset, elements[i].Offset) << i;
        EXPECT_EQ(EXPECTED[i].type, elements[i].Type) << i;
        EXPECT_EQ(EXPECTED[i].usage, elements[i].Usage) << i;
        EXPECT_EQ(EXPECTED[i].index, elements[i].UsageIndex) << i;
    }
    EXPECT_EQ(0xFF, elements[count - 1].Stream);

    // The present hook runs for a presented frame alone.
    static uint32_t s_presented;
    s_presented = 0;
    Dx9TestSetPresentHook([] { ++s_presented; });
    DdiCmdEndFrame endFrame = {};
    endFrame.skipPresenting = 1;
    EXPECT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, endFrame, DDI_CMD_END_FRAME));
    EXPECT_EQ(0u, s_presented);
    endFrame.skipPresenting = 0;
    EXPECT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, endFrame, DDI_CMD_END_FRAME));
    EXPECT_EQ(1u, s_presented);
    // Removed so that later frames, also those of other tests, no longer count here.
    Dx9TestSetPresentHook(nullptr);
    EXPECT_GT(s_core.counters[GR_COUNTER_VIDMEM_TOTAL], 0u);
    EXPECT_EQ(DDI_RESULT_OK, SendBare(DEVICE_ID, DDI_CMD_RESET_DEVICE));
    // The count started at 0 with the fresh core, so 1 also means that creating the device sent no
    // such notice.
    EXPECT_EQ(1u, s_core.resets);

    EXPECT_EQ(DDI_RESULT_OK, SendBare(DEVICE_ID, DDI_CMD_DESTROY_DEVICE));
    EXPECT_FALSE(IsWindow(window));
    // The table entry went with the device, so the lookup finds no context and yields null.
    EXPECT_EQ(nullptr, Dx9TestGetDevice(DEVICE_ID));

    // With no device left, the back end is no longer tied to this thread.
    int32_t result = -1;
    // Dx9DdiProcess asserts that it is called on the thread it is tied to. Destroying the last
    // device cleared that tie, so a second thread may call now. Joining before `result` is read
    // keeps the two threads apart.
    std::thread other([&result] { result = EnumAdapter(0, nullptr, 0); });
    other.join();
    EXPECT_EQ(DDI_RESULT_OK, result);
}

namespace {

// The core's textures: id 6 a 4 x 4 ARGB 8888, id 7 an 8 x 4 ARGB 8888 of 4 levels, every other
// an 8 x 8 DXT1 of 2 levels whose blocks are numbered bytes.
uint8_t TextureBlock(uint32_t id, uint32_t level, uint32_t block, uint32_t byte) {
    // The sum wraps at 256. For id 35 level 0 starts at 1085, which is 61, and its 32 bytes run up
    // to 92; level 1 starts at 78. Swapped blocks or levels therefore show as wrong bytes.
    return uint8_t(id * 31 + level * 17 + block * 8 + byte);
}

// Ids in the order the back end announced them, which the test compares as well.
std::vector<uint32_t> s_created;

uint32_t TextureGetType(uint32_t) { return 0; }

void TextureGetDesc(uint32_t id, uint32_t dims[2], uint32_t* levels, uint32_t* flags) {
    dims[0] = id == 6 ? 4 : 8;
    dims[1] = id == 6 || id == 7 ? 4 : 8;
    *levels = id == 6 ? 1 : id == 7 ? 4 : 2;
    *flags = 0;
}

// Lists candidates in order of preference. Past the end it returns false with format 23 and 0
// bits; 23 is also the length of `bitCounts`, so the table must not be indexed with it. For DXT1,
// format 15, the table gives 4 bits per pixel.
uint32_t TextureGetFormat(uint32_t id, uint32_t index, uint32_t* format, uint32_t* bits) {
    const uint32_t dxt[] = {15, 17, 3, 2, 0}, argb[] = {0, 2};
    const uint32_t* list = id == 6 || id == 7 ? argb : dxt;
    uint32_t count = id == 6 || id == 7 ? 2 : 5;
    const uint32_t bitCounts[23] = {32, 32, 16, 16, 24, 16, 16, 32, 16, 8, 8, 8, 8, 8, 16, 4, 8, 8, 8, 8, 4, 8, 8};
    *format = index < count ? list[index] : 23;
    *bits = index < count ? bitCounts[*format] : 0;
    return index < count;
}

void TextureBltLevel(uint32_t id, void* dest, uint32_t format, uint32_t pitch, uint32_t level) {
    uint8_t* out = static_cast<uint8_t*>(dest);
    // For other formats only the first row is filled. The test looks at their skip values and not
    // at their pixels.
    if (format != 15) {
        std::memset(out, 0x5A, pitch);
        return;
    }
    // Blocks along one side: 8 pixels make two blocks of 4, and the 4 x 4 level below makes one.
    // `pitch` is the distance between rows of blocks, so the last block of level 0 starts at
    // `pitch` + 8.
    uint32_t blocks = level ? 1 : 2;
    for (uint32_t row = 0; row < blocks; ++row)
        for (uint32_t b = 0; b < blocks; ++b)
            for (uint32_t i = 0; i < 8; ++i)
                out[row * pitch + b * 8 + i] = TextureBlock(id, level, row * blocks + b, i);
}

void IdCreated(uint32_t, uint32_t type, uint32_t id) {
    if (type == DDI_TYPE_TEXTURE)
        s_created.push_back(id);
}

void TransferDone(uint32_t) {}

// Builds the command as size, type, word count and then the words. Two words make 12 + 8 = 20
// bytes, the same as the five elements passed on, so the walk ends after one step.
int32_t UpdateTextures(std::initializer_list<uint32_t> words) {
    std::vector<uint32_t> cmd = {uint32_t(12 + 4 * words.size()), DDI_CMD_TEXTURE_UPDATE, uint32_t(words.size())};
    cmd.insert(cmd.end(), words);
    return Dx9DdiProcess(DEVICE_ID, uint32_t(4 * cmd.size()), cmd.data());
}

}  // namespace

// Textures reach Direct3D in the first format of the core's candidates the device takes, filled
// with the core's blocks: a DXT1 texture becomes a managed DXT1 texture whose locked bytes are the
// core's blocks.
TEST(Dx9Texture, UpdatesMakeManagedTexturesOfTheCoresBlocks) {
    StartWindowedCore();
    DdiCallbacks callbacks = Callbacks();
    // All entries have to be in place before the create command, because the back end takes its
    // copy of the table then.
    callbacks.textureGetType = TextureGetType;
    callbacks.textureGetDesc = TextureGetDesc;
    callbacks.textureGetFormat = TextureGetFormat;
    callbacks.textureBltLevel = TextureBltLevel;
    callbacks.textureTransferDone = TransferDone;
    callbacks.idNotifyCreated = IdCreated;
    DdiCmdCreateDevice create = {};
    create.callbacks = &callbacks;
    ASSERT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, create, DDI_CMD_CREATE_DEVICE));
    DdiCmdSetSettings settings = {};
    settings.settings = 0xFFFFFFFF & ~0x80000u;
    ASSERT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, settings, DDI_CMD_SET_SETTINGS));
    DxDeviceContext* context = Dx9TestGetContext(DEVICE_ID);
    ASSERT_NE(nullptr, context);

    // Word 0x80000001 makes id 31, then id 0.
    s_created.clear();
    // Bit b of word w stands for id 32 * w + b. The second word, 0x8, has bit 3 set and so names
    // id 35. Within a word the higher bit comes first.
    ASSERT_EQ(DDI_RESULT_OK, UpdateTextures({0x80000001u, 0x8u}));
    EXPECT_EQ((std::vector<uint32_t>{31, 0, 35}), s_created);
    DxTextureInfo info = Dx9TextureTestGetInfo(context, 35);
    ASSERT_TRUE(info.exists);
    ASSERT_NE(nullptr, info.texture);
    // Format 15 is the first candidate for this id, so the device took it without falling back.
    EXPECT_EQ(15u, info.format);
    ASSERT_EQ(D3DRTYPE_TEXTURE, info.texture->GetType());
    IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(info.texture);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, texture->GetLevelDesc(0, &desc));
    EXPECT_EQ(D3DFMT_DXT1, desc.Format);
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
    EXPECT_EQ(2u, texture->GetLevelCount());
    for (uint32_t level = 0; level < 2; ++level) {
        D3DLOCKED_RECT lock;
        ASSERT_EQ(D3D_OK, texture->LockRect(level, &lock, nullptr, D3DLOCK_READONLY));
        uint32_t blocks = level ? 1 : 2;
        const uint8_t* bytes = static_cast<const uint8_t*>(lock.pBits);
        for (uint32_t row = 0; row < blocks; ++row)
            for (uint32_t b = 0; b < blocks; ++b)
                for (uint32_t i = 0; i < 8; ++i)
                    ASSERT_EQ(TextureBlock(35, level, row * blocks + b, i), bytes[row * lock.Pitch + b * 8 + i])
                        << level << " " << b << " " << i;
        texture->UnlockRect(level);
    }
    // Estimates: one level 8 x 8 DXT1 is 32 bytes, with its chain 42.
    EXPECT_EQ(42u, info.bytes);

    // A global skip of 5 leaves a 4 x 4 texture alone and gives an 8 x 4 one of 4 levels 3.
    UpdateTextures({(1u << 6) | (1u << 7)});
    // The skip is limited to one less than the level count so that a level remains: 1 level allows
    // 0, and 4 levels allow 3.
    Dx9TextureSetSkip(context, 5);
    EXPECT_EQ(0u, Dx9TextureTestGetInfo(context, 6).skip);
    EXPECT_EQ(3u, Dx9TextureTestGetInfo(context, 7).skip);
    Dx9TextureSetSkip(context, 0);
    EXPECT_EQ(0u, Dx9TextureTestGetInfo(context, 7).skip);

    // Binding twice in a frame keeps the smaller detail value.
    const uint32_t first[2] = {35, 6}, second[1] = {6}, third[1] = {35};
    // Id 35 is bound at 2.0 and later at 0.5, with a bind of id 6 alone in between.
    Dx9BindTextures(context, 2, first, 2.0f);
    Dx9BindTextures(context, 1, second, 1.0f);
    Dx9BindTextures(context, 1, third, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, Dx9TextureTestGetInfo(context, 35).detail);
    Dx9UnbindTextures(context);

    // Releasing: the record goes; an id without one changes nothing.
    DdiCmdRelease release = {};
    release.type = DDI_TYPE_TEXTURE;
    release.id = 35;
    EXPECT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, release, DDI_CMD_RELEASE));
    EXPECT_FALSE(Dx9TextureTestGetInfo(context, 35).exists);
    // No update named this id, so it has no record.
    release.id = 1000;
    EXPECT_EQ(DDI_RESULT_OK, Send(DEVICE_ID, release, DDI_CMD_RELEASE));
    // Empties the table again, so a later test can create device 1 anew.
    EXPECT_EQ(DDI_RESULT_OK, SendBare(DEVICE_ID, DDI_CMD_DESTROY_DEVICE));
}

TEST(Dx9Texture, VideoMemoryEstimates) {
    // With more than one level the skip drops that many top levels and the rest counts a third
    // extra: 256 x 256 at 32 bits with skip 2 is 64 * 64 * 4 = 16384, and with the third 21845. A
    // single level ignores the skip. Less than one byte rounds to 0.
    const struct {
        uint32_t width, height, bits, levels, skip, bytes;
    } cases[] = {
        {256, 256, 32, 1, 0, 262144}, {256, 256, 32, 9, 0, 349525}, {256, 256, 32, 1, 3, 262144},
        {256, 256, 32, 9, 2, 21845},  {8, 8, 4, 2, 0, 42},          {1, 1, 4, 9, 8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, Dx9TextureCalcBytes(c.width, c.height, c.bits, c.levels, c.skip)) << c.width << " " << c.levels;
    D3DSURFACE_DESC desc = {};
    desc.Format = D3DFMT_X8R8G8B8;
    desc.Width = 640;
    desc.Height = 480;
    EXPECT_EQ(640u * 480 * 4, Dx9SurfaceCalcBytes(desc));
    desc.Format = D3DFMT_D24S8;
    // The depth format contributes nothing to the surface estimate.
    EXPECT_EQ(0u, Dx9SurfaceCalcBytes(desc));
}
