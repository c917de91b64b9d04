// The interim input of gmviewinputinterim.h.
#include "ui/game/gmviewinputinterim.h"

#include "agentview/avapi.h"
#include "cinematic/cinematiccli.h"
#include "mission/missioncli.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmwalk.h"

namespace {

// Turns the view's key, mouse and stick messages into calls of the walking code. Presses are
// filtered by cinematic, observer and camera state, while releases pass with fewer checks. Mouse
// moves also update the pointer position and flags in the shared view state, which the click test
// reads for its own flags.
const uint32_t CLICK_PICK_MASK = 0x60026DB;
// The map where a click on the ground does not walk.
const uint32_t MAP_NO_CLICK_TO_MOVE = 467;
const uint32_t BUTTON_LEFT = 0;

bool IsPlayer() {
    return !MissionCliIsObserver();
}

bool ClickMayWalk() {
    const uint32_t flags = IGmViewGet()->flags;
    return IsPlayer() && !(flags & (GM_VIEW_NO_CLICK_TO_MOVE | GM_VIEW_ACTIONS_SUPPRESSED)) &&
           MissionCliGetMapId() != MAP_NO_CLICK_TO_MOVE;
}

}  // namespace

void GmViewRegisterKeys(uint32_t view) {
    if (IsPlayer())
        GmWalkRegisterKeys(view);
}

bool GmViewKeyDown(uint32_t, const FrameMsgKey& key) {
    // A running cinematic or the free camera leaves the key untaken, so the caller sees false.
    if (CinematicCliIsRunning() || !IsPlayer() || GmCamIsModeSet(GM_CAM_MODE_FREE))
        return false;
    bool handled;
    GmWalkKeyDown(key.key, &handled);
    return handled;
}

bool GmViewKeyUp(uint32_t, const FrameMsgKey& key) {
    bool handled = false;
    // Unlike a press, a release still goes through during a cinematic or with the free camera on,
    // so a key held when either began can end its walking.
    if (IsPlayer())
        GmWalkKeyUp(key.key, &handled);
    return handled;
}

void GmViewMouseDown(uint32_t, const FrameMsgMouse& mouse) {
    if (CinematicCliIsRunning())
        return;
    if (mouse.button == BUTTON_LEFT) {
        const Vec2 point = {mouse.x, mouse.y};
        // The state must equal 1, the left button alone; a second button held, or a pointer not
        // over the view, takes the else branch.
        if (mouse.buttonState == 1u << BUTTON_LEFT && mouse.over) {
            // An agent under the pointer that matches the mask stops the click from walking.
            if (ClickMayWalk() && !AvPickAgent(CLICK_PICK_MASK, point.x, point.y)) {
                GmCamNoteWorldClick();
                GmWalkClickToMove(point);
            }
        } else if (IsPlayer()) {
            GmWalkLeftDownWorld();
        }
    }
    if (IsPlayer())
        GmWalkMouseButtons(mouse.buttonState, true);
}

void GmViewMouseUp(uint32_t, const FrameMsgMouse& mouse) {
    if (!IsPlayer())
        return;
    if (mouse.button == BUTTON_LEFT)
        GmWalkLeftUp();
    GmWalkMouseButtons(mouse.buttonState, false);
}

void GmViewMouseMove(uint32_t, const FrameMsgMouse& mouse) {
    GmViewState* state = IGmViewGet();
    const Vec2 point = {mouse.x, mouse.y};
    // An unchanged position does not set the moved flag; nothing here clears it.
    if (point.x != state->mousePoint.x || point.y != state->mousePoint.y) {
        state->flags |= GM_VIEW_MOUSE_MOVED;
        state->mousePoint = point;
    }
    state->flags = mouse.over ? state->flags | GM_VIEW_MOUSE_OVER : state->flags & ~GM_VIEW_MOUSE_OVER;
    state->flags &= ~GM_VIEW_DRAG_OVER;
    if (IsPlayer())
        GmWalkMouseMove(point);
}

void GmViewPadAxes(uint32_t, const FrameMsgGamepadAxes& axes) {
    GmWalkSetStick({axes.leftX, axes.leftY});
}
