// Implements avcharinterim.h.
#include "agentview/avcharinterim.h"

#include "agentview/avcharview.h"


uint32_t AvCharItemAttribute(uint32_t, uint32_t) {
    return 0;
}

uint32_t MissionCliGetTeamCount() {
    return 0;
}
