// The interim operations of atninterim.h.
#include "ui/game/autotourn/atninterim.h"

void AtnContextCreate() {}

void AtnContextDestroy() {}

void AtnContextReset() {}

uint32_t AtnMainProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
