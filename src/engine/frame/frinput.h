// Input routing of the frame toolkit: which frame receives each key, typed character, mouse
// button, mouse move, wheel turn and gamepad button; keyboard focus, modal frames, capture of the
// mouse by the frame that took a press, drag and drop, ephemeral frames (menus), the gamepad
// focus and its navigation, and the toolkit's own cursor. FrameInit registers the handlers on the
// interactive event context; controls and screens call the operations below. Everything runs on
// the thread that pumps the interactive event context.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

// --- Messages ---

const uint32_t FRAME_MSG_GAMEPAD_ADDED = 13;    // G: pointer to the pad index
const uint32_t FRAME_MSG_GAMEPAD_REMOVED = 14;  // G: pointer to the pad index
const uint32_t FRAME_MSG_GAMEPAD_ACTION = 15;   // FrameMsgGamepadAction; result word
const uint32_t FRAME_MSG_GAMEPAD_AXES = 16;     // FrameMsgGamepadAxes; result word
const uint32_t FRAME_MSG_GAMEPAD_DOWN = 17;     // FrameMsgGamepadButton; result word
const uint32_t FRAME_MSG_GAMEPAD_UP = 18;       // FrameMsgGamepadButton; result word
const uint32_t FRAME_MSG_IME_FIRST = 22;        // 22 to 29: input-method records to the focus
const uint32_t FRAME_MSG_IME_LAST = 29;
const uint32_t FRAME_MSG_MOUSE_DOWN = 34;       // FrameMsgMouse, over 1
const uint32_t FRAME_MSG_MOUSE_OVER = 35;       // flag: 0 left, 1 entered (mouse or gamepad focus)
const uint32_t FRAME_MSG_DRAG_END = 36;         // FrameMsgDragSource
const uint32_t FRAME_MSG_DRAG_QUERY = 37;       // FrameMsgDragSource: the target's answer so far
const uint32_t FRAME_MSG_DROP = 38;             // FrameMsgDropTarget
const uint32_t FRAME_MSG_DROP_TARGET = 39;      // flag: 0 no longer, 1 now the drop target
const uint32_t FRAME_MSG_DROP_QUERY = 40;       // FrameMsgDropTarget: write the answer
const uint32_t FRAME_MSG_NC_MOUSE = 41;         // FrameMsgNonclient
const uint32_t FRAME_MSG_MOUSE_MOVE = 42;       // FrameMsgMouse
const uint32_t FRAME_MSG_MOUSE_LOOK = 43;       // FrameMsgMouse with the movement as x, y
const uint32_t FRAME_MSG_MOUSE_UP = 44;         // FrameMsgMouse; over 1 is a click
const uint32_t FRAME_MSG_WHEEL = 45;            // FrameMsgMouse with the delta as button
const uint32_t FRAME_MSG_IME_STATE = 62;        // G: {old word, new word}
const uint32_t FRAME_MSG_POINTED = 65;          // G: FrameMsgPointed

// The toolkit's notification of a press, with a pointer to the FrameMsgMouse as its value.
const uint32_t FRAME_NOTIFY_MOUSE_DOWN = 5;

// --- Records ---

// Data of messages 3, 30 and 32: a key value or a UTF-16 unit, 0x4000 for a repeat, modifiers
// (1 Alt, 2 Ctrl, 4 Shift).
struct FrameMsgKey {
    uint32_t key;
    uint32_t repeat;
    uint32_t modifiers;
};

// Data of messages 34 and 42 to 45. Points are relative to the frame's client origin, or from -1
// to 1 across it for FRAME_STYLE_UNIT_COORDS.
struct FrameMsgMouse {
    uint32_t button;        // the wheel delta for message 45
    uint32_t doubleClick;
    float x;
    float y;
    uint32_t over;          // 1 when the frame is the one under the mouse
    uint32_t buttonState;   // the receiving frame's buttons after the event
    uint32_t modifiers;
};

struct FrameMsgDragSource {
    float x;
    float y;
    uint32_t dataWord;
    void* data;
    int32_t dropResult;
    uint32_t modifiers;
    uint32_t doubleClick;
};

struct FrameMsgDropTarget {
    float x;
    float y;
    uint32_t dataWord;
    void* data;
    int32_t* dropResult;  // the target writes nonzero to take the drop
    uint32_t modifiers;
    uint32_t doubleClick;
};

struct FrameMsgPointed {
    uint32_t newId;
    uint32_t oldId;  // 0 when it is no longer valid
};

