// The key capture field of uioptkeycapture.h.
#include "ui/uioptkeycapture.h"

#include "engine/const/constkey.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "ui/uictledit.h"

namespace {

const uint32_t NAME_DECODE_PARAM = 0;

// While the field has the focus, Escape and F1 to F12 come to it before the dialog's and the
// view's own uses of them, so that they can be bound too.
const uint32_t ESCAPE_FLAGS = FRAME_KEY_OVERRIDE;
const uint32_t FUNCTION_KEY_FLAGS = FRAME_KEY_ANY_MODIFIERS;

class KeyCapture : public CtlInstance {
public:
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        *answer = 0;
        switch (hdr->msgId) {
        case FRAME_MSG_CHAR: return true;
        case FRAME_MSG_KEY_DOWN: return OnKeyDown(static_cast<const FrameMsgKey*>(data)->key);
        case FRAME_MSG_FOCUS:
            OnFocus(data != nullptr);
            return false;
        case FRAME_MSG_TEXT_DECODED:
            if (m_holdsKey)
                CtlEditSetText(m_frameId, static_cast<const FrameMsgTextDecoded*>(data)->text);
            return true;
        case UI_OPT_KEY_CAPTURE_MSG_CLEAR:
            Clear();
            return true;
        default: return false;
        }
    }

private:
    // The name arrives later than the key: the field counts as filled from the key on.
    bool HasText() const { return m_holdsKey; }

    void Clear() {
        m_holdsKey = false;
        CtlEditSetText(m_frameId, L"");
    }

    bool OnKeyDown(uint32_t key) {
        // Only keyboard keys have entries in the key map; the unknown key names no key to bind.
        if (key >= KEY_UNKNOWN)
            return true;
        if (key == KEY_BACKSPACE && HasText()) {
            Clear();
            FrameNotify(m_frameId, UI_OPT_KEY_CAPTURE_NOTIFY_KEY, UI_OPT_NO_KEY, nullptr);
            return true;
        }
        // With text in the field these keep their meaning for the dialog.
        if ((key == KEY_ESCAPE || key == KEY_ENTER || key == KEY_TAB) && HasText())
            return false;
        m_holdsKey = true;
        FrameDecodeText(m_frameId, ConstKeyGetName(key), NAME_DECODE_PARAM);
        FrameNotify(m_frameId, UI_OPT_KEY_CAPTURE_NOTIFY_KEY, key, nullptr);
        return true;
    }

    void OnFocus(bool gained) {
        void (*apply)(uint32_t, uint32_t, uint32_t) = gained ? FrameRegisterKey : FrameUnregisterKey;
        apply(m_frameId, KEY_ESCAPE, ESCAPE_FLAGS);
        for (uint32_t key = KEY_F1; key <= KEY_F12; ++key)
            apply(m_frameId, key, FUNCTION_KEY_FLAGS);
    }

    bool m_holdsKey = false;
};

}  // namespace

uint32_t DlgKeyCaptureProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<KeyCapture, UiCtlEditProc>(hdr, data, result);
}

void DlgKeyCaptureClear(uint32_t frameId) {
    FrameSendMessage(frameId, UI_OPT_KEY_CAPTURE_MSG_CLEAR, nullptr, nullptr);
}
