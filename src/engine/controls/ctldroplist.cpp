// The drop list of ctldroplist.h. The player's picks are told; the caller's selections are not.
#include "engine/controls/ctldroplist.h"

#include <utility>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctllist.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"

namespace {

// Runs a control that shows one chosen text and opens a child list to choose another.
// CtlDropListProc receives the frame's messages and finds the DropState of the instance; the
// public functions at the end mostly wrap one message each. Item texts arrive later than the
// items: AddItem asks for the decoding, and DropListOnDecoded stores the result, sorts and asks
// for a new layout. The popup is a separate frame, found through its child code, and its rows are
// filled from the items when it opens. Choices by mouse, arrow key or typing meet in Pick, which
// alone sends the selected notification.
const uint32_t POPUP_STYLE = FRAME_STYLE_EPHEMERAL | FRAME_STYLE_POPUP | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t TYPED_MAX = 32;
const uint32_t TYPED_TIMER = 0;
const float TYPED_PAUSE = 1.0f;
// The height offered to the popup when it is measured, until a caller sets another.
const float DEFAULT_DROP_HEIGHT = 2000;
const float BUTTON_MARGIN = 16;
const uint32_t OPEN_COLOR = 0xFF8080FF;
const uint32_t CLOSED_COLOR = 0xFF404040;
const uint32_t BODY_COLOR = 0xFF202020;
const uint32_t POPUP_COLOR = 0xFF000000;
// Pending ranges of the sort: the larger half waits, so 32 cover any item count.
const uint32_t SORT_STACK = 32;

// One buffer holds both texts: the coded one from index 0 and, once it has arrived, the decoded
// one behind its terminator. For a coded text of 3 characters the terminator is at 3 and the
// decoded text starts at offset 4.
struct DropItem {
    uint32_t decodeId = 0;
    // All bits set means that the decoded text is pending.
    uint32_t offset = 0xFFFFFFFF;
    uint32_t value = 0;
    TArray<wchar_t> text;
    uint32_t enabled = 1;

