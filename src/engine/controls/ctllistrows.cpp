// The rows and items of ctllistint.h: inserting, deleting, moving, finding, reading and writing
// items, and their texts' decoding.
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctllistint.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frtext.h"

namespace {

// One counter for every list's texts: a decode result finds its item by it.
uint32_t s_listDecodeId;

// The fresh id is stored before the request goes out, because a text already held answers during
// the call and ICtlListOnDecoded finds the cell by this id. A new id also cuts the cell off from
// an earlier request: a late answer to the old text matches nothing. The counter is raised first,
// so ids start at 1 and a cell that has requested nothing keeps 0.
void ListRequestDecode(CtlListState* s, CtlListCell* cell) {
    cell->decodeId = ++s_listDecodeId;
    FrameDecodeText(s->frameId, cell->text.Ptr(), cell->decodeId);
}

// Stores the coded text; the caller requests its decoding once the cell is in its row, since a
// text the text system holds already arrives during the request.
void StoreText(CtlListCell* cell, const wchar_t* coded) {
    // Drops the coded and the decoded text together; both live in this one array.
    cell->text.SetCount(0);
    // The terminator is stored too, so even an empty text gives a count of 1. A count of 0
    // therefore means that the cell has no text, which the decoding loops test for.
    cell->text.AddRange(coded, uint32_t(StrLen(coded)) + 1);
    cell->offsetResolved = 0xFFFFFFFF;
}

// Builds a cell in one block: the record, then the images, then the data. The cell owns copies, so
// the item's buffers may go away afterwards. With 3 images and 5 data bytes the tail is 17 bytes
// long and the data starts 12 bytes into it. The counts fixed here are the cell's capacity for
// good, since ICtlListSetItem writes into the same block.
CtlListCell* MakeCell(const CtlListItem& item) {
    ASSERT_MSG(!item.imageCount || item.images, "!imageCount || images");
    ASSERT_MSG(!item.dataBytes || item.data, "!dataBytes || data");
    // A count whose field bit is missing is taken as 0, so the cell gets no room for that field.
    uint32_t imageCount = (item.fieldMask & CtlListItem::FIELD_IMAGES) ? item.imageCount : 0;
    uint32_t dataBytes = (item.fieldMask & CtlListItem::FIELD_DATA) ? item.dataBytes : 0;
    size_t imageBytes = size_t(imageCount) * sizeof(uint32_t);
    size_t bytes = sizeof(CtlListCell) + imageBytes + dataBytes;
    CtlListCell* cell = MemNewObjectSized<CtlListCell>(bytes, __FILE__, __LINE__);
    uint8_t* tail = reinterpret_cast<uint8_t*>(cell + 1);
    MemZero(tail, imageBytes + dataBytes);
    cell->images = reinterpret_cast<uint32_t*>(tail);
    cell->imageCount = imageCount;
    if (imageCount)
        MemCopy(cell->images, item.images, imageBytes);
    cell->data = tail + imageBytes;
    cell->dataBytes = dataBytes;
    if (dataBytes)
        MemCopy(cell->data, item.data, dataBytes);
    cell->fieldMask = item.fieldMask;
    // The plain values are copied whatever the mask says, unlike in ICtlListSetItem.
    cell->state = item.state;
    cell->value = item.value;
    cell->color = item.color;
    cell->textFlags = item.textFlags;
    if ((item.fieldMask & CtlListItem::FIELD_TEXT) && item.text)
        StoreText(cell, item.text);
    return cell;
}

// The images and data need no release of their own, as they lie in the cell's block; the models
// are handles and must be closed before the array holding them goes.
void FreeCell(CtlListCell* cell) {
    for (HGrModel model : cell->models)
        HandleClose(model);
    MemDeleteObject(cell);
}

// Inserting, removing or moving rows shifts indices, so a remembered hover row could name a
// different row afterwards.
void ResetHover(CtlListState* s) {
    s->hoverColumn = CTL_LIST_INDEX_NULL;
    s->hoverRow = CTL_LIST_INDEX_NULL;
}

// The nearest enabled row to `row` in the order the removal chooses: the row itself, the ones
// before it, then the ones after it.
uint32_t NearestEnabled(const CtlListState* s, uint32_t row) {
    // With a header in row 0, five rows and `row` 3, the order tried is 3, 2, 1, 4.
    uint32_t first = s->HeaderRows();
    // After a deletion this index already holds the row that followed the deleted one, or lies
    // past the end if the last row went.
    if (row < s->Count() && ICtlListRowEnabled(s, row))
        return row;
    // The comparison runs before the decrement, so the body sees the start minus one down to
    // `first`, and the header is left out. A `row` past the end starts the search at the last row.
    for (uint32_t r = row < s->Count() ? row : s->Count(); r-- > first;)
        if (ICtlListRowEnabled(s, r))
            return r;
    for (uint32_t r = row + 1; r < s->Count(); ++r)
        if (ICtlListRowEnabled(s, r))
            return r;
    return CTL_LIST_INDEX_NULL;
}

// The fields named in the mask must all match; an empty mask matches whatever cell it is given.
bool ListMatches(const CtlListCell* cell, const CtlListItem& item) {
    uint32_t mask = item.fieldMask;
    if (mask & CtlListItem::FIELD_TEXT) {
        // A cell takes part once its decoding has arrived, but the comparison is with the coded
        // text at the start of the array, not with the decoded one.
        if (!cell->Decoded() || !item.text || StrCmp(item.text, cell->text.Ptr()) != 0)
            return false;
    }
    if ((mask & CtlListItem::FIELD_STATE) && cell->state != item.state)
        return false;
    if (mask & CtlListItem::FIELD_IMAGES) {
        // Compares as many images as the item brings: 2 images match a cell holding 3 if its first
        // two are equal, and a count of 0 matches any cell. The data below works the same way.
        if (item.imageCount > cell->imageCount ||
            (item.imageCount && MemCmp(cell->images, item.images, item.imageCount * sizeof(uint32_t)) != 0))
            return false;
    }
    if (mask & CtlListItem::FIELD_DATA) {
        if (item.dataBytes > cell->dataBytes || (item.dataBytes && MemCmp(cell->data, item.data, item.dataBytes) != 0))
            return false;
    }
    if ((mask & CtlListItem::FIELD_VALUE) && cell->value != item.value)
        return false;
    if ((mask & CtlListItem::FIELD_COLOR) && (cell->textFlags != item.textFlags || cell->color != item.color))
        return false;
    return true;
}

// CTL_LIST_INDEX_NULL stands for the selected row. Without a selection it comes back unchanged, so
// callers still need their range check.
uint32_t Resolve(const CtlListState* s, uint32_t row) {
    return row == CTL_LIST_INDEX_NULL ? s->selection : row;
}

}  // namespace

