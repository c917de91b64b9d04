// The drawing tests' device and its call counting of dx9fixture_test.h, and the check that no
// device a test of this program made outlives the tests.
#include "engine/gr/dx9/dx9fixture_test.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gr/dx9/dx9.h"
#include "testkit/ending.h"

namespace {

// The tests of this program make their devices through the back end's commands, with no graphics
// core to count them.
const bool s_devicesChecked = (TestCheckNoneOutlive("Direct3D devices", Dx9TestDeviceCount), true);

// Stands in for the graphics core: the callbacks read and write it, and TestDeviceStop clears it
// for the next test.
TestCore s_core;
std::vector<TestDeviceCall> s_calls;
// Set together with s_originalTable while the hooks are in place, and null otherwise.
IDirect3DDevice9* s_device;
void** s_originalTable;
// The patched method table. It is static because the device points at it for as long as counting
// is on.
void* s_table[128];

// Answers false, leaving `*value` alone, for a metric out of range or never set. Only the windowed
// table is read, in line with GetMode.
bool GetMetric(uint32_t, uint32_t metric, uint32_t* value) {
    if (metric >= GR_METRICS || !s_core.set[GR_MODE_WINDOWED][metric])
        return false;
    *value = s_core.metrics[GR_MODE_WINDOWED][metric];
    return true;
}

bool GetMode(uint32_t, uint32_t* mode) {
    *mode = GR_MODE_WINDOWED;
    return true;
}

void* GetParentWindow(uint32_t) {
    return nullptr;
}

const char* GetTitle(uint32_t) {
    return "Kestravel";
}

// Marks the metric as set, without which GetMetric would refuse it. Mode and metric must lie
// within the tables, as neither is checked here.
void SetModeMetric(uint32_t, uint32_t mode, uint32_t metric, uint32_t value, uint32_t) {
    s_core.metrics[mode][metric] = value;
    s_core.set[mode][metric] = true;
}

void SetMode(uint32_t, uint32_t, uint32_t) {}

void NotifyReset(uint32_t) {}

void AddCounter(uint32_t counter, uint32_t amount) {
    // Counters beyond the table are dropped, so they cannot write past it.
    if (counter < GR_COUNTERS)
        s_core.counters[counter] += amount;
}

void IdCreated(uint32_t, uint32_t, uint32_t) {}

// Material constants by name: "myWave" is 0, any other name 1.
uint32_t ConstGet(const char* name, uint32_t) {
    // strcmp gives 0 on a match, hence the reversed order of the two results.
    return strcmp(name, "myWave") ? 1 : 0;
}

const char* ConstName(uint32_t id) {
    return id == 0 ? "myWave" : id == 1 ? "other" : "";
}

// The slot of a virtual method in the method table (the Itanium ABI keeps 1 + its byte offset in
// a pointer to a virtual member).
template <class Method>
uint32_t SlotOf(Method method) {
    // Only the first word of the member pointer is copied; the second holds an adjustment of the
    // object pointer. With 8-byte pointers, slot 57 is stored as 57 * 8 + 1 = 457, and (457 - 1) /
    // 8 gives 57 again.
    uintptr_t raw;
    memcpy(&raw, &method, sizeof(raw));
    return uint32_t((raw - 1) / sizeof(void*));
}

// A COM method is called like a plain function with the object as first argument, so these types
// fit both the original entries and the hooks.
typedef HRESULT(STDMETHODCALLTYPE* SetRenderStateProc)(IDirect3DDevice9*, D3DRENDERSTATETYPE, DWORD);
typedef HRESULT(STDMETHODCALLTYPE* SetSamplerStateProc)(IDirect3DDevice9*, DWORD, D3DSAMPLERSTATETYPE, DWORD);
typedef HRESULT(STDMETHODCALLTYPE* SetStageStateProc)(IDirect3DDevice9*, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD);
typedef HRESULT(STDMETHODCALLTYPE* SetConstProc)(IDirect3DDevice9*, UINT, const float*, UINT);
typedef HRESULT(STDMETHODCALLTYPE* SetVsProc)(IDirect3DDevice9*, IDirect3DVertexShader9*);
typedef HRESULT(STDMETHODCALLTYPE* SetPsProc)(IDirect3DDevice9*, IDirect3DPixelShader9*);
typedef HRESULT(STDMETHODCALLTYPE* DrawProc)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT);
typedef HRESULT(STDMETHODCALLTYPE* DrawIndexedProc)(IDirect3DDevice9*, D3DPRIMITIVETYPE, INT, UINT, UINT, UINT,
                                                    UINT);

// Goes through the saved table and not through the device: a normal call on the device would land
// in the hook again, without end.
template <class Proc>
Proc Forward(uint32_t slot) {
    return reinterpret_cast<Proc>(s_originalTable[slot]);
}

// Filled in by TestCountCalls before the patched table goes live, since every hook needs its slot
// to forward.
uint32_t s_slotRender, s_slotSampler, s_slotStage, s_slotVsConst, s_slotPsConst, s_slotVs, s_slotPs, s_slotDraw,
    s_slotDrawIndexed;

