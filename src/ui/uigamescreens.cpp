// The interim screens of uigamescreens.h.
#include "ui/uigamescreens.h"

#include "ui/uiapi.h"
#include "ui/uigame.h"

// The loading screen closes itself when asked; the others ignore the request.
const uint32_t UI_SCREEN_MSG_CLOSE = 70;

uint32_t UiInterimScreenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_SCREEN_MSG_CLOSE && FrameGetChildCode(hdr->frameId) == UI_GAME_CHILD_LOADING) {
        FrameDestroy(hdr->frameId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}