// Column 0 speaks for the whole row, and a row without cells counts as disabled. The index must be
// in range, as it is not checked here.
bool ICtlListRowEnabled(const CtlListState* s, uint32_t row) {
    const CtlListRow* r = s->rows[row];
    return r->cells.Count() && !(r->cells[0]->state & CTL_LIST_STATE_DISABLED);
}

void ICtlListRelayout(const CtlListState* s) {
    FrameInvalidateLayout(s->frameId);
    FrameInvalidate(s->frameId);
}

void ICtlListSendRange(const CtlListState* s) {
    uint32_t scroll = FrameGetChild(s->frameId, 0);
    if (!scroll)
        return;
    // Signed 64-bit arithmetic lets an empty list give -1, which becomes 0 below, instead of
    // wrapping. Ten rows including a header give 10 - 1 - 1 = 8, the last of nine item positions.
    int64_t last = int64_t(s->Count()) - 1 - s->HeaderRows();
    CtlScrollSetRange(scroll, CtlScrollRange{0, last < 0 ? 0 : int32_t(last)});
    if (!s->Has(CTL_LIST_STYLE_ORIGIN_BOTTOM))
        return;
    // With the origin at the bottom the position counts from the other end: 20 rows, a page of 5
    // and top row 3 give 12. A page larger than the rows left would go negative and is held at 0.
    int64_t position = int64_t(s->Count()) - s->pageSize - s->topRow;
    CtlScrollSetPosition(scroll, position < 0 ? 0 : int32_t(position));
}

