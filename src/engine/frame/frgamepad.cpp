// Gamepad mode, the gamepad focus and its navigation of frinput.h and frameint.h: gamepad buttons
// become key presses through three button maps, sticks and buttons reach the listening frames, and
// while navigation is on the d-pad moves a gamepad focus between focusable frames.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/os/win32/osinput.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grmaterial.h"

namespace {

const uint32_t BUTTON_BACK = 6;
const uint32_t BUTTON_LEFT_TRIGGER = 9;
const uint32_t BUTTON_RIGHT_TRIGGER = 10;
// Stored in place of a key when a press was used up here, so that its release is swallowed as
// well. 0 in the same array means that no key was sent.
const uint32_t SENT_CONSUMED = ~0u;

const uint32_t HIGHLIGHT_TEXTURE_FLAGS = 0x30;
const uint32_t HIGHLIGHT_TEXOP = 7;
const uint32_t HIGHLIGHT_LAYER_FLAGS = 0x12;
const uint32_t HIGHLIGHT_MATERIAL_FLAGS = 0x3E0;
const uint32_t HIGHLIGHT_STYLE = FRAME_STYLE_HIDDEN | FRAME_STYLE_OVERLAY;
const int32_t HIGHLIGHT_DEPTH = 2147483647;  // in front of everything

// Indexed by button; 0 means the button has no part in navigation. Buttons 1 and 2 enter and go
// back, 13 to 16 are down, left, up and right.
const uint32_t ACTION_MAPPING[GAMEPAD_BUTTON_COUNT] = {
    0, GAMEPAD_ACTION_ENTER, GAMEPAD_ACTION_BACK, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    GAMEPAD_ACTION_DOWN, GAMEPAD_ACTION_LEFT, GAMEPAD_ACTION_UP, GAMEPAD_ACTION_RIGHT,
};

// One record for the whole process. `focus` and `scope` are plain pointers to frames, so they must
// be cleared before such a frame is freed, which IFrameGamepadTeardown does through EndNavigation.
struct GamepadState {
    bool mode = false;
    bool navigation = false;
    Frame* focus = nullptr;
    // The frame navigation was started in. Moves and steps back do not leave it.
    Frame* scope = nullptr;
    // Links parts that lie inside the frames themselves, so a frame must unlink itself before it
    // goes.
    TList<FrameGamepadPart> list{int32_t(offsetof(FrameGamepadPart, link))};
    // Map 0 applies with no modifier held, map 1 with button 9, map 2 with button 10. An entry of
    // 0 sends no key.
    uint32_t maps[3][GAMEPAD_BUTTON_COUNT] = {};
    bool held[2] = {};  // buttons 9 and 10
    // What each button's press led to, kept until its release: a key, 0 or SENT_CONSUMED.
    uint32_t sent[GAMEPAD_BUTTON_COUNT] = {};
    uint32_t highlight = 0;  // the image frame shown on the focus, or 0
    // From the focus point to the highlight's lower left corner.
    Vec2 highlightOffset = {0, 0};
};

GamepadState& PadData() {
    static GamepadState s_state;
    return s_state;
}

struct Found {
    Frame* frame;
    // Nearest looks for the lowest score, a squared distance; Search looks for the highest.
    float score;
};

// A point with either coordinate at 0 or above is an offset from the window's lower left corner;
// with both negative the centre is used. A window from (100, 40) to (180, 64) with point (-1, -1)
// gives (140, 52).
Vec2 FocusPoint(const Frame* frame) {
    const MathRect& window = frame->rect.window;
    Vec2 point = frame->gamepad.point;
    if (point.x >= 0 || point.y >= 0)
        return {window.x1 + point.x, window.y1 + point.y};
    return {(window.x1 + window.x2) / 2, (window.y1 + window.y2) / 2};
}

bool Focusable(const Frame* frame) {
    return (frame->gamepad.flags & FRAME_GAMEPAD_ENABLE_FOCUS) != 0;
}

// The focusable frame inside `container` whose lower left corner lies nearest the screen's top
// left corner.
Found Nearest(Frame* container) {
    float height = float(MathRoundToUnsigned(FrameGetRootSize().y));
    Found best = {nullptr, 0};
    FrameRelation* relation = &container->relation;
    for (FrameRelation* child = IFrameRelative(relation, FRAME_REL_FIRST_CHILD, nullptr); child;
         child = IFrameRelative(relation, FRAME_REL_NEXT_SIBLING, child)) {
        Found found = {child->frame, 0};
        // A focusable frame stands for everything inside it: the search does not look further down
        // there.
        if (Focusable(child->frame)) {
            const MathRect& window = child->frame->rect.window;
            // The squared distance is enough for comparing. On a screen 768 high, a corner at (30,
            // 728) scores 30 * 30 + 40 * 40 = 2500.
            found.score = window.x1 * window.x1 + (height - window.y1) * (height - window.y1);
        } else {
            found = Nearest(child->frame);
        }
        // The strict comparison keeps the earlier frame on a tie.
        if (found.frame && (!best.frame || found.score < best.score))
            best = found;
    }
    return best;
}

// Scores the focusable frames below `container` for a step from `origin`. The excluded frame and
// hidden ones are passed over with all their descendants, and nonfocusable frames are searched
// through.
Found Search(Frame* container, const Frame* excluded, Vec2 origin, Vec2 direction) {
    Vec2 screen = FrameGetRootSize();
    float width = float(MathRoundToUnsigned(screen.x));
    float height = float(MathRoundToUnsigned(screen.y));
    Found best = {nullptr, -1};
    FrameRelation* relation = &container->relation;
    for (FrameRelation* child = IFrameRelative(relation, FRAME_REL_FIRST_CHILD, nullptr); child;
         child = IFrameRelative(relation, FRAME_REL_NEXT_SIBLING, child)) {
        Frame* frame = child->frame;
        if (frame == excluded || !FrameIsVisible(frame->msg.id))
            continue;
        Found found = {nullptr, -1};
        if (Focusable(frame)) {
            Vec2 point = FocusPoint(frame);
            Vec2 v = {point.x - origin.x, point.y - origin.y};
            float length = std::sqrt(v.x * v.x + v.y * v.y);
            // A frame whose point coincides with the origin has no direction; 0 rules it out and
            // avoids a division by zero.
            float cosine = length > 0 ? (v.x * direction.x + v.y * direction.y) / length : 0;
            // Anything level with or behind the origin drops out. Alignment and nearness on both
            // axes add up to less than 3: on a screen of 1000 x 1000, going right, a frame 100 to
            // the right scores 1 + 0.9 + 1 = 2.9, one 100 right and 100 up about 0.71 + 0.9 + 0.9
            // = 2.51.
            if (cosine > 0)
                found = {frame, cosine + (1 - std::fabs(v.x) / width) + (1 - std::fabs(v.y) / height)};
        } else {
            found = Search(frame, excluded, origin, direction);
        }
        if (found.frame && found.score > best.score)
            best = found;
    }
    return best;
}

// The highlight's hotspot goes onto the focus point.
void PlaceHighlight() {
    GamepadState& state = PadData();
    if (!state.focus || !FrameIsValid(state.highlight))
        return;
    Vec2 point = FocusPoint(state.focus);
    FrameSetPosition(state.highlight, Vec2{point.x + state.highlightOffset.x, point.y + state.highlightOffset.y});
}

void ShowHighlight(bool show) {
    GamepadState& state = PadData();
    if (FrameIsValid(state.highlight))
        FrameShow(state.highlight, show);
}

void SendOver(Frame* frame, uint32_t flag) {
    // The flag itself travels in the data pointer, which must not be dereferenced: 1 when the
    // focus arrives, 0 when it leaves.
    IFrameSend(frame, FRAME_MSG_MOUSE_OVER, reinterpret_cast<void*>(uintptr_t(flag)), nullptr);
}

void Publish(uint32_t newId, uint32_t oldId) {
    // The old frame may have been destroyed by a handler since its id was taken; subscribers then
    // get 0 instead.
    FrameMsgPointed pointed = {newId, FrameIsValid(oldId) ? oldId : 0};
    IFramePublish(FRAME_MSG_POINTED, &pointed, 0);
}

// Tells the old frame, then the new one, then the subscribers. Handlers may destroy frames, so the
// ids are read before the first message and the new one is tested after each.
void SetFocus(Frame* frame) {
    GamepadState& state = PadData();
    Frame* old = state.focus;
    uint32_t oldId = old ? old->msg.id : 0;
    uint32_t newId = frame->msg.id;
    if (old)
        SendOver(old, 0);
    if (!FrameIsValid(newId))
        return;
    // Set before the message, so that a handler asking for the focus gets the new frame.
    state.focus = frame;
    SendOver(frame, 1);
    if (!FrameIsValid(newId))
        return;
    PlaceHighlight();
    IFrameTooltipHover(frame);
    Publish(newId, oldId);
}

void EndNavigation() {
    GamepadState& state = PadData();
    if (!state.navigation)
        return;
    // The pointer is cleared before the old frame is told, so its handler already sees no focus,
    // and the id was saved for the message to the subscribers.
    Frame* old = state.focus;
    uint32_t oldId = old ? old->msg.id : 0;
    state.focus = nullptr;
    if (old)
        SendOver(old, 0);
    IFrameTooltipHover(nullptr);
    Publish(0, oldId);
    state.navigation = false;
    state.scope = nullptr;
    ShowHighlight(false);
}

// Focuses the scope itself if it can take the focus, otherwise the frame nearest the top left
// inside it. With no candidate, navigation ends at once.
void StartNavigation(Frame* scope) {
    GamepadState& state = PadData();
    state.navigation = true;
    state.scope = scope;
    Frame* target = Focusable(scope) ? scope : Nearest(scope).frame;
    if (!target) {
        EndNavigation();
        return;
    }
    SetFocus(target);
    // Handlers run by SetFocus may have ended navigation; the highlight must then stay hidden.
    if (state.navigation)
        ShowHighlight(true);
}

void Move(Vec2 direction) {
    GamepadState& state = PadData();
    Frame* focus = state.focus;
    // With the scope itself focused there is nothing beside it to move to.
    if (focus == state.scope)
        return;
    Frame* container = IFrameParent(focus);
    // Climbs to the closest focusable ancestor, or to the scope, so a step stays among the frames
    // of one group.
    while (container && container != state.scope && !Focusable(container))
        container = IFrameParent(container);
    if (!container)
        return;
    Found found = Search(container, focus, FocusPoint(focus), direction);
    // Without a candidate the focus stays where it is.
    if (found.score < 0 || !found.frame)
        return;
    ASSERT_MSG(Focusable(found.frame), "target.frame->gamepad.TestFlags(FRAME_GAMEPAD_ENABLE_FOCUS)");
    SetFocus(found.frame);
}

void DoAction(uint32_t action) {
    GamepadState& state = PadData();
    switch (action) {
    case GAMEPAD_ACTION_ENTER:
        // A frame with nothing focusable inside keeps the focus.
        if (Frame* inside = Nearest(state.focus).frame)
            SetFocus(inside);
        break;
    case GAMEPAD_ACTION_BACK: {
        // Going back climbs to the next focusable ancestor and no higher than the scope. From the
        // scope itself, or when nothing focusable lies on the way, it leaves navigation.
        Frame* up = state.focus == state.scope ? nullptr : IFrameParent(state.focus);
        while (up && !Focusable(up) && up != state.scope)
            up = IFrameParent(up);
        if (up && Focusable(up))
            SetFocus(up);
        else
            EndNavigation();
        break;
    }
    case GAMEPAD_ACTION_LEFT: Move({-1, 0}); break;
    case GAMEPAD_ACTION_RIGHT: Move({1, 0}); break;
    // Screen y grows upward here, so up is +1.
    case GAMEPAD_ACTION_UP: Move({0, 1}); break;
    case GAMEPAD_ACTION_DOWN: Move({0, -1}); break;
    default: break;
    }
}

// The frames of the gamepad list with every bit of `mask`: highest depth value first, and within
// one depth the most recently moved first.
void Listeners(uint32_t mask, TArray<uint32_t>* ids) {
    TArray<Frame*> frames;
    TList<FrameGamepadPart>& list = PadData().list;
    for (FrameGamepadPart* part = list.Tail(); part; part = list.Prev(part)) {
        if ((part->flags & mask) == mask)
            frames.Add(part->frame);
    }
    // Insertion sort, stable because equal depths are not exchanged: depths 1 (A), 5 (B), 5 (C)
    // come out as B, C, A.
    for (uint32_t index = 1; index < frames.Count(); ++index) {
        Frame* frame = frames[index];
        uint32_t at = index;
        while (at > 0 && frames[at - 1]->relation.depth < frame->relation.depth) {
            frames[at] = frames[at - 1];
            --at;
        }
        frames[at] = frame;
    }
    for (Frame* frame : frames)
        ids->Add(frame->msg.id);
}

// Sends `msgId` to the listeners until one sets the result word; answers whether one did.
bool Offer(uint32_t mask, uint32_t msgId, void* data) {
    // A snapshot of ids instead of a walk over the live list: a handler may destroy or move
    // listeners, and one that has gone is skipped below.
    TArray<uint32_t> ids;
    Listeners(mask, &ids);
    for (uint32_t id : ids) {
        if (!FrameIsValid(id))
            continue;
        uint32_t result = 0;
        IFrameSend(IFrameGet(id), msgId, data, &result);
        if (result)
            return true;
    }
    return false;
}

// Copies the payload bytes, so T must be trivially copyable. A payload of another size is refused
// and `*value` left untouched.
template <class T>
bool Read(const EventHdr* hdr, const void* data, T* value) {
    if (hdr->bytes != sizeof(T))
        return false;
    std::memcpy(value, data, sizeof(T));
    return true;
}

// Buttons come from recordings too: one beyond the maps is logged and dropped.
bool ReadButton(const EventHdr* hdr, const void* data, EventGamepadButton* event) {
    if (!Read(hdr, data, event))
        return false;
    // The button indexes ACTION_MAPPING, the maps and `sent`, so it is checked before use.
    if (event->button >= GAMEPAD_BUTTON_COUNT) {
        LogMsg(1, "Frame: gamepad button %u ignored", event->button);
        return false;
    }
    return true;
}

void PublishPad(const EventHdr* hdr, const void* data, uint32_t msgId) {
    uint32_t pad;
    // The switch to gamepad mode comes before the payload is checked, as in the other gamepad
    // events; a malformed event still counts as use of the gamepad.
    IFrameGamepadSetMode(true);
    if (Read(hdr, data, &pad))
        IFramePublish(msgId, &pad, 0);
}

}  // namespace

