// The observer cameras of gmcamint.h, for players who watch a match: one follows an agent or a map
// marker from above; the overview frames the crowd about it and turns toward the other crowd.
#include <algorithm>
#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "engine/map/mapquery.h"
#include "ui/game/gmcamint.h"
#include "ui/game/gmcamsmooth.h"
#include "ui/game/gmcamsolve.h"

namespace {

const float OBSERVER_PI = 3.14159265f;
const float OBSERVER_TWO_PI = 6.28318531f;
// The observed point lies this far above the agent's feet or the marker's ground.
const float OBSERVED_HEIGHT = 100.0f;
const float OBSERVER_RATE = 6.0f;
const float FOLLOW_RATE = 2.5f;
const Vec2 OBSERVER_FACING = {0, 1};
// Agent view kinds counted in a crowd.
const uint32_t CROWD_KINDS = 136;
const float CROWD_RADIUS = 168.0f;
const float FAR_CROWD_INNER = 1000.0f;
const float FAR_CROWD_OUTER = 2000.0f;
const float FAR_CROWD_LEAD = 600.0f;
const float OVERVIEW_NEAR_DISTANCE = 500.0f;
const float OVERVIEW_FAR_DISTANCE = 2250.0f;
const float OVERVIEW_FAR_AWAY = 2000.0f;
const float TURN_THRESHOLD = 0.19634955f;  // pi / 16
const float RAMP_MAX = 2.0f;
// The player's own input holds the overview off for 2 s, then lets it in over 5 s.
const float INPUT_HOLD = 2.0f;
const float INPUT_FREE = 7.0f;
const float INPUT_FADE = 0.2f;
const float FOLLOW_SPEED = 300.0f;

// The limits and pitch curve of an observer kind.
struct ObserverShape {
    float zoomNear;
    float zoomFar;
    float pitchNear;
    float pitchFar;
    float start;
};
const ObserverShape OBSERVER_SHAPE = {150, 1400, OBSERVER_PI / 12, 0.6283f, 700};
const ObserverShape OVERVIEW = {500, 2250, OBSERVER_PI / 8, OBSERVER_PI / 4, 500};

// Where the observed marker stands; false, logged, for a marker the character client does not
// know or whose position is no number (both come from the game server).
bool MarkerPoint(uint32_t marker, Vec3* point) {
    CharCliMarkerData data;
    if (!CharCliMarkerGetData(marker, &data) || !std::isfinite(data.x) || !std::isfinite(data.y)) {
        LogMsg(2, "Observer camera: marker %u unknown or misplaced", marker);
        return false;
    }
    *point = {data.x, data.y, MapGetAltitude({data.x, data.y, data.plane, nullptr}, 0)};
    return true;
}

class GmCamObserver : public GmCamController {
public:
    GmCamObserver(GmCamView* view, AgentId agent, const Vec3& point, const ObserverShape& shape)
        : m_agent(agent) {
        const float yaw = GmCamViewGetLookYaw(*view);
        view->m_zoomNear = shape.zoomNear;
        view->m_zoomFar = shape.zoomFar;
        view->m_flags |= GM_CAM_VIEW_NO_OBSTACLES | GM_CAM_VIEW_OBSERVER;
        // Coming from a camera that follows the character: the observer's own curve and distance.
        if (view->m_flags & GM_CAM_VIEW_PERSIST) {
            view->m_pitchFar = shape.pitchFar;
            view->m_pitchNear = shape.pitchNear;
            view->m_manual = 0;
            view->m_curveNear = shape.zoomNear;
            view->m_curveFar = shape.zoomFar;
            view->m_flags &= ~GM_CAM_VIEW_PERSIST;
            view->m_targetHeight = 0;
            view->m_targetYaw = yaw;
            view->m_targetDistance = shape.start;
            GmCamViewUnwrapYaw(view);
        }
        m_point.goal = point;
        m_point.current = view->m_target.current.x != GM_CAM_UNSET ? view->m_target.current : point;
    }
    int Update(GmCamView* view, float dt, AgentId agent) override {
        ASSERT_MSG(agent == m_agent, "agent == m_agent");
        GmCamSmoothPoint(&m_point, dt, GM_CAM_UNSET, FOLLOW_RATE, Observed(), false);
        GmCamSolve(view, dt, OBSERVER_RATE, m_point.current, OBSERVER_FACING, IGmCamGlobals()->fov);
        return 1;
    }
    void OnDetach(GmCamView* view) override {
        view->m_flags &= ~(GM_CAM_VIEW_NO_OBSTACLES | GM_CAM_VIEW_OBSERVER);
        view->m_zoomFar = 900;
        view->m_zoomNear = 25;
    }

protected:
    // The agent's point, or the marker's.
    Vec3 Observed() const {
        if (!m_agent)
            return m_point.goal;
        Vec3 point;
        AvAgentGetPosition(&point, m_agent);
        point.z -= OBSERVED_HEIGHT;
        return point;
    }