struct FrameMsgGamepadAction {
    uint32_t pad;
    uint32_t action;
};

struct FrameMsgGamepadAxes {
    uint32_t pad;
    float leftX;
    float leftY;
    float rightX;
    float rightY;
    float leftTrigger;
    float rightTrigger;
};

struct FrameMsgGamepadButton {
    uint32_t pad;
    uint32_t button;
};

// --- Keyboard focus and keys ---

// Registration flags of FrameRegisterKey and FrameRegisterChars.
const uint32_t FRAME_KEY_OVERRIDE = 0x1;        // beats registrations without it and the focus
const uint32_t FRAME_KEY_ALT = 0x2;
const uint32_t FRAME_KEY_ANY_MODIFIERS = 0x4;   // the modifiers are not compared
const uint32_t FRAME_KEY_CTRL = 0x8;
const uint32_t FRAME_KEY_REPEAT = 0x10;         // repeated key downs and characters arrive too
const uint32_t FRAME_KEY_SHIFT = 0x20;
const uint32_t FRAME_KEY_REGISTERED = 0x40;     // added to every key registration

// Gives the keyboard focus to the frame (0: nobody). A frame not visible in effect is refused
// (0). Answers the result of the new focus's message 31, or the focus a handler set meanwhile.
uint32_t FrameSetFocus(uint32_t frameId);

// The focus frame's id, 0 when nobody has the focus.
uint32_t FrameGetFocus();

// Registers the frame for `key` with `flags`: the key reaches it, by precedence, without the focus.
void FrameRegisterKey(uint32_t frameId, uint32_t key, uint32_t flags);

// Removes the frame's registrations of `key` whose flags (without FRAME_KEY_REGISTERED) are `flags`.
void FrameUnregisterKey(uint32_t frameId, uint32_t key, uint32_t flags);

// Removes every registration of the frame, its character registration included.
void FrameUnregisterKeys(uint32_t frameId);

// Registers the frame for typed characters with `flags`, replacing its earlier registration.
void FrameRegisterChars(uint32_t frameId, uint32_t flags);
void FrameUnregisterChars(uint32_t frameId);

// From `*enumIndex` on, the next physical key that the remap table maps to `key`, into `*osKey`;
// false at the end of the table. `*enumIndex` moves past every entry looked at.
bool FrameKeyEnum(uint32_t key, uint32_t* enumIndex, uint32_t* osKey);

// --- Mouse ---

// Mouse flags: the hit tests a frame takes part in.
const uint32_t FRAME_MOUSE_LEFT = 0x1;
const uint32_t FRAME_MOUSE_MIDDLE = 0x2;
const uint32_t FRAME_MOUSE_RIGHT = 0x4;
const uint32_t FRAME_MOUSE_DROP = 0x8;
const uint32_t FRAME_MOUSE_HOVER = 0x10;
const uint32_t FRAME_MOUSE_WHEEL = 0x20;

// flags = set | (flags & ~clear). New frames have FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER.
void FrameSetMouseFlags(uint32_t frameId, uint32_t set, uint32_t clear);

// Drag flag: the drop happens on the next press of the drag button instead of its release.
const uint32_t FRAME_DRAG_DROP_ON_PRESS = 0x1;

// Starts dragging from `sourceId` with `button`: the drop targets under the mouse are asked
// (message 40) and the source told (37), and a release (or press) drops. With `bytes` a copy of
// `data` travels, else the pointer. A running drag ends first as cancelled.
void FrameDragDropBegin(uint32_t sourceId, uint32_t button, uint32_t flags, uint32_t dataWord, const void* data,
                        uint32_t bytes);

// Ends the running drag as cancelled: the source gets message 36 with drop result 0.
void FrameDragDropCancel();

// Lets go of everything the mouse is in the middle of: held buttons are released as outside their
// frame (no click), a running drag ends cancelled, and no frame stays hovered or holds the
// non-client focus until the mouse moves again.
void FrameMouseCancel();

// In gamepad mode the gamepad focus, else the frame under the mouse; 0 when none.
uint32_t FrameGetPointedFrame();

// --- Gamepad ---

const uint32_t FRAME_GAMEPAD_ACTIONS = 0x1;       // as gamepad focus it sees navigation first
const uint32_t FRAME_GAMEPAD_AXES = 0x2;          // listens to sticks and triggers
const uint32_t FRAME_GAMEPAD_BUTTONS = 0x4;       // listens to buttons
const uint32_t FRAME_GAMEPAD_ENABLE_FOCUS = 0x8;  // can take the gamepad focus

