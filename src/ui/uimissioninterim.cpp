// The interim mission request of uimissioninterim.h.
#include "ui/uimissioninterim.h"

#include "base/rtl/log.h"

void MissionCliPrepareCreationCharacter(uint32_t pvp) {
    LogMsg(0, "MissionCliPrepareCreationCharacter %u (interim)", pvp);
}
