// How the edit control (ctleditint.h) shows its text: the display text, the focus indices, the
// single-line build with its sideways scrolling, the hit test, the boxes it draws, the measure and
// the placing of its notice and input-method windows.
#include <algorithm>

#include "engine/controls/ctl.h"
#include "engine/controls/ctleditint.h"

namespace {

// The single-line edit scrolls sideways in steps of this many units.
const float SCROLL_STEP = 80;
// In font heights: with a font height of 16, the text starts 19.2 units in while the indicator
// shows.
const float INDICATOR_ROOM = 1.2f;
// In screen pixels, so Build multiplies it by the pixel size before comparing it with the font
// height.
const float INDICATOR_MIN_PIXELS = 16;
const float NOTICE_MEASURE_WIDTH = 200;
// Kept between the notice's right edge and the edit's left edge.
const float NOTICE_GAP = 16;
// The highest clause attribute whose draw layer the edit defines.
const uint32_t CLAUSE_ATTRIBUTE_LAST = CTLEDIT_DRAW_SELECTION - CTLEDIT_DRAW_CLAUSE_BASE;

// FocusIndices spans from the first such clause to the last, so the two attributes count as one
// group there.
bool IsTargetClause(const CtlEditClause& clause) {
    return clause.attribute == 1 || clause.attribute == 3;
}

// The smallest whole multiple of the scroll step that is at least `amount`.
float ScrollSteps(float amount) {
    // 10 gives 80, 80 stays 80 and 90 gives 160.
    return MathCeil(amount / SCROLL_STEP) * SCROLL_STEP;
}

// A layer without a case gives 0, which DrawLayer takes as nothing to draw, so a new layer stays
// invisible until it has a case here.
uint32_t DrawLayerColor(uint32_t drawLayer, bool focused, bool readOnly) {
    switch (drawLayer) {
    case CTLEDIT_DRAW_BACKGROUND:
        return focused && !readOnly ? 0xFF555555 : 0xFF464646;
    case CTLEDIT_DRAW_CARET:
        return 0xFFF0F0F0;
    case 3:
    case 9:
        return 0x80FA3232;
    case 5:
        return 0x80C8C832;
    case 6:
        return 0xFF64C864;
    case 7:
        return 0x8064C864;
    case 8:
        return 0xFF32C8C8;
    case 10:
        return 0x4032C8C8;
    case 11:
        return 0x40C8C832;
    case CTLEDIT_DRAW_SELECTION:
        return 0x60A096DC;
    default:
        return 0;
    }
}

}  // namespace

// A running composition hides the hint even while the text itself is empty.
bool CtlEdit::ShowsHint() const {
    return !Length() && !m_composing && m_hint.Shown();
}

// Callers take Count() - 1 as the number of characters, so each branch has to leave a terminating
// zero in the array.
void CtlEdit::DisplayText(TArray<wchar_t>* display) const {
    display->SetCount(0);
    if (ShowsHint()) {
        const wchar_t* hint = m_hint.Shown();
        display->AddRange(hint, uint32_t(StrLen(hint)) + 1);
    } else if (Style(CTL_EDIT_STYLE_PASSWORD)) {
        // One asterisk per character keeps the cursor, anchor and mark indices valid against the
        // display text.
        display->SetCount(Length() + 1);
        for (uint32_t i = 0; i < Length(); ++i)
            (*display)[i] = L'*';
        (*display)[Length()] = 0;
    } else {
        display->AddRange(m_text.Ptr(), m_text.Count());
    }
}

