// The model texts of atmodeltext.h.
#include "ui/game/agenttext/atmodeltext.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/frame/frtext.h"
#include "ui/game/agenttext/atmodelfloat.h"

namespace {

// Each character may take this much room, on one line.
const float MODEL_TEXT_CELL = 32;
const uint32_t MODEL_TEXT_LAYOUT_FLAGS = FRAME_TEXT_CENTER;
const uint32_t MODEL_TEXT_FLAGS = 64;
const uint32_t MODEL_TEXT_DECODE = 0;
const uint32_t MODEL_TEXT_NO_DECODED = 0xFFFFFFFF;

class CAtModelText : public CAtModelFloat {
public:
    CAtModelText(uint32_t frameId, AgentId agent, AgentId source)
        : CAtModelFloat(frameId, agent, source, AT_SPLINE_TEXT) {}

    // The colour is kept from creation because the text model is built only later, when the
    // decoded text arrives.
    uint32_t m_textColor = 0;
    // The coded text, then from m_decodedStart its decoded form, each terminated.
    TArray<wchar_t> m_text{64};
    // Index into m_text, so it stays right when the array moves its storage; MODEL_TEXT_NO_DECODED
    // while m_text holds no decoded form.
    uint32_t m_decodedStart = MODEL_TEXT_NO_DECODED;
    uint32_t m_textStyle = 0;
};

void AtTextCreate(uint32_t frame, void** param, const AtModelTextInfo& info) {
    ASSERT_MSG(!*param, "!*hdr.param");
    ASSERT_MSG(info.text, "info.text");
    auto* text = MemNewObject<CAtModelText>(__FILE__, __LINE__, frame, AtCheckAgent(info.agent, "AtModelTextCreate"),
                                            info.source);
    *param = text;
    text->m_textColor = info.color;
    text->m_textStyle = info.textStyle;
    FrameSetTextStyle(frame, int32_t(info.textStyle));
    if (!info.text)
        return;
    // The copy takes the terminator along, so the decoded form appended later starts as a string
    // of its own. The object is already in *param here: AtModelTextProc drops a decoded text that
    // finds no object.
    text->m_text.AddRange(info.text, uint32_t(StrLen(info.text) + 1));
    FrameDecodeText(frame, text->m_text.Ptr(), MODEL_TEXT_DECODE);
}

// The decoded text becomes the model; the first one also starts the floater on its way.
void AtTextDecoded(CAtModelText* text, const wchar_t* decoded) {
    // Cuts m_text back to the coded text, so repeated decodes replace the decoded form instead of
    // piling up behind it.
    if (text->m_decodedStart != MODEL_TEXT_NO_DECODED)
        text->m_text.SetCount(text->m_decodedStart);
    text->m_decodedStart = MODEL_TEXT_NO_DECODED;
    // A failed decode leaves an earlier model and its nominal size in place; with no earlier model
    // the floater is not launched.
    if (!decoded)
        return;
    text->m_decodedStart = text->m_text.Count();
    const uint32_t chars = uint32_t(StrLen(decoded));
    text->m_text.AddRange(decoded, chars + 1);
    // Taken after AddRange, which may move the array. For "Critical", 8 characters, the room below
    // is 256 by 32.
    const wchar_t* shown = text->m_text.Ptr() + text->m_decodedStart;
    const MathRect room = {0, 0, MODEL_TEXT_CELL * float(chars), MODEL_TEXT_CELL};
    FrameMeasureText(&text->m_nominal, text->m_frameId, shown,
                     FrameTextLayout{0xFFFFFFFF, room, 0, FRAME_TEXT_STYLE_DEFAULT, 0, 0}, nullptr);
    TArray<HGrModel> models;
    FrameTextLayoutModels(FrameGetTextStyle(text->m_frameId), shown,
                          FrameTextLayout{0xFFFFFFFF, room, MODEL_TEXT_LAYOUT_FLAGS, FRAME_TEXT_STYLE_DEFAULT,
                                          MODEL_TEXT_FLAGS, text->m_textColor},
                          nullptr, &models);
    // Read before the old model is closed and replaced. It means "had no model so far", so after a
    // decode that yielded none, a later one can still launch the floater.
    const bool first = !text->m_model;
    HandleCloseSafe(text->m_model);
    text->m_model = models.Count() ? models[0] : nullptr;
    // The floater keeps one model handle, so the others are closed here or they would leak.
    for (uint32_t i = 1; i < models.Count(); ++i)
        HandleClose(models[i]);
    // A later decode swaps the model without launching again, so the floater goes on along its
    // curves from where it is.
    if (text->m_model && first)
        text->Launch();
    FrameInvalidate(text->m_frameId);
}

}  // namespace

uint32_t AtModelTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        AtTextCreate(hdr->frameId, hdr->param, **static_cast<const AtModelTextInfo* const*>(data));
        return 0;
    case FRAME_MSG_TEXT_DECODED:
        if (hdr->param && *hdr->param)
            AtTextDecoded(static_cast<CAtModelText*>(*hdr->param), static_cast<const FrameMsgTextDecoded*>(data)->text);
        return 0;
    default: return AtModelFloatProc(hdr, data, result);
    }
}
