// The mission progress panel of gmmissionprogress.h: its items and where they stand.
#include "ui/game/gmmissionprogress.h"

#include "base/rtl/log.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionprogress.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmpanelrecord.h"

namespace {

// Keeps one child frame per progress bar that the mission client reports and arranges these items
// in the room the panel has. The added and removed messages carry a bar's id, which is also the
// child code its item is created and found under, so no separate list is kept. The panel's record
// remembers which half of the parent it lies in, across and up. An added bar, or a move into
// another half, invalidates the layout; the layout pass then tells each item its orientation,
// measures it and places it.
const uint32_t ITEM_STYLE = 256;
const float FADE_IN_SECONDS = 0.2f;
const float FADE_OUT_SECONDS = 0.4f;
const float GAP_STACKED = 3;
const float GAP_SIDE_BY_SIDE = 2;

struct ProgressPanel {
    uint32_t frameId;
    bool lowY;  // the panel's centre lies below the middle of its parent
    bool left;  // and left of it
};

// An id as the mission client posts it; ids it cannot hold are none of its bars.
bool EntryId(const void* data, uint32_t* id) {
    // A null leaves the caller's id as it was, so Added logs 0 for it.
    if (!data)
        return false;
    *id = *static_cast<const uint32_t*>(data);
    return *id < MISSION_PROGRESS_BARS;
}

void Added(const ProgressPanel* panel, const void* data) {
    uint32_t id = 0;
    if (!EntryId(data, &id)) {
        LogMsg(1, "GmMissionProgress: no progress bar %u to add", id);
        return;
    }
    // A bar added again while its item is still there, fading out for instance, gets that item
    // back instead of a second child under the same code.
    uint32_t item = FrameGetChild(panel->frameId, id);
    if (!item)
        item = FrameCreate(panel->frameId, ITEM_STYLE, id, GmMissionProgressItemProc,
                           reinterpret_cast<void*>(uintptr_t(id)), nullptr);
    FrameSetOpacity(item, 0);
    FrameFadeOpacity(item, 0, 1, FADE_IN_SECONDS, 0);
    FrameInvalidateLayout(panel->frameId);
}

void Removed(const ProgressPanel* panel, const void* data) {
    uint32_t id = 0;
    uint32_t item = EntryId(data, &id) ? FrameGetChild(panel->frameId, id) : 0;
    if (!item)
        return;
    // The item remains a child until the fade ends, so a layout pass in the meantime still gives
    // it its place.
    FrameFadeOpacity(item, 1, 0, FADE_OUT_SECONDS, FRAME_FADE_DESTROY);
}

void Moved(ProgressPanel* panel, const FrameMsgMoved& moved) {
    // y grows upward. With y 10, height 100 and a parent 600 high the centre is at 60, less than
    // 300, so the panel is low; a centre exactly in the middle counts as neither low nor left.
    const bool lowY = moved.y + moved.height / 2 < moved.parentHeight / 2;
    const bool left = moved.x + moved.width / 2 < moved.parentWidth / 2;
    // The layout reads the position through these two flags alone, so a move that changes neither
    // needs no new layout.
    if (lowY == panel->lowY && left == panel->left)
        return;
    panel->lowY = lowY;
    panel->left = left;
    FrameInvalidateLayout(panel->frameId);
}

// Visits every item in child-code order.
template <typename Visit>
void EachItem(uint32_t panel, Visit visit) {
    for (uint32_t id = 0; id < MISSION_PROGRESS_BARS; ++id) {
        if (uint32_t item = FrameGetChild(panel, id))
            visit(item);
    }
}

// A wide panel stacks horizontal bars from the edge nearer its parent's middle; a tall one stands
// upright bars side by side.
void Layout(const ProgressPanel* panel, const FrameMsgLayout& layout) {
    const float w = layout.clientWidth, h = layout.clientHeight;
    // A square panel counts as tall.
    const bool stacked = h < w;
    const uintptr_t orientation = stacked ? MISSION_PROGRESS_HORIZONTAL : MISSION_PROGRESS_VERTICAL;
    // The edge at which the next item begins. In a low panel 100 high, items 30 high get y 0 and
    // 33; in a high one they get 70 and 37.
    float along = stacked ? (panel->lowY ? 0 : h) : (panel->left ? 0 : w);
    EachItem(panel->frameId, [&](uint32_t item) {
        // The orientation goes first because an item's size depends on it. It travels as the
        // pointer's own value, not as an address.
        FrameSendMessage(item, MISSION_PROGRESS_MSG_ORIENTATION, reinterpret_cast<void*>(orientation), nullptr);
        Vec2 size;
        FrameMeasure(&size, item, Vec2{w, h});
        if (stacked) {
            const float x = panel->left ? 0 : w - size.x;
            const float y = panel->lowY ? along : along - size.y;
            FrameSetRect(item, Vec2{x, y}, size);
            along = panel->lowY ? along + size.y + GAP_STACKED : along - size.y - GAP_STACKED;
        } else {
            // In a panel 100 wide, items 16 wide get x 0 and 18 on the left half, 84 and 66 on the
            // right.
            const float x = panel->left ? along : along - size.x;
            const float y = panel->lowY ? 0 : h - size.y;
            FrameSetRect(item, Vec2{x, y}, size);
            along = panel->left ? along + size.x + GAP_SIDE_BY_SIDE : along - size.x - GAP_SIDE_BY_SIDE;
        }
    });
}

}  // namespace

uint32_t GmMissionProgressProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        GmPanelRecordCreate<ProgressPanel>(hdr);
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        FrameSubscribe(hdr->frameId, UI_MSG_MISSION_PROGRESS_ADDED);
        FrameSubscribe(hdr->frameId, UI_MSG_MISSION_PROGRESS_REMOVED);
        return FrameDefProc(hdr, data, result);
    }
    auto* panel = GmPanelRecordGet<ProgressPanel>(hdr);
    if (!panel)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record must not be used after this; just the default handling follows.
        GmPanelRecordDestroy<ProgressPanel>(hdr);
        break;
    case UI_MSG_MISSION_PROGRESS_ADDED:
        Added(panel, data);
        return 0;
    case UI_MSG_MISSION_PROGRESS_REMOVED:
        Removed(panel, data);
        return 0;
    case FRAME_MSG_MOVED:
        Moved(panel, *static_cast<const FrameMsgMoved*>(data));
        break;
    case FRAME_MSG_LAYOUT:
        Layout(panel, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case FRAME_MSG_MEASURE: {
        // The panel asks for all the room it is offered, whatever its items need.
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth, measure.availHeight};
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
