// The text button of ctltextbtn.h.
#include "engine/controls/ctltextbtn.h"

#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlcodedtext.h"
#include "engine/controls/ctlint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

// Keeps a text, its colours and a pressed flag per frame, and turns mouse and key input into
// clicks told to the parent. CtlTextBtnProc makes and destroys the state and passes messages on by
// number: toolkit messages drive drawing, measuring and input, the control's own read or change
// the state. Changes only mark the frame for drawing or layout; the text is drawn later, when the
// draw message comes. The public functions at the end just send messages, so state is touched in
// the message handlers alone.
const uint32_t CURSOR_LINK = 1;

// Mouse and keys share `pressed`, which is set from a press until its release or until the mouse
// is dragged out. `models` holds handles the button has to close, and is filled only with
// CTLTEXTBTN_STYLE_MODEL. `modelColor` is kept beside them because each draw makes new models that
// need the colour again.
struct TextButtonState {
    bool pressed = false;
    CCtlCodedText text;
    uint32_t color = 0xFF64BEEB;
    uint32_t hoverColor = 0xFF78D2FF;
    uint32_t textFlags = 256;
    TArray<HGrModel> models{CTL_MODEL_CHUNK};
    uint32_t modelColor = 0;
};

bool IsClickKey(uint32_t key) {
    return key == KEY_ENTER || key == KEY_SPACE || key == KEY_NUMPAD_ENTER;
}

// Drawing and measuring both build their layout here, so they use the same flags and the measured
// size fits the drawn text.
FrameTextLayout TextButtonLayout(const TextButtonState* state, MathRect rect, uint32_t color) {
    return {0xFFFFFFFF, rect, state->textFlags, 0, 0, color};
}

// Emptying the array after closing keeps a later draw or the destroy from closing the same handles
// twice.
void TextButtonReleaseModels(TextButtonState* state) {
    for (HGrModel model : state->models)
        HandleClose(model);
    state->models.SetCount(0);
}

// Recolours the models already drawn. Without any, as before the first draw or without the model
// style, it does nothing and the colour just stays in the state.
void Tint(TextButtonState* state) {
    for (HGrModel model : state->models)
        GrModelSetColor(model, &state->modelColor);
}

void TextButtonDraw(TextButtonState* state, const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    // Null while no text is ready, for instance before the first decoding. A draw that does not
    // include the text layer is skipped too, as what is there is still valid.
    const wchar_t* text = state->text.Shown();
    if (!text || !(draw.invalidLayers & (1u << CTL_TEXT_LAYER)))
        return;
    // The mouse is asked at draw time, which is why the mouse-over message needs no more than an
    // invalidation to switch the colour.
    uint32_t color = FrameIsMouseOver(hdr->frameId) ? state->hoverColor : state->color;
    FrameTextLayout layout = TextButtonLayout(state, draw.client, color);
    if (!(hdr->style & CTLTEXTBTN_STYLE_MODEL)) {
        FrameContentAddText(hdr->frameId, text, layout, nullptr, nullptr, CTL_TEXT_LAYER);
        return;
    }
    // The new models go into the same array, so the old handles are closed and removed first.
    TextButtonReleaseModels(state);
    FrameContentAddText(hdr->frameId, text, layout, nullptr, &state->models, CTL_TEXT_LAYER);
    Tint(state);
}

void TextButtonMeasure(const TextButtonState* state, uint32_t frameId, FrameMsgMeasure* measure) {
    const wchar_t* text = state->text.Shown();
    if (!text) {
        *measure->result = {0, 0};
        return;
    }
    // Only the size counts here, so the rectangle starts at 0, 0 and the normal colour serves for
    // both states.
    MathRect rect = {0, 0, measure->availWidth, measure->availHeight};
    FrameMeasureText(measure->result, frameId, text, TextButtonLayout(state, rect, state->color), nullptr);
}

void TextButtonClick(uint32_t frameId, uintptr_t value) {
    FrameNotify(frameId, CTLTEXTBTN_NOTIFY_CLICK, value, nullptr);
}

