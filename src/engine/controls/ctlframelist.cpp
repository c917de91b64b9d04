// The frame list of ctlframelist.h; its selection class is in ctlframelistsel.cpp.
#include "engine/controls/ctlframelist.h"

#include <algorithm>
#include <vector>

#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"

namespace {

// Keeps no item list of its own: the child frames of the list frame are the items, and their
// sibling order is the list order. The exported functions pack arguments into a message and send
// it to the list frame; CtlFrameListProc finds the FrameListState made at creation and passes
// control messages to FrameListOnControlMessage, which queries or reorders the children. Layout
// and measure requests both gather items through Items, then use either the caller's handler or
// the built-in vertical stack. Changes of order end in a layout invalidation, so positions follow
// later from the new sibling order.
const uint32_t ITEM_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t ITEM_ARRAY_CHUNK = 64;
const uint32_t ITEM_ARRAY_RESERVE = 50;

// Per-list instance data, made on the create message and released on destroy. A null handler means
// the built-in behaviour: stacking for layout, summing for measure, and no ordering for sort.
struct FrameListState {
    uint32_t frameId = 0;
    CtlFrameListLayoutHandler layoutHandler = nullptr;
    CtlFrameListMeasureHandler measureHandler = nullptr;
    CtlFrameListSortHandler sortHandler = nullptr;
};

uint32_t Item(const FrameListState* s, uint32_t code) {
    return FrameGetChild(s->frameId, code);
}

// For codes the caller is expected to have right. The assertion does not replace a check: 0 is
// still returned, so callers test it before using the frame.
uint32_t CheckedItem(const FrameListState* s, uint32_t code) {
    uint32_t item = Item(s, code);
    ASSERT_MSG(item, "itemFrameId");
    return item;
}

void FrameListRelayout(const FrameListState* s) {
    FrameInvalidateLayout(s->frameId);
}

uint32_t First(const FrameListState* s) {
    return FrameGetRelative(s->frameId, FRAME_REL_FIRST_CHILD, 0);
}

uint32_t Next(const FrameListState* s, uint32_t item) {
    return FrameGetRelative(s->frameId, FRAME_REL_NEXT_SIBLING, item);
}

uint32_t Prev(const FrameListState* s, uint32_t item) {
    return FrameGetRelative(s->frameId, FRAME_REL_PREV_SIBLING, item);
}

// Layout and measure both collect through here, so the measured size and the stacked positions
// cover the same items. Hidden items are left out unless the style asks for all of them.
void Items(const FrameListState* s, uint32_t style, TArray<uint32_t>* items) {
    items->SetAlloc(ITEM_ARRAY_RESERVE, 0);
    for (uint32_t item = First(s); item; item = Next(s, item))
        if ((style & CTL_FRAMELIST_STYLE_ALL_ITEMS) || FrameIsShown(item))
            items->Add(item);
}

// Puts one item in place by walking past its neighbours the handler orders before it.
void PlaceItem(FrameListState* s, uint32_t item) {
    // Relies on the other items being in order already, since each walk stops at the first
    // neighbour that need not be passed. With 10, 40, 20, 30 and item 40, it passes 20 and 30 and
    // lands after 30. Items the handler does not tell apart are not passed, so a tie causes no
    // move.
    ASSERT_MSG(item, "itemFrameId");
    ASSERT_MSG(s->sortHandler, "m_sortHandler");
    if (!item || !s->sortHandler)
        return;
    CtlFrameListSortHandler after = s->sortHandler;
    uint32_t next = Next(s, item);
    if (next && after(item, next)) {
        uint32_t last = next;
        for (uint32_t n = Next(s, next); n && after(item, n); n = Next(s, n))
            last = n;
        // The second argument picks the side: 0 puts the item after the given sibling, 1 before
        // it. With sibling 0 they mean the front and the end of the list.
        FrameMoveRelative(item, 0, last);
        FrameListRelayout(s);
        return;
    }
    // Reached only when the item need not go later, so at most one of the two walks moves it.
    uint32_t prev = Prev(s, item);
    if (prev && after(prev, item)) {
        uint32_t first = prev;
        for (uint32_t p = Prev(s, prev); p && after(p, item); p = Prev(s, p))
            first = p;
        FrameMoveRelative(item, 1, first);
        FrameListRelayout(s);
    }
}

// Tries both ends before walking, so an item belonging there costs one or two handler calls. A new
// item that ties with the first goes ahead of it; one that ties with the last goes behind it. The
// caller must have checked that a sort handler is set.
void PlaceNew(FrameListState* s, uint32_t item) {
    CtlFrameListSortHandler after = s->sortHandler;
    uint32_t first = First(s);
    if (first && first != item && !after(item, first)) {
        FrameMoveRelative(item, 1, first);
        FrameListRelayout(s);
        return;
    }
    uint32_t last = FrameGetRelative(s->frameId, FRAME_REL_LAST_CHILD, 0);
    if (last && last != item && !after(last, item)) {
        FrameMoveRelative(item, 0, last);
        FrameListRelayout(s);
        return;
    }
    // Covers places in the middle and the case where the new item is itself the first or last
    // child. Adding 25 at the end of 10, 20, 30 walks back past 30 and stops at 20, giving 10, 20,
    // 25, 30.
    PlaceItem(s, item);
}

// A stable sort: an item goes before another only when the handler puts the other after it.
void SortAll(FrameListState* s) {
    ASSERT_MSG(s->sortHandler, "m_sortHandler");
    if (!s->sortHandler)
        return;
    // The ids are copied out first because moving frames while following sibling links would
    // change the walk itself.
    std::vector<uint32_t> order;
    for (uint32_t item = First(s); item; item = Next(s, item))
        order.push_back(item);
    std::vector<uint32_t> sorted = order;
    CtlFrameListSortHandler after = s->sortHandler;
    // The arguments are swapped because the handler answers "a after b" while the sort wants "a
    // before b". The handler must return 0 for items that are equal, and be consistent across
    // items, or std::stable_sort has undefined behaviour.
    std::stable_sort(sorted.begin(), sorted.end(), [after](uint32_t a, uint32_t b) { return after(b, a) != 0; });
    // An unchanged order skips both the moves and the layout.
    if (sorted == order)
        return;
    // Sending each item to the end in sorted order leaves the whole list sorted. From 3, 1, 2 the
    // steps give 3, 2, 1, then 3, 1, 2, then 1, 2, 3.
    for (uint32_t item : sorted)
        FrameMoveRelative(item, 1, 0);
    FrameListRelayout(s);
}

// Finds a neighbour or an end item, and with shownOnly keeps stepping the same way until a shown
// item or the end. If item 2 of 1, 2, 3 is hidden, the next of 1 is 3 with shownOnly and 2
// without.
void Relative(const FrameListState* s, const CtlFrameListRelative& msg, bool shownOnly) {
    uint32_t item = 0;
    switch (msg.relation) {
    case CTL_FRAMELIST_NEXT:
    case CTL_FRAMELIST_PREV: {
        uint32_t from = CheckedItem(s, msg.code);
        uint32_t relation = msg.relation == CTL_FRAMELIST_NEXT ? FRAME_REL_NEXT_SIBLING : FRAME_REL_PREV_SIBLING;
        for (item = from ? FrameGetRelative(s->frameId, relation, from) : 0; item && shownOnly && !FrameIsShown(item);)
            item = FrameGetRelative(s->frameId, relation, item);
        break;
    }
    case CTL_FRAMELIST_FIRST:
        for (item = First(s); item && shownOnly && !FrameIsShown(item);)
            item = Next(s, item);
        break;
    case CTL_FRAMELIST_LAST:
        for (item = FrameGetRelative(s->frameId, FRAME_REL_LAST_CHILD, 0); item && shownOnly && !FrameIsShown(item);)
            item = Prev(s, item);
        break;
    default:
        ASSERT_FAIL("No valid case for switch variable 'msg.relation'");
        break;
    }
    // Both outputs are written even when nothing was found or the relation is unknown, so the
    // caller gets 0 rather than an old value.
    if (msg.frameId)
        *msg.frameId = item;
    if (msg.outCode)
        *msg.outCode = item ? FrameGetChildCode(item) : 0;
}

// Moves without asking the sort handler, so in a sorted list the item stays where it was put until
// a later sort or placement.
void Move(FrameListState* s, const CtlFrameListMove& msg) {
    uint32_t item = CheckedItem(s, msg.code);
    if (!item)
        return;
    // A missing sibling must stop the move here: passing 0 on to FrameMoveRelative would mean the
    // front or the end of the list. The sibling code is not read for the first and last relations.
    uint32_t sibling = 0;
    if (msg.relation == CTL_FRAMELIST_NEXT || msg.relation == CTL_FRAMELIST_PREV) {
        sibling = Item(s, msg.siblingCode);
        ASSERT_MSG(sibling, "siblingFrameId");
        if (!sibling)
            return;
    }
    switch (msg.relation) {
    case CTL_FRAMELIST_NEXT:
        FrameMoveRelative(item, 0, sibling);
        break;
    case CTL_FRAMELIST_PREV:
        FrameMoveRelative(item, 1, sibling);
        break;
    case CTL_FRAMELIST_FIRST:
        FrameMoveRelative(item, 0, 0);
        break;
    case CTL_FRAMELIST_LAST:
        FrameMoveRelative(item, 1, 0);
        break;
    default:
        ASSERT_FAIL("No valid case for switch variable 'msg.relation'");
        return;
    }
    FrameListRelayout(s);
}

void LayoutItems(const FrameListState* s, uint32_t style, const FrameMsgLayout& layout) {
    TArray<uint32_t> items(ITEM_ARRAY_CHUNK);
    Items(s, style, &items);
    if (s->layoutHandler) {
        s->layoutHandler(items, layout);
        return;
    }
    // The y axis points up, so stacking starts at the client height and goes down. With height 100
    // and items 20 and 30 high, their lower edges are at 80 and 50. Nothing stops at the bottom,
    // so items that do not fit get a negative y.
    float y = layout.clientHeight;
    for (uint32_t item : items) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, item, Vec2{layout.clientWidth, 0});
        y -= size.y;
        FrameSetRect(item, Vec2{0, y}, Vec2{layout.clientWidth, size.y});
    }
}

