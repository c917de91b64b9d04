// The list control of ctllist.h: its procedure, creation, selection, scrolling, keys and mouse.
#include <algorithm>
#include <cfloat>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctllistint.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frinput.h"

namespace {

// Right-button releases (button 2 in ListOnRelease) and wheel turns (ListOnWheel) are handled
// below, so both kinds of message are asked for when the list is created.
const uint32_t MOUSE_FLAGS = FRAME_MOUSE_RIGHT | FRAME_MOUSE_WHEEL;
const uint32_t CHILD_SCROLL = 0;

// Looks the bar up by its child code on each call, so no id is kept in the state. The result may
// be 0, which ICtlListSetTopRow checks before it moves the bar.
uint32_t Scroll(const CtlListState* s) {
    return FrameGetChild(s->frameId, CHILD_SCROLL);
}

// Fills `widths` with fractions of the content width that add up to 1. The caller gives columns -
// 1 fractions and the last column gets what is left: 0.3 and 0.5 for three columns leave 0.2.
// Without a create record there is one column of the full width.
void SetColumns(CtlListState* s, const CtlListCreate* create) {
    if (!create) {
        s->widths.Add(1.0f);
        return;
    }
    ASSERT_MSG(create->columns, "create->columns");
    ASSERT_MSG(!s->widths.Count(), "!m_widths.Count()");
    float left = 1.0f;
    // Written as c + 1 < columns so that the last entry is not read from `create->widths`, which
    // need not hold one. With one column the loop does not run and `widths` may be null.
    for (uint32_t c = 0; c + 1 < create->columns; ++c) {
        float width = create->widths[c];
        // The small tolerance lets through a width that rounding has pushed just below zero.
        ASSERT_MSG(width > -FLT_EPSILON, "colWidth > -FLT_EPSILON");
        ASSERT_MSG(width <= left, "colWidth <= widthLeft");
        s->widths.Add(width);
        left -= width;
    }
    s->widths.Add(left);
}

// Inserts row 0 from the create record by the same ICtlListInsert that ordinary rows take.
// SetColumns must have run before, because the number of items copied is the count of `widths`.
void InsertHeader(CtlListState* s, const CtlListCreate* create) {
    ASSERT_MSG(!s->Has(CTL_LIST_STYLE_ORIGIN_BOTTOM), "!FrameTestStyles(m_frame, CTL_LIST_STYLE_ORIGIN_BOTTOM)");
    ASSERT_MSG(create, "create");
    ASSERT_MSG(create && create->headerItems, "create->headerItems");
    if (!create || !create->headerItems)
        return;
    // The caller's items are const and are changed below, so the work is done on a copy. The copy
    // is shallow: the text, image and data pointers still point at the caller's memory.
    TArray<CtlListItem> items;
    items.AddRange(create->headerItems, s->widths.Count());
    for (CtlListItem& item : items) {
        // A state the caller did not name in the mask may hold anything, so it is cleared before
        // the disabled bit is added and FIELD_STATE is set.
        if (!(item.fieldMask & CtlListItem::FIELD_STATE))
            item.state = 0;
        item.fieldMask |= CtlListItem::FIELD_INDEX | CtlListItem::FIELD_STATE;
        item.index = CTL_LIST_INDEX_HEADER;
        // The disabled bit is what keeps the header from being selected: ListOnPress returns on a
        // disabled cell, and ListStep passes over a row that is not enabled.
        item.state |= CTL_LIST_STATE_DISABLED;
    }
    ICtlListInsert(s, items.Ptr());
}

// Builds the state and the scroll bar. The columns come before the header, whose item count is
// taken from them, and the page size is worked out last, when a header row is already in place.
void ListCreate(const FrameMsgHdr* hdr, const CtlListCreate* create) {
    CtlListState* s = CtlInstanceCreate<CtlListState>(hdr);
    s->frameId = hdr->frameId;
    // The drawing style is read once here, so changing the owner-draw style on a living list would
    // not change `ops`.
    s->ops = s->Has(CTL_LIST_STYLE_OWNER_DRAW) ? &CTL_LIST_OPS_OWNER_DRAW : &CTL_LIST_OPS_DEFAULT;
    FrameSetMouseFlags(hdr->frameId, MOUSE_FLAGS, 0);
    FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
    FrameCreate(hdr->frameId, 0, CHILD_SCROLL, CtlScrollProc, nullptr, nullptr);
    SetColumns(s, create);
    if (s->Has(CTL_LIST_STYLE_HEADER))
        InsertHeader(s, create);
    ICtlListUpdatePageSize(s);
}

// Takes the list apart in the reverse of its use: rows first, then the state they live in. A frame
// whose instance was not made has a null param and is left alone.
void ListDestroy(const FrameMsgHdr* hdr) {
    if (!*hdr->param)
        return;
    CtlListState* s = static_cast<CtlListState*>(*hdr->param);
    HandleCloseSafe(s->imageList);
    // Runs from the last row down, so the rows still to be deleted keep their indices. The parent
    // hears of the deletions in that order, for two rows 1 and then 0.
    while (s->Count())
        ICtlListDeleteRow(s, s->Count() - 1);
    CtlInstanceDestroy<CtlListState>(hdr);
}

// Common end of key, mouse and message selection. It marks the old row's cells for rebuilding,
// turns a disabled row into no selection, scrolls the new row into view and, if `notify` is set,
// tells the parent. Selecting the row that is already selected still notifies, which is why each
// key press is heard.
void ListSelect(CtlListState* s, uint32_t row, bool notify) {
    if (s->Has(CTL_LIST_STYLE_NO_SELECTION))
        return;
    ASSERT_MSG(row == CTL_LIST_INDEX_NULL || s->IsItem(row), "index == (unsigned)-1 || IsItem(index)");
    if (row != CTL_LIST_INDEX_NULL && !s->IsItem(row))
        return;
    if (row != s->selection && s->selection != CTL_LIST_INDEX_NULL)
        ICtlListInvalidateCells(s, s->selection, CTL_LIST_INDEX_NULL);
    // Asking for a disabled row clears the selection; it does not keep the old one.
    if (row != CTL_LIST_INDEX_NULL && !ICtlListRowEnabled(s, row))
        row = CTL_LIST_INDEX_NULL;
    s->selection = row;
    if (row != CTL_LIST_INDEX_NULL) {
        // ICtlListSetTopRow sets `shownRows` to 0, and while it is 0 the list can't tell which
        // rows are visible, so no scrolling is tried.
        if (s->shownRows) {
            if (row < s->topRow)
                ICtlListSetTopRow(s, row);
            else if (row >= s->topRow + s->shownRows)
                ICtlListSetTopRow(s, int64_t(row) - s->shownRows + 1);
        }
        ICtlListInvalidateCells(s, row, CTL_LIST_INDEX_NULL);
    }
    FrameInvalidate(s->frameId);
    // Passes the stored selection and not the row asked for, so the parent gets
    // CTL_LIST_INDEX_NULL when the row turned out to be disabled.
    if (notify)
        FrameNotify(s->frameId, CTL_LIST_NOTIFY_SELECTED, s->selection, nullptr);
}

// Turns the bar's step, page and position notifications into a new top row. The cases don't check
// limits themselves; ICtlListSetTopRow clamps whatever they compute.
void OnScrollNotify(CtlListState* s, const FrameNotifyRecord& record) {
    if (record.childCode != CHILD_SCROLL || record.notifyId < FRAME_NOTIFY_EX)
        return;
    // With the origin at the bottom the bar runs against the row numbers, so a step forward lowers
    // the top row. The sums are signed 64-bit because a step back from row 0 gives -1, which
    // unsigned numbers would wrap to a huge row.
    int64_t sign = s->Has(CTL_LIST_STYLE_ORIGIN_BOTTOM) ? -1 : 1;
    int64_t top = s->topRow;
    int64_t shown = s->shownRows;
    switch (record.notifyId) {
    case CTLSCROLL_NOTIFY_STEP_FORWARD:
        ICtlListSetTopRow(s, top + sign);
        break;
    case CTLSCROLL_NOTIFY_STEP_BACK:
        ICtlListSetTopRow(s, top - sign);
        break;
    case CTLSCROLL_NOTIFY_PAGE_FORWARD:
        ICtlListSetTopRow(s, top + sign * (shown - 1));
        break;
    case CTLSCROLL_NOTIFY_PAGE_BACK:
        ICtlListSetTopRow(s, top - sign * (shown + 1));
        break;
    case CTLSCROLL_NOTIFY_POSITION: {
        // The value travels unsigned; the cast brings back a negative position, which then clamps
        // to row 0.
        int64_t value = int32_t(record.value);
        // For a bottom origin this undoes the mirroring in ICtlListSetTopRow: with ten rows and
        // three shown, bar position 5 means top row 10 - 3 - 5 = 2.
        ICtlListSetTopRow(s, sign > 0 ? value : int64_t(s->Count()) - shown - value);
        break;
    }
    default:
        break;
    }
}

// The next (previous) enabled row from the selection; the selection when there is none.
uint32_t ListStep(const CtlListState* s, bool forward) {
    uint32_t count = s->Count();
    uint32_t sel = s->selection;
    if (forward) {
        // Without a selection the search starts at row 0. Otherwise it starts one past the
        // selection, so the selected row is not found again.
        for (uint32_t r = sel == CTL_LIST_INDEX_NULL ? 0 : sel + 1; r < count; ++r)
            if (s->IsItem(r) && ICtlListRowEnabled(s, r))
                return r;
        return sel;
    }
    // The decrement sits in the condition, so the first row tested is the one before the start:
    // the last row without a selection, sel - 1 otherwise. From row 0 the loop ends at once and
    // the selection stays.
    for (uint32_t r = sel == CTL_LIST_INDEX_NULL ? count : sel; r-- > 0;)
        if (s->IsItem(r) && ICtlListRowEnabled(s, r))
            return r;
    return sel;
}

// Keys other than the arrows leave `row` at the selection and still go through ListSelect, so the
// parent is told the current row on Enter, for instance.
void ListOnKey(CtlListState* s, uint32_t key) {
    uint32_t row = s->selection;
    if (key == KEY_DOWN || key == KEY_RIGHT)
        row = ListStep(s, true);
    else if (key == KEY_LEFT || key == KEY_UP)
        row = ListStep(s, false);
    ListSelect(s, row, true);
}

Vec2 ToParent(const CtlListState* s, Vec2 point) {
    Vec2 out = {0, 0};
    FrameConvertPoint(&out, s->frameId, point, FrameGetParent(s->frameId));
    return out;
}

Vec2 Local(const CtlListCell* cell, Vec2 point) {
    return Vec2{point.x - cell->origin.x, point.y - cell->origin.y};
}

// Starts with null row and column, so a point that hits nothing reads as no item.
CtlListHit HitAt(const CtlListState* s, Vec2 point) {
    CtlListHit hit = {point.x, point.y, CTL_LIST_INDEX_NULL, CTL_LIST_INDEX_NULL};
    ICtlListHitTest(s, &hit);
    return hit;
}

// Handles a press in two stages: select the row and tell the parent, then send a second
// notification for the press itself, either double click or plain press. A miss or a disabled cell
// ends it before the selection changes.
void ListOnPress(CtlListState* s, const FrameMsgMouse& mouse) {
    Vec2 point = {mouse.x, mouse.y};
    CtlListHit hit = HitAt(s, point);
    if (hit.row == CTL_LIST_INDEX_NULL)
        return;
    const CtlListCell* cell = s->Cell(hit.row, hit.column);
    if (cell->state & CTL_LIST_STATE_DISABLED)
        return;
    ListSelect(s, hit.row, true);
    if (!FrameIsValid(s->frameId) || hit.row >= s->Count())
        return;
    // Fetched again because the parent has just been told of the selection and may have changed
    // the rows in its handler; the earlier pointer may then be stale.
    cell = s->Cell(hit.row, hit.column);
    if (mouse.button == 0 && mouse.doubleClick) {
        CtlListNotifyPoint record = {hit.row, hit.column, ToParent(s, point)};
        FrameNotify(s->frameId, CTL_LIST_NOTIFY_DOUBLE_CLICK, uintptr_t(&record), nullptr);
    } else if (mouse.buttonState == 1) {
        CtlListNotifyPress record = {
            hit.row,      hit.column,   cell->value,       ToParent(s, point), Local(cell, point),
            cell->size.x, cell->size.y, mouse.buttonState, mouse.modifiers};
        FrameNotify(s->frameId, CTL_LIST_NOTIFY_PRESS, uintptr_t(&record), nullptr);
    }
}

// Reports the selected row, wherever the mouse is released; no hit test is made. It goes through a
// message to the list's own frame, so a class pushed on top can see the release before
// NotifyReleased tells the parent.
void ListOnRelease(CtlListState* s, const FrameMsgMouse& mouse) {
    if (s->selection == CTL_LIST_INDEX_NULL)
        return;
    CtlListPoint point = {s->selection, 0, mouse.x, mouse.y};
    if (mouse.button == 0)
        FrameSendMessage(s->frameId, CTL_LIST_MSG_RELEASED, &point, nullptr);
    else if (mouse.button == 2)
        FrameSendMessage(s->frameId, CTL_LIST_MSG_RELEASED_RIGHT, &point, nullptr);
}

void NotifyReleased(CtlListState* s, uint32_t notifyId, const CtlListPoint& point) {
    // A sender may leave the row at -1 to mean the selected one. If there is no selection either,
    // -1 fails the range check below and nothing is sent.
    uint32_t row = point.row == CTL_LIST_INDEX_NULL ? s->selection : point.row;
    if (row >= s->Count())
        return;
    CtlListNotifyPoint record = {row, point.unused, ToParent(s, Vec2{point.x, point.y})};
    FrameNotify(s->frameId, notifyId, uintptr_t(&record), nullptr);
}

// Reports one hovered cell, with the point both in the parent's coordinates and relative to the
// cell. The point is the last one stored in `mouse`, so on leaving, the local point can lie
// outside the cell.
void NotifyHover(CtlListState* s, uint32_t notifyId, uint32_t row, uint32_t column) {
    // The hovered row is remembered between mouse moves, and rows can be removed meanwhile, so
    // both indices are checked again before the cell is read.
    if (row == CTL_LIST_INDEX_NULL || row >= s->Count() || column >= s->rows[row]->cells.Count())
        return;
    const CtlListCell* cell = s->Cell(row, column);
    CtlListNotifyHover record = {row, column, cell->value, ToParent(s, s->mouse), Local(cell, s->mouse)};
    FrameNotify(s->frameId, notifyId, uintptr_t(&record), nullptr);
}

// Sends leave for the old cell and then enter for the new one; moves within one cell send nothing.
void SetHover(CtlListState* s, uint32_t row, uint32_t column) {
    if (row == s->hoverRow && column == s->hoverColumn)
        return;
    uint32_t oldRow = s->hoverRow;
    uint32_t oldColumn = s->hoverColumn;
    // Stored before the notifications go out, so a handler that causes another hover update is
    // compared with the new cell and does not report the old one as left twice.
    s->hoverRow = row;
    s->hoverColumn = column;
    NotifyHover(s, CTL_LIST_NOTIFY_LEAVE, oldRow, oldColumn);
    if (FrameIsValid(s->frameId))
        NotifyHover(s, CTL_LIST_NOTIFY_ENTER, row, column);
}

// Serves both ends of a drag: the source's query and end, and the target's query and drop. Over no
// item the parent is still told, with a null row, value 0 and the local point left in the list's
// coordinates.
void OnDrag(CtlListState* s, uint32_t notifyId, Vec2 point) {
    CtlListHit hit = HitAt(s, point);
    CtlListNotifyDrag record = {hit.row, 0, ToParent(s, point), point};
    if (hit.row != CTL_LIST_INDEX_NULL && s->rows[hit.row]->cells.Count()) {
        const CtlListCell* cell = s->Cell(hit.row, 0);
        record.value = cell->value;
        record.local = Local(cell, point);
    }
    FrameNotify(s->frameId, notifyId, uintptr_t(&record), nullptr);
}

// Decodes the texts again for the new language before the layout is redone, because the layout
// depends on the decoded texts.
void OnLanguage(CtlListState* s) {
    ICtlListRedecode(s);
    ICtlListRelayout(s);
}

void OnTextStyle(CtlListState* s) {
    ICtlListInvalidateCells(s, CTL_LIST_INDEX_NULL, CTL_LIST_INDEX_NULL);
    FrameInvalidateLayout(s->frameId);
    FrameUpdateLayout(s->frameId);
    FrameInvalidate(s->frameId);
}

void ListOnWheel(CtlListState* s, const FrameMsgMouse& mouse) {
    // The wheel's turn arrives in `button` as a signed number: -120 gives step 1 and 120 gives -1.
    // The amount is ignored, so each message moves one row.
    int64_t step = int32_t(mouse.button) < 1 ? 1 : -1;
    if (s->Has(CTL_LIST_STYLE_ORIGIN_BOTTOM))
        step = -step;
    ICtlListSetTopRow(s, int64_t(s->topRow) + step);
}

// Answers true for the messages the list ends itself.
bool ListOnControlMessage(CtlListState* s, const FrameMsgHdr* hdr, void* data) {
    switch (hdr->msgId) {
    case CTL_LIST_MSG_INSERT:
        ICtlListInsert(s, static_cast<CtlListItem*>(data));
        return false;
    case CTL_LIST_MSG_CLEAR:
        ICtlListClear(s);
        return false;
    case CTL_LIST_MSG_REMOVE:
        ICtlListRemove(s, uint32_t(uintptr_t(data)));
        return false;
    case CTL_LIST_MSG_INVALIDATE: {
        const auto* cells = static_cast<const CtlListCells*>(data);
        ICtlListInvalidateCells(s, cells->row, cells->column);
        FrameInvalidate(s->frameId);
        return false;
    }
    case CTL_LIST_MSG_FIND:
        ICtlListFind(s, static_cast<CtlListItem*>(data));
        return false;
    case CTL_LIST_MSG_HIT_TEST:
        ICtlListHitTest(s, static_cast<CtlListHit*>(data));
        return false;
    case CTL_LIST_MSG_GET_ITEM:
        ICtlListGetItem(s, static_cast<CtlListItem*>(data));
        return false;
    case CTL_LIST_MSG_GET_COUNT:
        *static_cast<uint32_t*>(data) = s->Count();
        return false;
    case CTL_LIST_MSG_GET_TOP_ROW:
        *static_cast<uint32_t*>(data) = s->topRow;
        return false;
    case CTL_LIST_MSG_GET_SELECTION:
        *static_cast<uint32_t*>(data) = s->selection;
        return false;
    case CTL_LIST_MSG_RELEASED:
        NotifyReleased(s, CTL_LIST_NOTIFY_RELEASED, *static_cast<const CtlListPoint*>(data));
        return false;
    case CTL_LIST_MSG_RELEASED_RIGHT:
        NotifyReleased(s, CTL_LIST_NOTIFY_RELEASED_RIGHT, *static_cast<const CtlListPoint*>(data));
        return false;
    case CTL_LIST_MSG_MOVE:
        ICtlListMove(s, *static_cast<const CtlListMove*>(data));
        return false;
    case CTL_LIST_MSG_SET_IMAGE_LIST: {
        HFrameImageList list = static_cast<HFrameImageList>(data);
        HandleCloseSafe(s->imageList);
        // The list owns this duplicate and closes it when the next image list is set or in
        // ListDestroy; the caller keeps its own handle.
        s->imageList = list ? HandleDuplicate(list) : nullptr;
        ICtlListInvalidateCells(s, CTL_LIST_INDEX_NULL, CTL_LIST_INDEX_NULL);
        FrameInvalidate(s->frameId);
        return false;
    }
    case CTL_LIST_MSG_SET_ITEM:
        ICtlListSetItem(s, *static_cast<const CtlListItem*>(data));
        return false;
    case CTL_LIST_MSG_SCROLL_TO:
        // The row is widened as unsigned, so a row beyond the end, even 0xFFFFFFFF, clamps to the
        // last possible top row and not to 0.
        ICtlListSetTopRow(s, uint32_t(uintptr_t(data)));
        return false;
    case CTL_LIST_MSG_PUSH_SCROLL_CLASS:
        ASSERT_MSG(data, "scroll");
        if (data)
            FramePushClass(Scroll(s), reinterpret_cast<FrameProc>(data), 0);
        return false;
    case CTL_LIST_MSG_SELECT: {
        uint32_t row = uint32_t(uintptr_t(data));
        // Tested here because ListSelect asserts on a row that does not exist, while this message
        // just ignores one.
        if (row != CTL_LIST_INDEX_NULL && !s->IsItem(row))
            return false;
        ListSelect(s, row, false);
        return false;
    }
    case CTL_LIST_MSG_DRAW_TEXT:
    case CTL_LIST_MSG_DRAW_TEXT_DISABLED:
    case CTL_LIST_MSG_DRAW_TEXT_SELECTED:
        // The three states draw alike here. A skin pushed above the list sees the message first
        // and can treat each state differently before it gets here.
        ICtlListDrawText(s->frameId, *static_cast<const FrameTextMessage*>(data));
        return true;
    default:
        return false;
    }
}

void ListOnMessage(CtlListState* s, const FrameMsgHdr* hdr, void* data) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATED: {
        // Asked once the frame is created, not in ListCreate, so that a skin's answer can name the
        // class to push onto the bar.
        CtlListMetrics metrics = ICtlListMetrics(hdr->frameId);
        if (metrics.scrollProc)
            FramePushClass(Scroll(s), metrics.scrollProc, 0);
        break;
    }
    case FRAME_MSG_DRAWN:
        // The cells are on the text layer, so drawing is skipped when that layer is still valid.
        if (static_cast<const FrameMsgDraw*>(data)->invalidLayers & (1u << FRAME_CONTENT_LAYER_TEXT))
            ICtlListOnDraw(s, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_KEY_DOWN:
        ListOnKey(s, static_cast<const FrameMsgKey*>(data)->key);
        break;
    case FRAME_MSG_MOUSE_DOWN:
        ListOnPress(s, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_OVER:
        // A null record means the mouse has left; the hovered cell gets its leave notification and
        // no enter follows.
        if (!data)
            SetHover(s, CTL_LIST_INDEX_NULL, CTL_LIST_INDEX_NULL);
        break;
    case FRAME_MSG_DRAG_END:
    case FRAME_MSG_DRAG_QUERY: {
        const auto* drag = static_cast<const FrameMsgDragSource*>(data);
        uint32_t notifyId = hdr->msgId == FRAME_MSG_DRAG_END ? CTL_LIST_NOTIFY_DRAG_END : CTL_LIST_NOTIFY_DRAG_QUERY;
        OnDrag(s, notifyId, Vec2{drag->x, drag->y});
        break;
    }
    case FRAME_MSG_DROP:
    case FRAME_MSG_DROP_QUERY: {
        const auto* drop = static_cast<const FrameMsgDropTarget*>(data);
        uint32_t notifyId = hdr->msgId == FRAME_MSG_DROP ? CTL_LIST_NOTIFY_DROP : CTL_LIST_NOTIFY_DROP_QUERY;
        OnDrag(s, notifyId, Vec2{drop->x, drop->y});
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        // While a button is held the hover stays where it was, and the stored mouse point does
        // too.
        if (mouse->buttonState)
            break;
        s->mouse = {mouse->x, mouse->y};
        CtlListHit hit = HitAt(s, s->mouse);
        SetHover(s, hit.row, hit.column);
        break;
    }
    case FRAME_MSG_MOUSE_UP:
        ListOnRelease(s, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_WHEEL:
        ListOnWheel(s, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        OnScrollNotify(s, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_LAYOUT: {
        const auto* layout = static_cast<const FrameMsgLayout*>(data);
        ICtlListOnSize(s, Vec2{layout->clientWidth, layout->clientHeight});
        break;
    }
    case FRAME_MSG_MEASURE:
        ICtlListOnMeasure(s, static_cast<FrameMsgMeasure*>(data));
        break;
    case FRAME_MSG_TEXT_STYLE:
        OnTextStyle(s);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        const auto* decoded = static_cast<const FrameMsgTextDecoded*>(data);
        ICtlListOnDecoded(s, decoded->param, decoded->text);
        break;
    }
    case FRAME_MSG_TEXT_LANGUAGE:
        OnLanguage(s);
        break;
    default:
        break;
    }
}

}  // namespace

// All scrolling ends here: wheel, bar, keys and messages may pass any number, and this clamps it,
// stores it and moves the bar to match.
void ICtlListSetTopRow(CtlListState* s, int64_t top) {
    // The highest top row that still fills the page: ten rows, no header and a page of three give
    // 7. With fewer rows than the page the difference is negative and max makes it 0, which also
    // keeps the bounds in order for clamp.
    int64_t last = std::max<int64_t>(0, int64_t(s->Count()) - s->pageSize - s->HeaderRows());
    top = std::clamp<int64_t>(top, 0, last);
    if (uint32_t(top) == s->topRow)
        return;
    s->topRow = uint32_t(top);
    // The old count belongs to the old top row. Until it is set again, ListSelect does not scroll.
    s->shownRows = 0;
    FrameInvalidate(s->frameId);
    uint32_t scroll = Scroll(s);
    if (!scroll)
        return;
    int64_t position = top;
    if (s->Has(CTL_LIST_STYLE_ORIGIN_BOTTOM))
        position = std::max<int64_t>(0, int64_t(s->Count()) - s->pageSize - top);
    CtlScrollSetPosition(scroll, int32_t(position));
}

// The class procedure. Creation and destruction are handled first because the state does not exist
// before the one or after the other; the rest is split at FRAME_MSG_EX into the list's own
// messages and the frame's.
uint32_t CtlListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE:
        // `data` points at the create parameter, not at the record, hence the extra indirection;
        // the parameter itself may be null.
        ListCreate(hdr, *static_cast<const CtlListCreate* const*>(data));
        return 0;
    case FRAME_MSG_DESTROY:
        ListDestroy(hdr);
        return 0;
    default:
        break;
    }
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    CtlListState* s = CtlInstanceFromParam<CtlListState>(hdr);
    if (hdr->msgId >= FRAME_MSG_EX) {
        if (ListOnControlMessage(s, hdr, data))
            return 1;
    } else {
        ListOnMessage(s, hdr, data);
    }
    return FrameDefProc(hdr, data, result);
}

