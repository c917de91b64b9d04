// The frame toolkit: every screen element is a frame, addressed from outside only by its 32-bit
// id. A frame's behaviour comes from its chain of frame procedures (classes), which all receive
// its messages; frames form one tree under the root frame, are placed by anchors and laid out
// once per rendered frame. The UI start-up calls FrameInit with the graphics device; the
// controls, the UI and the client modules' screens build on the rest. Everything runs on the
// thread that pumps the interactive event context and takes no locks.
//
// Coordinates are floats in user-interface units; x grows to the right and y upward, so a
// rectangle {x1, y1, x2, y2} has y1 as its lower and y2 as its upper edge on screen; a size is a
// Vec2 of width and height. Operations that take a frame id assert "frameId" for 0 unless they
// read 0 as the root, and "Validate(id)" for an id that names no live frame; after a failed
// check they answer 0 or do nothing.
#pragma once

#include <cstdint>

#include "base/os/win32/oskeys.h"
#include "base/rtl/math.h"
#include "engine/gr/grdevice.h"

// --- Messages ---

// Toolkit messages lie below FRAME_MSG_EX; a frame class defines its own from there on. G marks
// a global message, delivered to the frames subscribed to it.
const uint32_t FRAME_MSG_DRAW = 1;              // draw a content layer
const uint32_t FRAME_MSG_ACTIVATE = 2;          // flag: 0 lost, 1 gained the front among popups
const uint32_t FRAME_MSG_CHAR = 3;              // character input
const uint32_t FRAME_MSG_BASE_QUERY = 4;        // FrameBaseQuery, while the chain is built
const uint32_t FRAME_MSG_CLASS_INIT = 5;        // once per procedure, before its first use
const uint32_t FRAME_MSG_CLASS_SHUTDOWN = 6;    // once per procedure, after the last frame went
const uint32_t FRAME_MSG_CLOSE_QUERY = 7;       // result: a word starting 0; nonzero vetoes
const uint32_t FRAME_MSG_DRAWN = 8;             // a content layer has been drawn
const uint32_t FRAME_MSG_CREATE = 9;            // data: pointer to the class's create parameter
const uint32_t FRAME_MSG_CREATED = 10;          // the frame is created and its parent told
const uint32_t FRAME_MSG_DESTROY = 11;
const uint32_t FRAME_MSG_ENABLE = 12;           // flag: the new enabled state
const uint32_t FRAME_MSG_NC_MARGINS = 19;       // result: MathRect of margins, zeroed before
const uint32_t FRAME_MSG_HIT_CLIENT = 20;       // FrameMsgHitTest in client coordinates
const uint32_t FRAME_MSG_HIT_WINDOW = 21;       // FrameMsgHitTest in window coordinates
const uint32_t FRAME_MSG_KEY_DOWN = 30;
const uint32_t FRAME_MSG_FOCUS = 31;
const uint32_t FRAME_MSG_KEY_UP = 32;
const uint32_t FRAME_MSG_NOTIFY = 46;           // FrameNotifyRecord, received by the parent
const uint32_t FRAME_MSG_NOTIFY_CHILD = 47;     // FrameNotifyRecord, received by the child first
const uint32_t FRAME_MSG_MOVED = 48;            // FrameMsgMoved
const uint32_t FRAME_MSG_SHOW = 50;             // flag: the new shown state
const uint32_t FRAME_MSG_LAYOUT = 51;           // FrameMsgLayout: the frame's layout changed
const uint32_t FRAME_MSG_MEASURE = 52;          // FrameMsgMeasure
const uint32_t FRAME_MSG_TEXT_STYLE = 53;       // the text style changed
const uint32_t FRAME_MSG_UPDATE = 60;           // G: FrameMsgUpdate, once per rendered frame
const uint32_t FRAME_MSG_TIME = 61;             // G: FrameMsgTime, once per time event
const uint32_t FRAME_MSG_KEY_REMAP = 63;        // G: the key remap table changed
const uint32_t FRAME_MSG_APP = 66;              // G: FrameMsgApp, an application message
const uint32_t FRAME_MSG_RENDER = 67;           // G: pointer to the render elapsed seconds
const uint32_t FRAME_MSG_RENDERED = 68;         // G: the frame was rendered
const uint32_t FRAME_MSG_SCREEN_SIZE = 69;      // G: the screen size changed
const uint32_t FRAME_MSG_EX = 70;

