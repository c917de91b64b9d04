// Implements the water of avcharview.h: a character below the map's water level (z grows
// downward) is in water, and deep in it 24 units further down; the controlled character splashes
// on the way in and carries a water ghost until it leaves the water.
#include <limits>

#include "base/rtl/log.h"
#include "client/agentview/avcharview.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"

namespace {

const float DEEP_WATER_DEPTH = 24.0f;
// By the map's water type: the splash on entering and the ghost carried in the water.
const uint32_t WATER_TYPES = 4;
const uint32_t SPLASH_FILES[WATER_TYPES] = {0, 43043, 74047, 0};
const uint32_t WATER_GHOST_FILES[WATER_TYPES] = {0, 42631, 74046, 143790};
const uint32_t WATER_SEQUENCE_MOVING = 0x58EF8DB8;
const uint32_t WATER_SEQUENCE_STILL = 0xC45A93E0;

}  // namespace

void CCharView::UpdateWater() {
    if (!MapIsCreated())
        return;
    float level = MapGetWaterLevel();
    if (m_position.z > level + DEEP_WATER_DEPTH)
        m_viewFlags |= CHAR_VIEW_DEEP_WATER;
    else
        m_viewFlags &= ~CHAR_VIEW_DEEP_WATER;
    bool inWater = m_position.z > level;
    bool was = (m_viewFlags & CHAR_VIEW_IN_WATER) != 0;
    if (inWater == was)
        return;
    if (!inWater) {
        m_viewFlags &= ~CHAR_VIEW_IN_WATER;
        EndWaterGhost();
        return;
    }
    m_viewFlags |= CHAR_VIEW_IN_WATER;
    if (!(m_viewFlags & CHAR_VIEW_CONTROLLED))
        return;
    // The water type comes from the map's environment file.
    uint32_t type = MapGetWaterType();
    if (type >= WATER_TYPES) {
        LogMsg(2, "Character view: water type %u out of range; no water effects", type);
        return;
    }
    if (SPLASH_FILES[type])
        SpawnGhostAt(SPLASH_FILES[type], m_position, 0);
    if (WATER_GHOST_FILES[type]) {
        uint32_t key = (m_animState & CHAR_ANIM_LOCOMOTION_MAY_OVERRIDE) ? WATER_SEQUENCE_MOVING : WATER_SEQUENCE_STILL;
        SpawnGhostAtAgent(WATER_GHOST_FILES[type], key, std::numeric_limits<float>::infinity(),
                          GHOST_FLAG_WATER_EFFECT);
    }
}

void CCharView::EndWaterGhost() {
    if (Ghost* ghost = GhostFindWater(m_agentId))
        GhostDestroyLater(ghost, 0);
}

void CCharView::PlayWaterSequence(bool moving) {
    if (!(m_viewFlags & CHAR_VIEW_IN_WATER))
        return;
    if (Ghost* ghost = GhostFindWater(m_agentId))
        GhostPlaySequence(ghost, moving ? WATER_SEQUENCE_MOVING : WATER_SEQUENCE_STILL);
}
