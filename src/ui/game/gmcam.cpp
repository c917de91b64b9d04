// The camera object of gmcam.h: its modes, the rebuild of its controller, the followed agent and
// marker, the player's input, the effects it watches and its settings.
#include "ui/game/gmcam.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/mission/missioncli.h"
#include "engine/map/mapquery.h"
#include "ui/game/gmcamint.h"

namespace {

// Holds the one camera object and decides which controller drives it. Mode flags are turned into a
// kind through an ordered table, and a change of kind, followed agent, marker or look-at agent
// drops the old controller and builds a new one. Input calls go to the current controller, which
// may be null, and restart timers in the view. The list of effects belongs to the camera rather
// than to a controller, so it survives a rebuild and can be told to the next one.
const float CAM_PI = 3.14159265f;
const float START_FOV = 1.3089970f;  // 75 degrees
const float ROTATE_SPEED_MIN = 0.001f;
const uint32_t EFFECT_SLOTS = 16;
// Stands in for the skill of an effect that is not in the list; it lies outside the ranges of
// IsPartnerSkill, so removing such an effect changes no mode.
const uint32_t SKILL_NONE = 3433;
// The start view: 80 above the ground, 400 away, pitched 0.224 down.
const float START_HEIGHT = 80.0f;

uint32_t s_mode[GM_CAM_MODES];
GmCamGlobals s_globals = {0, 0, 0, START_FOV, 1.0f, 1.0f};

// The mode that chooses each kind, first match first.
const struct {
    uint32_t mode;
    uint32_t kind;
} KIND_OF_MODE[] = {
    {GM_CAM_MODE_FREE, GM_CAM_KIND_FREE},
    {GM_CAM_MODE_OBSERVER_OVERVIEW, GM_CAM_KIND_OBSERVER_OVERVIEW},
    {GM_CAM_MODE_OBSERVER, GM_CAM_KIND_OBSERVER},
    {GM_CAM_MODE_CINEMATIC, GM_CAM_KIND_CINEMATIC},
    {GM_CAM_MODE_DEATH, GM_CAM_KIND_ORBIT},
    {GM_CAM_MODE_PARTNER, GM_CAM_KIND_PARTNER},
    {GM_CAM_MODE_MOUSE_WALK, GM_CAM_KIND_FOLLOW_FACING},
    {GM_CAM_MODE_PAD_WALK, GM_CAM_KIND_FOLLOW_HOLD},
    {GM_CAM_MODE_TURN_AROUND, GM_CAM_KIND_FOLLOW_MOVE},
};

// With both the cinematic and death modes raised this gives the cinematic kind, and the orbit kind
// once cinematic is lowered. Modes missing from the table, such as mouse look and outpost, never
// affect the result.
uint32_t ChooseKind() {
    for (const auto& entry : KIND_OF_MODE) {
        if (s_mode[entry.mode])
            return entry.kind;
    }
    return GM_CAM_KIND_FOLLOW;
}

// The skills that frame the character with a partner, on the three maps that have them.
bool IsPartnerSkill(uint32_t skill) {
    const uint32_t map = MissionCliGetMapId();
    if (map < 686 || map > 688)
        return false;
    // The ranges have gaps: on map 687 skill 2408 and skill 2410 count, but 2409 does not.
    return (skill >= 2310 && skill <= 2327) || (skill >= 2401 && skill <= 2408) || skill == 2410;
}

void DropController(GmCamera* camera) {
    if (!camera->m_controller)
        return;
    // Detaching needs both the controller and the view, so it comes before the delete.
    camera->m_controller->OnDetach(&camera->m_view);
    MemDeleteObject(camera->m_controller);
    camera->m_controller = nullptr;
}

// The controller of a kind that follows the character, once the character is there.
GmCamController* CreateForAgent(GmCamera* camera, bool* followFamily) {
    GmCamView* view = &camera->m_view;
    *followFamily = true;
    // The free and observer kinds never get here, since RebuildController deals with them first;
    // the default case is the plain follow kind.
    switch (camera->m_kind) {
    case GM_CAM_KIND_FOLLOW_HOLD:
        return GmCamCreateFollowHold(view, camera->m_lookAt);
    case GM_CAM_KIND_FOLLOW_MOVE:
        return GmCamCreateFollowMove(view);
    case GM_CAM_KIND_FOLLOW_FACING:
        return GmCamCreateFollowFacing(view);
    case GM_CAM_KIND_CINEMATIC:
        *followFamily = false;
        return GmCamCreateCinematic();
    case GM_CAM_KIND_ORBIT:
        *followFamily = false;
        return GmCamCreateOrbit(view, camera->m_agent);
    case GM_CAM_KIND_PARTNER:
        *followFamily = false;
        return GmCamCreatePartner(view);
    default:
        return GmCamCreateFollow(view, camera->m_lookAt);
    }
}

// Builds the controller for the current m_kind, so callers set the kind, agent and marker first.
// State held in the old controller is lost, even when the new one is of the same kind.
void RebuildController(GmCamera* camera) {
    DropController(camera);
    GmCamView* view = &camera->m_view;
    switch (camera->m_kind) {
    case GM_CAM_KIND_FREE:
        camera->m_controller = GmCamCreateFree(view);
        return;
    case GM_CAM_KIND_OBSERVER:
    case GM_CAM_KIND_OBSERVER_OVERVIEW:
        // With nothing to observe the camera stays without a controller, which is why the input
        // functions test for null.
        if (!camera->m_agent && !camera->m_marker)
            return;
        camera->m_controller = camera->m_kind == GM_CAM_KIND_OBSERVER
                                   ? GmCamCreateObserver(view, camera->m_agent, camera->m_marker)
                                   : GmCamCreateObserverOverview(view, camera->m_agent, camera->m_marker);
        return;
    default:
        break;
    }
    // Without a valid agent the remaining kinds fall back to the plain follow controller. The kind
    // itself is kept, so a later GmCamSetAgent builds the right one.
    if (!camera->m_agent || !AvValidate(camera->m_agent)) {
        camera->m_controller = GmCamCreateFollow(view, camera->m_lookAt);
        return;
    }
    bool followFamily;
    camera->m_controller = CreateForAgent(camera, &followFamily);
    if (!followFamily)
        return;
    // A new controller has not heard of effects added before it was made, so the kept list is told
    // to it again.
    for (GmCamEffect* effect = camera->m_effects.Head(); effect; effect = camera->m_effects.Next(effect))
        camera->m_controller->OnEffectAdded(effect->m_skill);
}

void FreeEffects(GmCamera* camera) {
    while (GmCamEffect* effect = camera->m_effects.Head()) {
        camera->m_effects.Remove(effect);
        MemDeleteObject(effect);
    }
}

void ResetAll(GmCamera* camera) {
    // Goes first because OnDetach still works on the view that is reset below.
    DropController(camera);
    camera->m_agent = 0;
    FreeEffects(camera);
    GmCamViewReset(&camera->m_view, s_globals.fov);
    camera->m_rotateRate = {0, 0};
    camera->m_outputEye = {1, 1, 1};
    camera->m_outputTarget = {0, 0, 0};
    camera->m_shakeTime = 0;
    camera->m_jitter = 0;
    camera->m_shakePeriod = 0;
    camera->m_fadedAgent = 0;
    camera->m_fadedAlpha = 255;
    camera->m_lookAt = 0;
    camera->m_marker = 0;
    camera->m_lookBehind = 0;
    // Matches what ChooseKind gives with all modes lowered. No controller is built here, and
    // GmCamSetMode builds none while the kind stays the same; GmCamSetAgent always rebuilds.
    camera->m_kind = GM_CAM_KIND_FOLLOW;
}

GmCamera* MakeCamera() {
    // Value-initialised: no controller, no shake.
    GmCamera* camera = MemNewObject<GmCamera>(__FILE__, __LINE__);
    GmCamViewInit(&camera->m_view, s_globals.fov);
    // The list must know its link offset and slots before ResetAll, which already walks it to free
    // the effects.
    camera->m_effects.SetLinkOffset(int32_t(offsetof(GmCamEffect, m_link)));
    camera->m_effects.SetSlotCount(EFFECT_SLOTS);
    ResetAll(camera);
    return camera;
}

}  // namespace

