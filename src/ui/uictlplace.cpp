// The placement control of uictlplace.h.
#include "ui/uictlplace.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/pref/pref.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frmodel.h"
#include "engine/frame/frnonclient.h"
#include "ui/uiapi.h"

namespace {

const uint32_t PLACE_STYLE_NO_CENTRE = 0x800;
// Half a side: each handle is a box of 8 x 8.
const float PLACE_HANDLE_HALF = 4;
// Sizes that differ by more than this (squared) show the control's own rectangle too.
const float PLACE_SIZE_SLACK_SQUARED = 64;
const uint32_t PLACE_LAYER_OUTLINE = 0;
const uint32_t PLACE_LAYER_TITLE = 3;
const uint32_t PLACE_COLOR_FOCUS = 0xFFFFFF00;
const uint32_t PLACE_COLOR_HOVER = 0xFFFFFFFF;
const uint32_t PLACE_COLOR_REST = 0xFFC8C8C8;
const uint32_t PLACE_COLOR_OWN_RECT = 0x0F0F0F0F;
const uint32_t PLACE_TITLE_FLAGS = 64;
const uint32_t PLACE_SOLID = 0xFFFFFFFF;
const uint32_t PLACE_DOUBLE_CLICK = 1;

// One per control, held in the frame's param from PlaceCreate to PlaceDestroy.
struct PlaceControl {
    // True exactly while the frame is subscribed to FRAME_MSG_TIME. Change it through PlaceWait,
    // which keeps the two in step.
    bool m_waitingForClientPosition;
    // The target is a sibling, looked up by this code at each use, so one that is missing or made
    // anew is coped with.
    uint32_t targetCode;
    // The part clicked according to the latest nonclient message; 0 means no drag.
    uint32_t dragPart;
    uint32_t frameId;
    uint32_t windowPref;
    PrefWindow window;  // as it was when the control came
};

PlaceControl* PlaceFrom(const FrameMsgHdr* hdr) {
    auto* place = static_cast<PlaceControl*>(*hdr->param);
    ASSERT_MSG(place, "ptr");
    return place;
}

uint32_t PlaceTarget(const PlaceControl& place) {
    return FrameGetChild(FrameGetParent(place.frameId), place.targetCode);
}

// The handle boxes are centred on these points of the rectangle, in the order of their parts.
Vec2 PlaceHandlePoint(uint32_t part, const MathRect& r) {
    const float midX = (r.x1 + r.x2) / 2, midY = (r.y1 + r.y2) / 2;
    switch (part) {
    case FRAME_NC_TOP_LEFT: return {r.x1, r.y2};
    case FRAME_NC_TOP_RIGHT: return {r.x2, r.y2};
    case FRAME_NC_BOTTOM_RIGHT: return {r.x2, r.y1};
    case FRAME_NC_BOTTOM_LEFT: return {r.x1, r.y1};
    case FRAME_NC_TOP: return {midX, r.y2};
    case FRAME_NC_RIGHT: return {r.x2, midY};
    case FRAME_NC_BOTTOM: return {midX, r.y1};
    case FRAME_NC_LEFT: return {r.x1, midY};
    default: ASSERT_NO_SWITCH_CASE(part); return {0, 0};
    }
}

MathRect PlaceHandleBox(uint32_t part, const MathRect& r) {
    const Vec2 at = PlaceHandlePoint(part, r);
    return {at.x - PLACE_HANDLE_HALF, at.y - PLACE_HANDLE_HALF, at.x + PLACE_HANDLE_HALF, at.y + PLACE_HANDLE_HALF};
}

// A handle is centred on the edge, so part of it falls outside: at 100 x 60 the top left one spans
// x -4 to 4 and y 56 to 64, of which 0 to 4 and 56 to 60 lie in the frame. Where boxes overlap, as
// in a tiny rectangle, the lower part number wins. The remaining area counts as caption and moves
// the whole.
uint32_t PlaceHitTest(const FrameMsgHitTest& hit) {
    const MathRect whole = {0, 0, hit.width, hit.height};
    for (uint32_t part = FRAME_NC_TOP_LEFT; part <= FRAME_NC_LEFT; ++part) {
        const MathRect box = PlaceHandleBox(part, whole);
        if (hit.point.x >= box.x1 && hit.point.x < box.x2 && hit.point.y >= box.y1 && hit.point.y < box.y2)
            return part;
    }
    return FRAME_NC_CAPTION;
}

// Places `frame` at `position` of `size`, anchored to the edges of the parent it lies nearest to.
void PlaceAnchored(uint32_t frame, uint32_t target, Vec2 position, Vec2 size) {
    Vec2 parentSize = {0, 0};
    FrameGetRects(frame, nullptr, nullptr, &parentSize, nullptr);
    // The style is read from the target even when the control itself is placed, so both get the
    // same anchoring.
    const bool noCentre = FrameTestStyles(target, PLACE_STYLE_NO_CENTRE) != 0;
    FrameSetRectAnchored(frame, position, size, UiCalcEdgeSnap(position, size, parentSize, noCentre));
}

void PlaceWait(PlaceControl* place, bool waiting) {
    // Asking twice for the same state must not subscribe or unsubscribe twice.
    if (place->m_waitingForClientPosition == waiting)
        return;
    place->m_waitingForClientPosition = waiting;
    if (waiting)
        FrameSubscribe(place->frameId, FRAME_MSG_TIME);
    else
        FrameUnsubscribe(place->frameId, FRAME_MSG_TIME);
}

// A target that is laid out only later is waited for, a frame at a time.
void PlaceFollow(PlaceControl* place) {
    const uint32_t target = PlaceTarget(*place);
    Vec2 position = {0, 0}, size = {0, 0};
    if (target)
        FrameGetRects(target, &position, &size, nullptr, nullptr);
    // Either dimension above 0 is enough to count as laid out. Until then each time message brings
    // the control back here, and the first success ends the waiting.
    if (!target || (size.x <= 0 && size.y <= 0)) {
        PlaceWait(place, true);
        return;
    }
    PlaceAnchored(place->frameId, target, position, size);
    PlaceWait(place, false);
}

// Saves the target's position, not the control's, so the target has to be placed before this is
// called.
void PlaceStore(const PlaceControl& place) {
    const uint32_t target = PlaceTarget(place);
    if (!target)
        return;
    FramePosition position;
    FrameGetPosition(target, &position);
    PrefWindow window;
    PrefBuildWindow(place.windowPref, position, &window);
    PrefSetWindow(place.windowPref, window);
}

void PlaceCreate(const FrameMsgHdr* hdr, const UiCtlPlaceTarget* target) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    ASSERT(target);
    auto* place = MemNewObject<PlaceControl>(__FILE__, __LINE__);
    *place = {false, target->childCode, 0, hdr->frameId, target->windowPref, {}};
    *hdr->param = place;
    // Taken before the player can move anything; a double click later restores this copy.
    PrefGetWindow(place->windowPref, &place->window);
    PlaceFollow(place);
    for (uint32_t message : {UI_MSG_CUSTOMIZE_ENDED, UI_MSG_CUSTOMIZE_SHOWN, PREF_MSG_WINDOW_CHANGED})
        FrameSubscribe(hdr->frameId, message);
}

