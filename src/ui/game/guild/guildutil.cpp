// The guild pages' shared answers of guildutil.h.
#include "ui/game/guild/guildutil.h"

#include "base/os/win32/ostime.h"
#include "const/constmission.h"
#include "const/consttime.h"
#include "mission/missioncli.h"

namespace {

const uint32_t WORLD_WITHOUT_HALL_TRAVEL = 1;
const uint32_t DATE_LONG_FORM = 1;

}  // namespace

uint32_t GuildGetPlayerWorld() {
    if (!MissionCliIsObserver())
        return MissionCliGetWorldMap();
    uint32_t map = MissionCliGetParticipantMapId();
    return map < MISSIONS ? ConstMissionGetClientData(map)->world : WORLDS;
}

bool GuildCanTravelFromHere() {
    return GuildGetPlayerWorld() != WORLD_WITHOUT_HALL_TRAVEL;
}

const wchar_t* GuildGetDateText(uint32_t packedDate) {
    return ConstTimeGetDateText(OsTimeFromPackedDate(packedDate), DATE_LONG_FORM);
}