GmCamera* IGmCamGet() {
    // The camera lives until the program ends.
    static GmCamera* s_camera = MakeCamera();
    return s_camera;
}

GmCamGlobals* IGmCamGlobals() {
    return &s_globals;
}

void GmCamSetMode(uint32_t mode, uint32_t value) {
    ASSERT_MSG(mode < GM_CAM_MODES, "mode < arrsize(s_mode)");
    s_mode[mode] = value;
    GmCamera* camera = IGmCamGet();
    const uint32_t kind = ChooseKind();
    // An unchanged kind keeps the controller and its state: raising death during a cinematic only
    // records the flag.
    if (kind == camera->m_kind)
        return;
    camera->m_kind = kind;
    RebuildController(camera);
}

uint32_t GmCamGetMode(uint32_t mode) {
    ASSERT_MSG(mode < GM_CAM_MODES, "mode < arrsize(s_mode)");
    return s_mode[mode];
}

bool GmCamIsModeSet(uint32_t mode) {
    return GmCamGetMode(mode) != 0;
}

// Agent and marker exclude each other, so setting one clears the other.
void GmCamSetAgent(AgentId agent) {
    GmCamera* camera = IGmCamGet();
    camera->m_agent = agent;
    camera->m_marker = 0;
    RebuildController(camera);
}

