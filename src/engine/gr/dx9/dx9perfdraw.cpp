// Drawing of the performance display of dx9perf.h: text textures through GDI, the layout of a
// graph for the back buffer and its lines, labels and legend.
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9perfint.h"

namespace {

// Draws one graph of the performance display over the back buffer. DxPerfGraphDraw compares the
// back buffer's size with the one the graph was laid out for and calls Layout when it differs or
// the graph is dirty. Layout turns the record into ready screen-space vertices, which are kept in
// the graph and reused until the next layout. The label texture is made once, on the first draw
// that has a plot. Lines and sample rings are drawn first without a texture, then each group of
// text with its own.
const uint32_t DX_PERF_TEXT_WIDTH = 128;
// Height of a text line in pixels. The font in DxPerfTextTexture is created with the same 16, so a
// change here needs one there.
const uint32_t DX_PERF_LINE = 16;
// The plot leaves this much of the back buffer's width to the legend.
const int32_t DX_PERF_LEGEND_ROOM = 192;
const uint32_t DX_PERF_WHITE = 0xFFFFFFFF;
const uint32_t DX_PERF_GRID = 0xFF7F7F7F;
const uint32_t DX_PERF_CLEAR_TOGGLE = 0xFFC0C0C0;
// The steps of a tenth in Layout and DxPerfFormatLabel are written as plain 10, so they have to
// change together with this count.
const uint32_t DX_PERF_LABELS = 10;

// Adds vertices in pairs, which keeps the list valid for D3DPT_LINELIST. The positions are already
// in screen space, hence the rhw of 1.
void Line(TArray<DxPerfLineVertex>* lines, float x0, float y0, float x1, float y1, uint32_t color) {
    lines->Add({x0, y0, 0, 1, color});
    lines->Add({x1, y1, 0, 1, color});
}

void Box(TArray<DxPerfLineVertex>* lines, float x0, float y0, float x1, float y1, uint32_t color) {
    Line(lines, x0, y0, x1, y0, color);
    Line(lines, x1, y0, x1, y1, color);
    Line(lines, x1, y1, x0, y1, color);
    Line(lines, x0, y1, x0, y0, color);
}

// A quad showing text line `row` of a texture of `rows` lines (its height a power of two).
void TextQuad(TArray<DxPerfTextVertex>* quads, float x, float y, uint32_t row, uint32_t rows, uint32_t color) {
    // Must arrive at the same height as DxPerfTextTexture, or the quad shows the wrong lines. For
    // 3 rows 48 is rounded up to 64, so row 1 spans v from 0.25 to 0.5.
    uint32_t height = DX_PERF_LINE;
    while (height < DX_PERF_LINE * rows)
        height <<= 1;
    const float v0 = float(row * DX_PERF_LINE) / float(height);
    const float v1 = float((row + 1) * DX_PERF_LINE) / float(height);
    const float w = float(DX_PERF_TEXT_WIDTH);
    const float h = float(DX_PERF_LINE);
    const DxPerfTextVertex corners[6] = {
        {x, y, 0, 1, color, 0, v0},     {x + w, y, 0, 1, color, 1, v0}, {x, y + h, 0, 1, color, 0, v1},
        {x, y + h, 0, 1, color, 0, v1}, {x + w, y, 0, 1, color, 1, v0}, {x + w, y + h, 0, 1, color, 1, v1},
    };
    quads->AddRange(corners, 6);
}

void MakeLabels(DxPerfGraph* graph, IDirect3DDevice9* device) {
    // Set before the texture is made, so a failure is not tried again on each frame; the draw then
    // skips the missing labels. Whoever clears this flag must release the old texture first,
    // because the pointer is overwritten below.
    graph->labelsMade = true;
    wchar_t texts[DX_PERF_LABELS][DX_PERF_LABEL_CHARS];
    const wchar_t* labels[DX_PERF_LABELS];
    // Labels count from 1 because the minimum itself gets none; label i is stored in row i - 1.
    for (uint32_t i = 1; i <= DX_PERF_LABELS; ++i) {
        DxPerfFormatLabel(graph->minimum, graph->maximum, i, texts[i - 1]);
        labels[i - 1] = texts[i - 1];
    }
    graph->textures[DX_PERF_TEXT_LABELS] = DxPerfTextTexture(device, DX_PERF_LABELS, labels);
}

// Computes the plot and rebuilds all vertices. For 320 x 200 the plot is 128 x 120 with its
// corners at (4, 40) and (132, 160), and the ring has 64 slots. The samples shown so far are lost,
// as the rings are filled anew.
void Layout(DxPerfGraph* graph, uint32_t width, uint32_t height) {
    graph->backWidth = width;
    graph->backHeight = height;
    graph->dirty = false;
    // Signed, because a back buffer narrower than 192 gives a negative width that the ring length
    // test relies on.
    const int32_t plotWidth = int32_t(width) - DX_PERF_LEGEND_ROOM;
    const int32_t plotHeight = int32_t(height * 60 / 100);
    graph->plot[0] = 4;
    graph->plot[1] = (int32_t(height) - plotHeight) / 2;
    graph->plot[2] = 4 + plotWidth;
    graph->plot[3] = graph->plot[1] + plotHeight;
    // Too narrow a back buffer leaves no room for a single sample: no plot then.
    graph->ringLength = plotWidth >= 2 ? uint32_t(plotWidth / 2) : 0;
    graph->ringPosition = 0;
    for (uint32_t s = 0; s < graph->rings.Count(); ++s) {
        TArray<DxPerfLineVertex>& ring = *graph->rings[s];
        ring.SetCount(graph->ringLength);
        // Slot i has its fixed x here, two pixels apart from 4 on, and starts on the bottom edge
        // until a sample moves it.
        for (uint32_t i = 0; i < graph->ringLength; ++i)
            ring[i] = {float(4 + 2 * i), float(graph->plot[3]), 0, 1, graph->seriesColors[s]};
    }
    // The older frame lines and quads stay in place here, but DxPerfGraphDraw also stops at a ring
    // length of 0 and does not draw them.
    if (!graph->ringLength)
        return;

    const float left = float(graph->plot[0]), top = float(graph->plot[1]);
    const float right = float(graph->plot[2]), bottom = float(graph->plot[3]);
    TArray<DxPerfLineVertex>& lines = graph->frameLines;
    // The lists are appended to below, so without clearing them a second layout would draw the old
    // frame too.
    lines.Clear();
    for (TArray<DxPerfTextVertex>& quads : graph->textQuads)
        quads.Clear();
    Box(&lines, left, top, right, bottom, DX_PERF_WHITE);
    // Nine lines are enough, since the tenth would fall on the top edge of the box.
    for (uint32_t i = 1; i < DX_PERF_LABELS; ++i) {
        const float y = bottom - float(i) * (bottom - top) / 10;
        // Starts one pixel right of the plot's edge so that the grey does not cover the white
        // frame.
        Line(&lines, 5, y, right, y, DX_PERF_GRID);
    }
    for (uint32_t i = 1; i <= DX_PERF_LABELS; ++i) {
        const float y = bottom - float(i) * (bottom - top) / 10;
        // Moved up by 8, half a text line, to centre the label on its grid line.
        TextQuad(&graph->textQuads[DX_PERF_TEXT_LABELS], right + 4, y - 8, i - 1, DX_PERF_LABELS, DX_PERF_WHITE);
    }
    // The legend box is 120 wide, which leaves a margin of 4 pixels at the right: for a width of
    // 320 it runs from 196 to 316.
    const float legend = float(width) - 124;
    const uint32_t series = graph->rings.Count();
    // The heads texture has three rows: the title in 0, drawn above the plot, and the two headings
    // in 1 and 2.
    TextQuad(&graph->textQuads[DX_PERF_TEXT_HEADS], left + 4, top - 20, 0, 3, DX_PERF_WHITE);
    TextQuad(&graph->textQuads[DX_PERF_TEXT_HEADS], legend, top, 1, 3, DX_PERF_WHITE);
    const float seriesTop = top + DX_PERF_LINE;
    Box(&lines, legend, seriesTop, legend + 120, seriesTop + float(DX_PERF_LINE * series), DX_PERF_WHITE);
    for (uint32_t s = 0; s < series; ++s)
        TextQuad(&graph->textQuads[DX_PERF_TEXT_SERIES], legend + 2, seriesTop + float(DX_PERF_LINE * s), s, series,
                 graph->seriesColors[s]);
    if (!graph->toggleCount)
        return;
    // With the plot's top at 40 and two series, the series box runs from 56 to 88 and this heading
    // is at 96.
    const float togglesTop = seriesTop + float(DX_PERF_LINE * series) + 8;
    TextQuad(&graph->textQuads[DX_PERF_TEXT_HEADS], legend, togglesTop, 2, 3, DX_PERF_WHITE);
    for (uint32_t t = 0; t < graph->toggleCount; ++t) {
        // Each toggle takes 20 pixels, 16 for its box and 4 for the gap.
        const float y = togglesTop + DX_PERF_LINE + 20 * float(t);
        // The mask is baked into the vertices, so a flipped toggle shows only after the graph is
        // marked dirty.
        const bool set = (graph->toggleMask >> t) & 1;
        Box(&lines, legend, y, legend + 16, y + 16, DX_PERF_WHITE);
        if (set) {
            // A short stroke down and a long one up form the check mark.
            Line(&lines, legend + 3, y + 8, legend + 7, y + 13, DX_PERF_WHITE);
            Line(&lines, legend + 7, y + 13, legend + 13, y + 3, DX_PERF_WHITE);
        }
        TextQuad(&graph->textQuads[DX_PERF_TEXT_TOGGLES], legend + 20, y, t, graph->toggleCount,
                 set ? DX_PERF_WHITE : DX_PERF_CLEAR_TOGGLE);
    }
}

}  // namespace

