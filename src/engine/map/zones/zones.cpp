// Implements the lifecycle and settings of zones.h.
#include "engine/map/zones/zones.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/map/mapparams.h"

namespace {

// Creates, destroys and configures zones objects. The detail factor is program-wide, and the
// constructor copies it into the definitions, so a later change leaves existing objects alone.
uint32_t s_detail = 1;

}  // namespace

CZones::CZones(const float rect[4], uint32_t flags, bool runtime) : map(rect, flags, runtime), mapFlags(flags), set(rect, runtime) {
    defs.detail = s_detail;
}

CZones::~CZones() {
    // The zones hold references to definitions, so they are released here, while `defs` still
    // exists; members are destroyed only after this body.
    ZoneSetReleaseZones(&set, &defs);
}

CZones* ZonesCreate(const MapParams& params, uint32_t mapFlags) {
    return MemNewObject<CZones>(__FILE__, __LINE__, &params.rect.x0, mapFlags, true);
}

void ZonesDestroy(CZones* zones) {
    ASSERT_MSG(zones, "zones");
    MemDeleteObject(zones);
}

void ZonesSetTerrain(CZones* zones, Terrain* terrain) {
    zones->set.terrain = terrain;
}

void ZonesSetEnvironment(CZones* zones, Environment* environment) {
    zones->set.environment = environment;
}

void ZonesEnableUpdates(CZones* zones, bool enable) {
    zones->updatesDisabled = !enable;
}

void ZonesSetDetail(uint32_t factor) {
    s_detail = factor ? factor : 1;
}

uint32_t ZonesGetDetail() {
    return s_detail;
}