void ICtlListReleaseModels(CtlListRow* row) {
    for (CtlListCell* cell : row->cells) {
        for (HGrModel model : cell->models)
            HandleClose(model);
        // The cells live on, so the closed handles must leave the array, or FreeCell would close
        // them a second time.
        cell->models.SetCount(0);
    }
}

void ICtlListInvalidateCells(CtlListState* s, uint32_t row, uint32_t column) {
    for (uint32_t r = 0; r < s->Count(); ++r) {
        if (row != CTL_LIST_INDEX_NULL && r != row)
            continue;
        CtlListRow* cells = s->rows[r];
        for (uint32_t c = 0; c < cells->cells.Count(); ++c)
            if (column == CTL_LIST_INDEX_NULL || c == column)
                cells->cells[c]->cacheFlags = 0;
    }
}

// Inserts one row from an array that must hold an item for every column, `widths.Count()` of them.
// The place comes from the first item alone.
void ICtlListInsert(CtlListState* s, CtlListItem* items) {
    ASSERT_MSG(items, "ptr");
    uint32_t count = s->Count();
    uint32_t insert = count;
    // Without the index field, or with an index at or past the end, the row is appended.
    if ((items[0].fieldMask & CtlListItem::FIELD_INDEX) && items[0].index < count)
        insert = items[0].index;
    bool header = s->Has(CTL_LIST_STYLE_HEADER);
    // With the header style, the header's place can be filled while the list is empty, so the
    // first row inserted becomes the header.
    ASSERT_MSG(!(header && insert == CTL_LIST_INDEX_HEADER) || !count,
               "!(header && insert == CTL_LIST_INDEX_HEADER) || !m_rowArray.Count()");
    CtlListRow* row = MemNewObject<CtlListRow>(__FILE__, __LINE__);
    s->rows.SetCount(count + 1);
    // Opens a gap in the enlarged array: with 5 rows and `insert` 2, rows 2 to 4 move to 3 to 5.
    s->rows.Move(insert + 1, insert, count - insert);
    s->rows[insert] = row;
    for (uint32_t c = 0; c < s->widths.Count(); ++c) {
        CtlListItem& item = items[c];
        // The actual row and column are written back into the caller's items, so an appended row's
        // index can be read there.
        item.index = insert;
        item.column = c;
        ASSERT_MSG(item.index < s->rows.Count(), "msg->index < m_rowArray.Count()");
        ASSERT_MSG(row->cells.Count() < s->widths.Count(), "m_rowArray[msg->index].Count() < m_widths.Count()");
        row->cells.Add(MakeCell(item));
    }
    // Requested after the row is in the list and its cells are complete, because an immediate
    // answer looks for its cell through `s->rows`.
    for (CtlListCell* cell : row->cells)
        if (cell->text.Count())
            ListRequestDecode(s, cell);
    ResetHover(s);
    // The selection stays with its row: 4 becomes 5 after an insertion at 2. Equality counts too,
    // since the row at the insertion place itself moved up.
    if (s->selection != CTL_LIST_INDEX_NULL && s->selection >= insert)
        ++s->selection;
    ICtlListRelayout(s);
    ICtlListSendRange(s);
}

void ICtlListDeleteRow(CtlListState* s, uint32_t row) {
    ASSERT_MSG(row < s->Count(), "rowIndex < m_rowArray.Count()");
    CtlListRow* cells = s->rows[row];
    // Sent while the row and its cells still exist, so the parent can read the item it is about to
    // lose. A row without cells goes silently.
    if (cells->cells.Count())
        FrameNotify(s->frameId, CTL_LIST_NOTIFY_DELETING, row, nullptr);
    for (CtlListCell* cell : cells->cells)
        FreeCell(cell);
    MemDeleteObject(cells);
    s->rows.DeleteOrdered(row);
}