// --- Events ---

void IFrameOnGamepadAdded(const EventHdr* hdr, const void* data) {
    PublishPad(hdr, data, FRAME_MSG_GAMEPAD_ADDED);
}

void IFrameOnGamepadRemoved(const EventHdr* hdr, const void* data) {
    PublishPad(hdr, data, FRAME_MSG_GAMEPAD_REMOVED);
}

void IFrameOnGamepadAxes(const EventHdr* hdr, const void* data) {
    IFrameGamepadSetMode(true);
    EventGamepadAxes event;
    if (!Read(hdr, data, &event))
        return;
    FrameMsgGamepadAxes record = {event.pad,        event.leftX,       event.leftY,       event.rightX,
                                  event.rightY,     event.leftTrigger, event.rightTrigger};
    Offer(FRAME_GAMEPAD_AXES, FRAME_MSG_GAMEPAD_AXES, &record);
}

void IFrameOnGamepadDown(const EventHdr* hdr, const void* data) {
    IFrameGamepadSetMode(true);
    EventGamepadButton event;
    if (!ReadButton(hdr, data, &event))
        return;
    GamepadState& state = PadData();
    uint32_t button = event.button;
    // These three work the mode and the maps: their presses reach neither the listeners nor the
    // key maps.
    if (button == BUTTON_BACK || button == BUTTON_LEFT_TRIGGER || button == BUTTON_RIGHT_TRIGGER) {
        if (button == BUTTON_BACK) {
            if (state.navigation)
                EndNavigation();
            else
                StartNavigation(IFrameRoot());
        } else {
            // Button 9 sets held[0], button 10 held[1].
            state.held[button - BUTTON_LEFT_TRIGGER] = true;
        }
        state.sent[button] = SENT_CONSUMED;
        return;
    }
    uint32_t action = ACTION_MAPPING[button];
    // During navigation, buttons with an action are used up here, while the rest go on to
    // listeners and key maps as usual.
    if (state.navigation && action) {
        ASSERT_MSG(state.focus, "s_focus != NULL");
        uint32_t result = 0;
        // The focused frame may take the action first; a nonzero result suppresses the default
        // move.
        if (state.focus->gamepad.flags & FRAME_GAMEPAD_ACTIONS) {
            FrameMsgGamepadAction record = {event.pad, action};
            IFrameSend(state.focus, FRAME_MSG_GAMEPAD_ACTION, &record, &result);
        }
        // The handler may have ended navigation or destroyed the focus, so both are tested again.
        if (!result && state.navigation && state.focus)
            DoAction(action);
        state.sent[button] = SENT_CONSUMED;
        return;
    }
    FrameMsgGamepadButton record = {event.pad, button};
    // The answer is not used: the mapped key goes out even if a listener took the button.
    Offer(FRAME_GAMEPAD_BUTTONS, FRAME_MSG_GAMEPAD_DOWN, &record);
    // With both modifiers held, button 10 decides.
    uint32_t map = state.held[1] ? 2 : state.held[0] ? 1 : 0;
    uint32_t key = state.maps[map][button];
    // Remembered so that the release matches the press even if the modifier has changed meanwhile:
    // pressed under map 1 and let go after button 9, the button still releases the key of map 1.
    state.sent[button] = key;
    if (key)
        IFrameKeyDown(FrameMsgKey{key, 0, 0});
}

