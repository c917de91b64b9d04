// The interim controls of crinterim.h.
#include "ui/game/charcreate/crinterim.h"

uint32_t CharCreateInterimColorPickerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
