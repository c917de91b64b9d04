// The core action panel of gmcoreaction.h.
#include "ui/game/gmcoreaction.h"

#include "ui/game/gminterim.h"

uint32_t GmCoreActionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return GmInterimPanelProc(hdr, data, result);
}

uint32_t GmCoreActionGetKind(uint32_t) {
    return GM_CORE_ACTION_NONE;
}

void GmCoreActionPerform(uint32_t, uint32_t, bool) {}