// Picks the indices Build works with: cursor and selection bound the highlighted box, and cursor
// also places the caret, while primary and secondary are the two spots the scrolling tries to keep
// in view.
CtlEditFocusIndices CtlEdit::FocusIndices(const wchar_t* display) const {
    CtlEditFocusIndices focus = {m_cursor, m_cursor, m_cursor, m_anchor, false, !m_readOnly && m_cursor == m_anchor};
    if (!m_composing) {
        if (!Length() && ShowsHint() && FrameGetFocus() == m_frameId) {
            // The whole hint is highlighted, 0 to 9 for "Your name", but both scroll spots stay at
            // 0 so that a long hint shows its beginning.
            focus.primary = focus.secondary = 0;
            focus.cursor = uint32_t(StrLen(display));
            focus.selection = 0;
        }
        return focus;
    }
    // The blinking range runs from the anchor to the cursor without a caret, and Build puts its
    // box on a content layer of its own.
    if (m_blinkSelection) {
        focus = {m_anchor, m_cursor, m_anchor, m_cursor, true, false};
        return focus;
    }
    // Clauses 0-2, 2-4 and 4-6 with attributes 2, 1 and 3 give cursor 2 and selection 6. Without a
    // target clause the edit's own cursor and anchor stay in place.
    for (const CtlEditClause& clause : m_clauses) {
        if (IsTargetClause(clause)) {
            focus.cursor = clause.first;
            break;
        }
    }
    for (uint32_t i = m_clauses.Count(); i-- > 0;) {
        if (IsTargetClause(m_clauses[i])) {
            focus.selection = m_clauses[i].end;
            break;
        }
    }
    focus.primary = focus.cursor;
    focus.secondary = focus.selection;
    return focus;
}

// Measures on one line of unbounded width, so the result is an offset from the start of the text
// that neither scrolling nor the client width affects.
float CtlEdit::PrefixWidth(const wchar_t* text, uint32_t count) const {
    if (!count)
        return 0;
    FrameTextLayout layout = {count,
                              MathRect{0, 0, CTLEDIT_UNBOUNDED, FrameGetFontHeight(m_frameId)},
                              FRAME_TEXT_ONE_LINE,
                              FRAME_TEXT_STYLE_DEFAULT,
                              0,
                              0};
    Vec2 size = {0, 0};
    FrameMeasureText(&size, m_frameId, text, layout, nullptr);
    return size.x;
}

uint32_t CtlEdit::FitCount(const wchar_t* text, uint32_t count, float width) const {
    FrameTextLayout layout = {count,
                              MathRect{0, 0, width, FrameGetFontHeight(m_frameId)},
                              FRAME_TEXT_ONE_LINE,
                              FRAME_TEXT_STYLE_DEFAULT,
                              0,
                              0};
    uint32_t chars = 0;
    FrameTextOutput output = {FRAME_TEXT_OUT_CHARS, nullptr, &chars, nullptr, nullptr};
    FrameLayoutText(m_frameId, text, layout, &output);
    // The result serves as an index into the text, so it must not exceed count.
    return std::min(chars, count);
}

// x counts from the start of the text, not from the client edge. With boundaries at 16 and 24, x =
// 21 gives the right one (5 > 3); a tie at 20 stays with the left one.
uint32_t CtlEdit::NearestBoundary(const wchar_t* text, uint32_t count, float x) const {
    uint32_t fit = FitCount(text, count, x);
    // This also keeps fit + 1 below within the text.
    if (fit >= count)
        return fit;
    float before = PrefixWidth(text, fit);
    float after = PrefixWidth(text, fit + 1);
    return x - before > after - x ? fit + 1 : fit;
}

Vec2 CtlEdit::ClientSize() const {
    Vec2 size = {0, 0};
    FrameGetRects(m_frameId, nullptr, &size, nullptr, nullptr);
    MathRect margins = FrameGetNonClientMargins(m_frameId);
    return {MathMaxF(0, size.x - margins.x1 - margins.x2), MathMaxF(0, size.y - margins.y1 - margins.y2)};
}

float CtlEdit::IndicatorRoom() const {
    return m_imeOpen ? INDICATOR_ROOM * FrameGetFontHeight(m_frameId) : 0;
}

void CtlEdit::DrawLayer(const FrameMsgDrawLayer& request) const {
    // Mark 0 means unmarked and DrawMarksAndClauses skips it, so no box of the edit asks for the
    // base layer itself.
    ASSERT_MSG(request.value1 != CTLEDIT_DRAW_MARK_BASE, "drawLayer != 2");
    uint32_t color = DrawLayerColor(request.value1, FrameHasFocus(m_frameId), m_readOnly);
    MathRect rect = request.rect;
    // The inset turns a background less than 2 units wide or high inside out, and the test below
    // then drops it.
    if (request.value1 == CTLEDIT_DRAW_BACKGROUND)
        rect = {rect.x1 + 1, rect.y1 + 1, rect.x2 - 1, rect.y2 - 1};
    if (!color || rect.x2 < rect.x1 || rect.y2 < rect.y1)
        return;
    CtlContentAddSolid(m_frameId, rect, color, request.layer, request.outModel);
}

