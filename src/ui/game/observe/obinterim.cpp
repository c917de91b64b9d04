// The interim observer windows of obinterim.h.
#include "ui/game/observe/obinterim.h"

void ObContextCreate() {}

void ObContextDestroy() {}

void ObContextReset() {}

uint32_t ObGameSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
