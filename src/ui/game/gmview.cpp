// The in-game view of gmview.h: its procedure, the per-frame messages, the hide masks and the
// removal of children by code.
#include "ui/game/gmview.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/random.h"
#include "client/agentview/avmanager.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/event/event.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grdevice.h"
#include "ui/game/agenttext/atbase.h"
#include "ui/game/dialog/gmperson.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmroute.h"
#include "ui/game/gmviewhudnotify.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmviewitemmove.h"
#include "ui/game/gmviewsalvage.h"
#include "ui/game/gmviewstartmenu.h"
#include "ui/game/gmwalk.h"
#include "ui/uiapi.h"
#include "ui/uiforms.h"
#include "ui/uiroot.h"

namespace {

// The ranges a cut-scene and the world map cover.
const uint32_t CINEMATIC_FIRST = 10;
const uint32_t CINEMATIC_LAST = 133;
const uint32_t WORLD_MAP_FIRST = 11;
const uint32_t WORLD_MAP_LAST = 131;

// The score summary stands this far below the top, 100 more while the opening cut-scene is awaited.
const float SCORE_SUMMARY_TOP = 95.0f;
const float SCORE_SUMMARY_CINEMATIC_DROP = 100.0f;
const float SCORE_SUMMARY_WIDTH_SHARE = 0.4f;

// The client modules' UI messages begin here; below are the frame toolkit's own.
const uint32_t UI_MSG_FIRST = 0x10000000;

// The error popup: shown a while, then it fades out and goes.
const uint32_t TIMER_ERROR = 0;
const float ERROR_SHOWN_SECONDS = 1.5f;
const float ERROR_FADE_SECONDS = 1.5f;
const uint32_t ERROR_STYLE = 0x24020;
const int32_t ERROR_DEPTH = 1;
const int32_t ERROR_FONT = 8;
const uint32_t ERROR_TEXT_STYLE = 8;
const uint32_t ERROR_COLOR = 0xFFFC423B;
const uint32_t ERROR_SOUND = 230194;

// The order matters: GmCamUpdate moves the eye and target inside the shared view state, and the
// view's camera and the agent views are then given those new values. The texts over agents and the
// person update follow once the camera is set.
void OnUpdate(uint32_t view, const FrameMsgUpdate& update) {
    UiRunFrameServices(update.smoothed);
    GmViewState* state = IGmViewGet();
    float fov = state->fov;
    GmCamUpdate(update.smoothed, &state->eye, &state->target, &fov);
    GmViewApplyCamera(view, state->eye, state->target, fov);
    AvSetCamera(state->eye, state->target);
    AtAvoidUpdate();
    PersonUpdate(update.smoothed);
    // Replay checks that the recorded run drew the same random numbers.
    EventWake* wake = static_cast<EventWake*>(update.wake);
    wake->check1 = RandomGet();
    wake->check2 = 0;
}

// Walking is advanced before the agent views, and not at all for an observer. Mission progress
// takes the raw frame time, while the other steps take the smoothed one.
void OnTime(const FrameMsgTime& time) {
    if (!MissionCliIsObserver())
        GmWalkUpdate(time.smoothed);
    AvUpdate(time.smoothed);
    MissionCliProgressAdvance(time.raw);
    GmViewState* state = IGmViewGet();
    // Counts down by the frame time and stops at 0: with 0.25 left, a frame of 0.5 gives 0, not
    // -0.25.
    state->selectFails = std::max(state->selectFails - time.smoothed, 0.0f);
}

void ViewOnLayout(uint32_t view, const FrameMsgLayout& layout) {
    GmViewState* state = IGmViewGet();
    // The score summary is placed by hand and only while it exists. In a client area of 800 by 600
    // it is measured with a width of 320 and gets the vertical position 505, or 405 while the
    // cut-scene is awaited; a measured width of 300 puts it at 250 from the left, which centers
    // it.
    if (uint32_t summary = FrameGetChild(view, GM_VIEW_CHILD_SCORE_SUMMARY)) {
        float bottom = layout.clientHeight - SCORE_SUMMARY_TOP;
        if (state->flags & GM_VIEW_WAIT_CINEMATIC)
            bottom -= SCORE_SUMMARY_CINEMATIC_DROP;
        Vec2 size;
        FrameMeasure(&size, summary, {SCORE_SUMMARY_WIDTH_SHARE * layout.clientWidth, layout.clientHeight});
        FrameSetSize(summary, size);
        FrameSetPosition(summary, {(layout.clientWidth - size.x) / 2, bottom});
    }
    // The mode is asked for only when a default device exists; without one the windowed form is
    // used. The choice is made anew at each layout.
    const bool fullScreen = GrDeviceHasDefault() && GrDeviceGetMode(nullptr) == GR_MODE_FULLSCREEN;
    FrameLoadForm(view, fullScreen ? UI_FORM_GM_VIEW_FULL_SCREEN : UI_FORM_GM_VIEW_WINDOWED);
    // GmViewGetSize returns this copy, so between layouts its callers get the size of the last
    // one.
    state->size = {layout.clientWidth, layout.clientHeight};
}

void ViewOnTimer(uint32_t view, const FrameMsgTimer& timer) {
    if (timer.code == GM_VIEW_TIMER_WORLD_MAP)
        IGmViewWorldMapOpened(view);
    if (timer.code != TIMER_ERROR)
        return;
    // The timer belongs to the view, not to the popup, so the popup is looked up by its code and
    // has to exist when the timer fires.
    const uint32_t error = FrameGetChild(view, GM_VIEW_CHILD_ERROR);
    ASSERT_MSG(error, "error");
    // The fade destroys the popup at its end. With 1.5 seconds shown in full and 1.5 seconds of
    // fading, an error is on screen for about 3 seconds.
    FrameFadeOpacity(error, 1, 0, ERROR_FADE_SECONDS, FRAME_FADE_DESTROY);
}

// The camera of the last frame, before every message: whatever a handler maps from the screen
// to the world sees this frame's camera.
void ReapplyCamera(uint32_t view) {
    const GmViewState* state = IGmViewGet();
    const Vec3& eye = state->eye;
    const Vec3& target = state->target;
    // When eye and target are the same point there is no direction to look in, so the camera is
    // left as it is.
    if (eye.x != target.x || eye.y != target.y || eye.z != target.z)
        GmViewApplyCamera(view, eye, target, state->fov);
}

// The messages the view takes; whether it took `msgId`.
bool ViewHandle(uint32_t view, uint32_t msgId, void* data, void* result) {
    // True means the message ends here: GmViewProc then returns 0 and the default procedure does
    // not see it. The cases that break all count as taken; a notify or a client UI message is
    // taken only if one of its handlers says so.
    switch (msgId) {
    case FRAME_MSG_BASE_QUERY: *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_UNIT_COORDS; break;
    // The create parameter is a number carried in a pointer-sized word, not an address, so it is
    // cast and never dereferenced.
    case FRAME_MSG_CREATE: IGmViewCreate(view, uint32_t(uintptr_t(*static_cast<void* const*>(data)))); break;
    case FRAME_MSG_DESTROY: IGmViewDestroy(view); break;
    case FRAME_MSG_GAMEPAD_AXES: GmViewPadAxes(view, *static_cast<const FrameMsgGamepadAxes*>(data)); break;
    case FRAME_MSG_MOUSE_DOWN: GmViewMouseDown(view, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_UP: GmViewMouseUp(view, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_MOVE: GmViewMouseMove(view, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_LOOK: GmViewMouseLook(view, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_WHEEL: GmViewWheel(view, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_DROP_QUERY: GmViewDragQuery(view, *static_cast<const FrameMsgDropTarget*>(data)); break;
    case FRAME_MSG_DROP: GmViewDrop(view, *static_cast<const FrameMsgDropTarget*>(data)); break;
    case FRAME_MSG_VIEWPORT_RENDER: GmViewComposeWorld(); break;
    case FRAME_MSG_TIMER:
        ViewOnTimer(view, *static_cast<const FrameMsgTimer*>(data));
        break;
    case FRAME_MSG_LAYOUT:
        ViewOnLayout(view, *static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_UPDATE: OnUpdate(view, *static_cast<const FrameMsgUpdate*>(data)); break;
    case FRAME_MSG_TIME: OnTime(*static_cast<const FrameMsgTime*>(data)); break;
    case FRAME_MSG_KEY_REMAP: GmDialogRefreshKeys(view); break;
    case FRAME_MSG_RENDER: GmViewRender(view, *static_cast<const float*>(data)); break;
    case FRAME_MSG_NOTIFY: {
        auto* notify = static_cast<FrameNotifyRecord*>(data);
        // The handlers are asked in this order and the first that returns true ends the chain, so
        // a handler placed earlier can keep a notify from the later ones. If all decline, it goes
        // to the default procedure.
        return GmViewDropNotify(*notify) || GmViewSalvageNotify(*notify) || GmViewItemSplitNotify(*notify) ||
               GmViewStartMenuNotify(view, *notify) || GmViewHudNotify(view, *notify) || GmDialogNotify(view, notify) ||
               IGmViewPartyNotify(view, notify) || IGmViewWorldMapNotify(view, *notify);
    }
    // A broadcast's value word comes as the result.
    default: return msgId >= UI_MSG_FIRST && GmViewRouteUiMessage(view, msgId, data, uintptr_t(result));
    }
    return true;
}

}  // namespace

// Keys and other messages report differently: a key the view takes returns 1, another message it
// takes returns 0, and whatever is left returns what FrameDefProc gives.
uint32_t GmViewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t view = hdr->frameId;
    if (view)
        ReapplyCamera(view);
    switch (hdr->msgId) {
    case FRAME_MSG_KEY_DOWN:
        if (GmViewKeyDown(view, *static_cast<const FrameMsgKey*>(data)))
            return 1;
        break;
    case FRAME_MSG_KEY_UP:
        if (GmViewKeyUp(view, *static_cast<const FrameMsgKey*>(data)))
            return 1;
        break;
    default:
        if (ViewHandle(view, hdr->msgId, data, result))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}

// One error popup exists at a time. The old one, even if it is already fading, is destroyed before
// the new one is created under the same child code, so a lookup by that code finds the new popup.
void IGmViewShowError(uint32_t view, const wchar_t* text) {
    if (uint32_t shown = FrameGetChild(view, GM_VIEW_CHILD_ERROR))
        FrameDestroy(shown);
    const uint32_t error = FrameCreate(view, ERROR_STYLE, GM_VIEW_CHILD_ERROR, CtlTextProc, nullptr, L"TxtError");
    CtlTextSetCodedText(error, text);
    FrameSetDepth(error, ERROR_DEPTH);
    FrameSetTextStyle(error, ERROR_FONT);
    CtlTextSetTextStyle(error, ERROR_TEXT_STYLE);
    CtlTextSetColor(error, ERROR_COLOR);
    FrameSetTimer(view, TIMER_ERROR, ERROR_SHOWN_SECONDS);
    UiPlaySound(ERROR_SOUND, false);
    FrameLoadForm(view, UI_FORM_GM_VIEW_POPUP);
}

Vec2 GmViewGetSize() {
    return IGmViewGet()->size;
}

// The reasons to hide are kept apart, so ending one does not undo another. The world map (2) sets
// bit value 4 and a cut-scene (1) bit value 2; with both the mask is 6, and when the cut-scene
// ends it is 4, so the child stays hidden.
bool GmViewSetHidden(uint32_t view, uint32_t controlCode, bool visible, uint32_t showType) {
    ASSERT_MSG(controlCode < CONTROL_DIRECTLY_MAPPED_TERM, "controlCode < CONTROL_DIRECTLY_MAPPED_TERM");
    ASSERT_MSG(showType < SHOW_TYPES, "showType < SHOW_TYPES");
    uint8_t& mask = IGmViewGet()->hideMasks[controlCode];
    const uint8_t bit = uint8_t(1u << showType);
    mask = visible ? uint8_t(mask & ~bit) : uint8_t(mask | bit);
    // The mask is already changed at this point, so a code without a child keeps its hide state
    // although the function returns false.
    const uint32_t child = FrameGetChild(view, controlCode);
    if (!child)
        return false;
    FrameShow(child, mask == 0);
    return true;
}

void GmViewSetHiddenRange(uint32_t view, uint32_t showType, bool visible) {
    uint32_t first = 0;
    uint32_t last = 0;
    switch (showType) {
    case GM_VIEW_SHOW_CINEMATIC:
        first = CINEMATIC_FIRST;
        last = CINEMATIC_LAST;
        break;
    case GM_VIEW_SHOW_WORLD_MAP:
        first = WORLD_MAP_FIRST;
        last = WORLD_MAP_LAST;
        break;
    default: ASSERT_NO_SWITCH_CASE(showType);
    }
    // Both ends are included. The highest code, 133, is the last one below
    // CONTROL_DIRECTLY_MAPPED_TERM, as GmViewSetHidden demands; a wider range would fail its
    // assertion.
    for (uint32_t code = first; code <= last; ++code)
        GmViewSetHidden(view, code, visible, showType);
    // What follows is for observers only and reads the party window's mask after the loop, so it
    // sees the change just made.
    if (!MissionCliIsObserver())
        return;
    // The observers' extra party windows follow the party window.
    const bool shown = IGmViewGet()->hideMasks[GM_VIEW_CHILD_PARTY] == 0;
    // The extra windows share one child code, so all children are walked and compared instead of
    // looking up a single child by code.
    for (uint32_t child = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(view, FRAME_REL_NEXT_SIBLING, child)) {
        if (FrameGetChildCode(child) == CONTROL_PARTY_SPAWNED)
            FrameShow(child, shown);
    }
}

// Destroys each direct child with this code, not just the first; with no match nothing happens.
void IGmViewDestroyChildren(uint32_t view, uint32_t code) {
    uint32_t child = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0);
    while (child) {
        // The next sibling is fetched first, because a destroyed child can no longer be asked for
        // it.
        const uint32_t next = FrameGetRelative(view, FRAME_REL_NEXT_SIBLING, child);
        if (FrameGetChildCode(child) == code)
            FrameDestroy(child);
        child = next;
    }
}
