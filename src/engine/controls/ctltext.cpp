// The text control of ctltext.h.
#include "engine/controls/ctltext.h"

#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlcodedtext.h"
#include "engine/controls/ctlint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

// Shows a piece of text, either plain or decoded from a coded form, and answers messages that read
// or change it. CtlTextProc owns a TextState per frame; setting coded text starts a decode, and
// the result comes back as a message that stores it, redraws, updates the layout and tells the
// parent. Drawing and measuring share one layout builder, so both see the same style and flags.
// The public functions at the end only wrap the messages.
struct TextState {
    CCtlCodedText text;
    uint32_t color = 0;
    uint32_t textStyle = 0;
    // Filled only under CTLTEXT_STYLE_MODEL. The handles belong to this state and are closed
    // before a redraw refills the list and when the frame is destroyed.
    TArray<HGrModel> models{CTL_MODEL_CHUNK};
    // Kept apart from the models so that a colour set before they exist, or before a redraw
    // replaces them, still applies.
    uint32_t modelColor = 0xFFFFFFFF;
};

// Translates the control's style bits to the frame's text flags one by one. Style bits not in the
// table are dropped, so a new alignment style needs a row here.
uint32_t TextLayoutFlags(uint32_t style) {
    static const uint32_t s_map[][2] = {{CTLTEXT_STYLE_CENTER, FRAME_TEXT_CENTER},
                                        {CTLTEXT_STYLE_RIGHT, FRAME_TEXT_RIGHT},
                                        {CTLTEXT_STYLE_VCENTER, FRAME_TEXT_VCENTER},
                                        {CTLTEXT_STYLE_BOTTOM, FRAME_TEXT_BOTTOM},
                                        {CTLTEXT_STYLE_ONE_LINE, FRAME_TEXT_ONE_LINE}};
    uint32_t flags = 0;
    for (const auto& entry : s_map) {
        if (style & entry[0])
            flags |= entry[1];
    }
    return flags;
}

const wchar_t* Displayed(const TextState* state) {
    return state->text.Shown();
}

FrameTextLayout TextLayout(const TextState* state, uint32_t style, float width, float height) {
    return {0xFFFFFFFF,  MathRect{0, 0, width, height}, TextLayoutFlags(style), int32_t(state->textStyle), 0,
            state->color};
}

// Appends the text with its terminating zero, so an empty string still adds one element. The
// output must be emptied beforehand, or the text lands after the old terminator.
void Copy(TArray<wchar_t>* out, const wchar_t* text) {
    out->AddRange(text, uint32_t(StrLen(text)) + 1);
}

void TextReleaseModels(TextState* state) {
    for (HGrModel model : state->models)
        HandleClose(model);
    // Emptying the list keeps a later release from closing the same handles twice.
    state->models.SetCount(0);
}

void TextRedraw(uint32_t frameId) {
    FrameInvalidateLayers(frameId, 1u << CTL_TEXT_LAYER);
}

// Neither redraws nor updates the layout; TextOnDecoded does both when the decoded text arrives.
void TextSetCoded(TextState* state, uint32_t frameId, const wchar_t* coded) {
    state->text.SetCoded(frameId, coded, 0);
}

// The text is stored first and the parent told last, so a handler that reads the control back gets
// the new text.
void TextOnDecoded(TextState* state, uint32_t frameId, const FrameMsgTextDecoded& decoded) {
    state->text.OnDecoded(decoded.text);
    TextRedraw(frameId);
    FrameUpdateLayout(frameId);
    FrameNotify(frameId, CTLTEXT_NOTIFY_DECODED, decoded.param, nullptr);
}

