// The markup text control of ctltextmlctl.h. It answers no base query and passes nothing down.
#include "engine/controls/ctltextmlctl.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/pool.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlcodedtext.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctlint.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

// Shows decoded markup text in a frame and turns its anchors and images into child frames.
// CtlTextMlProc keeps one MlState per frame and passes messages after creation to MarkupOnMessage.
// Drawing, measuring, layout and anchor collection share MarkupWalk, which runs the markup parser
// over the decoded text and lets Snippet handle the text runs according to the mode. New text
// takes a longer path: it goes to the state's text member, returns as a decoded message, may be
// rewritten by the parent, and is then laid out. The functions at the end wrap these messages for
// callers.
const uint32_t ANCHOR_TEXT_CHUNK = 32;
const uint32_t ANCHOR_CHUNK = 64;
const uint32_t IMAGE_CHUNK = 64;
// MarkupOnChildNotify and AnchorText use the child codes to know what a child's user data holds,
// so a code and its user data must change together.
const uint32_t CODE_IMAGE = 0;
const uint32_t CODE_ANCHOR_IMAGE = 1;
const uint32_t CODE_ANCHOR = 2;
// Given only to images inside an anchor; BuildImage sets no mouse flags on other images.
const uint32_t ANCHOR_IMAGE_MOUSE = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;
const uint32_t ONE_LINE_FLAG = 16;

// The user data of an anchor frame.
struct AnchorParam {
    uint32_t anchorId;
    wchar_t text[CtlTextMl::TEXT_CHARS];
};

// Shared by all markup controls; blocks go back through ReleaseAnchors.
MemPool s_anchorPool = {nullptr, nullptr, 0};

// The state of one control, made on FRAME_MSG_CREATE and deleted on FRAME_MSG_DESTROY. The arrays
// hold raw allocations and handles, so they must be emptied through their release functions before
// their entries are dropped.
struct MlState {
    CCtlCodedText text;
    bool rewrite = false;
    uint32_t frameId = 0;
    // The style each walk hands to the parser to start from; the setter messages change it.
    CtlTextMl::TextMlStyle base = {};
    TArray<CtlTextMlAnchorText> anchorTexts{ANCHOR_TEXT_CHUNK};
    // Owns the blocks whose addresses the anchor frames keep as user data.
    TArray<AnchorParam*> anchors{ANCHOR_CHUNK};
    TArray<HGrMaterial> images{IMAGE_CHUNK};
};

// Drawing paints the text outside anchors, measuring only computes bounds, building creates the
// child frames, and collecting copies anchor texts without any layout.
enum WalkMode { WALK_DRAW, WALK_MEASURE, WALK_BUILD, WALK_COLLECT };

// Lives on the stack of MarkupWalk and reaches the callbacks as an integer, so it is valid only
// while that walk runs.
struct WalkUser {
    MlState* state;
    uint32_t style;  // the control frame's
    WalkMode mode;
};

// Resetting the count lets this run again, as on a text change followed by destruction, without
// closing a handle twice.
void ReleaseImages(MlState* state) {
    for (HGrMaterial material : state->images)
        HandleClose(material);
    state->images.SetCount(0);
}

void ClearAnchorTexts(MlState* state) {
    for (CtlTextMlAnchorText& entry : state->anchorTexts)
        MemFree(entry.text);
    state->anchorTexts.SetCount(0);
}

void ReleaseAnchors(MlState* state) {
    for (AnchorParam* anchor : state->anchors)
        MemPoolFree(&s_anchorPool, anchor);
    state->anchors.SetCount(0);
}

// Tells whether a text run is left out because anchors are hidden. Snippet handles collecting
// before it asks this, so hidden anchors still reach the anchor list.
bool Skipped(const WalkUser& walk, const CtlTextMl::TextMlStyle& style) {
    return style.inAnchor && (walk.style & CTLTEXTML_STYLE_HIDE_ANCHORS);
}

FrameTextLayout RunLayout(const WalkUser& walk, const CtlTextMl::TextMlStyle& style, const MathRect& area,
                          uint32_t count) {
    uint32_t layoutFlags = (walk.style & CTLTEXTML_STYLE_ONE_LINE) ? ONE_LINE_FLAG : 0;
    return {count, area, layoutFlags, style.textStyle, style.styleFlags, style.textColor};
}

