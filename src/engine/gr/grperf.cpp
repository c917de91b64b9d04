// Performance counters and graphs of grperf.h.
#include "engine/gr/grperf.h"

#include "base/rtl/assertion.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/gr/grdeviceint.h"

namespace {

// Snapshots older than this leave the frame list, but for the one the oldest period starts at.
const uint32_t GR_PERF_WINDOW_MS = 1000;
// The most frames the frame list spans: a clock that stands still (a paused game clock, a test's)
// would otherwise keep every frame's snapshot for as long as it stands. Above this rate the last
// second covers fewer frames than it names.
const uint32_t GR_PERF_MAX_FRAMES = 1024;

// Counters as they stood when a frame ended: running totals, not amounts per frame. A period's
// amount is the difference of two snapshots, which unsigned arithmetic keeps right across a wrap:
// from 4294967290 to 4 is 10.
struct Snapshot {
    uint32_t counter[GR_COUNTERS];
    uint32_t timeMs;
    TLink<Snapshot> link;
};

struct PerfState {
    uint32_t counter[GR_COUNTERS] = {};
    // Oldest snapshot at the head, newest at the tail. Those that drop out go to `spareList` and
    // are used again, so a steady frame rate soon needs no further allocations.
    TList<Snapshot> frameList{int32_t(offsetof(Snapshot, link))};
    TList<Snapshot> spareList{int32_t(offsetof(Snapshot, link))};

    // The list is never empty: one snapshot of zeros stamped at start-up opens it.
    PerfState() {
        Snapshot* first = MemNewObject<Snapshot>(__FILE__, __LINE__);
        // The frame counter must start at 0 here, as the first IGrPerfEndFrame expects its own
        // count to be one above the tail's.
        MemZero(first->counter, sizeof(first->counter));
        first->timeMs = TimeGetMs();
        frameList.Link(first);
    }
    ~PerfState() {
        FreeAll(&frameList);
        FreeAll(&spareList);
    }

    static void FreeAll(TList<Snapshot>* list) {
        while (Snapshot* snapshot = list->Head()) {
            list->Unlink(snapshot);
            MemDeleteObject(snapshot);
        }
    }
};

// A function's static is built on the first call, so counters can be added from other files'
// static initialisers whatever order those run in.
PerfState& State() {
    static PerfState s_state;
    return s_state;
}

// Stamps the first snapshot at start-up rather than at the first use.
struct StartUp {
    StartUp() { State(); }
} s_startUp;

// Null becomes an empty copy, so each stored text is an allocation of its own that the graph can
// free.
wchar_t* CopyText(const wchar_t* text) {
    return StrDup(text ? text : L"");
}

void FreeTexts(TArray<wchar_t*>* texts) {
    for (wchar_t* text : *texts)
        MemFree(text);
    texts->Clear();
}

CIGrPerfGraph* GraphOf(HGrPerfGraph graph) {
    CIGrIdObject* object = IGrIdFromHandle(graph, GR_PERF_GRAPH_KEY, DDI_TYPE_PERF_GRAPH);
    ASSERT_MSG(object, "ptr");
    return static_cast<CIGrPerfGraph*>(object);
}

}  // namespace

CIGrPerfGraph::CIGrPerfGraph() {
    AssignId(DDI_TYPE_PERF_GRAPH);
}

CIGrPerfGraph::~CIGrPerfGraph() {
    MemFree(m_title);
    FreeTexts(&m_seriesNames);
    FreeTexts(&m_toggleNames);
}

// Periods are read from three points: the live counters, the newest snapshot (tail) and the oldest
// one kept (head). Only the current frame reads the live counters; the others stand still until
// the next IGrPerfEndFrame.
uint32_t GrPerfGetCounter(uint32_t counter, uint32_t period) {
    ASSERT(counter < GR_COUNTERS);
    ASSERT(period < GR_PERIODS);
    PerfState& state = State();
    const Snapshot* tail = state.frameList.Tail();
    const Snapshot* head = state.frameList.Head();
    switch (period) {
        case GR_PERIOD_FRAME_AVERAGE: {
            // Needs at least one ended frame, as head and tail are the same snapshot until then.
            // Adding half the divisor rounds to nearest: 10 over 4 frames gives (10 + 2) / 4 = 3.
            uint32_t frames = tail->counter[GR_COUNTER_FRAMES] - head->counter[GR_COUNTER_FRAMES];
            ASSERT(frames);
            return (tail->counter[counter] - head->counter[counter] + frames / 2) / frames;
        }
        case GR_PERIOD_CURRENT_FRAME:
            return state.counter[counter] - tail->counter[counter];
        case GR_PERIOD_LAST_FRAME: {
            const Snapshot* prev = state.frameList.Prev(tail);
            return prev ? tail->counter[counter] - prev->counter[counter] : 0;
        }
        case GR_PERIOD_LAST_SECOND:
            return tail->counter[counter] - head->counter[counter];
        case GR_PERIOD_TOTAL:
            return tail->counter[counter];
        default:
            ASSERT_NO_SWITCH_CASE(period);
    }
}

