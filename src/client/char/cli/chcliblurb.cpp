// The blurb lines of chcliblurb.h.
#include "client/char/cli/chcliblurb.h"

bool CharCliBlurbEnum(uint32_t*, CharCliBlurbLine*) {
    return false;
}