// Like the other hooks, records first and then forwards, so s_calls keeps the order of calls and
// includes failed ones. The caller gets the device's own result.
HRESULT STDMETHODCALLTYPE HookRender(IDirect3DDevice9* self, D3DRENDERSTATETYPE state, DWORD value) {
    s_calls.push_back({TestDeviceCall::RENDER, 0, uint32_t(state), uint32_t(value)});
    return Forward<SetRenderStateProc>(s_slotRender)(self, state, value);
}

HRESULT STDMETHODCALLTYPE HookSampler(IDirect3DDevice9* self, DWORD stage, D3DSAMPLERSTATETYPE state, DWORD value) {
    s_calls.push_back({TestDeviceCall::SAMPLER, uint32_t(stage), uint32_t(state), uint32_t(value)});
    return Forward<SetSamplerStateProc>(s_slotSampler)(self, stage, state, value);
}

HRESULT STDMETHODCALLTYPE HookStage(IDirect3DDevice9* self, DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                    DWORD value) {
    s_calls.push_back({TestDeviceCall::STAGE, uint32_t(stage), uint32_t(state), uint32_t(value)});
    return Forward<SetStageStateProc>(s_slotStage)(self, stage, state, value);
}

// Keeps the first register and the register count; the values themselves are not recorded.
HRESULT STDMETHODCALLTYPE HookVsConst(IDirect3DDevice9* self, UINT reg, const float* data, UINT count) {
    s_calls.push_back({TestDeviceCall::VS_CONST, reg, count, 0});
    return Forward<SetConstProc>(s_slotVsConst)(self, reg, data, count);
}

HRESULT STDMETHODCALLTYPE HookPsConst(IDirect3DDevice9* self, UINT reg, const float* data, UINT count) {
    s_calls.push_back({TestDeviceCall::PS_CONST, reg, count, 0});
    return Forward<SetConstProc>(s_slotPsConst)(self, reg, data, count);
}

// Records just whether a shader was set (1) or unset (0), not which one.
HRESULT STDMETHODCALLTYPE HookVs(IDirect3DDevice9* self, IDirect3DVertexShader9* shader) {
    s_calls.push_back({TestDeviceCall::VERTEX_SHADER, 0, 0, shader ? 1u : 0u});
    return Forward<SetVsProc>(s_slotVs)(self, shader);
}

HRESULT STDMETHODCALLTYPE HookPs(IDirect3DDevice9* self, IDirect3DPixelShader9* shader) {
    s_calls.push_back({TestDeviceCall::PIXEL_SHADER, 0, 0, shader ? 1u : 0u});
    return Forward<SetPsProc>(s_slotPs)(self, shader);
}

HRESULT STDMETHODCALLTYPE HookDraw(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, UINT start, UINT count) {
    s_calls.push_back({TestDeviceCall::DRAW, start, count, 0});
    return Forward<DrawProc>(s_slotDraw)(self, type, start, count);
}

// Shares the DRAW kind with HookDraw; the last word tells them apart, 1 for indexed and 0 for
// plain draws.
HRESULT STDMETHODCALLTYPE HookDrawIndexed(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, INT base, UINT minIndex,
                                          UINT vertices, UINT start, UINT count) {
    s_calls.push_back({TestDeviceCall::DRAW, start, count, 1});
    return Forward<DrawIndexedProc>(s_slotDrawIndexed)(self, type, base, minIndex, vertices, start, count);
}

// Gives the device its own table back. Without an installed hook it changes nothing on the device,
// so callers need not check first.
void Uninstall() {
    if (s_device && s_originalTable)
        *reinterpret_cast<void***>(s_device) = s_originalTable;
    s_device = nullptr;
    s_originalTable = nullptr;
}

}  // namespace

TestCore& TestCoreGet() {
    return s_core;
}

DdiCallbacks TestCoreCallbacks() {
    // Zeroed first, so any callback not set below is null until the test supplies it.
    DdiCallbacks callbacks = {};
    callbacks.deviceGetMetric = GetMetric;
    callbacks.deviceGetMode = GetMode;
    callbacks.deviceGetParentWindow = GetParentWindow;
    callbacks.deviceGetTitle = GetTitle;
    callbacks.deviceSetModeMetric = SetModeMetric;
    callbacks.deviceSetMode = SetMode;
    callbacks.deviceNotifyReset = NotifyReset;
    callbacks.perfAddCounter = AddCounter;
    callbacks.idNotifyCreated = IdCreated;
    callbacks.materialConstGet = ConstGet;
    callbacks.materialConstName = ConstName;
    return callbacks;
}

