// The interim game list of obgamelist.h.
#include "ui/game/observe/obgamelist.h"

uint32_t ObGameListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
