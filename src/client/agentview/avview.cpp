// Implements avview.h: construction, the per-frame follow of the agent, ground, frame, model
// placement and distance fade of the base view.
#include "client/agentview/avview.h"

#include <cmath>

#include "client/agentview/avmanager.h"
#include "engine/gr/grmatrix.h"
#include "engine/map/mapquery.h"

namespace {

// Makes a view trail its agent: each frame it turns by a limited step, copies the agent's
// position, looks up the ground below and places the model again after a move or turn. Facing and
// ground normal feed ComputeFrame, whose forward and up vectors PlaceModel reads, so the frame
// must be computed first. QueryGround remembers its last successful point, which spares repeated
// map queries. Fading runs apart from this, from the camera distance and the level last applied.
const float AV_ONE_DEGREE = 0.017453292f;
const float AV_TURN_RATE_PER_RADIAN = 6.3661976f;  // 20 / pi: a half turn takes 1/20 s per radian
// This floor takes over below pi / 4, where 6.3661976 times the remaining angle drops under 5
// radians per second.
const float AV_MIN_TURN_RATE = 5.0f;
const float AV_NEAR_FOCUS = 1500.0f;
const float AV_FADE_START = 4750.0f;
const float AV_FADE_END = 5000.0f;
const float AV_PI = 3.14159265f;

// One correction is enough for the difference of two headings that each lie within half a turn:
// 3.0 minus -3.0 gives 6.0, which wraps to about -0.283.
float WrapAngle(float angle) {
    if (angle > AV_PI)
        return angle - 2 * AV_PI;
    if (angle < -AV_PI)
        return angle + 2 * AV_PI;
    return angle;
}

Vec3 Normalized(const Vec3& v) {
    float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(lengthSq > 0))
        return v;
    float k = MathRsqrtFast(lengthSq);
    return {v.x * k, v.y * k, v.z * k};
}

PathPosition ToMapPosition(const AgentPoint& point) {
    return {point.position.x, point.position.y, point.plane, nullptr};
}

}  // namespace

// The infinite cached position matches no finite point, so the first ground query for one reaches
// the map; until then z is 0.
CAgentView::CAgentView(AgentId agentId, uint32_t kindMask)
    : m_agentId(agentId), m_groundHeight(0), m_dims(), m_heading(0), m_facing{1, 0}, m_flags(0), m_plane(0),
      m_model(nullptr), m_groundNormal{0, 0, -1}, m_fadeLevel(255), m_alpha(255),
      m_groundCache{{INFINITY, INFINITY}, uint32_t(-1), 0}, m_position{0, 0, 0}, m_renderCount(0),
      m_renderFirst(0), m_scale(1.0f), m_selectArt(nullptr), m_kind(kindMask), m_motion{0, 0, 0},
      m_forward{1, 0, 0}, m_up{0, 0, -1} {
    if (!agentId)
        return;
    AgentPoint point;
    AgentGetPoint(&point, agentId);
    m_position = {point.position.x, point.position.y, 0};
    m_plane = point.plane;
    Vec2 facing;
    AgentGetRotation(&facing, agentId);
    // A zero facing would make the forward vector zero, and ComputeFrame divides by its squared
    // length.
    if (facing.x == 0 && facing.y == 0)
        facing = {1, 0};
    m_facing = facing;
    m_heading = std::atan2(facing.y, facing.x);
    m_forward = {facing.x, facing.y, 0};
    Vec2 velocity;
    AgentGetVelocity(&velocity, agentId);
    m_motion = {velocity.x, velocity.y, 0};
    if (!ManagerIsActive())
        m_flags |= VIEW_FLAG_SUSPENDED;
}

CAgentView::~CAgentView() {
    ASSERT(!m_selectLink.IsLinked());
    HandleCloseSafe(m_model);
    HandleCloseSafe(m_selectArt);
    if (IsTagged())
        AvPostTagRemoved(m_agentId);
    m_managerLink.Unlink();
    m_selectLink.Unlink();
    while (IPartition::Tag* tag = m_partition.tags.Head())
        tag->objectLink.Unlink();
}

void CAgentView::GetSelectArt(uint32_t, uint32_t* color, uint32_t* art) {
    *color = 0;
    *art = 2;
}

void CAgentView::GetTagInfo(AvTagInfo* primary, AvTagInfo* secondary) {
    *primary = {};
    if (secondary)
        *secondary = {};
}

void CAgentView::Flush() {}

uint32_t CAgentView::MatchKind(uint32_t mask, float* bias) {
    *bias = 0;
    return m_kind & mask;
}

void CAgentView::OnTrigger(IAgentView::CTrigger*) {}

