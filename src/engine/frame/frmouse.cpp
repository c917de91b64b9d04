// Mouse routing of frinput.h and frameint.h: the frame under the mouse, presses with capture by the
// frame that took the first press, moves, the wheel, ephemeral frames and drag and drop.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"

namespace {

const uint32_t FRAME_EXTRA_BUTTON_KEY = 107;  // buttons 3 and 4 arrive as keys 110 and 111

// One instance serves the whole process, since the mouse has one position and at most one drag.
// The frame pointers are not owned: IFrameMouseTeardown has to clear those that name a dying
// frame, and asserts that it did.
struct MouseState {
    // One node per held button. Each node is also on its frame's mouse.dispatchList through a
    // second link, so the presses can be walked in order over all frames or for one frame alone.
    TList<FrameMouseNode> pressed{int32_t(offsetof(FrameMouseNode, pressLink))};
    Frame* over = nullptr;       // the frame under the mouse, with state 0x40
    Frame* ncFocus = nullptr;    // the frame under the mouse whatever its part
    Frame* ephemeral = nullptr;
    Frame* dragSource = nullptr;
    Frame* dragTarget = nullptr;
    uint32_t dragButton = 0;
    uint32_t dragFlags = 0;
    uint32_t dragWord = 0;
    void* dragData = nullptr;
    uint32_t dragBytes = 0;  // 0: the data is the caller's
    // The target's answer, written through a pointer in the query and drop records. Zero means
    // that nothing accepts the data, and every cancel sets it before the source hears of the end.
    int32_t dropResult = 0;
    // Written by IFrameOnMouseMove alone. It stands in for a real event wherever the toolkit acts
    // between events: the frame step, forced releases and the start of a drag.
    EventMouse last = {};
    // Set when the frame under a resting mouse may have changed. IFrameMouseFrameStep then runs
    // one Update, however many changes came before it.
    bool reevaluate = false;
    // Stops hover and move messages in Update. A running drag is still served, because Update
    // handles it before looking here.
    bool suspended = false;
};

MouseState& MouseInput() {
    static MouseState s_state;
    return s_state;
}

struct Hit {
    Frame* frame;
    uint32_t part;
};

// Event positions are fractions of the window: x = 0.25 on a root 800 units wide gives 200.
// Mouse-look events carry a movement in the same fractions and are scaled the same way.
Vec2 RootPoint(const EventMouse& event) {
    Vec2 screen = FrameGetRootSize();
    return {event.x * screen.x, event.y * screen.y};
}

// Zero for a button outside the three. HitTest with a zero mask takes part in every frame, since
// (flags & 0) == 0, so such a button would meet frames of any flags.
uint32_t ButtonMask(uint32_t button) {
    static const uint32_t MASKS[] = {FRAME_MOUSE_LEFT, FRAME_MOUSE_MIDDLE, FRAME_MOUSE_RIGHT};
    return button < 3 ? MASKS[button] : 0;
}

// The frontmost frame taking part in `mask` that the point hits; nothing behind a modal frame.
Hit HitTest(const EventMouse& event, uint32_t mask) {
    // A NaN or infinite position would make every later comparison meaningless, so it counts as
    // hitting nothing.
    if (!std::isfinite(event.x) || !std::isfinite(event.y))
        return {nullptr, 0};
    Vec2 point = RootPoint(event);
    uint32_t count;
    Frame* const* list = IFrameCacheDrawList(&count);
    // The hit messages may change the tree, so the walk goes over ids.
    TArray<uint32_t> ids;
    for (uint32_t index = 0; index < count; ++index)
        ids.Add(list[index]->msg.id);
    // The draw list runs from back to front, so the walk starts at its end and the first hit is
    // the frontmost frame.
    for (uint32_t index = count; index-- > 0;) {
        if (!FrameIsValid(ids[index]))
            continue;
        Frame* frame = IFrameGet(ids[index]);
        if ((frame->mouse.flags & mask) == mask) {
            uint32_t part = IFrameHitTest(frame, point);
            // The frame may have been destroyed while answering its own hit test; from here the
            // pointer may only be used if the id still stands.
            if (!FrameIsValid(ids[index]))
                continue;
            if (part)
                return {frame, part};
        }
        // Tested after the frame itself, so a modal frame can be hit, while one that lacks the
        // flags or is missed by the point still shields what lies behind it.
        if (frame->style & FRAME_STYLE_MODAL)
            break;
    }
    return {nullptr, 0};
}

// Applied after the hit test, not within it: a disabled frame in front yields no frame at all and
// does not let the mouse through to the one behind it.
Frame* EnabledOrNull(Frame* frame) {
    return frame && FrameIsEnabledInTree(frame->msg.id) ? frame : nullptr;
}

// buttonState is read at the time of the call, so callers must set or clear the button's bit
// before they build the record. The point is in the frame's own coordinates.
FrameMsgMouse Record(const Frame* frame, const EventMouse& event, uint32_t over) {
    Vec2 point = IFrameMouseToFrame(frame, RootPoint(event));
    return {event.code, event.flag & 1, point.x, point.y, over, frame->mouse.buttonState, event.modifiers};
}

// The flag travels as the pointer's value itself; a receiver must convert it back to an integer
// and not read through it.
void SendFlag(Frame* frame, uint32_t msgId, uint32_t flag) {
    IFrameSend(frame, msgId, reinterpret_cast<void*>(uintptr_t(flag)), nullptr);
}

// A frame contains itself, because the walk begins at `inner`. A null `inner` is contained in
// nothing.
bool Contains(const Frame* outer, const Frame* inner) {
    for (; inner; inner = IFrameParent(inner)) {
        if (inner == outer)
            return true;
    }
    return false;
}

// Moves the hover: the old frame is told first, then the new one, then everyone through the
// published message. Handlers may destroy frames or move the hover themselves, so ids are taken up
// front and the state is looked at again after each send.
void SetOver(Frame* frame) {
    MouseState& state = MouseInput();
    if (frame == state.over)
        return;
    Frame* old = state.over;
    uint32_t oldId = old ? old->msg.id : 0;
    uint32_t newId = frame ? frame->msg.id : 0;
    // Empty while the old frame is told, so that a nested SetOver does not send the leave message
    // twice.
    state.over = nullptr;
    if (old) {
        IFrameModifyState(old, 0, FRAME_STATE_MOUSE_OVER, 0);
        SendFlag(old, FRAME_MSG_MOUSE_OVER, 0);
        // The leave handler put the hover on another frame; that newer choice stands and its own
        // call has already published it.
        if (state.over)
            return;
    }
    if (frame && !FrameIsValid(newId))
        return;
    state.over = frame;
    if (frame) {
        IFrameModifyState(frame, FRAME_STATE_MOUSE_OVER, 0, 0);
        SendFlag(frame, FRAME_MSG_MOUSE_OVER, 1);
    }
    // A frame destroyed by one of the two messages is reported as 0, so that receivers never get a
    // dead id.
    FrameMsgPointed pointed = {FrameIsValid(newId) ? newId : 0, FrameIsValid(oldId) ? oldId : 0};
    IFramePublish(FRAME_MSG_POINTED, &pointed, 0);
    IFrameCursorActivate(state.over);
}

void SetNonclientFocus(Frame* frame) {
    MouseState& state = MouseInput();
    if (frame == state.ncFocus)
        return;
    Frame* old = state.ncFocus;
    // Stored before the old frame leaves, so code run by the leave already finds the new focus.
    state.ncFocus = frame;
    if (old)
        IFrameNonclientLeave(old);
}

// Changes the drop target with the same care as SetOver, by storing the new target before the old
// one is told.
void SetTarget(Frame* frame) {
    MouseState& state = MouseInput();
    if (frame == state.dragTarget)
        return;
    Frame* old = state.dragTarget;
    state.dragTarget = frame;
    if (old) {
        IFrameModifyState(old, 0, FRAME_STATE_DROP_TARGET, 0);
        SendFlag(old, FRAME_MSG_DROP_TARGET, 0);
    }
    // The old target's handler may have chosen another target or destroyed `frame`. Teardown
    // clears dragTarget in the second case, so this one comparison covers both.
    if (frame && state.dragTarget == frame) {
        IFrameModifyState(frame, FRAME_STATE_DROP_TARGET, 0, 0);
        SendFlag(frame, FRAME_MSG_DROP_TARGET, 1);
    }
}

void AskTarget() {
    MouseState& state = MouseInput();
    // Each query starts from a refusal: a target that leaves the result alone, or no target at
    // all, counts as no drop.
    state.dropResult = 0;
    if (!state.dragTarget)
        return;
    Vec2 point = IFrameMouseToFrame(state.dragTarget, RootPoint(state.last));
    FrameMsgDropTarget record = {point.x,           point.y,           state.dragWord, state.dragData,
                                 &state.dropResult, state.last.modifiers, state.last.flag & 1};
    IFrameSend(state.dragTarget, FRAME_MSG_DROP_QUERY, &record, nullptr);
}

// Needs a running drag, as it converts the point for dragSource. The result goes in by value, so
// the source can read the target's answer but not change it, unlike the target's record, which
// holds a pointer.
FrameMsgDragSource SourceRecord() {
    MouseState& state = MouseInput();
    Vec2 point = IFrameMouseToFrame(state.dragSource, RootPoint(state.last));
    return {point.x, point.y, state.dragWord, state.dragData, state.dropResult, state.last.modifiers,
            state.last.flag & 1};
}

// The one way out of a drag, after a drop as well as after a cancel; without a drag it does
// nothing. Callers settle dropResult first, since it is what the source learns about the outcome.
void DragDropEnd() {
    MouseState& state = MouseInput();
    Frame* source = state.dragSource;
    if (!source)
        return;
    FrameMsgDragSource record = SourceRecord();
    // Sent before the cleanup, because the record points at dragData and a copy is freed right
    // after.
    IFrameSend(source, FRAME_MSG_DRAG_END, &record, nullptr);
    if (state.dragBytes)
        MemFree(state.dragData);
    state.dragData = nullptr;
    state.dragBytes = 0;
    state.dragSource = nullptr;
    FrameDragEnd();
    SetTarget(nullptr);
    // Update kept the hover where it was during the drag, so the frame now under the mouse has to
    // be found again.
    state.reevaluate = true;
}

// Ends the drag if the event is the one it waits for, and answers whether it did. The target is
// asked once more before the drop, so the decision does not rest on an older answer.
bool TryDrop(const EventMouse& event) {
    MouseState& state = MouseInput();
    bool held = (event.buttons >> state.dragButton) & 1;
    bool onPress = (state.dragFlags & FRAME_DRAG_DROP_ON_PRESS) != 0;
    // Without the flag, the drop waits until the drag's button is up: dragButton 0 and buttons 1
    // give held = true, and the drag goes on; buttons 0 ends it. With the flag, the two cases
    // swap.
    if (held != onPress)
        return false;
    AskTarget();
    if (state.dropResult && state.dragTarget) {
        Vec2 point = IFrameMouseToFrame(state.dragTarget, RootPoint(event));
        FrameMsgDropTarget record = {point.x, point.y, state.dragWord, state.dragData, &state.dropResult,
                                     event.modifiers, event.flag & 1};
        IFrameSend(state.dragTarget, FRAME_MSG_DROP, &record, nullptr);
    }
    // Reached also when the target refused or there is none: the drag ends either way, and the
    // source sees the zero result.
    DragDropEnd();
    return true;
}

// Every frame that holds one of `buttons`, once each, in the order of their first press.
void HoldingFrames(uint32_t buttons, TArray<uint32_t>* ids) {
    TList<FrameMouseNode>& pressed = MouseInput().pressed;
    for (FrameMouseNode* node = pressed.Head(); node; node = pressed.Next(node)) {
        if (!((buttons >> node->button) & 1))
            continue;
        uint32_t id = node->frame->msg.id;
        bool seen = false;
        for (uint32_t other : *ids)
            seen = seen || other == id;
        if (!seen)
            ids->Add(id);
    }
}

// Brings hover, drag target and non-client tracking in line with a mouse position. It runs for
// real moves and, with the last event, whenever frames changed under a resting mouse.
void Update(const EventMouse& event) {
    MouseState& state = MouseInput();
    // Cleared before any message goes out, so a change made by a handler below asks for another
    // pass in the next frame step.
    state.reevaluate = false;
    if (state.dragSource) {
        Hit hit = HitTest(event, FRAME_MOUSE_DROP);
        IFrameTooltipHover(hit.frame);
        SetTarget(EnabledOrNull(hit.frame));
        AskTarget();
        // Asking the target may have ended the drag, and SourceRecord needs a source.
        if (state.dragSource) {
            FrameMsgDragSource record = SourceRecord();
            IFrameSend(state.dragSource, FRAME_MSG_DRAG_QUERY, &record, nullptr);
        }
        return;
    }
    if (state.suspended)
        return;
    Hit hit = HitTest(event, FRAME_MOUSE_HOVER);
    IFrameTooltipHover(hit.frame);
    Frame* frame = EnabledOrNull(hit.frame);
    // While a button is held, the hover stays where it was and each holder gets the moves, even
    // with the mouse elsewhere. Its record tells by `over` whether the mouse is still on it.
    if (event.buttons) {
        TArray<uint32_t> ids;
        HoldingFrames(event.buttons, &ids);
        for (uint32_t id : ids) {
            if (!FrameIsValid(id))
                continue;
            Frame* holder = IFrameGet(id);
            FrameMsgMouse record = Record(holder, event, holder == frame);
            IFrameSend(holder, FRAME_MSG_MOUSE_MOVE, &record, nullptr);
        }
    } else {
        SetNonclientFocus(frame);
        // Part 1 alone gives the hover; on another part, such as a border, the frame has the
        // non-client focus but no mouse-over state.
        SetOver(hit.part == 1 ? frame : nullptr);
        if (state.over) {
            FrameMsgMouse record = Record(state.over, event, 1);
            IFrameSend(state.over, FRAME_MSG_MOUSE_MOVE, &record, nullptr);
        }
    }
    // Part 0 tells the focus frame that the mouse is off it. It still gets the move, which is how
    // a resize continues after the mouse has outrun the border.
    if (state.ncFocus)
        IFrameNonclientMove(state.ncFocus, event, frame == state.ncFocus ? hit.part : 0);
}

// A record of another size is refused whole. The copy also spares the callers any assumption about
// how `data` is aligned.
bool ReadMouse(const EventHdr* hdr, const void* data, EventMouse* event) {
    if (hdr->bytes != sizeof(EventMouse))
        return false;
    std::memcpy(event, data, sizeof(*event));
    return true;
}

// Buttons 3 and 4 and the key hook: answers whether the event was an extra button.
bool ExtraButton(const EventMouse& event, bool down) {
    if (event.code != OS_BUTTON_X1 && event.code != OS_BUTTON_X2)
        return false;
    FrameMsgKey key = {event.code + FRAME_EXTRA_BUTTON_KEY, 0, event.modifiers};
    if (down)
        IFrameKeyDown(key);
    else
        IFrameKeyUp(key);
    return true;
}

bool ButtonHeld(uint32_t button) {
    TList<FrameMouseNode>& pressed = MouseInput().pressed;
    for (FrameMouseNode* node = pressed.Head(); node; node = pressed.Next(node)) {
        if (node->button == button)
            return true;
    }
    return false;
}

// A release the frame gets while it holds the button.
void Release(FrameMouseNode* node, const EventMouse& event, Frame* over) {
    Frame* frame = node->frame;
    uint32_t bit = 1u << node->button;
    // The node must be gone from both lists before the message: a handler that releases again
    // would otherwise find it, and the loops that take Head() until it is null would not end.
    MemDeleteObject(node);
    ASSERT_MSG(frame->mouse.buttonState & bit, "m_buttonState & (1 << evt.button)");
    frame->mouse.buttonState &= ~bit;
    FrameMsgMouse record = Record(frame, event, frame == over);
    IFrameSend(frame, FRAME_MSG_MOUSE_UP, &record, nullptr);
}

}  // namespace