void IFrameOnGamepadUp(const EventHdr* hdr, const void* data) {
    IFrameGamepadSetMode(true);
    EventGamepadButton event;
    if (!ReadButton(hdr, data, &event))
        return;
    GamepadState& state = PadData();
    uint32_t button = event.button;
    // Its press toggled navigation and the release has nothing to undo; the mark left in `sent` is
    // not looked at for this button.
    if (button == BUTTON_BACK)
        return;
    if (button == BUTTON_LEFT_TRIGGER || button == BUTTON_RIGHT_TRIGGER)
        state.held[button - BUTTON_LEFT_TRIGGER] = false;
    // Holds even if navigation has ended since the press, so neither listeners nor keys see a
    // release without its press.
    if (state.sent[button] == SENT_CONSUMED) {
        state.sent[button] = 0;
        return;
    }
    FrameMsgGamepadButton record = {event.pad, button};
    Offer(FRAME_GAMEPAD_BUTTONS, FRAME_MSG_GAMEPAD_UP, &record);
    uint32_t key = state.sent[button];
    // Cleared once read, so a second release without a press sends no key.
    state.sent[button] = 0;
    if (key)
        IFrameKeyUp(FrameMsgKey{key, 0, 0});
}

// --- Mode and the frame's life ---

void IFrameGamepadSetMode(bool on) {
    // Calls that change nothing return here, so each gamepad event can ask for the mode without
    // repeating the work.
    GamepadState& state = PadData();
    if (state.mode == on)
        return;
    state.mode = on;
    if (on) {
        FrameShowCursor(false);
        IFrameMouseSuspend(true);
        IFrameTooltipHover(nullptr);
    } else {
        FrameShowCursor(true);
        // Takes the gamepad focus away before the mouse is let back in.
        EndNavigation();
        IFrameMouseSuspend(false);
    }
}

