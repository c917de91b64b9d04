// The control helpers of actint.h.
#include "ui/account/actint.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"

namespace {

const uint32_t ACT_BUTTON_STYLE = 0x20100;

}  // namespace

// Does not return the new frame; a caller that needs the button has to find it by `code` under
// `dialog`.
void IActCreateButton(uint32_t dialog, uint32_t code, uint32_t text) {
    uint32_t id = FrameCreate(dialog, ACT_BUTTON_STYLE, code, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(id, TextEncode(text));
}

uint32_t IActCreateEdit(uint32_t parent, uint32_t code, uint32_t style, uint32_t chars, const wchar_t* name) {
    uint32_t edit = FrameCreate(parent, style, code, UiCtlEditProc, nullptr, name);
    // The limit is set once the control exists, because the create call passes no parameter that
    // could carry it.
    CtlEditSetMaxCharCount(edit, chars);
    return edit;
}
