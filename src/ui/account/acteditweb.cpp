// The edit wizard's notice pages of acteditint.h.
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/account/acteditint.h"
#include "ui/account/actint.h"
#include "ui/uiart.h"
#include "ui/uictledit.h"
#include "ui/uiforms.h"

namespace {

enum WebChild : uint32_t {
    WEB_CLOSE = 0,  // laid out by the form; its click closes the wizard
    WEB_TITLE = 1,
    WEB_NAME_EDIT = 2,
};

const TextId TEXT_WEB_TITLE = 97913;
const uint32_t WEB_TITLE_STYLE = 0x24000;
const uint32_t WEB_TITLE_TEXT_STYLE = 8;

void WebCreate(const FrameMsgHdr* hdr) {
    uint32_t page = hdr->frameId;
    uint32_t title = FrameCreate(page, WEB_TITLE_STYLE, WEB_TITLE, CtlTextProc,
                                 const_cast<wchar_t*>(TextEncode(TEXT_WEB_TITLE)), L"Title");
    CtlTextSetTextStyle(title, WEB_TITLE_TEXT_STYLE);
    // The panel art is added as a further class on the page itself, so the page needs no extra
    // child for its background.
    FramePushClass(page, UiArtPanelProc, ACT_EDIT_PANEL_ART_WEB);
    // The name field exists only with this style; GetName relies on that to tell the two kinds of
    // page apart.
    if (hdr->style & ACT_EDIT_WEB_STYLE_NAME) {
        uint32_t edit = FrameCreate(page, 0, WEB_NAME_EDIT, UiCtlEditProc, nullptr, L"NameEdit");
        CtlEditSetMaxCharCount(edit, GC_ACCOUNT_NAME_CHARS);
    }
    FrameLoadForm(page, UI_FORM_ACT_EDIT_WEB);
}

// The caller's buffer must hold GC_ACCOUNT_NAME_CHARS characters. It is emptied first, so a page
// without a name field gives an empty string instead of leaving the buffer unset.
void GetName(uint32_t page, wchar_t* name) {
    name[0] = 0;
    if (uint32_t edit = FrameGetChild(page, WEB_NAME_EDIT))
        CtlEditGetText(edit, name, GC_ACCOUNT_NAME_CHARS);
}

}  // namespace

uint32_t ActEditWebProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        WebCreate(hdr);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Only the close button's click is passed on, as a request from the page. Other notes,
        // such as those of the name field, end here.
        if (note.childCode == WEB_CLOSE && note.notifyId == ACT_NOTIFY_CLICKED)
            FrameNotify(hdr->frameId, ACT_EDIT_NOTIFY_CLOSE, 0, nullptr);
        return 0;
    }
    // The number 70 is also ACT_EDIT_NOTIFY_CLOSE, but that is a notification id and this a
    // message id, so they cannot be confused.
    case ACT_EDIT_WEB_MSG_GET_NAME: GetName(hdr->frameId, static_cast<wchar_t*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
