// Implements avinterim.h: the least behaviour of the modules the views call before they exist.
#include "agentview/avinterim.h"

void AvShadowFinishTransitions() {}
void AvShadowUpdateProximity(AgentId) {}