FrameMousePart::FrameMousePart() {
    // This list threads the nodes through frameLink, while MouseState's list uses pressLink; with
    // the same offset, linking into one would damage the other.
    dispatchList.SetLinkOffset(int32_t(offsetof(FrameMouseNode, frameLink)));
}

// Converts a root point to one measured from the client area's lower left corner. With unit
// coordinates the area spans -1 to 1: client x from 100 to 300 and a point at 250 give 2 * 150 /
// 200 - 1 = 0.5. An empty side gives 0 and avoids a division by zero.
Vec2 IFrameMouseToFrame(const Frame* frame, Vec2 point) {
    const MathRect& client = frame->rect.client;
    Vec2 local = {point.x - client.x1, point.y - client.y1};
    if (!(frame->style & FRAME_STYLE_UNIT_COORDS))
        return local;
    float width = client.x2 - client.x1;
    float height = client.y2 - client.y1;
    return {width > 0 ? 2 * local.x / width - 1 : 0, height > 0 ? 2 * local.y / height - 1 : 0};
}

// --- Events ---

void IFrameOnButtonDown(const EventHdr* hdr, const void* data) {
    EventMouse event;
    if (!ReadMouse(hdr, data, &event) || event.code >= BUTTONS)
        return;
    IFrameGamepadSetMode(false);
    if (ExtraButton(event, true))
        return;
    MouseState& state = MouseInput();
    // The system never presses a held button again; a recording can, and the one release to
    // come must find the button held once.
    if (ButtonHeld(event.code)) {
        LogMsg(1, "Frame: press of held mouse button %u ignored", unsigned(event.code));
        return;
    }
    // A press that ends a drag is used up by it and reaches no frame.
    if (state.dragSource && TryDrop(event))
        return;
    Hit hit = HitTest(event, ButtonMask(event.code));
    uint32_t hitId = hit.frame ? hit.frame->msg.id : 0;
    if (hit.part)
        FrameActivate(hitId);
    // A press leaves the ephemeral frame open if it lands inside it or on its direct parent.
    // Anywhere else, or on nothing, it closes it.
    if (state.ephemeral && !(hit.frame && (Contains(state.ephemeral, hit.frame) ||
                                           hit.frame == IFrameParent(state.ephemeral))))
        FrameDestroy(state.ephemeral->msg.id);
    // Activation or the closing of the ephemeral frame may have destroyed the frame that was hit,
    // which would leave a dangling pointer.
    if (hitId && !FrameIsValid(hitId))
        hit = {nullptr, 0};
    // True only if this is the sole button down. A right press while left is held has two bits
    // set, so the hover stays and the second press goes to the frame that took the first.
    if (event.buttons == 1u << event.code) {
        Frame* frame = EnabledOrNull(hit.frame);
        SetNonclientFocus(frame);
        SetOver(hit.part == 1 ? frame : nullptr);
    }
    if (Frame* over = state.over) {
        uint32_t overId = over->msg.id;
        FrameMouseNode* node = MemNewObject<FrameMouseNode>(__FILE__, __LINE__);
        node->button = event.code;
        node->frame = over;
        state.pressed.Link(node);
        // The frame's list and its buttonState must change together: Release asserts the bit for
        // every node, and teardown asserts that both are empty.
        over->mouse.dispatchList.Link(node);
        over->mouse.buttonState |= 1u << event.code;
        FrameMsgMouse record = Record(over, event, 1);
        IFrameSend(over, FRAME_MSG_MOUSE_DOWN, &record, nullptr);
        // The press handler may have destroyed the frame, so the notification is sent only if its
        // id is still valid.
        if (FrameIsValid(overId))
            IFrameNotify(over, FRAME_NOTIFY_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&record), 0);
    }
    if (state.ncFocus)
        IFrameNonclientButtonDown(state.ncFocus, event, hit.part);
}

