// The performance display's records, shared by its commands and its drawing.
#pragma once

#include "base/rtl/array.h"
#include "engine/gr/dx9/dx9int.h"

const uint32_t DX_PERF_TOGGLES = 32;

struct DxCmdShowPerfHud {
    DdiCmdHeader hdr;
    uint32_t show;
};

// Screen-space vertices: lines, and text quads with their texture position.
struct DxPerfLineVertex {
    float x, y, z, rhw;
    uint32_t color;
};
struct DxPerfTextVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

enum EDxPerfText : uint32_t {
    DX_PERF_TEXT_HEADS,    // title, "Legend", "Toggles"
    DX_PERF_TEXT_SERIES,   // the series names
    DX_PERF_TEXT_TOGGLES,  // the toggle names
    DX_PERF_TEXT_LABELS,   // the ten axis labels
    DX_PERF_TEXTS,
};

struct DxPerfGraph {
    uint32_t id = 0;
    wchar_t* title = nullptr;
    TArray<uint32_t> seriesColors;
    float minimum = 0;
    float maximum = 0;
    uint32_t toggleCount = 0;
    uint32_t toggleMask = 0;
    bool dirty = true;
    uint32_t backWidth = 0;
    uint32_t backHeight = 0;
    int32_t plot[4] = {};  // left, top, right, bottom
    uint32_t ringPosition = 0;
    uint32_t ringLength = 0;
    TArray<TArray<DxPerfLineVertex>*> rings;
    IDirect3DTexture9* textures[DX_PERF_TEXTS] = {};
    bool labelsMade = false;
    TArray<DxPerfLineVertex> frameLines{64};
    TArray<DxPerfTextVertex> textQuads[DX_PERF_TEXTS];
};

struct DxPerfHud {
    uint32_t current = 0;
    IDirect3DDevice9* device = nullptr;
    TArray<DxPerfGraph*> graphs{64};
    bool visible = false;
};

// Axis label `index` (1 to 10) of a plot from `minimum` to `maximum`: whole numbers when the span
// is a multiple of 10, else two decimals; at most 16 characters.
const uint32_t DX_PERF_LABEL_CHARS = 17;
void DxPerfFormatLabel(float minimum, float maximum, uint32_t index, wchar_t text[DX_PERF_LABEL_CHARS]);
// A 128-pixel-wide texture of `count` lines of white text, 16 pixels each, alpha from the glyphs;
// null when it cannot be made.
IDirect3DTexture9* DxPerfTextTexture(IDirect3DDevice9* device, uint32_t count, const wchar_t* const* strings);
// Lays the graph out for the back buffer when needed and draws it.
void DxPerfGraphDraw(DxPerfGraph* graph, IDirect3DDevice9* device);
