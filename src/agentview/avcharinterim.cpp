// Implements avcharinterim.h.
#include "agentview/avcharinterim.h"

#include "agentview/avcharview.h"


uint32_t AvCharItemAttribute(uint32_t, uint32_t) {
    return 0;
}

const wchar_t* AvItemExtraLine(uint32_t) {
    return nullptr;
}

uint32_t MissionCliGetTeamCount() {
    return 0;
}
