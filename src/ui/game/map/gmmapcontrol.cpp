// The guild control of gmmapcontrol.h.
#include "ui/game/map/gmmapcontrol.h"

#include "engine/const/constmission.h"

namespace {

const uint32_t GUILD_CONTROL_WORD = 2;  // small[2], word 10 of the record

}  // namespace

bool GmMapHasGuildControl(uint32_t mission) {
    return mission < MISSIONS && ConstMissionGetClientData(mission)->small[GUILD_CONTROL_WORD] != 0;
}

const GuildCliTerritory* GmMapGetControl(uint32_t mission) {
    return GmMapHasGuildControl(mission) ? GuildCliTerritoryFind(mission) : nullptr;
}