void IFrameOnButtonUp(const EventHdr* hdr, const void* data) {
    EventMouse event;
    if (!ReadMouse(hdr, data, &event) || event.code >= BUTTONS)
        return;
    IFrameGamepadSetMode(false);
    MouseState& state = MouseInput();
    state.dropResult = 0;
    if (ExtraButton(event, false))
        return;
    // The answer is not used: even if the release ended the drag, the frame that holds the button
    // must still get its release.
    if (state.dragSource)
        TryDrop(event);
    Hit hit = HitTest(event, ButtonMask(event.code));
    // A release away from the focus frame is passed as part 0, so pressing the close button and
    // letting go elsewhere closes nothing.
    if (state.ncFocus)
        IFrameNonclientButtonUp(state.ncFocus, event, hit.frame == state.ncFocus ? hit.part : 0);
    uint32_t hitId = hit.frame ? hit.frame->msg.id : 0;
    // The search starts again from the head after every release, because the message may have
    // deleted any other node, including the next one.
    for (;;) {
        FrameMouseNode* node = state.pressed.Head();
        while (node && node->button != event.code)
            node = state.pressed.Next(node);
        if (!node)
            break;
        Release(node, event, FrameIsValid(hitId) ? hit.frame : nullptr);
    }
}

void IFrameOnMouseMove(const EventHdr* hdr, const void* data) {
    EventMouse event;
    if (!ReadMouse(hdr, data, &event))
        return;
    IFrameGamepadSetMode(false);
    IFrameCursorMoved(RootPoint(event));
    Update(event);
    MouseInput().last = event;
}