void ICtlListRemove(CtlListState* s, uint32_t row) {
    row = Resolve(s, row);
    ASSERT_MSG(!s->Has(CTL_LIST_STYLE_HEADER) || row != CTL_LIST_INDEX_HEADER,
               "!FrameTestStyles(m_frame, CTL_LIST_STYLE_HEADER) || index != CTL_LIST_INDEX_HEADER");
    if (row >= s->Count() || !s->IsItem(row))
        return;
    ResetHover(s);
    ICtlListDeleteRow(s, row);
    // The list is one row shorter now, so the old top row may lie beyond what is allowed and is
    // limited again.
    ICtlListSetTopRow(s, s->topRow);
    if (s->selection != CTL_LIST_INDEX_NULL && s->selection > row) {
        --s->selection;
    } else if (s->selection == row) {
        // The selected row itself is gone. Its index now names the following row, which is taken
        // if enabled; otherwise the search goes backwards first. The parent is told the result,
        // CTL_LIST_INDEX_NULL included.
        s->selection = NearestEnabled(s, row);
        FrameNotify(s->frameId, CTL_LIST_NOTIFY_SELECTED, s->selection, nullptr);
    }
    s->shownRows = 0;
    ICtlListRelayout(s);
    ICtlListSendRange(s);
}

void ICtlListClear(CtlListState* s) {
    uint32_t first = s->HeaderRows();
    // Deleting from the end avoids shifting the remaining rows and keeps a header. The parent
    // hears of each row that has cells, but gets no selection notification for the reset below.
    while (s->Count() > first)
        ICtlListDeleteRow(s, s->Count() - 1);
    s->selection = CTL_LIST_INDEX_NULL;
    s->shownRows = 0;
    ResetHover(s);
    // A header is the one row that can be left, so these are its cells.
    ICtlListInvalidateCells(s, CTL_LIST_INDEX_NULL, CTL_LIST_INDEX_NULL);
    FrameInvalidateLayout(s->frameId);
    // The layout runs here instead of staying queued, so the page size below is updated after it.
    FrameUpdateLayout(s->frameId);
    if (uint32_t scroll = FrameGetChild(s->frameId, 0))
        CtlScrollSetRange(scroll, CtlScrollRange{0, 0});
    ICtlListUpdatePageSize(s);
}

// Moves a row so that it ends up at `dstIndex`, counted in the finished list: moving B from 1 to 3
// in A B C D E gives A C D B E.
void ICtlListMove(CtlListState* s, const CtlListMove& move) {
    ASSERT_MSG(!s->HeaderRows() || move.srcIndex != CTL_LIST_INDEX_HEADER, "msg.srcIndex != CTL_LIST_INDEX_HEADER");
    ASSERT_MSG(!s->HeaderRows() || move.dstIndex != CTL_LIST_INDEX_HEADER, "msg.dstIndex != CTL_LIST_INDEX_HEADER");
    ASSERT_MSG(s->IsItem(move.srcIndex), "IsItem(msg.srcIndex)");
    ASSERT_MSG(s->IsItem(move.dstIndex), "IsItem(msg.dstIndex)");
    uint32_t src = move.srcIndex;
    uint32_t dst = move.dstIndex;
    if (src == dst || !s->IsItem(src) || !s->IsItem(dst))
        return;
    CtlListRow* row = s->rows[src];
    s->rows.DeleteOrdered(src);
    s->rows.SetCount(s->Count() + 1);
    // The array is one row short after the deletion, so it is enlarged again and the rows from
    // `dst` on make room. The last slot is new and is not among those moved.
    s->rows.Move(dst + 1, dst, s->Count() - 1 - dst);
    s->rows[dst] = row;
    uint32_t& sel = s->selection;
    // The selection follows its row. In the example above a selection on C, index 2, becomes 1;
    // rows outside the span between the two places keep their index.
    if (sel == src)
        sel = dst;
    else if (src < dst && sel > src && sel <= dst)
        --sel;
    else if (dst < src && sel >= dst && sel < src)
        ++sel;
    ResetHover(s);
    FrameInvalidate(s->frameId);
}