    AgentId m_agent;
    GmCamPoint m_point;
};

class GmCamObserverOverview : public GmCamObserver {
public:
    GmCamObserverOverview(GmCamView* view, AgentId agent, const Vec3& point)
        : GmCamObserver(view, agent, point, OVERVIEW), m_agents(64) {}
    int Update(GmCamView* view, float dt, AgentId agent) override {
        ASSERT_MSG(agent == m_agent, "agent == m_agent");
        const Vec3 eye = view->m_eye.current;
        Vec3 centre;
        if (m_agent)
            AvAgentGetPosition(&centre, m_agent);
        else
            centre = m_point.goal;
        centre = CrowdCentre(centre, 0, CROWD_RADIUS, 0);
        if (centre.x != m_point.goal.x || centre.y != m_point.goal.y || centre.z != m_point.goal.z)
            centre.z -= OBSERVED_HEIGHT;
        TurnTowardCrowds(view, dt, centre, eye);
        const float toCentreSq = DistanceSq(m_point.current, centre);
        m_followRamp = Ramp(m_followRamp, toCentreSq > CROWD_RADIUS * CROWD_RADIUS, dt);
        const float zoom = view->m_targetDistance / OVERVIEW_NEAR_DISTANCE;
        GmCamSmoothPoint(&m_point, dt, std::min(zoom * zoom, 6.0f) * FOLLOW_SPEED, m_followRamp * 0.8f, centre,
                         false);
        GmCamSolve(view, dt, OBSERVER_RATE, m_point.current, OBSERVER_FACING, IGmCamGlobals()->fov);
        return 1;
    }

private:
    static float DistanceSq(const Vec3& a, const Vec3& b) {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
    }
    static float Ramp(float ramp, bool rising, float dt) {
        return rising ? std::min(ramp + dt, RAMP_MAX) : std::max(ramp - dt, 0.0f);
    }

    // The yaw, pitch and distance goals move toward a view of the crowd from where the camera is,
    // looking 600 ahead of it toward the other crowd in one of eight directions.
    void TurnTowardCrowds(GmCamView* view, float dt, const Vec3& centre, const Vec3& eye) {
        const Vec3 other = CrowdCentre(centre, FAR_CROWD_INNER, FAR_CROWD_OUTER, m_agent ? AgentGetTeamToken(m_agent) : 0);
        const float fx = other.x - centre.x, fy = other.y - centre.y;
        Vec2 lead = {0, 0};
        if (fx * fx + fy * fy > FAR_CROWD_INNER * FAR_CROWD_INNER) {
            const float eighth = OBSERVER_PI / 4;
            const float angle = float(MathRoundToInt(std::atan2(fy, fx) / eighth)) * eighth;
            lead = {FAR_CROWD_LEAD * std::cos(angle), FAR_CROWD_LEAD * std::sin(angle)};
        }
        const float yaw = std::atan2(centre.y + lead.y - eye.y, centre.x + lead.x - eye.x);
        const float distance =
            std::sqrt(DistanceSq(centre, m_point.current)) < OVERVIEW_FAR_AWAY ? OVERVIEW_NEAR_DISTANCE
                                                                                : OVERVIEW_FAR_DISTANCE;
        float dy = yaw - view->m_targetYaw;
        if (dy > OBSERVER_PI)
            dy -= OBSERVER_TWO_PI;
        else if (dy < -OBSERVER_PI)
            dy += OBSERVER_TWO_PI;
        const float dp = GmCamPitchCurve(*view, distance) - view->m_targetPitch;
        const float dd = distance - view->m_targetDistance;
        m_turnRamp = Ramp(m_turnRamp, std::fabs(dy) > TURN_THRESHOLD, dt);
        const float since = view->m_inputTimer;
        const float input = since >= INPUT_FREE ? 1.0f : std::max(since - INPUT_HOLD, 0.0f) * INPUT_FADE;
        GmCamViewAddYaw(view, std::min(dt * m_turnRamp * input, 1.0f) * dy, false);
        const float a = std::min(dt * input, 1.0f);
        GmCamViewAddPitch(view, a * dp, false);
        GmCamViewAddDistance(view, a * dd, false);
    }

    // The mean position of the agents (other than team `team`, unless it is 0) whose horizontal
    // distance from `centre` lies within inner..outer; the centre itself when there are none.
    Vec3 CrowdCentre(const Vec3& centre, float inner, float outer, uint32_t team) {
        ASSERT_MSG(!m_agents.Count(), "!m_reusableAgentArray.Count()");
        const float rect[4] = {centre.x - outer, centre.y - outer, centre.x + outer, centre.y + outer};
        AvEnumAgentsInRect(rect, CROWD_KINDS, &m_agents);
        Vec3 sum = {0, 0, 0};
        uint32_t count = 0;
        for (AgentId agent : m_agents) {
            if (team && AgentGetTeamToken(agent) == team)
                continue;
            Vec3 position;
            AvAgentGetPosition(&position, agent);
            const float d = std::sqrt((position.x - centre.x) * (position.x - centre.x) +
                                      (position.y - centre.y) * (position.y - centre.y));
            if (d < inner || d > outer)
                continue;
            MathAdd3(&sum, sum, position);
            ++count;
        }
        m_agents.SetCount(0);
        if (!count)
            return centre;
        return {sum.x / float(count), sum.y / float(count), sum.z / float(count)};
    }

    float m_turnRamp = 1.0f;
    float m_followRamp = 1.0f;
    TArray<AgentId> m_agents;
};

// The point observed at creation: the agent's, else the marker's.
bool ObservedPoint(AgentId agent, uint32_t marker, Vec3* point) {
    if (agent)
        AvAgentGetPosition(point, agent);
    else if (!MarkerPoint(marker, point))
        return false;
    point->z -= OBSERVED_HEIGHT;
    return true;
}

}  // namespace

GmCamController* GmCamCreateObserver(GmCamView* view, AgentId agent, uint32_t marker) {
    Vec3 point;
    if (!ObservedPoint(agent, marker, &point))
        return nullptr;
    return MemNewObject<GmCamObserver>(__FILE__, __LINE__, view, agent, point, OBSERVER_SHAPE);
}

GmCamController* GmCamCreateObserverOverview(GmCamView* view, AgentId agent, uint32_t marker) {
    Vec3 point;
    if (!ObservedPoint(agent, marker, &point))
        return nullptr;
    return MemNewObject<GmCamObserverOverview>(__FILE__, __LINE__, view, agent, point);
}