// The event carries a movement, not a position. It therefore goes to the holders unconverted to
// frame coordinates, with `over` 0, and leaves the hover and the last position alone.
void IFrameOnMouseLookMove(const EventHdr* hdr, const void* data) {
    EventMouse event;
    if (!ReadMouse(hdr, data, &event))
        return;
    IFrameGamepadSetMode(false);
    // Only held buttons start mouse-look, so a move without them comes from a damaged recording.
    if (!event.buttons) {
        LogMsg(1, "Frame: mouse-look move without a held button ignored");
        return;
    }
    Vec2 movement = RootPoint(event);
    TArray<uint32_t> ids;
    HoldingFrames(event.buttons, &ids);
    for (uint32_t id : ids) {
        if (!FrameIsValid(id))
            continue;
        Frame* frame = IFrameGet(id);
        FrameMsgMouse record = {event.code, event.flag & 1, movement.x, movement.y, 0, frame->mouse.buttonState,
                                event.modifiers};
        IFrameSend(frame, FRAME_MSG_MOUSE_LOOK, &record, nullptr);
    }
}

// The wheel has no capture: it goes to the frame under the mouse, whichever frame holds a button.
void IFrameOnWheel(const EventHdr* hdr, const void* data) {
    EventMouse event;
    if (!ReadMouse(hdr, data, &event))
        return;
    IFrameGamepadSetMode(false);
    Frame* frame = EnabledOrNull(HitTest(event, FRAME_MOUSE_WHEEL).frame);
    if (!frame)
        return;
    FrameMsgMouse record = Record(frame, event, 1);
    IFrameSend(frame, FRAME_MSG_WHEEL, &record, nullptr);
}

