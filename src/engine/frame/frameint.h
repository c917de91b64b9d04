// Inside the frame toolkit: the frame object and its parts, and the operations the toolkit's files
// share. For the frame toolkit's own files only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "engine/frame/frame.h"
#include "engine/event/event.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmodel.h"

struct Frame;
struct FrameRelation;

// --- The msg part: class chain, id and subscriptions ---

struct FrameClass {
    FrameProc proc;  // null in an emptied slot
    void* param;     // the class's own word for this frame
    uint32_t flags;
};

// One subscription of a frame to a global message.
struct FrameSubscription {
    Frame* frame;
    uint32_t id;
    TLink<FrameSubscription> msgLink;    // in the message's list of subscribers
    TLink<FrameSubscription> frameLink;  // in the frame's list of subscriptions
};

struct FrameMsgPart {
    FrameMsgPart();
    TArray<FrameClass> classes;  // index 0 the most basic class
    uint32_t childCode = 0;
    uint32_t id = 0;
    TList<FrameSubscription> subscriptions;
};

// --- The relation part: place in the tree ---

// Key of the code and name tables: the parent's relation part and a code or a name hash.
struct FrameRelKey {
    using Arg = FrameRelKey;
    const FrameRelation* m_parent;
    uint32_t m_value;
    static uint32_t Hash(FrameRelKey key);
    bool Equals(FrameRelKey key) const { return m_parent == key.m_parent && m_value == key.m_value; }
};

struct FrameNameNode {
    FrameRelKey key;  // the value is the name's StrHashI
    THashLink<FrameNameNode> link;
};

// A relation part without a parent that is not the root is a marker: a place in a frame's child
// or depth list that every walk skips and that frames coming and going around it do not move.
struct FrameRelation {
    FrameRelation();
    FrameRelKey m_keyCode = {nullptr, 0};  // first: the key of the code table
    FrameNameNode name;
    TList<FrameRelation> m_childList;
    TList<FrameRelation> m_depthList;
    int32_t depth = 0;
    TLink<FrameRelation> childLink;
    TLink<FrameRelation> depthLink;
    THashLink<FrameRelation> codeLink;
    TLink<FrameRelation> layerLink;  // in the popup or the overlay list
    Frame* frame = nullptr;
};

// --- The rect part: placement ---

struct FrameRectPart {
    TLink<FrameRectPart> queueLink;  // in the layout queue
    FramePosition position = {FRAME_ANCHOR_FORM, 0, 0, 0, 0};
    MathRect client = {};
    MathRect clip = {};
    MathRect window = {};
    uint16_t maxSize[2] = {};
    uint16_t defSize[2] = {};
    int16_t childOffset[2] = {};
    Frame* frame = nullptr;
};

// --- The content part: layers of models, opacity and fades (frcontent.cpp) ---

// States that keep a frame and its content out of the drawing.
const uint32_t FRAME_UNDRAWABLE = FRAME_STATE_OUTSIDE | FRAME_STATE_HIDDEN | FRAME_STATE_TRANSPARENT;

struct FrameBackdrop;

// A frame's place in one of the content part's toolkit-wide lists.
struct FrameContentNode {
    TLink<FrameContentNode> link;
    Frame* frame = nullptr;
};

struct FrameContentPart {
    FrameContentPart();
    float fadeDuration = 0;  // seconds
    float fadeElapsed = 0;
    uint32_t fadeFlags = 0;
    float fadeSource = 0;
    float fadeTarget = 0;
    uint32_t invalid = 0xFFFFFFFF;  // bit n: layer n waits to be rebuilt
    FrameBackdrop* backdrop = nullptr;
    TArray<TArray<HGrModel>> layers;
    float opacity = 1;
    FrameContentNode rebuildNode;  // in the rebuild or the deferred-destroy list
    FrameContentNode fadeNode;
};

// --- The input parts: keys, mouse, gamepad (frkey.cpp, frmouse.cpp, frgamepad.cpp) ---

