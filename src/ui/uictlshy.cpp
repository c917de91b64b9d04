// The shy text and the fading panel of uictlshy.h.
#include "ui/uictlshy.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

// Fades two kinds of widget as the mouse moves between frames. Both subscribe to the pointed
// message, which carries the frame now under the mouse and the one before it, and both start a
// fade only when one of these lies inside the area of interest and the other does not. The shy
// text takes a sibling as that area, chosen by a watch message and kept in a ShyText block that
// the frame's param slot points to. The fading panel takes itself and also arranges its children
// through an engine layout.
const uint32_t SHY_WATCH_NONE = 0xFFFFFFFF;
const float SHY_OPAQUE = 1.0f;
const float SHY_FADED = 0.2f;
const float SHY_FADE_AWAY_SECONDS = 0.2f;
const float SHY_FADE_BACK_SECONDS = 0.6f;
const float FADE_PANEL_REST = 0.7f;
const float FADE_PANEL_SECONDS = 0.2f;

struct ShyText {
    uint32_t frameId;
    uint32_t watchedCode;
};

// Works only between create, which fills the param slot, and destroy, which empties it; a call
// outside that span trips the assertion.
ShyText* ShyFrom(const FrameMsgHdr* hdr) {
    auto* shy = static_cast<ShyText*>(*hdr->param);
    ASSERT_MSG(shy, "ptr");
    return shy;
}

// Whether `frame` is the watched sibling of code `code` or lies inside it; never without one.
bool ShyIsInside(const ShyText& shy, uint32_t code, uint32_t frame) {
    if (code == SHY_WATCH_NONE)
        return false;
    const uint32_t parentFrameId = FrameGetParent(shy.frameId);
    ASSERT(parentFrameId);
    const uint32_t watched = FrameGetChild(parentFrameId, code);
    // A missing sibling or no frame under the mouse (0) counts as outside. The watched frame
    // itself counts as inside, so moving from it into its child changes nothing.
    return watched && frame && FrameIsAncestor(watched, frame);
}

// Each fade starts from a fixed opacity, not the current one, so a call without a real change of
// state would make the text jump. Callers compare the old and new state first.
void ShyFade(const ShyText& shy, bool entering) {
    if (entering)
        FrameFadeOpacity(shy.frameId, SHY_OPAQUE, SHY_FADED, SHY_FADE_AWAY_SECONDS, 0);
    else
        FrameFadeOpacity(shy.frameId, SHY_FADED, SHY_OPAQUE, SHY_FADE_BACK_SECONDS, 0);
}

void ShyOnPointed(const ShyText& shy, const FrameMsgPointed& pointed) {
    if (shy.watchedCode == SHY_WATCH_NONE || !FrameGetChild(FrameGetParent(shy.frameId), shy.watchedCode))
        return;
    const bool inside = ShyIsInside(shy, shy.watchedCode, pointed.newId);
    if (inside != ShyIsInside(shy, shy.watchedCode, pointed.oldId))
        ShyFade(shy, inside);
}

// Settles the opacity at once for a mouse that is not moving. With the mouse over child 2, a
// change from no target to 2 fades the text away, and a change from 2 to none brings it back.
void ShyWatch(ShyText* shy, uint32_t code) {
    if (code == shy->watchedCode)
        return;
    const uint32_t pointed = FrameGetPointedFrame();
    const bool inside = ShyIsInside(*shy, code, pointed);
    if (inside != ShyIsInside(*shy, shy->watchedCode, pointed))
        ShyFade(*shy, inside);
    // Stored last, because the comparison above still needs the previous code.
    shy->watchedCode = code;
}

class FadePanel : public CtlInstance {
public:
    void OnCreate(void*) override {
        m_layout.SetFrame(m_frameId);
        // Set directly, without a fade, so the panel is already at rest before the first pointed
        // message arrives.
        FrameSetOpacity(m_frameId, FADE_PANEL_REST);
        FrameSubscribe(m_frameId, FRAME_MSG_POINTED);
    }
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            m_layout.Place({0, 0, layout.clientWidth, layout.clientHeight});
            // False lets the lower classes handle the message too; only a measure with a real size
            // is answered here.
            return false;
        }
        case FRAME_MSG_MEASURE: return Measure(*static_cast<FrameMsgMeasure*>(data), answer);
        case FRAME_MSG_POINTED: OnPointed(*static_cast<const FrameMsgPointed*>(data)); return false;
        default: return false;
        }
    }

private:
    // An empty layout measures 0 x 0: then the lower classes' size stands.
    bool Measure(const FrameMsgMeasure& measure, uint32_t* answer) {
        const Vec2 size = m_layout.Measure({measure.availWidth, measure.availHeight});
        if (size.x == 0 && size.y == 0)
            return false;
        *measure.result = size;
        *answer = 0;
        return true;
    }
    void OnPointed(const FrameMsgPointed& pointed) {
        const bool inside = pointed.newId && FrameIsAncestor(m_frameId, pointed.newId);
        const bool wasInside = pointed.oldId && FrameIsAncestor(m_frameId, pointed.oldId);
        // Moves between the panel's own children, or wholly outside it, give equal flags and must
        // not restart the fade.
        if (inside == wasInside)
            return;
        if (inside)
            FrameFadeOpacity(m_frameId, FADE_PANEL_REST, SHY_OPAQUE, FADE_PANEL_SECONDS, 0);
        else
            FrameFadeOpacity(m_frameId, SHY_OPAQUE, FADE_PANEL_REST, FADE_PANEL_SECONDS, 0);
    }

    Ui::CLayout m_layout;
};

}  // namespace

uint32_t UiCtlTextShyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextProc; return 0;
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        auto* shy = MemNewObject<ShyText>(__FILE__, __LINE__);
        *shy = {hdr->frameId, SHY_WATCH_NONE};
        *hdr->param = shy;
        FrameSubscribe(hdr->frameId, FRAME_MSG_POINTED);
        // Breaks instead of returning, so that create also goes on to FrameDefProc; destroy and
        // pointed do the same.
        break;
    }
    case FRAME_MSG_DESTROY:
        MemDeleteObject(ShyFrom(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_POINTED: ShyOnPointed(*ShyFrom(hdr), *static_cast<const FrameMsgPointed*>(data)); break;
    // The code travels in the pointer value itself. The cast keeps the low 32 bits, so a 64-bit -1
    // becomes 0xFFFFFFFF, which equals SHY_WATCH_NONE.
    case UI_CTL_TEXT_SHY_MSG_WATCH: ShyWatch(ShyFrom(hdr), uint32_t(reinterpret_cast<uintptr_t>(data))); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlFadePanelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<FadePanel>(hdr, data, result);
}