void CAgentView::Update(float elapsed) {
    int turned = TurnToward(elapsed);
    AgentPoint point;
    AgentGetPoint(&point, m_agentId);
    Vec3 normal;
    bool moved = true;
    if (point.position.x != m_position.x || point.position.y != m_position.y) {
        Vec2 velocity;
        AgentGetVelocity(&velocity, m_agentId);
        // Averages the old motion with the velocity: from 0 toward a steady 300 it goes 150, 225,
        // 262.5.
        m_motion.x = (m_motion.x + velocity.x) * 0.5f;
        m_motion.y = (m_motion.y + velocity.y) * 0.5f;
    } else if (m_motion.x != 0 || m_motion.y != 0 || m_motion.z != 0 || point.plane != 0) {
        // The first still frame clears the motion but counts as moved, so the placement is
        // refreshed once more. On a plane other than 0 this repeats every frame, which gives a
        // failed ground query another try.
        m_motion = {0, 0, 0};
    } else {
        normal = m_groundNormal;
        moved = false;
    }
    if (moved) {
        m_plane = point.plane;
        m_position.x = point.position.x;
        m_position.y = point.position.y;
        m_position.z = QueryGround(point, &normal);
    }
    if ((moved || turned) && m_model) {
        ComputeFrame(normal);
        PlaceModel();
    }
    Vec3 focus = ManagerGetFocusPoint();
    float dx = m_position.x - focus.x, dy = m_position.y - focus.y, dz = m_position.z - focus.z;
    bool near = dx * dx + dy * dy + dz * dz < AV_NEAR_FOCUS * AV_NEAR_FOCUS;
    if (near != ((m_flags & VIEW_FLAG_NEAR_FOCUS) != 0))
        SetFlag(VIEW_FLAG_NEAR_FOCUS, near);
    if (m_selectArt)
        MapOverlayUpdate(m_selectArt, {{m_position.x, m_position.y}, m_plane, 0}, m_facing);
}

int CAgentView::TurnToward(float elapsed) {
    Vec2 rotation;
    AgentGetRotation(&rotation, m_agentId);
    if (rotation.x == 0 && rotation.y == 0)
        rotation = {1, 0};
    // Exact equality can be reached because the final step below copies the agent's rotation
    // itself, not a cosine and sine.
    if (rotation.x == m_facing.x && rotation.y == m_facing.y) {
        m_flags &= ~(VIEW_FLAG_TURNING_LEFT | VIEW_FLAG_TURNING_RIGHT);
        return 0;
    }
    float angle = std::atan2(rotation.y, rotation.x);
    float d = WrapAngle(angle - m_heading);
    if (d > -AV_ONE_DEGREE && d < AV_ONE_DEGREE) {
        m_facing = rotation;
        m_heading = angle;
    } else {
        // The step is capped at the remaining angle, so it cannot overshoot. At d = 0.1 the rate
        // is raised to 5, and 0.05 seconds would give 0.25, which is cut to 0.1.
        float rate = d * AV_TURN_RATE_PER_RADIAN;
        if (d > 0)
            m_heading += std::min(std::max(rate, AV_MIN_TURN_RATE) * elapsed, d);
        else
            m_heading += std::max(std::min(rate, -AV_MIN_TURN_RATE) * elapsed, d);
        m_heading = WrapAngle(m_heading);
        m_facing = {std::cos(m_heading), std::sin(m_heading)};
    }
    m_flags |= d > 0 ? VIEW_FLAG_TURNING_LEFT : VIEW_FLAG_TURNING_RIGHT;
    return 1;
}

float CAgentView::QueryGround(const AgentPoint& point, Vec3* normal) {
    bool cached = point.position.x == m_groundCache.position.x && point.position.y == m_groundCache.position.y &&
                  point.plane == m_groundCache.plane;
    // Off plane 0, a failed lookup is followed by a new one even at the cached point.
    if (!cached || (point.plane != 0 && (m_flags & VIEW_FLAG_GROUND_FAILED))) {
        float altitude;
        Vec3 groundNormal;
        if (MapQueryAltitude(ToMapPosition(point), BodyRadius() * 0.25f, &altitude, &groundNormal)) {
            // Stored only on success, so a point without ground is looked up again on the next
            // call while the old height stays in use.
            m_groundCache = point;
            m_flags &= ~VIEW_FLAG_GROUND_FAILED;
            m_groundNormal = groundNormal;
            m_groundHeight = altitude - 1.0f;
        } else {
            m_flags |= VIEW_FLAG_GROUND_FAILED;
        }
    }
    if (normal)
        *normal = m_groundNormal;
    return m_groundHeight;
}

