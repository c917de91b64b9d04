// The interim compass of compassinterim.h.
#include "ui/game/compass/compassinterim.h"

uint32_t CompassProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