void TextDraw(TextState* state, const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    const wchar_t* text = Displayed(state);
    if (!text || !(draw.invalidLayers & (1u << CTL_TEXT_LAYER)))
        return;
    FrameTextLayout layout = TextLayout(state, hdr->style, draw.windowWidth, draw.windowHeight);
    // Without the model style no handles are collected, so there is nothing to release or tint
    // afterwards.
    if (!(hdr->style & CTLTEXT_STYLE_MODEL)) {
        FrameContentAddText(hdr->frameId, text, layout, nullptr, nullptr, CTL_TEXT_LAYER);
        return;
    }
    // The old handles are closed before the list is filled again; otherwise they would stay in it
    // beside the new ones.
    TextReleaseModels(state);
    FrameContentAddText(hdr->frameId, text, layout, nullptr, &state->models, CTL_TEXT_LAYER);
    // Freshly built models do not carry the stored model colour, so it is applied after each
    // rebuild.
    for (HGrModel model : state->models)
        GrModelSetColor(model, &state->modelColor);
}

void TextMeasure(const TextState* state, const FrameMsgHdr* hdr, FrameMsgMeasure* measure) {
    const wchar_t* text = Displayed(state);
    if (!text) {
        // With no text yet, a one-line control still measures one font height, with zero width;
        // other styles measure nothing at all.
        bool oneLine = (hdr->style & CTLTEXT_STYLE_ONE_LINE) != 0;
        *measure->result = {0, oneLine ? FrameGetFontHeight(hdr->frameId) : 0};
        return;
    }
    FrameMeasureText(measure->result, hdr->frameId, text,
                     TextLayout(state, hdr->style, measure->availWidth, measure->availHeight), nullptr);
}

// Control messages; answers whether `msgId` was one.
bool TextOnControlMessage(TextState* state, const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case CTLTEXT_MSG_GET_CODED_TEXT: {
        // Plain text has no coded form, so it is reported as an empty string and not as the text
        // itself.
        const wchar_t* coded = state->text.IsPlain() ? nullptr : state->text.Stored();
        Copy(static_cast<TArray<wchar_t>*>(result), coded ? coded : L"");
        return true;
    }
    case CTLTEXT_MSG_GET_COLOR:
        *static_cast<uint32_t*>(result) = state->color;
        return true;
    case CTLTEXT_MSG_GET_DECODED_TEXT: {
        auto* out = static_cast<TArray<wchar_t>*>(result);
        const wchar_t* text = Displayed(state);
        Copy(out, text ? text : L"");
        return true;
    }
    case CTLTEXT_MSG_SET_MODEL_COLOR: {
        ASSERT_MSG(FrameTestStyles(frameId, CTLTEXT_STYLE_MODEL), "FrameTestStyles(hdr.frameId, CTLTEXT_STYLE_MODEL)");
        uint32_t color = *static_cast<const uint32_t*>(data);
        if (color == state->modelColor)
            return true;
        state->modelColor = color;
        // Tints the existing models in place, with no redraw needed.
        for (HGrModel model : state->models)
            GrModelSetColor(model, &state->modelColor);
        return true;
    }
    case CTLTEXT_MSG_SET_COLOR: {
        uint32_t color = *static_cast<const uint32_t*>(data);
        // A colour change needs a redraw but no layout, since it does not affect the size; a text
        // style change below needs both.
        if (color != state->color) {
            state->color = color;
            TextRedraw(frameId);
        }
        return true;
    }
    case CTLTEXT_MSG_SET_TEXT_STYLE: {
        uint32_t style = uint32_t(uintptr_t(data));
        if (style != state->textStyle) {
            state->textStyle = style;
            TextRedraw(frameId);
            FrameUpdateLayout(frameId);
        }
        return true;
    }
    case CTLTEXT_MSG_SET_CODED_TEXT:
        TextSetCoded(state, frameId, static_cast<const wchar_t*>(data));
        return true;
    case CTLTEXT_MSG_SET_TEXT:
        // Plain text needs no decoding, so the redraw and layout are requested right here and no
        // decoded notification is sent.
        state->text.SetPlain(static_cast<const wchar_t*>(data));
        TextRedraw(frameId);
        FrameUpdateLayout(frameId);
        return true;
    default:
        return false;
    }
}

}  // namespace