// A key registration, or a key down delivered and not yet released.
struct FrameKeyNode {
    uint32_t key;
    uint32_t flags;
    Frame* frame;
    TLink<FrameKeyNode> keyLink;    // in the list of its key value
    TLink<FrameKeyNode> frameLink;  // in the frame's dispatch or register list
};

struct FrameKeyPart {
    FrameKeyPart();
    TList<FrameKeyNode> dispatchList;
    TList<FrameKeyNode> registerList;
};

// A mouse button pressed on a frame and not yet released.
struct FrameMouseNode {
    uint32_t button;
    Frame* frame;
    TLink<FrameMouseNode> pressLink;  // in the pressed-button list, in press order
    TLink<FrameMouseNode> frameLink;  // in the frame's list
};

struct FrameMousePart {
    FrameMousePart();
    uint32_t buttonState = 0;
    uint32_t flags = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;
    TList<FrameMouseNode> dispatchList;
};

struct FrameGamepadPart {
    TLink<FrameGamepadPart> link;  // in the gamepad list
    Vec2 point = {-1, -1};         // the focus point; negative: the centre
    uint32_t flags = 0;
    Frame* frame = nullptr;
};

// --- Forms, layout lists, timers, tooltips and cursors ---

struct FrameFormPart {
    int32_t ctlSpec = -1;       // the bound control entry
    uint32_t formHash = ~0u;    // the form loaded into the frame
};

// One item of a layout list (frlayoutlist.cpp).
struct FrameLayoutItem {
    uint32_t childCode;
    uint32_t flags;
    uint32_t siblingCode;  // ~0u: the item placed just before
};

struct FrameTimerNode;

struct FrameTimerPart {
    FrameTimerPart();
    TLink<FrameTimerPart> link;  // in the list of frames with timers
    TList<FrameTimerNode> nodes;
    Frame* frame = nullptr;
};

struct FrameTipRecord;
struct FrameCursorRecord;

// --- The frame ---

struct Frame {
    FrameContentPart content;
    FrameCursorRecord* cursor = nullptr;
    uint32_t drawBuild = 0;  // the render cache's part: the draw list build that placed the frame
    uint32_t drawDepth = 0;
    FrameFormPart form;
    FrameGamepadPart gamepad;
    FrameKeyPart key;
    TArray<FrameLayoutItem> layoutList{64};
    FrameMousePart mouse;
    FrameMsgPart msg;
    FrameRectPart rect;
    FrameRelation relation;
    uint32_t state = FRAME_STATE_INITIAL | FRAME_STATE_HIDE_WITH_UI;
    uint32_t style = 0;
    int32_t textStyle = 0;
    FrameTimerPart timers;
    FrameTipRecord* tip = nullptr;
    uintptr_t userData = 0;
};

// --- Ids and delivery (framemsg.cpp) ---

// The live frame of `frameId`; anything else is the fatal assertion "Validate(id)".
Frame* IFrameGet(uint32_t frameId);

// The frame of `frameId`, or the root for 0.
Frame* IFrameGetOrRoot(uint32_t frameId);

// Whether the frame is a popup or an overlay, which lie on the screen rather than in their parent.
inline bool IFrameOnScreenLayer(const Frame* frame) {
    return (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)) != 0;
}

// Visible in effect: no frame up to the root is hidden, outside its parent or fully transparent.
bool IFrameVisibleInEffect(const Frame* frame);

// Whether the frame still lives; for callers that go on after a message they sent.
inline bool IFrameAlive(uint32_t frameId) {
    return FrameIsValid(frameId);
}

// Gives the frame a new id and counts it live.
void IFrameMsgInit(Frame* frame, uint32_t childCode);

// Builds the chain from `proc` down to the most basic class (messages 5 and 4), leaving it
// undispatchable; the caller then lets the parts take note and sends message 9.
void IFrameBuildChain(Frame* frame, uint32_t parentId, FrameProc proc, void* createParam,
                      TArray<void*>* createParams);