// Widens the bounds to cover another rectangle, ignoring an inverted one.
void Grow(MathRect* bounds, const MathRect& r) {
    if (r.x2 < r.x1 || r.y2 < r.y1)
        return;
    // All zeros stand for "nothing yet". Adding {10,20,50,40} to that gives the same rectangle,
    // not {0,0,50,40}; adding {5,30,20,60} next gives {5,20,50,60}.
    if (bounds->x1 == 0 && bounds->y1 == 0 && bounds->x2 == 0 && bounds->y2 == 0) {
        *bounds = r;
        return;
    }
    *bounds = {MathMinF(bounds->x1, r.x1), MathMinF(bounds->y1, r.y1), MathMaxF(bounds->x2, r.x2),
               MathMaxF(bounds->y2, r.y2)};
}

// One anchor frame per line piece of an anchor run.
void BuildAnchors(const WalkUser& walk, const CtlTextMl::TextMlStyle& style, const TArray<FrameTextLine>& lines) {
    MlState* state = walk.state;
    uint32_t anchorStyle = (walk.style & CTLTEXTML_STYLE_ANCHOR_ON_PRESS) ? CTLTEXTBTN_STYLE_CLICK_ON_PRESS : 0;
    for (const FrameTextLine& line : lines) {
        // A line without drawn characters has nothing to click and gets no frame.
        if (!line.drawn)
            continue;
        uint32_t id = FrameCreate(state->frameId, anchorStyle, CODE_ANCHOR, CtlTextBtnProc, nullptr, nullptr);
        // Checked before the pool allocation, so a failed creation leaves no block without a
        // frame.
        if (!FrameIsValid(id))
            continue;
        // The block must outlive this call, because the frame keeps only its address. The anchor
        // text is therefore copied into it.
        AnchorParam* anchor = static_cast<AnchorParam*>(MemPoolAlloc(&s_anchorPool, sizeof(AnchorParam), __FILE__));
        anchor->anchorId = style.anchorId;
        StrCopy(anchor->text, style.anchorText, CtlTextMl::TEXT_CHARS);
        state->anchors.Add(anchor);
        FrameSetUserData(id, reinterpret_cast<uintptr_t>(anchor));
        // The piece is a slice of a longer run, so its length goes along with its start.
        CtlTextBtnSetText(id, line.start, line.drawn);
        FrameSendMessage(id, CTLTEXTBTN_MSG_SET_COLOR, const_cast<uint32_t*>(&style.anchorColor), nullptr);
        FrameSendMessage(id, CTLTEXTBTN_MSG_SET_HOVER_COLOR, const_cast<uint32_t*>(&style.anchorHoverColor), nullptr);
        CtlTextBtnSetTextFlags(id, style.anchorButtonStyle);
        // The box holds two corners while the frame takes a position and a size: {10,20,60,35}
        // becomes position {10,20} and size {50,15}.
        FrameSetRect(id, Vec2{line.box.x1, line.box.y1}, Vec2{line.box.x2 - line.box.x1, line.box.y2 - line.box.y1});
    }
}

// Copies one anchor run into the list, which owns the copy until ClearAnchorTexts. The run is
// bounded by its count, so a run of 5 characters takes 6 elements with the terminator. An anchor
// made of several runs yields several entries with the same id.
void Collect(MlState* state, const CtlTextMl::TextMlStyle& style, uint32_t count, const wchar_t* text) {
    wchar_t* copy = static_cast<wchar_t*>(MemAlloc((count + 1) * sizeof(wchar_t), 0, __FILE__, __LINE__));
    StrCopy(copy, text, count + 1);
    state->anchorTexts.Add(CtlTextMlAnchorText{style.anchorId, copy});
}

