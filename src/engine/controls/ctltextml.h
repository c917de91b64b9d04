// Markup text: the tag language of game texts (breaks, images, anchors, bold, colour, font,
// indentation, list items, underline, strike-through, literal runs) and the one walk that
// interprets it. The walk lays text runs and images out into a rectangle and hands each to
// callbacks; the markup text control draws, measures and builds its children through them.
// Faulty markup is logged (severity 2, "CtlTextMl::...") and skipped, never shown. The walk keeps
// module-wide state: interactive thread only, never nested.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grmaterial.h"

namespace CtlTextMl {

// Tag ids; pairs open as id | TAG_OPEN and close as id | TAG_CLOSE.
enum TagId : uint32_t {
    TAG_BR,
    TAG_BRX,
    TAG_IMG,
    TAG_P,
    TAG_QUOTE,
    TAG_A,
    TAG_B,
    TAG_C,
    TAG_FONT,
    TAG_INDENT,
    TAG_LI,
    TAG_U,
    TAG_S,
    TAG_UNKNOWN,
    TAGS
};
const uint32_t TAG_OPEN = 0x40000000;
const uint32_t TAG_CLOSE = 0xC0000000;

// Tag parameters by index (bit 1 << index in TagParams::specifiedParams).
enum TagParam : uint32_t {
    PARAM_HALIGN,
    PARAM_ART_SIZE,
    PARAM_CONSUME_V,
    PARAM_FILE_ID,
    PARAM_COLOR,
    PARAM_SIZE,
    PARAM_HOVER_COLOR,
    PARAM_TEXT_FLOW,
    PARAM_VIEW_POS,
    PARAM_VIEW_SIZE,
    PARAM_VALUE,
    PARAM_TEXT,
    TAG_PARAMS
};

const uint32_t HALIGN_CENTER = 1;
const uint32_t HALIGN_LEFT = 2;
const uint32_t HALIGN_RIGHT = 3;

const uint32_t TEXT_CHARS = 128;

struct TagParams {
    uint32_t specifiedParams;
    Vec2 artSize;
    uint32_t halign;
    uint32_t consumeV;
    uint32_t fileId;
    uint32_t textFlow;
    uint32_t color;
    Vec2 size;
    uint32_t hoverColor;
    Vec2 viewPos;
    Vec2 viewSize;
    uint32_t value;
    wchar_t text[TEXT_CHARS];

    bool Has(TagParam param) const { return (specifiedParams & (1u << param)) != 0; }
};

// Style flags.
const uint32_t STYLE_BOLD = 0x1;
const uint32_t STYLE_STRIKE = 0x80;
const uint32_t STYLE_UNDERLINE = 0x100;

const uint32_t NO_ANCHOR = 0xFFFFFFFF;

// The style a run is drawn in.
struct TextMlStyle {
    uint32_t anchorId;
    uint32_t anchorColor;
    uint32_t anchorButtonStyle;
    uint32_t anchorHoverColor;
    uint32_t textColor;
    uint32_t styleFlags;
    int32_t textStyle;  // FRAME_TEXT_STYLE_DEFAULT: the control's own
    uint32_t indentLevel;
    uint32_t inAnchor;
    wchar_t anchorText[TEXT_CHARS];
};

// Places as many of the `count` characters of `text` as fit, from `*offset` (relative to the
// area's upper left corner, y never above 0) wrapping within `area`; advances the offset, grows
// `*bounds` and answers how many it consumed (a final line feed among them).
typedef uint32_t (*SnippetProc)(const TextMlStyle& style, const MathRect& area, Vec2* offset, MathRect* bounds,
                                uint32_t count, const wchar_t* text, uintptr_t user);

// Places one image (also a list bullet) at `position` (lower left corner) of `size`; the view
// rectangle of its art.
typedef void (*ImageProc)(const TextMlStyle& style, HGrMaterial material, Vec2 position, Vec2 size, Vec2 artSize,
                          Vec2 viewPos, Vec2 viewSize, uintptr_t user);

// Walks `text` once: lays its runs and images out into `area` (y1 the top edge) in lines of
// `lineHeight` (the default style's), calling `snippet` for every text run and `image` (may be
// null: images are skipped) for every image; `bounds` (may be null) receives the union of all
// that was laid out. Images with a value come from `images` of `imageCount`.
void Markup(const TextMlStyle& baseStyle, float lineHeight, const MathRect& area, MathRect* bounds, const wchar_t* text,
            const HGrMaterial* images, uint32_t imageCount, ImageProc image, SnippetProc snippet, uintptr_t user);

// Places the image of the image tag at `tagText`: checks its parameters (logging what is wrong), takes its
// material from `images` (by value) or the archive (by fileId), ends the line when text stands on
// it, calls `image` and narrows `area` by the image (a centred one empties it). `bounds` receives
// the image's rectangle. Answers whether the image was placed.
bool MarkupTagImage(const wchar_t* tagText, const TagParams& params, const TextMlStyle& style, float lineHeight,
                    MathRect* area, Vec2* offset, MathRect* bounds, const HGrMaterial* images, uint32_t imageCount,
                    ImageProc image, uintptr_t user);

// Reads name=value parameters from `text` into `params` (emptied first) up to ">" or the end of
// the text; answers where it stopped.
const wchar_t* ConvertParamSeries(const wchar_t* text, TagParams* params);

// Reads an unsigned value ("#RRGGBB", "@colour", "$style", "0x" hex, decimal); answers the
// cursor after it, or null with 0xFFFFFFFF in `*value`. With `warn` a digit separator is logged.
const wchar_t* ConvertParamUnsigned(const wchar_t* text, uint32_t* value, bool warn);

// Reads "(a, b, ...)" of `dimensions` values; answers the cursor after ")" (or at ">" or the
// end), null on failure with the missing values 0.
const wchar_t* ConvertParamCoordinateFloat(const wchar_t* text, uint32_t dimensions, float* values);

// Logs one parser message at severity 2, the context cut after its first ">".
void LogMarkup(const wchar_t* format, ...);

// The context a message shows: `text` up to and including its first ">".
class CContext {
public:
    explicit CContext(const wchar_t* text);
    const wchar_t* Text() const { return m_text; }

private:
    wchar_t m_text[1024];
};

// A one-layer material of the texture file `filename` for markup images (null when the file gives
// none).
HGrMaterial ImageMaterialCreate(const wchar_t* filename, uint32_t texFlags);

}  // namespace CtlTextMl

// The list-item bullet of every markup text: the texture file (null: none), its art size, view
// position and view size (also the default bullet size) and an offset from its place.
void CtlTextMlSetBulletImage(const wchar_t* filename, Vec2 artSize, Vec2 viewPos, Vec2 viewSize, Vec2 offset);
