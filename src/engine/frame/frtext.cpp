// Text styles, decode requests and the text language of frtext.h.
#include "engine/frame/frtext.h"

#include <cstddef>

#include "base/os/win32/ossys.h"
#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frfont.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"

namespace {

const uint32_t FRAME_STYLE_CHUNK = 16;
const uint32_t FRAME_DEFAULT_TEXT_COLOR = 0xFFFFFFFF;

// One pending decode. Its address is also the parameter handed to TextDecode, so the object must
// stay allocated until OnDecoded or CancelRequest takes it out of the table and frees it.
struct DecodeRequest {
    THashKeyRaw key;  // HashBytes over the frame id and the parameter
    THashLink<DecodeRequest> link;
    uint32_t frameId;
    uint32_t param;
};

struct TextState {
    TArray<FrameTextStyle> styles{FRAME_STYLE_CHUNK};
    THashTable<DecodeRequest, THashKeyRaw> requests{int32_t(offsetof(DecodeRequest, link))};
};

// Built on the first call, so code that runs during static initialisation can already register a
// style.
TextState& TextData() {
    static TextState s_state;
    return s_state;
}

uint32_t RequestHash(uint32_t frameId, uint32_t param) {
    uint32_t words[2] = {frameId, param};
    uint32_t hash = 0;
    HashBytes(&hash, words, sizeof(words));
    return hash;
}

DecodeRequest* FindRequest(uint32_t frameId, uint32_t param) {
    THashTable<DecodeRequest, THashKeyRaw>& table = TextData().requests;
    uint32_t hash = RequestHash(frameId, param);
    for (DecodeRequest* node = table.Find(hash); node; node = table.Next(node)) {
        // Different frame and parameter pairs can share a hash, so the two values are compared as
        // well.
        if (node->key.m_value == hash && node->frameId == frameId && node->param == param)
            return node;
    }
    return nullptr;
}

void OnDecoded(void* param, const wchar_t* text) {
    DecodeRequest* request = static_cast<DecodeRequest*>(param);
    ASSERT_MSG(request, "ptr");
    if (!request)
        return;
    // The request leaves the table and is freed before the message goes out: the frame's procedure
    // may call FrameDecodeText again with the same parameter, which would otherwise find and
    // cancel this finished request. What the message needs is copied out first.
    TextData().requests.Remove(request);
    uint32_t frameId = request->frameId;
    FrameMsgTextDecoded record = {request->param, text};
    MemDeleteObject(request);
    if (FrameIsValid(frameId))
        IFrameSend(IFrameGet(frameId), FRAME_MSG_TEXT_DECODED, &record, nullptr);
}

void CancelRequest(DecodeRequest* request) {
    TextData().requests.Remove(request);
    // The callback and parameter given to TextDecode identify the decode; it is cancelled before
    // the memory behind the parameter is freed.
    TextCancelDecode(OnDecoded, request);
    MemDeleteObject(request);
}

}  // namespace

void FrameTextStyleRegister(uint32_t style, uint32_t fontIndex, uint32_t flags, uint32_t color,
                            const wchar_t* markupTag) {
    ASSERT_MSG(color >> 24, "color.a != 0");
    TArray<FrameTextStyle>& styles = TextData().styles;
    // Fills the gap up to the new index with defaults: registering style 5 in an empty table adds
    // entries 0 to 5, then overwrites entry 5.
    while (styles.Count() <= style)
        styles.Add(FrameTextStyle{0, 0, FRAME_DEFAULT_TEXT_COLOR, nullptr});
    // Only the tag's pointer is kept, so the string must live as long as the table uses it.
    styles[style] = {fontIndex, flags, color, markupTag};
}

int32_t FrameTextStyleFind(const wchar_t* tag) {
    ASSERT_MSG(tag, "textMlFontTag");
    if (!tag)
        return -1;
    const TArray<FrameTextStyle>& styles = TextData().styles;
    for (uint32_t style = 0; style < styles.Count(); ++style) {
        // Entries that merely fill a gap have no tag and can't match.
        if (styles[style].markupTag && !StrCmpI(styles[style].markupTag, tag))
            return int32_t(style);
    }
    return -1;
}

