// The all-bags window of invaggregate.h.
#include "ui/game/inventory/invaggregate.h"

#include "client/item/itemcliui.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invitem.h"
#include "ui/uictlskins.h"

namespace {

// Among the item client's bag messages; which event posts it is the item client's business.
const uint32_t UI_MSG_ITEM_BAGS_CHANGED = 0x100000E6;
// Each of these messages can change which bag panels are shown or how they are styled, and the
// window answers them by building its list anew instead of patching it. The panels sit in a frame
// list inside a scrolling view, and the list asks the layout and measure handlers here to stack
// them. The preference message is sent for other flags too, so the procedure filters it.
const uint32_t AGGREGATE_SUBSCRIPTIONS[] = {UI_MSG_ITEM_BAG_ADDED, UI_MSG_ITEM_BAG_SLOTS_SWAPPED, UI_MSG_ITEM_BAG_REMOVED,
                                            UI_MSG_ITEM_BAGS_CHANGED, PREF_MSG_FLAG_CHANGED};

const uint32_t AGGREGATE_VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
const int32_t AGGREGATE_VIEW_STEP = 2;
const uint32_t AGGREGATE_BAG_SLOTS_SHOWN = 4;  // the bag of slot 4 takes only equipment and stays out
const uint32_t AGGREGATE_DEF_WIDTH = 240, AGGREGATE_DEF_HEIGHT = 200;
const uint32_t AGGREGATE_MAX_WIDTH = 665, AGGREGATE_MAX_HEIGHT = 765;

const uint32_t AGGREGATE_PANEL_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_HEIGHT;
const float AGGREGATE_PANEL_GAP = 4;
// A continuous panel with no full row of its own measures 1 unit; its slots all finish the row
// before it.
const float AGGREGATE_PANEL_NO_ROW = 1.0001f;

// The window's record, made on creation and freed on destruction. It keeps no panel state: the
// view and list are looked up from the frame whenever they are needed.
struct Aggregate {
    uint32_t frameId;
};

// Read afresh at each use, because the list's handlers are given no window record to keep it in.
bool AggregateContinuous() {
    return PrefGetFlag(INV_AGGREGATE_PREF_FLAG_CONTINUOUS) != 0;
}

// The list is not a direct child of the window but the page inside its view.
uint32_t AggregateList(const Aggregate* aggregate) {
    return CtlViewGetPageFrame(FrameGetChild(aggregate->frameId, INV_AGGREGATE_CHILD_VIEW));
}

// Throws all panels away and adds one for each bag present in slots 0 to 3, in slot order, which
// is also their order from the top. Any panel frame id held from before is invalid afterwards.
void AggregateRebuild(const Aggregate* aggregate) {
    uint32_t list = AggregateList(aggregate);
    CtlFrameListClear(list);
    // Continuous panels lose their borders so that the rows of neighbouring bags can join up.
    uint32_t style = AggregateContinuous() ? INV_BAG_NO_BORDER | INV_BAG_WIDE | INV_BAG_CONTINUOUS : INV_BAG_WIDE;
    for (uint32_t bagSlot = 0; bagSlot < AGGREGATE_BAG_SLOTS_SHOWN; ++bagSlot) {
        // The bag slot serves twice: as the panel's code in the list and, carried in the pointer
        // argument, as what tells the panel which bag to show.
        if (InvHasBag(bagSlot))
            CtlFrameListAddItem(list, style, bagSlot, InvBagProc, reinterpret_cast<void*>(uintptr_t(bagSlot)));
    }
}

// Stacks the panels from the top; the margins hold the space still free and shrink with each
// placement. The handler has to agree with the measure handler on the gap, or the scroll range
// would not fit the panels.
void AggregateListLayout(const TArray<uint32_t>& items, const FrameMsgLayout& layout) {
    bool continuous = AggregateContinuous();
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    for (uint32_t i = 0; i < items.Count(); ++i) {
        FrameMarginsParams placed = {};
        FrameMarginsPlace(items[i], AGGREGATE_PANEL_PLACE, &margins, &placed);
        // Separate panels are kept 4 units apart by taking the gap off the free space's top.
        if (!continuous)
            FrameMarginsAdjust(AGGREGATE_PANEL_GAP, FRAME_EDGE_TOP, &margins);
        else if (placed.resultHeight <= AGGREGATE_PANEL_NO_ROW)
            FrameMarginsAdjust(-placed.resultHeight, FRAME_EDGE_TOP, &margins);
    }
}

// Measures the panels with the same placement flags as the layout uses. In separate mode each
// panel adds a gap after it.
void AggregateListMeasure(const TArray<uint32_t>& items, FrameMsgMeasure* measure) {
    bool continuous = AggregateContinuous();
    MathRect margins = {0, 0, measure->availWidth, measure->availHeight};
    for (uint32_t i = 0; i < items.Count(); ++i) {
        FrameMarginsAdd(items[i], AGGREGATE_PANEL_PLACE, &margins, measure->result, nullptr);
        if (!continuous)
            measure->result->y += AGGREGATE_PANEL_GAP;
    }
    // The last panel needs no gap below it, so one is taken back: three panels add 12 and keep 8.
    // The height is kept from going below zero, and an empty list has no gap to return.
    if (!continuous && items.Count())
        measure->result->y = measure->result->y > AGGREGATE_PANEL_GAP ? measure->result->y - AGGREGATE_PANEL_GAP : 0;
}

void AggregateOnCreate(const Aggregate* aggregate) {
    uint32_t frameId = aggregate->frameId;
    FrameSetMouseFlags(frameId, FRAME_MOUSE_DROP, 0);
    FrameSetGamepadFlags(frameId, FRAME_GAMEPAD_ENABLE_FOCUS, 0);
    // The view creates the frame list itself as its page, which is why the list is fetched from
    // the view afterwards.
    CtlViewChild page = {0, CtlFrameListProc, nullptr};
    uint32_t view = FrameCreate(frameId, AGGREGATE_VIEW_STYLE, INV_AGGREGATE_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
    CtlViewSetStep(view, AGGREGATE_VIEW_STEP);
    uint32_t list = CtlViewGetPageFrame(view);
    // Both handlers are in place before the first rebuild, so the panels are arranged by them from
    // the start.
    CtlFrameListSetLayoutHandler(list, AggregateListLayout);
    CtlFrameListSetMeasureHandler(list, AggregateListMeasure);
    FrameSetDefSize(frameId, AGGREGATE_DEF_WIDTH, AGGREGATE_DEF_HEIGHT);
    FrameSetMaxSize(frameId, AGGREGATE_MAX_WIDTH, AGGREGATE_MAX_HEIGHT);
    for (uint32_t msgId : AGGREGATE_SUBSCRIPTIONS)
        FrameSubscribe(frameId, msgId);
    // Comes last because it needs the view and its list.
    AggregateRebuild(aggregate);
}

// A panel whose bag was resized changes where the continuous rows of the panels after it start.
void AggregateOnViewNotify(const Aggregate* aggregate, const FrameNotifyRecord& note) {
    // Only item notifications matter, and they need a value, since it is read as an address below.
    if (note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
        return;
    // The notification is nested: the list wraps what a panel said, and the outer value points at
    // the panel's own record.
    const auto& panelNote = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
    if (panelNote.notifyId == INV_BAG_NOTIFY_RESIZED)
        AggregateRebuild(aggregate);
}

}  // namespace

// Creation is handled before the record is looked up, since it makes the record. A message that
// arrives without a record goes to the default procedure.
uint32_t InvAggregateProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        AggregateOnCreate(GmPanelRecordCreate<Aggregate>(hdr));
        return FrameDefProc(hdr, data, result);
    }
    Aggregate* aggregate = GmPanelRecordGet<Aggregate>(hdr);
    if (!aggregate)
        return FrameDefProc(hdr, data, result);
    uint32_t view = FrameGetChild(hdr->frameId, INV_AGGREGATE_CHILD_VIEW);
    switch (hdr->msgId) {
    // The record is freed here and must not be used afterwards; the default procedure still sees
    // the message.
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<Aggregate>(hdr); break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == INV_AGGREGATE_CHILD_VIEW)
            AggregateOnViewNotify(aggregate, note);
        // Notifications end here, whether or not they caused a rebuild.
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        // The view fills the client area and does the scrolling, so the window itself arranges
        // nothing else.
        FrameSetRect(view, Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        // The window wants whatever size its view wants within the space available.
        FrameMeasure(measure.result, view, Vec2{measure.availWidth, measure.availHeight});
        return 0;
    }
    case PREF_MSG_FLAG_CHANGED:
        // Other preference flags change nothing here, and a rebuild would needlessly recreate all
        // panels.
        if (GmPanelWord(data) == INV_AGGREGATE_PREF_FLAG_CONTINUOUS)
            AggregateRebuild(aggregate);
        break;
    case UI_MSG_ITEM_BAG_ADDED:
    case UI_MSG_ITEM_BAG_SLOTS_SWAPPED:
    case UI_MSG_ITEM_BAG_REMOVED:
    case UI_MSG_ITEM_BAGS_CHANGED: AggregateRebuild(aggregate); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
