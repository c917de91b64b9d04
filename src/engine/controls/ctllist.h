// The list control: a table of rows and columns whose cells hold coded text, optionally after
// images of an image list, with binary data, a value and state bits. Row 0 may be a fixed header;
// rows stack from the top or from the bottom. It keeps one selected row, follows the item under
// the mouse, scrolls by a child scroll bar, the wheel and the arrow keys, and tells its parent of
// clicks, hover, drag and drop and selection. Skins answer its metrics, draw the selection on
// layer 1 and colour its texts; owner-drawn lists leave the cells to the parent. The drop list and
// the product's tables use it. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grmodel.h"

// Styles.
const uint32_t CTL_LIST_STYLE_HEADER = 0x2000;          // row 0 is a header from the create record
const uint32_t CTL_LIST_STYLE_SCROLL_LEFT = 0x4000;     // the scroll bar at the left edge
const uint32_t CTL_LIST_STYLE_NO_SELECTION = 0x8000;    // selection requests do nothing
const uint32_t CTL_LIST_STYLE_ORIGIN_BOTTOM = 0x10000;  // rows stack upward from the bottom edge
const uint32_t CTL_LIST_STYLE_OWNER_DRAW = 0x20000;     // the parent draws and measures the cells
const uint32_t CTL_LIST_STYLE_SCROLL_ALWAYS = 0x40000;  // the scroll bar always shows

// No row; the header row; the child code of a drop list's popup list.
const uint32_t CTL_LIST_INDEX_NULL = 0xFFFFFFFF;
const uint32_t CTL_LIST_INDEX_HEADER = 0;
const uint32_t CTL_LIST = 0;

// Item state bits: disabled (a row is disabled when its column-0 item is); laid out on one line.
const uint32_t CTL_LIST_STATE_DISABLED = 0x1;
const uint32_t CTL_LIST_STATE_ONE_LINE = 0x2;

// Messages; a row of -1 means the selected row where the message allows it.
const uint32_t CTL_LIST_MSG_INSERT = 70;  // data: CtlListItem[columns]
const uint32_t CTL_LIST_MSG_CLEAR = 71;
const uint32_t CTL_LIST_MSG_REMOVE = 72;             // data: the row
const uint32_t CTL_LIST_MSG_INVALIDATE = 73;         // data: CtlListCells
const uint32_t CTL_LIST_MSG_FIND = 74;               // data: CtlListItem, index out
const uint32_t CTL_LIST_MSG_HIT_TEST = 75;           // data: CtlListHit
const uint32_t CTL_LIST_MSG_GET_ITEM = 76;           // data: CtlListItem, fields out
const uint32_t CTL_LIST_MSG_GET_COUNT = 77;          // data: uint32_t* out
const uint32_t CTL_LIST_MSG_GET_METRICS = 78;        // asked of itself: data CtlListMetrics, zeroed
const uint32_t CTL_LIST_MSG_GET_TOP_ROW = 79;        // data: uint32_t* out
const uint32_t CTL_LIST_MSG_GET_SELECTION = 80;      // data: uint32_t* out
const uint32_t CTL_LIST_MSG_RELEASED = 81;           // data: CtlListPoint; notification 10
const uint32_t CTL_LIST_MSG_MOVE = 82;               // data: CtlListMove
const uint32_t CTL_LIST_MSG_RELEASED_RIGHT = 83;     // data: CtlListPoint; notification 16
const uint32_t CTL_LIST_MSG_SET_IMAGE_LIST = 84;     // data: HFrameImageList or null
const uint32_t CTL_LIST_MSG_SET_ITEM = 85;           // data: CtlListItem
const uint32_t CTL_LIST_MSG_SCROLL_TO = 86;          // data: the row
const uint32_t CTL_LIST_MSG_PUSH_SCROLL_CLASS = 87;  // data: FrameProc
const uint32_t CTL_LIST_MSG_SELECT = 88;             // data: the row, no notification
const uint32_t CTL_LIST_MSG_DRAW_TEXT = 89;          // to itself: FrameTextMessage of a normal cell
const uint32_t CTL_LIST_MSG_DRAW_TEXT_DISABLED = 90;
const uint32_t CTL_LIST_MSG_DRAW_TEXT_SELECTED = 91;

// Notifications; the value points at the record named.
const uint32_t CTL_LIST_NOTIFY_DOUBLE_CLICK = 6;   // CtlListNotifyPoint
const uint32_t CTL_LIST_NOTIFY_DELETING = 7;       // value: the row
const uint32_t CTL_LIST_NOTIFY_PRESS = 8;          // CtlListNotifyPress
const uint32_t CTL_LIST_NOTIFY_DRAW_CELL = 9;      // CtlListNotifyDrawCell
const uint32_t CTL_LIST_NOTIFY_RELEASED = 10;      // CtlListNotifyPoint
const uint32_t CTL_LIST_NOTIFY_MEASURE_CELL = 11;  // CtlListNotifyMeasureCell
const uint32_t CTL_LIST_NOTIFY_DRAG_END = 12;      // 12 to 15: CtlListNotifyDrag
const uint32_t CTL_LIST_NOTIFY_DRAG_QUERY = 13;
const uint32_t CTL_LIST_NOTIFY_DROP = 14;
const uint32_t CTL_LIST_NOTIFY_DROP_QUERY = 15;
const uint32_t CTL_LIST_NOTIFY_RELEASED_RIGHT = 16;  // CtlListNotifyPoint
const uint32_t CTL_LIST_NOTIFY_SELECTED = 17;        // value: the selected row
const uint32_t CTL_LIST_NOTIFY_ENTER = 18;           // CtlListNotifyHover
const uint32_t CTL_LIST_NOTIFY_LEAVE = 19;           // CtlListNotifyHover

