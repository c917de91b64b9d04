// The assist button of ptplayer.h.
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/const/constkey.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/party/ptart.h"
#include "ui/game/party/ptplayer.h"

namespace {

const Vec2 ASSIST_SIZE = {32, 16};
const PtArtList ART_ASSIST = {2, 7, 18, {32, 16}, {64, 32}, 93156, 4};
const uint32_t ASSIST_LATEST = 0x1;
const uint32_t ASSIST_RIGHT = 0x2;
const uint32_t LAYER_ICON = 0;
const float BLINK_SECONDS = 0.5f;
const uint32_t KEY_ASSIST = 159;
const uint32_t TEXT_EMPTY = 1;
// The key's name fits on the icon's plate only when short.
const size_t CAPTION_CHARS = 2;
const float HOVER_GROWTH = 0.1f;

// One list shared by the buttons of this class; PtArtClassMessage fills it at class init and
// clears it at shutdown, so Draw may use it between the two.
HFrameImageList s_iconImageList;

class PtAssistButton : public CtlInstance {
public:
    void OnCreate(void*) override {
        float period = BLINK_SECONDS;
        FrameSendMessage(m_frameId, CTLBTN_MSG_SET_BLINK, &period, nullptr);
        SetCaption();
        FrameSubscribe(m_frameId, FRAME_MSG_KEY_REMAP);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = ASSIST_SIZE; return true;
        case FRAME_MSG_KEY_REMAP: SetCaption(); break;
        case FRAME_MSG_MOUSE_OVER:
            // A non-null data activates the button. The redraw is needed whatever data holds,
            // since Draw enlarges the icon according to the mouse state.
            if (data)
                FrameActivate(m_frameId);
            FrameInvalidate(m_frameId);
            break;
        case FRAME_MSG_DRAWN: Draw(*static_cast<const FrameMsgDraw*>(data)); break;
        case CTLBTN_MSG_DRAW_CAPTION: DrawCaption(*static_cast<const FrameTextMessage*>(data)); return true;
        case PT_ASSIST_MSG_IS_RIGHT:
            // Here data points to the answer, written as 1 or 0. In the two set messages below it
            // is the value itself: null clears the flag, a non-null pointer sets it and is not
            // read.
            ASSERT_MSG(data, "isRight");
            *static_cast<uint32_t*>(data) = (m_flags & ASSIST_RIGHT) != 0;
            return true;
        case PT_ASSIST_MSG_SET_RIGHT: SetFlag(ASSIST_RIGHT, data != nullptr); return true;
        case PT_ASSIST_MSG_SET_LATEST: SetFlag(ASSIST_LATEST, data != nullptr); return true;
        default: break;
        }
        (void)result;
        return false;
    }

private:
    void SetCaption() const {
        // The enumeration starts at index 0 and is asked once, so a single key names the button;
        // when it yields none, text 1 takes the name's place.
        uint32_t index = 0, osKey = 0;
        const wchar_t* caption = FrameKeyEnum(KEY_ASSIST, &index, &osKey) ? ConstKeyGetName(osKey) : TextEncode(TEXT_EMPTY);
        FrameSendMessage(m_frameId, CTLBTN_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(caption), nullptr);
    }
    void SetFlag(uint32_t flag, bool on) {
        // Setting a flag to the state it already has costs no redraw.
        uint32_t flags = on ? m_flags | flag : m_flags & ~flag;
        if (flags == m_flags)
            return;
        m_flags = flags;
        FrameInvalidate(m_frameId);
    }
    void Draw(const FrameMsgDraw& draw) const {
        if (!(draw.invalidLayers & 1u << LAYER_ICON))
            return;
        MathRect rect = draw.client;
        ASSERT_MSG(rect.x2 >= rect.x1 && rect.y2 >= rect.y1, "MathRectIsValid(rect)");
        if (FrameIsMouseOver(m_frameId)) {
            // Growth applies on both sides: a 32 by 16 icon gains 3.2 left and right and 1.6 above
            // and below, becoming 38.4 by 19.2.
            float dx = (rect.x2 - rect.x1) * HOVER_GROWTH, dy = (rect.y2 - rect.y1) * HOVER_GROWTH;
            rect = {rect.x1 - dx, rect.y1 - dy, rect.x2 + dx, rect.y2 + dy};
        }
        // Swaps the two flag bits to get the image index: neither gives 0, right alone (2) gives
        // 1, latest alone (1) gives 2 and both (3) give 3, within the four images of ART_ASSIST.
        uint32_t icon = ((m_flags << 1) & 3) | ((m_flags >> 1) & 1);
        FrameContentAddImageListImage(m_frameId, rect, s_iconImageList, icon, LAYER_ICON, nullptr);
    }
    void DrawCaption(const FrameTextMessage& record) const {
        // Longer key names are dropped rather than cut: a name of two characters is drawn, one of
        // three is not.
        if (!(m_flags & ASSIST_LATEST) || !record.text || StrLen(record.text) > CAPTION_CHARS)
            return;
        bool right = (m_flags & ASSIST_RIGHT) != 0;
        float x = right ? 12 : 0, width = right ? 32 : 18;
        MathRect rect = {x, 0, x + width, 13};
        FrameTextLayout layout = {0xFFFFFFFF, rect, record.value, FRAME_TEXT_STYLE_DEFAULT, 0, 0xFFFFFFFF};
        FrameContentAddText(m_frameId, record.text, layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
    }

    uint32_t m_flags = 0;
};

const PtArtClassList ASSIST_LISTS[] = {{&s_iconImageList, &ART_ASSIST, "!s_iconImageList", "s_iconImageList"}};

}  // namespace

uint32_t PtAssistButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Class messages concern the shared image list, not one button, so they are answered before
    // the instance code runs.
    if (PtArtClassMessage(hdr->msgId, ASSIST_LISTS))
        return 0;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        *static_cast<FrameBaseQuery*>(data)->style |= CTLBTN_STYLE_NO_GLYPH;
        return CtlInstanceProc<PtAssistButton, CtlBtnProc>(hdr, data, result);
    default: return CtlInstanceProc<PtAssistButton, CtlBtnProc>(hdr, data, result);
    }
}
