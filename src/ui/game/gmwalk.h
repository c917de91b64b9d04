// The walking controller: turns the player's movement input into movement requests for the
// character client. Keyboard walking runs relative to the game camera with a ramped turning speed;
// double taps auto-run or turn around; holding the left mouse button on the ground walks toward
// the cursor, a click walks to the point, and the gamepad stick walks too. The in-game view feeds
// it its keys, mouse and stick and runs GmWalkUpdate every time step for players, never for
// observers. Requests are throttled: a move names a destination 768 ahead and is sent again only
// when the input changes, the character nears the destination or the direction drifts far enough
// for long enough. UI thread only.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/agent/agent.h"

// The control keys that walk.
const uint32_t GM_WALK_KEY_STRAFE_LEFT = 145;
const uint32_t GM_WALK_KEY_STRAFE_RIGHT = 146;
const uint32_t GM_WALK_KEY_TURN_LEFT = 162;
const uint32_t GM_WALK_KEY_TURN_RIGHT = 163;
const uint32_t GM_WALK_KEY_BACKWARD = 172;
const uint32_t GM_WALK_KEY_FORWARD = 173;
const uint32_t GM_WALK_KEY_TURN_AROUND = 177;
const uint32_t GM_WALK_KEY_AUTO_RUN = 183;

// --- State ---

// Clears the held keys, pending taps, turn-around request, mouse and stick input and the requests
// remembered, and lowers the camera modes the controller raised; options and player stay.
void GmWalkReset();
// GmWalkReset, then no options and no player (the in-game view's creation and destruction).
void GmWalkClear();
// GmWalkReset, then walks the character of player `playerId` (0: nobody, the controller rests).
void GmWalkSetPlayer(uint32_t playerId);
// Double taps of forward (auto-run) and backward (turn around) on or off.
void GmWalkSetDoubleTap(uint32_t on);

// --- Input ---

// Registers the walking keys for `frame`, so that they reach it without the focus.
void GmWalkRegisterKeys(uint32_t frame);
// Key `key` pressed, respectively released; `*handled` tells whether it is a walking key.
void GmWalkKeyDown(uint32_t key, bool* handled);
void GmWalkKeyUp(uint32_t key, bool* handled);
// The walking stick's axes.
void GmWalkSetStick(const Vec2& axes);
// Mouse points are in the view's projection space, -1..1 across it.
void GmWalkMouseMove(const Vec2& point);
// The mouse buttons held (bit n for button n) after button `down` was pressed or released.
void GmWalkMouseButtons(uint32_t mask, bool down);
void GmWalkLeftUp();
// The left button went down on the world with other buttons held.
void GmWalkLeftDownWorld();
// A left click on the ground under `point`: the character walks there.
void GmWalkClickToMove(const Vec2& point);

// --- Other movement ---

// Keyboard walking rests until the next walking input; the input held now makes no request.
void GmWalkSuspend();
void GmWalkStopAutoRun();
// Walks to `point` (a core action's destination) instead of walking by the keyboard.
void GmWalkMoveToPoint(const AgentPoint& point);

// --- Game masters' moves ---

// Walks straight to the ground under the view's projection-space `point`; nothing when the ray
// meets no ground or no map is current.
void GmWalkDevMoveToScreenPoint(const Vec2& point);
// Walks to start `index` of the map's first start list; nothing without a map or such a start.
void GmWalkDevMoveToMapPoint(uint32_t index);

// --- Per frame ---

// Moves the player's character on by the input of the last `dt` seconds; nothing without a player
// or when the player's character has no valid view.
void GmWalkUpdate(float dt);

// --- For tests ---

// A request that the controller gave the character client.
enum GmWalkRequestKind : uint32_t {
    GM_WALK_REQUEST_DIRECTION,  // a move along `direction` for `distance`, with the axes; `send`
    GM_WALK_REQUEST_POINT,      // a walk to `point`
    GM_WALK_REQUEST_STOP,
    GM_WALK_REQUEST_ROTATION,  // the turning rate `rotation`
    GM_WALK_REQUEST_FACING,    // the character faces `direction`
    GM_WALK_REQUEST_STRAIGHT,  // a game master's straight walk to `point`
};

struct GmWalkRequest {
    GmWalkRequestKind kind;
    Vec2 direction;
    float distance;
    float forward;
    float side;
    uint32_t send;
    AgentPoint point;
    float rotation;
};

// Calls `observer` (null: nobody) with every request before it goes to the character client.
void GmWalkTestObserve(void (*observer)(const GmWalkRequest& request));