void IGrPerfAdd(uint32_t counter, uint32_t amount) {
    ASSERT(counter < GR_COUNTERS);
    State().counter[counter] += amount;
}

void DdiPerfAddCounter(uint32_t counter, uint32_t amount) {
    // The back end may add only to these counters; the engine's own code counts the others through
    // IGrPerfAdd.
    ASSERT_MSG((counter == GR_COUNTER_DRAW_CALLS) || (counter == GR_COUNTER_MATERIALS) ||
                   (counter == GR_COUNTER_MATERIAL_PASSES) || (counter == GR_COUNTER_VERTICES_HARDWARE_TRANSFORM) ||
                   (counter == GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM) ||
                   (counter == GR_COUNTER_VIDMEM_RESOURCES) || (counter == GR_COUNTER_VIDMEM_TOTAL),
               "(counter == GR_COUNTER_DRAW_CALLS) || (counter == GR_COUNTER_MATERIALS) || (counter == "
               "GR_COUNTER_MATERIAL_PASSES) || (counter == GR_COUNTER_VERTICES_HARDWARE_TRANSFORM) || (counter == "
               "GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM) || (counter == GR_COUNTER_VIDMEM_RESOURCES) || (counter == "
               "GR_COUNTER_VIDMEM_TOTAL)");
    State().counter[counter] += amount;
}

// Closes the frame: copies the live totals into a snapshot at the tail, then retires old ones from
// the head. The live counters are never reset, as each period is a difference.
void IGrPerfEndFrame() {
    PerfState& state = State();
    ++state.counter[GR_COUNTER_FRAMES];
    ASSERT_MSG(state.counter[GR_COUNTER_FRAMES] == state.frameList.Tail()->counter[GR_COUNTER_FRAMES] + 1,
               "counter[GR_COUNTER_FRAMES] == m_frameList.Tail()->counter[GR_COUNTER_FRAMES] + 1");
    // The spare is only looked at here, not unlinked: the code relies on Link to move it out of
    // `spareList`, just as it moves a retired head the other way below.
    Snapshot* snapshot = state.spareList.Head();
    if (!snapshot)
        snapshot = MemNewObject<Snapshot>(__FILE__, __LINE__);
    MemCopy(snapshot->counter, state.counter, sizeof(snapshot->counter));
    uint32_t now = TimeGetMs();
    snapshot->timeMs = now;
    state.frameList.Link(snapshot);
    // Keep one snapshot at least a second old, so the last second is covered whole.
    for (;;) {
        Snapshot* head = state.frameList.Head();
        Snapshot* next = state.frameList.Next(head);
        if (!next)
            break;
        // The list holds one snapshot per frame, so the frame counters tell its length.
        uint32_t frames = snapshot->counter[GR_COUNTER_FRAMES] - head->counter[GR_COUNTER_FRAMES];
        // The test is on `next`, as the head may go only if the one after it is old enough to take
        // its place. With snapshots at 0, 400 and 1100 and now 1500, the one at 0 goes (1500 - 400
        // >= 1000) and the one at 400 stays. The new snapshot has age 0, so after a long stall its
        // predecessor still stays and the list spans at least one frame.
        if (now - next->timeMs < GR_PERF_WINDOW_MS && frames <= GR_PERF_MAX_FRAMES)
            break;
        state.spareList.Link(head);
    }
}

