// Measuring, laying out and drawing the list of ctllistint.h: cells, rows, the page size, the
// layout pass that places and builds the shown rows, the size and measure messages, hit tests.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctllistint.h"
#include "engine/controls/ctlscroll.h"
#include "engine/gr/grtransform.h"

namespace {

const uint32_t CELL_LAYER = FRAME_CONTENT_LAYER_TEXT;
const uint32_t SELECTION_LAYER = 1;
const uint32_t SELECTION_DRAW_FLAGS = 4;
const uint32_t PLACEHOLDER_COLOR = 0xFF000000;
// A row fits while it passes the content height by no more than this.
const float LIST_FIT_SLACK = 0.25f;
// Much tighter than the draw slack: it only absorbs float rounding when row heights add up to just
// about the content height.
const float PAGE_SLACK = 0.00001f;
// The scroll bar keeps this much of a font height from the cells.
const float LIST_SCROLL_GAP = 0.25f;

uint32_t ListLayoutFlags(const CtlListCell* cell) {
    return (cell->state & CTL_LIST_STATE_ONE_LINE) ? FRAME_TEXT_ONE_LINE : 0;
}

// Each image takes a square with sides of one font height, the same side BuildDefault uses to
// place them, so the text starts right after the last square: 2 images at font height 12 give 24.
float Indent(const CtlListState* s, const CtlListCell* cell) {
    return FrameGetFontHeight(s->frameId) * float(cell->imageCount);
}

// While the text has not decoded, the answer is a fixed 0 by 3, enough for the placeholder line
// that BuildDefault draws between 1 and 2. ICtlListMeasureRow caches the answer, so the cell has
// to lose its measured flag before the decoded text can change the row height.
Vec2 MeasureDefault(CtlListState* s, uint32_t, uint32_t, CtlListCell* cell, Vec2 avail) {
    const wchar_t* text = cell->Decoded();
    if (!text)
        return Vec2{0, 3};
    Vec2 pen = {Indent(s, cell), 0};
    FrameTextOutput output = {FRAME_TEXT_OUT_PEN, nullptr, nullptr, nullptr, &pen};
    FrameTextLayout layout = {0xFFFFFFFF, {0, 0, avail.x, avail.y}, ListLayoutFlags(cell), FRAME_TEXT_STYLE_DEFAULT, 0,
                              0};
    Vec2 size = {0, 0};
    FrameMeasureText(&size, s->frameId, text, layout, &output);
    // A text that measures lower than one font height is raised to it, which also leaves room for
    // the image squares.
    size.y = MathMaxF(size.y, FrameGetFontHeight(s->frameId));
    return size;
}

// Builds in coordinates that start at 0,0 for the cell; PlaceModels moves the models to the cell's
// origin afterwards. cell->size.y must already hold the height of the whole row, so
// ICtlListMeasureRow has to run first.
void BuildDefault(CtlListState* s, uint32_t row, uint32_t, CtlListCell* cell) {
    MathRect rect = {0, 0, cell->size.x, cell->size.y};
    const wchar_t* text = cell->Decoded();
    if (!text) {
        HGrModel line = nullptr;
        CtlContentAddSolid(s->frameId, {rect.x1, rect.y1 + 1, rect.x2, rect.y1 + 2}, PLACEHOLDER_COLOR, CELL_LAYER,
                           &line);
        if (line)
            cell->models.Add(line);
        return;
    }
    Vec2 pen = {Indent(s, cell), 0};
    FrameTextOutput output = {FRAME_TEXT_OUT_PEN, nullptr, nullptr, nullptr, &pen};
    // A cell with its own color is drawn directly with that color. Other cells go out as a
    // message, so the frame's handler decides how normal, selected and disabled text looks.
    // Selection is tested first, so a selected disabled row is sent as selected.
    if (cell->fieldMask & CtlListItem::FIELD_COLOR) {
        FrameTextLayout layout = {0xFFFFFFFF,      rect,       ListLayoutFlags(cell), FRAME_TEXT_STYLE_DEFAULT,
                                  cell->textFlags, cell->color};
        FrameContentAddText(s->frameId, text, layout, &output, &cell->models, CELL_LAYER);
    } else {
        uint32_t msgId = CTL_LIST_MSG_DRAW_TEXT;
        if (row == s->selection)
            msgId = CTL_LIST_MSG_DRAW_TEXT_SELECTED;
        else if (cell->state & CTL_LIST_STATE_DISABLED)
            msgId = CTL_LIST_MSG_DRAW_TEXT_DISABLED;
        FrameSendTextMessage(s->frameId, msgId, text, ListLayoutFlags(cell), rect, 0, 0, 0, &output, &cell->models);
    }
    float side = FrameGetFontHeight(s->frameId);
    for (uint32_t i = 0; i < cell->imageCount && s->imageList; ++i) {
        MathRect image = {float(i) * side, rect.y2 - side, float(i + 1) * side, rect.y2};
        // Images run from left to right, so once one passes the right edge the later ones would
        // too. With side 10 and width 25, images at 0 and 10 are drawn and the one ending at 30 is
        // dropped, though the text is still indented for it.
        if (image.x2 > rect.x2)
            break;
        HGrModel model = nullptr;
        FrameContentAddImageListImage(s->frameId, image, s->imageList, cell->images[i], CELL_LAYER, &model);
        if (model)
            cell->models.Add(model);
    }
}

// The owner writes the size through the pointer in the record, which points at a local, so it must
// do so before FrameNotify returns. Without an answer the size stays 0 by 0.
Vec2 MeasureOwner(CtlListState* s, uint32_t row, uint32_t column, CtlListCell*, Vec2 avail) {
    Vec2 size = {0, 0};
    CtlListNotifyMeasureCell record = {row, column, avail.x, avail.y, &size};
    FrameNotify(s->frameId, CTL_LIST_NOTIFY_MEASURE_CELL, uintptr_t(&record), nullptr);
    return size;
}

void BuildOwner(CtlListState* s, uint32_t row, uint32_t column, CtlListCell* cell) {
    // The rectangle is relative to the cell and the origin is passed beside it. Models the owner
    // adds to the array are moved by PlaceModels later, so they should not include the origin.
    CtlListNotifyDrawCell record = {row, column, {0, 0, cell->size.x, cell->size.y}, cell->origin, &cell->models};
    FrameNotify(s->frameId, CTL_LIST_NOTIFY_DRAW_CELL, uintptr_t(&record), nullptr);
    if (FrameIsValid(s->frameId) && cell->models.Count())
        FrameContentSetModels(s->frameId, cell->models.Count(), cell->models.Ptr(), CELL_LAYER);
}

void PlaceModels(const CtlListCell* cell) {
    for (HGrModel model : cell->models) {
        // The world transform is shared, so it is reset for each model; otherwise the translations
        // would add up from one model to the next.
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{cell->origin.x, cell->origin.y, 0});
        GrModelSetTransform(model, 0);
    }
}