void GmCamSetMarker(uint32_t marker) {
    GmCamera* camera = IGmCamGet();
    camera->m_agent = 0;
    camera->m_marker = marker;
    RebuildController(camera);
}

void GmCamAgentRemoved(AgentId agent) {
    GmCamera* camera = IGmCamGet();
    if (agent != camera->m_agent)
        return;
    camera->m_agent = 0;
    // The cut-scene camera needs no agent and keeps playing.
    if (camera->m_kind != GM_CAM_KIND_CINEMATIC)
        RebuildController(camera);
}

// If agent 6 is looked at, passing 6 again, 0 or the followed agent ends it, while another agent
// replaces it. When nobody is looked at, 0 or the followed agent does nothing and spares a
// rebuild.
void GmCamSetLookAtAgent(AgentId agent) {
    GmCamera* camera = IGmCamGet();
    if (agent && agent != camera->m_agent && agent != camera->m_lookAt) {
        camera->m_lookAt = agent;
        RebuildController(camera);
    } else if (camera->m_lookAt) {
        camera->m_lookAt = 0;
        RebuildController(camera);
    }
}

void GmCamSetLookBehind(uint32_t flag) {
    // Only raising is refused in free mode; a zero flag gets through, so looking behind can still
    // be ended.
    if (flag && s_mode[GM_CAM_MODE_FREE])
        return;
    IGmCamGet()->m_lookBehind = flag;
}

void GmCamReset() {
    std::fill(std::begin(s_mode), std::end(s_mode), 0u);
    ResetAll(IGmCamGet());
}

void GmCamSetFreeLook(uint32_t flag) {
    GmCamView* view = &IGmCamGet()->m_view;
    view->m_flags = flag ? view->m_flags | GM_CAM_VIEW_FREE_LOOK : view->m_flags & ~GM_CAM_VIEW_FREE_LOOK;
}

// Gives the flag's own bit, so test it for non-zero and do not compare it with 1.
uint32_t GmCamGetFreeLook() {
    return IGmCamGet()->m_view.m_flags & GM_CAM_VIEW_FREE_LOOK;
}

void GmCamSetInvertY(uint32_t flag) {
    GmCamView* view = &IGmCamGet()->m_view;
    view->m_flags = flag ? view->m_flags | GM_CAM_VIEW_INVERT_Y : view->m_flags & ~GM_CAM_VIEW_INVERT_Y;
}

void GmCamSetRotateRate(float horizontal, float vertical) {
    GmCamera* camera = IGmCamGet();
    const bool invert = camera->m_view.m_flags & GM_CAM_VIEW_INVERT_Y;
    // The inversion is applied when the rate is stored, so the stored value already carries its
    // sign.
    camera->m_rotateRate = {horizontal, invert ? -vertical : vertical};
}

void GmCamRotate(uint32_t flags, float horizontal, float vertical) {
    GmCamera* camera = IGmCamGet();
    if (camera->m_controller) {
        const bool invert = camera->m_view.m_flags & GM_CAM_VIEW_INVERT_Y;
        camera->m_controller->OnInput(&camera->m_view, flags, horizontal, invert ? -vertical : vertical);
    }
    camera->m_view.m_inputTimer = 0;
}