void CtlEdit::DrawBox(const MathRect& rect, uint32_t drawLayer, uint32_t contentLayer) const {
    FrameDraw(m_frameId, drawLayer, 0, rect, contentLayer, nullptr);
}

// Draws one box for each line that the half-open range touches. For a line of characters 4 to 8,
// the range 2 to 6 starts at the line's left edge and ends after two characters; a range reaching
// 8 or more takes the line's own right edge.
void CtlEdit::DrawRangeOnLines(const wchar_t* display, const TArray<CtlEditLine>& lines, CtlEditRange range,
                               uint32_t drawLayer, uint32_t contentLayer) const {
    for (const CtlEditLine& line : lines) {
        uint32_t end = line.start + line.count;
        if (range.max <= line.start || range.min >= end)
            continue;
        const wchar_t* text = display + line.start;
        float x1 = range.min > line.start ? line.box.x1 + PrefixWidth(text, range.min - line.start) : line.box.x1;
        float x2 = range.max < end ? line.box.x1 + PrefixWidth(text, range.max - line.start) : line.box.x2;
        DrawBox(MathRect{x1, line.box.y1, x2, line.box.y2}, drawLayer, contentLayer);
    }
}

void CtlEdit::DrawMarksAndClauses(const wchar_t* display, const TArray<CtlEditLine>& lines) const {
    // The marks may outnumber the displayed characters, so the shorter of the two bounds the runs.
    uint32_t count = std::min(m_marks.Count(), uint32_t(StrLen(display)));
    for (uint32_t start = 0; start < count;) {
        // Equal neighbours share one box: marks 0 0 3 3 1 give a box for 2 to 4 and another for 4
        // to 5.
        uint32_t end = start + 1;
        while (end < count && m_marks[end] == m_marks[start])
            ++end;
        if (m_marks[start] > 0)
            DrawRangeOnLines(display, lines, {start, end}, CTLEDIT_DRAW_MARK_BASE + m_marks[start],
                             CTLEDIT_LAYER_MARKS);
        start = end;
    }
    for (const CtlEditClause& clause : m_clauses) {
        // A higher attribute would land on a layer number beyond the selection's.
        if (clause.first < clause.end && clause.attribute <= CLAUSE_ATTRIBUTE_LAST)
            DrawRangeOnLines(display, lines, {clause.first, clause.end}, CTLEDIT_DRAW_CLAUSE_BASE + clause.attribute,
                             CTLEDIT_LAYER_MARKS);
    }
}

