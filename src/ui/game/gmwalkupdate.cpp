// GmWalkUpdate of gmwalk.h: each time step the first input that applies moves the character: the
// left button held on the ground, a turn around, the stick, else the keyboard.
#include <cmath>

#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmwalk.h"
#include "ui/game/gmwalkint.h"

namespace {

const float HALF_PI = 1.5707963f;
// How far ahead a move names its destination, and how near the character may come to it before
// the move is sent again.
const float MOVE_DISTANCE = 768.0f;
const float NEAR_DESTINATION_SQUARED = 65536.0f;
// A turn around is a step of this length the other way.
const float TURN_AROUND_DISTANCE = 2.0f;
// Two thirds of pi: radians per second at full turning speed.
const float TURN_RATE = 2.0944f;
const uint32_t MOUSE_HOLD_MS = 750;
const uint32_t MOUSE_REAIM_MS = 100;
const uint32_t STICK_REQUEST_MS = 16;
const uint32_t TURN_AROUND_CAMERA_MS = 500;
const uint32_t LOCAL_CORRECTION_MS = 50;
// The drift of the wanted direction from the destination's that sends the move again: about one
// degree after half a second, about thirty degrees after a quarter.
const uint32_t DRIFT_SLOW_MS = 500;
const float DRIFT_SLOW_SQUARED = 0.0003f;
const uint32_t DRIFT_FAST_MS = 250;
const float DRIFT_FAST_SQUARED = 0.268f;

// Turning while walking ramps up: the factor while the turn has been held less than `seconds`.
const struct {
    float seconds;
    float factor;
} TURN_RAMP[] = {{0.5f, 0.425f}, {0.75f, 0.565f}, {1.0f, 0.752f}};

// The input read for one keyboard update.
struct Axes {
    float forward;
    float side;
    float turn;
};

float HeldAmount(GmWalkHeld held) {
    return IGmWalkGet()->held[held] ? 1.0f : 0.0f;
}

Axes ReadAxes(AgentId agent) {
    GmWalkState* state = IGmWalkGet();
    const bool mouseLook = (state->mouseBits & GM_WALK_MOUSE_BUTTON_2) && !GmCamGetFreeLook();
    const uint32_t leftAndRight = GM_WALK_MOUSE_LEFT_WORLD | GM_WALK_MOUSE_BUTTON_2;
    const bool ahead = state->held[GM_WALK_HELD_AUTO_RUN] || state->held[GM_WALK_HELD_FORWARD] ||
                       (state->mouseBits & leftAndRight) == leftAndRight;
    Axes axes;
    axes.forward = (ahead ? 1.0f : 0.0f) - HeldAmount(GM_WALK_HELD_BACKWARD);
    axes.side = HeldAmount(GM_WALK_HELD_STRAFE_RIGHT) - HeldAmount(GM_WALK_HELD_STRAFE_LEFT);
    const float turn = HeldAmount(GM_WALK_HELD_TURN_LEFT) - HeldAmount(GM_WALK_HELD_TURN_RIGHT);
    if (mouseLook) {
        axes.side -= turn;
        axes.turn = 0;
        return axes;
    }
    axes.turn = turn;
    if (axes.forward == 0 && axes.side == 0) {
        // A character thrown about, or held still, does not turn in place.
        Vec3 motion;
        AvAgentGetMotion(&motion, agent);
        if (motion.x != 0 || motion.y != 0 || motion.z != 0 || CharCliIsControlledFrozen())
            axes.turn = 0;
    }
    return axes;
}

float RampTurn(float turn, bool moving, float dt) {
    GmWalkState* state = IGmWalkGet();
    if (!turn) {
        state->turnHeldTime = 0;
        return turn;
    }
    if (!moving) {
        state->turnHeldTime = INFINITY;
        return turn;
    }
    float factor = 1.0f;
    for (const auto& step : TURN_RAMP) {
        if (state->turnHeldTime < step.seconds) {
            factor = step.factor;
            break;
        }
    }
    state->turnHeldTime += dt;
    return turn * factor;
}

Vec2 MoveDirection(const Vec2& heading, const Axes& axes) {
    const Vec2 ahead = {heading.x * axes.forward, heading.y * axes.forward};
    const Vec2 aside = {heading.y * axes.side, -heading.x * axes.side};
    if (!axes.forward)
        return aside;
    if (!axes.side)
        return ahead;
    // Walking forward the strafe bends the way less than walking backward.
    const float weight = axes.forward > 0 ? 2.0f : 1.0f;
    Vec2 direction = {ahead.x * weight + aside.x, ahead.y * weight + aside.y};
    MathNormalize2(&direction);
    return direction;
}

// The squared difference between `direction` and the direction toward the last destination.
float DriftSquared(const AgentPoint& position, const Vec2& direction) {
    const AgentPoint& last = IGmWalkGet()->lastDestination;
    Vec2 toward = {last.position.x - position.position.x, last.position.y - position.position.y};
    MathNormalize2(&toward);
    const float dx = direction.x - toward.x;
    const float dy = direction.y - toward.y;
    return dx * dx + dy * dy;
}

bool NearDestination(const AgentPoint& position) {
    const AgentPoint& last = IGmWalkGet()->lastDestination;
    const float dx = last.position.x - position.position.x;
    const float dy = last.position.y - position.position.y;
    return dx * dx + dy * dy < NEAR_DESTINATION_SQUARED;
}

// Whether walking on in the same direction needs a move sent again.
bool ShouldResend(const AgentPoint& position, const Vec2& direction, uint32_t now) {
    // A stop forgot the destination: nothing walks until a move is sent.
    if (!AgentPointIsValid(IGmWalkGet()->lastDestination))
        return true;
    if (NearDestination(position))
        return true;
    const uint32_t sinceSend = now - IGmWalkGet()->lastSendTime;
    if (sinceSend >= DRIFT_SLOW_MS)
        return DriftSquared(position, direction) >= DRIFT_SLOW_SQUARED;
    if (sinceSend >= DRIFT_FAST_MS)
        return DriftSquared(position, direction) >= DRIFT_FAST_SQUARED;
    return false;
}

void SendMovement(const AgentPoint& position, const Vec2& direction, const Axes& axes) {
    if (!axes.forward && !axes.side)
        IGmWalkStopMove();
    else
        IGmWalkMoveToward(position, direction, MOVE_DISTANCE, axes.forward, axes.side, true);
}

// Gives the rotation and sends the movement the axes ask for; whether anything was given or sent.
bool Request(const AgentPoint& position, const Vec2& direction, const Axes& axes, uint32_t now) {
    GmWalkState* state = IGmWalkGet();
    const bool moving = axes.forward || axes.side;
    const bool rotationChanged = axes.turn != state->sentRotation;
    if (rotationChanged)
        IGmWalkSetRotation(axes.turn);
    bool sent = false;
    if (axes.forward != state->lastForward || axes.side != state->lastSide || (!axes.turn && state->lastTurn)) {
        SendMovement(position, direction, axes);
        sent = true;
    } else if (moving && (rotationChanged || ShouldResend(position, direction, now))) {
        SendMovement(position, direction, axes);
        sent = true;
    }
    // Between the sends the local prediction alone follows the wanted direction.
    if (!sent && moving && now - state->lastSendTime >= LOCAL_CORRECTION_MS &&
        DriftSquared(position, direction) >= DRIFT_SLOW_SQUARED)
        IGmWalkMoveToward(position, direction, MOVE_DISTANCE, axes.forward, axes.side, false);
    return sent || rotationChanged;
}

void WalkByKeyboard(AgentId agent, const AgentPoint& position, Vec2 heading, float dt) {
    GmWalkState* state = IGmWalkGet();
    Axes axes = ReadAxes(agent);
    if (!axes.forward && !axes.side && !axes.turn && !state->lastForward && !state->lastSide && !state->lastTurn)
        return;
    if (axes.turn && !state->lastTurn)
        GmCamNoteWalkInput();
    const bool moving = axes.forward || axes.side;
    const bool suspended = state->options & GM_WALK_OPTION_SUSPENDED;
    Vec2 camera;
    if (!suspended && moving && !state->turnAroundCamera && !GmCamGetFreeLook() && IGmWalkCameraHeading(&camera)) {
        heading = camera;
        IGmWalkSetFacing(heading);
    }
    axes.turn = RampTurn(axes.turn, moving, dt);
    if (!suspended && axes.turn) {
        const float angle = std::atan2(heading.y, heading.x) + axes.turn * dt * TURN_RATE;
        heading = {std::cos(angle), std::sin(angle)};
        IGmWalkSetFacing(heading);
    }
    const Vec2 direction = MoveDirection(heading, axes);
    const uint32_t now = IGmWalkNow();
    if (!suspended && Request(position, direction, axes, now))
        state->lastSendTime = now;
    state->lastForward = axes.forward;
    state->lastSide = axes.side;
    state->lastTurn = axes.turn;
}

void WalkByMouse(const AgentPoint& position, uint32_t now) {
    GmWalkState* state = IGmWalkGet();
    const uint32_t held = now - state->pressTime;
    if (held < MOUSE_HOLD_MS && !(state->mouseWalking && held >= MOUSE_REAIM_MS))
        return;
    Vec3 hit;
    uint32_t plane;
    if (!(state->options & GM_WALK_OPTION_SUSPENDED) && IGmWalkGroundUnder(state->mousePoint, &hit, &plane)) {
        const Vec2 toward = {hit.x - position.position.x, hit.y - position.position.y};
        IGmWalkMoveToward(position, toward, MOVE_DISTANCE, 1, 0, true);
    }
    IGmWalkSetCameraMode(&state->mouseWalking, GM_CAM_MODE_MOUSE_WALK, true);
    state->pressTime = now;
}

void TurnAround(const AgentPoint& position) {
    IGmWalkGet()->turnAround = false;
    Vec2 heading;
    if (!IGmWalkCameraHeading(&heading))
        return;
    const Vec2 back = {-heading.x, -heading.y};
    IGmWalkSetRotation(0);
    IGmWalkMoveToward(position, back, TURN_AROUND_DISTANCE, 1, 0, true);
    IGmWalkSetFacing(back);
}

void WalkByStick(const AgentPoint& position, uint32_t now) {
    GmWalkState* state = IGmWalkGet();
    const bool offCentre = state->stick.x != 0 || state->stick.y != 0;
    const bool allowed = !state->padTime || now - state->padTime >= STICK_REQUEST_MS;
    Vec3 view;
    GmCamGetViewDirection(&view, 0);
    if (!(state->options & GM_WALK_OPTION_SUSPENDED) && allowed && offCentre) {
        // Any deflection walks at full speed, the stick's up along the camera's view.
        const float angle = std::atan2(state->stick.y, state->stick.x) - HALF_PI + std::atan2(view.y, view.x);
        IGmWalkMoveToward(position, {std::cos(angle), std::sin(angle)}, MOVE_DISTANCE, 1, 0, true);
        state->padTime = now;
    }
    if (!state->padWalking) {
        IGmWalkSetCameraMode(&state->padWalking, GM_CAM_MODE_PAD_WALK, true);
        return;
    }
    if (offCentre)
        return;
    Vec2 heading;
    if (IGmWalkCameraHeading(&heading))
        IGmWalkSetFacing(heading);
    IGmWalkSetCameraMode(&state->padWalking, GM_CAM_MODE_PAD_WALK, false);
    IGmWalkStopMove();
    state->padTime = 0;
}

// The camera stays behind the character for a moment after it turned around.
void HoldTurnAroundCamera(uint32_t now) {
    GmWalkState* state = IGmWalkGet();
    if (!state->turnAroundTime)
        return;
    if (now - state->turnAroundTime < TURN_AROUND_CAMERA_MS) {
        IGmWalkSetCameraMode(&state->turnAroundCamera, GM_CAM_MODE_TURN_AROUND, true);
        return;
    }
    state->turnAroundTime = 0;
    IGmWalkSetCameraMode(&state->turnAroundCamera, GM_CAM_MODE_TURN_AROUND, false);
}

}  // namespace

void GmWalkUpdate(float dt) {
    GmWalkState* state = IGmWalkGet();
    if (!state->player)
        return;
    const AgentId agent = CharCliPlayerGetAgent(state->player);
    if (!agent || !AvValidate(agent))
        return;
    AgentPoint position;
    AgentGetPoint(&position, agent);
    Vec2 heading;
    CharCliGetControlledFacing(&heading);
    const uint32_t now = IGmWalkNow();
    if (state->mouseBits == GM_WALK_MOUSE_LEFT_WORLD && state->pressTime)
        WalkByMouse(position, now);
    else if (state->turnAround)
        TurnAround(position);
    else if (state->padWalking || state->stick.x != 0 || state->stick.y != 0)
        WalkByStick(position, now);
    else
        WalkByKeyboard(agent, position, heading, dt);
    HoldTurnAroundCamera(now);
}