// Only the hover ends. Held buttons and the non-client focus survive, so a drag of a border can go
// on outside the window.
void IFrameOnMouseLeave(const EventHdr*, const void*) {
    IFrameGamepadSetMode(false);
    SetOver(nullptr);
}

// --- The toolkit's side ---

bool IFrameMouseEscape(uint32_t key) {
    if (key != KEY_ESCAPE)
        return false;
    MouseState& state = MouseInput();
    if (state.dragSource) {
        state.dropResult = 0;
        DragDropEnd();
        return true;
    }
    if (state.ephemeral) {
        FrameDestroy(state.ephemeral->msg.id);
        return true;
    }
    return false;
}

// Only marks the state, so it can be called while the tree is changing; messages go out later, in
// the frame step.
void IFrameMouseReevaluate() {
    MouseInput().reevaluate = true;
}

void IFrameMouseFrameStep() {
    MouseState& state = MouseInput();
    if (state.reevaluate)
        Update(state.last);
}

void IFrameMouseSuspend(bool suspend) {
    MouseInput().suspended = suspend;
}

Frame* IFrameMouseOver() {
    return MouseInput().over;
}

Vec2 IFrameMousePoint() {
    return RootPoint(MouseInput().last);
}

// --- The frame's life ---

void IFrameMouseOnCreate(Frame* frame) {
    MouseState& state = MouseInput();
    state.reevaluate = true;
    if (!(frame->style & FRAME_STYLE_EPHEMERAL))
        return;
    if (state.ephemeral && !Contains(state.ephemeral, frame))
        FrameDestroy(state.ephemeral->msg.id);
    state.ephemeral = frame;
}

