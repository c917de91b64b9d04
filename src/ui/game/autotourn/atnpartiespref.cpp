// The party-sort preference's value mapping of atnparties.h. The account stores 0 for the plain
// list and 1 for the pairs; the plain list comes first, so it is the default and what any other
// stored value reads back as.
#include <iterator>

#include "ui/game/autotourn/atnparties.h"

namespace {

const PrefMapping ATN_VIEW_MODE_MAPPING[] = {{ATN_VIEW_MODE_PLAIN, 0}, {ATN_VIEW_MODE_PAIRS, 1}};

}  // namespace

void AtnPrefGetMapping(uint32_t pref, const PrefMapping** table, uint32_t* count) {
    if (pref != PREF_VALUE_AUTO_TOURN_PARTY_SORT)
        return;
    *table = ATN_VIEW_MODE_MAPPING;
    *count = uint32_t(std::size(ATN_VIEW_MODE_MAPPING));
}