void GmCamZoom(int32_t steps) {
    GmCamera* camera = IGmCamGet();
    if (camera->m_controller)
        camera->m_controller->OnZoomStep(&camera->m_view, steps);
    camera->m_view.m_inputTimer = 0;
}

void GmCamNoteWalkInput() {
    IGmCamGet()->m_view.m_walkTimer = 0;
}

void GmCamNoteWorldClick() {
    IGmCamGet()->m_view.m_clickTimer = 0;
}

void GmCamNoteSelection() {
    IGmCamGet()->m_view.m_selectionTimer = 0;
}

void GmCamEffectAdd(const GmCamEffectInfo& effect) {
    GmCamera* camera = IGmCamGet();
    // Effects come from the game server; one it names twice is kept once.
    if (camera->m_effects.Find(effect.effect)) {
        LogMsg(2, "GmCamEffectAdd: effect %u already added", effect.effect);
        return;
    }
    // The mode comes first because it may replace the controller; the effect is then reported to
    // the one that stays.
    if (IsPartnerSkill(effect.skill))
        GmCamSetMode(GM_CAM_MODE_PARTNER, 1);
    GmCamEffect* entry = MemNewObject<GmCamEffect>(__FILE__, __LINE__);
    entry->m_key.m_value = effect.effect;
    entry->m_skill = effect.skill;
    camera->m_effects.Add(entry, THashKeyVal<uint32_t>::Hash(effect.effect));
    if (camera->m_controller)
        camera->m_controller->OnEffectAdded(effect.skill);
}

void GmCamEffectRemove(uint32_t effect) {
    GmCamera* camera = IGmCamGet();
    GmCamEffect* entry = camera->m_effects.Find(effect);
    // Copied out because the entry is deleted before the skill is last used.
    const uint32_t skill = entry ? entry->m_skill : SKILL_NONE;
    if (entry) {
        if (camera->m_controller)
            camera->m_controller->OnEffectRemoved(skill);
        camera->m_effects.Remove(entry);
        MemDeleteObject(entry);
    }
    // The mode is lowered only after the entry has left the list, or a rebuild to a follow
    // controller would report the removed effect to it again.
    if (IsPartnerSkill(skill))
        GmCamSetMode(GM_CAM_MODE_PARTNER, 0);
}

void GmCamStoreFov(float degrees) {
    // 75 degrees becomes about 1.309 radians. Only the setting changes here, not the view.
    s_globals.fov = degrees * CAM_PI / 180;
}

void GmCamStoreRotateSpeed(float factor) {
    // Zero and negative factors end up at 0.001.
    s_globals.rotateSpeed = std::max(factor, ROTATE_SPEED_MIN);
}

void GmCamComputeStartView(const Vec2& point, float yaw, Vec3* eye, Vec3* target) {
    float altitude = 0;
    // The start position comes with the map's start from the game server.
    if (!MapQueryTerrainAltitude(point, 0, &altitude)) {
        LogMsg(2, "GmCamComputeStartView: (%f, %f) is off the terrain", double(point.x), double(point.y));
        // Set again so that the result does not depend on what the failed query left in it.
        altitude = 0;
    }
    *target = {point.x, point.y, altitude - START_HEIGHT};
    // Up is negative z, so heights are subtracted. For point (1000, 1000), altitude -100 and yaw
    // 0, the target is (1000, 1000, -180); the eye is about 390 back and 89 higher, near (610,
    // 1000, -269).
    const float across = GM_CAM_VIEW_START_DISTANCE * std::cos(GM_CAM_VIEW_START_PITCH);
    *eye = {target->x - across * std::cos(yaw), target->y - across * std::sin(yaw),
            target->z - GM_CAM_VIEW_START_DISTANCE * std::sin(GM_CAM_VIEW_START_PITCH)};
}

void GmCamTestReset() {
    // Restored before GmCamReset, which resets the view with the field of view held here.
    s_globals = {0, 0, 0, START_FOV, 1.0f, 1.0f};
    GmCamReset();
    GmCamViewInit(&IGmCamGet()->m_view, s_globals.fov);
}
