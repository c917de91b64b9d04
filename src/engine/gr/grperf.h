// Performance counters and graphs of the graphics core. The core counts what it does (draws,
// models, parts, triangles, vertices, materials, video memory) in counters that only grow; every
// end of frame takes a snapshot, and the snapshots of the last second answer how much happened per
// frame, in the current frame, in the last frame, in the last second and in all. Performance
// graphs are series of values that the back end's performance display draws; each device owns
// one ("Frame Time (ms)") and the UI can make more. Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grid.h"

typedef HHandle HGrPerfGraph;

const uint32_t GR_PERF_GRAPH_KEY = HandleKey("grpg");

// Counters without a name of the back end's (ddi.h names those).
const uint32_t GR_COUNTER_DRAW_CALLS_CORE = 0;     // 1 per GrDeviceDraw
const uint32_t GR_COUNTER_TRANSFORMS = 1;          // transforms of queued models
const uint32_t GR_COUNTER_FONT_PAGES = 3;          // the font module, each end of frame
const uint32_t GR_COUNTER_FRAMES = 4;              // 1 each end of frame
const uint32_t GR_COUNTER_LIGHTS = 5;              // the light module, each end of frame
const uint32_t GR_COUNTER_MODELS = 8;              // models handed to GrDeviceDraw
const uint32_t GR_COUNTER_CLOUDS = 9;              // the cloud module
const uint32_t GR_COUNTER_PARTS = 10;              // parts of queued models
const uint32_t GR_COUNTER_PARTS_QUEUED = 11;       // parts taken into sort buckets
const uint32_t GR_COUNTER_TRIANGLES = 12;          // triangles queued
const uint32_t GR_COUNTER_VERTICES = 13;           // vertices queued

enum EGrPeriod : uint32_t {
    GR_PERIOD_FRAME_AVERAGE = 0,
    GR_PERIOD_CURRENT_FRAME = 1,
    GR_PERIOD_LAST_FRAME = 2,
    GR_PERIOD_LAST_SECOND = 3,
    GR_PERIOD_TOTAL = 4,
    GR_PERIODS = 5,
};

// Toggles a graph may have.
const uint32_t GR_PERF_TOGGLES = 32;

// The value of `counter` over `period`; 0 after the assertion for either out of range. The frame
// average before the first end of frame is a fatal assertion ("frames").
uint32_t GrPerfGetCounter(uint32_t counter, uint32_t period);
// A new graph of `seriesCount` series with the given names and ARGB colours, the two range values
// handed on as they are and up to 32 toggles; null after a failed assertion.
HGrPerfGraph GrPerfGraphCreate(const wchar_t* title, uint32_t seriesCount, const wchar_t* const* seriesName,
                               const uint32_t* seriesColor, const uint32_t range[2], uint32_t toggleCount,
                               const wchar_t* const* toggleName);
// Copies one value per series into the graph and queues it for the default device's display.
void GrPerfGraphUpdate(HGrPerfGraph graph, const float* values);
// A pixel-format conversion without a direct blitter; the report is discarded.
void GrPerfReportSlowBlit(const char* file, uint32_t line, const char* caller, uint32_t sourceFormat,
                          uint32_t destFormat, uint32_t bltFlags);

// --- Internal layer ---

class CIGrPerfGraph : public CIGrIdObject {
public:
    CIGrPerfGraph();
    ~CIGrPerfGraph() override;

    wchar_t* m_title = nullptr;
    TArray<wchar_t*> m_seriesNames;
    TArray<uint32_t> m_seriesColors;
    uint32_t m_range[2] = {};
    TArray<wchar_t*> m_toggleNames;
    uint32_t m_toggleState = 0xFFFFFFFF;
    TArray<float> m_values;
};

// Adds `amount` to `counter` (any counter; the core's modules count their own work).
void IGrPerfAdd(uint32_t counter, uint32_t amount);
// GrPerfGraphCreate without the checks and without a handle; one reference is held for the caller.
CIGrPerfGraph* IGrPerfGraphCreate(const wchar_t* title, uint32_t seriesCount, const wchar_t* const* seriesName,
                                  const uint32_t* seriesColor, const uint32_t range[2], uint32_t toggleCount,
                                  const wchar_t* const* toggleName);
void IGrPerfGraphUpdate(CIGrPerfGraph* graph, const float* values);
// Counts the frame and takes its snapshot, keeping the snapshots of the last second.
void IGrPerfEndFrame();

// Callback slots 20 to 22: the back end's counters, a graph's description, its toggle state.
void DdiPerfAddCounter(uint32_t counter, uint32_t amount);
void DdiPerfGraphGet(uint32_t graphId, const wchar_t** title, uint32_t* seriesCount,
                     const wchar_t* const** seriesNames, const uint32_t** seriesColors, uint32_t range[2],
                     uint32_t* toggleCount, const wchar_t* const** toggleNames, uint32_t* toggleState);
void DdiPerfGraphSetToggles(uint32_t graphId, uint32_t toggleState);