void MeasureItems(const FrameListState* s, uint32_t style, FrameMsgMeasure* measure) {
    TArray<uint32_t> items(ITEM_ARRAY_CHUNK);
    Items(s, style, &items);
    if (s->measureHandler) {
        s->measureHandler(items, measure);
        return;
    }
    // Heights add up and the widest item sets the width. Items of 80 by 20 and 120 by 30 with 200
    // available give 120 by 50 with the fit-width style, and 200 by 50 without it.
    Vec2 total = {0, 0};
    for (uint32_t item : items) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, item, Vec2{measure->availWidth, 0});
        total.x = MathMaxF(total.x, size.x);
        total.y += size.y;
    }
    if (!(style & CTL_FRAMELIST_STYLE_FIT_WIDTH))
        total.x = measure->availWidth;
    *measure->result = total;
}

// For messages that are pointless without a result. It can still return null after the assertion,
// so callers wrap it in an if.
uint32_t* Out(void* result, const char* name) {
    ASSERT_MSG(result, name);
    return static_cast<uint32_t*>(result);
}

void FrameListOnControlMessage(FrameListState* s, const FrameMsgHdr* hdr, void* data, void* result) {
    // The data pointer carries a child code, a struct or a handler, depending on the message. This
    // value means something only in the cases that take a code.
    uint32_t code = uint32_t(uintptr_t(data));
    switch (hdr->msgId) {
    case CTL_FRAMELIST_MSG_CLEAR:
        FrameDestroyChildren(s->frameId);
        break;
    case CTL_FRAMELIST_MSG_ADD_ITEM: {
        const auto* add = static_cast<const CtlFrameListAdd*>(data);
        uint32_t item = FrameCreate(s->frameId, add->style | ITEM_STYLE, add->code, add->proc, add->param, nullptr);
        // Ordering waits until the frame exists, because the sort handler compares frames. Without
        // a handler the item stays where FrameCreate put it.
        if (item && s->sortHandler)
            PlaceNew(s, item);
        if (result)
            *static_cast<uint32_t*>(result) = item;
        break;
    }
    case CTL_FRAMELIST_MSG_REMOVE_ITEM:
        if (uint32_t item = CheckedItem(s, code))
            FrameDestroy(item);
        break;
    case CTL_FRAMELIST_MSG_GET_RELATIVE:
    case CTL_FRAMELIST_MSG_GET_SHOWN_RELATIVE:
        Relative(s, *static_cast<const CtlFrameListRelative*>(data),
                 hdr->msgId == CTL_FRAMELIST_MSG_GET_SHOWN_RELATIVE);
        break;
    case CTL_FRAMELIST_MSG_GET_ITEM_FRAME:
        // Uses the unchecked lookup, so asking for an absent code is a valid way to test for an
        // item and answers 0.
        if (uint32_t* out = Out(result, "itemFrameId"))
            *out = Item(s, code);
        break;
    case CTL_FRAMELIST_MSG_GET_ITEM_RECT: {
        ASSERT_MSG(result, "itemRect");
        uint32_t item = CheckedItem(s, code);
        // The result stays untouched when the item is missing; CtlFrameListGetItemRect relies on
        // having zeroed it beforehand.
        if (!result || !item)
            break;
        Vec2 position = {0, 0};
        Vec2 size = {0, 0};
        FrameGetRects(item, &position, &size, nullptr, nullptr);
        Vec2 root = {0, 0};
        // The item's position is in the list's space, so it is converted from the list frame to
        // frame 0, the root. The size is then added as it is: root point 10, 50 and size 200, 30
        // give 10, 50, 210, 80.
        FrameConvertPoint(&root, s->frameId, position, 0);
        *static_cast<MathRect*>(result) = {root.x, root.y, root.x + size.x, root.y + size.y};
        break;
    }
    case CTL_FRAMELIST_MSG_IS_EMPTY:
        // Any child counts, so a list whose items are all hidden is not empty.
        if (uint32_t* out = Out(result, "isEmpty"))
            *out = First(s) == 0;
        break;
    case CTL_FRAMELIST_MSG_IS_ITEM_SHOWN:
        if (uint32_t* out = Out(result, "isShown")) {
            uint32_t item = CheckedItem(s, code);
            *out = item && FrameIsShown(item);
        }
        break;
    case CTL_FRAMELIST_MSG_MOVE_ITEM:
        Move(s, *static_cast<const CtlFrameListMove*>(data));
        break;
    case CTL_FRAMELIST_MSG_SORT:
        if (s->sortHandler)
            SortAll(s);
        break;
    case CTL_FRAMELIST_MSG_PLACE_ITEM:
        if (s->sortHandler)
            PlaceItem(s, CheckedItem(s, code));
        break;
    case CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER: {
        auto handler = reinterpret_cast<CtlFrameListLayoutHandler>(data);
        // Setting the same handler again costs no layout. A null handler brings back the built-in
        // stacking.
        if (handler != s->layoutHandler) {
            s->layoutHandler = handler;
            FrameListRelayout(s);
        }
        break;
    }
    case CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER: {
        auto handler = reinterpret_cast<CtlFrameListMeasureHandler>(data);
        if (handler != s->measureHandler) {
            // A new measure handler can change the size the list asks for, so this calls
            // FrameUpdateLayout where the layout handler only invalidates the layout.
            s->measureHandler = handler;
            FrameUpdateLayout(s->frameId);
        }
        break;
    }
    case CTL_FRAMELIST_MSG_SET_SORT_HANDLER: {
        auto handler = reinterpret_cast<CtlFrameListSortHandler>(data);
        if (handler == s->sortHandler)
            break;
        // Stored before sorting because SortAll reads it from the state. A null handler leaves the
        // present order as it is and ends ordering of later additions.
        s->sortHandler = handler;
        if (handler)
            SortAll(s);
        break;
    }
    case CTL_FRAMELIST_MSG_SHOW_ITEM: {
        const auto* show = static_cast<const CtlFrameListShow*>(data);
        uint32_t item = CheckedItem(s, show->code);
        // Showing an item already shown, or hiding a hidden one, ends here without a new layout.
        if (!item || FrameIsShown(item) == (show->show != 0))
            break;
        FrameShow(item, show->show != 0);
        // With the all-items style a hidden item keeps its place and its share of the size, so
        // changing its visibility moves nothing.
        if (!(hdr->style & CTL_FRAMELIST_STYLE_ALL_ITEMS)) {
            FrameUpdateLayout(s->frameId);
            FrameInvalidateLayout(s->frameId);
        }
        break;
    }
    default:
        break;
    }
}

