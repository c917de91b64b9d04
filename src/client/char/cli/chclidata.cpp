// The character data helpers as the character client offers them (chcliapi.h).
#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"

uint32_t CharCliAppearancePack(uint32_t slot, uint32_t value) {
    return CharDataAppearancePack(slot, value);
}

uint32_t CharCliAppearanceUnpack(uint32_t slot, uint32_t appearance) {
    return CharDataAppearanceUnpack(slot, appearance);
}

void CharCliExperienceToLevel(uint32_t experience, uint32_t* low, uint32_t* high) {
    CharDataExperienceGetRange(experience, low, high);
}