namespace {

// The frame lets go of the mouse: held buttons, drag, drop target, hover, non-client focus.
void MouseRelease(Frame* frame) {
    MouseState& state = MouseInput();
    uint32_t frameId = frame->msg.id;
    while (FrameMouseNode* node = frame->mouse.dispatchList.Head()) {
        Release(node, state.last, nullptr);
        // A release handler may destroy the frame; that teardown has already run this function, so
        // nothing is left to do.
        if (!FrameIsValid(frameId))
            return;
    }
    if (state.dragSource == frame) {
        state.dropResult = 0;
        DragDropEnd();
    }
    if (state.dragTarget == frame)
        SetTarget(nullptr);
    if (state.over == frame)
        SetOver(nullptr);
    if (state.ncFocus == frame) {
        state.ncFocus = nullptr;
        IFrameNonclientLeave(frame);
    }
}

}  // namespace

// Appearing and vanishing both ask for a new look at the mouse. Only the change to disabled takes
// the mouse away; enabling does not.
void IFrameMouseOnState(Frame* frame, uint32_t state, uint32_t changed) {
    const uint32_t unseen = FRAME_STATE_OUTSIDE | FRAME_STATE_HIDDEN | FRAME_STATE_TRANSPARENT;
    if (changed & unseen)
        MouseInput().reevaluate = true;
    if ((changed & FRAME_STATE_DISABLED) && (state & FRAME_STATE_DISABLED))
        MouseRelease(frame);
}