bool IFrameGamepadMode() {
    return PadData().mode;
}

Frame* IFrameGamepadFocus() {
    return PadData().focus;
}

void IFrameGamepadOnState(Frame* frame, uint32_t state, uint32_t changed) {
    GamepadState& gamepad = PadData();
    // Matters only when the laid-out bit itself changed and there is a focus to follow.
    if (!(changed & FRAME_STATE_LAID_OUT) || !gamepad.focus)
        return;
    // The frame concerns the focus if it is the focus or one of its ancestors. Once laid out, the
    // highlight is placed anew; when the layout is lost, navigation ends.
    for (const Frame* inner = gamepad.focus; inner; inner = IFrameParent(inner)) {
        if (inner != frame)
            continue;
        if (state & FRAME_STATE_LAID_OUT)
            PlaceHighlight();
        else
            EndNavigation();
        return;
    }
}

void IFrameGamepadTeardown(Frame* frame) {
    GamepadState& state = PadData();
    // The scope going ends navigation too, so no pointer to a freed frame is kept.
    if (state.focus == frame || state.scope == frame)
        EndNavigation();
    // Forgets the id of a highlight destroyed from elsewhere.
    if (state.highlight == frame->msg.id)
        state.highlight = 0;
    frame->gamepad.link.Unlink();
}