// Settles the scroll offset first, because the text, the boxes, the input-method anchor and the
// marks are all placed by it.
void CtlEdit::Build(const FrameMsgDraw& draw) {
    TArray<wchar_t> display;
    DisplayText(&display);
    const wchar_t* text = display.Ptr();
    uint32_t count = display.Count() - 1;
    CtlEditFocusIndices focus = FocusIndices(text);
    float room = IndicatorRoom();
    float width = draw.client.x2;
    float height = draw.client.y2;

    TArray<FrameTextLine> measured;
    FrameTextOutput output = {FRAME_TEXT_OUT_LINES, nullptr, nullptr, &measured, nullptr};
    FrameTextLayout whole = {
        0xFFFFFFFF, MathRect{0, 0, CTLEDIT_UNBOUNDED, height}, FRAME_TEXT_ONE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, 0};
    Vec2 size = {0, 0};
    FrameMeasureText(&size, m_frameId, text, whole, &output);
    float textWidth = size.x;
    float xp = PrefixWidth(text, focus.primary);
    float xs = PrefixWidth(text, focus.secondary);
    float xc = PrefixWidth(text, focus.cursor);
    float xe = PrefixWidth(text, focus.selection);

    // The offset is the x at which the text starts in the client area: negative once scrolled, and
    // at most the indicator's room.
    float o = m_scroll;
    if (width - room > textWidth) {
        o = room;
    } else {
        // The primary spot comes last and so wins when both don't fit. A spot 90 past the right
        // edge moves the text left by 160, two whole steps.
        for (float x : {xs, xp}) {
            if (o + x - width > 0)
                o -= ScrollSteps(o + x - width);
            else if (room - (o + x) > 0)
                o += ScrollSteps(room - (o + x));
        }
        // Stops the text's end from leaving a gap at the right: a text of 230 in a width of 200
        // goes no further than -30, even though a step would give -80.
        o = MathMinF(MathMaxF(o, width - textWidth), room);
    }
    // The next build starts from this offset, and HitTest uses it to turn a mouse position into a
    // text position.
    m_scroll = o;

    FrameTextRecord record = {
        text, {count, MathRect{o, 0, width, height}, FRAME_TEXT_ONE_LINE | FRAME_TEXT_VCENTER, FRAME_TEXT_STYLE_DEFAULT,
               0, 0},
        nullptr, nullptr};
    FrameSendMessage(m_frameId, CTLEDIT_MSG_DRAW_TEXT, &record, nullptr);
    // The handler of the message above may destroy the edit, after which no member may be touched.
    if (!FrameIsValid(m_frameId))
        return;
    // The cursor may lie on either side of the selection index, hence the minimum and maximum; the
    // box is then cut to the client area.
    if (focus.cursor != focus.selection) {
        MathRect box = {MathMaxF(0, o + MathMinF(xc, xe)), 0, MathMinF(width, o + MathMaxF(xc, xe)), height};
        DrawBox(box, CTLEDIT_DRAW_SELECTION, focus.blinkSelection ? CTLEDIT_LAYER_BLINK : CTLEDIT_LAYER_SELECTION);
    }
    if (focus.showCaret) {
        float p = FrameGetPixelSize();
        // Two pixels wide, centred on the boundary. At the client's left edge it would be half
        // outside, so -p to p becomes 0 to 2p.
        MathRect box = {o + xc - p, 0, o + xc + p, height};
        if (box.x1 < draw.client.x1) {
            box.x1 += p;
            box.x2 += p;
        } else if (box.x2 > draw.client.x2) {
            box.x1 -= p;
            box.x2 -= p;
        }
        DrawBox(box, CTLEDIT_DRAW_CARET, FRAME_CONTENT_LAYER_CARET);
    }
    if (m_imeOpen) {
        float side = MathMaxF(FrameGetFontHeight(m_frameId), INDICATOR_MIN_PIXELS * FrameGetPixelSize());
        float left = draw.window.x1;
        float middle = height / 2;
        DrawBox(MathRect{left + 1, middle - side / 2, left + 1 + side, middle + side / 2}, CTLEDIT_DRAW_INDICATOR,
                CTLEDIT_LAYER_INDICATOR);
    }
    // Has to be set before the windows are placed; Layout places them again later from the same
    // stored anchor.
    m_imeAnchor = {o + xc, 0};
    PlaceImeWindows();

    TArray<CtlEditLine> lines;
    for (const FrameTextLine& line : measured) {
        // The lines were measured from x = 0, so they need the scroll offset to match the drawn
        // text.
        MathRect box = {line.box.x1 + o, line.box.y1, line.box.x2 + o, line.box.y2};
        lines.Add(CtlEditLine{uint32_t(line.start - text), line.consumed, box});
    }
    DrawMarksAndClauses(text, lines);
}

// Relies on the offset of the last build, so a press before any build is judged against an older
// scroll position.
bool CtlEdit::HitTest(Vec2 point) {
    if (ShowsHint()) {
        // Positions within the hint mean nothing to the empty text, so 0 is the one valid cursor.
        m_cursor = 0;
        return true;
    }
    TArray<wchar_t> display;
    DisplayText(&display);
    uint32_t count = display.Count() - 1;
    float x = point.x - m_scroll;
    if (x <= 0)
        m_cursor = 0;
    else if (point.x > ClientSize().x)
        m_cursor = count;
    else
        m_cursor = NearestBoundary(display.Ptr(), count, x);
    return true;
}

