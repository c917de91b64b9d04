// Implements avview.h: the hit tests of picking and the position queries of the base view.
#include "client/agentview/avview.h"

#include <cmath>

namespace {

const float AV_MODEL_PICK_RADIUS = 0.01f;

// A vertical ray has no crossing with the circle: it passes through the cylinder when it stands
// over a point of the circle, and enters it where it reaches the z range.
bool HitVertical(const Vec2& centre, float radius, float zFrom, float zTo, const Vec3& origin, const Vec3& direction,
                 float* distance) {
    float dx = origin.x - centre.x;
    float dy = origin.y - centre.y;
    if (direction.z == 0 || dx * dx + dy * dy > radius * radius)
        return false;
    float tFrom = (zFrom - origin.z) / direction.z;
    float tTo = (zTo - origin.z) / direction.z;
    float t = std::min(tFrom, tTo);
    if (t > *distance || std::max(tFrom, tTo) < 0)
        return false;
    *distance = t;
    return true;
}

}  // namespace

bool AvRayHitCylinder(const Vec2& centre, float radius, float zFrom, float zTo, const Vec3& origin,
                      const Vec3& direction, float* distance) {
    if (direction.x == 0 && direction.y == 0)
        return HitVertical(centre, radius, zFrom, zTo, origin, direction, distance);
    float t1, t2;
    if (!MathIntersectLineCircle2({centre.x, centre.y, radius}, {origin.x, origin.y}, {direction.x, direction.y},
                                  &t1, &t2))
        return false;
    // Only the part of the ray from its origin to the distance counts: a body behind the origin
    // or beside the ray's reach is not hit.
    float tIn = std::max(t1, 0.0f);
    float tOut = std::min(t2, *distance);
    if (tIn > tOut)
        return false;
    float z1 = origin.z + tIn * direction.z;
    float z2 = origin.z + tOut * direction.z;
    if ((zFrom >= z1 && zFrom >= z2) || (z1 >= zTo && z2 >= zTo))
        return false;
    *distance = std::min(t1, t2);
    return true;
}

bool CAgentView::HitTest(const Vec3& origin, const Vec3& direction, float* distance) {
    if (!m_fadeLevel)
        return false;
    return AvRayHitCylinder({m_position.x, m_position.y}, BodyRadius(), m_position.z - BodyHeight(), m_position.z,
                            origin, direction, distance);
}

bool CAgentView::HitCylinderNear(const Vec3& o, const Vec3& d, float maxT, float slack) const {
    if (!m_fadeLevel)
        return false;
    float dx = o.x - m_position.x;
    float dy = o.y - m_position.y;
    float top = m_position.z - BodyHeight();
    float denom = -(d.x * d.x + d.y * d.y);
    if (denom == 0) {
        // A vertical ray stays over one point: it passes when that point lies in the body's circle
        // and the ray reaches the body's height range within maxT.
        if (dx * dx + dy * dy > BodyRadius() * BodyRadius())
            return false;
        float zEnd = o.z + maxT * d.z;
        return std::min(o.z, zEnd) <= m_position.z && std::max(o.z, zEnd) >= top;
    }
    float t = (d.x * dx + d.y * dy) / denom;
    if (t > maxT)
        return false;
    float g = t * slack;
    if (g + BodyRadius() < std::fabs((d.x * dy - d.y * dx) / denom))
        return false;
    float z = t * d.z + o.z;
    return top - g <= z && z <= m_position.z + g;
}

bool CAgentView::PickModel(HGrModel renderModel, const Vec3& origin, const Vec3& direction, float* distance) const {
    if (!m_fadeLevel || !(m_flags & VIEW_FLAG_DRAWN))
        return false;
    return GrModelPick(renderModel, origin, direction, AV_MODEL_PICK_RADIUS, distance, 0);
}

void CAgentView::GetActionPoint(uint32_t key, Vec3* point) {
    if ((m_flags & VIEW_FLAG_DRAWN) && m_model) {
        TArray<GrVec3> positions;
        ModelFindActionPoints(m_model, key, &positions, nullptr);
        if (positions.Count()) {
            *point = positions[0];
            return;
        }
    }
    *point = {m_position.x, m_position.y, m_position.z - BodyHeight() * 0.5f};
}

void CAgentView::GetMotion(Vec3* motion) {
    m_motion.z = (m_position.z - QueryGround({{m_position.x, m_position.y}, m_plane, 0}, nullptr)) / 0.1f;
    *motion = m_motion;
}