uint32_t CtlTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        TextState* state = CtlInstanceCreate<TextState>(hdr);
        // The data points at the create parameter, itself a string pointer that may be null for a
        // control that starts without text.
        const wchar_t* coded = *static_cast<const wchar_t* const*>(data);
        if (coded)
            TextSetCoded(state, hdr->frameId, coded);
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        // Without this subscription the language message handled below would not arrive, and coded
        // text would stay in the old language.
        FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        // The state may be absent here, and its models must be released before it is destroyed.
        if (*hdr->param)
            TextReleaseModels(static_cast<TextState*>(*hdr->param));
        CtlInstanceDestroy<TextState>(hdr);
        return 0;
    default:
        break;
    }
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    TextState* state = CtlInstanceFromParam<TextState>(hdr);
    switch (hdr->msgId) {
    case FRAME_MSG_TEXT_DECODED:
        TextOnDecoded(state, hdr->frameId, *static_cast<const FrameMsgTextDecoded*>(data));
        break;
    case FRAME_MSG_TEXT_LANGUAGE:
        // Plain and coded text both pass through here; the text object decides what has to be
        // decoded again.
        state->text.Redecode(hdr->frameId, static_cast<const FrameMsgTextLanguage*>(data)->flag);
        break;
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidate(hdr->frameId);
        FrameUpdateLayout(hdr->frameId);
        break;
    case FRAME_MSG_DRAWN:
        TextDraw(state, hdr, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_MEASURE:
        TextMeasure(state, hdr, static_cast<FrameMsgMeasure*>(data));
        break;
    default:
        // A control message ends here with 0, its answer already written through the result
        // pointer. The messages handled above go on to FrameDefProc as well.
        if (TextOnControlMessage(state, hdr, data, result))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}

void CtlTextGetCodedText(uint32_t frameId, TArray<wchar_t>* codedText) {
    ASSERT(codedText);
    // Emptied first because the handler appends. After an answer the array holds at least the
    // terminating zero.
    codedText->SetCount(0);
    FrameSendMessage(frameId, CTLTEXT_MSG_GET_CODED_TEXT, nullptr, codedText);
}

void CtlTextGetColor(uint32_t frameId, uint32_t* color) {
    ASSERT(color);
    FrameSendMessage(frameId, CTLTEXT_MSG_GET_COLOR, nullptr, color);
}

void CtlTextGetDecodedText(uint32_t frameId, TArray<wchar_t>* decodedText) {
    ASSERT(decodedText);
    decodedText->SetCount(0);
    FrameSendMessage(frameId, CTLTEXT_MSG_GET_DECODED_TEXT, nullptr, decodedText);
}

// The frame must have been created with CTLTEXT_STYLE_MODEL, which the handler asserts.
void CtlTextSetModelColor(uint32_t frameId, uint32_t color) {
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_MODEL_COLOR, &color, nullptr);
}

void CtlTextSetColor(uint32_t frameId, uint32_t color) {
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
}

void CtlTextSetTextStyle(uint32_t frameId, uint32_t style) {
    // The style number is carried in the pointer itself and cast back by the handler, unlike the
    // colours, which are passed by address.
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_TEXT_STYLE, reinterpret_cast<void*>(uintptr_t(style)), nullptr);
}

// Reads the state directly without sending a message, so the pointer must be a text control's own
// instance; the cast cannot check that.
uint32_t CtlTextTestStyleOf(const void* instance) {
    ASSERT(instance);
    return static_cast<const TextState*>(instance)->textStyle;
}

void CtlTextSetCodedText(uint32_t frameId, const wchar_t* codedText) {
    ASSERT(codedText);
    // The cast only fits the message's untyped data parameter; the handler turns it back into a
    // const string.
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(codedText), nullptr);
}

void CtlTextSetText(uint32_t frameId, const wchar_t* text) {
    ASSERT(text);
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_TEXT, const_cast<wchar_t*>(text), nullptr);
}