DxDeviceContext* TestDeviceStart(const DdiCallbacks& callbacks, uint32_t width, uint32_t height) {
    // Static because the create command carries only a pointer, and the back end may go on using
    // the callbacks after this function returns.
    static DdiCallbacks s_callbacks;
    s_callbacks = callbacks;
    // The size must be known before the create command, because GetMetric reports unset metrics as
    // missing.
    SetModeMetric(TEST_DEVICE_ID, GR_MODE_WINDOWED, GR_METRIC_WIDTH, width, 0);
    SetModeMetric(TEST_DEVICE_ID, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, height, 0);
    DdiCmdCreateDevice create = {};
    create.hdr = {sizeof(create), DDI_CMD_CREATE_DEVICE};
    create.callbacks = &s_callbacks;
    if (Dx9DdiProcess(TEST_DEVICE_ID, sizeof(create), &create) != DDI_RESULT_OK)
        return nullptr;
    DdiCmdSetSettings settings = {};
    settings.hdr = {sizeof(settings), DDI_CMD_SET_SETTINGS};
    settings.settings = 0xFFFFFFFF & ~0x80000u;
    // A failure here leaves the created device in place, so the test still has to call
    // TestDeviceStop.
    if (Dx9DdiProcess(TEST_DEVICE_ID, sizeof(settings), &settings) != DDI_RESULT_OK)
        return nullptr;
    DxDeviceContext* context = Dx9TestGetContext(TEST_DEVICE_ID);
    // A context without a device counts as failure too, so callers need to test the result only
    // against null.
    return context && context->device ? context : nullptr;
}

void TestDeviceStop() {
    // Must come before the destroy command: afterwards s_device would point to a released object,
    // and writing the table back would touch freed memory.
    Uninstall();
    DdiCmdHeader destroy = {DDI_CMD_HEADER_BYTES, DDI_CMD_DESTROY_DEVICE};
    Dx9DdiProcess(TEST_DEVICE_ID, sizeof(destroy), &destroy);
    // Counters and metrics go back to zero here, so a test has to read them before it stops the
    // device.
    s_core = {};
}

// Both directions empty the record, so results must be read before counting is switched off.
void TestCountCalls(DxDeviceContext* context, bool on) {
    // Needed even when switching on: with hooks already in place, the patched table would be saved
    // as the original and each hook would call itself.
    Uninstall();
    s_calls.clear();
    if (!on)
        return;
    s_device = context->device;
    // The first word of a COM object is the pointer to its method table.
    s_originalTable = *reinterpret_cast<void***>(s_device);
    // CreateQuery is the last method of the interface.
    uint32_t slots = SlotOf(&IDirect3DDevice9::CreateQuery) + 1;
    // Keeps the copy within s_table. A failure returns before the device's table is replaced.
    ASSERT_LE(slots, sizeof(s_table) / sizeof(s_table[0]));
    // The whole table is copied, so methods without a hook go straight to the device's own code.
    memcpy(s_table, s_originalTable, slots * sizeof(void*));
    s_slotRender = SlotOf(&IDirect3DDevice9::SetRenderState);
    s_slotSampler = SlotOf(&IDirect3DDevice9::SetSamplerState);
    s_slotStage = SlotOf(&IDirect3DDevice9::SetTextureStageState);
    s_slotVsConst = SlotOf(&IDirect3DDevice9::SetVertexShaderConstantF);
    s_slotPsConst = SlotOf(&IDirect3DDevice9::SetPixelShaderConstantF);
    s_slotVs = SlotOf(&IDirect3DDevice9::SetVertexShader);
    s_slotPs = SlotOf(&IDirect3DDevice9::SetPixelShader);
    s_slotDraw = SlotOf(&IDirect3DDevice9::DrawPrimitive);
    s_slotDrawIndexed = SlotOf(&IDirect3DDevice9::DrawIndexedPrimitive);
    // Changes go into the copy only. The original table, which other devices may share, stays as
    // it is, and the last line switches this one device over.
    s_table[s_slotRender] = reinterpret_cast<void*>(HookRender);
    s_table[s_slotSampler] = reinterpret_cast<void*>(HookSampler);
    s_table[s_slotStage] = reinterpret_cast<void*>(HookStage);
    s_table[s_slotVsConst] = reinterpret_cast<void*>(HookVsConst);
    s_table[s_slotPsConst] = reinterpret_cast<void*>(HookPsConst);
    s_table[s_slotVs] = reinterpret_cast<void*>(HookVs);
    s_table[s_slotPs] = reinterpret_cast<void*>(HookPs);
    s_table[s_slotDraw] = reinterpret_cast<void*>(HookDraw);
    s_table[s_slotDrawIndexed] = reinterpret_cast<void*>(HookDrawIndexed);
    *reinterpret_cast<void***>(s_device) = s_table;
}

// Refers to the live record: further device calls add to it, and the next TestCountCalls or
// TestCallsClear empties it.
const std::vector<TestDeviceCall>& TestCalls() {
    return s_calls;
}

uint32_t TestCallCount(TestDeviceCall::EKind kind) {
    uint32_t count = 0;
    for (const TestDeviceCall& call : s_calls)
        count += call.kind == kind;
    return count;
}

// Starts a new count in the middle of a test: unlike TestCountCalls, it leaves the hooks in place.
void TestCallsClear() {
    s_calls.clear();
}
