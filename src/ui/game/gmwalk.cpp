// The walking controller of gmwalk.h: its state and what the input does to it. The per-frame
// requests are gmwalkupdate.cpp's.
#include "ui/game/gmwalk.h"

#include "base/rtl/assertion.h"
#include "client/agentview/avapi.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmwalkint.h"

namespace {

// A second tap within this time is a double tap.
const float TAP_SECONDS = 0.2f;

// The controller's whole state. The key, mouse and stick calls below mostly just record input in
// it, and GmWalkUpdate, which reaches it through IGmWalkGet, makes the walking out of that input.
GmWalkState s_walk;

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

// Has to name the same keys as the cases of GmWalkKeyDown: a key missing here is not registered by
// GmWalkRegisterKeys.
const uint32_t WALK_KEYS[] = {GM_WALK_KEY_STRAFE_LEFT, GM_WALK_KEY_STRAFE_RIGHT, GM_WALK_KEY_TURN_LEFT,
                              GM_WALK_KEY_TURN_RIGHT, GM_WALK_KEY_BACKWARD,     GM_WALK_KEY_FORWARD,
                              GM_WALK_KEY_TURN_AROUND, GM_WALK_KEY_AUTO_RUN};

bool DoubleTap() {
    return s_walk.options & GM_WALK_OPTION_DOUBLE_TAP;
}

// The timer's parameter is the slot. Once it fires, the next press is a first tap again: a second
// press 199 ms after the first still counts as a double tap, one at 200 ms does not.
void OnTapTimer(const EventHdr*, const void* data) {
    const auto* timer = static_cast<const EventTimerData*>(data);
    ASSERT_MSG(timer->param < KEYSTATES, "evt.code < KEYSTATES");
    if (DoubleTap())
        s_walk.pendingTap[timer->param] = false;
}

void StartTap(GmWalkHeld slot) {
    s_walk.pendingTap[slot] = true;
    EventSetTimer(TAP_SECONDS, OnTapTimer, slot);
}

// The timer goes together with the mark. Left running, it would fire into a later tap of the same
// slot and cut that tap's 0.2 s short.
void CancelTap(GmWalkHeld slot) {
    s_walk.pendingTap[slot] = false;
    EventKillTimer(OnTapTimer, slot);
}

void RequestTurnAround() {
    CancelTap(GM_WALK_HELD_BACKWARD);
    // Any mouse bit, the left button on the world included, rules out turning around; the backward
    // tap is used up all the same.
    if (s_walk.mouseBits)
        return;
    s_walk.turnAround = true;
    s_walk.turnAroundTime = IGmWalkNow();
}

void PressForward() {
    bool& pending = s_walk.pendingTap[GM_WALK_HELD_FORWARD];
    if (DoubleTap() && pending) {
        CancelTap(GM_WALK_HELD_FORWARD);
        // Auto-run has a slot of its own that GmWalkKeyUp does not touch, so letting go of forward
        // after the second tap leaves the character running.
        s_walk.held[GM_WALK_HELD_AUTO_RUN] = true;
        s_walk.held[GM_WALK_HELD_FORWARD] = false;
    } else {
        if (DoubleTap())
            StartTap(GM_WALK_HELD_FORWARD);
        s_walk.held[GM_WALK_HELD_FORWARD] = true;
        s_walk.held[GM_WALK_HELD_AUTO_RUN] = false;
    }
    s_walk.held[GM_WALK_HELD_BACKWARD] = false;
}

void PressBackward() {
    if (DoubleTap()) {
        // The second tap returns before the held slots change, so it turns the character around
        // without also walking it backward.
        if (s_walk.pendingTap[GM_WALK_HELD_BACKWARD]) {
            RequestTurnAround();
            return;
        }
        StartTap(GM_WALK_HELD_BACKWARD);
    }
    s_walk.held[GM_WALK_HELD_BACKWARD] = true;
    s_walk.held[GM_WALK_HELD_AUTO_RUN] = false;
    s_walk.held[GM_WALK_HELD_FORWARD] = false;
}

// The later press wins. The other key may still be down, which GmWalkKeyUp looks up when this one
// is released.
void PressOneOf(GmWalkHeld on, GmWalkHeld off) {
    s_walk.held[on] = true;
    s_walk.held[off] = false;
}

// Whether a key that the key map binds to control key `key` is held down. The system is asked
// through the keys' events: its own query knows only a few keys, and the player binds any.
bool PhysicallyHeld(uint32_t key) {
    // One control key can have several system keys bound to it; a single one held down is enough.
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
    // With the camera looking straight down or up there is no heading, and the character keeps the
    // facing it has.
    if (IGmWalkCameraHeading(&heading))
        IGmWalkSetFacing(heading);
    IGmWalkSetCameraMode(&s_walk.mouseWalking, GM_CAM_MODE_MOUSE_WALK, false);
    // The stop also forgets the last destination, so a forward key still held counts as a change
    // and walks on at the next update.
    IGmWalkStopMove();
}

}  // namespace

