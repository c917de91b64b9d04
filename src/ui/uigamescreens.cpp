// The interim screens of uigamescreens.h.
#include "ui/uigamescreens.h"

#include "ui/uiapi.h"
#include "ui/uigame.h"

uint32_t UiPregameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        bool login = *static_cast<void* const*>(data) != nullptr;
        *hdr->param = reinterpret_cast<void*>(uintptr_t(login ? UI_STATE_LOGIN : UI_STATE_CHAR_SELECT));
        return 0;
    }
    case UI_PREGAME_MSG_QUERY_STATE:
        *static_cast<uint32_t*>(result) = uint32_t(reinterpret_cast<uintptr_t>(*hdr->param));
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

uint32_t UiInterimScreenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
