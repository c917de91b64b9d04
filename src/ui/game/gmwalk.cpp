// The walking controller of gmwalk.h: its state and what the input does to it. The per-frame
// requests are gmwalkupdate.cpp's.
#include "ui/game/gmwalk.h"

#include "agentview/avapi.h"
#include "base/rtl/assertion.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmwalkint.h"

namespace {

// A second tap within this time is a double tap.
const float TAP_SECONDS = 0.2f;

GmWalkState s_state;

struct KeyHeld {
    uint32_t key;
    GmWalkHeld held;
};

// The keys of a pair: releasing one gives the other back when it is still held down.
const KeyHeld PAIRS[][2] = {
    {{GM_WALK_KEY_STRAFE_LEFT, GM_WALK_HELD_STRAFE_LEFT}, {GM_WALK_KEY_STRAFE_RIGHT, GM_WALK_HELD_STRAFE_RIGHT}},
    {{GM_WALK_KEY_TURN_LEFT, GM_WALK_HELD_TURN_LEFT}, {GM_WALK_KEY_TURN_RIGHT, GM_WALK_HELD_TURN_RIGHT}},
    {{GM_WALK_KEY_BACKWARD, GM_WALK_HELD_BACKWARD}, {GM_WALK_KEY_FORWARD, GM_WALK_HELD_FORWARD}},
};

const uint32_t WALK_KEYS[] = {GM_WALK_KEY_STRAFE_LEFT, GM_WALK_KEY_STRAFE_RIGHT, GM_WALK_KEY_TURN_LEFT,
                              GM_WALK_KEY_TURN_RIGHT, GM_WALK_KEY_BACKWARD,     GM_WALK_KEY_FORWARD,
                              GM_WALK_KEY_TURN_AROUND, GM_WALK_KEY_AUTO_RUN};

bool DoubleTap() {
    return s_state.options & GM_WALK_OPTION_DOUBLE_TAP;
}

void OnTapTimer(const EventHdr*, const void* data) {
    const auto* timer = static_cast<const EventTimerData*>(data);
    ASSERT_MSG(timer->param < KEYSTATES, "evt.code < KEYSTATES");
    if (DoubleTap())
        s_state.pendingTap[timer->param] = false;
}

void StartTap(GmWalkHeld slot) {
    s_state.pendingTap[slot] = true;
    EventSetTimer(TAP_SECONDS, OnTapTimer, slot);
}

void CancelTap(GmWalkHeld slot) {
    s_state.pendingTap[slot] = false;
    EventKillTimer(OnTapTimer, slot);
}

void TurnAround() {
    CancelTap(GM_WALK_HELD_BACKWARD);
    if (s_state.mouseBits)
        return;
    s_state.turnAround = true;
    s_state.turnAroundTime = IGmWalkNow();
}

void PressForward() {
    bool& pending = s_state.pendingTap[GM_WALK_HELD_FORWARD];
    if (DoubleTap() && pending) {
        CancelTap(GM_WALK_HELD_FORWARD);
        s_state.held[GM_WALK_HELD_AUTO_RUN] = true;
        s_state.held[GM_WALK_HELD_FORWARD] = false;
    } else {
        if (DoubleTap())
            StartTap(GM_WALK_HELD_FORWARD);
        s_state.held[GM_WALK_HELD_FORWARD] = true;
        s_state.held[GM_WALK_HELD_AUTO_RUN] = false;
    }
    s_state.held[GM_WALK_HELD_BACKWARD] = false;
}

void PressBackward() {
    if (DoubleTap()) {
        if (s_state.pendingTap[GM_WALK_HELD_BACKWARD]) {
            TurnAround();
            return;
        }
        StartTap(GM_WALK_HELD_BACKWARD);
    }
    s_state.held[GM_WALK_HELD_BACKWARD] = true;
    s_state.held[GM_WALK_HELD_AUTO_RUN] = false;
    s_state.held[GM_WALK_HELD_FORWARD] = false;
}

void PressOneOf(GmWalkHeld on, GmWalkHeld off) {
    s_state.held[on] = true;
    s_state.held[off] = false;
}

// Whether a key that the key map binds to control key `key` is held down. The system is asked
// through the keys' events: its own query knows only a few keys, and the player binds any.
bool PhysicallyHeld(uint32_t key) {
    uint32_t index = 0;
    for (uint32_t osKey; FrameKeyEnum(key, &index, &osKey);) {
        if (FrameIsKeyDown(osKey))
            return true;
    }
    return false;
}

// Walking ends facing where the camera looks.
void EndMouseWalking() {
    Vec2 heading;
    if (IGmWalkCameraHeading(&heading))
        IGmWalkSetFacing(heading);
    IGmWalkSetCameraMode(&s_state.mouseWalking, GM_CAM_MODE_MOUSE_WALK, false);
    IGmWalkStopMove();
}

}  // namespace