// Message 9 to every class, the most basic first, with its create parameter. No handler can
// destroy the frame yet: destruction needs FRAME_STATE_CREATED.
void IFrameCreateClasses(Frame* frame, const TArray<void*>& createParams);

// Message 11 to every class with a procedure, the most derived first, each then undispatchable;
// false when a handler destroyed the frame meanwhile.
bool IFrameDestroyClasses(Frame* frame);

// Parks the id, drops the subscriptions and counts the frame gone; after the last frame every
// procedure receives message 6.
void IFrameMsgTeardown(Frame* frame);

// Releases the ids parked since the last time step.
void IFrameReleaseParkedIds();

// Sends to the most derived class that receives messages; 0 when none does.
uint32_t IFrameSend(Frame* frame, uint32_t msgId, void* data, void* result);

// Notification `notifyId` of `child` to its parent (messages 47, then 46); answers the parent's
// result, 0 when it was not asked.
uint32_t IFrameNotify(Frame* child, uint32_t notifyId, uintptr_t value, uintptr_t value2);

// Delivers a global message to its subscribers.
void IFramePublish(uint32_t msgId, void* data, uintptr_t value);

// The one way the state word changes: ((old & ~clear) | set) ^ toggle.
void IFrameModifyState(Frame* frame, uint32_t set, uint32_t clear, uint32_t toggle);

// --- Tree (framerel.cpp) ---

// Fills the relation part and links the frame under `parent` (null only for the root).
void IFrameRelationInit(Frame* frame, Frame* parent, uint32_t childCode, const wchar_t* name);

// Registers a popup (brought to the front) or an overlay once the chain fixed the style.
void IFrameRelationAttach(Frame* frame);

// Takes the frame out of the popup and overlay lists; a top popup hands the front down.
void IFrameRelationDetach(Frame* frame);

// Unlinks the frame from its parent's lists and the code and name tables.
void IFrameRelationTeardown(Frame* frame);

Frame* IFrameRoot();

Frame* IFrameParent(const Frame* frame);

// The child of `relation` named by a relation code, counted from the child `from` for the codes
// that step; markers are skipped; null when none.
FrameRelation* IFrameRelative(FrameRelation* relation, uint32_t code, FrameRelation* from);

// Moves `marker` past the next child of `relation` in the direction of a relation code and answers
// that child: the codes of a first or last child place the marker anew, the stepping codes go on
// from where it lies (it must lie in that list). At the end of the list the marker is taken out
// and null is answered. The caller may destroy the answered frame before the next step.
Frame* IFrameMarkerStep(FrameRelation* relation, FrameRelation* marker, uint32_t code);

// The child of `parent` created with `name`, respectively with a name of that StrHashI; null when none.
Frame* IFrameChildByName(Frame* parent, const wchar_t* name);
Frame* IFrameChildByNameHash(Frame* parent, uint32_t hash);

// --- Placement (framerect.cpp, framelayout.cpp) ---

// The rectangle `position` anchors inside a parent client area of `parentSize`, relative to its
// client origin.
MathRect IFrameAnchoredRect(const FramePosition& position, Vec2 parentSize);

// The size of the parent's client area; the screen for the root.
Vec2 IFrameParentClientSize(const Frame* frame);

// Joins the layout queue.
void IFrameRectInit(Frame* frame);

// The parent's layout reacts to the frame's coming or going, as its style asks.
void IFrameRectParentReact(Frame* frame);

// Leaves the layout queue.
void IFrameRectTeardown(Frame* frame);

// Appends the frame to the end of the layout queue (moving it when queued).
void IFrameQueueLayout(Frame* frame);

// Lays out every queued frame, and the frames queued meanwhile.
void IFrameLayoutPass();

// From the root down: every frame loses its placement and is queued again.
void IFrameRelayoutAll();

// The hit test of a screen point: 0 outside, 1 inside, or what the frame's messages 21 and 20
// answered.
uint32_t IFrameHitTest(Frame* frame, Vec2 point);