// --- Operations ---

void FrameSetGamepadFlags(uint32_t frameId, uint32_t set, uint32_t clear) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    // A bit given in both `set` and `clear` ends up cleared.
    frame->gamepad.flags = (frame->gamepad.flags | set) & ~clear;
}

void FrameSetGamepadRecord(uint32_t frameId, Vec2 point) {
    ASSERT(frameId);
    IFrameGet(frameId)->gamepad.point = point;
}

void FrameMoveGamepadList(uint32_t frameId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    // The list yields the part alone, and Listeners gets back to the frame through this pointer.
    frame->gamepad.frame = frame;
    PadData().list.Link(&frame->gamepad);
}

void FrameSetGamepadButtons(uint32_t modifier, uint32_t count, const uint32_t* map) {
    bool valid = modifier == 0 || modifier == BUTTON_LEFT_TRIGGER || modifier == BUTTON_RIGHT_TRIGGER;
    ASSERT_MSG(valid, "IsValidModifier(modifier)");
    ASSERT_MSG(count == GAMEPAD_BUTTON_COUNT, "buttonsCount == GAMEPAD_BUTTON_COUNT");
    if (!valid || count != GAMEPAD_BUTTON_COUNT)
        return;
    // Modifier 0 fills map 0, button 9 map 1 and button 10 map 2, matching the choice made on a
    // press.
    uint32_t index = modifier == 0 ? 0 : modifier - BUTTON_LEFT_TRIGGER + 1;
    // Copies the full table, so `map` must hold GAMEPAD_BUTTON_COUNT entries and need not outlive
    // the call.
    std::memcpy(PadData().maps[index], map, sizeof(PadData().maps[index]));
}