void FrameListOnNotify(const FrameListState* s, const FrameNotifyRecord& record) {
    // Ids below FRAME_NOTIFY_EX are not passed on to the parent.
    if (record.notifyId < FRAME_NOTIFY_EX)
        return;
    // The parent gets the address of this local copy, which is gone once the function returns. A
    // receiver that needs the record later must copy it.
    FrameNotifyRecord copy = record;
    FrameNotify(s->frameId, CTL_FRAMELIST_NOTIFY_ITEM, uintptr_t(&copy), nullptr);
}

}  // namespace

// Class messages are answered first because they need no instance, and create must have run before
// the state can be fetched. Control messages return 1 even when their id is not handled; the rest
// return 0.
uint32_t CtlFrameListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE:
        CtlInstanceCreate<FrameListState>(hdr)->frameId = hdr->frameId;
        return 0;
    case FRAME_MSG_DESTROY:
        CtlInstanceDestroy<FrameListState>(hdr);
        return 0;
    default:
        break;
    }
    if (!hdr->frameId)
        return 0;
    ASSERT_MSG(*hdr->param, "ptr");
    FrameListState* s = CtlInstanceFromParam<FrameListState>(hdr);
    if (hdr->msgId >= FRAME_MSG_EX) {
        FrameListOnControlMessage(s, hdr, data, result);
        return 1;
    }
    switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY:
        FrameListOnNotify(s, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_LAYOUT:
        LayoutItems(s, hdr->style, *static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_MEASURE:
        MeasureItems(s, hdr->style, static_cast<FrameMsgMeasure*>(data));
        break;
    default:
        break;
    }
    return 0;
}