const uint32_t GAMEPAD_ACTION_ENTER = 1;
const uint32_t GAMEPAD_ACTION_BACK = 2;
const uint32_t GAMEPAD_ACTION_LEFT = 3;
const uint32_t GAMEPAD_ACTION_RIGHT = 4;
const uint32_t GAMEPAD_ACTION_UP = 5;
const uint32_t GAMEPAD_ACTION_DOWN = 6;

// flags = (flags | set) & ~clear.
void FrameSetGamepadFlags(uint32_t frameId, uint32_t set, uint32_t clear);

// The frame's focus point in its own coordinates; a negative point means its centre.
void FrameSetGamepadRecord(uint32_t frameId, Vec2 point);

// Puts the frame at the end of the gamepad list, whose frames hear sticks and buttons.
void FrameMoveGamepadList(uint32_t frameId);

// Copies the 17 key values that gamepad buttons send, for `modifier` 0 (no trigger held), 9 or
// 10 (that trigger held); `count` must be GAMEPAD_BUTTON_COUNT.
void FrameSetGamepadButtons(uint32_t modifier, uint32_t count, const uint32_t* map);

// In gamepad mode only: navigation on inside the frame (0: the root), the gamepad focus on the
// frame or the nearest focusable frame inside it; navigation ends when there is none.
void FrameGamepadFocusInto(uint32_t frameId);

// The image shown on the gamepad focus while navigation is on: the art file `art` (null: no
// highlight) of `size` pixels, whose pixel `hotspot` (from its top left corner) lies on the focus
// point. The previous highlight goes.
void FrameSetGamepadHighlight(const wchar_t* art, Vec2 size, Vec2 hotspot);

// --- Cursors and the drag frame ---

const uint32_t FRAME_CURSORS = 6;  // system cursors: 0 ordinary, 2 to 5 sizing

// A cursor's hotspot: the pixel, from the image's top left corner, that lies on the mouse point.
struct FrameCursorHotspot {
    int32_t x;
    int32_t y;
};

// Counts shows (+1) and hides (-1) of the cursor; it shows while the count is 0 or more.
void FrameShowCursor(bool show);

// Whether the cursor shows now.
bool FrameIsCursorShown();

// Gives the frame its own copy of system cursor `cursor`, shown while the mouse is over it.
void FrameSetCursor(uint32_t frameId, uint32_t cursor);

// Gives the frame its own cursor of the art file `filename` (loaded once per name; a file that does
// not load shows the graphics core's placeholder) with `hotspot`.
void FrameSetCursorArt(uint32_t frameId, const wchar_t* filename, FrameCursorHotspot hotspot);

// The frame's own cursor (a copy of system cursor 0 when it has none) takes the pixels of the art
// file `filename`; its hotspot stays.
void FrameSetCursorImage(uint32_t frameId, const wchar_t* filename);

// As FrameSetCursorImage with the pixels of `texture`, a 32 x 32 texture.
void FrameSetCursorTexture(uint32_t frameId, HGrTexture texture);

// System cursor `cursor` takes the pixels of the art file `filename` and `hotspot`.
void FrameSetSystemCursorArt(uint32_t cursor, const wchar_t* filename, FrameCursorHotspot hotspot);

// Frees the frame's own cursor; the shown cursor follows at once.
void FrameClearCursor(uint32_t frameId);

// The system cursor shown when no frame applies (a sizing cursor while sizing).
void FrameSetDefaultCursor(uint32_t cursor);

// The system cursor now shown (FRAME_CURSORS for a frame's own record), and the frame it belongs
// to (0 when a system cursor shows because no frame applies).
uint32_t FrameGetShownCursor(uint32_t* frameId);

// For tests: the texture of the shown cursor, the software cursor's model (null on a device with
// a hardware cursor), neither with a reference of its own, and the number of art files loaded.
HGrTexture FrameCursorTestTexture();
HGrModel FrameCursorTestModel();
uint32_t FrameCursorTestArtCount();

// Creates the one drag frame under the root (style | FRAME_STYLE_POPUP, child code -2) that
// follows the mouse with `hotspot` (from its lower left corner) on the mouse point; hit tests pass
// through it. Answers its id.
uint32_t FrameDragBegin(uint32_t style, FrameProc proc, void* param, Vec2 size, Vec2 hotspot);

// Closes the drag frame politely when there is one; answers whether it went.
bool FrameDragEnd();