// Notifications below FRAME_NOTIFY_EX are the toolkit's own.
const uint32_t FRAME_NOTIFY_CLOSE = 1;          // value2: pointer to the veto word
const uint32_t FRAME_NOTIFY_CREATED = 2;
const uint32_t FRAME_NOTIFY_DESTROYING = 3;
const uint32_t FRAME_NOTIFY_LAYOUT = 4;
const uint32_t FRAME_NOTIFY_EX = 6;

// --- Style and state words ---

const uint32_t FRAME_STYLE_HIDDEN = 0x1;
const uint32_t FRAME_STYLE_DISABLED = 0x2;
const uint32_t FRAME_STYLE_EPHEMERAL = 0x8;
const uint32_t FRAME_STYLE_MODAL = 0x10;
const uint32_t FRAME_STYLE_POPUP = 0x20;
const uint32_t FRAME_STYLE_UNIT_COORDS = 0x40;
const uint32_t FRAME_STYLE_FILL_PARENT = 0x80;
const uint32_t FRAME_STYLE_PARENT_RELAYOUT = 0x100;
const uint32_t FRAME_STYLE_PARENT_UPDATE = 0x200;
const uint32_t FRAME_STYLE_OVERLAY = 0x400;

const uint32_t FRAME_STATE_CHILD_OFFSET = 0x1;
const uint32_t FRAME_STATE_OUTSIDE = 0x2;
const uint32_t FRAME_STATE_CREATED = 0x4;
const uint32_t FRAME_STATE_DESTROYING = 0x8;
const uint32_t FRAME_STATE_DISABLED = 0x10;
const uint32_t FRAME_STATE_FOCUS = 0x20;
const uint32_t FRAME_STATE_MOUSE_OVER = 0x40;
const uint32_t FRAME_STATE_DROP_TARGET = 0x80;
const uint32_t FRAME_STATE_INITIAL = 0x100;
const uint32_t FRAME_STATE_HIDDEN = 0x200;
const uint32_t FRAME_STATE_OWN_ALPHA = 0x400;
const uint32_t FRAME_STATE_LAID_OUT = 0x800;
const uint32_t FRAME_STATE_NO_VIEWPORT_RENDER = 0x1000;
const uint32_t FRAME_STATE_LAYOUT_CHANGED = 0x2000;
const uint32_t FRAME_STATE_HIDE_WITH_UI = 0x4000;
const uint32_t FRAME_STATE_TRANSPARENT = 0x20000;

// The top bit of a class's flags marks a class that receives messages; the others are the class's.
const uint32_t CLASS_FLAG_DISPATCHABLE = 0x80000000;

// --- Records ---

// Anchor flags of a position record: FRAME_ANCHOR_FORM places the frame by its form; the others
// anchor it to an edge of the parent's client rectangle.
const uint32_t FRAME_ANCHOR_FORM = 0x1;
const uint32_t FRAME_ANCHOR_LEFT = 0x2;
const uint32_t FRAME_ANCHOR_BOTTOM = 0x4;
const uint32_t FRAME_ANCHOR_RIGHT = 0x8;
const uint32_t FRAME_ANCHOR_TOP = 0x10;

// Where a frame wants to be: its anchor flags and four values read by them.
struct FramePosition {
    uint32_t flags;
    float x1;
    float y1;
    float x2;
    float y2;
};