void IFrameMouseTeardown(Frame* frame) {
    MouseState& state = MouseInput();
    // Comes first, while the frame can still receive messages and has its parent; it also makes
    // the assertions below hold.
    MouseRelease(frame);
    if (state.ephemeral == frame) {
        // The nearest ephemeral ancestor becomes current again, or none, so a chain of them can be
        // closed from the inside out.
        Frame* up = IFrameParent(frame);
        while (up && !(up->style & FRAME_STYLE_EPHEMERAL))
            up = IFrameParent(up);
        state.ephemeral = up;
    }
    ASSERT_MSG(!frame->mouse.dispatchList.Head(), "!m_dispatchList.Head()");
    ASSERT(frame != state.dragSource && frame != state.dragTarget && frame != state.ephemeral &&
           frame != state.over && frame != state.ncFocus);
    ASSERT_MSG(!frame->mouse.buttonState, "!m_buttonState");
    state.reevaluate = true;
}

// --- Operations ---

void FrameSetMouseFlags(uint32_t frameId, uint32_t set, uint32_t clear) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    // Clearing comes before setting, so a bit in both masks ends up set: flags 3 with clear 1 and
    // set 4 give 6.
    frame->mouse.flags = set | (frame->mouse.flags & ~clear);
}

// Starts a drag and ends a running one as cancelled first, since there is room for one only. With
// `bytes` 0 the pointer is kept as it is, so what it points to must outlive the drag.
void FrameDragDropBegin(uint32_t sourceId, uint32_t button, uint32_t flags, uint32_t dataWord, const void* data,
                        uint32_t bytes) {
    ASSERT_MSG(sourceId, "sourceFrameId");
    Frame* source = IFrameGet(sourceId);
    ASSERT_MSG(source, "sourceFrame");
    MouseState& state = MouseInput();
    if (state.dragSource) {
        state.dropResult = 0;
        DragDropEnd();
    }
    state.dragButton = button < BUTTONS ? button : 0;
    state.dragFlags = flags;
    state.dragSource = source;
    state.dragWord = dataWord;
    state.dropResult = -1;
    state.dragBytes = bytes;
    // The copy belongs to the drag, and DragDropEnd frees it; a nonzero dragBytes is the mark of
    // that ownership.
    state.dragData = bytes ? MemAllocCopy(data, bytes, 0, __FILE__, __LINE__) : const_cast<void*>(data);
    if (source != state.over)
        SetOver(source);
    // Finds the first target at once from the last position, without waiting for the mouse to
    // move.
    Update(state.last);
}

void FrameDragDropCancel() {
    MouseInput().dropResult = 0;
    DragDropEnd();
}

// Gives up everything the mouse holds in all frames. The releases come first, while the hover
// still stands, and the loop ends because Release deletes the node it is given.
void FrameMouseCancel() {
    MouseState& state = MouseInput();
    while (FrameMouseNode* node = state.pressed.Head())
        Release(node, state.last, nullptr);
    if (state.dragSource) {
        state.dropResult = 0;
        DragDropEnd();
    }
    SetOver(nullptr);
    SetNonclientFocus(nullptr);
}

uint32_t FrameGetPointedFrame() {
    // In gamepad mode the focused frame takes the place of the hovered one. The next mouse event
    // switches that mode off and the hover counts again.
    Frame* frame = IFrameGamepadMode() ? IFrameGamepadFocus() : MouseInput().over;
    return frame ? frame->msg.id : 0;
}