// The parser's callback for one text run. It returns the full count for runs it collects or skips,
// and otherwise the number of characters the layout reported. The offset is the pen, carried from
// one run to the next.
uint32_t Snippet(const CtlTextMl::TextMlStyle& style, const MathRect& area, Vec2* offset, MathRect* bounds,
                 uint32_t count, const wchar_t* text, uintptr_t user) {
    const WalkUser& walk = *reinterpret_cast<const WalkUser*>(user);
    if (walk.mode == WALK_COLLECT) {
        if (style.inAnchor)
            Collect(walk.state, style, count, text);
        return count;
    }
    // Leaves pen and bounds alone, so the text that follows closes up over the hidden anchor.
    if (Skipped(walk, style))
        return count;
    uint32_t chars = 0;
    MathRect laid = {0, 0, 0, 0};
    TArray<FrameTextLine> lines;
    FrameTextOutput output = {FRAME_TEXT_OUT_BOUNDS | FRAME_TEXT_OUT_CHARS | FRAME_TEXT_OUT_PEN, &laid, &chars, &lines,
                              offset};
    FrameTextLayout layout = RunLayout(walk, style, area, count);
    uint32_t frameId = walk.state->frameId;
    // Anchor text is not painted here because its child frames show it. It is still laid out, so
    // that the pen moves on and the text after the anchor lands in the right place.
    if (walk.mode == WALK_DRAW && !style.inAnchor) {
        FrameContentAddText(frameId, text, layout, &output, nullptr, FRAME_CONTENT_LAYER_TEXT);
    } else {
        // The line pieces are asked for only here, since BuildAnchors is their only reader.
        if (walk.mode == WALK_BUILD && style.inAnchor)
            output.flags |= FRAME_TEXT_OUT_LINES;
        FrameLayoutText(frameId, text, layout, &output);
        if (walk.mode == WALK_BUILD && style.inAnchor)
            BuildAnchors(walk, style, lines);
    }
    // Offsets go negative down the area, so this keeps the pen from rising above its top: -20
    // stays, 3 becomes 0.
    offset->y = MathMinF(offset->y, 0);
    // A run that placed no characters must not stretch the bounds.
    if (chars)
        Grow(bounds, laid);
    return chars;
}

// Stands in when drawing or measuring. MarkupTagImage reserves the room for the image itself, so
// text still flows around it, and no second child frame is made.
void NoImage(const CtlTextMl::TextMlStyle&, HGrMaterial, Vec2, Vec2, Vec2, Vec2, Vec2, uintptr_t) {}

// Creates the child frame for one image during a layout pass. If the frame cannot be made, the
// image is left out and the walk goes on.
void BuildImage(const CtlTextMl::TextMlStyle& style, HGrMaterial material, Vec2 position, Vec2 size, Vec2 artSize,
                Vec2 viewPos, Vec2 viewSize, uintptr_t user) {
    const WalkUser& walk = *reinterpret_cast<const WalkUser*>(user);
    uint32_t code = style.inAnchor ? CODE_ANCHOR_IMAGE : CODE_IMAGE;
    uint32_t id = FrameCreate(walk.state->frameId, 0, code, CtlImgProc, nullptr, nullptr);
    if (!FrameIsValid(id))
        return;
    if (style.inAnchor) {
        FrameSetMouseFlags(id, ANCHOR_IMAGE_MOUSE, 0);
        // An anchor image stores the plain id, whereas a text anchor stores a pointer to its
        // AnchorParam.
        FrameSetUserData(id, style.anchorId);
    }
    // Turns the view from artwork units into fractions of the texture. With artwork {128,64}, view
    // position {32,0} gives offset {0.25,0} and view size {64,32} gives {0.5,0.5}. An artwork
    // dimension of zero gives 0 instead of a division by zero.
    Vec2 texOffset = {artSize.x > 0 ? viewPos.x / artSize.x : 0, artSize.y > 0 ? viewPos.y / artSize.y : 0};
    Vec2 texSize = {artSize.x > 0 ? viewSize.x / artSize.x : 0, artSize.y > 0 ? viewSize.y / artSize.y : 0};
    CtlImgSetImage(id, material, size, texSize, texOffset);
    FrameSetRect(id, position, size);
}

