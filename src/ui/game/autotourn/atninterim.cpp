// The interim operations of atninterim.h.
#include "ui/game/autotourn/atninterim.h"

uint32_t AtnViewPartiesProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}

namespace {

// The account stores the plain list as 0 and the pairs as 1; the first pair makes the plain list
// the default and the reading of any other stored value.
const PrefMapping VIEW_MODES[] = {{ATN_VIEW_MODE_PLAIN, 0}, {ATN_VIEW_MODE_PAIRS, 1}};

}  // namespace

void AtnPrefGetMapping(uint32_t pref, const PrefMapping** table, uint32_t* count) {
    if (pref != PREF_VALUE_AUTO_TOURN_PARTY_SORT)
        return;
    *table = VIEW_MODES;
    *count = uint32_t(sizeof(VIEW_MODES) / sizeof(VIEW_MODES[0]));
}
