// The performance display of dx9perf.h: graph records, samples, selection and toggles.
#include "engine/gr/dx9/dx9perf.h"

#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9perfint.h"

namespace {

// The context keeps the display as an untyped pointer, which is null until the first show command
// and again after DxPerfFree.
DxPerfHud* HudOf(DxDeviceContext* context) {
    return static_cast<DxPerfHud*>(context->perfDisplay);
}

// Graph ids index the array directly. No display, an id beyond the end and an empty slot all give
// null, so callers need one test.
DxPerfGraph* GraphOf(DxPerfHud* hud, uint32_t id) {
    return hud && id < hud->graphs.Count() ? hud->graphs[id] : nullptr;
}

// A null text becomes an empty string, so the graph's title is never null. The copy includes the
// terminator and belongs to the graph, which frees it in GraphFree.
wchar_t* CopyText(const wchar_t* text) {
    const size_t length = text ? std::wcslen(text) : 0;
    wchar_t* copy = static_cast<wchar_t*>(MemAlloc((length + 1) * sizeof(wchar_t), 0, __FILE__, __LINE__));
    MemCopy(copy, text ? text : L"", (length + 1) * sizeof(wchar_t));
    return copy;
}

// The callback delivers the range limits as raw bits. Copying the bytes reinterprets them without
// breaking the aliasing rules: 0x3F800000 becomes 1.0.
float FloatOf(uint32_t bits) {
    float value;
    MemCopy(&value, &bits, sizeof(value));
    return value;
}

DxPerfGraph* GraphCreate(IDirect3DDevice9* device, uint32_t id) {
    const wchar_t* title = nullptr;
    uint32_t seriesCount = 0;
    const wchar_t* const* seriesNames = nullptr;
    const uint32_t* seriesColors = nullptr;
    uint32_t range[2] = {};
    uint32_t toggleCount = 0;
    const wchar_t* const* toggleNames = nullptr;
    uint32_t toggleState = 0;
    IDxCallbacks().perfGraphGetDesc(id, &title, &seriesCount, &seriesNames, &seriesColors, range, &toggleCount,
                                    &toggleNames, &toggleState);
    // The outputs start out as zero, so a callback that leaves them untouched for an id also ends
    // here, before anything has been allocated.
    if (!seriesCount)
        return nullptr;
    DxPerfGraph* graph = MemNewObject<DxPerfGraph>(__FILE__, __LINE__);
    graph->id = id;
    graph->title = CopyText(title);
    graph->seriesColors.Set(seriesColors, seriesCount);
    graph->minimum = FloatOf(range[0]);
    graph->maximum = FloatOf(range[1]);
    // The count is capped at DX_PERF_TOGGLES, while the mask is kept whole.
    graph->toggleCount = toggleCount < DX_PERF_TOGGLES ? toggleCount : DX_PERF_TOGGLES;
    graph->toggleMask = toggleState;
    const wchar_t* heads[3] = {graph->title, L"Legend", L"Toggles"};
    graph->textures[DX_PERF_TEXT_HEADS] = DxPerfTextTexture(device, 3, heads);
    graph->textures[DX_PERF_TEXT_SERIES] = DxPerfTextTexture(device, seriesCount, seriesNames);
    // A graph without toggles gets no texture for them, which is why GraphFree tests each pointer.
    if (graph->toggleCount)
        graph->textures[DX_PERF_TEXT_TOGGLES] = DxPerfTextTexture(device, graph->toggleCount, toggleNames);
    graph->rings.SetCount(seriesCount);
    for (TArray<DxPerfLineVertex>*& ring : graph->rings)
        ring = MemNewObject<TArray<DxPerfLineVertex>>(__FILE__, __LINE__, 12u);
    return graph;
}

// The graph owns its textures, rings and title, so they go before the record that points to them.
void GraphFree(DxPerfGraph* graph) {
    for (IDirect3DTexture9* texture : graph->textures) {
        if (texture)
            texture->Release();
    }
    for (TArray<DxPerfLineVertex>* ring : graph->rings)
        MemDeleteObject(ring);
    MemFree(graph->title);
    MemDeleteObject(graph);
}

void AddSample(DxPerfGraph* graph, const float* values) {
    // Until a layout has set the ring length there is no slot to write to, and the modulo below
    // would divide by zero.
    if (!graph->ringLength)
        return;  // not laid out yet
    const float span = graph->maximum - graph->minimum;
    for (uint32_t i = 0; i < graph->rings.Count(); ++i) {
        float t = (values[i] - graph->minimum) / span;
        // Values outside the range are held at the plot's edge. The test t > 0 comes first so that
        // a NaN, such as 0 / 0 from an empty range, fails it and becomes 0.
        t = t > 0 ? (t < 1 ? t : 1) : 0;
        DxPerfLineVertex& v = (*graph->rings[i])[graph->ringPosition];
        // Screen y grows downwards, so the minimum lies at the bottom, plot[3]. With a range of 0
        // to 100, a top of 20 and a bottom of 120, the value 25 lands at y = 95.
        v.y = float(graph->plot[3]) - t * float(graph->plot[3] - graph->plot[1]);
    }
    // All series share one position, so it moves on only after every ring has been written; once
    // round, it overwrites the oldest sample.
    graph->ringPosition = (graph->ringPosition + 1) % graph->ringLength;
}

// Steps before it tests, wraps at both ends and skips empty slots: with four slots and graph 3
// current, forward passes the empty slot 0 and tries 1. Coming back to the start ends the search.
// The array must not be empty, which entry 0 ensures.
void Select(DxPerfHud* hud, bool backwards) {
    const uint32_t count = hud->graphs.Count();
    const uint32_t start = hud->current;
    uint32_t index = start;
    do {
        index = backwards ? (index ? index - 1 : count - 1) : (index + 1) % count;
    } while (!hud->graphs[index] && index != start);
    hud->current = index;
}

}  // namespace

