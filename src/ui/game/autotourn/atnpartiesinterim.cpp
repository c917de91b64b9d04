// The interim operations of atnpartiesinterim.h.
#include "ui/game/autotourn/atnpartiesinterim.h"

uint32_t AtnTournamentDetailProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
