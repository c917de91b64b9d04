// Implements the health bar and shadow of avcharview.h: when the bar over a character shows and
// what it shows, and the shadow under it, which decides how far its model advances each frame.
#include "client/agentview/avcharview.h"

#include <algorithm>

#include "client/agentview/avmanager.h"
#include "client/agentview/avmapinfo.h"
#include "client/mission/missioncli.h"

namespace {

const uint32_t SELECT_BITS = VIEW_FLAG_HIGHLIGHTED | VIEW_FLAG_TARGETED | VIEW_FLAG_SECOND_TARGET;
const float BAR_NEAREST = 100.0f;
const float BAR_FARTHEST = 3000.0f;
// Models that cast no shadow, and the status of characters that show none.
const uint32_t GEOMETRY_FLAG_NO_SHADOW = 0x20;
const uint32_t STATUS_NO_SHADOW = 0x1000;

}  // namespace

void CCharView::FollowHealth() {
    float health = m_dataVisible.stat[AV_CHAR_STAT_HEALTH].Fraction();
    if (!(m_flags & SELECT_BITS) && health == 1)
        return;
    m_healthBar.Follow(std::clamp(health, 0.0f, 1.0f));
}

void CCharView::DrawHealthBar(TArray<HGrModel>* models) {
    if (m_viewFlags & (CHAR_VIEW_OWN_PLAYER | CHAR_VIEW_SHOWN_DEAD) || AvMapGetKind() == MISSION_MAP_OUTPOST)
        return;
    float distance = AvGetCameraDistance(m_position);
    if (!(distance >= BAR_NEAREST && distance <= BAR_FARTHEST))
        return;
    if (!(m_flags & SELECT_BITS) && !(m_dataVisible.stat[AV_CHAR_STAT_HEALTH].Fraction() < 1))
        return;
    if (!ManagerIsActive())
        return;
    Vec3 top = {m_position.x, m_position.y, m_position.z - BodyHeight()};
    m_healthBar.Draw(top, AvGetCameraForward2d(), m_flags & SELECT_BITS, models);
}

void CCharView::UpdateShadow(bool hidden, float elapsed, float scale, TArray<HGrModel>* models) {
    float seconds = elapsed * scale;
    if (hidden) {
        HandleCloseSafe(m_shadow);
        m_shadow = nullptr;
        if (m_model)
            ModelAnimate(m_model, seconds, nullptr, 0);
        return;
    }
    float distance = AvGetCameraDistance(m_position);
    bool casts = m_model && !(ModelGetGeometryFlags(m_model) & GEOMETRY_FLAG_NO_SHADOW) &&
                 !(m_flags & VIEW_FLAG_GROUND_FAILED) && distance < AvShadowFarDistance() &&
                 !m_dataVisible.TestStatus(STATUS_NO_SHADOW);
    bool rendered = false;
    if (casts) {
        if (!m_shadow)
            m_shadow = AvShadowCreate(m_model, m_position, (m_viewFlags & CHAR_VIEW_CONTROLLED) != 0);
        rendered = AvShadowUpdate(m_shadow, m_model, m_position, m_plane, elapsed, scale, distance);
    } else {
        HandleCloseSafe(m_shadow);
        m_shadow = nullptr;
    }
    if (m_model)
        AvAnimateOwned(m_model, rendered ? 0 : seconds, models);
}
