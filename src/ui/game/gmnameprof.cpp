/*
 * Makes its frame a text control by naming CtlTextProc as the base procedure, then turns a colour
 * message and a player message into calls on that control. The name is looked up only when the
 * player message arrives.
 */
#include "ui/game/gmnameprof.h"

#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctltext.h"

uint32_t GmNameProfProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextProc; return 0;
    case GM_NAME_PROF_MSG_SET_COLOR: CtlTextSetColor(hdr->frameId, *static_cast<const uint32_t*>(data)); return 0;
    case GM_NAME_PROF_MSG_SET_PLAYER: {
        const wchar_t* name = CharCliPlayerGetName(*static_cast<const uint32_t*>(data));
        // With no name the text is set empty, so a line reused for another player does not keep
        // the previous name.
        if (name)
            CtlTextSetCodedText(hdr->frameId, name);
        else
            CtlTextSetText(hdr->frameId, L"");
        return 0;
    }
    default: return FrameDefProc(hdr, data, result);
    }
}
