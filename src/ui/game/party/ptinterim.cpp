// The interim party windows of ptinterim.h.
#include "ui/game/party/ptinterim.h"

uint32_t PtBattleGuideProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
