// The markup walk of ctltextml.h: tags, the style they make, breaks, images and text runs.
#include "engine/controls/ctltextml.h"

#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "base/services/token.h"
#include "engine/frame/frame.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grtexture.h"

namespace CtlTextMl {

namespace {

// Lays out tagged text in one pass, cutting it into tags and text runs and handing runs and images
// to callbacks. CWalk::Run drives the pass: opening and closing tags edit a stack of open tags,
// from which the style is rebuilt before the walk goes on. The space left is m_area, whose y2 is
// the top edge and falls as lines end; m_offset is the pen measured from its upper left corner.
// Images that narrow the area are remembered until the text has passed them. Style, stack, token
// table and bullet are module-wide, so one walk must finish before another starts.
const uint32_t MARKUP_UNLIMITED = 0xFFFFFFFF;
const uint32_t FILE_TEXTURE_FLAGS = 0x30;
const uint32_t IMAGE_TEX_OP = 7;
const uint32_t BULLET_TEX_FLAGS = 0x12;
const uint32_t IMAGE_MATERIAL_FLAGS = 992;
// Strips the open and close bits, so both forms of a pair yield the same id.
const uint32_t TAG_ID_MASK = 0x3FFFFFFF;
const float IMAGE_GAP = 2;
const uint32_t HOVER_RAISE = 30;

// Longer tokens first: of tokens sharing their hashed start the first listed wins.
const TokenTableEntry s_tagTokens[] = {
    {L"<brx", int32_t(TAG_BRX)},
    {L"<br", int32_t(TAG_BR)},
    {L"<b", int32_t(TAG_B | TAG_OPEN)},
    {L"<img", int32_t(TAG_IMG)},
    {L"<indent", int32_t(TAG_INDENT | TAG_OPEN)},
    {L"<p", int32_t(TAG_P)},
    {L"<quote", int32_t(TAG_QUOTE)},
    {L"<a", int32_t(TAG_A | TAG_OPEN)},
    {L"<c", int32_t(TAG_C | TAG_OPEN)},
    {L"<font", int32_t(TAG_FONT | TAG_OPEN)},
    {L"<li", int32_t(TAG_LI | TAG_OPEN)},
    {L"<u", int32_t(TAG_U | TAG_OPEN)},
    {L"<s", int32_t(TAG_S | TAG_OPEN)},
    {L"</a", int32_t(TAG_A | TAG_CLOSE)},
    {L"</b", int32_t(TAG_B | TAG_CLOSE)},
    {L"</c", int32_t(TAG_C | TAG_CLOSE)},
    {L"</font", int32_t(TAG_FONT | TAG_CLOSE)},
    {L"</indent", int32_t(TAG_INDENT | TAG_CLOSE)},
    {L"</li", int32_t(TAG_LI | TAG_CLOSE)},
    {L"</u", int32_t(TAG_U | TAG_CLOSE)},
    {L"</s", int32_t(TAG_S | TAG_CLOSE)},
};

// Keeps a full copy of the parameters, because RebuildStyle applies the tag again at each later
// stack change.
struct StackEntry {
    uint32_t id;
    TagParams params;
};

// An image the text runs beside. With textFlow 0 its end gives no width back to the area.
struct FloatingImage {
    uint32_t textFlow;
    MathRect bounds;
    uint32_t halign;  // the side of the area it narrowed
};

struct Bullet {
    // Owned here: CtlTextMlSetBulletImage closes it before putting another in its place.
    HGrMaterial material = nullptr;
    Vec2 artSize = {0, 0};
    Vec2 viewPos = {0, 0};
    Vec2 viewSize = {0, 0};
    Vec2 offset = {0, 0};
};

// Module-wide: the walk never nests.
struct WalkGlobals {
    CTokenTable tags;
    TextMlStyle style;
    TArray<StackEntry> stack;
    Bullet bullet;
    WalkGlobals() { TokenTableInit(&tags, sizeof(s_tagTokens) / sizeof(s_tagTokens[0]), s_tagTokens); }
};

WalkGlobals& Globals() {
    // Built on first use, so the token table is filled before a walk can match against it.
    static WalkGlobals s_globals;
    return s_globals;
}

// All four edges at zero stand for "nothing laid out yet". A rectangle without width still counts
// as content when its y values differ, as the one from EndLine does.
bool IsEmpty(const MathRect& r) {
    return r.x1 == 0 && r.y1 == 0 && r.x2 == 0 && r.y2 == 0;
}

void Merge(MathRect* into, const MathRect& r) {
    // The first rectangle is taken as it is; a union with the all-zero one would stretch the
    // bounds to the origin.
    if (IsEmpty(*into)) {
        *into = r;
        return;
    }
    into->x1 = MathMinF(into->x1, r.x1);
    into->y1 = MathMinF(into->y1, r.y1);
    into->x2 = MathMaxF(into->x2, r.x2);
    into->y2 = MathMaxF(into->y2, r.y2);
}

// Lightens the three colour channels by HOVER_RAISE, each capped at 255, and keeps the top byte:
// 0xFFF01020 gives 0xFFFF2E3E, since 0xF0 + 30 passes 0xFF.
uint32_t Raise(uint32_t color) {
    uint32_t out = color & 0xFF000000;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        uint32_t channel = (color >> shift & 0xFF) + HOVER_RAISE;
        out |= (channel > 0xFF ? 0xFF : channel) << shift;
    }
    return out;
}

class CWalk {
public:
    CWalk(const TextMlStyle& baseStyle, float lineHeight, const MathRect& area, const HGrMaterial* images,
          uint32_t imageCount, ImageProc image, SnippetProc snippet, uintptr_t user)
        : m_base(baseStyle),
          m_defaultLineHeight(lineHeight),
          m_given(area),
          m_area(area),
          m_images(images),
          m_imageCount(imageCount),
          m_image(image),
          m_snippet(snippet),
          m_user(user),
          m_indentStep(3 * lineHeight) {}

