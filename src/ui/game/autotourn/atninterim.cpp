// The interim operations of atninterim.h.
#include "ui/game/autotourn/atninterim.h"

void AtnContextCreate() {}

void AtnContextDestroy() {}

void AtnContextReset() {}