    // The place is kept as an offset and turned into a pointer on each call, because the buffer
    // may move when it grows. Don't hold the pointer across a change of the text.
    const wchar_t* Decoded() const { return offset == 0xFFFFFFFF ? nullptr : text.Ptr() + offset; }
};

struct DropState {
    // The list owns its items through plain pointers, so FreeItems has to delete them. Sorting
    // swaps the pointers and leaves the items where they are.
    TArray<DropItem*> items{8};
    // The letters typed so far. They have no terminator; typedCount alone says how many count.
    wchar_t typed[TYPED_MAX] = {};
    uint32_t typedCount = 0;
    float dropHeight = DEFAULT_DROP_HEIGHT;
    uint32_t selection = CTL_DROPLIST_INDEX_NULL;
    CtlDropListSortFunc sortFunc = nullptr;
    uint32_t frameId = 0;
};

// One counter for every drop list's texts: a decode result finds its item by it.
uint32_t s_dropListDecodeId;

// There is no open flag: the drop list is open exactly while it has a child with this code.
uint32_t Popup(const DropState* s) {
    return FrameGetChild(s->frameId, CTL_LIST);
}

void DropListRequestDecode(DropState* s, DropItem* item) {
    // The counter is raised before use, so the first id is 1 and differs from the 0 of a new item.
    // Asking again replaces the id, and an answer to the earlier request no longer matches.
    item->decodeId = ++s_dropListDecodeId;
    FrameDecodeText(s->frameId, item->text.Ptr(), item->decodeId);
}

void AddItem(DropState* s, const wchar_t* coded, uint32_t value, bool enabled) {
    ASSERT_MSG(coded, "text");
    if (!coded)
        return;
    DropItem* item = MemNewObject<DropItem>(__FILE__, __LINE__);
    item->value = value;
    item->enabled = enabled;
    // The terminator is copied too; Redecode relies on it to find the end of the coded part.
    item->text.AddRange(coded, uint32_t(StrLen(coded)) + 1);
    // The item joins the list before its text is asked for, because DropListOnDecoded looks for it
    // there.
    s->items.Add(item);
    DropListRequestDecode(s, item);
}

void FreeItems(DropState* s) {
    for (DropItem* item : s->items)
        MemDeleteObject(item);
    s->items.SetCount(0);
}

// Asks for both a redraw and a new layout, for changes that can alter the measured width or the
// popup's place.
void DropListRelayout(const DropState* s) {
    FrameInvalidate(s->frameId);
    FrameInvalidateLayout(s->frameId);
}

// Whether a goes before b; a text still pending goes after every decoded one.
bool Before(const DropState* s, const DropItem* a, const DropItem* b) {
    // Two pending items give false both ways and so count as equal. The caller's function is
    // reached only with two decoded texts.
    if (!a->Decoded())
        return false;
    if (!b->Decoded())
        return true;
    return s->sortFunc(a->Decoded(), a->value, b->Decoded(), b->value) != 0;
}

// A quicksort without recursion. It is not stable: items that compare equal may trade places.
void Sort(DropState* s) {
    ASSERT_MSG(s->sortFunc, "prop->sortFunc");
    if (!s->sortFunc || s->items.Count() < 2)
        return;
    DropItem** items = s->items.Ptr();
    struct Range {
        int64_t lo;
        int64_t hi;
    };
    Range stack[SORT_STACK];
    uint32_t depth = 0;
    // The bounds are signed and 64 bits wide because j can step below the first item, to -1, and
    // must still compare correctly.
    Range range = {0, int64_t(s->items.Count()) - 1};
    for (;;) {
        while (range.lo < range.hi) {
            // The pivot is kept as an item pointer, not as an index, so it stays the same item
            // while the swaps move it about.
            const DropItem* pivot = items[(range.lo + range.hi) / 2];
            int64_t i = range.lo;
            int64_t j = range.hi;
            // The bounds hold even for a function that answers true for equal items.
            while (i <= j) {
                while (i <= range.hi && Before(s, items[i], pivot))
                    ++i;
                while (j >= range.lo && Before(s, pivot, items[j]))
                    --j;
                if (i <= j)
                    std::swap(items[i++], items[j--]);
            }
            // An order that is not strict can leave a side whole: that range stays as it is.
            if (i <= range.lo || j >= range.hi)
                break;
            // After the partition, lo..j holds nothing that belongs after the pivot and i..hi
            // nothing that belongs before it. An item left between j and i is already in place.
            Range left = {range.lo, j};
            Range right = {i, range.hi};
            bool leftLarger = left.hi - left.lo > right.hi - right.lo;
            ASSERT(depth < SORT_STACK);
            // A waiting range may hold a single item; the loop condition skips it when it is taken
            // back.
            stack[depth++] = leftLarger ? left : right;
            range = leftLarger ? right : left;
        }
        if (!depth)
            return;
        range = stack[--depth];
    }
}

void CloseList(DropState* s) {
    if (uint32_t popup = Popup(s))
        FrameDestroy(popup);
}

void OpenList(DropState* s, uint32_t style) {
    ASSERT_MSG(!Popup(s), "!FrameGetChild(frameId, CTL_LIST)");
    if (Popup(s))
        return;
    // The frame asks itself for the description so that a skin can fill it in. Without an answer
    // the zeroes stand: the default popup class, and no offsets.
    CtlDropListPopup description = {nullptr, 0, 0, 0, 0};
    FrameSendMessage(s->frameId, CTL_DROPLIST_MSG_GET_POPUP, &description, nullptr);
    FrameProc proc = description.listProc ? description.listProc : CtlDropListPopupProc;
    uint32_t popup = FrameCreate(s->frameId, POPUP_STYLE, CTL_LIST, proc, nullptr, nullptr);
    if (!popup)
        return;
    // Pushed on top of whichever class was chosen, so a skin's own popup follows the pointer as
    // well.
    FramePushClass(popup, CtlDropListHoverProc, 0);
    for (const DropItem* item : s->items) {
        CtlListItem row = {};
        row.fieldMask = CtlListItem::FIELD_STATE | CtlListItem::FIELD_TEXT;
        row.state = (item->enabled ? 0 : CTL_LIST_STATE_DISABLED) |
                    ((style & CTL_DROPLIST_STYLE_ONE_LINE) ? CTL_LIST_STATE_ONE_LINE : 0);
        // The start of the buffer is the coded text, so the row gets that one and not the decoded
        // text.
        row.text = item->text.Ptr();
        CtlListInsertRow(popup, &row);
    }
    CtlListSetSelection(popup, s->selection);
    // The focus goes to the drop list and not to its popup, since the arrow keys and typed letters
    // are handled in DropListOnKey. Losing that focus closes the list again.
    if (style & CTL_STYLE_TABSTOP)
        FrameSetFocus(s->frameId);
}

void Pick(DropState* s, uint32_t index) {
    // CTL_DROPLIST_INDEX_NULL is 0xFFFFFFFF and fails the range test too, so a pick cannot clear
    // the selection. Picking the selected item again notifies nobody.
    if (index == s->selection || index >= s->items.Count())
        return;
    // Stored before the notification, so a handler that asks for the selection gets the new one.
    s->selection = index;
    FrameInvalidate(s->frameId);
    FrameNotify(s->frameId, CTL_DROPLIST_NOTIFY_SELECTED, index, nullptr);
}

// A key's choice: picked and shown in the open list.
void Choose(DropState* s, uint32_t index) {
    Pick(s, index);
    if (uint32_t popup = FrameIsValid(s->frameId) ? Popup(s) : 0)
        CtlListSetSelection(popup, s->selection);
}

// Takes a point in the drop list's coordinates and answers the popup's row there, or the null
// index when the popup is closed or no row is hit.
uint32_t RowAt(const DropState* s, const FrameMsgMouse& mouse) {
    uint32_t popup = Popup(s);
    if (!popup)
        return CTL_LIST_INDEX_NULL;
    Vec2 point = {0, 0};
    FrameConvertPoint(&point, s->frameId, Vec2{mouse.x, mouse.y}, popup);
    CtlListHit hit = {point.x, point.y, CTL_LIST_INDEX_NULL, CTL_LIST_INDEX_NULL};
    CtlListHitTest(popup, &hit);
    return hit.row;
}

// Adds the key to the typed prefix and chooses the first item, in list order, that begins with it.
// After N and then E, typedCount is 2 and two characters are compared. Without a match the
// selection stays.
void TypeAhead(DropState* s, uint32_t key) {
    // Further keys are dropped once 32 are held; the prefix does not wrap round.
    if (s->typedCount < TYPED_MAX)
        s->typed[s->typedCount++] = key == KEY_SPACE ? L' ' : wchar_t(key);
    for (uint32_t i = 0; i < s->items.Count(); ++i) {
        wchar_t text[TYPED_MAX];
        CtlDropListGetItemText(s->frameId, i, TYPED_MAX, text);
        if (StrCmpI(text, s->typed, s->typedCount) == 0) {
            Choose(s, i);
            break;
        }
    }
    if (FrameIsValid(s->frameId))
        FrameSetTimer(s->frameId, TYPED_TIMER, TYPED_PAUSE);
}

// Answers whether the key is consumed.
bool DropListOnKey(DropState* s, uint32_t style, uint32_t key) {
    bool open = Popup(s) != 0;
    uint32_t count = s->items.Count();
    switch (key) {
    case KEY_ESCAPE:
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
        // A closed list leaves these keys unconsumed, so they go on to the default handling.
        if (!open)
            return false;
        CloseList(s);
        return true;
    case KEY_DOWN:
    case KEY_RIGHT:
        // The first press only opens the list; the selection moves from the next press on.
        if (!open) {
            OpenList(s, style);
            FrameNotify(s->frameId, CTL_DROPLIST_NOTIFY_OPENED, 0, nullptr);
        } else if (s->selection == CTL_DROPLIST_INDEX_NULL) {
            if (count)
                Choose(s, 0);
        } else if (s->selection + 1 < count) {
            // There is no wrapping at the ends: on the last item the key is consumed without
            // effect.
            Choose(s, s->selection + 1);
        }
        return true;
    case KEY_LEFT:
    case KEY_UP:
        if (!open)
            return false;
        if (s->selection == CTL_DROPLIST_INDEX_NULL) {
            if (count)
                Choose(s, count - 1);
        } else if (s->selection > 0) {
            Choose(s, s->selection - 1);
        }
        return true;
    default:
        // Letters count only while the list is open and the control is a tab stop.
        if (!(style & CTL_STYLE_TABSTOP) || !open)
            return false;
        TypeAhead(s, key);
        return true;
    }
}

// A press toggles the list. Only the player's ways of opening it send the opened notification; the
// open message does not.
void DropListOnPress(DropState* s, uint32_t style) {
    if (Popup(s)) {
        CloseList(s);
        return;
    }
    OpenList(s, style);
    FrameNotify(s->frameId, CTL_DROPLIST_NOTIFY_OPENED, 0, nullptr);
}

void DropListOnRelease(DropState* s, const FrameMsgMouse& mouse) {
    uint32_t row = RowAt(s, mouse);
    // A release off the rows keeps the list open. So both ways work: press, drag to a row and let
    // go, or click once to open and click again on a row.
    if (row == CTL_LIST_INDEX_NULL)
        return;
    Pick(s, row);
    if (FrameIsValid(s->frameId))
        CloseList(s);
}

void OnPopupNotify(DropState* s, const FrameNotifyRecord& record) {
    // Both the code and the id must be those of the present popup; notices from other children are
    // ignored.
    if (record.childCode != CTL_LIST || record.childId != Popup(s))
        return;
    switch (record.notifyId) {
    case FRAME_NOTIFY_CREATED:
        // The new layout brings a layout message, in which PlacePopup gives the popup its
        // rectangle.
        DropListRelayout(s);
        break;
    case FRAME_NOTIFY_DESTROYING:
        FrameNotify(s->frameId, CTL_DROPLIST_NOTIFY_CLOSED, 0, nullptr);
        if (FrameIsValid(s->frameId))
            DropListRelayout(s);
        break;
    case CTL_LIST_NOTIFY_RELEASED:
    case CTL_LIST_NOTIFY_RELEASED_RIGHT:
        // For these notices the value is the address of the row index, not the index itself.
        Pick(s, *reinterpret_cast<const uint32_t*>(record.value));
        if (FrameIsValid(s->frameId))
            CloseList(s);
        break;
    default:
        break;
    }
}

void DropListDrawBackground(const DropState* s, const FrameMsgDrawLayer& request) {
    const MathRect& r = request.rect;
    float side = r.y2 - r.y1;
    // The button is a square at the right end: a rectangle 100 wide and 20 high splits at 80. If
    // it is narrower than high, the split stops at the left edge and the body has no width.
    float split = MathMaxF(r.x1, r.x2 - side);
    CtlContentAddSolid(s->frameId, {split, r.y1, r.x2, r.y2}, Popup(s) ? OPEN_COLOR : CLOSED_COLOR, request.layer,
                       nullptr);
    CtlContentAddSolid(s->frameId, {r.x1, r.y1, split, r.y2}, BODY_COLOR, request.layer, nullptr);
}

void DropListDrawText(const DropState* s, const FrameMsgDraw& draw) {
    // Skipped while the text layer is still valid. The range test also covers the null index, so
    // nothing is drawn without a selection.
    if (!(draw.invalidLayers & (1u << FRAME_CONTENT_LAYER_TEXT)) || s->selection >= s->items.Count())
        return;
    const wchar_t* text = s->items[s->selection]->Decoded();
    if (text)
        FrameSendTextMessage(s->frameId, CTL_DROPLIST_MSG_DRAW_TEXT, text, 0,
                             {0, 0, draw.windowWidth, draw.windowHeight}, 0, 0, 0, nullptr, nullptr);
}

void PlacePopup(const DropState* s, const FrameMsgLayout& layout) {
    uint32_t popup = Popup(s);
    if (!popup)
        return;
    CtlDropListPopup description = {nullptr, 0, 0, 0, 0};
    FrameSendMessage(s->frameId, CTL_DROPLIST_MSG_GET_POPUP, &description, nullptr);
    float x0 = layout.window.x1;
    float width = layout.window.x2 - layout.window.x1;
    Vec2 size = {0, 0};
    FrameMeasure(&size, popup, Vec2{width, s->dropHeight});
    float x = x0 + description.leftInset;
    float w = width - description.leftInset + description.rightExtension;
    // Here y grows upwards, so a popup below starts its own height under the control's lower edge.
    // With y1 = 100, no offset and a height of 80 it starts at 20.
    float below = layout.window.y1 + description.belowOffset - size.y;
    Vec2 root = {0, 0};
    FrameConvertPoint(&root, s->frameId, Vec2{x, below}, 0);
    // With a height of 150 the same popup would start at -50. If that is also below 0 in root
    // coordinates, it goes above the upper edge instead.
    float y = root.y >= 0 ? below : layout.window.y2 + description.aboveOffset;
    FrameSetRect(popup, Vec2{x, y}, Vec2{w, size.y});
}

// Asks for the width of the widest decoded text, whichever item is selected, so a new selection
// does not change the size. The font height is the least width, used while every text is pending.
void DropListMeasure(const DropState* s, FrameMsgMeasure* measure) {
    float height = FrameGetFontHeight(s->frameId);
    float width = height;
    for (const DropItem* item : s->items) {
        const wchar_t* text = item->Decoded();
        if (!text)
            continue;
        Vec2 size = {0, 0};
        FrameTextLayout layout = {0xFFFFFFFF,
                                  {0, 0, measure->availWidth, measure->availHeight},
                                  FRAME_TEXT_ONE_LINE,
                                  FRAME_TEXT_STYLE_DEFAULT,
                                  0,
                                  0};
        FrameMeasureText(&size, s->frameId, text, layout, nullptr);
        width = MathMaxF(width, size.x);
    }
    *measure->result = {width, height};
}

void DropListOnDecoded(DropState* s, const FrameMsgTextDecoded& decoded) {
    for (DropItem* item : s->items) {
        // A result for an item gone or already decoded (cleared, asked again) is stale.
        if (item->decodeId != decoded.param || item->Decoded())
            continue;
        // Read before the append: the old count is where the decoded text will begin.
        item->offset = item->text.Count();
        item->text.AddRange(decoded.text, uint32_t(StrLen(decoded.text)) + 1);
        if (s->sortFunc)
            Sort(s);
        DropListRelayout(s);
        // One id belongs to one item, and the sort may have reordered the array being walked, so
        // the search ends here.
        return;
    }
}

void Redecode(DropState* s) {
    for (DropItem* item : s->items) {
        // Cuts the buffer back to the coded text and its terminator, dropping the old decoded text
        // before the new one is asked for.
        item->text.SetCount(uint32_t(StrLen(item->text.Ptr())) + 1);
        item->offset = 0xFFFFFFFF;
        DropListRequestDecode(s, item);
    }
}

void DropListCreate(const FrameMsgHdr* hdr, const wchar_t* texts) {
    DropState* s = CtlInstanceCreate<DropState>(hdr);
    // Set before the items are added, since their decode requests are made for this frame.
    s->frameId = hdr->frameId;
    for (const wchar_t* text = texts; text && *text; text += StrLen(text) + 1)
        AddItem(s, text, 0, true);
    // The first item starts out selected without a notification.
    s->selection = s->items.Count() ? 0 : CTL_DROPLIST_INDEX_NULL;
    FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
}

void DropListDestroy(const FrameMsgHdr* hdr) {
    if (!*hdr->param)
        return;
    // Must come before the state is destroyed, because the state holds the only list of the items.
    FreeItems(static_cast<DropState*>(*hdr->param));
    CtlInstanceDestroy<DropState>(hdr);
}

// The control messages; all are ended here.
void DropListOnControlMessage(DropState* s, const FrameMsgHdr* hdr, void* data) {
    switch (hdr->msgId) {
    case CTL_DROPLIST_MSG_ADD_ITEM:
    case CTL_DROPLIST_MSG_ADD_DISABLED_ITEM: {
        const auto* add = static_cast<const CtlDropListAdd*>(data);
        AddItem(s, add->text, add->value, hdr->msgId == CTL_DROPLIST_MSG_ADD_ITEM);
        break;
    }
    case CTL_DROPLIST_MSG_CLEAR:
        // The popup goes first, as its rows were made from the items about to be freed.
        CloseList(s);
        FreeItems(s);
        s->selection = CTL_DROPLIST_INDEX_NULL;
        DropListRelayout(s);
        break;
    case CTL_DROPLIST_MSG_CLOSE:
        CloseList(s);
        break;
    case CTL_DROPLIST_MSG_GET_COUNT:
        *static_cast<uint32_t*>(data) = s->items.Count();
        break;
    case CTL_DROPLIST_MSG_GET_SELECTION:
        *static_cast<uint32_t*>(data) = s->selection;
        break;
    case CTL_DROPLIST_MSG_GET_ITEM_TEXT: {
        auto* msg = static_cast<CtlDropListItemText*>(data);
        ASSERT_MSG(msg->index < s->items.Count(), "msg->index < prop->items.Count()");
        // An index out of range leaves the caller's buffer unwritten.
        if (msg->index >= s->items.Count())
            break;
        const wchar_t* text = s->items[msg->index]->Decoded();
        StrCopy(msg->buffer, text ? text : L"", msg->chars);
        break;
    }
    case CTL_DROPLIST_MSG_GET_ITEM_VALUE: {
        auto* msg = static_cast<CtlDropListItemValue*>(data);
        ASSERT_MSG(msg->index < s->items.Count(), "msg->index < prop->items.Count()");
        if (msg->index < s->items.Count())
            msg->value = s->items[msg->index]->value;
        break;
    }
    case CTL_DROPLIST_MSG_OPEN:
        if (!Popup(s))
            OpenList(s, hdr->style);
        break;
    case CTL_DROPLIST_MSG_SET_DROP_HEIGHT:
        s->dropHeight = *static_cast<const float*>(data);
        if (Popup(s))
            FrameInvalidateLayout(s->frameId);
        break;
    case CTL_DROPLIST_MSG_SET_SELECTION: {
        uint32_t selection = uint32_t(uintptr_t(data));
        if (selection == CTL_DROPLIST_INDEX_NULL)
            selection = s->items.Count() - 1;
        ASSERT_MSG(selection == (unsigned)-1 || selection < s->items.Count(),
                   "selection == (unsigned)-1 || selection < prop->items.Count()");
        if (selection == s->selection)
            break;
        s->selection = selection;
        FrameInvalidate(s->frameId);
        if (uint32_t popup = Popup(s))
            CtlListSetSelection(popup, selection);
        break;
    }
    case CTL_DROPLIST_MSG_SET_SORT_FUNC: {
        auto sortFunc = reinterpret_cast<CtlDropListSortFunc>(data);
        bool changed = sortFunc != s->sortFunc;
        s->sortFunc = sortFunc;
        // Setting the same function again does not sort, and null only ends the sorting and keeps
        // the present order.
        if (changed && sortFunc)
            Sort(s);
        break;
    }
    case CTL_DROPLIST_MSG_SET_ITEM_VALUE: {
        const auto* msg = static_cast<const CtlDropListItemValue*>(data);
        ASSERT_MSG(msg->index == (unsigned)-1 || msg->index < s->items.Count(),
                   "msg.index == (unsigned)-1 || msg.index < prop->items.Count()");
        // In an empty list -1 stays 0xFFFFFFFF and fails the range test below, so nothing is
        // written.
        uint32_t index = msg->index == CTL_DROPLIST_INDEX_NULL ? s->items.Count() - 1 : msg->index;
        if (index < s->items.Count())
            s->items[index]->value = msg->value;
        break;
    }
    case CTL_DROPLIST_MSG_DRAW_TEXT: {
        const auto& record = *static_cast<const FrameTextMessage*>(data);
        FrameTextLayout layout = {0xFFFFFFFF, record.rect, record.value, FRAME_TEXT_STYLE_DEFAULT, 0, 0};
        FrameContentAddText(s->frameId, record.text, layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
        break;
    }
    default:
        break;
    }
}

// Answers true for the messages the drop list ends itself.
bool DropListOnMessage(DropState* s, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAW: {
        const auto* request = static_cast<const FrameMsgDrawLayer*>(data);
        // Only the request with value 0 is drawn here; the others go to the default handling.
        if (request->value1 != 0)
            return false;
        DropListDrawBackground(s, *request);
        return true;
    }
    case FRAME_MSG_DRAWN:
        DropListDrawText(s, *static_cast<const FrameMsgDraw*>(data));
        return false;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = {0, 0, BUTTON_MARGIN, 0};
        return false;
    case FRAME_MSG_KEY_DOWN:
        return DropListOnKey(s, hdr->style, static_cast<const FrameMsgKey*>(data)->key);
    case FRAME_MSG_FOCUS:
        // Null data means the focus was lost.
        if (!data) {
            CloseList(s);
            FrameInvalidate(s->frameId);
        }
        return false;
    case FRAME_MSG_SHOW:
        if (!data)
            CloseList(s);
        return false;
    case FRAME_MSG_MOUSE_DOWN:
        if (static_cast<const FrameMsgMouse*>(data)->button == 0)
            DropListOnPress(s, hdr->style);
        return false;
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        // Covers dragging with the first button held; moves without a button are handled by
        // CtlDropListHoverProc. Only the list's row changes here, and the selection waits for the
        // release.
        uint32_t row = (mouse->buttonState & 1) ? RowAt(s, *mouse) : CTL_LIST_INDEX_NULL;
        if (row != CTL_LIST_INDEX_NULL)
            CtlListSetSelection(Popup(s), row);
        return false;
    }
    case FRAME_MSG_MOUSE_UP:
        if (static_cast<const FrameMsgMouse*>(data)->button == 0 && Popup(s))
            DropListOnRelease(s, *static_cast<const FrameMsgMouse*>(data));
        return false;
    case FRAME_MSG_NOTIFY:
        OnPopupNotify(s, *static_cast<const FrameNotifyRecord*>(data));
        return false;
    case FRAME_MSG_LAYOUT:
        PlacePopup(s, *static_cast<const FrameMsgLayout*>(data));
        return false;
    case FRAME_MSG_MEASURE:
        DropListMeasure(s, static_cast<FrameMsgMeasure*>(data));
        return false;
    case FRAME_MSG_TEXT_STYLE:
        DropListRelayout(s);
        return false;
    case FRAME_MSG_TEXT_DECODED:
        DropListOnDecoded(s, *static_cast<const FrameMsgTextDecoded*>(data));
        return false;
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == TYPED_TIMER)
            s->typedCount = 0;
        return false;
    case FRAME_MSG_TEXT_LANGUAGE:
        Redecode(s);
        return false;
    default:
        return false;
    }
}

}  // namespace