    MathRect Run(const wchar_t* text);

private:
    TextMlStyle& Style() { return Globals().style; }
    float LineHeight() const;
    void RebuildStyle();
    void EndLine(float height, float advance, MathRect* stepBounds);
    const wchar_t* Tag(const wchar_t* text, MathRect* stepBounds);
    void OpenTag(uint32_t id, const TagParams& params, MathRect* stepBounds);
    void SingleTag(const wchar_t* tagText, uint32_t id, const TagParams& params, MathRect* stepBounds);
    void ImageTag(const wchar_t* tagText, const TagParams& params, MathRect* stepBounds);
    void PlaceBullet(const TagParams& params);
    const wchar_t* TextRun(const wchar_t* text, MathRect* stepBounds);
    bool UpdateFloats();

    // A reference, so the caller's style must outlive the walk.
    const TextMlStyle& m_base;
    float m_defaultLineHeight;
    // The area as the caller gave it; its y1 is the bottom that UpdateFloats goes back to.
    MathRect m_given;
    MathRect m_area;
    const HGrMaterial* m_images;
    uint32_t m_imageCount;
    ImageProc m_image;
    SnippetProc m_snippet;
    uintptr_t m_user;
    float m_indentStep;
    // Characters still to be taken as plain text, '<' included; 0 means tags are read.
    uint32_t m_literal = 0;
    Vec2 m_offset = {0, 0};
    TArray<FloatingImage> m_floats;
    // Set once a run has consumed something; from then on an image tag first moves below the
    // current line.
    bool m_placed = false;
    bool m_stop = false;
    // Set by tags and acted on by Run before the next step, so the style change and its
    // indentation happen in one place.
    bool m_stackChanged = false;
    float m_lineHeight = 0;
};

float CWalk::LineHeight() const {
    int32_t textStyle = Globals().style.textStyle;
    return textStyle != FRAME_TEXT_STYLE_DEFAULT ? FrameGetStyleFontHeight(textStyle) : m_defaultLineHeight;
}

void CWalk::RebuildStyle() {
    TextMlStyle& style = Style();
    // Starting over from the base style and replaying the open tags from the oldest to the newest
    // lets inner tags override outer ones, and lets a tag close out of order without disturbing
    // the others.
    style = m_base;
    for (const StackEntry& entry : Globals().stack) {
        const TagParams& params = entry.params;
        switch (entry.id) {
        case TAG_A:
            style.inAnchor = 1;
            style.anchorId = params.Has(PARAM_VALUE) ? params.value : NO_ANCHOR;
            if (params.Has(PARAM_COLOR)) {
                style.anchorColor = params.color;
                // The hover colour is derived first, so that an explicit one can replace it just
                // below.
                style.anchorHoverColor = Raise(params.color);
            }
            if (params.Has(PARAM_HOVER_COLOR))
                style.anchorHoverColor = params.hoverColor;
            StrCopy(style.anchorText, params.Has(PARAM_TEXT) ? params.text : L"", TEXT_CHARS);
            break;
        case TAG_B:
            style.styleFlags |= STYLE_BOLD;
            break;
        case TAG_C:
            style.textColor = params.Has(PARAM_VALUE) ? params.value : 0xFFFFFFFF;
            break;
        case TAG_FONT:
            style.textStyle = params.Has(PARAM_VALUE) ? int32_t(params.value) : FRAME_TEXT_STYLE_DEFAULT;
            break;
        case TAG_INDENT:
        case TAG_LI:
            ++style.indentLevel;
            break;
        case TAG_U:
            style.styleFlags |= STYLE_UNDERLINE;
            break;
        case TAG_S:
            style.styleFlags |= STYLE_STRIKE;
            break;
        default:
            break;
        }
    }
}

// The line ends: the area's top moves below it and the bounds grow by one advance.
void CWalk::EndLine(float height, float advance, MathRect* stepBounds) {
    // Taken before y2 changes, as the bounds describe the line being left.
    float top = m_area.y2 + m_offset.y;
    // m_offset.y is zero or negative and holds the lines already wrapped. With height 16 and
    // offset.y -18 the top falls by 34: one wrapped line and the line now ending.
    m_area.y2 -= height - m_offset.y;
    m_offset = {0, 0};
    Merge(stepBounds, MathRect{m_area.x1, top - advance, m_area.x1, top});
}

MathRect CWalk::Run(const wchar_t* text) {
    // The stack and style are module-wide and still hold what the previous walk left.
    Globals().stack.SetCount(0);
    Style() = m_base;
    MathRect bounds = {0, 0, 0, 0};
    m_lineHeight = LineHeight();
    while (*text && !m_stop) {
        if (m_stackChanged) {
            uint32_t oldIndent = Style().indentLevel;
            RebuildStyle();
            m_stackChanged = false;
            float lineHeight = LineHeight();
            MathRect lineBounds = {0, 0, 0, 0};
            // A font of another height can't share the line, so the current one is ended with its
            // old height.
            if (lineHeight != m_lineHeight)
                EndLine(m_lineHeight, m_lineHeight + 2, &lineBounds);
            m_lineHeight = lineHeight;
            if (!IsEmpty(lineBounds))
                Merge(&bounds, lineBounds);
            // Levels are unsigned, so they become floats before the subtraction: from 2 to 1 gives
            // -1 step, not a huge number. Shifting by the difference keeps the narrowing by images
            // in x1.
            float shift = (float(Style().indentLevel) - float(oldIndent)) * m_indentStep;
            m_area.x1 += shift;
        }
        MathRect stepBounds = {0, 0, 0, 0};
        if (*text == L'<' && !m_literal)
            text = Tag(text, &stepBounds);
        else
            text = TextRun(text, &stepBounds);
        if (!text)
            break;
        if (!IsEmpty(stepBounds))
            Merge(&bounds, stepBounds);
    }
    return bounds;
}

// Answers where the walk goes on, null when the text ended inside the tag.
const wchar_t* CWalk::Tag(const wchar_t* text, MathRect* stepBounds) {
    int32_t value = -1;
    const wchar_t* at = text;
    TagParams params = {};
    if (!TokenTableMatchPrefix(&Globals().tags, &at, &value)) {
        CContext context(text);
        LogMarkup(L"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"%s\".", context.Text());
        while (*at && *at != L'>')
            ++at;
        // This id carries neither the open nor the close bit, so it reaches SingleTag, which
        // ignores it.
        value = int32_t(TAG_UNKNOWN);
    } else {
        at = ConvertParamSeries(at, &params);
    }
    // A tag cut off by the end of the text ends the walk: there is no '>' to consume.
    if (!*at)
        return nullptr;
    ASSERT(L'>' == *at);
    ++at;
    uint32_t tag = uint32_t(value);
    uint32_t id = tag & TAG_ID_MASK;
    // Closing is tested first and against the full mask, because TAG_CLOSE contains the TAG_OPEN
    // bit.
    if ((tag & TAG_CLOSE) == TAG_CLOSE) {
        TArray<StackEntry>& stack = Globals().stack;
        // Removes the newest open tag of this id, even from under others; without a match the
        // stack stays as it is.
        for (uint32_t index = stack.Count(); index-- > 0;) {
            if (stack[index].id != id)
                continue;
            for (uint32_t move = index; move + 1 < stack.Count(); ++move)
                stack[move] = stack[move + 1];
            stack.SetCount(stack.Count() - 1);
            break;
        }
        m_stackChanged = true;
    } else if (tag & TAG_OPEN) {
        OpenTag(id, params, stepBounds);
    } else {
        SingleTag(text, id, params, stepBounds);
    }
    return at;
}

void CWalk::OpenTag(uint32_t id, const TagParams& params, MathRect* stepBounds) {
    if (id == TAG_LI) {
        // The item starts on a new line, and its bullet is placed while m_area still has the old
        // indentation.
        EndLine(m_lineHeight, m_lineHeight + 2, stepBounds);
        PlaceBullet(params);
    }
    StackEntry entry = {id, params};
    Globals().stack.Add(entry);
    m_stackChanged = true;
}

void CWalk::PlaceBullet(const TagParams& params) {
    const Bullet& bullet = Globals().bullet;
    if (!m_image)
        return;
    Vec2 size = params.Has(PARAM_SIZE) ? params.size : bullet.viewSize;
    // The item's own indentation isn't in m_area yet, so one step is added here. With x1 0, width
    // 8, line height 16 and no offset, x is 0 - 8 - 8 + 48 = 32; the bullet ends at 40, half a
    // line before the text at 48.
    Vec2 position = {m_area.x1 - size.x - 0.5f * m_defaultLineHeight + m_indentStep + bullet.offset.x,
                     m_area.y2 - size.y + bullet.offset.y};
    m_image(Style(), bullet.material, position, size, bullet.artSize, bullet.viewPos, bullet.viewSize, m_user);
}

void CWalk::SingleTag(const wchar_t* tagText, uint32_t id, const TagParams& params, MathRect* stepBounds) {
    switch (id) {
    case TAG_BR:
        EndLine(m_lineHeight, m_lineHeight + 2, stepBounds);
        break;
    case TAG_BRX:
        // For a line height of 16 the top falls by 24 and the bounds take 27.
        EndLine(FrameRoundToPixel(m_lineHeight * 1.5f), FrameRoundToPixel((m_lineHeight + 2) * 1.5f), stepBounds);
        break;
    case TAG_P:
        EndLine(m_lineHeight * 2, (m_lineHeight + 2) * 2, stepBounds);
        break;
    case TAG_QUOTE:
        m_literal = params.Has(PARAM_VALUE) ? params.value : MARKUP_UNLIMITED;
        break;
    case TAG_IMG:
        ImageTag(tagText, params, stepBounds);
        break;
    default:
        break;
    }
}

void CWalk::ImageTag(const wchar_t* tagText, const TagParams& params, MathRect* stepBounds) {
    if (!m_image)
        return;
    if (m_placed)
        m_area.y2 -= m_lineHeight - m_offset.y + IMAGE_GAP;
    m_offset = {0, 0};
    // Kept so that the sides and bottom can be restored if the image uses up the whole width or
    // height.
    MathRect before = m_area;
    MathRect imageBounds = {0, 0, 0, 0};
    if (!MarkupTagImage(tagText, params, Style(), m_lineHeight, &m_area, &m_offset, &imageBounds, m_images,
                        m_imageCount, m_image, m_user))
        return;
    Merge(stepBounds, imageBounds);
    // Nothing is left beside the image, so text goes on below it at the former width, and no float
    // is recorded.
    if (m_area.y2 <= m_area.y1 || m_area.x2 <= m_area.x1) {
        m_area = {before.x1, before.y1, before.x2, m_area.y2};
        return;
    }
    FloatingImage record = {params.Has(PARAM_TEXT_FLOW) ? params.textFlow : 1, imageBounds,
                            params.Has(PARAM_HALIGN) ? params.halign : HALIGN_LEFT};
    m_floats.Add(record);
}

// Answers whether an image ended.
bool CWalk::UpdateFloats() {
    bool removed = false;
    bool flowEnded = false;
    // Backwards, so that closing the gap after a removal skips no entry.
    for (uint32_t index = m_floats.Count(); index-- > 0;) {
        const FloatingImage record = m_floats[index];
        // The image reaches below the current bottom, so text still has lines beside it.
        if (record.bounds.y1 < m_area.y1)
            continue;
        if (record.textFlow) {
            m_offset.x = 0;
            float width = record.bounds.x2 - record.bounds.x1;
            if (record.halign == HALIGN_RIGHT)
                m_area.x2 += width;
            else
                m_area.x1 -= width;
            flowEnded = true;
        }
        for (uint32_t move = index; move + 1 < m_floats.Count(); ++move)
            m_floats[move] = m_floats[move + 1];
        m_floats.SetCount(m_floats.Count() - 1);
        removed = true;
    }
    if (removed) {
        // The bottom returns to the given one first, because the loop below can only raise it, up
        // to the highest lower edge among the images that remain.
        m_area.y1 = m_given.y1;
        if (flowEnded) {
            m_area.y2 -= m_lineHeight - m_offset.y + IMAGE_GAP;
            m_offset.y = 0;
        }
    }
    for (const FloatingImage& record : m_floats)
        m_area.y1 = MathMaxF(m_area.y1, record.bounds.y1);
    return removed;
}

const wchar_t* CWalk::TextRun(const wchar_t* text, MathRect* stepBounds) {
    uint32_t count = 0;
    if (m_literal) {
        size_t left = StrLen(text);
        count = left < m_literal ? uint32_t(left) : m_literal;
        // An unlimited count isn't reduced, so it lasts to the end of the text.
        if (m_literal != MARKUP_UNLIMITED)
            m_literal -= count;
    } else {
        while (text[count] && text[count] != L'<')
            ++count;
    }
    float advance = m_lineHeight + 2;
    MathRect area = m_area;
    float height = area.y2 - area.y1;
    // Rounds the height up to whole lines in the copy only: 40 with an advance of 18 becomes 54,
    // so the last line may hang over the bottom.
    if (height > 0 && advance > 0)
        area.y1 = area.y2 - std::ceil(height / advance) * advance;
    uint32_t consumed = m_snippet(Style(), area, &m_offset, stepBounds, count, text, m_user);
    ASSERT_MSG(consumed <= count, "outputSnippetCharCount <= idealSnippetCharCount");
    // Read before UpdateFloats, which may lower m_area.y1 to the given bottom and make a run
    // stopped by an image look like one at the end of the area.
    bool atBottom = m_area.y1 <= m_given.y1;
    bool imageEnded = false;
    if (m_area.y1 >= stepBounds->y1 + m_lineHeight || consumed < count)
        imageEnded = UpdateFloats();
    if (consumed) {
        m_placed = true;
        if (text[consumed - 1] == L'\n') {
            m_area.y2 -= m_lineHeight;
            m_offset.x = 0;
            stepBounds->y1 -= m_lineHeight;
        }
    }
    // Text beside an image goes on below it; otherwise what does not fit is cut off.
    if (consumed < count && (atBottom || (!consumed && !imageEnded)))
        m_stop = true;
    return text + consumed;
}

}  // namespace

