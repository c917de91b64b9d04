// Implements the projectile launch of avcharview.h: a held ranged action reaches its hit point and
// its effect model flies to the target point.
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avprojectile.h"
#include "client/agentview/avsound.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"

using IAgentView::ActionChar;
using IAgentView::ArgFloat;

namespace {

// Where the projectile leaves the character: its launch point, else its hand.
const uint32_t POINT_LAUNCH = 0xAFF10225;
const uint32_t POINT_HAND = 0x5F19EA9B;
const float GROUND_RADIUS = 5.0f;
// Bows sound the flights that last long enough to hear.
const uint32_t STANCE_BOW = 4;
const float FLIGHT_SOUND_MIN = 0.25f;
// The target point is this far above its ground.
const float TARGET_HEIGHT = 24.0f;

}  // namespace

uint32_t CharEffectFileId(uint32_t effect) {
    // Effect ids come from the server: those past the table (and the one that means none) have no model.
    if (effect >= CONST_EFFECTS)
        return 0;
    const ConstEffect* record = ConstEffectGet(effect);
    if (record->alternateFileId && MissionCliIsAltContentTerritory())
        return record->alternateFileId;
    return record->fileId;
}

void CCharView::LaunchProjectile(ActionChar* action) {
    float flightTime = ArgFloat(action->arg[1]);
    CharAnimData* data = ActiveAnimData();
    Vec3 start;
    GetActionPoint(data && CharAnimHasActionPoint(data, POINT_LAUNCH) ? POINT_LAUNCH : POINT_HAND, &start);
    if (MapIsCreated()) {
        float ground = MapGetAltitude({start.x, start.y, m_plane, nullptr}, GROUND_RADIUS);
        if (start.z > ground)
            start.z = ground - 1.0f;
    }
    DetachLinkObject(LINK_KIND_SWING, 0);
    uint32_t fileId = CharEffectFileId(action->arg[2]);
    Vec3 end = {ArgFloat(action->arg[3]), ArgFloat(action->arg[4]), 0};
    if (fileId && MapIsCreated() && std::isfinite(end.x) && std::isfinite(end.y)) {
        end.z = MapGetAltitude({end.x, end.y, action->arg[5], nullptr}, 0) - TARGET_HEIGHT;
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(fileId, name);
        Projectile* projectile = ProjectileCreate(name, start, end, flightTime, 0);
        if (projectile && m_streakClass)
            ProjectileSetStreak(projectile, m_streakClass);
        if (m_stance == STANCE_BOW && flightTime > FLIGHT_SOUND_MIN)
            AvSoundPlayProjectile(flightTime, start, end, (m_viewFlags & CHAR_VIEW_CONTROLLED) != 0);
    }
    // Actions that wait for the target's hit wait the flight out, whether or not it shows.
    AddTrigger(CHAR_TRIGGER_KEY_RELEASE, flightTime, action->arg[0]);
}
