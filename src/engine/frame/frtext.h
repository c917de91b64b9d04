// Text of the frame toolkit: text styles (a font index, text flags and a colour), coded texts
// decoded for a frame and delivered to it as message 54, and the layout that breaks UTF-16 text
// into lines that fit a rectangle, following the Japanese and Chinese rules for characters that
// may not start or end a line, and turns each line into a text model. The interface start-up
// registers the styles; the controls lay their texts out. Interactive thread only.
#pragma once

#include <cstdint>
#include <source_location>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

// A frame's own text style, where a layout call takes a style.
const int32_t FRAME_TEXT_STYLE_DEFAULT = -1;

// Message 54: a text decoded for the frame by FrameDecodeText; data is a FrameMsgTextDecoded,
// whose text is valid only during the message.
const uint32_t FRAME_MSG_TEXT_DECODED = 54;

struct FrameMsgTextDecoded {
    uint32_t param;
    const wchar_t* text;
};

// Global message 64: the text language changed (FrameSetTextLanguage); data is a
// FrameMsgTextLanguage.
const uint32_t FRAME_MSG_TEXT_LANGUAGE = 64;

struct FrameMsgTextLanguage {
    uint32_t language;
    uint32_t flag;  // 1 when the caller passed FRAME_LANGUAGE_FLAG
};

// Flags of FrameSetTextLanguage: only the message, respectively the message's flag word 1.
const uint32_t FRAME_LANGUAGE_MESSAGE_ONLY = 0x1;
const uint32_t FRAME_LANGUAGE_FLAG = 0x2;

struct FrameTextStyle {
    uint32_t fontIndex;
    uint32_t flags;          // text flags added to every text of the style
    uint32_t color;          // ARGB, alpha never 0
    const wchar_t* markupTag;
};

// Layout flags.
const uint32_t FRAME_TEXT_CENTER = 0x01;      // each line centred horizontally
const uint32_t FRAME_TEXT_RIGHT = 0x02;       // each line aligned to x2
const uint32_t FRAME_TEXT_VCENTER = 0x04;     // the block centred vertically
const uint32_t FRAME_TEXT_BOTTOM = 0x08;      // the block aligned to the lower edge y1
const uint32_t FRAME_TEXT_ONE_LINE = 0x10;    // one line, no breaking

// What a layout call lays out: at most `limit` characters (the terminator ends it earlier) into
// `rect` (text starts at its upper edge y2), with the layout flags, a text style, text flags and
// an ARGB colour (alpha 0: the style's).
struct FrameTextLayout {
    uint32_t limit;
    MathRect rect;
    uint32_t layoutFlags;
    int32_t style;
    uint32_t textFlags;
    uint32_t color;
};

// One laid-out line.
struct FrameTextLine {
    const wchar_t* start;
    uint32_t drawn;     // characters drawn
    uint32_t consumed;  // characters used up, the swallowed space or line feed included
    MathRect box;
};

// Bits of FrameTextOutput::flags: which of its outputs the caller gave.
const uint32_t FRAME_TEXT_OUT_BOUNDS = 0x1;
const uint32_t FRAME_TEXT_OUT_CHARS = 0x2;
const uint32_t FRAME_TEXT_OUT_LINES = 0x4;
const uint32_t FRAME_TEXT_OUT_PEN = 0x8;

struct FrameTextOutput {
    uint32_t flags;
    MathRect* bounds;              // the union of the line boxes
    uint32_t* chars;               // characters consumed in all
    TArray<FrameTextLine>* lines;  // one record appended per line
    Vec2* pen;  // in: the first line's indent (x) and a height adjustment (y); out: where the text ended
};

// --- Styles ---

// Stores `style` (the table grows as needed); an alpha of 0 is the fatal assertion "color.a != 0".
void FrameTextStyleRegister(uint32_t style, uint32_t fontIndex, uint32_t flags, uint32_t color,
                            const wchar_t* markupTag);
// The first style whose markup tag equals `tag` without regard to case, or -1.
int32_t FrameTextStyleFind(const wchar_t* tag);
// The style, clamped to the last registered one, or the nearest defined one below it; the default
// style {font 0, no flags, white} when none is registered.
FrameTextStyle FrameTextStyleGet(int32_t style);

// The pixel height of the font of the frame's, respectively of a, text style (-1 is a fatal
// assertion and answers 0).
float FrameGetFontHeight(uint32_t frameId);
float FrameGetStyleFontHeight(int32_t style);

// --- Decoding ---

// Decodes `coded` for the frame, which receives message 54 with `param` and the text once it is
// ready (possibly during this call). A pending request of the same frame and parameter is cancelled.
// A missing string is reported as asked for by `caller`.
void FrameDecodeText(uint32_t frameId, const wchar_t* coded, uint32_t param,
                     const std::source_location& caller = std::source_location::current());

// --- Layout ---

// Lays `text` out with the frame's text style into the caller's output record, making no models.
void FrameLayoutText(uint32_t frameId, const wchar_t* text, const FrameTextLayout& layout, FrameTextOutput* output);

// The size of the text's bounds after layout (0 x 0 when empty); `output` may be null.
void FrameMeasureText(Vec2* size, uint32_t frameId, const wchar_t* text, const FrameTextLayout& layout,
                      FrameTextOutput* output);

// Lays the text out and appends one text model per line to `models` (the caller owns them); with
// `output` (may be null) also fills the record. At least one of the two must be given.
void FrameTextLayoutModels(int32_t frameStyle, const wchar_t* text, const FrameTextLayout& layout,
                           FrameTextOutput* output, TArray<HGrModel>* models);

// Sets the language of fonts and texts, applies the interface scale and lays every frame out
// again (FRAME_LANGUAGE_MESSAGE_ONLY skips this), then has every non-client title decoded again
// and publishes message 64.
void FrameSetTextLanguage(uint32_t language, uint32_t flags);