GmWalkState* IGmWalkGet() {
    return &s_walk;
}

void GmWalkReset() {
    // Timers have to be killed while the marks still tell which slots have one.
    for (uint32_t slot = 0; slot < KEYSTATES; ++slot) {
        if (s_walk.pendingTap[slot])
            CancelTap(GmWalkHeld(slot));
    }
    // The modes are lowered before the state is wiped: IGmWalkSetCameraMode acts only when the
    // flag differs, so with the flags already false the camera would stay in its mode.
    IGmWalkSetCameraMode(&s_walk.turnAroundCamera, GM_CAM_MODE_TURN_AROUND, false);
    IGmWalkSetCameraMode(&s_walk.mouseWalking, GM_CAM_MODE_MOUSE_WALK, false);
    IGmWalkSetCameraMode(&s_walk.padWalking, GM_CAM_MODE_PAD_WALK, false);
    const uint32_t options = s_walk.options;
    const uint32_t player = s_walk.player;
    s_walk = GmWalkState();
    s_walk.options = options;
    s_walk.player = player;
    // A zeroed destination would be the real point (0, 0) on plane 0, and a walk there would be
    // dropped as already sent.
    s_walk.lastDestination = {AGENT_INVALID_POSITION, 0, 0};
}

void GmWalkClear() {
    GmWalkReset();
    s_walk.options = 0;
    s_walk.player = 0;
}

void GmWalkSetPlayer(uint32_t playerId) {
    GmWalkReset();
    s_walk.player = playerId;
}

void GmWalkSetDoubleTap(uint32_t on) {
    if (on) {
        s_walk.options |= GM_WALK_OPTION_DOUBLE_TAP;
        return;
    }
    s_walk.options &= ~GM_WALK_OPTION_DOUBLE_TAP;
    // OnTapTimer clears a mark only while double taps are on. A mark left here would outlive its
    // timer, and after switching them on again a single press would pass for a second tap.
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
    case GM_WALK_KEY_TURN_AROUND:
        RequestTurnAround();
        break;
    case GM_WALK_KEY_AUTO_RUN:
        s_walk.held[GM_WALK_HELD_BACKWARD] = false;
        s_walk.held[GM_WALK_HELD_FORWARD] = false;
        s_walk.held[GM_WALK_HELD_AUTO_RUN] = !s_walk.held[GM_WALK_HELD_AUTO_RUN];
        break;
    default: *handled = false; return;
    }
    // Reached by every walking key, even one that switches auto-run off; other keys return above
    // and leave the suspension in place.
    s_walk.options &= ~GM_WALK_OPTION_SUSPENDED;
}

// Only the paired keys act on release. Turn-around and auto-run do their work on the press, so
// their release is reported as not handled.
void GmWalkKeyUp(uint32_t key, bool* handled) {
    for (const auto& pair : PAIRS) {
        for (uint32_t side = 0; side < 2; ++side) {
            if (pair[side].key != key)
                continue;
            const KeyHeld& partner = pair[1 - side];
            s_walk.held[pair[side].held] = false;
            // The partner's slot was cleared by the later press, so the keyboard itself is asked.
            // Hold left, press right, release right: left is still down and strafing left resumes.
            s_walk.held[partner.held] = PhysicallyHeld(partner.key);
            *handled = true;
            return;
        }
    }
    *handled = false;
}

void GmWalkSetStick(const Vec2& axes) {
    s_walk.options &= ~GM_WALK_OPTION_SUSPENDED;
    s_walk.stick = axes;
}

