// The interim credits category of creditscategory.h.
#include "ui/game/credits/creditscategory.h"

uint32_t CreditsCategoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