void PlaceDestroy(const FrameMsgHdr* hdr) {
    MemDeleteObject(PlaceFrom(hdr));
    *hdr->param = nullptr;
}

void PlaceOutline(uint32_t frame, const MathRect& rect, uint32_t color) {
    HGrModel model = FrameModelOutline(rect, color, PLACE_SOLID);
    FrameContentAddModels(frame, 1, &model, PLACE_LAYER_OUTLINE, true);
}

uint32_t PlaceOutlineColor(uint32_t frame) {
    // Focus wins over hover.
    if (FrameHasFocus(frame))
        return PLACE_COLOR_FOCUS;
    return FrameIsMouseOver(frame) ? PLACE_COLOR_HOVER : PLACE_COLOR_REST;
}

void PlaceDrawOutlines(const PlaceControl& place, uint32_t target, const FrameMsgDraw& draw) {
    Vec2 position = {0, 0}, size = {0, 0};
    FrameGetRects(target, &position, &size, nullptr, nullptr);
    // The target's position is relative to the shared parent, while drawing here is relative to
    // the control.
    Vec2 corner = {0, 0};
    FrameConvertPoint(&corner, FrameGetParent(place.frameId), position, place.frameId);
    const uint32_t color = PlaceOutlineColor(place.frameId);
    PlaceOutline(place.frameId, {corner.x, corner.y, corner.x + size.x, corner.y + size.y}, color);
    const float dw = draw.windowWidth - size.x, dh = draw.windowHeight - size.y;
    // Differences of 6 and 6 give 72 and draw the second outline; 8 and 0 give 64 and don't.
    if (dw * dw + dh * dh > PLACE_SIZE_SLACK_SQUARED)
        PlaceOutline(place.frameId, draw.window, PLACE_COLOR_OWN_RECT);
    // The handles are drawn with focus alone, though PlaceHitTest finds them without it.
    if (!FrameHasFocus(place.frameId))
        return;
    // Placed on the control's own rectangle, as in the hit test, not on the target's outline.
    for (uint32_t part = FRAME_NC_TOP_LEFT; part <= FRAME_NC_LEFT; ++part)
        PlaceOutline(place.frameId, PlaceHandleBox(part, draw.window), color);
}

