// The map rules of missionmaprule.h.
#include "client/mission/missionmaprule.h"

uint32_t MissionCliChatUnrestricted() {
    return 0;
}