// Finds the first matching row after the header and returns its index in the item, or
// CTL_LIST_INDEX_NULL. The incoming index is overwritten, so a search cannot be continued from it.
// A list with one column ignores the item's column.
void ICtlListFind(const CtlListState* s, CtlListItem* item) {
    uint32_t column = s->widths.Count() == 1 ? 0 : item->column;
    ASSERT_MSG(column < s->widths.Count(), "column < m_widths.Count()");
    item->index = CTL_LIST_INDEX_NULL;
    if (column >= s->widths.Count())
        return;
    for (uint32_t r = s->HeaderRows(); r < s->Count(); ++r) {
        const CtlListRow* row = s->rows[r];
        if (column < row->cells.Count() && ListMatches(row->cells[column], *item)) {
            item->index = r;
            return;
        }
    }
}

// Copies the fields asked for into the caller's item, whose text, image and data pointers serve as
// output buffers here, hence the casts. An index of CTL_LIST_INDEX_NULL reads the selected row,
// and a cell that does not exist is reported by that same value.
void ICtlListGetItem(const CtlListState* s, CtlListItem* item) {
    uint32_t mask = item->fieldMask;
    if (!mask)
        return;
    ASSERT_MSG(!(mask & CtlListItem::FIELD_IMAGES) || item->images,
               "!(msg->fieldMask & CtlListItem::FIELD_IMAGES) || msg->images");
    ASSERT_MSG(!(mask & CtlListItem::FIELD_DATA) || item->data,
               "!(msg->fieldMask & CtlListItem::FIELD_DATA) || msg->data");
    uint32_t row = Resolve(s, item->index);
    uint32_t column = s->widths.Count() == 1 ? 0 : item->column;
    ASSERT_MSG(column < s->widths.Count(), "colIndex < m_widths.Count()");
    if (row >= s->Count() || column >= s->rows[row]->cells.Count()) {
        item->index = CTL_LIST_INDEX_NULL;
        return;
    }
    const CtlListCell* cell = s->Cell(row, column);
    if ((mask & CtlListItem::FIELD_TEXT) && item->text && item->textChars) {
        // The decoded text is returned, or an empty one while the answer is pending.
        const wchar_t* decoded = cell->Decoded();
        StrCopy(const_cast<wchar_t*>(item->text), decoded ? decoded : L"", item->textChars);
    }
    if (mask & CtlListItem::FIELD_STATE)
        item->state = cell->state;
    if (mask & CtlListItem::FIELD_IMAGES) {
        // The count passed in is the buffer's room; the smaller of it and the cell's count is
        // copied and reported back.
        uint32_t count = item->imageCount < cell->imageCount ? item->imageCount : cell->imageCount;
        MemCopy(const_cast<uint32_t*>(item->images), cell->images, count * sizeof(uint32_t));
        item->imageCount = count;
    }
    if (mask & CtlListItem::FIELD_DATA) {
        uint32_t bytes = item->dataBytes < cell->dataBytes ? item->dataBytes : cell->dataBytes;
        MemCopy(const_cast<void*>(item->data), cell->data, bytes);
    }
    if (mask & CtlListItem::FIELD_VALUE)
        item->value = cell->value;
    if (mask & CtlListItem::FIELD_COLOR) {
        item->color = cell->color;
        item->textFlags = cell->textFlags;
    }
}