// An item as messages 70, 74, 76 and 85 carry it; fieldMask names the fields given.
struct CtlListItem {
    static const uint32_t FIELD_DATA = 0x1;
    static const uint32_t FIELD_STATE = 0x2;
    static const uint32_t FIELD_IMAGES = 0x4;
    static const uint32_t FIELD_INDEX = 0x8;  // insert only
    static const uint32_t FIELD_VALUE = 0x10;
    static const uint32_t FIELD_TEXT = 0x20;
    static const uint32_t FIELD_COLOR = 0x40;

    uint32_t fieldMask;
    uint32_t dataBytes;
    const void* data;  // written by message 76
    uint32_t state;
    uint32_t imageCount;
    const uint32_t* images;  // written by message 76
    uint32_t index;
    uint32_t column;
    uint32_t value;
    uint32_t textChars;   // capacity of `text` for message 76
    const wchar_t* text;  // coded text in; the decoded text's buffer for message 76
    uint32_t color;       // ARGB
    uint32_t textFlags;
};

// The create parameter (may be null: one column). `widths` gives columns - 1 fractions of the
// content width, the last column takes the rest; `headerItems` one item per column for the header.
struct CtlListCreate {
    uint32_t columns;
    const float* widths;
    const CtlListItem* headerItems;
};

// A skin's answer to message 78.
struct CtlListMetrics {
    FrameProc scrollProc;  // pushed onto the scroll bar, or null
    float leftBorder;
    float bottomBorder;
    float rightBorder;
    float topBorder;
    float rowSpacing;
    float columnSpacing;
};

struct CtlListCells {
    uint32_t row;     // -1: every row
    uint32_t column;  // -1: every column
};

struct CtlListHit {
    float x;
    float y;
    uint32_t row;     // out, CTL_LIST_INDEX_NULL when no item
    uint32_t column;  // out
};

struct CtlListPoint {
    uint32_t row;
    uint32_t unused;
    float x;
    float y;
};

struct CtlListMove {
    uint32_t srcIndex;
    uint32_t dstIndex;
};

// Points are in the parent's coordinates; local points less the item's origin.
struct CtlListNotifyPoint {
    uint32_t row;
    uint32_t column;
    Vec2 point;
};

struct CtlListNotifyPress {
    uint32_t row;
    uint32_t column;
    uint32_t value;
    Vec2 point;
    Vec2 local;
    float width;
    float height;
    uint32_t buttons;
    uint32_t modifiers;
};

struct CtlListNotifyDrawCell {
    uint32_t row;
    uint32_t column;
    MathRect rect;  // (0, 0, width, height)
    Vec2 origin;
    TArray<HGrModel>* models;  // the parent appends the cell's models
};

struct CtlListNotifyMeasureCell {
    uint32_t row;
    uint32_t column;
    float availWidth;
    float availHeight;
    Vec2* size;  // zeroed
};

struct CtlListNotifyDrag {
    uint32_t row;
    uint32_t value;  // of the column-0 item
    Vec2 point;
    Vec2 local;
};

struct CtlListNotifyHover {
    uint32_t row;
    uint32_t column;
    uint32_t value;
    Vec2 point;
    Vec2 local;
};

// The list's class; its create parameter is a CtlListCreate or null. It makes the scroll bar
// as child 0.
uint32_t CtlListProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- Rows ---

// Inserts a row of one item per column; the first item's FIELD_INDEX and index give the place
// (default and beyond the rows: the end). A header list refuses row 0 once it has rows.
void CtlListInsertRow(uint32_t frameId, const CtlListItem* items);
// Removes every row but the header; the selection becomes none without notification.
void CtlListClear(uint32_t frameId);
// Removes the row (-1: the selected row); a row that does not exist is ignored.
void CtlListRemoveRow(uint32_t frameId, uint32_t row);
// Moves a row to another place; the selection follows the rows.
void CtlListMoveRow(uint32_t frameId, uint32_t srcIndex, uint32_t dstIndex);
// Measures and builds the cells again (-1: every row, respectively column).
void CtlListInvalidate(uint32_t frameId, uint32_t row, uint32_t column);
uint32_t CtlListGetRowCount(uint32_t frameId);  // the header included

// --- Items ---

// Writes the first data row whose item in `item->column` matches every given field into
// `item->index`; CTL_LIST_INDEX_NULL when none. Texts compare as coded.
void CtlListFind(uint32_t frameId, CtlListItem* item);
// Reads the fields `item->fieldMask` names; the text is the decoded one (empty while pending). A
// row that does not exist sets the index to CTL_LIST_INDEX_NULL.
void CtlListGetItem(uint32_t frameId, CtlListItem* item);
// Writes the given fields; images and data overwrite the first entries and never grow.
void CtlListSetItem(uint32_t frameId, const CtlListItem* item);
// The item under the point, in the list's coordinates; null row and column when none.
void CtlListHitTest(uint32_t frameId, CtlListHit* hit);
// The image list whose images the cells show; the list keeps a second handle.
void CtlListSetImageList(uint32_t frameId, HFrameImageList list);

// --- Selection and scrolling ---

uint32_t CtlListGetSelection(uint32_t frameId);
// Selects the row (-1: none) without notification.
void CtlListSetSelection(uint32_t frameId, uint32_t row);
uint32_t CtlListGetTopRow(uint32_t frameId);
// Scrolls so that the row is the top row, as far as the rows allow, without notification.
void CtlListScrollTo(uint32_t frameId, uint32_t row);
// Pushes a further class onto the scroll bar.
void CtlListPushScrollClass(uint32_t frameId, FrameProc proc);
