// The core action panel of gmcoreaction.h.
#include "ui/game/gmcoreaction.h"

#include "ui/game/gminterim.h"

uint32_t GmCoreActionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return GmInterimPanelProc(hdr, data, result);
}