void ICtlListSetItem(CtlListState* s, const CtlListItem& item) {
    uint32_t row = Resolve(s, item.index);
    uint32_t column = s->widths.Count() == 1 ? 0 : item.column;
    ASSERT_MSG(row < s->Count(), "index < m_rowArray.Count()");
    ASSERT_MSG(column < s->widths.Count(), "colIndex < m_widths.Count()");
    if (row >= s->Count() || column >= s->rows[row]->cells.Count())
        return;
    CtlListCell* cell = s->Cell(row, column);
    uint32_t mask = item.fieldMask;
    ASSERT_MSG(!(mask & CtlListItem::FIELD_IMAGES) || item.images,
               "!(msg.fieldMask & CtlListItem::FIELD_IMAGES) || msg.images");
    // The block was sized when the cell was made and cannot grow. A longer run is not copied; a
    // shorter one overwrites the beginning and leaves the rest.
    ASSERT_MSG(!(mask & CtlListItem::FIELD_IMAGES) || item.imageCount <= cell->imageCount,
               "!(msg.fieldMask & CtlListItem::FIELD_IMAGES) || msg.imageCount <= ptr->imageCount");
    ASSERT_MSG(!(mask & CtlListItem::FIELD_DATA) || item.data,
               "!(msg.fieldMask & CtlListItem::FIELD_DATA) || msg.data");
    ASSERT_MSG(!(mask & CtlListItem::FIELD_DATA) || item.dataBytes <= cell->dataBytes,
               "!(msg.fieldMask & CtlListItem::FIELD_DATA) || msg.dataBytes <= ptr->dataBytes");
    cell->fieldMask = mask;
    if (mask & CtlListItem::FIELD_STATE)
        cell->state = item.state;
    if ((mask & CtlListItem::FIELD_IMAGES) && item.imageCount <= cell->imageCount)
        MemCopy(cell->images, item.images, item.imageCount * sizeof(uint32_t));
    if ((mask & CtlListItem::FIELD_DATA) && item.dataBytes <= cell->dataBytes)
        MemCopy(cell->data, item.data, item.dataBytes);
    if (mask & CtlListItem::FIELD_VALUE)
        cell->value = item.value;
    if (mask & CtlListItem::FIELD_COLOR) {
        cell->color = item.color;
        cell->textFlags = item.textFlags;
    }
    cell->cacheFlags = 0;
    if ((mask & CtlListItem::FIELD_TEXT) && item.text) {
        // The cell is already in its row, so the request can follow at once. A null text leaves
        // the old one in place.
        StoreText(cell, item.text);
        ListRequestDecode(s, cell);
    }
    ICtlListRelayout(s);
}

// Attaches a decoded text to the cell that asked for it. An answer whose cell was deleted or has
// since requested another text finds no match and is dropped.
void ICtlListOnDecoded(CtlListState* s, uint32_t decodeId, const wchar_t* text) {
    for (CtlListRow* row : s->rows) {
        for (CtlListCell* cell : row->cells) {
            if (cell->decodeId != decodeId || !cell->text.Count())
                continue;
            ASSERT_MSG(cell->offsetResolved == 0xFFFFFFFF, "item->offsetResolved == (unsigned)-1");
            if (cell->offsetResolved != 0xFFFFFFFF)
                return;
            // The decoded text goes behind the coded one: "abc" and its terminator take 4
            // characters, so the offset is 4. An offset stays right when the array has to move as
            // it grows, where a pointer would not.
            cell->offsetResolved = cell->text.Count();
            cell->text.AddRange(text, uint32_t(StrLen(text)) + 1);
            // The old measurement was made without this text.
            cell->cacheFlags = 0;
            ICtlListRelayout(s);
            return;
        }
    }
}

void ICtlListRedecode(CtlListState* s) {
    for (CtlListRow* row : s->rows) {
        for (CtlListCell* cell : row->cells) {
            if (!cell->text.Count())
                continue;
            // StrLen stops at the first terminator, so this keeps the coded text and cuts off the
            // decoded one. "abc" with the answer "hello" shrinks from 10 characters to 4.
            cell->text.SetCount(uint32_t(StrLen(cell->text.Ptr())) + 1);
            cell->offsetResolved = 0xFFFFFFFF;
            cell->cacheFlags = 0;
            // The new id makes answers still on their way from an earlier request miss. A layout
            // is queued by ICtlListOnDecoded as the answers come in.
            ListRequestDecode(s, cell);
        }
    }
}