// Runs the parser once over the decoded text in the given mode and returns the bounds. Without
// decoded text the callbacks are not called and the bounds are all zero.
MathRect MarkupWalk(MlState* state, uint32_t style, WalkMode mode, float width, float height) {
    MathRect bounds = {0, 0, 0, 0};
    const wchar_t* text = state->text.Shown();
    if (!text)
        return bounds;
    WalkUser walk = {state, style, mode};
    CtlTextMl::ImageProc image = mode == WALK_BUILD ? BuildImage : (mode == WALK_COLLECT ? nullptr : NoImage);
    CtlTextMl::Markup(state->base, FrameGetFontHeight(state->frameId), MathRect{0, 0, width, height}, &bounds, text,
                      state->images.Ptr(), state->images.Count(), image, Snippet, reinterpret_cast<uintptr_t>(&walk));
    return bounds;
}

// The layout pass rebuilds the child frames; the last call asks for a redraw of the text this
// frame paints itself.
void MarkupRelayout(uint32_t frameId) {
    FrameInvalidateLayout(frameId);
    FrameUpdateLayout(frameId);
    FrameInvalidate(frameId);
}

void MarkupSetText(MlState* state, const wchar_t* coded) {
    state->text.SetCoded(state->frameId, coded, 0);
}

// Takes in a finished decode: optional rewrite first, then storing, relayout and the
// notifications. The order matters, since the parent must be able to change the text before it is
// stored and laid out.
void MarkupOnDecoded(MlState* state, uint32_t style, const FrameMsgTextDecoded& decoded) {
    uint32_t frameId = state->frameId;
    if (state->rewrite) {
        TArray<wchar_t> rewritten;
        // The extra element is the terminator: "abc" is handed over as 4 elements.
        rewritten.AddRange(decoded.text, uint32_t(StrLen(decoded.text)) + 1);
        FrameNotify(frameId, CTLTEXTML_NOTIFY_REWRITE, 0, &rewritten);
        // The parent may destroy this frame while it handles the notification, and the state goes
        // with it, so nothing in the state may be touched before this test.
        if (!FrameIsValid(frameId))
            return;
        // The parent may have emptied the array or dropped the terminator, and OnDecoded receives
        // a bare pointer without a length.
        if (!rewritten.Count() || rewritten[rewritten.Count() - 1] != 0)
            rewritten.Add(0);
        state->text.OnDecoded(rewritten.Ptr());
    } else {
        state->text.OnDecoded(decoded.text);
    }
    MarkupRelayout(frameId);
    FrameNotify(frameId, CTLTEXTML_NOTIFY_DECODED, decoded.param, nullptr);
    // Tests validity again after the second notification, before the state is used.
    if (!FrameIsValid(frameId) || !FrameIsShown(frameId) || !(style & CTLTEXTML_STYLE_HIDE_ANCHORS))
        return;
    ClearAnchorTexts(state);
    // The large area has no effect on Snippet, which copies the runs without laying them out in
    // this mode.
    MarkupWalk(state, style, WALK_COLLECT, 100000, 100000);
    // Borrowed by the receiver: the list itself lives on this stack, and its strings stay with the
    // state until the next collection or destruction.
    CtlTextMlAnchorList list = {state->anchorTexts.Count() ? state->anchorTexts.Ptr() : nullptr,
                                state->anchorTexts.Count()};
    FrameNotify(frameId, CTLTEXTML_NOTIFY_ANCHORS, reinterpret_cast<uintptr_t>(&list), nullptr);
}

// Drops the old children before building new ones, otherwise each layout would add another set on
// top. Child ids therefore do not survive a layout.
void OnLayout(MlState* state, uint32_t style, const FrameMsgLayout& layout) {
    ReleaseAnchors(state);
    FrameDestroyChildren(state->frameId);
    MarkupWalk(state, style, WALK_BUILD, layout.clientWidth, layout.clientHeight);
}

// Reports a press on an anchor image or a click on a text anchor as the same notification with the
// anchor's id. Other child notifications stop here.
void MarkupOnChildNotify(MlState* state, const FrameNotifyRecord& record) {
    uint32_t anchorId = 0;
    if (record.childCode == CODE_ANCHOR_IMAGE && record.notifyId == CTLIMG_NOTIFY_PRESS)
        anchorId = uint32_t(FrameGetUserData(record.childId));
    else if (record.childCode == CODE_ANCHOR && record.notifyId == CTLTEXTBTN_NOTIFY_CLICK)
        anchorId = reinterpret_cast<const AnchorParam*>(FrameGetUserData(record.childId))->anchorId;
    else
        return;
    FrameNotify(state->frameId, CTLTEXTML_NOTIFY_ANCHOR, anchorId, reinterpret_cast<void*>(record.value2));
}