void FrameSetGamepadHighlight(const wchar_t* art, Vec2 size, Vec2 hotspot) {
    GamepadState& state = PadData();
    // The old image goes first; a null `art` therefore just removes the highlight.
    if (FrameIsValid(state.highlight))
        FrameDestroy(state.highlight);
    state.highlight = 0;
    state.highlightOffset = {0, 0};
    if (!art)
        return;
    HGrTexture texture = GrTextureCreateFromFile(art, HIGHLIGHT_TEXTURE_FLAGS);
    uint32_t texOp = HIGHLIGHT_TEXOP;
    uint32_t layerFlags = HIGHLIGHT_LAYER_FLAGS;
    HGrMaterial material = texture ? GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr,
                                                      HIGHLIGHT_MATERIAL_FLAGS, 0)
                                   : nullptr;
    HandleCloseSafe(texture);
    uint32_t frameId = FrameCreate(0, HIGHLIGHT_STYLE, 0, CtlImgProc, nullptr, nullptr);
    CtlImgSetImage(frameId, material, size, Vec2{1, 1}, Vec2{0, 0});
    HandleCloseSafe(material);
    FrameSetDepth(frameId, HIGHLIGHT_DEPTH);
    FrameSetSize(frameId, size);
    state.highlight = frameId;
    // The hotspot counts from the image's upper left corner downward, the frame position from its
    // lower left upward. Size 32 x 32 with hotspot (4, 6) gives (-4, -26): the upper edge lies 6
    // above the focus point.
    state.highlightOffset = {-hotspot.x, hotspot.y - size.y};
    // The new frame starts hidden, so one made during navigation has to be placed and shown here.
    if (state.navigation) {
        PlaceHighlight();
        ShowHighlight(true);
    }
}

void FrameGamepadFocusInto(uint32_t frameId) {
    Frame* frame = IFrameGetOrRoot(frameId);
    // Does nothing outside gamepad mode. During navigation it moves the scope to this frame.
    if (PadData().mode)
        StartNavigation(frame);
}