// The header every frame procedure receives.
struct FrameMsgHdr {
    uint32_t frameId;     // 0 for the messages 4, 5 and 6
    uint32_t msgId;
    void** param;         // the receiving class's parameter slot for this frame; null for 4, 5, 6
    uint32_t style;       // the frame's style word
    uint32_t classFlags;  // the receiving class's flags
    uint32_t reserved;    // the receiving class's index in the chain
};

// A frame class. For a global message `result` carries the broadcaster's value word instead of a
// result pointer; for messages whose data is a flag, `data` itself is 0 or 1.
typedef uint32_t (*FrameProc)(const FrameMsgHdr* hdr, void* data, void* result);

// Message 4: a class names its base class, the base's flags and create parameter; it may change
// the frame's style through `style`.
struct FrameBaseQuery {
    uint32_t parentId;
    uint32_t* style;
    void* param;
    FrameProc baseProc;   // out, starts null
    uint32_t baseFlags;   // out, starts 0
    void* baseParam;      // out, starts as `param`
};

// Messages 46 and 47.
struct FrameNotifyRecord {
    uint32_t childId;
    uint32_t childCode;
    uint32_t notifyId;
    uintptr_t value;
    uintptr_t value2;
    uint32_t handled;
};

// The record of FrameSendTextMessage.
struct FrameTextMessage {
    const wchar_t* text;
    uint32_t value;
    MathRect rect;
    uint32_t value2;
    uint32_t value3;
    uint32_t value4;
    void* data;
    void* out;
};

struct FrameMsgHitTest {
    Vec2 point;  // relative to the window's, respectively the client's, lower left corner
    float width;
    float height;
    uint32_t* result;  // 1 inside; the frame may change it
};

struct FrameMsgMoved {
    float x;  // the window's lower left corner relative to the parent's client origin
    float y;
    float width;
    float height;
    float parentWidth;
    float parentHeight;
};

struct FrameMsgLayout {
    float clientWidth;
    float clientHeight;
    MathRect window;  // in client coordinates
};

struct FrameMsgMeasure {
    float availWidth;
    float availHeight;
    Vec2* result;  // starts 0 x 0
};

struct FrameMsgUpdate {
    float smoothed;  // seconds
    float raw;
    void* wake;      // the frame event's out record (EventWake)
};

struct FrameMsgTime {
    float smoothed;
    float raw;
};

struct FrameMsgApp {
    uint32_t sourceId;
    uint32_t code;
    uint32_t bytes;
    const void* data;
};

// --- Start and stop ---

// Starts the toolkit on the active (interactive) event context with `device`: hands the device to
// the event layer, registers the toolkit's event handlers and creates the root frame.
void FrameInit(HGrDevice device);

// Destroys every frame and stops the toolkit; nothing when it is not started.
void FrameShutdown();

// --- Frames ---

// Creates a frame under `parentId` (0: the root) with `style`, `childCode` (by which the parent
// finds it), the class chain that starts with `proc` and `createParam`, and an optional `name`.
// Answers its id, which may already be invalid when a handler destroyed the frame meanwhile.
uint32_t FrameCreate(uint32_t parentId, uint32_t style, uint32_t childCode, FrameProc proc, void* createParam,
                     const wchar_t* name);

// Destroys the frame and its descendants, children first; an id no longer valid is ignored.
void FrameDestroy(uint32_t frameId);

// Destroys every child of the frame, the last first; an id no longer valid is ignored.
void FrameDestroyChildren(uint32_t frameId);

// Asks the frame (message 7), then its parent (notification 1) whether it may close, and destroys
// it unless one of them vetoed.
void FrameClose(uint32_t frameId);

// Whether `frameId` names a live frame; 0 and parked ids of destroyed frames do not.
bool FrameIsValid(uint32_t frameId);

// --- Messages ---

// Sends message `msgId` (at least FRAME_MSG_EX) to the frame's most derived class that receives
// messages; answers its result, 0 when there is none.
uint32_t FrameSendMessage(uint32_t frameId, uint32_t msgId, void* data, void* result);

