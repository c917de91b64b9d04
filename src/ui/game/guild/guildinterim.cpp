// The interim operations of guildinterim.h.
#include "ui/game/guild/guildinterim.h"

void GuildContextCreate() {}

void GuildContextDestroy() {}

void GuildContextReset() {}
