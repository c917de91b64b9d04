// The appearance field reader (cpsappearance.h). A file of its own: the character data's
// constants share names with those of the constant tables that the other composite files read.
#include "client/composite/cpsappearance.h"

#include "client/char/chardata.h"

namespace {

const int32_t HEIGHT_SIGN = 8;

}  // namespace

int32_t ICompositeAppearanceField(uint32_t slot, uint32_t appearance) {
    int32_t value = int32_t(CharDataAppearanceUnpack(slot, appearance));
    if (slot == APPEARANCE_HEIGHT && value >= HEIGHT_SIGN)
        value -= 2 * HEIGHT_SIGN;
    return value;
}