// Sends a FrameTextMessage built from the arguments with message `msgId` (at least FRAME_MSG_EX).
uint32_t FrameSendTextMessage(uint32_t frameId, uint32_t msgId, const wchar_t* text, uint32_t value,
                              const MathRect& rect, uint32_t value2, uint32_t value3, uint32_t value4, void* data,
                              void* out);

// Passes a message a class does not consume to the next lower class with a procedure and answers
// its result; 0 from the most basic class, for a frame gone, and for messages 9 and 11.
uint32_t FrameDefProc(const FrameMsgHdr* hdr, void* data, void* result);

// The toolkit's base class: the end of every control's chain. It answers message 1 with a quad of
// the layer's default colour over the record's rectangle; everything else goes to FrameDefProc.
uint32_t FrameBaseProc(const FrameMsgHdr* hdr, void* data, void* result);

// The child tells its parent `notifyId` (at least FRAME_NOTIFY_EX): first the child itself
// receives message 47, then, unless it handled the record or is gone, the parent message 46.
// Answers the parent's result, 0 when it was not asked.
uint32_t FrameNotify(uint32_t childId, uint32_t notifyId, uintptr_t value, void* out);

// Subscribes the frame to the global message `msgId`; a second subscription changes nothing.
void FrameSubscribe(uint32_t frameId, uint32_t msgId);

// Ends that subscription; one the frame does not hold is ignored.
void FrameUnsubscribe(uint32_t frameId, uint32_t msgId);

// Delivers the global message `msgId` (at least FRAME_MSG_EX) with `data` and `value` to every
// subscriber in subscription order. Subscribers removed meanwhile are skipped; new ones wait for
// the next broadcast.
void FrameBroadcast(uint32_t msgId, void* data, uintptr_t value);

// --- Class chain ---

// Appends a class slot with `proc` at the top of the chain; answers its index.
uint32_t FramePushClass(uint32_t frameId, FrameProc proc, uint32_t classFlags);

// Gives slot `index` (its parameter must be 0) the procedure `proc`, first sending the old one
// message 11; null empties the slot.
void FrameSetClass(uint32_t frameId, uint32_t index, FrameProc proc, uint32_t classFlags);

// Removes the top class slot, which `index` must name, sending nothing.
void FramePopClass(uint32_t frameId, uint32_t index);

// For every class of the frame with `proc`: flags = set | (flags & ~clear), the receiving bit kept.
void FrameSetClassFlags(uint32_t frameId, FrameProc proc, uint32_t set, uint32_t clear);

// Whether any class of the frame has `proc`.
bool FrameHasClass(uint32_t frameId, FrameProc proc);

// --- Tree ---

// Relation codes of FrameGetRelative.
const uint32_t FRAME_REL_FIRST_DEPTH = 0;
const uint32_t FRAME_REL_FIRST_CHILD = 1;
const uint32_t FRAME_REL_NEXT_DEPTH = 2;
const uint32_t FRAME_REL_LAST_CHILD = 3;
const uint32_t FRAME_REL_PREV_DEPTH = 4;
const uint32_t FRAME_REL_NEXT_SIBLING = 5;
const uint32_t FRAME_REL_PREV_SIBLING = 6;
const uint32_t FRAME_REL_LAST_DEPTH = 7;

// A child of `frameId` by `code`: the first or last in child or depth order, or, for the codes
// that step, the neighbour of the child `fromId`. 0 when there is none.
uint32_t FrameGetRelative(uint32_t frameId, uint32_t code, uint32_t fromId);

// The child of `parentId` (0: the root) with `childCode`, the earliest created when several share
// it; 0 when none.
uint32_t FrameGetChild(uint32_t parentId, uint32_t childCode);

// The parent's id; 0 for the root.
uint32_t FrameGetParent(uint32_t frameId);