// The non-client margins of message 19.
MathRect IFrameNonClientMargins(Frame* frame);

// The parent's visible area that children are tested against: the parent's clip rectangle rounded
// out to pixels, the screen for popups, overlays and the root.
MathRect IFrameParentVisibleArea(const Frame* frame);

// --- Content, render cache and text (frcontent.cpp, frcache.cpp, frtext.cpp) ---

// Sets up the content part (every layer queued for drawing) and counts the frame in the cache.
void IFrameContentInit(Frame* frame);
void IFrameCacheInit(Frame* frame);

// The frame's classes are complete: a modal frame gets its backdrop.
void IFrameContentAttach(Frame* frame);

// Takes the parts apart: models closed, lists left, requests cancelled; the cache counts it out.
void IFrameContentTeardown(Frame* frame);
void IFrameCacheTeardown(Frame* frame);
void IFrameTextTeardown(Frame* frame);

// The state word went from `before` to `after`.
void IFrameContentOnState(Frame* frame, uint32_t before, uint32_t after);
void IFrameCacheOnState(Frame* frame, uint32_t before, uint32_t after);

// The layout applied the frame's rectangles: its size changed, or only where it lies.
void IFrameContentOnRect(Frame* frame, bool resized, bool moved);

// The content pass and the render-cache pass of a rendered frame, `seconds` after the last one.
void IFrameContentPass(float seconds);
void IFrameCacheRender(float seconds);

// The base class's answer to message 1 (a FrameMsgDrawLayer at `data`): a quad of the layer's
// default colour over the record's rectangle.
void IFrameContentDrawDefault(uint32_t frameId, const void* data);

// Appends the models of `layer` (the backdrop's first for layer 0) to `models`; false when the
// frame has no layer that high.
bool IFrameContentAppendLayer(Frame* frame, uint32_t layer, TArray<HGrModel>* models);

// Sets transform slots 0 and 1 to draw the frame into its clip rectangle, or with `outer` into its
// parent's visible area.
void IFrameApplyProjection(Frame* frame, bool outer);

// Fills `array` with the popups in stacking order (the top last), respectively with the overlays
// in the order they came.
void IFrameCollectPopups(TArray<Frame*>* array);
void IFrameCollectOverlays(TArray<Frame*>* array);

// --- Interface scale (frameuiscale.cpp) ---

// Applies the interface scale again for the last window size and lays every frame out again,
// after the font scale changed.
void IFrameUiRescale();

// Sets the interface size and pixel size for a window of `width` x `height` pixels; publishes
// message 69 when the window size differs from the last one given.
void IFrameUiScaleUpdate(uint32_t width, uint32_t height);

// --- Root and time (framecreate.cpp, frameupdate.cpp) ---

// Creates, respectively destroys, the root frame and with it every frame.
void IFrameRootCreate();
void IFrameRootDestroy();

// Destruction of a created frame and its descendants.
void IFrameDestroy(Frame* frame);

// Registers, respectively removes, the toolkit's handlers on the active event context.
void IFrameRegisterHandlers();
void IFrameUnregisterHandlers();

// Whether the window has a size the interface can be laid out in.
void IFrameSetWindowSizeValid(bool valid);

// --- Screen capture of replayed recordings (framecapture.cpp) ---

// With a "Capture" folder in the working folder, switches `device` to a 640 x 480 display mode and
// makes the capture images; without one, capture stays off.
void IFrameCaptureStart(HGrDevice device);
// Writes the rendered frame's back buffer as the next numbered BMP file of the folder, when
// capture is on; a file that cannot be written is skipped.
void IFrameCaptureFrame();
// Frees the capture images; capture is off afterwards.
void IFrameCaptureStop();

// Smoothing of the time steps: short steps are averaged, and what the smoothed steps leave out is
// carried into the following ones, so that they always add up to the raw steps.
struct FrameSmoothing {
    float average = 0;  // of the short steps
    float carry = 0;
    float smoothed = 0;  // the last step's result
};

