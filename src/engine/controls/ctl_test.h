// For the controls' tests only: a traced control class over CtlDefProc, a traced dialog class
// over CtlDefDlgProc, and a fixture that creates them on the toolkit's test root.
#pragma once

#include "engine/controls/ctl.h"
#include "engine/frame/frame_test.h"
#include "engine/frame/frinput.h"

// A class over `Base` that answers as the fixture's handlers (FrameTest::On) say.
template <FrameProc Base>
uint32_t CtlTestProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = Base;
        return 0;
    }
    auto found = FrameTestHandlers().find({hdr->frameId, hdr->msgId});
    uint32_t answer = 0;
    if (found != FrameTestHandlers().end() && found->second(hdr, data, result, &answer))
        return answer;
    return FrameDefProc(hdr, data, result);
}

// A control, respectively a dialog.
inline uint32_t CtlTestControlProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlTestProc<CtlDefProc>(hdr, data, result);
}
inline uint32_t CtlTestDialogProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlTestProc<CtlDefDlgProc>(hdr, data, result);
}

class CtlTest : public FrameTest {
protected:
    // A control under `parentId`, shown on a 20 x 20 rectangle and laid out.
    uint32_t Control(uint32_t parentId, uint32_t style = CTL_STYLE_TABSTOP, uint32_t code = 0) {
        uint32_t id = FrameCreate(parentId, style, code, CtlTestControlProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{0, 0}, Vec2{20, 20});
        IFrameLayoutPass();
        return id;
    }
    uint32_t Dialog(uint32_t parentId = 0) {
        uint32_t id = FrameCreate(parentId, 0, 0, CtlTestDialogProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{0, 0}, Vec2{400, 300});
        IFrameLayoutPass();
        return id;
    }
    // A key pressed and released as the toolkit delivers it: to the focus.
    void Key(uint32_t key, uint32_t modifiers = 0) {
        IFrameKeyDown(FrameMsgKey{key, 0, modifiers});
        IFrameKeyUp(FrameMsgKey{key, 0, modifiers});
    }
    // A press of `button` sent straight to the frame.
    void Press(uint32_t frameId, uint32_t button) {
        FrameMsgMouse mouse = {button, 0, 1, 1, 1, 1u << button, 0};
        IFrameSend(IFrameGet(frameId), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
};