// Whether `frameId` is `otherId` or one of its ancestors; false when `otherId` is 0.
bool FrameIsAncestor(uint32_t frameId, uint32_t otherId);

// Moves the frame in its parent's child order: `where` 0 right after `siblingId` (at the front
// without one), 1 right before it (at the end without one); depth order stays.
void FrameMoveRelative(uint32_t frameId, uint32_t where, uint32_t siblingId);

// Sets the frame's depth, moving it among its siblings in depth order (equal depths keep creation
// order).
void FrameSetDepth(uint32_t frameId, int32_t depth);

// Brings the nearest popup at or above the frame to the front; without one the top popup only
// loses the front.
void FrameActivate(uint32_t frameId);

// --- Position and layout ---

// Anchors the left and lower edges: the frame's lower left corner at `position` relative to the
// parent's client origin, `size` wide and high.
void FrameSetRect(uint32_t frameId, Vec2 position, Vec2 size);

// Anchors by `flags`, converting from a lower left corner and size relative to the parent's client
// origin with the parent's current client size.
void FrameSetRectAnchored(uint32_t frameId, Vec2 position, Vec2 size, uint32_t flags);

// Keeps the current anchored size and anchors the left and lower edges at `position`.
void FrameSetPosition(uint32_t frameId, Vec2 position);

// Copies the whole position record in, respectively out.
void FrameSetAnchors(uint32_t frameId, const FramePosition& position);
void FrameGetPosition(uint32_t frameId, FramePosition* position);

// Sets the anchored width and height (a negative value becomes 1), keeping the anchors: an axis
// anchored at both edges does not change, one anchored at one edge keeps that edge, a centred one
// its centre.
void FrameSetSize(uint32_t frameId, Vec2 size);
void FrameSetWidth(uint32_t frameId, float width);
void FrameSetHeight(uint32_t frameId, float height);

// The default size, respectively the largest size a user may give the frame; 0 is no value.
void FrameSetDefSize(uint32_t frameId, uint32_t width, uint32_t height);
void FrameSetMaxSize(uint32_t frameId, uint32_t width, uint32_t height);

// Shifts every child by `offset`, rounded to whole units.
void FrameSetChildOffset(uint32_t frameId, Vec2 offset);

// Of the frame (0: the root), each output optional: the window's lower left corner relative to
// the parent's client origin, the window's size, the parent's client size and the anchor flags.
void FrameGetRects(uint32_t frameId, Vec2* position, Vec2* size, Vec2* parentSize,
                   uint32_t* flags);

// The part of the screen in which the frame and its children are visible.
MathRect FrameGetClipRect(uint32_t frameId);

// The frame's non-client margins at its left, lower, right and upper edges (message 19).
MathRect FrameGetNonClientMargins(uint32_t frameId);

// Projects the frame's 3D view into its clip rectangle: `fov` radians (> 0) measured as
// perspective type `type` (GR_PERSPECTIVE_*), far plane `zFar` (> 0). A field of view of another
// type than the diagonal one is given for a 4:3 view and converted for the clip rectangle.
void FrameSetModelCamera(uint32_t frameId, float fov, float zFar, int32_t type);

// The default size; a zero dimension is taken from the frame's form control when it has one.
Vec2 FrameGetDefSize(uint32_t frameId);

// The size the frame wants within `maximum` (a dimension of 0 or less: no limit), margins included.
void FrameMeasure(Vec2* out, uint32_t frameId, Vec2 maximum);
void FrameGetPreferredSize(Vec2* out, uint32_t frameId);

// `point` relative to the client origin of `srcId` made relative to that of `dstId` (0: the root).
void FrameConvertPoint(Vec2* out, uint32_t srcId, Vec2 point, uint32_t dstId);

// A point from -1..1 across the client area to client coordinates.
void FrameNdcToClient(Vec2* out, uint32_t frameId, Vec2 point);