int32_t DxShowPerfHudCmd(DxDeviceContext* context, const void* cmd) {
    if (!context || !context->device) {
        ASSERT_FAIL("context->device");
    }
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    const bool show = static_cast<const DxCmdShowPerfHud*>(cmd)->show != 0;
    DxPerfHud* hud = HudOf(context);
    if (show && !hud) {
        hud = MemNewObject<DxPerfHud>(__FILE__, __LINE__);
        hud->device = context->device;
        hud->graphs.Add(nullptr);  // entry 0 stays empty
        context->perfDisplay = hud;
    }
    // Hiding keeps the graphs and their samples, and hiding a display that was never made does
    // nothing.
    if (hud)
        hud->visible = show;
    return DDI_RESULT_OK;
}

int32_t DxPerfHudCmd(DxDeviceContext* context, const void* cmd) {
    DxPerfHud* hud = context ? HudOf(context) : nullptr;
    if (!hud)
        return DDI_RESULT_OK;
    const DdiCmdPerfHud* sample = static_cast<const DdiCmdPerfHud*>(cmd);
    const uint32_t id = sample->graphId;
    if (id >= hud->graphs.Count()) {
        const uint32_t old = hud->graphs.Count();
        // Graph 3 arriving when only slot 0 exists adds slots 1 to 3. All are set to null, since
        // GraphCreate may still refuse this id and the others have no graph yet.
        hud->graphs.SetCount(id + 1);
        for (uint32_t i = old; i <= id; ++i)
            hud->graphs[i] = nullptr;
    }
    if (!hud->graphs[id]) {
        DxPerfGraph* graph = GraphCreate(hud->device, id);
        if (!graph)
            return DDI_RESULT_OK;
        hud->graphs[id] = graph;
        // Sent once per record, after it has been stored, so the graph can already be found by its
        // id when the notice goes out.
        IDxCallbacks().idNotifyCreated(context->deviceId, DDI_TYPE_PERF_GRAPH, id);
    }
    // The number of values read is the graph's series count, so the command must carry at least
    // that many.
    AddSample(hud->graphs[id], sample->values);
    return DDI_RESULT_OK;
}

void DxReleasePerfGraph(DxDeviceContext* context, uint32_t id) {
    DxPerfHud* hud = context ? HudOf(context) : nullptr;
    DxPerfGraph* graph = GraphOf(hud, id);
    if (!graph)
        return;
    GraphFree(graph);
    // The slot is emptied before Select runs, so the search cannot settle on the freed graph.
    hud->graphs[id] = nullptr;
    if (hud->current == id)
        Select(hud, false);
}

void DxPerfFree(DxDeviceContext* context) {
    DxPerfHud* hud = HudOf(context);
    if (!hud)
        return;
    for (DxPerfGraph* graph : hud->graphs) {
        if (graph)
            GraphFree(graph);
    }
    MemDeleteObject(hud);
    // Cleared so that later calls find no display instead of the freed one.
    context->perfDisplay = nullptr;
}

void DxPerfDraw(DxDeviceContext* context) {
    DxPerfHud* hud = HudOf(context);
    if (!hud || !hud->visible)
        return;
    // Slot 0 never holds a picture to show, so a current index of 0 means that nothing has been
    // chosen yet; the first draw after a graph appears picks it.
    if (!hud->current)
        Select(hud, false);
    DxPerfGraph* graph = GraphOf(hud, hud->current);
    if (graph)
        DxPerfGraphDraw(graph, hud->device);
}

void DxPerfTabKey(DxDeviceContext* context, bool shift) {
    DxPerfHud* hud = HudOf(context);
    if (hud)
        Select(hud, shift);
}

void DxPerfAltKey(DxDeviceContext* context, uint32_t character) {
    DxPerfHud* hud = HudOf(context);
    DxPerfGraph* graph = hud ? GraphOf(hud, hud->current) : nullptr;
    if (!graph)
        return;
    uint32_t bit;
    if (character >= '0' && character <= '9')
        bit = character - '0';
    else if (character >= 'a' && character <= 'z')
        bit = (character - 'a' + 10) % 32;
    else
        return;
    graph->toggleMask ^= 1u << bit;
    graph->dirty = true;
    // The core receives the whole new mask, not just the bit that changed.
    IDxCallbacks().perfGraphSetToggles(graph->id, graph->toggleMask);
}

bool DxPerfTestLayout(DxDeviceContext* context, uint32_t id, int32_t rect[4], uint32_t* ringLength) {
    DxPerfGraph* graph = GraphOf(HudOf(context), id);
    if (!graph)
        return false;
    for (uint32_t k = 0; k < 4; ++k)
        rect[k] = graph->plot[k];
    *ringLength = graph->ringLength;
    return true;
}

uint32_t DxPerfTestCurrent(DxDeviceContext* context) {
    DxPerfHud* hud = HudOf(context);
    return hud ? hud->current : 0;
}

uint32_t DxPerfTestToggles(DxDeviceContext* context, uint32_t id) {
    DxPerfGraph* graph = GraphOf(HudOf(context), id);
    return graph ? graph->toggleMask : 0;
}

// Only the graph's existence is tested here; the caller must keep `series` and `index` within the
// rings as laid out.
float DxPerfTestSampleY(DxDeviceContext* context, uint32_t id, uint32_t series, uint32_t index) {
    DxPerfGraph* graph = GraphOf(HudOf(context), id);
    return graph ? (*graph->rings[series])[index].y : 0;
}
