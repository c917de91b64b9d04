// The interim operations of atinterim.h.
#include "ui/game/agenttext/atinterim.h"

void AtInitialize() {}

void AtShutdown() {}

void AtAvoidUpdate() {}