// Smooths a step of `raw` seconds.
void IFrameSmooth(FrameSmoothing* smoothing, float raw);

// The time step of `ms` elapsed milliseconds: smoothing, parked ids, message 61.
void IFrameTimeStep(uint32_t ms);

// The toolkit's handler of the input-method state event: the device's settings for input methods
// that draw their own windows, the keyboard part's turn, then message 62 when the state changed.
void IFrameOnImeState(const EventHdr* hdr, const void* data);

// --- Drawing order (frcache.cpp) ---

// Every drawable frame in drawing order, the front last, the draw list rebuilt first when it is
// invalid. The array lives until the draw list is next invalidated.
Frame* const* IFrameCacheDrawList(uint32_t* count);

// The frame's draw depth in that order, the draw list rebuilt first when it is invalid; frames
// drawn later have larger depths, -1 when not drawn.
int32_t IFrameCacheDrawDepth(const Frame* frame);

// --- Keys (frkey.cpp, framekeyremap.cpp) ---

// The key value a press of physical key `key` also counts as; keys from KEYS on stay.
uint32_t IFrameKeyRemap(uint32_t key);

// A modal frame joins the modal stack and takes the focus away, once its chain is built.
void IFrameKeyOnCreate(Frame* frame);

// The frame's state became `state`, the bits of `changed` changed.
void IFrameKeyOnState(Frame* frame, uint32_t state, uint32_t changed);

// Gives up the frame's focus, modal level, registrations and held keys.
void IFrameKeyTeardown(Frame* frame);

// Routes a key down, respectively up, as the keyboard's events do; answers whether it was handled.
uint32_t IFrameKeyDown(const FrameMsgKey& key);
void IFrameKeyUp(const FrameMsgKey& key);

// The input-method state word as its last state event left it.
uint32_t IFrameKeyImeState();

// The keyboard part's handler of the input-method state event.
void IFrameKeyOnImeState(const EventHdr* hdr, const void* data);

// Handlers of the keyboard and input-method events.
void IFrameOnChar(const EventHdr* hdr, const void* data);
void IFrameOnImeCandidatesChanged(const EventHdr* hdr, const void* data);
void IFrameOnImeCandidatesClosed(const EventHdr* hdr, const void* data);
void IFrameOnImeCandidatesOpened(const EventHdr* hdr, const void* data);
void IFrameOnImeChar(const EventHdr* hdr, const void* data);
void IFrameOnImeReading(const EventHdr* hdr, const void* data);
void IFrameOnImeReadingClosed(const EventHdr* hdr, const void* data);
void IFrameOnImeSelection(const EventHdr* hdr, const void* data);
void IFrameOnImeComposition(const EventHdr* hdr, const void* data);
void IFrameOnKeyDown(const EventHdr* hdr, const void* data);
void IFrameOnKeyUp(const EventHdr* hdr, const void* data);

// --- Mouse (frmouse.cpp) ---

void IFrameMouseOnCreate(Frame* frame);
void IFrameMouseOnState(Frame* frame, uint32_t state, uint32_t changed);
void IFrameMouseTeardown(Frame* frame);

// Escape cancels a drag or closes the ephemeral frame; true when it did either.
bool IFrameMouseEscape(uint32_t key);

// Looks for the frame under the mouse again at the next rendered frame.
void IFrameMouseReevaluate();

// Once per rendered frame: the frame under the mouse again, when the tree changed.
void IFrameMouseFrameStep();

// While suspended (gamepad mode) the frame under the mouse is not looked for.
void IFrameMouseSuspend(bool suspend);

// The frame under the mouse, or null.
Frame* IFrameMouseOver();

// The last mouse position in root coordinates.
Vec2 IFrameMousePoint();

// A screen point in the frame's message coordinates (client origin, or -1..1 for unit frames).
Vec2 IFrameMouseToFrame(const Frame* frame, Vec2 point);