// Toolkit messages; answers false for the key downs the button consumes.
bool TextButtonOnToolkitMessage(TextButtonState* state, const FrameMsgHdr* hdr, void* data) {
    uint32_t frameId = hdr->frameId;
    bool onPress = (hdr->style & CTLTEXTBTN_STYLE_CLICK_ON_PRESS) != 0;
    switch (hdr->msgId) {
    // The text is stored before the parent is told, so a parent that reads it in its handler gets
    // the new one.
    case FRAME_MSG_TEXT_DECODED: {
        const auto* decoded = static_cast<const FrameMsgTextDecoded*>(data);
        state->text.OnDecoded(decoded->text);
        FrameInvalidate(frameId);
        FrameUpdateLayout(frameId);
        FrameNotify(frameId, CTLTEXTBTN_NOTIFY_DECODED, decoded->param, nullptr);
        break;
    }
    case FRAME_MSG_TEXT_LANGUAGE:
        state->text.Redecode(frameId, static_cast<const FrameMsgTextLanguage*>(data)->flag);
        break;
    case FRAME_MSG_DRAWN:
        TextButtonDraw(state, hdr, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_MEASURE:
        TextButtonMeasure(state, frameId, static_cast<FrameMsgMeasure*>(data));
        break;
    case FRAME_MSG_FOCUS:
        FrameInvalidate(frameId);
        break;
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidate(frameId);
        FrameUpdateLayout(frameId);
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        if (mouse->button != 0)
            break;
        state->pressed = true;
        // The only click with a value other than 0: the parent can tell a double click by it.
        if (onPress)
            TextButtonClick(frameId, mouse->doubleClick);
        break;
    }
    // While the left button is held the flag follows the mouse: dragging out calls the click off,
    // dragging back in restores it.
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        if (mouse->buttonState & 1)
            state->pressed = ICtlMouseInside(frameId, *mouse);
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        if (mouse->button != 0 || !state->pressed)
            break;
        // Cleared before the click is told, because CTLTEXTBTN_MSG_CLICK is ignored while the flag
        // is set and the parent may send one from its handler. The position is tested again, as a
        // release outside can come without a move before it.
        state->pressed = false;
        if (ICtlMouseInside(frameId, *mouse) && !onPress)
            TextButtonClick(frameId, 0);
        break;
    }
    case FRAME_MSG_KEY_DOWN:
        if (!IsClickKey(static_cast<const FrameMsgKey*>(data)->key))
            break;
        state->pressed = true;
        if (onPress)
            TextButtonClick(frameId, 0);
        // False makes CtlTextBtnProc return without the default handling, so a click key does
        // nothing else.
        return false;
    case FRAME_MSG_KEY_UP:
        // A release counts only if the key went down on this button; one pressed elsewhere before
        // the focus came here is left alone.
        if (!IsClickKey(static_cast<const FrameMsgKey*>(data)->key) || !state->pressed)
            break;
        state->pressed = false;
        if (!onPress)
            TextButtonClick(frameId, 0);
        break;
    case FRAME_MSG_MOUSE_OVER:
        FrameInvalidate(frameId);
        // Here `data` is the over flag itself and not a pointer to it.
        FrameNotify(frameId, CTLTEXTBTN_NOTIFY_OVER, uintptr_t(data), nullptr);
        break;
    default:
        break;
    }
    return true;
}

