// The game camera's internal layer: the program-wide settings beside the camera object, the
// controller interface every camera behaviour implements, the operations controllers share and the
// constructors the camera's rebuild calls.
#pragma once

#include <cstdint>

#include "base/rtl/hash.h"
#include "client/agent/agent.h"
#include "ui/game/gmcamview.h"

// Skills whose effects on the controlled character change the follow cameras.
const uint32_t GM_CAM_SKILL_OVERHEAD = 2504;  // looks from above and ahead, zoom 400..550
const uint32_t GM_CAM_SKILL_LOW = 3401;       // looks at a point 80 above the feet

// Where the follow cameras look, as a share of the character's height; and the seconds the view's
// timers must reach before a follow camera steers by itself.
const float GM_CAM_EYE_LEVEL = 0.92f;
const float GM_CAM_STEER_DELAY = 0.25f;
// Radians of turn per unit of mouse drag: pi / 2250.
const float GM_CAM_TURN_PER_DRAG = -0.0013962634f;

// Settings and states that belong to no controller and survive the camera's resets.
struct GmCamGlobals {
    uint32_t firstPerson;       // set by the follow cameras' zoom
    float firstPersonCounter;   // zoom-out steps while in first person, decaying
    uint32_t freeKeys;          // GM_CAM_FREE_KEY_ bits held
    float fov;                  // every controller's field of view, radians
    float rotateSpeed;          // scales mouse rotation
    float freeSpeedScale;       // scales the free camera's speeds
};
GmCamGlobals* IGmCamGlobals();

// One camera behaviour. The camera owns one at a time, calls Update once a frame and hands it the
// player's input; every Update that succeeds ends in GmCamSolve or writes the view's points itself.
class GmCamController {
public:
    virtual ~GmCamController() = default;
    // Non-zero when the view holds a valid camera this frame.
    virtual int Update(GmCamView* view, float dt, AgentId agent) = 0;
    virtual void OnEffectAdded(uint32_t) {}
    // Undoes what the controller changed in the view; it is destroyed next.
    virtual void OnDetach(GmCamView*) {}
    // GM_CAM_INPUT_ROTATE turns by both values, GM_CAM_INPUT_ZOOM zooms by the second.
    virtual void OnInput(GmCamView* view, uint32_t flags, float a, float b);
    // Zoom steps, positive closing in.
    virtual void OnZoomStep(GmCamView* view, int32_t steps);
    virtual void OnEffectRemoved(uint32_t) {}
};

// --- Operations the controllers share ---

// Mouse rotation of the yaw and pitch, or a zoom drag, as every controller knows it.
void GmCamInputStandard(GmCamView* view, uint32_t flags, float a, float b);
// Target distance moved by 93.75 a step within the zoom limits, taken at once.
void GmCamZoomStepStandard(GmCamView* view, int32_t steps);
// Rotation that also turns the walking direction: the standard input, then the controlled
// character's heading along the new yaw; with `noteYaw` the yaw before it is kept as input yaw.
// With free look it is the standard input alone.
void GmCamInputSteering(GmCamView* view, uint32_t flags, float a, float b, bool noteYaw);
// Heads the controlled character along the target yaw, when the view has one.
void GmCamHeadAlongYaw(const GmCamView& view);
// Whether the walking input is the latest of walking, rotation and world click.
bool GmCamWalkIsLatest(const GmCamView& view);
// Whether the target yaw lies within a degree of the controlled character's heading.
bool GmCamHeadingAligned(const GmCamView& view);

// --- Controllers, made by the camera's rebuild ---

GmCamController* GmCamCreateFollow(GmCamView* view, AgentId lookAt);
GmCamController* GmCamCreateFollowHold(GmCamView* view, AgentId lookAt);
GmCamController* GmCamCreateFollowMove(GmCamView* view);
GmCamController* GmCamCreateFollowFacing(GmCamView* view);
GmCamController* GmCamCreateOrbit(GmCamView* view, AgentId agent);
GmCamController* GmCamCreatePartner(GmCamView* view);
GmCamController* GmCamCreateFree(GmCamView* view);
GmCamController* GmCamCreateCinematic();
// Null, logged, for a marker the character client does not know or whose position is no number.
GmCamController* GmCamCreateObserver(GmCamView* view, AgentId agent, uint32_t marker);
GmCamController* GmCamCreateObserverOverview(GmCamView* view, AgentId agent, uint32_t marker);

// One step of the cut-scene camera from the script's eye, target, field of view and flags
// (CINEMATIC_UPDATE_ of the cinematic client): the view's eye, look-behind eye (the eye mirrored
// through the target), target and field of view, smoothed or taken at once. A field of view that
// is not above 0 or no number is logged and the last one kept. True when the script ended.
bool GmCamCinematicStep(GmCamView* view, float dt, const Vec3& eye, const Vec3& target, float fov, uint32_t flags);

// --- The camera object ---

// An effect on the controlled character that matters to the camera, keyed by its effect id.
struct GmCamEffect {
    THashKeyVal<uint32_t> m_key;
    uint32_t m_skill;
    THashLink<GmCamEffect> m_link;
};

// Kinds of controller, chosen from the modes.
enum GmCamKind : uint32_t {
    GM_CAM_KIND_FOLLOW,
    GM_CAM_KIND_CINEMATIC,
    GM_CAM_KIND_ORBIT,
    GM_CAM_KIND_FREE,
    GM_CAM_KIND_FOLLOW_HOLD,
    GM_CAM_KIND_FOLLOW_MOVE,
    GM_CAM_KIND_FOLLOW_FACING,
    GM_CAM_KIND_OBSERVER,
    GM_CAM_KIND_OBSERVER_OVERVIEW,
    GM_CAM_KIND_PARTNER,
    GM_CAM_KINDS
};

struct GmCamera {
    AgentId m_agent;
    GmCamView m_view;
    GmCamController* m_controller;
    Vec2 m_rotateRate;
    AgentId m_fadedAgent;
    uint32_t m_fadedAlpha;
    AgentId m_lookAt;
    // The last eye and target handed out whose horizontal positions differed.
    Vec3 m_outputEye;
    Vec3 m_outputTarget;
    uint32_t m_marker;
    uint32_t m_lookBehind;
    float m_shakeTime;
    float m_jitter;
    float m_shakePeriod;  // non-zero: the shake is smooth
    uint32_t m_kind;
    float m_smoothAmplitude;
    float m_smoothPeriod;
    float m_shakePhase;
    Vec3 m_shakePoints[3];
    THashTable<GmCamEffect, THashKeyVal<uint32_t>> m_effects;
};

// The camera, made on first use.
GmCamera* IGmCamGet();