// Returns a copy, which stays valid when a later registration grows the table.
FrameTextStyle FrameTextStyleGet(int32_t style) {
    const TArray<FrameTextStyle>& styles = TextData().styles;
    if (!styles.Count())
        return {0, 0, FRAME_DEFAULT_TEXT_COLOR, nullptr};
    // Negative styles, FRAME_TEXT_STYLE_DEFAULT included, read entry 0; with three styles
    // registered, 7 reads entry 2.
    uint32_t index = style < 0 ? 0 : uint32_t(style);
    if (index >= styles.Count())
        index = styles.Count() - 1;
    while (index && !(styles[index].color >> 24))
        --index;
    ASSERT_MSG(styles[index].color >> 24, "s_styleData[style].color.a != 0");
    return styles[index];
}

float FrameGetStyleFontHeight(int32_t style) {
    ASSERT_MSG(style != FRAME_TEXT_STYLE_DEFAULT, "style != FRAME_TEXT_STYLE_DEFAULT");
    if (style == FRAME_TEXT_STYLE_DEFAULT)
        return 0;
    float height = 0;
    FrameFontGet(FrameTextStyleGet(style).fontIndex, nullptr, &height, nullptr);
    return height;
}

float FrameGetFontHeight(uint32_t frameId) {
    ASSERT(frameId);
    return FrameGetStyleFontHeight(IFrameGet(frameId)->textStyle);
}

void FrameDecodeText(uint32_t frameId, const wchar_t* coded, uint32_t param, const std::source_location& caller) {
    ASSERT(frameId);
    ASSERT_MSG(coded, "string");
    if (!coded || !FrameIsValid(frameId))
        return;
    if (DecodeRequest* old = FindRequest(frameId, param))
        CancelRequest(old);
    DecodeRequest* request = MemNewObject<DecodeRequest>(__FILE__, __LINE__);
    request->key.m_value = RequestHash(frameId, param);
    request->frameId = frameId;
    request->param = param;
    // Added before decoding starts, because OnDecoded may run inside TextDecode and removes and
    // frees the request. Nothing may touch the request after that call.
    TextData().requests.Add(request, request->key.m_value);
    TextDecode(coded, OnDecoded, request, caller);
}

// Walks the whole table, since the hash mixes frame id and parameter and can't be looked up by
// frame alone.
void IFrameTextTeardown(Frame* frame) {
    THashTable<DecodeRequest, THashKeyRaw>& table = TextData().requests;
    DecodeRequest* node = table.Head();
    while (node) {
        // Fetched first, because CancelRequest frees the node.
        DecodeRequest* next = table.Next(node);
        if (node->frameId == frame->msg.id)
            CancelRequest(node);
        node = next;
    }
}

void FrameLayoutText(uint32_t frameId, const wchar_t* text, const FrameTextLayout& layout, FrameTextOutput* output) {
    ASSERT_MSG(text, "text");
    if (!text)
        return;
    FrameTextLayoutModels(IFrameGetOrRoot(frameId)->textStyle, text, layout, output, nullptr);
}

void FrameMeasureText(Vec2* size, uint32_t frameId, const wchar_t* text, const FrameTextLayout& layout,
                      FrameTextOutput* output) {
    ASSERT(size);
    *size = {0, 0};
    ASSERT_MSG(text, "text");
    if (!text)
        return;
    MathRect local;
    FrameTextOutput own = {FRAME_TEXT_OUT_BOUNDS, &local, nullptr, nullptr, nullptr};
    if (output) {
        // Works on a copy, so the caller's flags and bounds pointer stay unchanged while its other
        // outputs are still filled through the copied pointers.
        own = *output;
        if (!(own.flags & FRAME_TEXT_OUT_BOUNDS)) {
            own.flags |= FRAME_TEXT_OUT_BOUNDS;
            own.bounds = &local;
        }
    }
    FrameTextLayoutModels(IFrameGetOrRoot(frameId)->textStyle, text, layout, &own, nullptr);
    const MathRect& bounds = *own.bounds;
    // Bounds from (10, 20) to (110, 36) give 100 x 16; if either extent is empty, both stay 0.
    if (bounds.x2 > bounds.x1 && bounds.y2 > bounds.y1)
        *size = {bounds.x2 - bounds.x1, bounds.y2 - bounds.y1};
}

void FrameSetTextLanguage(uint32_t language, uint32_t flags) {
    if (!(flags & FRAME_LANGUAGE_MESSAGE_ONLY)) {
        FrameFontSetLanguage(language);
        IFrameUiRescale();
    }
    FrameNonclientRedecodeTitles();
    // Published last, when the fonts and scale are already updated. Flags of 0x3 skip that update
    // but still send flag 1.
    FrameMsgTextLanguage data = {language, (flags & FRAME_LANGUAGE_FLAG) ? 1u : 0u};
    IFramePublish(FRAME_MSG_TEXT_LANGUAGE, &data, 0);
}