// Marks the frame's layout changed and queues it for the next layout pass.
void FrameInvalidateLayout(uint32_t frameId);

// Tells the parent that the frame's size wish changed (as its style asks, then notification 4),
// and queues the frame when its size depends on measuring.
void FrameUpdateLayout(uint32_t frameId);

// --- Margins placement ---

// Input bits of FrameMarginsParams::inputMask: the width is the given one, at most it, at least
// it; likewise the height.
const uint32_t FRAME_MARGINS_WIDTH = 0x1;
const uint32_t FRAME_MARGINS_WIDTH_MAX = 0x2;
const uint32_t FRAME_MARGINS_WIDTH_MIN = 0x4;
const uint32_t FRAME_MARGINS_HEIGHT = 0x8;
const uint32_t FRAME_MARGINS_HEIGHT_MAX = 0x10;
const uint32_t FRAME_MARGINS_HEIGHT_MIN = 0x20;

// Placement flags.
const uint32_t FRAME_PLACE_BOTTOM = 0x1;
const uint32_t FRAME_PLACE_CENTER = 0x2;
const uint32_t FRAME_PLACE_LEFT = 0x4;
const uint32_t FRAME_PLACE_RIGHT = 0x8;
const uint32_t FRAME_PLACE_TOP = 0x10;
const uint32_t FRAME_PLACE_FILL_WIDTH = 0x20;
const uint32_t FRAME_PLACE_FILL_HEIGHT = 0x40;
const uint32_t FRAME_PLACE_TAKE_WIDTH = 0x80;
const uint32_t FRAME_PLACE_TAKE_HEIGHT = 0x100;

// Edge flags of FrameMarginsAdjust.
const uint32_t FRAME_EDGE_BOTTOM = 0x1;
const uint32_t FRAME_EDGE_LEFT = 0x4;
const uint32_t FRAME_EDGE_RIGHT = 0x8;
const uint32_t FRAME_EDGE_TOP = 0x10;
const uint32_t EDGE_FLAGS = 0x1D;

struct FrameMarginsParams {
    static const uint32_t INPUT_ILLEGAL_BIT_FIRST = 0x40;
    uint32_t inputMask;
    float width;  // inputs
    float height;
    float x;      // results
    float y;
    float resultWidth;
    float resultHeight;
};

// Places the frame inside `margins` by `flags` and the size rules of `params` (null: none), moves
// it there and, with the take flags, cuts its space off the margins. The placement goes to `params`.
void FrameMarginsPlace(uint32_t frameId, uint32_t flags, MathRect* margins, FrameMarginsParams* params);

// The same without moving the frame; its size is added to `occupiedDims` (summed along a taken
// axis, else the larger kept).
void FrameMarginsAdd(uint32_t frameId, uint32_t flags, MathRect* margins, Vec2* occupiedDims,
                     FrameMarginsParams* params);

// FrameMarginsAdjust, adding what the edges moved to `occupiedDims`.
void FrameMarginsReserve(float amount, uint32_t marginsFlags, MathRect* margins, Vec2* occupiedDims);

// Moves the edges named by `marginsFlags` inward by `amount` (outward when negative), never past
// the opposite edge.
void FrameMarginsAdjust(float amount, uint32_t marginsFlags, MathRect* margins);

// --- State, style and attributes ---

bool FrameIsDestroying(uint32_t frameId);
bool FrameIsEnabled(uint32_t frameId);
// Enabled in effect: no disabled frame from this one up to the nearest popup or overlay.
bool FrameIsEnabledInTree(uint32_t frameId);
bool FrameHasFocus(uint32_t frameId);

bool FrameIsMouseOver(uint32_t frameId);
bool FrameIsShown(uint32_t frameId);
// Visible in effect: no frame up to the root is hidden, outside its parent or fully transparent.
bool FrameIsVisible(uint32_t frameId);
uint32_t FrameTestStyles(uint32_t frameId, uint32_t mask);
uint32_t FrameGetChildCode(uint32_t frameId);
uintptr_t FrameGetUserData(uint32_t frameId);