// The rows that fit from the top row on, the header first.
uint32_t CountShown(CtlListState* s, const CtlListMetrics& metrics) {
    float limit = s->dims.y + LIST_FIT_SLACK;
    float sum = 0;
    uint32_t shown = 0;
    uint32_t first = s->topRow;
    if (s->HeaderRows()) {
        if (!s->Count())
            return 0;
        float header = ICtlListMeasureRow(s, 0, metrics);
        if (header > limit)
            return 0;
        sum = header;
        shown = 1;
        // The top row counts data rows, so behind a header the first data row is one further on.
        first = s->topRow + 1;
    }
    for (uint32_t r = first; r < s->Count(); ++r) {
        // Spacing lies only between data rows, not before the first, as in PlaceRows. With heights
        // of 10, spacing 2 and a content height of 33.8, the sums are 10, 22 and 34; 34 is within
        // the limit of 34.05, so three rows show.
        float add = ICtlListMeasureRow(s, r, metrics) + (r != first ? metrics.rowSpacing : 0);
        if (sum + add > limit)
            break;
        sum += add;
        ++shown;
    }
    return shown;
}

// Sets each shown cell's origin and builds its models, using the heights that CountShown has just
// measured. The origins stay in the cells for DrawSelection and ICtlListHitTest.
void PlaceRows(CtlListState* s, const CtlListMetrics& metrics) {
    bool bottom = s->Has(CTL_LIST_STYLE_ORIGIN_BOTTOM);
    float left = metrics.leftBorder + (s->Has(CTL_LIST_STYLE_SCROLL_LEFT) ? s->scrollWidth : 0);
    float offset = 0;
    for (uint32_t i = 0; i < s->shownRows; ++i) {
        uint32_t r = ICtlListShownRow(s, i);
        CtlListRow* row = s->rows[r];
        if (!row->cells.Count())
            continue;
        bool firstData = i == s->HeaderRows();
        if (i && !firstData)
            offset += metrics.rowSpacing;
        float height = row->cells[0]->size.y;
        // y grows upward. With content height 100, bottom border 5, row height 10 and spacing 2,
        // the first two rows land at 95 and 83; with the origin at the bottom they land at 5 and
        // 17.
        float y = bottom ? offset + metrics.bottomBorder : s->dims.y - offset - height + metrics.bottomBorder;
        float x = left;
        for (uint32_t c = 0; c < row->cells.Count(); ++c) {
            CtlListCell* cell = row->cells[c];
            // The origin must be set before the build call, because BuildOwner hands it to the
            // owner.
            cell->origin = FrameRoundPointToPixel(Vec2{x, y});
            s->ops->build(s, r, c, cell);
            if (!FrameIsValid(s->frameId))
                return;
            PlaceModels(cell);
            x += s->widths[c] * s->dims.x + metrics.columnSpacing;
        }
        offset += height;
    }
}