void PlaceDrawTitle(const PlaceControl& place, uint32_t target, const FrameMsgDraw& draw) {
    const wchar_t* title = FrameGetTitle(target);
    if (!title || !title[0])
        return;
    FrameTextLayout layout = {};
    layout.limit = 0xFFFFFFFF;
    // All four edges move by 1, so the text shifts right and up and its area keeps its size.
    layout.rect = {draw.window.x1 + 1, draw.window.y1 + 1, draw.window.x2 + 1, draw.window.y2 + 1};
    layout.textFlags = PLACE_TITLE_FLAGS;
    layout.color = PLACE_COLOR_FOCUS;
    FrameContentAddText(place.frameId, title, layout, nullptr, nullptr, PLACE_LAYER_TITLE);
}

void PlaceDraw(const PlaceControl& place, const FrameMsgDraw& draw) {
    const uint32_t target = PlaceTarget(place);
    if (!target)
        return;
    if (draw.invalidLayers & (1u << PLACE_LAYER_OUTLINE))
        PlaceDrawOutlines(place, target, draw);
    if (draw.invalidLayers & (1u << PLACE_LAYER_TITLE))
        PlaceDrawTitle(place, target, draw);
}

void PlaceOnKey(const PlaceControl& place, uint32_t key) {
    // One screen pixel in frame units. y grows upwards, so the down key subtracts.
    const float pixel = FrameGetPixelSize();
    Vec2 step = {0, 0};
    switch (key) {
    case KEY_DOWN: step = {0, -pixel}; break;
    case KEY_LEFT: step = {-pixel, 0}; break;
    case KEY_RIGHT: step = {pixel, 0}; break;
    case KEY_UP: step = {0, pixel}; break;
    // Other keys leave before anything is placed or saved.
    default: return;
    }
    const uint32_t target = PlaceTarget(place);
    if (!target)
        return;
    Vec2 position = {0, 0}, size = {0, 0};
    FrameGetRects(target, &position, &size, nullptr, nullptr);
    position = {position.x + step.x, position.y + step.y};
    // The target moves first and the control follows to the same rectangle; saving comes last
    // because it reads the target's new position.
    PlaceAnchored(target, target, position, size);
    PlaceAnchored(place.frameId, target, position, size);
    PlaceStore(place);
}

// Double-clicking the move area puts the window back where it was when the control came, open or
// closed as it is now.
void PlaceOnNonclient(PlaceControl* place, const FrameMsgNonclient& state) {
    const uint32_t part = state.clickElement;
    // A click on any part takes the focus, which the arrow keys and the handles depend on.
    if (part)
        FrameSetFocus(place->frameId);
    if ((state.flags & PLACE_DOUBLE_CLICK) && part == FRAME_NC_CAPTION) {
        // The saved window includes whether it was shown, so the present state is read before
        // restoring and written back after.
        const bool shown = PrefGetWindowShown(place->windowPref);
        PrefSetWindow(place->windowPref, place->window);
        PrefSetWindowShown(place->windowPref, shown);
    }
    place->dragPart = part;
    FrameInvalidateLayers(place->frameId, 1u << PLACE_LAYER_OUTLINE);
}

bool PlaceDragsLeftEdge(uint32_t part) {
    return part == FRAME_NC_TOP_LEFT || part == FRAME_NC_BOTTOM_LEFT || part == FRAME_NC_LEFT;
}