// Enables or disables the frame; on a change message 12 tells it, after the state changed.
// Answers the frame's enabled state when nothing changed, else the result of message 12.
uint32_t FrameEnable(uint32_t frameId, bool enable);

// Shows or hides the frame; on a change message 50 tells it. Answers as FrameEnable.
uint32_t FrameShow(uint32_t frameId, bool show);

// Whether the frame hides while the whole interface is hidden.
void FrameSetHideWithUi(uint32_t frameId, bool on);

// Whether the frame's content keeps its own alpha instead of taking the frame's opacity.
void FrameSetOwnAlpha(uint32_t frameId, bool on);

// Whether the frame receives message 49 to render its viewport.
void FrameSetViewportRender(uint32_t frameId, bool on);

void FrameSetUserData(uint32_t frameId, uintptr_t value);

// Stores the frame's text style, which frames created later under it inherit; message 53 tells it.
void FrameSetTextStyle(uint32_t frameId, int32_t style);
// The frame's text style, for text a frame lays out itself (FrameTextLayoutModels).
int32_t FrameGetTextStyle(uint32_t frameId);

// Counts shows and hides of the whole interface; answers whether it is now shown (the count is 0
// or more).
bool FrameShowUi(bool show);
bool FrameIsUiShown();

// --- Interface scale and pixel snapping ---

// The size of one screen pixel in user-interface units.
float FrameGetPixelSize();

// The screen in user-interface units.
Vec2 FrameGetRootSize();

// The font part's scale factor: how much the interface size enlarges text (frfont.h).
float FrameGetFontScale();

// Sets the interface size (-1 to 2) of the fonts, applies the interface scale and lays every
// frame out again. With automatic sizing on, `size` is kept for later and the size comes from the
// display mode's width w and height h: -1 below 1024 x 768 (either side), 0 below 1280 x 1024, 1
// below 1600 x 1200, else 2.
void FrameSetUiSize(int32_t size);

// The interface size in use (-1 to 2).
int32_t FrameGetUiSize();

// With automatic sizing on, FrameSetUiSize again with the size last given, for a new display mode.
// Answers the interface size in use.
int32_t FrameRefreshUiSize();

// Whether automatic sizing is on, respectively turns it on or off (off at start); the size in use
// changes at the next FrameSetUiSize or FrameRefreshUiSize.
bool FrameIsUiSizeAuto();
void FrameSetUiSizeAuto(bool on);

// Up to the pixel grid: ceil(x / p - 0.01) * p, for a value and for each edge of a rectangle.
float FrameRoundToPixel(float x);
MathRect FrameRoundRectToPixels(const MathRect& rect);

// To the nearest whole pixel.
Vec2 FrameRoundPointToPixel(Vec2 point);

// --- Input state ---

// Whether mouse button `button` (below BUTTONS) is down as the events delivered so far tell it.
bool FrameIsButtonDown(uint32_t button);

// Whether key `key` (below KEYS) is down as the events delivered so far tell it.
bool FrameIsKeyDown(uint32_t key);

// Whether key `key` is down right now as the system has it (Alt, Ctrl, Shift, Space and Right).
bool FrameIsOsKeyDown(uint32_t key);

// While `button` stays down the cursor is hidden and mouse movements arrive as message 43.
void FrameBeginMouseLook(uint32_t button);
// For tests: calls `observer` (null: nobody) with the button of every FrameBeginMouseLook.
void FrameTestObserveMouseLook(void (*observer)(uint32_t button));

// --- Keys ---

// Copies the key remap table out; `count` must be KEYS.
void FrameGetKeyRemap(uint32_t count, uint32_t* table);

// Installs `table` of `count` (KEYS) entries and publishes message 63.
void FrameSetKeyRemap(uint32_t count, const uint32_t* table);