// Finds an anchor through its child frames, since a wrapped anchor has one frame per line piece.
// The parameter text is copied from the first match, while the visible text is joined from all
// matches. Pieces "abc" and "de" with room for 10 give "abcde", the second written at offset 3
// with room for 7.
void AnchorText(MlState* state, const CtlTextMlAnchorQuery& query, wchar_t* out, bool param) {
    ASSERT_MSG(out, "decodedText");
    if (!query.maxChars)
        return;
    // Terminated first, so an unknown anchor id yields an empty string.
    out[0] = 0;
    uint32_t length = 0;
    for (uint32_t child = FrameGetRelative(state->frameId, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(state->frameId, FRAME_REL_NEXT_SIBLING, child)) {
        // Must come before the cast below: an anchor image's user data is an id, not an address.
        if (FrameGetChildCode(child) != CODE_ANCHOR)
            continue;
        const AnchorParam* anchor = reinterpret_cast<const AnchorParam*>(FrameGetUserData(child));
        if (!anchor || anchor->anchorId != query.anchorId)
            continue;
        if (param) {
            StrCopy(out, anchor->text, query.maxChars);
            return;
        }
        // Stops once only the terminator fits.
        if (length + 1 >= query.maxChars)
            return;
        CtlTextBtnGetText(child, out + length, query.maxChars - length);
        length = uint32_t(StrLen(out));
    }
}

// Replaces the images, then the text. The new materials are in place before the text is handed
// over, because image tags refer to them by index.
void SetImages(MlState* state, const CtlTextMlTextImages& images) {
    ASSERT_MSG(images.codedText, "msg.codedText");
    ASSERT_MSG(!(images.imageCount && !images.imageFilenames), "!(msg.imageCount && !msg.imageFilenames)");
    ReleaseImages(state);
    for (uint32_t index = 0; index < images.imageCount; ++index) {
        const wchar_t* filename = images.imageFilenames[index];
        ASSERT(filename);
        HGrMaterial material = CtlTextMl::ImageMaterialCreate(filename, CTL_IMAGE_TEX_FLAGS);
        if (material)
            state->images.Add(material);
    }
    MarkupSetText(state, images.codedText);
}

// Base-style setters: a change relays the text out.
void SetBase(MlState* state, uint32_t* field, uint32_t value) {
    // An unchanged value returns early and saves rebuilding the child frames.
    if (*field == value)
        return;
    *field = value;
    MarkupRelayout(state->frameId);
}

// Replaces the array's contents and always terminates them, so the count is the length plus one
// and an empty text gives a single zero.
void CopyOut(TArray<wchar_t>* out, const wchar_t* text, size_t length) {
    out->SetCount(0);
    out->AddRange(text, uint32_t(length));
    out->Add(0);
}

void MarkupOnMessage(MlState* state, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        // Walks the text only when the text layer needs new content.
        if (draw.invalidLayers & CTL_TEXT_LAYER_BIT)
            MarkupWalk(state, hdr->style, WALK_DRAW, draw.client.x2, draw.client.y2);
        break;
    }
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        // Measuring goes through the same walk as layout but creates no frames, so it can run
        // without disturbing the children.
        MathRect bounds = MarkupWalk(state, hdr->style, WALK_MEASURE, measure->availWidth, measure->availHeight);
        ASSERT(MathRectIsValid(bounds));
        *measure->result = {bounds.x2 - bounds.x1, bounds.y2 - bounds.y1};
        break;
    }
    case FRAME_MSG_LAYOUT:
        OnLayout(state, hdr->style, *static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        MarkupOnChildNotify(state, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidateLayout(hdr->frameId);
        FrameUpdateLayout(hdr->frameId);
        break;
    case FRAME_MSG_TEXT_DECODED:
        MarkupOnDecoded(state, hdr->style, *static_cast<const FrameMsgTextDecoded*>(data));
        break;
    case FRAME_MSG_TEXT_LANGUAGE:
        state->text.Redecode(hdr->frameId, static_cast<const FrameMsgTextLanguage*>(data)->flag);
        break;
    case CTLTEXTML_MSG_REFRESH:
        // Without the rewrite flag a new decode would give the parent nothing to change, so the
        // message is ignored.
        if (state->rewrite && state->text.Shown())
            state->text.Redecode(hdr->frameId, 0);
        break;
    case CTLTEXTML_MSG_GET_ANCHOR_TEXT:
    case CTLTEXTML_MSG_GET_ANCHOR_PARAM_TEXT:
        AnchorText(state, *static_cast<const CtlTextMlAnchorQuery*>(data), static_cast<wchar_t*>(result),
                   hdr->msgId == CTLTEXTML_MSG_GET_ANCHOR_PARAM_TEXT);
        break;
    case CTLTEXTML_MSG_GET_DECODED_TEXT: {
        const wchar_t* shown = state->text.Shown();
        CopyOut(static_cast<TArray<wchar_t>*>(result), shown ? shown : L"", shown ? StrLen(shown) : 0);
        break;
    }
    case CTLTEXTML_MSG_GET_CODED_TEXT: {
        const wchar_t* coded = state->text.Stored();
        CopyOut(static_cast<TArray<wchar_t>*>(result), coded ? coded : L"", coded ? StrLen(coded) : 0);
        break;
    }
    case CTLTEXTML_MSG_SET_ANCHOR_COLOR:
        SetBase(state, &state->base.anchorColor, *static_cast<uint32_t*>(data));
        break;
    case CTLTEXTML_MSG_SET_ANCHOR_STYLE:
        // The value travels in the pointer itself and must not be dereferenced, unlike the
        // colours, which come by address.
        SetBase(state, &state->base.anchorButtonStyle, uint32_t(uintptr_t(data)));
        break;
    case CTLTEXTML_MSG_SET_ANCHOR_HOVER_COLOR:
        SetBase(state, &state->base.anchorHoverColor, *static_cast<uint32_t*>(data));
        break;
    case CTLTEXTML_MSG_SET_TEXT_COLOR:
        SetBase(state, &state->base.textColor, *static_cast<uint32_t*>(data));
        break;
    case CTLTEXTML_MSG_SET_REWRITE:
        state->rewrite = data != nullptr;
        break;
    case CTLTEXTML_MSG_SET_STYLE_FLAGS:
        SetBase(state, &state->base.styleFlags, uint32_t(uintptr_t(data)));
        break;
    case CTLTEXTML_MSG_SET_CODED_TEXT:
        // Plain text brings no images. Dropping the old ones makes an image index in the new text
        // fail with a log entry instead of showing a stale picture.
        ReleaseImages(state);
        MarkupSetText(state, static_cast<const wchar_t*>(data));
        break;
    case CTLTEXTML_MSG_SET_CODED_TEXT_IMAGES:
        SetImages(state, *static_cast<const CtlTextMlTextImages*>(data));
        break;
    default:
        break;
    }
}

}  // namespace

