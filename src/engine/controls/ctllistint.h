// The list control's state and the operations its files share (ctllist.h): the rows and items
// (ctllistrows.cpp), their measuring, layout and drawing (ctllistdraw.cpp), and selection,
// scrolling and input (ctllist.cpp).
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/controls/ctllist.h"
#include "engine/frame/frcontent.h"

// Cache bits of an item: content built (never set: every layout pass builds the shown cells
// again) and measured.
const uint32_t CTL_LIST_CACHE_BUILT = 0x1;
const uint32_t CTL_LIST_CACHE_MEASURED = 0x2;

// One cell; its images and data follow the record in the same block.
struct CtlListCell {
    Vec2 origin = {0, 0};  // lower left corner in the list frame
    Vec2 size = {0, 0};    // measured; the height becomes the row's
    float unused = 0;
    float slotHeight = 0;  // the row height plus the row spacing (row 0: the height)
    uint32_t cacheFlags = 0;
    TArray<HGrModel> models{64};
    uint32_t state = 0;
    uint32_t value = 0;
    uint32_t color = 0;
    uint32_t textFlags = 0;
    uint32_t fieldMask = 0;
    uint32_t decodeId = 0;
    TArray<wchar_t> text{128};  // the coded text and its terminator, then the decoded one
    uint32_t offsetResolved = 0xFFFFFFFF;
    uint32_t dataBytes = 0;
    uint8_t* data = nullptr;
    uint32_t imageCount = 0;
    uint32_t* images = nullptr;

    // The decoded text, or null while it is pending.
    const wchar_t* Decoded() const { return offsetResolved == 0xFFFFFFFF ? nullptr : text.Ptr() + offsetResolved; }
};

struct CtlListRow {
    TArray<CtlListCell*> cells{64};
};

struct CtlListState;

// How cells are measured and built: by the list itself or by its parent.
struct CtlListOps {
    void (*build)(CtlListState* s, uint32_t row, uint32_t column, CtlListCell* cell);
    Vec2 (*measure)(CtlListState* s, uint32_t row, uint32_t column, CtlListCell* cell, Vec2 avail);
};

struct CtlListState {
    const CtlListOps* ops = nullptr;
    Vec2 frameSize = {0, 0};
    Vec2 dims = {0, 0};  // the content size
    HFrameImageList imageList = nullptr;
    uint32_t pageSize = 1;
    uint32_t topRow = 0;
    TArray<CtlListRow*> rows{16};
    float scrollWidth = 0;
    uint32_t selection = CTL_LIST_INDEX_NULL;
    uint32_t hoverColumn = CTL_LIST_INDEX_NULL;
    uint32_t hoverRow = CTL_LIST_INDEX_NULL;
    uint32_t shownRows = 0;
    TArray<float> widths{64};
    uint32_t frameId = 0;
    Vec2 mouse = {0, 0};  // the last pointer position, for the leave notification

    bool Has(uint32_t style) const { return FrameTestStyles(frameId, style) != 0; }
    uint32_t HeaderRows() const { return Has(CTL_LIST_STYLE_HEADER) ? 1 : 0; }
    uint32_t Count() const { return rows.Count(); }
    // A data row that exists: not the header.
    bool IsItem(uint32_t row) const { return row < rows.Count() && row >= HeaderRows(); }
    CtlListCell* Cell(uint32_t row, uint32_t column) const { return rows[row]->cells[column]; }
};

extern const CtlListOps CTL_LIST_OPS_DEFAULT;
extern const CtlListOps CTL_LIST_OPS_OWNER_DRAW;

// --- Rows and items (ctllistrows.cpp) ---

void ICtlListInsert(CtlListState* s, CtlListItem* items);
// Deletes a row, telling the parent first; the caller fixes selection and scrolling.
void ICtlListDeleteRow(CtlListState* s, uint32_t row);
void ICtlListRemove(CtlListState* s, uint32_t row);
void ICtlListClear(CtlListState* s);
void ICtlListMove(CtlListState* s, const CtlListMove& move);
void ICtlListFind(const CtlListState* s, CtlListItem* item);
void ICtlListGetItem(const CtlListState* s, CtlListItem* item);
void ICtlListSetItem(CtlListState* s, const CtlListItem& item);
void ICtlListOnDecoded(CtlListState* s, uint32_t decodeId, const wchar_t* text);
void ICtlListRedecode(CtlListState* s);
// Closes the models of every cell of the row.
void ICtlListReleaseModels(CtlListRow* row);
// Clears the cache bits of the cells (CTL_LIST_INDEX_NULL: every row, respectively column).
void ICtlListInvalidateCells(CtlListState* s, uint32_t row, uint32_t column);
// Whether the row's column-0 item is enabled.
bool ICtlListRowEnabled(const CtlListState* s, uint32_t row);
// Queues a new layout and a redraw.
void ICtlListRelayout(const CtlListState* s);
// Tells the scroll bar the range of top rows (and the position with the origin at the bottom).
void ICtlListSendRange(const CtlListState* s);

// --- Measuring, layout and drawing (ctllistdraw.cpp) ---

CtlListMetrics ICtlListMetrics(uint32_t frameId);
float ICtlListMeasureRow(CtlListState* s, uint32_t row, const CtlListMetrics& metrics);
void ICtlListUpdatePageSize(CtlListState* s);
void ICtlListOnSize(CtlListState* s, Vec2 size);
void ICtlListOnDraw(CtlListState* s, const FrameMsgDraw& draw);
void ICtlListOnMeasure(CtlListState* s, FrameMsgMeasure* measure);
// The row shown at place `i` of the shown rows.
uint32_t ICtlListShownRow(const CtlListState* s, uint32_t i);
void ICtlListHitTest(const CtlListState* s, CtlListHit* hit);
// The default text hooks (messages 89 to 91).
void ICtlListDrawText(uint32_t frameId, const FrameTextMessage& record);

// --- Scrolling (ctllist.cpp) ---

// Sets the top row, kept to the rows there are.
void ICtlListSetTopRow(CtlListState* s, int64_t top);