void Markup(const TextMlStyle& baseStyle, float lineHeight, const MathRect& area, MathRect* bounds, const wchar_t* text,
            const HGrMaterial* images, uint32_t imageCount, ImageProc image, SnippetProc snippet, uintptr_t user) {
    ASSERT(text);
    ASSERT(snippet);
    CWalk walk(baseStyle, lineHeight, area, images, imageCount, image, snippet, user);
    MathRect laid = walk.Run(text);
    if (bounds)
        *bounds = laid;
}

HGrMaterial ImageMaterialCreate(const wchar_t* filename, uint32_t texFlags) {
    HGrTexture texture = GrTextureCreateFromFile(filename, FILE_TEXTURE_FLAGS);
    if (!texture)
        return nullptr;
    uint32_t texOp = IMAGE_TEX_OP;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, IMAGE_MATERIAL_FLAGS, 0);
    // The texture handle is closed whether or not the material was made; the material goes to the
    // caller, who has to close it.
    HandleClose(texture);
    return material;
}

}  // namespace CtlTextMl

void CtlTextMlSetBulletImage(const wchar_t* filename, Vec2 artSize, Vec2 viewPos, Vec2 viewSize, Vec2 offset) {
    CtlTextMl::Bullet& bullet = CtlTextMl::Globals().bullet;
    HandleCloseSafe(bullet.material);
    // Clears the closed handle, so that without a file the material is null. The sizes below are
    // still set, and list items still call the image callback.
    bullet = {};
    if (filename)
        bullet.material = CtlTextMl::ImageMaterialCreate(filename, CtlTextMl::BULLET_TEX_FLAGS);
    bullet.artSize = artSize;
    bullet.viewPos = viewPos;
    bullet.viewSize = viewSize;
    bullet.offset = offset;
}
