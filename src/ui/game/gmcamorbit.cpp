// The death and partner cameras of gmcamint.h: a slow orbit about the fallen character, and a view
// that frames the character with a partner agent for a few special skills.
#include <algorithm>
#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "ui/game/gmcamint.h"
#include "ui/game/gmcamsolve.h"

namespace {

const float ORBIT_PI = 3.14159265f;
const float ORBIT_TURN_SPEED = 0.04f;  // radians a second
const float ORBIT_HEIGHT_SPEED = 100.0f;
// Unlike a rate of exactly 6, this one is used by GmCamSolve as given and stays in the view's
// m_rate, from which a later controller at rate 6 eases up.
const float ORBIT_RATE = 0.2f;
const float ORBIT_NEAR = 150.0f;
const float ORBIT_FAR = 700.0f;
const uint32_t STATUS_DEAD = 0x10;
const float PARTNER_RATE = 6.0f;
const float PARTNER_NEAR = 600.0f;
const float PARTNER_FAR = 800.0f;
// The pair is seen turned 11.5 degrees off the line between them.
const float PARTNER_TURN = -0.20071286f;
// Agent view kinds searched for the partner, and the team token (the bytes "cnon") that marks it.
const uint32_t PARTNER_KINDS_FIRST = 128;
// Fallback kinds, searched only when no agent of the first kinds carries the team token.
const uint32_t PARTNER_KINDS_ELSE = 8;
const uint32_t PARTNER_TEAM_TOKEN = 0x6E6F6E63;

class GmCamOrbit : public GmCamController {
public:
    // Sets goals and limits only; the view moves when Update runs the solver. With m_manual at 0
    // the solver clamps the 700 goal distance to the zoom limits and takes the pitch from the
    // curve set here.
    GmCamOrbit(GmCamView* view, AgentId agent) {
        Vec2 facing;
        AvAgentGetFacing(&facing, agent);
        const float start = std::atan2(facing.y, facing.x);
        // The turn's sign compares the order of the two angles with the gap between them. Look 0
        // and facing 1 give +1; look -3 and facing 3 are more than pi apart, so the short way
        // crosses the wrap and gives -1.
        const float look = GmCamViewGetLookYaw(*view);
        // Toward the facing, the shorter way.
        m_turn = (look < start) == (std::fabs(start - look) < ORBIT_PI) ? 1.0f : -1.0f;
        view->m_zoomNear = ORBIT_NEAR;
        view->m_pitchNear = ORBIT_PI / 12;
        view->m_pitchFar = ORBIT_PI / 4;
        view->m_manual = 0;
        view->m_curveNear = ORBIT_NEAR;
        view->m_curveFar = ORBIT_FAR;
        view->m_flags &= ~GM_CAM_VIEW_PERSIST;
        view->m_targetHeight = 0;
        view->m_targetYaw = look;
        view->m_targetDistance = ORBIT_FAR;
        GmCamViewUnwrapYaw(view);
    }
    int Update(GmCamView* view, float dt, AgentId agent) override {
        // A missing agent ends the frame before the solver, so the view's smoothing and timers
        // stand still too.
        if (!AvValidate(agent))
            return 0;
        Vec3 point;
        Vec2 facing;
        AvAgentGetPosition(&point, agent);
        AvAgentGetFacing(&facing, agent);
        // At 0.04 radians a second a full circle takes about 157 seconds.
        if (m_autoTurn != 0)
            GmCamViewAddYaw(view, dt * ORBIT_TURN_SPEED * m_turn, false);
        AvCharStatInfo health;
        AvCharGetHealthStat(agent, &health);
        // A dead body lies on the ground.
        const float goal = health.status & STATUS_DEAD ? 0.0f : -GM_CAM_EYE_LEVEL * AvAgentGetHeight(agent);
        // The height moves at most 100 units a second, 10 in a frame of 0.1 s, so a change between
        // dead and alive does not make the camera jump. Negative heights are up.
        const float reach = ORBIT_HEIGHT_SPEED * dt;
        m_height += std::clamp(goal - m_height, -reach, reach);
        // The height goes through the view, which the solver blends once more and adds to the
        // point; the point itself stays at the agent's position.
        view->m_targetHeight = m_height;
        GmCamSolve(view, dt, ORBIT_RATE, point, facing, IGmCamGlobals()->fov);
        return 1;
    }
    // Puts back only the near zoom limit; the pitch curve's bounds stay as the constructor left
    // them.
    void OnDetach(GmCamView* view) override { view->m_zoomNear = 25; }
    void OnInput(GmCamView* view, uint32_t flags, float a, float b) override {
        // Taking over first keeps the solver from replacing the player's pitch with the curve's in
        // the next frame.
        TakeOver(view);
        GmCamInputStandard(view, flags, a, b);
    }
    void OnZoomStep(GmCamView* view, int32_t steps) override {
        TakeOver(view);
        GmCamZoomStepStandard(view, steps);
    }

private:
    // The player's input ends the turning; the pitch is the player's from then on.
    void TakeOver(GmCamView* view) {
        // Nothing in this class sets it back to 1, so the turning starts again only with a new
        // orbit controller.
        m_autoTurn = 0;
        view->m_manual = 1;
    }

