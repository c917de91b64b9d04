// The re-authentication prompt of uireauth.h.
#include "ui/uireauth.h"

#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uierror.h"

namespace {

const uint32_t REAUTH_BUTTON_STYLE = 0x324000;
const uint32_t REAUTH_TEXT_STYLE = 0x24000;
const uint32_t BUTTON_TEXT = 485;
const uint32_t PROMPT_TEXT = 484;

// The dialog tells its closing as 6 or 7 by how it ended; either way the player may ask again.
const uint32_t DIALOG_NOTIFY_CLOSED = 6;
const uint32_t DIALOG_NOTIFY_CLOSED_OTHER = 7;

// Keeps no state of its own: the children are looked up by code each time, and the button's
// enabled flag is the only record that a dialog is open.
class ReauthPrompt : public CtlInstance {
public:
    void OnCreate(void*) override {
        AddText(UI_REAUTH_BUTTON, REAUTH_BUTTON_STYLE, BUTTON_TEXT, UiCtlBtnProc);
        AddText(UI_REAUTH_TEXT, REAUTH_TEXT_STYLE, PROMPT_TEXT, CtlTextProc);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChange(*static_cast<const FrameNotifyRecord*>(data)); break;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); break;
        default: break;
        }
        return false;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The encoded text goes in as the create parameter, which is not const, hence the cast.
    void AddText(uint32_t code, uint32_t style, uint32_t textId, FrameProc proc) {
        FrameCreate(m_frameId, style, code, proc, const_cast<wchar_t*>(TextEncode(textId)), nullptr);
    }

    void OnChange(const FrameNotifyRecord& note) {
        if (note.childCode == UI_REAUTH_BUTTON && note.notifyId == CTLBTN_NOTIFY_CLICK) {
            // Disabled before the dialog is created, so a second press cannot open another under
            // the same child code.
            FrameEnable(Child(UI_REAUTH_BUTTON), false);
            UiReauthDialogCreate(m_frameId, UI_REAUTH_DIALOG);
        } else if (note.childCode == UI_REAUTH_DIALOG &&
                   (note.notifyId == DIALOG_NOTIFY_CLOSED || note.notifyId == DIALOG_NOTIFY_CLOSED_OTHER)) {
            // Undoes the disabling at either closing code; without it the player could ask only
            // once.
            FrameEnable(Child(UI_REAUTH_BUTTON), true);
        }
    }

    // The text over the upper half, the button centred below it. Up is y.
    void Layout(const FrameMsgLayout& layout) const {
        // Shares of the panel's size: at 400 x 200 the text starts at (50, 90) and is 300 x 100,
        // so it ends at 190, and the button's lower edge is at 50.
        const float width = layout.clientWidth, height = layout.clientHeight;
        FrameSetRect(Child(UI_REAUTH_TEXT), {0.125f * width, 0.45f * height}, {0.75f * width, 0.5f * height});
        uint32_t button = Child(UI_REAUTH_BUTTON);
        Vec2 size = {0, 0};
        // The button keeps its measured size and is not stretched. One 100 wide in a panel of 400
        // starts at (400 - 100) / 2 = 150.
        FrameMeasure(&size, button, {width, height});
        FrameSetRect(button, {(width - size.x) / 2, 0.25f * height}, size);
    }
};

}  // namespace

uint32_t UiReauthProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ReauthPrompt>(hdr, data, result);
}