void GmWalkMouseMove(const Vec2& point) {
    const float dx = point.x - s_walk.mousePoint.x;
    const float dy = point.y - s_walk.mousePoint.y;
    // The limit is on the squared distance, about 0.032 across the view. The stored point stays
    // put for smaller moves, so slow ones add up: from 0, a move to 0.02 is ignored (0.0004), but
    // going on to 0.04 counts (0.0016).
    if (dx * dx + dy * dy < 0.001f)
        return;
    s_walk.mousePoint = point;
    if (!(s_walk.mouseBits & GM_WALK_MOUSE_LEFT_WORLD))
        return;
    // After GmWalkLeftDownWorld the hold is timed from the first real move; GmWalkClickToMove has
    // set the time already.
    if (!s_walk.pressTime)
        s_walk.pressTime = IGmWalkNow();
    s_walk.options &= ~GM_WALK_OPTION_SUSPENDED;
    s_walk.held[GM_WALK_HELD_AUTO_RUN] = false;
}

void GmWalkMouseButtons(uint32_t mask, bool down) {
    if (!down && (s_walk.options & GM_WALK_OPTION_SUSPENDED))
        return;
    // Bit 0 of the mask, button 0, has the same value as GM_WALK_MOUSE_LEFT_WORLD and must not get
    // in, as only a press on the world may set that. A mask of 0x3 gives 0x2.
    const uint32_t buttons = mask & (GM_WALK_MOUSE_BUTTON_1 | GM_WALK_MOUSE_BUTTON_2);
    s_walk.mouseBits = (s_walk.mouseBits & GM_WALK_MOUSE_LEFT_WORLD) | buttons;
    if (down)
        s_walk.options &= ~GM_WALK_OPTION_SUSPENDED;
    if (buttons && s_walk.mouseWalking)
        EndMouseWalking();
}

void GmWalkLeftUp() {
    s_walk.mouseBits &= ~GM_WALK_MOUSE_LEFT_WORLD;
    s_walk.mousePoint = {0, 0};
    s_walk.pressTime = 0;
    // While suspended, another move has taken over, and the stop in EndMouseWalking would cut it
    // short.
    if (!(s_walk.options & GM_WALK_OPTION_SUSPENDED) && s_walk.mouseWalking)
        EndMouseWalking();
}

void GmWalkLeftDownWorld() {
    if (!s_walk.player)
        return;
    s_walk.options &= ~GM_WALK_OPTION_SUSPENDED;
    s_walk.mouseBits |= GM_WALK_MOUSE_LEFT_WORLD;
    s_walk.mousePoint = {0, 0};
    s_walk.pressTime = 0;
    s_walk.held[GM_WALK_HELD_AUTO_RUN] = false;
    s_walk.turnAround = false;
}

void GmWalkClickToMove(const Vec2& point) {
    if (!s_walk.player)
        return;
    // Settles the input held so far before the click's own walk. The suspension is lifted at once,
    // since the button now held is walking input itself.
    GmWalkSuspend();
    s_walk.options &= ~GM_WALK_OPTION_SUSPENDED;
    s_walk.mouseBits |= GM_WALK_MOUSE_LEFT_WORLD;
    s_walk.mousePoint = point;
    s_walk.pressTime = IGmWalkNow();
    s_walk.held[GM_WALK_HELD_AUTO_RUN] = false;
    s_walk.turnAround = false;
    Vec3 hit;
    uint32_t plane;
    // Without ground under the point no walk is sent, but the button still counts as held on the
    // world.
    if (!IGmWalkGroundUnder(point, &hit, &plane))
        return;
    const AgentPoint target = {{hit.x, hit.y}, plane, 0};
    AvSelectSetTargetCursor(target);
    IGmWalkSendMoveToPoint(target);
}

void GmWalkSuspend() {
    s_walk.options |= GM_WALK_OPTION_SUSPENDED;
    s_walk.held[GM_WALK_HELD_AUTO_RUN] = false;
    // A step of no duration, run after the flag is set so that the update already sees the
    // suspension.
    GmWalkUpdate(0);
}

void GmWalkStopAutoRun() {
    s_walk.held[GM_WALK_HELD_AUTO_RUN] = false;
}

void GmWalkMoveToPoint(const AgentPoint& point) {
    if (!s_walk.player)
        return;
    // Suspending comes first, so that whatever its update requests goes out before the walk to the
    // point and cannot replace it.
    GmWalkSuspend();
    IGmWalkSendMoveToPoint(point);
}

void IGmWalkSetCameraMode(bool* flag, uint32_t mode, bool on) {
    if (*flag == on)
        return;
    *flag = on;
    GmCamSetMode(mode, on);
}