    float m_turn;
    // Used as a switch: 1 while the camera turns by itself, 0 after input.
    float m_autoTurn = 1.0f;
    float m_height = 0;
};

// Looks for the partner anew in each update. With one it frames the midpoint of the pair; without
// one it looks at the character alone with the wide zoom range.
class GmCamPartner : public GmCamController {
public:
    explicit GmCamPartner(GmCamView* view) {
        GmCamViewTakePersistent(view);
        view->m_zoomFar = 900;
        view->m_zoomNear = 25;
    }
    int Update(GmCamView* view, float dt, AgentId agent) override {
        if (!AvValidate(agent))
            return 0;
        // Taken from the character's height and used for the partner's point as well, so both are
        // raised by the same amount.
        const float lift = GM_CAM_EYE_LEVEL * AvAgentGetHeight(agent);
        Vec3 point;
        Vec2 facing;
        AvAgentGetPosition(&point, agent);
        point.z -= lift;
        AvAgentGetFacing(&facing, agent);
        const bool walking = GmCamWalkIsLatest(*view);
        const bool aligned = GmCamHeadingAligned(*view);
        // While walking is the latest action, one aligned frame is enough to keep this true;
        // otherwise it follows the present alignment.
        m_behind = walking ? (m_behind || aligned) : aligned;
        const AgentId partner = FindPartner();
        if (!partner) {
            if (walking && m_behind)
                CharCliSetFacing(&facing);
            view->m_zoomFar = 900;
            view->m_zoomNear = 25;
            GmCamSolve(view, dt, PARTNER_RATE, point, facing, IGmCamGlobals()->fov);
            return 1;
        }
        view->m_zoomFar = PARTNER_FAR;
        view->m_zoomNear = PARTNER_NEAR;
        Vec3 other;
        AvAgentGetPosition(&other, partner);
        other.z -= lift;
        // The solver looks at the midpoint, so neither of the two is favoured when they move
        // apart.
        const Vec3 middle = {(point.x + other.x) / 2, (point.y + other.y) / 2, (point.z + other.z) / 2};
        const float dx = other.x - point.x, dy = other.y - point.y;
        // Turns the line between the two in the ground plane. A partner 100 along x gives about
        // (98, -20).
        const Vec2 across = {dx * std::cos(PARTNER_TURN) - dy * std::sin(PARTNER_TURN),
                             dx * std::sin(PARTNER_TURN) + dy * std::cos(PARTNER_TURN)};
        // The yaw follows the pair only once both timers have reached the steering delay, which
        // leaves the view alone shortly after they restart. GmCamSolve advances them.
        if (walking && view->m_inputTimer >= GM_CAM_STEER_DELAY && view->m_resetTimer >= GM_CAM_STEER_DELAY)
            GmCamViewSetYawFromDirection(view, across);
        GmCamSolve(view, dt, PARTNER_RATE, middle, across, IGmCamGlobals()->fov);
        return 1;
    }
    void OnInput(GmCamView* view, uint32_t flags, float a, float b) override {
        // From here on the solver neither clamps the goal distance to the zoom range nor sets the
        // pitch from it.
        view->m_manual = 1;
        GmCamInputStandard(view, flags, a, b);
    }
    void OnZoomStep(GmCamView* view, int32_t steps) override {
        view->m_manual = 1;
        GmCamZoomStepStandard(view, steps);
    }

private:
    // The first agent with the token wins. The second search does not test the token and takes the
    // first agent listed; 0 means there is no partner.
    AgentId FindPartner() {
        m_agents.SetCount(0);
        AvEnumAgents(PARTNER_KINDS_FIRST, &m_agents);
        for (AgentId candidate : m_agents) {
            if (AgentGetTeamToken(candidate) == PARTNER_TEAM_TOKEN)
                return candidate;
        }
        m_agents.SetCount(0);
        AvEnumAgents(PARTNER_KINDS_ELSE, &m_agents);
        return m_agents.Count() ? m_agents[0] : 0;
    }

    bool m_behind = false;
    // Working list of FindPartner, emptied before each search; no result is carried from one frame
    // to the next.
    TArray<AgentId> m_agents;
};

}  // namespace

// The constructor already changes the view's limits and goals, so creating the controller affects
// the camera before its first update.
GmCamController* GmCamCreateOrbit(GmCamView* view, AgentId agent) {
    return MemNewObject<GmCamOrbit>(__FILE__, __LINE__, view, agent);
}

GmCamController* GmCamCreatePartner(GmCamView* view) {
    return MemNewObject<GmCamPartner>(__FILE__, __LINE__, view);
}
