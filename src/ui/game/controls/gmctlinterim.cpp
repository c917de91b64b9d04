// The interim operations of gmctlinterim.h.
#include "ui/game/controls/gmctlinterim.h"

void SkillListContextReset() {}

void SkillListContextUpdateAgents() {}
