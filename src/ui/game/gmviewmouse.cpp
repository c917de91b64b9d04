// The mouse and gamepad input of gmviewinput.h: clicks on the world select, walk or turn the
// camera; the wheel zooms; the sticks walk and turn.
#include "base/os/win32/oskeys.h"
#include "client/agentview/avapi.h"
#include "client/cinematic/cinematiccli.h"
#include "client/mission/missioncli.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmint.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmwalk.h"

namespace {

const uint32_t PICK_OBSERVER = 0x40026DB;
const uint32_t PICK_PLAYER = 0x60026DB;
const uint32_t PICK_CHARACTERS = 219;
// The map where a click on the ground does not walk.
const uint32_t MAP_NO_CLICK_TO_MOVE = 467;
const uint32_t BUTTON_MIDDLE = 1;
const uint32_t BUTTON_RIGHT = 2;
const uint32_t MODS_FOLLOW_AGENT = KEY_MOD_ALT | KEY_MOD_CTRL | KEY_MOD_SHIFT;
const float WHEEL_STEP = 120;

// Gates button presses and the wheel. Releases are not held back by it, so a walk or look begun
// before the world map opened can still end.
bool Blocked() {
    return (IGmViewGet()->flags & GM_VIEW_WORLD_MAP_OPEN) || CinematicCliIsRunning();
}

bool ClickMayWalk() {
    const uint32_t flags = IGmViewGet()->flags;
    return IGmIsPlayer() && !(flags & (GM_VIEW_NO_CLICK_TO_MOVE | GM_VIEW_ACTIONS_SUPPRESSED)) &&
           MissionCliGetMapId() != MAP_NO_CLICK_TO_MOVE;
}

bool ButtonHeld(uint32_t buttons, uint32_t button) {
    // Bit n stands for button n: middle is 0x2, right is 0x4, and both together are 0x6.
    return (buttons & (1u << button)) != 0;
}

void ClickWorld(uint32_t view, const FrameMsgMouse& mouse) {
    // Done before the pick, so a click on empty ground also ends the interaction and drops the
    // keyboard focus.
    GmDialogCloseInteraction(view);
    FrameSetFocus(0);
    // Comparing with the whole mask demands all three modifiers; Ctrl and Shift alone fall through
    // to an ordinary click. The branch returns even when no agent was hit, so the chord never
    // selects or walks.
    if (MissionCliIsPrivileged() && (mouse.modifiers & MODS_FOLLOW_AGENT) == MODS_FOLLOW_AGENT) {
        if (AgentId agent = AvPickAgent(PICK_CHARACTERS, mouse.x, mouse.y))
            GmCamSetAgent(agent);
        return;
    }
    const AgentId agent = AvPickAgent(IGmIsPlayer() ? PICK_PLAYER : PICK_OBSERVER, mouse.x, mouse.y);
    if (agent) {
        GmSelectMsg select = {GM_SELECT_DUE_TO_CLICK | (mouse.doubleClick ? GM_SELECT_DBL_CLICK : 0), agent};
        FrameBroadcast(UI_MSG_SELECT_AGENT, &select, 0);
        return;
    }
    // Reached only when the pick found no agent, so a click on an agent never also sends the
    // character to the ground beneath it.
    if (ClickMayWalk()) {
        GmCamNoteWorldClick();
        GmWalkClickToMove({mouse.x, mouse.y});
    }
}

// Mouse look follows the middle or the right button while the other is not held; the button keeps
// the mouse, so that its moves turn the camera and its release ends the look wherever it goes.
void MouseLook(uint32_t button, uint32_t buttons, bool on) {
    const uint32_t other = button == BUTTON_RIGHT ? BUTTON_MIDDLE : BUTTON_RIGHT;
    // Only a press is turned away here. With right already held, pressing middle leaves the
    // running look and its capture as they are.
    if (on && ButtonHeld(buttons, other))
        return;
    GmCamSetMode(GM_CAM_MODE_MOUSE_LOOK, on);
    // The mode is set in either case, but the mouse is captured only while the button is still
    // reported down.
    if (on && FrameIsButtonDown(button))
        FrameBeginMouseLook(button);
}

}  // namespace

void GmViewMouseDown(uint32_t view, const FrameMsgMouse& mouse) {
    if (Blocked())
        return;
    if (mouse.button == GM_MOUSE_BUTTON_LEFT) {
        // Equality, not a bit test: the left button must be the only one held. Left pressed while
        // right is down has two bits set and goes to the walking branch, as does a press that is
        // not directly over the view.
        if (mouse.buttonState == 1u << GM_MOUSE_BUTTON_LEFT && mouse.over) {
            ClickWorld(view, mouse);
        } else if (IGmIsPlayer()) {
            GmDialogCloseInteraction(view);
            GmWalkLeftDownWorld();
        }
    } else {
        MouseLook(mouse.button, mouse.buttonState, true);
    }
    // Walking sees the full button mask after every press, whichever button it was, because
    // combinations matter as well as single buttons.
    if (IGmIsPlayer())
        GmWalkMouseButtons(mouse.buttonState, true);
}

void GmViewMouseUp(uint32_t, const FrameMsgMouse& mouse) {
    if (mouse.button != GM_MOUSE_BUTTON_LEFT)
        MouseLook(mouse.button, mouse.buttonState, false);
    if (!IGmIsPlayer())
        return;
    if (mouse.button == GM_MOUSE_BUTTON_LEFT)
        GmWalkLeftUp();
    GmWalkMouseButtons(mouse.buttonState, false);
}

void IGmViewNoteMousePoint(Vec2 point) {
    GmViewState* state = IGmViewGet();
    // A repeated message at the same point raises no flag, so a resting mouse does not ask for a
    // new pick.
    if (point.x != state->mousePoint.x || point.y != state->mousePoint.y) {
        state->flags |= GM_VIEW_MOUSE_MOVED;
        state->mousePoint = point;
    }
}

void GmViewMouseMove(uint32_t, const FrameMsgMouse& mouse) {
    const Vec2 point = {mouse.x, mouse.y};
    IGmViewNoteMousePoint(point);
    IGmViewSetFlag(GM_VIEW_MOUSE_OVER, mouse.over);
    // An ordinary move means that no drag is over the view, so the flag a drag may have left is
    // cleared.
    IGmViewSetFlag(GM_VIEW_DRAG_OVER, false);
    if (IGmIsPlayer())
        GmWalkMouseMove(point);
}

// The coordinates go to the camera alone and the stored mouse point stays untouched, so turning
// the view does not count as moving the pointer.
void GmViewMouseLook(uint32_t, const FrameMsgMouse& mouse) {
    GmCamRotate(mouse.buttonState, mouse.x, mouse.y);
}

void GmViewWheel(uint32_t, const FrameMsgMouse& mouse) {
    // For the wheel, the button field carries a signed distance. It must become int32_t before
    // float, or a turn of -120 would read as over four billion. The result is cut towards zero:
    // 120 gives 1, -240 gives -2, and 60 gives 0.
    if (!Blocked())
        GmCamZoom(int32_t(float(int32_t(mouse.button)) / WHEEL_STEP));
}

// Values are passed on unfiltered, zeros of a centred stick included, so that the camera and the
// walk both learn of its return.
void GmViewPadAxes(uint32_t, const FrameMsgGamepadAxes& axes) {
    GmCamSetRotateRate(axes.rightX, axes.rightY);
    GmWalkSetStick({axes.leftX, axes.leftY});
}
