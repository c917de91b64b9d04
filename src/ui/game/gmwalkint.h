// The walking controller's inside: its state, kept from one call to the next, and the requests it
// gives the character client.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/agent/agent.h"

// The inputs held, which are also the slots of the pending first taps.
enum GmWalkHeld : uint32_t {
    GM_WALK_HELD_AUTO_RUN,
    GM_WALK_HELD_FORWARD,
    GM_WALK_HELD_BACKWARD,
    GM_WALK_HELD_STRAFE_LEFT,
    GM_WALK_HELD_STRAFE_RIGHT,
    GM_WALK_HELD_TURN_LEFT,
    GM_WALK_HELD_TURN_RIGHT,
    KEYSTATES
};

// Options.
const uint32_t GM_WALK_OPTION_DOUBLE_TAP = 0x1;
// A click-to-move, follow or cancel took over: the keyboard rests until a walking input.
const uint32_t GM_WALK_OPTION_SUSPENDED = 0x2;

// Mouse bits: the left button went down on the world; buttons 1 and 2 held.
const uint32_t GM_WALK_MOUSE_LEFT_WORLD = 0x1;
const uint32_t GM_WALK_MOUSE_BUTTON_1 = 0x2;
const uint32_t GM_WALK_MOUSE_BUTTON_2 = 0x4;

// A destination remembered from a direction request is on this plane.
const uint32_t GM_WALK_PLANE_DIRECTION = 0xFFFFFFFF;

struct GmWalkState {
    uint32_t options;
    uint32_t player;
    bool held[KEYSTATES];
    bool pendingTap[KEYSTATES];
    bool turnAround;
    uint32_t turnAroundTime;  // 0: none, else at least 1
    uint32_t mouseBits;
    Vec2 mousePoint;
    uint32_t pressTime;  // 0: none, else at least 1
    bool mouseWalking;
    bool padWalking;
    uint32_t padTime;  // of the last stick request, 0 for none
    Vec2 stick;
    float turnHeldTime;
    float sentRotation;
    float lastForward;
    float lastSide;
    float lastTurn;
    uint32_t lastSendTime;
    AgentPoint lastDestination;  // {infinity, infinity} after a stop
    bool turnAroundCamera;
};

GmWalkState* IGmWalkGet();

// Now, as a time that is never 0.
uint32_t IGmWalkNow();

// Raises or lowers camera mode `mode` when `*flag`, which says whether the controller raised it,
// changes to `on`.
void IGmWalkSetCameraMode(bool* flag, uint32_t mode, bool on);

// The camera's view direction flattened onto the ground and normalised; false when it is vertical.
bool IGmWalkCameraHeading(Vec2* heading);

// The ground under the view's projection-space `point` on the current camera: false when the ray
// hits nothing.
bool IGmWalkGroundUnder(const Vec2& point, Vec3* hit, uint32_t* plane);

// --- Requests to the character client ---

// A move from `position` along `direction` for `distance` with the axes; with `remember` the
// destination is remembered and the server hears of it, else only the local prediction moves.
void IGmWalkMoveToward(const AgentPoint& position, const Vec2& direction, float distance, float forward, float side,
                       bool remember);
// A walk to `point`, unless it is the destination remembered.
void IGmWalkSendMoveToPoint(const AgentPoint& point);
// A straight walk to `point`, not along a path: the game master's moves.
void IGmWalkSendStraightTo(const AgentPoint& point);
// The character stops where it stands; the destination is forgotten.
void IGmWalkStopMove();
// The turning rate (-1..1), when it differs from the one given last.
void IGmWalkSetRotation(float rotation);
void IGmWalkSetFacing(const Vec2& direction);
