// The chat window's tab control (gmchatint.h): the product page control with tab buttons of the
// chat's own look.
#include "base/rtl/file.h"
#include "engine/controls/ctlpage.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmchatint.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t TAB_ART = 134756;
// The border goes over the button's own content, on its content layer: layer 7 is the caret's,
// whose models stay hidden unless the frame has the focus, which a tab never takes.
const uint32_t TAB_LAYER = 0;

// The window's state, kept in the class's parameter word.
void SetState(const FrameMsgHdr* hdr, uint32_t state) {
    *hdr->param = reinterpret_cast<void*>(uintptr_t(state));
}

}  // namespace

uint32_t GmChatPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlPagesProc;
        return 0;
    case FRAME_MSG_CREATE:
        SetState(hdr, GM_CHAT_UNSET);
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        break;
    case FRAME_MSG_DESTROY:
        *hdr->param = nullptr;
        break;
    case CTL_PAGE_MSG_GET_ART: {
        uint32_t answer = FrameDefProc(hdr, data, result);
        static_cast<CtlPageArt*>(result)->buttonProc = GmChatTabBtnProc;
        return answer;
    }
    case GM_CHAT_TABS_MSG_SET_STATE:
        SetState(hdr, uint32_t(reinterpret_cast<uintptr_t>(data)));
        FrameInvalidate(hdr->frameId);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t GmChatTabBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN: {
        uint32_t answer = FrameDefProc(hdr, data, result);
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        if (FrameIsValid(hdr->frameId) && (draw.invalidLayers & (1u << TAB_LAYER))) {
            wchar_t art[FILE_ID_NAME_CHARS];
            FileMakeIdName(TAB_ART, art);
            FrameContentAddArtBorder(hdr->frameId, draw.window, art, FrameArtDims{32, 32}, 7, 0, TAB_LAYER, nullptr);
        }
        return answer;
    }
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = MathRect{0, 0, 0, 0};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