void CtlListInsertRow(uint32_t frameId, const CtlListItem* items) {
    ASSERT_MSG(items, "items");
    FrameSendMessage(frameId, CTL_LIST_MSG_INSERT, const_cast<CtlListItem*>(items), nullptr);
}

void CtlListClear(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_LIST_MSG_CLEAR, nullptr, nullptr);
}

void CtlListRemoveRow(uint32_t frameId, uint32_t row) {
    // The row travels in the pointer itself. -1 widens to 0xFFFFFFFF and is cut back to the same
    // 32 bits on arrival, so it still means the selected row.
    FrameSendMessage(frameId, CTL_LIST_MSG_REMOVE, reinterpret_cast<void*>(uintptr_t(row)), nullptr);
}

void CtlListMoveRow(uint32_t frameId, uint32_t srcIndex, uint32_t dstIndex) {
    CtlListMove move = {srcIndex, dstIndex};
    FrameSendMessage(frameId, CTL_LIST_MSG_MOVE, &move, nullptr);
}

void CtlListInvalidate(uint32_t frameId, uint32_t row, uint32_t column) {
    CtlListCells cells = {row, column};
    FrameSendMessage(frameId, CTL_LIST_MSG_INVALIDATE, &cells, nullptr);
}

uint32_t CtlListGetRowCount(uint32_t frameId) {
    // The value returned if the message is not answered.
    uint32_t count = 0;
    FrameSendMessage(frameId, CTL_LIST_MSG_GET_COUNT, &count, nullptr);
    return count;
}