bool PlaceDragsTopEdge(uint32_t part) {
    return part == FRAME_NC_TOP_LEFT || part == FRAME_NC_TOP_RIGHT || part == FRAME_NC_TOP;
}

// The target keeps its own size and follows the edge being dragged.
void PlaceOnMoved(const PlaceControl& place, const FrameMsgMoved& moved) {
    // Without a clicked part the move came from code such as PlaceFollow, and passing it to the
    // target would feed back. A target still waited for has no usable rectangle yet.
    if (!place.dragPart || place.m_waitingForClientPosition)
        return;
    const uint32_t target = PlaceTarget(place);
    if (!target)
        return;
    Vec2 size = {0, 0};
    FrameMeasure(&size, target, {0, 0});
    // A target that measures as nothing has no size of its own and takes the control's.
    if (size.x == 0 || size.y == 0)
        size = {moved.width, moved.height};
    // Dragging a left edge lines up the right edges: a control at 50 and 120 wide puts a target
    // 100 wide at 50 + 120 - 100 = 70. Otherwise the left edges meet, at 50.
    const float x = PlaceDragsLeftEdge(place.dragPart) ? moved.x + moved.width - size.x : moved.x;
    // Dragging a top edge lines up the bottoms. Otherwise the tops meet: a control at 40 and 80
    // high puts a target 60 high at 60.
    const float y = PlaceDragsTopEdge(place.dragPart) ? moved.y : moved.y + moved.height - size.y;
    PlaceAnchored(target, target, {x, y}, size);
    FrameInvalidateLayers(place.frameId, 1u << PLACE_LAYER_OUTLINE);
}

void PlaceOnWindowChanged(PlaceControl* place, const PrefChange& change) {
    // The new rectangle isn't read here; waiting makes the next time message run PlaceFollow,
    // which takes up the target's position then.
    if (change.pref == place->windowPref && !place->m_waitingForClientPosition)
        PlaceWait(place, true);
}

}  // namespace

uint32_t UiCtlPlaceProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_POPUP; break;
    // The creation data is the address of the pointer to the target's description, hence the two
    // levels.
    case FRAME_MSG_CREATE: PlaceCreate(hdr, *static_cast<const UiCtlPlaceTarget* const*>(data)); break;
    case FRAME_MSG_DESTROY: PlaceDestroy(hdr); break;
    case FRAME_MSG_DRAWN: PlaceDraw(*PlaceFrom(hdr), *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_HIT_WINDOW: {
        const auto& hit = *static_cast<const FrameMsgHitTest*>(data);
        *hit.result = PlaceHitTest(hit);
        break;
    }
    case FRAME_MSG_KEY_DOWN: PlaceOnKey(*PlaceFrom(hdr), static_cast<const FrameMsgKey*>(data)->key); break;
    // Focus changes both the outline colour and whether the handles appear.
    case FRAME_MSG_FOCUS: FrameInvalidate(hdr->frameId); break;
    case FRAME_MSG_NC_MOUSE: PlaceOnNonclient(PlaceFrom(hdr), *static_cast<const FrameMsgNonclient*>(data)); break;
    case FRAME_MSG_MOVED: PlaceOnMoved(*PlaceFrom(hdr), *static_cast<const FrameMsgMoved*>(data)); break;
    case FRAME_MSG_MOVE_END:
    case FRAME_MSG_SIZE_END:
        // The control may have been dragged to a size the target didn't take, so it first returns
        // to the target's rectangle.
        PlaceFollow(PlaceFrom(hdr));
        PlaceStore(*PlaceFrom(hdr));
        break;
    case FRAME_MSG_TIME:
        ASSERT_MSG(PlaceFrom(hdr)->m_waitingForClientPosition, "m_waitingForClientPosition");
        PlaceFollow(PlaceFrom(hdr));
        break;
    case PREF_MSG_WINDOW_CHANGED: PlaceOnWindowChanged(PlaceFrom(hdr), *static_cast<const PrefChange*>(data)); break;
    // Returns at once, as the frame has just been destroyed and the message has nothing left to
    // act on.
    case UI_MSG_CUSTOMIZE_ENDED: FrameDestroy(hdr->frameId); return 0;
    case UI_MSG_CUSTOMIZE_SHOWN: FrameShow(hdr->frameId, *static_cast<const uint32_t*>(data) != 0); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