void TextButtonOnControlMessage(TextButtonState* state, const FrameMsgHdr* hdr, void* data) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case CTLTEXTBTN_MSG_CLICK:
        // A click asked for in the middle of a press is dropped.
        if (!state->pressed)
            TextButtonClick(frameId, 0);
        break;
    case CTLTEXTBTN_MSG_GET_COLOR:
        *static_cast<uint32_t*>(data) = state->color;
        break;
    case CTLTEXTBTN_MSG_GET_HOVER_COLOR:
        *static_cast<uint32_t*>(data) = state->hoverColor;
        break;
    case CTLTEXTBTN_MSG_GET_TEXT: {
        const auto* buffer = static_cast<const CtlTextBtnBuffer*>(data);
        const wchar_t* text = state->text.Shown();
        StrCopy(buffer->text, text ? text : L"", buffer->size);
        break;
    }
    // The length leaves out the terminator, so a buffer for CTLTEXTBTN_MSG_GET_TEXT needs one
    // character more. A text not yet decoded has length 0.
    case CTLTEXTBTN_MSG_GET_TEXT_LENGTH: {
        ASSERT_MSG(data, "textLen");
        const wchar_t* text = state->text.Shown();
        *static_cast<uint32_t*>(data) = text ? uint32_t(StrLen(text)) : 0;
        break;
    }
    // A colour leaves the size as it is, so unlike the text flags it needs no new layout.
    case CTLTEXTBTN_MSG_SET_COLOR:
        state->color = *static_cast<const uint32_t*>(data);
        FrameInvalidate(frameId);
        break;
    case CTLTEXTBTN_MSG_SET_TEXT_FLAGS:
        state->textFlags = *static_cast<const uint32_t*>(data);
        FrameInvalidate(frameId);
        FrameUpdateLayout(frameId);
        break;
    case CTLTEXTBTN_MSG_SET_HOVER_COLOR:
        state->hoverColor = *static_cast<const uint32_t*>(data);
        FrameInvalidate(frameId);
        break;
    case CTLTEXTBTN_MSG_SET_MODEL_COLOR:
        state->modelColor = *static_cast<const uint32_t*>(data);
        // Goes straight into the existing models, so no redraw is asked for.
        Tint(state);
        break;
    case CTLTEXTBTN_MSG_SET_CODED_TEXT:
        // Nothing is invalidated here; that happens when FRAME_MSG_TEXT_DECODED brings the text.
        state->text.SetCoded(frameId, *static_cast<const wchar_t* const*>(data), 0);
        break;
    case CTLTEXTBTN_MSG_SET_TEXT: {
        const auto* buffer = static_cast<const CtlTextBtnBuffer*>(data);
        state->text.SetPlain(buffer->text, buffer->size);
        FrameInvalidate(frameId);
        FrameUpdateLayout(frameId);
        break;
    }
    default:
        break;
    }
}

}  // namespace

uint32_t CtlTextBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        TextButtonState* state = CtlInstanceCreate<TextButtonState>(hdr);
        // `data` points to the create parameter, which is itself the text pointer.
        const wchar_t* coded = *static_cast<const wchar_t* const*>(data);
        if (coded)
            state->text.SetCoded(hdr->frameId, coded, 0);
        FrameSetCursor(hdr->frameId, CURSOR_LINK);
        // Without this the button would not hear of a new language and would keep the old text.
        FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        // The models are closed while the state still exists, since the array is the only place
        // that holds their handles. The parameter is null when no state was made.
        if (*hdr->param)
            TextButtonReleaseModels(static_cast<TextButtonState*>(*hdr->param));
        CtlInstanceDestroy<TextButtonState>(hdr);
        return 0;
    default:
        break;
    }
    // Without a frame there is no state to fetch, so such messages go to the default handling
    // first.
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    TextButtonState* state = CtlInstanceFromParam<TextButtonState>(hdr);
    if (hdr->msgId >= FRAME_MSG_EX) {
        TextButtonOnControlMessage(state, hdr, data);
    } else if (!TextButtonOnToolkitMessage(state, hdr, data)) {
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

void CtlTextBtnGetText(uint32_t frameId, wchar_t* text, uint32_t size) {
    ASSERT(text);
    CtlTextBtnBuffer buffer = {text, size};
    FrameSendMessage(frameId, CTLTEXTBTN_MSG_GET_TEXT, &buffer, nullptr);
}

void CtlTextBtnSetTextFlags(uint32_t frameId, uint32_t flags) {
    FrameSendMessage(frameId, CTLTEXTBTN_MSG_SET_TEXT_FLAGS, &flags, nullptr);
}

void CtlTextBtnSetCodedText(uint32_t frameId, const wchar_t* codedText) {
    ASSERT(codedText);
    // The address of the pointer is sent, not the text, as the handler reads a pointer through
    // `data`.
    FrameSendMessage(frameId, CTLTEXTBTN_MSG_SET_CODED_TEXT, &codedText, nullptr);
}

void CtlTextBtnSetText(uint32_t frameId, const wchar_t* text, uint32_t maximum) {
    ASSERT(text);
    // The buffer struct also serves for reading and so has a writable pointer; the cast only fits
    // the text into it.
    CtlTextBtnBuffer buffer = {const_cast<wchar_t*>(text), maximum};
    FrameSendMessage(frameId, CTLTEXTBTN_MSG_SET_TEXT, &buffer, nullptr);
}