// Runs after PlaceRows, whose cell origins it reads. A selected row that is scrolled out of view
// draws nothing.
void DrawSelection(CtlListState* s) {
    for (uint32_t i = 0; i < s->shownRows; ++i) {
        if (ICtlListShownRow(s, i) != s->selection)
            continue;
        const CtlListCell* cell = s->Cell(s->selection, 0);
        MathRect rect = {cell->origin.x, cell->origin.y, cell->origin.x + s->dims.x, cell->origin.y + cell->size.y};
        FrameDraw(s->frameId, SELECTION_DRAW_FLAGS, 0, rect, SELECTION_LAYER, nullptr);
        return;
    }
}

// The child codes of the frame and its ancestors, for the log.
void LogOutOfBounds(uint32_t frameId) {
    char codes[256] = "";
    size_t used = 0;
    // One entry takes at most 12 characters, a comma and "-2147483648", plus the terminator, so
    // the test stops before an entry could be cut off.
    for (uint32_t id = frameId; id && used + 12 < sizeof(codes); id = FrameGetParent(id)) {
        StrPrintfA(codes + used, sizeof(codes) - used, ",%d", int(FrameGetChildCode(id)));
        used = std::strlen(codes);
    }
    LogMsg(2, "Field out of bounds %s", codes);
}

}  // namespace

const CtlListOps CTL_LIST_OPS_DEFAULT = {BuildDefault, MeasureDefault};
const CtlListOps CTL_LIST_OPS_OWNER_DRAW = {BuildOwner, MeasureOwner};

CtlListMetrics ICtlListMetrics(uint32_t frameId) {
    // The fields start at zero, so any the message handler leaves alone count as no border or
    // spacing.
    CtlListMetrics metrics = {nullptr, 0, 0, 0, 0, 0, 0};
    FrameSendMessage(frameId, CTL_LIST_MSG_GET_METRICS, &metrics, nullptr);
    return metrics;
}

// Measures only cells without the measured flag, then gives every cell the height of the tallest.
// Cached cells therefore hold the row height, not their own: after cells of 10 and 20, remeasuring
// only the second as 5 still gives 20. A row can shrink only if all its cells are invalidated
// together.
float ICtlListMeasureRow(CtlListState* s, uint32_t row, const CtlListMetrics& metrics) {
    CtlListRow* cells = s->rows[row];
    float height = 0;
    for (uint32_t c = 0; c < cells->cells.Count(); ++c) {
        CtlListCell* cell = cells->cells[c];
        if (!(cell->cacheFlags & CTL_LIST_CACHE_MEASURED)) {
            cell->size = s->ops->measure(s, row, c, cell, Vec2{s->widths[c] * s->dims.x, s->dims.y});
            cell->cacheFlags |= CTL_LIST_CACHE_MEASURED;
        }
        height = MathMaxF(height, cell->size.y);
    }
    for (CtlListCell* cell : cells->cells) {
        cell->size.y = height;
        // The slot adds the gap above the row, so a hit test there finds this row. Row 0 gets
        // none.
        cell->slotHeight = row ? height + metrics.rowSpacing : height;
    }
    return height;
}

