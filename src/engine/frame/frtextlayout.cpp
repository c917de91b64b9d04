// Line breaking and text layout of frtext.h.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/frame/frame.h"
#include "engine/frame/frfont.h"
#include "engine/frame/frtext.h"

namespace {

// Characters that may not start a line: closing marks, punctuation, small kana, the prolonged
// sound mark and their full-width and half-width forms.
const uint16_t NO_LINE_START[] = {
    0x0021, 0x0022, 0x0025, 0x0027, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D,
    0x00B0, 0x00B7, 0x2013, 0x2014, 0x2019, 0x201D, 0x2022, 0x2025, 0x2026, 0x2027, 0x2032, 0x2033,
    0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x301E, 0x3041, 0x3043, 0x3045,
    0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30FB, 0x30FC, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E,
    0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF64, 0xFF70, 0xFF9E, 0xFF9F, 0xFFE0,
};

// Characters that may not end a line: opening marks and currency signs.
const uint16_t NO_LINE_END[] = {
    0x0028, 0x005B, 0x005C, 0x007B, 0x00A5, 0x2018, 0x2019, 0x201C, 0x2035, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3014, 0x301D, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6,
};

// Text flags of which only one can take effect: the first set one in this order stays.
const uint32_t EXCLUSIVE_TEXT_FLAGS[] = {0x01, 0x08, 0x40, 0x10};

// A block this high is not counted in lines.
const float FRAME_TEXT_UNBOUNDED_HEIGHT = 4194303;
// Stands in for the computed line count in such a block, so text beyond 1000 lines is left out.
const uint32_t FRAME_TEXT_UNBOUNDED_LINES = 1000;

// Binary search: both tables must stay in ascending order, or lookups can miss entries.
template <size_t N>
bool InTable(const uint16_t (&table)[N], wchar_t c) {
    return std::binary_search(table, table + N, uint16_t(c));
}

// Counts the line feed, tab and other control characters as blanks too, but not the ideographic
// space U+3000.
bool IsBlank(wchar_t c) {
    return c <= 32;
}

bool IsWide(wchar_t c) {
    return (c >= 0x3000 && c <= 0x9FAF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFDC);
}

// Whether a line that starts at `start` may break before `pos`.
bool CanBreak(const wchar_t* text, uint32_t start, uint32_t pos) {
    wchar_t c = text[pos];
    // At the line's first character only a blank is a break. This keeps text[pos - 1] within the
    // line and lets a leading line feed make an empty line that still consumes one character.
    if (pos == start)
        return IsBlank(c);
    wchar_t before = text[pos - 1];
    // Two narrow characters never part; a break needs a blank at `pos` or a wide character on
    // either side.
    if (!IsBlank(c) && !IsWide(c) && !IsWide(before))
        return false;
    return !InTable(NO_LINE_START, c) && !InTable(NO_LINE_END, before);
}

struct Font {
    HGrFont font;
    float height;
    uint32_t flags;
};

// `start` is an offset into the whole text. `consumed` also counts blanks dropped at the break, so
// it can exceed `drawn`; `width` covers the drawn characters only.
struct Line {
    uint32_t start;
    uint32_t drawn;
    uint32_t consumed;
    float width;
};

// Fits one line starting at `start` with `left` characters left into `width` less `indent`.
Line FitLine(const wchar_t* text, uint32_t start, uint32_t left, float width, float indent, const Font& font,
             bool oneLine) {
    uint32_t fit = 0;
    float fitWidth = 0;
    GrFontMeasure(font.font, text + start, int32_t(left), width - indent, font.height, font.flags, &fit, &fitWidth);
    // Line feeds are not looked for here, so they stay among the drawn characters.
    if (oneLine)
        return {start, fit, fit, fitWidth};

    uint32_t end = start;
    while (end < start + fit && text[end] != L'\n')
        ++end;
    uint32_t next;
    // Everything left fits and holds no line feed, so no break is sought and trailing blanks stay
    // drawn.
    if (end - start == left) {
        next = end;
    } else {
        uint32_t pos = end;
        bool found = false;
        // Starts at the first character that is not taken, so a blank just past the edge can still
        // be the break: with "alpha beta" and five characters fitting, pos 5 is the space and the
        // next line starts at 6.
        for (;; --pos) {
            if (CanBreak(text, start, pos)) {
                found = true;
                break;
            }
            if (pos == start)
                break;
        }
        if (found) {
            // Swallows only the blank at the break itself. For "ab  \ncd" the break is at 4, so 5
            // characters are consumed, while the loop below trims the drawn end back to 2.
            next = IsBlank(text[pos]) ? pos + 1 : pos;
            end = pos;
            while (end > start && IsBlank(text[end - 1]))
                --end;
        } else if (indent > 0) {
            // The word moves whole to the next line, which has no indent.
            end = next = start;
        } else {
            // No break and no indent: the word is cut where the room ends, so ten characters with
            // four to a line give 4, 4 and 2.
            next = end;
        }
    }
    Line line = {start, fit, next - start, fitWidth};
    // The first measurement covered characters that are no longer drawn; right and centre
    // alignment need the width of the shortened run.
    if (end - start != fit) {
        GrFontMeasure(font.font, text + start, int32_t(end - start), width, font.height, font.flags, &line.drawn,
                      &line.width);
    }
    return line;
}

// Flags outside the table pass through. For example 0x58 becomes 0x08, because 0x08 comes before
// 0x40 and 0x10 in the table.
uint32_t ExclusiveFlags(uint32_t flags) {
    bool kept = false;
    for (uint32_t flag : EXCLUSIVE_TEXT_FLAGS) {
        if (!(flags & flag))
            continue;
        if (kept)
            flags &= ~flag;
        kept = true;
    }
    return flags;
}

}  // namespace