void CtlEdit::Measure(FrameMsgMeasure* measure) const {
    TArray<wchar_t> display;
    DisplayText(&display);
    // Only the terminator is there: an empty edit asks for a square of one font height instead of
    // vanishing.
    if (display.Count() <= 1) {
        float height = FrameGetFontHeight(m_frameId);
        *measure->result = {height, height};
        return;
    }
    // An available size of 0 or less counts as no limit.
    float width = measure->availWidth > 0 ? measure->availWidth : CTLEDIT_UNBOUNDED;
    float height = measure->availHeight > 0 ? measure->availHeight : CTLEDIT_UNBOUNDED;
    FrameTextLayout layout = {
        0xFFFFFFFF, MathRect{0, 0, width, height}, FRAME_TEXT_ONE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, 0};
    FrameMeasureText(measure->result, m_frameId, display.Ptr(), layout, nullptr);
}

// The toolkit has no layout rules: the multi-line edit's scroll bar is placed here, along the
// right edge of the client area, as wide as it measures.
void CtlEdit::Layout(const FrameMsgLayout& layout) {
    if (uint32_t notice = FrameGetChild(m_frameId, CTLEDIT_CHILD_CAPS_NOTICE)) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, notice, Vec2{NOTICE_MEASURE_WIDTH, 0});
        // The notice sits outside the window, its upper edge level with the window's lower one: a
        // notice 100 wide starts 116 left of the window.
        FrameSetRect(notice, Vec2{layout.window.x1 - size.x - NOTICE_GAP, layout.window.y1 - size.y}, size);
    }
    // Only a multi-line edit has a scroll bar; derived classes may give code 0 to a child of theirs.
    uint32_t scroll = FrameGetChild(m_frameId, CTLEDIT_CHILD_SCROLL);
    if (scroll && FrameTestStyles(m_frameId, CTL_EDIT_STYLE_MULTILINE)) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, scroll, Vec2{layout.clientWidth, layout.clientHeight});
        FrameSetRect(scroll, Vec2{layout.clientWidth - size.x, 0}, Vec2{size.x, layout.clientHeight});
    }
    PlaceImeWindows();
}

void CtlEdit::PlaceImeWindows() {
    Vec2 client = ClientSize();
    // The reading window starts at the cursor, and the candidate window is offered the place right
    // after it.
    float running = m_imeAnchor.x;
    for (uint32_t code : {CTLEDIT_CHILD_READING, CTLEDIT_CHILD_CANDIDATES}) {
        uint32_t window = FrameGetChild(m_frameId, code);
        if (!window)
            continue;
        Vec2 size = {0, 0};
        FrameMeasure(&size, window, Vec2{0, 0});
        // The right edge is kept inside first and the left edge last, so a window wider than the
        // client starts at 0.
        float x = MathMaxF(0, MathMinF(running, client.x - size.x));
        FrameSetRect(window, Vec2{x, m_imeAnchor.y - size.y}, size);
        running += size.x;
    }
    // Only the focused edit reports its rectangle to the system; otherwise several edits would
    // overwrite each other's.
    if (!FrameHasFocus(m_frameId) || !Style(CTL_EDIT_STYLE_ENABLE_IME))
        return;
    Vec2 position = {0, 0};
    Vec2 size = {0, 0};
    FrameGetRects(m_frameId, &position, &size, nullptr, nullptr);
    Vec2 a = {0, 0};
    Vec2 b = {0, 0};
    FrameConvertPoint(&a, m_frameId, Vec2{m_imeAnchor.x, position.y + size.y}, 0);
    FrameConvertPoint(&b, m_frameId, Vec2{position.x + size.x, m_imeAnchor.y}, 0);
    float p = FrameGetPixelSize();
    float rootHeight = FrameGetRootSize().y;
    // Subtracting from the root height turns the toolkit's upward y into the system's downward
    // one, and dividing by the pixel size turns units into pixels.
    OsInputSetEditRect(int32_t(a.x / p), int32_t((rootHeight - a.y) / p), int32_t(b.x / p),
                       int32_t((rootHeight - b.y) / p + 0.5f));
}