uint32_t CtlTextMlProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        MlState* state = MemNewObject<MlState>(__FILE__, __LINE__);
        *hdr->param = state;
        // Needed before the text is set below, because MarkupSetText passes this id on.
        state->frameId = hdr->frameId;
        state->base.anchorColor = 0xFF64BEEB;
        state->base.anchorButtonStyle = 0x100;
        state->base.anchorHoverColor = 0xFF78D2FF;
        state->base.textStyle = FRAME_TEXT_STYLE_DEFAULT;
        // A language message then makes MarkupOnMessage decode the stored text again.
        FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
        // The data points at the create parameter, which is itself the text pointer. With null the
        // control stays empty until a text is set.
        const wchar_t* coded = *static_cast<const wchar_t* const*>(data);
        if (coded)
            MarkupSetText(state, coded);
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        MlState* state = static_cast<MlState*>(*hdr->param);
        if (state) {
            ReleaseAnchors(state);
            ReleaseImages(state);
            ClearAnchorTexts(state);
            MemDeleteObject(state);
        }
        *hdr->param = nullptr;
        return 0;
    }
    default:
        break;
    }
    // Messages that arrive before creation or after destruction find no state and are ignored.
    if (hdr->frameId && hdr->param && *hdr->param)
        MarkupOnMessage(static_cast<MlState*>(*hdr->param), hdr, data, result);
    return 0;
}