void ICtlListUpdatePageSize(CtlListState* s) {
    CtlListMetrics metrics = ICtlListMetrics(s->frameId);
    uint32_t header = s->HeaderRows();
    float limit = s->dims.y + PAGE_SLACK;
    float sum = header && s->Count() ? ICtlListMeasureRow(s, 0, metrics) : 0;
    uint32_t counted = 0;
    // Walks from the last row up, because the page size is how many rows fit at the end of the
    // list. With 5 rows and a header it visits 4, 3, 2 and 1; an empty list visits none and falls
    // back to a page of 1.
    for (uint32_t r = s->Count(); r-- > header;) {
        float add = ICtlListMeasureRow(s, r, metrics) + (r != s->topRow + header ? metrics.rowSpacing : 0);
        if (sum + add > limit)
            break;
        sum += add;
        ++counted;
    }
    uint32_t pageSize = counted ? counted : 1;
    if (pageSize == s->pageSize)
        return;
    s->pageSize = pageSize;
    if (uint32_t scroll = FrameGetChild(s->frameId, 0))
        CtlScrollSetPageSize(scroll, pageSize);
}

// The order matters: the page size is computed at full width, it helps decide whether the scroll
// bar shows, and the bar then takes its width from the content.
void ICtlListOnSize(CtlListState* s, Vec2 size) {
    CtlListMetrics metrics = ICtlListMetrics(s->frameId);
    Vec2 before = s->dims;
    bool invalidated = false;
    if (size.x != s->frameSize.x || size.y != s->frameSize.y) {
        ICtlListInvalidateCells(s, CTL_LIST_INDEX_NULL, CTL_LIST_INDEX_NULL);
        invalidated = true;
    }
    s->frameSize = size;
    float columns = float(s->widths.Count());
    s->dims = {size.x - metrics.leftBorder - metrics.rightBorder - metrics.columnSpacing * columns,
               size.y - metrics.topBorder - metrics.bottomBorder};
    ICtlListUpdatePageSize(s);
    uint32_t scroll = FrameGetChild(s->frameId, 0);
    bool shown = scroll && (s->Has(CTL_LIST_STYLE_SCROLL_ALWAYS) || CtlScrollCanScroll(scroll));
    if (scroll)
        FrameShow(scroll, shown);
    s->scrollWidth = 0;
    if (shown) {
        Vec2 bar = {0, 0};
        FrameMeasure(&bar, scroll, Vec2{0, 0});
        float x = s->Has(CTL_LIST_STYLE_SCROLL_LEFT) ? 0 : size.x - bar.x;
        FrameSetRect(scroll, Vec2{x, 0}, Vec2{bar.x, size.y});
        s->scrollWidth = bar.x + LIST_SCROLL_GAP * FrameGetFontHeight(s->frameId);
        s->dims.x -= s->scrollWidth;
    }
    // Compared with the final dims of the previous call, so a repeated size with an unchanged bar
    // keeps the cached cells. When the bar appears or goes, the cells need measuring at the new
    // width.
    if (s->dims.x != before.x || s->dims.y != before.y) {
        ICtlListInvalidateCells(s, CTL_LIST_INDEX_NULL, CTL_LIST_INDEX_NULL);
        invalidated = true;
    }
    ICtlListSetTopRow(s, s->topRow);
    if (scroll) {
        int64_t position = s->topRow;
        // The bar runs the other way here: 20 rows, page 5 and top row 3 give position 12. The
        // 64-bit math lets the difference go negative before it is clamped to 0.
        if (s->Has(CTL_LIST_STYLE_ORIGIN_BOTTOM))
            position = std::max<int64_t>(0, int64_t(s->Count()) - s->pageSize - s->topRow);
        CtlScrollSetPosition(scroll, int32_t(position));
    }
    if (invalidated)
        FrameInvalidate(s->frameId);
}

// Maps a place on screen to a row index. With top row 4 the places give 4, 5, 6; with a header
// they give 0, 5, 6, since the header already uses up place 0.
uint32_t ICtlListShownRow(const CtlListState* s, uint32_t i) {
    if (s->HeaderRows() && i == 0)
        return 0;
    return s->topRow + i;
}