void CAgentView::ComputeFrame(const Vec3& normal) {
    m_forward = {m_facing.x, m_facing.y, 0};
    m_up = {0, 0, -1};
    bool pitchOnly = m_model && (ModelGetSkeletonFlags(m_model) & 0x100);
    if (!pitchOnly && !(m_flags & VIEW_FLAG_GROUND_ALIGN))
        return;
    if (m_flags & VIEW_FLAG_GROUND_ALIGN) {
        m_up = normal;
    } else {
        // Keeps only the normal's lean along the facing, so the model pitches without rolling.
        // Facing (1, 0), a normal of (0.6, 0, -0.8) is kept whole, while (0, 0.6, -0.8) gives (0,
        // 0, -1).
        float k = (normal.x * m_forward.x + normal.y * m_forward.y) /
                  (m_forward.x * m_forward.x + m_forward.y * m_forward.y);
        m_up.x = k * m_forward.x;
        m_up.y = k * m_forward.y;
        m_up.z = -MathSqrt(std::max(1 - m_up.x * m_up.x - m_up.y * m_up.y, 1e-12f));
    }
    // Crossing with the facing turned a quarter makes forward perpendicular to up; with an upright
    // up it is the facing again.
    m_forward = Normalized(GrVec3Cross(m_up, {-m_facing.y, m_facing.x, 0}));
}

void CAgentView::PlaceModel() {
    if (!m_model)
        return;
    Vec3 r = Normalized(GrVec3Cross(m_forward, m_up));
    const float position[3] = {m_position.x, m_position.y, m_position.z};
    // The model takes the second and third columns of the matrix whose rows are r, forward and up.
    const float forward[3] = {r.y, m_forward.y, m_up.y};
    const float up[3] = {r.z, m_forward.z, m_up.z};
    ModelSetPosition(m_model, position, forward, up);
}

void CAgentView::SetModel(HModel model) {
    HandleCloseSafe(m_model);
    m_model = model ? HandleDuplicate(model) : nullptr;
    for (uint32_t i = 0; i < 3; ++i) {
        float radius = 0, top = 0, bottom = 0;
        if (m_model)
            ModelGetBoundingCylinder(m_model, i, &radius, &top, &bottom);
        m_dims[i][0] = radius * m_scale;
        m_dims[i][1] = (top - bottom) * m_scale;
    }
    m_position.z = QueryGround({{m_position.x, m_position.y}, m_plane, 0}, nullptr);
    PlaceModel();
    // UpdateDistanceFade skips an unchanged level, so a new model has to be given the current one
    // here.
    if (m_model && m_fadeLevel != 255)
        ModelSetAlpha(m_model, m_fadeLevel);
}

void CAgentView::ReleaseModel() {
    ASSERT(m_model);
    ManagerReleaseLater(m_model);
    // The manager now has the handle, so it is cleared here and not closed.
    m_model = nullptr;
}

void CAgentView::SetScale(float scale, bool apply) {
    // Also keeps m_scale from becoming zero, as the next call divides by it.
    if (scale == 0)
        scale = 1.0f;
    // The sizes already include the old scale: going from 2 to 3 multiplies by 1.5, so a radius of
    // 20 becomes 30.
    float k = scale / m_scale;
    for (auto& pair : m_dims) {
        pair[0] *= k;
        pair[1] *= k;
    }
    m_scale = scale;
    if (apply && m_model)
        ModelSetScale(m_model, scale);
}

void CAgentView::SetGroundAlign(bool on) {
    if (((m_flags & VIEW_FLAG_GROUND_ALIGN) != 0) == on)
        return;
    // Must change before ComputeFrame, which picks the up vector by this flag.
    m_flags = on ? m_flags | VIEW_FLAG_GROUND_ALIGN : m_flags & ~VIEW_FLAG_GROUND_ALIGN;
    Vec3 normal;
    QueryGround({{m_position.x, m_position.y}, m_plane, 0}, &normal);
    ComputeFrame(normal);
    PlaceModel();
}

void CAgentView::SetKeepAlpha(bool on) {
    m_flags = on ? m_flags | VIEW_FLAG_KEEP_ALPHA : m_flags & ~VIEW_FLAG_KEEP_ALPHA;
}

void AvAnimateOwned(HModel model, float seconds, TArray<HGrModel>* models) {
    TArray<HGrModel> drawn;
    ModelAnimate(model, seconds, &drawn, 0);
    for (HGrModel part : drawn)
        models->Add(HandleDuplicate(part));
}

void CAgentView::UpdateDistanceFade() {
    float d = AvGetCameraDistance(m_position);
    if (d > AV_FADE_END) {
        if (m_fadeLevel != 0) {
            if (m_model)
                ModelSetAlpha(m_model, 0);
            m_fadeLevel = 0;
        }
        return;
    }
    uint32_t target = m_alpha;
    if (ManagerTestModes(AV_MODE_CINEMATIC) && !(m_flags & VIEW_FLAG_KEEP_ALPHA))
        target = 255;
    if (d > AV_FADE_START) {
        // At 4875 with a target of 200, k is 125 * 200 / 250 = 100, leaving 100. The comparison
        // below keeps the unsigned subtraction from wrapping.
        uint32_t k = uint32_t(std::lround((d - AV_FADE_START) * float(target) / (AV_FADE_END - AV_FADE_START)));
        target = k < target ? target - k : 0;
    }
    if (target == m_fadeLevel)
        return;
    // Recorded even without a model, for SetModel to apply later.
    m_fadeLevel = uint8_t(target);
    if (m_model)
        ModelSetAlpha(m_model, target);
}