void CtlTextMlRefresh(uint32_t frameId) {
    FrameSendMessage(frameId, CTLTEXTML_MSG_REFRESH, nullptr, nullptr);
}

void CtlTextMlGetAnchorText(uint32_t frameId, uint32_t anchorId, wchar_t* text, uint32_t maxChars) {
    ASSERT_MSG(text, "decodedText");
    CtlTextMlAnchorQuery query = {anchorId, maxChars};
    FrameSendMessage(frameId, CTLTEXTML_MSG_GET_ANCHOR_TEXT, &query, text);
}

// Differs from CtlTextMlGetAnchorText only in the message, which makes AnchorText copy the stored
// parameter of the first match.
void CtlTextMlGetAnchorParamText(uint32_t frameId, uint32_t anchorId, wchar_t* text, uint32_t maxChars) {
    ASSERT_MSG(text, "decodedText");
    CtlTextMlAnchorQuery query = {anchorId, maxChars};
    FrameSendMessage(frameId, CTLTEXTML_MSG_GET_ANCHOR_PARAM_TEXT, &query, text);
}

// The array's old contents are replaced, and its count includes the terminator.
void CtlTextMlGetDecodedText(uint32_t frameId, TArray<wchar_t>* decodedText) {
    ASSERT(decodedText);
    FrameSendMessage(frameId, CTLTEXTML_MSG_GET_DECODED_TEXT, nullptr, decodedText);
}

void CtlTextMlGetCodedText(uint32_t frameId, TArray<wchar_t>* codedText) {
    ASSERT(codedText);
    FrameSendMessage(frameId, CTLTEXTML_MSG_GET_CODED_TEXT, nullptr, codedText);
}

// The handler reads the colour during the call, so the address of the parameter is enough.
void CtlTextMlSetAnchorColor(uint32_t frameId, uint32_t color) {
    FrameSendMessage(frameId, CTLTEXTML_MSG_SET_ANCHOR_COLOR, &color, nullptr);
}

void CtlTextMlSetAnchorStyle(uint32_t frameId, uint32_t style) {
    FrameSendMessage(frameId, CTLTEXTML_MSG_SET_ANCHOR_STYLE, reinterpret_cast<void*>(uintptr_t(style)), nullptr);
}

void CtlTextMlSetAnchorHoverColor(uint32_t frameId, uint32_t color) {
    FrameSendMessage(frameId, CTLTEXTML_MSG_SET_ANCHOR_HOVER_COLOR, &color, nullptr);
}

void CtlTextMlSetTextColor(uint32_t frameId, uint32_t color) {
    FrameSendMessage(frameId, CTLTEXTML_MSG_SET_TEXT_COLOR, &color, nullptr);
}

void CtlTextMlSetStyleFlags(uint32_t frameId, uint32_t flags) {
    FrameSendMessage(frameId, CTLTEXTML_MSG_SET_STYLE_FLAGS, reinterpret_cast<void*>(uintptr_t(flags)), nullptr);
}

// False becomes a null pointer, which the handler reads as off.
void CtlTextMlSetRewrite(uint32_t frameId, bool rewrite) {
    FrameSendMessage(frameId, CTLTEXTML_MSG_SET_REWRITE, reinterpret_cast<void*>(uintptr_t(rewrite)), nullptr);
}

// Null is not accepted here, unlike for the create parameter. Images from an earlier call are
// released.
void CtlTextMlSetCodedText(uint32_t frameId, const wchar_t* codedText) {
    ASSERT(codedText);
    FrameSendMessage(frameId, CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(codedText), nullptr);
}

// The checks are in SetImages: the text must not be null, and the name array may be null only when
// the count is zero.
void CtlTextMlSetCodedTextImages(uint32_t frameId, const wchar_t* codedText, uint32_t imageCount,
                                 const wchar_t* const* imageFilenames) {
    CtlTextMlTextImages images = {codedText, imageCount, imageFilenames};
    FrameSendMessage(frameId, CTLTEXTML_MSG_SET_CODED_TEXT_IMAGES, &images, nullptr);
}