void DxPerfFormatLabel(float minimum, float maximum, uint32_t index, wchar_t text[DX_PERF_LABEL_CHARS]) {
    const float span = maximum - minimum;
    // The tolerance accepts spans that float rounding leaves slightly above a multiple of 10. A
    // span of 100 gives 0 and whole numbers, a span of 1 gives 1 and two decimals.
    const bool whole = std::fmod(span, 10.0f) < 0.01f;
    const float value = minimum + float(index) / 10 * span;
    // A float prints up to 39 digits before its point; the label keeps the first 16 characters.
    wchar_t full[64];
    swprintf(full, 64, whole ? L"%0.0f" : L"%0.2f", double(value));
    // wcsncpy writes no terminator when the text fills the count, so the next line sets it.
    wcsncpy(text, full, DX_PERF_LABEL_CHARS - 1);
    text[DX_PERF_LABEL_CHARS - 1] = 0;
}

// Draws the strings with GDI into a bitmap and copies their coverage into the texture's alpha. The
// caller owns the returned reference. Text wider than 128 pixels is cut off by the bitmap.
IDirect3DTexture9* DxPerfTextTexture(IDirect3DDevice9* device, uint32_t count, const wchar_t* const* strings) {
    uint32_t height = DX_PERF_LINE;
    while (height < DX_PERF_LINE * count)
        height <<= 1;
    IDirect3DTexture9* texture = nullptr;
    // Managed textures survive a device reset, so the text need not be redrawn after one.
    if (FAILED(device->CreateTexture(DX_PERF_TEXT_WIDTH, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                     nullptr)))
        return nullptr;
    HFONT font = CreateFontW(16, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Verdana");
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = LONG(DX_PERF_TEXT_WIDTH);
    info.bmiHeader.biHeight = -LONG(height);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, font);
        // White on black makes each colour byte equal to the glyph's coverage, including its
        // smoothed edges.
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, RGB(0, 0, 0));
        // Pixels that no text touches must be black, as their byte becomes the alpha.
        MemZero(bits, size_t(DX_PERF_TEXT_WIDTH) * height * 4);
        for (uint32_t i = 0; i < count; ++i) {
            // A null string leaves its row blank but keeps it, so later strings stay on the row
            // their quads expect.
            const wchar_t* text = strings[i] ? strings[i] : L"";
            TextOutW(dc, 0, int(DX_PERF_LINE * i), text, int(wcslen(text)));
        }
        // GDI may batch its calls; the flush makes sure the text is in the bitmap before its
        // memory is read directly.
        GdiFlush();
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
            const uint8_t* source = static_cast<const uint8_t*>(bits);
            for (uint32_t y = 0; y < height; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
                // Takes one byte of the four as alpha and sets the colour to white, so that a
                // vertex colour can tint the text. A half covered pixel of 0x80 becomes
                // 0x80FFFFFF.
                for (uint32_t x = 0; x < DX_PERF_TEXT_WIDTH; ++x)
                    row[x] = 0x00FFFFFFu | uint32_t(source[(y * DX_PERF_TEXT_WIDTH + x) * 4]) << 24;
            }
            texture->UnlockRect(0);
        }
        // GDI objects have to be deselected before they can be deleted.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    DeleteObject(font);
    return texture;
}

