// For tests that read what a message dialog (uierror.h) says.
#pragma once

#include <string>

#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frame.h"

// The coded text of message dialog `dialog`; empty when it shows none.
inline std::wstring UiTestMsgDialogText(uint32_t dialog) {
    uint32_t view = FrameGetChild(FrameGetChild(dialog, 0), DLGMSG_CHILD_TEXT);
    if (!view)
        return std::wstring();
    TArray<wchar_t> text;
    CtlTextMlGetCodedText(CtlViewGetPageFrame(view), &text);
    return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
}