uint32_t CtlDropListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE:
        DropListCreate(hdr, *static_cast<const wchar_t* const*>(data));
        return 0;
    case FRAME_MSG_DESTROY:
        DropListDestroy(hdr);
        return 0;
    default:
        break;
    }
    // A message without a frame has no instance state, so it is passed on before the state is
    // looked up.
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    DropState* s = CtlInstanceFromParam<DropState>(hdr);
    if (hdr->msgId >= FRAME_MSG_EX) {
        DropListOnControlMessage(s, hdr, data);
        // Every control message ends here, even one the switch does not know. A skin has to answer
        // the popup and text messages before passing them down.
        return 1;
    }
    if (DropListOnMessage(s, hdr, data, result))
        return 1;
    return FrameDefProc(hdr, data, result);
}

uint32_t CtlDropListPopupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlListProc;
        return 0;
    }
    // Replaces only the list's background; its other drawing stays with CtlListProc.
    if (hdr->msgId == FRAME_MSG_DRAW && static_cast<const FrameMsgDrawLayer*>(data)->value1 == 0) {
        const auto* request = static_cast<const FrameMsgDrawLayer*>(data);
        CtlContentAddSolid(hdr->frameId, request->rect, POPUP_COLOR, request->layer, request->outModel);
        return 1;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CtlDropListHoverProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_MOUSE_MOVE && !static_cast<const FrameMsgMouse*>(data)->buttonState) {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        CtlListHit hit = {mouse->x, mouse->y, CTL_LIST_INDEX_NULL, CTL_LIST_INDEX_NULL};
        CtlListHitTest(hdr->frameId, &hit);
        if (hit.row != CTL_LIST_INDEX_NULL)
            CtlListSetSelection(hdr->frameId, hit.row);
    }
    // The move is always passed on, so the popup's own class sees it too.
    return FrameDefProc(hdr, data, result);
}

