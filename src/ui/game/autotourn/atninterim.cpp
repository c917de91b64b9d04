// The interim operations of atninterim.h.
#include "ui/game/autotourn/atninterim.h"

uint32_t AtnViewPartiesProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
