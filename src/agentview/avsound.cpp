// Implements avsound.h.
#include "agentview/avsound.h"

#include "agentview/avsoundtable.h"

namespace {

// Filled by AvSoundStartup and freed by AvSoundShutdown; lookups belong between the two, as
// AvSoundFindImpactFile searches it without a check.
AvSoundTable s_impactTable;

}  // namespace

void AvSoundStartup() {
    SoundTableBuild(&s_impactTable, AV_IMPACT_SOUND_ROW_COUNT, AvImpactSoundRows());
}

void AvSoundShutdown() {
    SoundTableFree(&s_impactTable);
}

const wchar_t* AvSoundFindImpactFile(uint32_t group, uint32_t bit) {
    return SoundTableFind(s_impactTable, group, bit);
}