void CtlListFind(uint32_t frameId, CtlListItem* item) {
    ASSERT_MSG(item, "item");
    FrameSendMessage(frameId, CTL_LIST_MSG_FIND, item, nullptr);
}

void CtlListGetItem(uint32_t frameId, CtlListItem* item) {
    ASSERT_MSG(item, "item");
    FrameSendMessage(frameId, CTL_LIST_MSG_GET_ITEM, item, nullptr);
}

void CtlListSetItem(uint32_t frameId, const CtlListItem* item) {
    ASSERT_MSG(item, "item");
    FrameSendMessage(frameId, CTL_LIST_MSG_SET_ITEM, const_cast<CtlListItem*>(item), nullptr);
}

void CtlListHitTest(uint32_t frameId, CtlListHit* hit) {
    ASSERT_MSG(hit, "hit");
    FrameSendMessage(frameId, CTL_LIST_MSG_HIT_TEST, hit, nullptr);
}

void CtlListSetImageList(uint32_t frameId, HFrameImageList list) {
    FrameSendMessage(frameId, CTL_LIST_MSG_SET_IMAGE_LIST, list, nullptr);
}

uint32_t CtlListGetSelection(uint32_t frameId) {
    // Starts as no selection, so an unanswered message does not look like row 0.
    uint32_t selection = CTL_LIST_INDEX_NULL;
    FrameSendMessage(frameId, CTL_LIST_MSG_GET_SELECTION, &selection, nullptr);
    return selection;
}

void CtlListSetSelection(uint32_t frameId, uint32_t row) {
    FrameSendMessage(frameId, CTL_LIST_MSG_SELECT, reinterpret_cast<void*>(uintptr_t(row)), nullptr);
}

uint32_t CtlListGetTopRow(uint32_t frameId) {
    uint32_t top = 0;
    FrameSendMessage(frameId, CTL_LIST_MSG_GET_TOP_ROW, &top, nullptr);
    return top;
}

void CtlListScrollTo(uint32_t frameId, uint32_t row) {
    FrameSendMessage(frameId, CTL_LIST_MSG_SCROLL_TO, reinterpret_cast<void*>(uintptr_t(row)), nullptr);
}

void CtlListPushScrollClass(uint32_t frameId, FrameProc proc) {
    FrameSendMessage(frameId, CTL_LIST_MSG_PUSH_SCROLL_CLASS, reinterpret_cast<void*>(proc), nullptr);
}