void DxPerfGraphDraw(DxPerfGraph* graph, IDirect3DDevice9* device) {
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
        return;
    D3DSURFACE_DESC desc;
    HRESULT described = back->GetDesc(&desc);
    // GetBackBuffer adds a reference, and one left behind would make a later device reset fail.
    back->Release();
    if (FAILED(described))
        return;
    if (graph->dirty || desc.Width != graph->backWidth || desc.Height != graph->backHeight)
        Layout(graph, desc.Width, desc.Height);
    if (!graph->ringLength)
        return;
    if (!graph->labelsMade)
        MakeLabels(graph, device);

    // Opens a scene of its own, so the caller must have ended any other; DxEndFrameCmd does that
    // with DxEndScene.
    device->BeginScene();
    // The format must match the member order of DxPerfLineVertex: four floats of position, then
    // the colour.
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetTexture(0, nullptr);
    const TArray<DxPerfLineVertex>& lines = graph->frameLines;
    if (lines.Count())
        device->DrawPrimitiveUP(D3DPT_LINELIST, lines.Count() / 2, lines.Ptr(), sizeof(DxPerfLineVertex));
    for (TArray<DxPerfLineVertex>* ring : graph->rings) {
        // A strip of n points has n - 1 lines, so a ring of one sample draws nothing.
        if (ring->Count() >= 2)
            device->DrawPrimitiveUP(D3DPT_LINESTRIP, ring->Count() - 1, ring->Ptr(), sizeof(DxPerfLineVertex));
    }
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    for (uint32_t t = 0; t < DX_PERF_TEXTS; ++t) {
        const TArray<DxPerfTextVertex>& quads = graph->textQuads[t];
        // A texture that could not be made drops its own text and leaves the rest of the graph
        // visible.
        if (!graph->textures[t] || !quads.Count())
            continue;
        device->SetTexture(0, graph->textures[t]);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, quads.Count() / 3, quads.Ptr(), sizeof(DxPerfTextVertex));
    }
    // Unbinds the last text texture, since the device keeps a reference to whatever is bound.
    device->SetTexture(0, nullptr);
    device->EndScene();
}