// The structure and the result live on this stack frame, so the message must be handled before the
// send returns. Answers 0 if the item could not be made.
uint32_t CtlFrameListAddItem(uint32_t frameId, uint32_t style, uint32_t code, FrameProc proc, void* param) {
    CtlFrameListAdd add = {style, code, proc, param};
    uint32_t item = 0;
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_ADD_ITEM, &add, &item);
    return item;
}

void CtlFrameListRemoveItem(uint32_t frameId, uint32_t code) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_REMOVE_ITEM, reinterpret_cast<void*>(uintptr_t(code)), nullptr);
}

void CtlFrameListClear(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
}

// The output pointers go straight to the handler and are not preset here, so they are written only
// if the frame handles the message.
void CtlFrameListGetItemRelative(uint32_t frameId, uint32_t relation, uint32_t code, uint32_t* itemId,
                                 uint32_t* itemCode) {
    CtlFrameListRelative msg = {relation, code, itemId, itemCode};
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_RELATIVE, &msg, nullptr);
}

void CtlFrameListGetShownItemRelative(uint32_t frameId, uint32_t relation, uint32_t code, uint32_t* itemId,
                                      uint32_t* itemCode) {
    CtlFrameListRelative msg = {relation, code, itemId, itemCode};
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_SHOWN_RELATIVE, &msg, nullptr);
}

