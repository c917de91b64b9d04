// The placement container of uiplacementcontainer.h.
#include "ui/uiplacementcontainer.h"

#include "base/rtl/assertion.h"
#include "engine/frame/frinput.h"
#include "ui/uiapi.h"

namespace {

// Items take part in their parent's layout and tell it when their size changes.
const uint32_t PLACEMENT_ITEM_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t PLACEMENT_MOUSE_ALL = 0x3F;

// The frame's parameter slot holds the edge flags themselves, cast to a pointer. Nothing is
// allocated, so there is nothing to free.
uintptr_t PlacementEdgeFlags(const FrameMsgHdr* hdr) {
    return reinterpret_cast<uintptr_t>(*hdr->param);
}

// Works out which sides the container now lies nearest to and asks for a new layout only if that
// differs from the stored flags. Moves within the same region therefore cost no layout. The flags
// are stored first, because PlacementLayout reads them from the slot.
void PlacementOnMoved(const FrameMsgHdr* hdr, const FrameMsgMoved& moved) {
    const uintptr_t flags = UiCalcEdgeSnap({moved.x, moved.y}, {moved.width, moved.height},
                                           {moved.parentWidth, moved.parentHeight}, false);
    if (flags == PlacementEdgeFlags(hdr))
        return;
    *hdr->param = reinterpret_cast<void*>(flags);
    FrameInvalidateLayout(hdr->frameId);
}

// The item's offset along one axis: 0 at the low side, the whole remainder at the high side, half
// of it if neither flag is set. With room 100 and size 30 that is 0, 70 or 35. An item larger than
// the room gets a negative offset unless it sits at the low side.
float PlacementAlong(float room, float size, uintptr_t flags, uint32_t lowFlag, uint32_t highFlag) {
    if (flags & lowFlag)
        return 0;
    if (flags & highFlag)
        return room - size;
    return (room - size) / 2;
}

// Every item shares the container's anchor: items that should not overlap hide one another.
void PlacementLayout(const FrameMsgHdr* hdr, const FrameMsgLayout& layout) {
    const uintptr_t flags = PlacementEdgeFlags(hdr);
    const Vec2 room = {layout.clientWidth, layout.clientHeight};
    for (uint32_t child = FrameGetRelative(hdr->frameId, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(hdr->frameId, FRAME_REL_NEXT_SIBLING, child)) {
        Vec2 size = {0, 0};
        // Each item is offered the full room, regardless of its siblings.
        FrameMeasure(&size, child, room);
        // The y axis points upward, so the bottom is the low side and the top the high side.
        const Vec2 at = {PlacementAlong(room.x, size.x, flags, UI_SNAP_LEFT, UI_SNAP_RIGHT),
                         PlacementAlong(room.y, size.y, flags, UI_SNAP_BOTTOM, UI_SNAP_TOP)};
        FrameSetRect(child, at, size);
    }
}

// For callers that need the item to exist: a missing code is an assertion here, while
// UI_PLACEMENT_MSG_GET_ITEM answers 0 for it.
uint32_t PlacementItemFrame(uint32_t container, uint32_t childCode) {
    const uint32_t item = FrameGetChild(container, childCode);
    ASSERT_MSG(item, "itemFrame");
    return item;
}

}  // namespace

// Messages that break out of the switch also reach FrameDefProc; those that return are fully
// answered here.
uint32_t UiPlacementContainerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: FrameSetMouseFlags(hdr->frameId, 0, PLACEMENT_MOUSE_ALL); break;
    case FRAME_MSG_MOVED: PlacementOnMoved(hdr, *static_cast<const FrameMsgMoved*>(data)); break;
    case FRAME_MSG_LAYOUT: PlacementLayout(hdr, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        // The container takes all the room it is offered, whatever its items measure.
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = {measure.availWidth, measure.availHeight};
        return 0;
    }
    case UI_PLACEMENT_MSG_ADD_ITEM: {
        const auto& item = *static_cast<const UiPlacementItem*>(data);
        *static_cast<uint32_t*>(result) = FrameCreate(hdr->frameId, item.style | PLACEMENT_ITEM_STYLE, item.childCode,
                                                      item.proc, item.createParam, nullptr);
        return 0;
    }
    // The child code travels in the data pointer itself and is not an address to read from.
    case UI_PLACEMENT_MSG_REMOVE_ITEM:
        FrameDestroy(PlacementItemFrame(hdr->frameId, uint32_t(reinterpret_cast<uintptr_t>(data))));
        return 0;
    case UI_PLACEMENT_MSG_GET_ITEM:
        ASSERT_MSG(result, "itemFrame");
        *static_cast<uint32_t*>(result) = FrameGetChild(hdr->frameId, uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiPlacementContainerAddItem(uint32_t container, const UiPlacementItem& item) {
    // Stays 0 if the receiving frame does not write a result.
    uint32_t frame = 0;
    FrameSendMessage(container, UI_PLACEMENT_MSG_ADD_ITEM, const_cast<UiPlacementItem*>(&item), &frame);
    return frame;
}

uint32_t UiPlacementContainerGetItem(uint32_t container, uint32_t childCode) {
    uint32_t frame = 0;
    FrameSendMessage(container, UI_PLACEMENT_MSG_GET_ITEM, reinterpret_cast<void*>(uintptr_t(childCode)), &frame);
    return frame;
}