// Works in two passes, since bottom and centre placement need the line count: FitLine first splits
// the text, then each line is placed and reported. Either `output` or `models` may be null, but
// not both.
void FrameTextLayoutModels(int32_t frameStyle, const wchar_t* text, const FrameTextLayout& layout,
                           FrameTextOutput* output, TArray<HGrModel>* models) {
    ASSERT_MSG(output || models, "params || models");
    ASSERT(text);
    if (!text || (!output && !models))
        return;
    FrameTextStyle style = FrameTextStyleGet(layout.style == FRAME_TEXT_STYLE_DEFAULT ? frameStyle : layout.style);
    Font font = {nullptr, 0, 0};
    uint32_t fontFlags = 0;
    FrameFontGet(style.fontIndex, &font.font, &font.height, &fontFlags);
    ASSERT_MSG(font.height, "fontHeight");
    uint32_t color = (layout.color >> 24) ? layout.color : style.color;
    ASSERT_MSG(color >> 24, "color.a");
    if (!font.height) {
        HandleCloseSafe(font.font);
        return;
    }
    font.flags = ExclusiveFlags(layout.textFlags | style.flags | fontFlags);

    // Zero without an output, so the flag tests below also guard every use of `output`.
    const uint32_t outFlags = output ? output->flags : 0;
    Vec2* pen = (outFlags & FRAME_TEXT_OUT_PEN) ? output->pen : nullptr;
    MathRect rect = layout.rect;
    if (pen)
        rect.y2 = MathMaxF(rect.y1, rect.y2 + pen->y);
    bool inverted = rect.x2 < rect.x1 || rect.y2 < rect.y1;
    float blockWidth = inverted ? 0 : rect.x2 - rect.x1;
    float blockHeight = inverted ? 0 : rect.y2 - rect.y1;

    bool oneLine = (layout.layoutFlags & FRAME_TEXT_ONE_LINE) != 0;
    uint32_t capacity = 1;
    if (!oneLine) {
        // n lines take n * height + (n - 1) * 2, hence the added 2: a block 34 high with a 16 high
        // font gives 36 / 18 = 2. At least one line is tried, even in a block of no height.
        if (blockHeight > FRAME_TEXT_UNBOUNDED_HEIGHT)
            capacity = FRAME_TEXT_UNBOUNDED_LINES;
        else
            capacity = uint32_t(std::max(1, MathRoundToInt((blockHeight + 2) / (font.height + 2))));
    }

    // The line records live on the stack: the capacity bounds them.
    Line stackLines[64];
    // Declared outside the branch because `lines` may point into it until the function ends.
    TArray<Line> heapLines;
    Line* lines = stackLines;
    if (capacity > std::size(stackLines)) {
        heapLines.SetCount(capacity);
        lines = heapLines.Ptr();
    }
    uint32_t length = uint32_t(StrLen(text));
    uint32_t left = std::min(layout.limit, length);
    uint32_t count = 0;
    uint32_t consumed = 0;
    uint32_t cursor = 0;
    while (count < capacity && left) {
        // Only the first line is indented by the pen. If it consumes nothing, the loop goes on and
        // the next line gets the full width.
        float indent = (count == 0 && pen) ? pen->x : 0;
        Line line = FitLine(text, cursor, left, blockWidth, indent, font, oneLine);
        lines[count++] = line;
        // A line without indent that takes nothing can never be followed by one that does.
        if (!line.consumed && indent <= 0)
            break;
        cursor += line.consumed;
        consumed += line.consumed;
        left -= line.consumed;
    }
    // Includes swallowed blanks and line feeds, so "ab\ncd" laid out in full gives 5.
    if (outFlags & FRAME_TEXT_OUT_CHARS)
        *output->chars = consumed;

    float s = FrameGetPixelSize();
    float y0;
    if (layout.layoutFlags & FRAME_TEXT_BOTTOM)
        y0 = rect.y1 + float(count ? count - 1 : 0) * (font.height + 2);
    else if (layout.layoutFlags & FRAME_TEXT_VCENTER)
        y0 = 0.5f * ((font.height + 2) * float(count) - 2) + 0.5f * (rect.y1 + rect.y2) - font.height;
    else
        y0 = rect.y2 - font.height;
    y0 = MathMinF(y0, rect.y2);

    // Starts inside out so that the first line's box sets the edges.
    MathRect bounds = {rect.x2, rect.y2, rect.x1, rect.y1};
    for (uint32_t i = 0; i < count; ++i) {
        const Line& line = lines[i];
        float x;
        if (layout.layoutFlags & FRAME_TEXT_RIGHT)
            x = rect.x2 - line.width;
        else if (layout.layoutFlags & FRAME_TEXT_CENTER)
            x = 0.5f * (rect.x1 + rect.x2) - 0.5f * line.width;
        else
            x = rect.x1;
        // Taken before the pen shifts the line, so the bounds include the indent.
        float boundsLeft = x;
        if (i == 0 && pen)
            x += (layout.layoutFlags & FRAME_TEXT_CENTER) ? pen->x / 2 : pen->x;
        float y = y0 - float(i) * (font.height + 2 * s);
        // Snapped before the box is made, so the box, the clip and the model share the same
        // whole-pixel position.
        x = MathRound(x / s) * s;
        y = MathRound(y / s) * s;
        MathRect box = {x, y, x + line.width, y + font.height};
        bounds.x1 = MathMinF(bounds.x1, (i == 0 && pen) ? MathRound(boundsLeft / s) * s : box.x1);
        bounds.y1 = MathMinF(bounds.y1, box.y1);
        bounds.x2 = MathMaxF(bounds.x2, box.x2);
        bounds.y2 = MathMaxF(bounds.y2, box.y2);
        if (outFlags & FRAME_TEXT_OUT_LINES)
            output->lines->Add(FrameTextLine{text + line.start, line.drawn, line.consumed, box});
        // Empty lines are reported above but get no model. The caller closes the handles added to
        // `models`.
        if (models && line.drawn) {
            const float position[3] = {x, y, 0};
            const float clip[4] = {box.x1, box.y1, box.x2, box.y2};
            HGrModel model = GrFontBuildModel(font.font, text + line.start, int32_t(line.drawn), font.height, position,
                                              clip, &color, font.flags);
            if (model)
                models->Add(model);
        }
        // Leaves the pen at the end of the last line, relative to the rectangle's left edge, so
        // that a following text can continue there. This must come after the first line has used
        // the incoming pen->x.
        if (pen) {
            if (i > 0)
                pen->y -= font.height + 2 * s;
            pen->x = x + line.width - rect.x1;
        }
    }
    if (outFlags & FRAME_TEXT_OUT_BOUNDS)
        *output->bounds = bounds;
    HandleCloseSafe(font.font);
}