GmWalkState* IGmWalkGet() {
    return &s_state;
}

void GmWalkReset() {
    for (uint32_t slot = 0; slot < KEYSTATES; ++slot) {
        if (s_state.pendingTap[slot])
            CancelTap(GmWalkHeld(slot));
    }
    IGmWalkSetCameraMode(&s_state.turnAroundCamera, GM_CAM_MODE_TURN_AROUND, false);
    IGmWalkSetCameraMode(&s_state.mouseWalking, GM_CAM_MODE_MOUSE_WALK, false);
    IGmWalkSetCameraMode(&s_state.padWalking, GM_CAM_MODE_PAD_WALK, false);
    const uint32_t options = s_state.options;
    const uint32_t player = s_state.player;
    s_state = GmWalkState();
    s_state.options = options;
    s_state.player = player;
    s_state.lastDestination = {AGENT_INVALID_POSITION, 0, 0};
}

void GmWalkClear() {
    GmWalkReset();
    s_state.options = 0;
    s_state.player = 0;
}

void GmWalkSetPlayer(uint32_t playerId) {
    GmWalkReset();
    s_state.player = playerId;
}

void GmWalkSetDoubleTap(uint32_t on) {
    if (on) {
        s_state.options |= GM_WALK_OPTION_DOUBLE_TAP;
        return;
    }
    s_state.options &= ~GM_WALK_OPTION_DOUBLE_TAP;
    for (uint32_t slot = 0; slot < KEYSTATES; ++slot)
        CancelTap(GmWalkHeld(slot));
}

void GmWalkRegisterKeys(uint32_t frame) {
    for (uint32_t key : WALK_KEYS)
        FrameRegisterKey(frame, key, FRAME_KEY_ANY_MODIFIERS);
}

void GmWalkKeyDown(uint32_t key, bool* handled) {
    *handled = true;
    switch (key) {
    case GM_WALK_KEY_STRAFE_LEFT: PressOneOf(GM_WALK_HELD_STRAFE_LEFT, GM_WALK_HELD_STRAFE_RIGHT); break;
    case GM_WALK_KEY_STRAFE_RIGHT: PressOneOf(GM_WALK_HELD_STRAFE_RIGHT, GM_WALK_HELD_STRAFE_LEFT); break;
    case GM_WALK_KEY_TURN_LEFT: PressOneOf(GM_WALK_HELD_TURN_LEFT, GM_WALK_HELD_TURN_RIGHT); break;
    case GM_WALK_KEY_TURN_RIGHT: PressOneOf(GM_WALK_HELD_TURN_RIGHT, GM_WALK_HELD_TURN_LEFT); break;
    case GM_WALK_KEY_FORWARD: PressForward(); break;
    case GM_WALK_KEY_BACKWARD: PressBackward(); break;
    case GM_WALK_KEY_TURN_AROUND: TurnAround(); break;
    case GM_WALK_KEY_AUTO_RUN:
        s_state.held[GM_WALK_HELD_BACKWARD] = false;
        s_state.held[GM_WALK_HELD_FORWARD] = false;
        s_state.held[GM_WALK_HELD_AUTO_RUN] = !s_state.held[GM_WALK_HELD_AUTO_RUN];
        break;
    default: *handled = false; return;
    }
    s_state.options &= ~GM_WALK_OPTION_SUSPENDED;
}