void CtlDropListAddItem(uint32_t frameId, const wchar_t* codedText, uint32_t value) {
    ASSERT_MSG(codedText, "text");
    CtlDropListAdd add = {codedText, value};
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_ADD_ITEM, &add, nullptr);
}

void CtlDropListAddDisabledItem(uint32_t frameId, const wchar_t* codedText, uint32_t value) {
    ASSERT_MSG(codedText, "text");
    CtlDropListAdd add = {codedText, value};
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_ADD_DISABLED_ITEM, &add, nullptr);
}

void CtlDropListClear(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
}

void CtlDropListOpen(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_OPEN, nullptr, nullptr);
}

void CtlDropListClose(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_CLOSE, nullptr, nullptr);
}

bool CtlDropListIsOpen(uint32_t frameId) {
    ASSERT_MSG(frameId, "frameId");
    return frameId && FrameGetChild(frameId, CTL_LIST) != 0;
}

uint32_t CtlDropListGetCount(uint32_t frameId) {
    // The preset is the answer if nobody handles the message.
    uint32_t count = 0;
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
    return count;
}

uint32_t CtlDropListGetSelection(uint32_t frameId) {
    uint32_t selection = CTL_DROPLIST_INDEX_NULL;
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_SELECTION, &selection, nullptr);
    return selection;
}