// Returns the graph with one reference that the caller must release. Texts, colours and range are
// copied, so the caller's arrays may go afterwards.
CIGrPerfGraph* IGrPerfGraphCreate(const wchar_t* title, uint32_t seriesCount, const wchar_t* const* seriesName,
                                  const uint32_t* seriesColor, const uint32_t range[2], uint32_t toggleCount,
                                  const wchar_t* const* toggleName) {
    CIGrPerfGraph* graph = MemNewObject<CIGrPerfGraph>(__FILE__, __LINE__);
    graph->AddRef();
    graph->m_title = CopyText(title);
    for (uint32_t i = 0; i < seriesCount; ++i) {
        graph->m_seriesNames.Add(CopyText(seriesName[i]));
        graph->m_seriesColors.Add(seriesColor[i]);
    }
    if (range) {
        graph->m_range[0] = range[0];
        graph->m_range[1] = range[1];
    }
    for (uint32_t i = 0; i < toggleCount; ++i)
        graph->m_toggleNames.Add(CopyText(toggleName[i]));
    // This size decides how many floats each later update copies.
    graph->m_values.SetCount(seriesCount);
    return graph;
}

HGrPerfGraph GrPerfGraphCreate(const wchar_t* title, uint32_t seriesCount, const wchar_t* const* seriesName,
                               const uint32_t* seriesColor, const uint32_t range[2], uint32_t toggleCount,
                               const wchar_t* const* toggleName) {
    ASSERT(title);
    ASSERT(seriesCount);
    ASSERT(seriesName);
    ASSERT(seriesColor);
    ASSERT_MSG(toggleCount <= GR_PERF_TOGGLES, "toggleCount <= 32");
    ASSERT(PropIsInteractive());
    CIGrPerfGraph* graph =
        IGrPerfGraphCreate(title, seriesCount, seriesName, seriesColor, range, toggleCount, toggleName);
    HGrPerfGraph handle = HandleCreate(graph, "HGrPerfGraph", GR_PERF_GRAPH_KEY, nullptr, nullptr);
    // Gives up the creation reference, leaving the graph's life to the handle.
    graph->Release();
    return handle;
}

// `values` must hold one float per series.
void IGrPerfGraphUpdate(CIGrPerfGraph* graph, const float* values) {
    MemCopy(graph->m_values.Ptr(), values, graph->m_values.Bytes());
    DdiCmdPerfHud* cmd = static_cast<DdiCmdPerfHud*>(
        IGrDeviceAllocCommandById(IGrDeviceGetDefaultId(), 2, sizeof(DdiCmdPerfHud)));
    cmd->hdr.type = DDI_CMD_PERF_HUD;
    cmd->graphId = graph->GetId();
    // The command carries a pointer into the graph, not a copy: the graph must live until the
    // command is read, and another update before then replaces the values it shows.
    cmd->values = graph->m_values.Ptr();
}

void GrPerfGraphUpdate(HGrPerfGraph graph, const float* values) {
    IGrPerfGraphUpdate(GraphOf(graph), values);
}

void GrPerfReportSlowBlit(const char*, uint32_t, const char*, uint32_t, uint32_t, uint32_t) {
}

void DdiPerfGraphGet(uint32_t graphId, const wchar_t** title, uint32_t* seriesCount,
                     const wchar_t* const** seriesNames, const uint32_t** seriesColors, uint32_t range[2],
                     uint32_t* toggleCount, const wchar_t* const** toggleNames, uint32_t* toggleState) {
    // The graph may be gone by the time its id is looked up. Then only the two counts are written,
    // as 0, so the caller must check them before using the other outputs.
    CIGrIdObject* object = IGrIdExists(DDI_TYPE_PERF_GRAPH, graphId) ? IGrIdGet(DDI_TYPE_PERF_GRAPH, graphId) : nullptr;
    if (!object) {
        *seriesCount = 0;
        *toggleCount = 0;
        return;
    }
    // The pointers handed out are the graph's own arrays, valid only while it lives.
    CIGrPerfGraph* graph = static_cast<CIGrPerfGraph*>(object);
    *title = graph->m_title;
    *seriesCount = graph->m_seriesNames.Count();
    *seriesNames = graph->m_seriesNames.Ptr();
    *seriesColors = graph->m_seriesColors.Ptr();
    range[0] = graph->m_range[0];
    range[1] = graph->m_range[1];
    *toggleCount = graph->m_toggleNames.Count();
    *toggleNames = graph->m_toggleNames.Ptr();
    *toggleState = graph->m_toggleState;
}

// Unlike DdiPerfGraphGet, this does not check that the id exists, so it must name a live graph.
void DdiPerfGraphSetToggles(uint32_t graphId, uint32_t toggleState) {
    static_cast<CIGrPerfGraph*>(IGrIdDeref(DDI_TYPE_PERF_GRAPH, graphId))->m_toggleState = toggleState;
}
