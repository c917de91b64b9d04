// The preference ranges of gmprefrange.h.
#include "ui/game/gmprefrange.h"

#include "base/rtl/log.h"
#include "ui/game/autotourn/atnparties.h"

void GmPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum) {
    // The tournament window's view modes span the client values of its mapping.
    const PrefMapping* table = nullptr;
    uint32_t count = 0;
    AtnPrefGetMapping(pref, &table, &count);
    for (uint32_t i = 0; i < count; ++i) {
        *minimum = i == 0 || table[i].clientValue < *minimum ? table[i].clientValue : *minimum;
        *maximum = i == 0 || table[i].clientValue > *maximum ? table[i].clientValue : *maximum;
    }
    if (!count)
        LogMsg(0, "GmPrefGetRange (interim) %u: %u..%u", pref, *minimum, *maximum);
}
