// The interim observer windows of obinterim.h.
#include "ui/game/observe/obinterim.h"

uint32_t ObGameSelectAutoProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}

void ObContextCreate() {}

void ObContextDestroy() {}

void ObContextReset() {}

uint32_t ObGameSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