uint32_t CtlFrameListGetItemFrameId(uint32_t frameId, uint32_t code) {
    uint32_t item = 0;
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void*>(uintptr_t(code)), &item);
    return item;
}

MathRect CtlFrameListGetItemRect(uint32_t frameId, uint32_t code) {
    MathRect rect = {0, 0, 0, 0};
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_ITEM_RECT, reinterpret_cast<void*>(uintptr_t(code)), &rect);
    return rect;
}

bool CtlFrameListIsEmpty(uint32_t frameId) {
    // Starts as empty, so a frame that does not answer the message counts as having no items.
    uint32_t empty = 1;
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
    return empty != 0;
}

bool CtlFrameListIsItemShown(uint32_t frameId, uint32_t code) {
    uint32_t shown = 0;
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_IS_ITEM_SHOWN, reinterpret_cast<void*>(uintptr_t(code)), &shown);
    return shown != 0;
}

void CtlFrameListMoveItem(uint32_t frameId, uint32_t code, uint32_t relation, uint32_t siblingCode) {
    CtlFrameListMove msg = {code, relation, siblingCode};
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_MOVE_ITEM, &msg, nullptr);
}

void CtlFrameListShowItem(uint32_t frameId, uint32_t code, bool show) {
    CtlFrameListShow msg = {code, show};
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SHOW_ITEM, &msg, nullptr);
}

void CtlFrameListSort(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SORT, nullptr, nullptr);
}

void CtlFrameListSetLayoutHandler(uint32_t frameId, CtlFrameListLayoutHandler handler) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER, reinterpret_cast<void*>(handler), nullptr);
}

void CtlFrameListSetMeasureHandler(uint32_t frameId, CtlFrameListMeasureHandler handler) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER, reinterpret_cast<void*>(handler), nullptr);
}

void CtlFrameListSetSortHandler(uint32_t frameId, CtlFrameListSortHandler handler) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SET_SORT_HANDLER, reinterpret_cast<void*>(handler), nullptr);
}