void GmWalkKeyUp(uint32_t key, bool* handled) {
    for (const auto& pair : PAIRS) {
        for (uint32_t side = 0; side < 2; ++side) {
            if (pair[side].key != key)
                continue;
            const KeyHeld& partner = pair[1 - side];
            s_state.held[pair[side].held] = false;
            s_state.held[partner.held] = PhysicallyHeld(partner.key);
            *handled = true;
            return;
        }
    }
    *handled = false;
}

void GmWalkSetStick(const Vec2& axes) {
    s_state.options &= ~GM_WALK_OPTION_SUSPENDED;
    s_state.stick = axes;
}

void GmWalkMouseMove(const Vec2& point) {
    const float dx = point.x - s_state.mousePoint.x;
    const float dy = point.y - s_state.mousePoint.y;
    if (dx * dx + dy * dy < 0.001f)
        return;
    s_state.mousePoint = point;
    if (!(s_state.mouseBits & GM_WALK_MOUSE_LEFT_WORLD))
        return;
    if (!s_state.pressTime)
        s_state.pressTime = IGmWalkNow();
    s_state.options &= ~GM_WALK_OPTION_SUSPENDED;
    s_state.held[GM_WALK_HELD_AUTO_RUN] = false;
}

void GmWalkMouseButtons(uint32_t mask, bool down) {
    if (!down && (s_state.options & GM_WALK_OPTION_SUSPENDED))
        return;
    const uint32_t buttons = mask & (GM_WALK_MOUSE_BUTTON_1 | GM_WALK_MOUSE_BUTTON_2);
    s_state.mouseBits = (s_state.mouseBits & GM_WALK_MOUSE_LEFT_WORLD) | buttons;
    if (down)
        s_state.options &= ~GM_WALK_OPTION_SUSPENDED;
    if (buttons && s_state.mouseWalking)
        EndMouseWalking();
}

void GmWalkLeftUp() {
    s_state.mouseBits &= ~GM_WALK_MOUSE_LEFT_WORLD;
    s_state.mousePoint = {0, 0};
    s_state.pressTime = 0;
    if (!(s_state.options & GM_WALK_OPTION_SUSPENDED) && s_state.mouseWalking)
        EndMouseWalking();
}

void GmWalkLeftDownWorld() {
    if (!s_state.player)
        return;
    s_state.options &= ~GM_WALK_OPTION_SUSPENDED;
    s_state.mouseBits |= GM_WALK_MOUSE_LEFT_WORLD;
    s_state.mousePoint = {0, 0};
    s_state.pressTime = 0;
    s_state.held[GM_WALK_HELD_AUTO_RUN] = false;
    s_state.turnAround = false;
}

void GmWalkClickToMove(const Vec2& point) {
    if (!s_state.player)
        return;
    GmWalkSuspend();
    s_state.options &= ~GM_WALK_OPTION_SUSPENDED;
    s_state.mouseBits |= GM_WALK_MOUSE_LEFT_WORLD;
    s_state.mousePoint = point;
    s_state.pressTime = IGmWalkNow();
    s_state.held[GM_WALK_HELD_AUTO_RUN] = false;
    s_state.turnAround = false;
    Vec3 hit;
    uint32_t plane;
    if (!IGmWalkGroundUnder(point, &hit, &plane))
        return;
    const AgentPoint target = {{hit.x, hit.y}, plane, 0};
    AvSelectSetTargetCursor(target);
    IGmWalkSendMoveToPoint(target);
}

void GmWalkSuspend() {
    s_state.options |= GM_WALK_OPTION_SUSPENDED;
    s_state.held[GM_WALK_HELD_AUTO_RUN] = false;
    GmWalkUpdate(0);
}

void GmWalkStopAutoRun() {
    s_state.held[GM_WALK_HELD_AUTO_RUN] = false;
}

void GmWalkMoveToPoint(const AgentPoint& point) {
    if (!s_state.player)
        return;
    GmWalkSuspend();
    IGmWalkSendMoveToPoint(point);
}

void IGmWalkSetCameraMode(bool* flag, uint32_t mode, bool on) {
    if (*flag == on)
        return;
    *flag = on;
    GmCamSetMode(mode, on);
}