void CtlDropListSetSelection(uint32_t frameId, uint32_t index) {
    // The index travels in the pointer value itself, so the receiver must not dereference it.
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(index)), nullptr);
}

void CtlDropListGetItemText(uint32_t frameId, uint32_t index, uint32_t chars, wchar_t* buffer) {
    ASSERT_MSG(buffer, "text");
    CtlDropListItemText msg = {index, chars, buffer};
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_ITEM_TEXT, &msg, nullptr);
}

uint32_t CtlDropListGetItemValue(uint32_t frameId, uint32_t index) {
    // The preset 0 is what an index out of range returns.
    CtlDropListItemValue msg = {index, 0};
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_ITEM_VALUE, &msg, nullptr);
    return msg.value;
}

void CtlDropListSetItemValue(uint32_t frameId, uint32_t index, uint32_t value) {
    CtlDropListItemValue msg = {index, value};
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_SET_ITEM_VALUE, &msg, nullptr);
}

void CtlDropListSetDropHeight(uint32_t frameId, float height) {
    // The address of a parameter is enough here, because the handler copies the number into its
    // state.
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_SET_DROP_HEIGHT, &height, nullptr);
}

void CtlDropListSetSortFunc(uint32_t frameId, CtlDropListSortFunc sortFunc) {
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_SET_SORT_FUNC, reinterpret_cast<void*>(sortFunc), nullptr);
}
