// Implements avcharinterim.h.
#include "agentview/avcharinterim.h"

// Answers each team count query with zero, reading no state.
uint32_t MissionCliGetTeamCount() {
    return 0;
}