// Handlers of the mouse events.
void IFrameOnButtonDown(const EventHdr* hdr, const void* data);
void IFrameOnButtonUp(const EventHdr* hdr, const void* data);
void IFrameOnMouseMove(const EventHdr* hdr, const void* data);
void IFrameOnMouseLookMove(const EventHdr* hdr, const void* data);
void IFrameOnWheel(const EventHdr* hdr, const void* data);
void IFrameOnMouseLeave(const EventHdr* hdr, const void* data);

// --- Gamepad (frgamepad.cpp) ---

// Enters or leaves gamepad mode; nothing when the mode does not change.
void IFrameGamepadSetMode(bool on);
bool IFrameGamepadMode();
Frame* IFrameGamepadFocus();
void IFrameGamepadOnState(Frame* frame, uint32_t state, uint32_t changed);
void IFrameGamepadTeardown(Frame* frame);

void IFrameOnGamepadAdded(const EventHdr* hdr, const void* data);
void IFrameOnGamepadRemoved(const EventHdr* hdr, const void* data);
void IFrameOnGamepadAxes(const EventHdr* hdr, const void* data);
void IFrameOnGamepadDown(const EventHdr* hdr, const void* data);
void IFrameOnGamepadUp(const EventHdr* hdr, const void* data);

// --- Non-client areas (frnonclient.cpp) ---

void IFrameNonclientButtonDown(Frame* frame, const EventMouse& event, uint32_t part);
void IFrameNonclientMove(Frame* frame, const EventMouse& event, uint32_t part);
void IFrameNonclientButtonUp(Frame* frame, const EventMouse& event, uint32_t part);
void IFrameNonclientLeave(Frame* frame);
void IFrameNonclientTeardown(Frame* frame);

// --- Timers and tooltips (frtimer.cpp, frtooltip.cpp) ---

// Advances every frame timer by `seconds`, firing those that are due (message 55).
void IFrameTimersTick(float seconds);
void IFrameTimersTeardown(Frame* frame);

// The frame pointed at (null: none) shows its tooltip; the last one's goes.
void IFrameTooltipHover(Frame* frame);
void IFrameTooltipTeardown(Frame* frame);

// --- Cursors (frcursor.cpp) ---

// A new frame's cursor part; the first one builds the system cursors.
void IFrameCursorInit(Frame* frame);

// The frame under the mouse changed (null: none applies).
void IFrameCursorActivate(Frame* frame);

// The mouse moved to `point` (root coordinates): the software cursor and the drag frame follow.
void IFrameCursorMoved(Vec2 point);

// Once per rendered frame: the hardware cursor takes a changed cursor image, and after the
// interface the software cursor is drawn.
void IFrameCursorUpdateHardware();
void IFrameCursorDrawSoftware();

// The window changed size: the software cursor is made again at the new pixel size.
void IFrameCursorWindowSized();

// The frame's cursor part goes; the last one frees the system cursors and the art cache.
void IFrameCursorTeardown(Frame* frame);

// --- Forms (frform.cpp) ---

// The designed size of the frame's form, (0, 0) without one.
Vec2 IFrameFormDesignedSize(const Frame* frame);

// The default size of a bound child, (0, 0) when it is not bound.
Vec2 IFrameFormDefSize(const Frame* frame);

// Whether the frame is bound to a form control; then the size the control gives it for its
// parent's current size, 0 on a side the frame sizes itself.
bool IFrameFormSize(const Frame* frame, Vec2* size);

// The lower left corner the control gives a bound frame of `size`, relative to the parent's client
// origin.
Vec2 IFrameFormOffset(const Frame* frame, Vec2 size);

// The frame of `frameId`, which must not be 0; asserts on a frame that does not exist.
Frame* IFrameChecked(uint32_t frameId);

// Child codes of the two popups the toolkit keeps above every other one.
const uint32_t FRAME_CODE_TOOLTIP = uint32_t(-1);
const uint32_t FRAME_CODE_DRAG = uint32_t(-2);
