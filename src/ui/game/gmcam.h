// The game camera: where the 3D view of the world stands, where it looks and how wide it sees,
// decided once a frame. It follows one agent (normally the controlled character) or a map marker;
// eleven mode flags that the in-game view and the walking controller raise and lower choose its
// behaviour, a controller that it rebuilds whenever the chosen kind, the followed agent or marker
// or the look-at agent changes. It lives on the UI thread as one program-wide object.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/agent/agent.h"

// Mode flags, in the order GmCamSetMode takes them.
enum GmCamMode : uint32_t {
    GM_CAM_MODE_CINEMATIC,
    GM_CAM_MODE_DEATH,
    GM_CAM_MODE_FREE,
    GM_CAM_MODE_PAD_WALK,
    GM_CAM_MODE_TURN_AROUND,
    GM_CAM_MODE_MOUSE_LOOK,  // recorded only
    GM_CAM_MODE_MOUSE_WALK,
    GM_CAM_MODE_OBSERVER,
    GM_CAM_MODE_OBSERVER_OVERVIEW,
    GM_CAM_MODE_OUTPOST,  // recorded only
    GM_CAM_MODE_PARTNER,
    GM_CAM_MODES
};

// Input flags of GmCamRotate.
const uint32_t GM_CAM_INPUT_ZOOM = 0x2;    // zoom by the second value
const uint32_t GM_CAM_INPUT_ROTATE = 0x4;  // rotate by both values

// An effect on the controlled character as the camera keeps it.
struct GmCamEffectInfo {
    uint32_t skill;
    uint32_t word;
    uint32_t effect;
};

// --- Per frame ---

// Moves the camera on by `dt` seconds and writes its eye, target and field of view (radians); the
// outputs stay untouched while there is no controller or it has no valid camera this frame.
void GmCamUpdate(float dt, Vec3* eye, Vec3* target, float* fov);

// The camera of the last frame, with the look-behind eye while the player looks behind. The
// pointers must not be null.
void GmCamGetPosition(Vec3* eye, Vec3* target, float* fov);
// Target minus eye of the same, with the look-behind eye only when `lookBehind` is set too.
void GmCamGetViewDirection(Vec3* direction, uint32_t lookBehind);

// --- Modes, followed agent and marker ---

// Raises (non-zero) or lowers a mode flag and chooses the controller again.
void GmCamSetMode(uint32_t mode, uint32_t value);
uint32_t GmCamGetMode(uint32_t mode);
bool GmCamIsModeSet(uint32_t mode);
void GmCamSetAgent(AgentId agent);
// Follows map marker `marker` instead of an agent (observer cameras).
void GmCamSetMarker(uint32_t marker);
// The agent is gone: when it is the followed one the camera lets go of it.
void GmCamAgentRemoved(AgentId agent);
// Looks toward `agent` (0: nobody); the agent already looked at, or the followed one, ends it.
void GmCamSetLookAtAgent(AgentId agent);
// Looks behind while `flag` is set; ignored while the free camera runs.
void GmCamSetLookBehind(uint32_t flag);
// All modes lowered, everything reset; no controller until the next rebuild.
void GmCamReset();

// --- Player input ---

void GmCamSetFreeLook(uint32_t flag);
uint32_t GmCamGetFreeLook();
void GmCamSetInvertY(uint32_t flag);
// A continuous rotation per second (gamepad), horizontal and vertical.
void GmCamSetRotateRate(float horizontal, float vertical);
// A mouse drag or zoom drag (GM_CAM_INPUT_ flags).
void GmCamRotate(uint32_t flags, float horizontal, float vertical);
// Wheel or key zoom steps, positive closing in.
void GmCamZoom(int32_t steps);
void GmCamNoteWalkInput();
void GmCamNoteWorldClick();
void GmCamNoteSelection();

// --- Effects on the controlled character and shakes ---

void GmCamEffectAdd(const GmCamEffectInfo& effect);
void GmCamEffectRemove(uint32_t effect);
// Random jitter of `amplitude` for `seconds`.
void GmCamShake(float amplitude, float seconds);
// A smooth shake through random points `period` seconds apart for `seconds`.
void GmCamShakeSmooth(float amplitude, float period, float seconds);

// --- Settings and the standard view ---

// The field of view in radians from `degrees`, and the mouse rotation speed factor (at least 0.001).
void GmCamStoreFov(float degrees);
void GmCamStoreRotateSpeed(float factor);
// The camera's standard view of ground point `point` looking along `yaw`, for a map that loads
// around its start position before the camera runs: the target 80 above the terrain (a point off
// the terrain is logged and taken at altitude 0), the eye 400 from it. Requires a current map.
void GmCamComputeStartView(const Vec2& point, float yaw, Vec3* eye, Vec3* target);

// --- The free camera's keys (while GM_CAM_MODE_FREE is raised) ---

// True when the free camera took the key press.
bool GmCamFreeKeyDown(uint32_t key);
void GmCamFreeKeyUp(uint32_t key);
// Registers the free camera's keys for `frame`, so that they reach it without the focus.
void GmCamFreeRegisterKeys(uint32_t frame);

// For tests: the program-wide settings and states that outlive resets back to their start (first
// person, free keys and speed, field of view, rotation speed), GmCamReset, and the view as made.
void GmCamTestReset();
