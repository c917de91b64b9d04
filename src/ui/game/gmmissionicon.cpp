// The icon a map shows on the world map and in the map's label.
#include "ui/game/gmapi.h"

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constmission.h"

namespace {

// The map whose icon follows three missions of its campaign.
const uint32_t MISSION_ICON_TRIAD_MAP = 38;
const uint32_t MISSION_ICON_TRIAD_BITS[] = {116, 117, 118};
const uint32_t MISSION_ICON_TRIAD_DONE = 5;
// A location shown but not yet open to the character.
const uint32_t MISSION_ICON_LOCKED = 10;
const uint32_t MISSION_ICON_LOCKING_FLAG = 0x100;
const uint32_t MISSION_ICON_LOCKING_WORLDS[] = {4, 5};
const uint32_t MISSION_ICON_NO_PREREQUISITE = 1440;
// The completion sets the icon reads: the first pair's two, and the maps open to the character.
const uint32_t MISSION_ICON_FIRST_SET = 0;
const uint32_t MISSION_ICON_SECOND_SET = 1;
const uint32_t MISSION_ICON_REACHABLE_SET = 4;

bool MissionIconTriadDone() {
    for (uint32_t bit : MISSION_ICON_TRIAD_BITS) {
        if (!CharCliMissionCompleteIsSet(MISSION_ICON_FIRST_SET, bit) &&
            !CharCliMissionCompleteIsSet(MISSION_ICON_SECOND_SET, bit))
            return false;
    }
    return true;
}

bool MissionIconLocked(uint32_t mapId, const ConstMissionClientData& map) {
    const uint32_t prerequisite = map.small[6];
    return (map.world == MISSION_ICON_LOCKING_WORLDS[0] || map.world == MISSION_ICON_LOCKING_WORLDS[1]) &&
           (map.flags & MISSION_ICON_LOCKING_FLAG) && !CharCliMissionGetCompletion(mapId) &&
           prerequisite != MISSION_ICON_NO_PREREQUISITE &&
           !CharCliMissionCompleteIsSet(MISSION_ICON_REACHABLE_SET, prerequisite);
}

}  // namespace

uint32_t GmGetMissionIconType(uint32_t mapId) {
    ASSERT(mapId < MISSIONS);
    if (mapId == MISSION_ICON_TRIAD_MAP)
        return MissionIconTriadDone() ? MISSION_ICON_TRIAD_DONE : MISSION_ICON_LOCKED;
    const ConstMissionClientData& map = *ConstMissionGetClientData(mapId);
    return MissionIconLocked(mapId, map) ? MISSION_ICON_LOCKED : map.kind;
}