void ICtlListOnDraw(CtlListState* s, const FrameMsgDraw& draw) {
    CtlListMetrics metrics = ICtlListMetrics(s->frameId);
    ASSERT_MSG(std::fabs(draw.windowHeight - s->dims.y - metrics.bottomBorder - metrics.topBorder) < 0.001f,
               "fabs(msg.dims.y - m_dims.y - metrics.bottomBorder - metrics.topBorder) < 0.001f");
    s->shownRows = CountShown(s, metrics);
    // Releases the models of all rows, not just the shown ones, so rows that scrolled away leave
    // nothing behind.
    for (CtlListRow* row : s->rows)
        ICtlListReleaseModels(row);
    PlaceRows(s, metrics);
    if (FrameIsValid(s->frameId))
        DrawSelection(s);
}

// Measures every cell afresh and leaves the cached sizes alone, since the space offered here may
// differ from the current dims. Rows count from row 0 until one no longer fits.
void ICtlListOnMeasure(CtlListState* s, FrameMsgMeasure* measure) {
    CtlListMetrics metrics = ICtlListMetrics(s->frameId);
    float columns = float(s->widths.Count());
    float availWidth =
        measure->availWidth - metrics.leftBorder - metrics.rightBorder - metrics.columnSpacing * (columns - 1);
    float availHeight = measure->availHeight - metrics.topBorder - metrics.bottomBorder;
    float widest = 0;
    float total = 0;
    for (uint32_t r = 0; r < s->Count(); ++r) {
        CtlListRow* row = s->rows[r];
        float width = 0;
        float height = 0;
        for (uint32_t c = 0; c < row->cells.Count(); ++c) {
            CtlListCell* cell = row->cells[c];
            Vec2 size = s->ops->measure(s, r, c, cell, Vec2{s->widths[c] * availWidth, availHeight});
            width += size.x;
            height = MathMaxF(height, size.y);
        }
        if (r != s->topRow + s->HeaderRows())
            height += metrics.rowSpacing;
        if (total + height > availHeight + PAGE_SLACK)
            break;
        total += height;
        widest = MathMaxF(widest, width);
    }
    *measure->result = {widest + metrics.columnSpacing * (columns - 1) + metrics.leftBorder + metrics.rightBorder,
                        total + metrics.topBorder + metrics.bottomBorder};
}

void ICtlListHitTest(const CtlListState* s, CtlListHit* hit) {
    hit->row = CTL_LIST_INDEX_NULL;
    hit->column = CTL_LIST_INDEX_NULL;
    // The shown count dates from the last draw, so it may no longer match the rows; indexing with
    // it would then run past the end. The 64-bit sum cannot wrap.
    if (uint64_t(s->topRow) + s->shownRows > s->Count()) {
        LogOutOfBounds(s->frameId);
        ASSERT_FAIL("Field out of bounds");
        return;
    }
    for (uint32_t i = 0; i < s->shownRows; ++i) {
        uint32_t r = ICtlListShownRow(s, i);
        const CtlListRow* row = s->rows[r];
        for (uint32_t c = 0; c < row->cells.Count(); ++c) {
            const CtlListCell* cell = row->cells[c];
            float width = s->widths[c] * s->dims.x;
            // The width is the column's, not the text's, so the blank part of a cell hits too,
            // while the spacing between columns misses. The ranges are half open, so touching
            // cells never share a point. The header comes first in the loop and wins where the
            // first data row's slot overlaps it.
            if (cell->origin.x <= hit->x && hit->x < cell->origin.x + width && cell->origin.y <= hit->y &&
                hit->y < cell->origin.y + cell->slotHeight) {
                hit->row = r;
                hit->column = c;
                return;
            }
        }
    }
}

// Draws a text message such as those BuildDefault sends. The casts are unchecked: data must be a
// FrameTextOutput and out a model array.
void ICtlListDrawText(uint32_t frameId, const FrameTextMessage& record) {
    FrameTextLayout layout = {0xFFFFFFFF, record.rect, record.value, FRAME_TEXT_STYLE_DEFAULT, record.value2, 0};
    FrameContentAddText(frameId, record.text, layout, static_cast<FrameTextOutput*>(record.data),
                        static_cast<TArray<HGrModel>*>(record.out), FRAME_CONTENT_LAYER_TEXT);
}
