// The multi-line edit of ctleditint.h: lines laid out in the text rectangle, the shown range of
// lines kept by the scroll bar, the wheel and the keys that move by lines and pages, and the
// ranges each build stores for those moves.
//
// The stored ranges start exactly at the start of the line they name, so that a line holding only
// its newline can be stepped onto and shown first like any other.
#include <algorithm>

#include "engine/controls/ctl.h"
#include "engine/controls/ctleditint.h"
#include "engine/controls/ctlscroll.h"

namespace {

// Breaks the text into lines on each build, picks those that fit and shows them from the top of
// the text rectangle. Build also stores character ranges for the neighbouring lines and pages;
// keys, the wheel and the scroll bar work from these without a new layout, by setting m_displayed
// or m_cursor and asking for a redraw. The next Build snaps m_displayed to whole lines again. The
// ranges are thus as old as the last build and have to be clamped before they index the text. The
// y axis points up, so a line's y2 is its top.
const uint32_t NO_LINE = 0xFFFFFFFF;
// The text stops short of the scroll bar by this many font heights.
const float EDIT_SCROLL_GAP = 0.25f;

uint32_t End(const CtlEditLine& line) {
    return line.start + line.count;
}

// The first line whose end lies beyond `index`; the last line when none does.
uint32_t LineHolding(const TArray<CtlEditLine>& lines, uint32_t index) {
    for (uint32_t i = 0; i < lines.Count(); ++i) {
        if (End(lines[i]) > index)
            return i;
    }
    return lines.Count() ? lines.Count() - 1 : 0;
}

uint32_t LineStart(const TArray<CtlEditLine>& lines, uint32_t line, uint32_t count) {
    return line < lines.Count() ? lines[line].start : count;
}

// The height from the top of line `from` to the bottom of line `to`.
float EditSpan(const TArray<CtlEditLine>& lines, uint32_t from, uint32_t to) {
    // Measured box to box, so gaps between the lines count as well.
    return lines[from].box.y2 - lines[to].box.y1;
}

// A line's characters without the newline that ends it: where a cursor can stand on the line.
uint32_t Reach(const wchar_t* display, const CtlEditLine& line) {
    // "ab\n" has count 3 and reach 2: offset 3 would already be the start of the next line. The
    // count is tested first so that an empty line reads no character in front of itself.
    return line.count && display[End(line) - 1] == L'\n' ? line.count - 1 : line.count;
}

// `term` is the line after the last one taken, so it has to be greater than `from`.
CtlEditRange RangeOf(const TArray<CtlEditLine>& lines, uint32_t from, uint32_t term) {
    return {lines[from].start, End(lines[term - 1])};
}

// A stored range cut to a text of `count` characters: keys may change the text between builds.
CtlEditLine LineWithin(CtlEditRange range, uint32_t count) {
    // With 12 characters left, a stored [10, 14) becomes start 10, count 2, and a stored [20, 25)
    // becomes start 12, count 0.
    uint32_t start = std::min(range.min, count);
    return {start, std::min(std::max(range.max, start), count) - start, MathRect{0, 0, 0, 0}};
}

}  // namespace

void CtlEditMultiLine::ResetScroll() {
    m_displayed = m_lineUp = m_lineDown = m_pageUp = m_pageDown = m_cursorPage = {0, 0};
    m_cursorLine = m_lineBefore = m_lineAfter = {0, 0};
    m_goalX = 0;
    m_requestedLine = NO_LINE;
}

void CtlEditMultiLine::SetText(const wchar_t* text) {
    // The old ranges index the old text, so they go before it is replaced. Unlike the single-line
    // edit, the cursor starts at 0, which shows the top of a long text.
    ResetScroll();
    ReplaceText(text, 0);
}

void CtlEditMultiLine::Created() {
    CtlEditChildClasses classes = ChildClasses();
    // The scroll bar is created even when the style forbids it, because Build asserts that it
    // exists. Hidden, it takes no room in TextRect.
    uint32_t scroll = FrameCreate(m_frameId, 0, CTLEDIT_CHILD_SCROLL, classes.scrollProc, nullptr, nullptr);
    if (Style(CTL_EDIT_STYLE_NO_SCROLLBAR))
        FrameShow(scroll, false);
    FrameSetMouseFlags(m_frameId, FRAME_MOUSE_WHEEL, 0);
    FrameSetChildOffset(m_frameId, Vec2{0, 0});
}

MathRect CtlEditMultiLine::TextRect(float width, float height) const {
    MathRect rect = {MathMinF(IndicatorRoom(), width), 0, width, height};
    uint32_t scroll = FrameGetChild(m_frameId, CTLEDIT_CHILD_SCROLL);
    if (scroll && FrameIsShown(scroll)) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, scroll, Vec2{width, height});
        // With a width of 200, a bar of 16 and a font height of 12 the text ends at 200 - 16 - 3 =
        // 181. Both steps are clamped to x1, so a narrow frame gives an empty rectangle and not an
        // inverted one.
        rect.x2 = MathMaxF(rect.x1, width - size.x);
        rect.x2 = MathMaxF(rect.x1, rect.x2 - EDIT_SCROLL_GAP * FrameGetFontHeight(m_frameId));
    }
    return rect;
}

// Lines from the top of `rect` down; a text that is empty or ends in a newline gets the empty line
// the cursor stands on after it.
void CtlEditMultiLine::LayOut(const wchar_t* display, const MathRect& rect, TArray<CtlEditLine>* lines) const {
    TArray<FrameTextLine> laid;
    FrameTextOutput output = {FRAME_TEXT_OUT_LINES, nullptr, nullptr, &laid, nullptr};
    // The height is unbounded and the top lies at 0, so every line gets a box, with y running into
    // the negative. Build and HitTest shift the boxes to where the lines show.
    FrameTextLayout layout = {
        0xFFFFFFFF, MathRect{rect.x1, -CTLEDIT_UNBOUNDED, rect.x2, 0}, 0, FRAME_TEXT_STYLE_DEFAULT, 0, 0};
    FrameLayoutText(m_frameId, display, layout, &output);
    lines->SetCount(0);
    uint32_t consumed = 0;
    for (const FrameTextLine& line : laid) {
        lines->Add(CtlEditLine{uint32_t(line.start - display), line.consumed, line.box});
        consumed += line.consumed;
    }
    uint32_t count = uint32_t(StrLen(display));
    // "ab\n" is laid out as the single line [0, 3); this adds the line at 3 with count 0. If the
    // layout did not consume the whole text, no such line is added.
    if (consumed == count && (!count || display[count - 1] == L'\n')) {
        float height = FrameGetFontHeight(m_frameId);
        float top = lines->Count() ? lines->Top().box.y1 - 2 * FrameGetPixelSize() : 0;
        lines->Add(CtlEditLine{count, 0, MathRect{rect.x1, top - height, rect.x1, top}});
    }
}

void CtlEditMultiLine::StoreRanges(const TArray<CtlEditLine>& lines, uint32_t first, uint32_t term,
                                   uint32_t cursorLine, uint32_t count, float height) {
    uint32_t n = lines.Count();
    // Each range starts out as the shown one. Where there is no line or page to move to it stays
    // so, and Show then returns without a redraw.
    m_lineUp = m_lineDown = m_pageUp = m_pageDown = m_cursorPage = m_displayed;
    if (first > 0)
        m_lineUp = {lines[first - 1].start, m_displayed.max - lines[term - 1].count};
    if (term < n)
        m_lineDown = {first + 1 < n ? lines[first + 1].start : count, m_displayed.max + lines[term].count};
    if (first > 0) {
        // Steps back from the line above the shown ones for as long as the page fits. If not even
        // that one line fits, top still equals first, and the page begins one line up so that the
        // move always gets somewhere.
        uint32_t top = first;
        while (top > 0 && EditSpan(lines, top - 1, first - 1) <= height)
            --top;
        m_pageUp = {lines[top == first ? first - 1 : top].start, m_displayed.min};
    }
    if (term < n) {
        // The page down begins with the first line below the shown ones and takes at least that
        // line, however tall it is.
        uint32_t bottom = term + 1;
        while (bottom < n && EditSpan(lines, term, bottom) <= height)
            ++bottom;
        m_pageDown = RangeOf(lines, term, bottom);
    }
    uint32_t from = cursorLine;
    uint32_t to = cursorLine + 1;
    for (bool grew = true; grew;) {
        grew = false;
        if (from > 0 && EditSpan(lines, from - 1, to - 1) <= height) {
            --from;
            grew = true;
        }
        if (to < n && EditSpan(lines, from, to) <= height) {
            ++to;
            grew = true;
        }
    }
    m_cursorPage = RangeOf(lines, from, to);
    m_cursorLine = RangeOf(lines, cursorLine, cursorLine + 1);
    // On the first or last line the neighbour is the cursor's own line, so Up and Down find a
    // valid line there too.
    m_lineBefore = cursorLine > 0 ? RangeOf(lines, cursorLine - 1, cursorLine) : m_cursorLine;
    m_lineAfter = cursorLine + 1 < n ? RangeOf(lines, cursorLine + 1, cursorLine + 2) : m_cursorLine;
}

void CtlEditMultiLine::Build(const FrameMsgDraw& draw) {
    TArray<wchar_t> display;
    DisplayText(&display);
    const wchar_t* text = display.Ptr();
    uint32_t count = display.Count() - 1;
    CtlEditFocusIndices focus = FocusIndices(text);
    uint32_t scroll = FrameGetChild(m_frameId, CTLEDIT_CHILD_SCROLL);
    ASSERT_MSG(scroll, "scrollFrameId");
    MathRect rect = TextRect(draw.client.x2, draw.client.y2);
    // Kept for HitTest and the End key, which have to use the geometry the user sees.
    m_textRect = rect;
    float height = rect.y2 - rect.y1;
    TArray<CtlEditLine> lines;
    LayOut(text, rect, &lines);
    uint32_t n = lines.Count();

    uint32_t first = 0;
    uint32_t term = n;
    if (height >= EditSpan(lines, 0, n - 1)) {
        CtlScrollSetPageSize(scroll, n);
        CtlScrollSetRange(scroll, CtlScrollRange{0, int32_t(n) - 1});
        m_displayed = {0, count};
        m_requestedLine = NO_LINE;
        StoreRanges(lines, 0, n, LineHolding(lines, focus.cursor), count, height);
        m_lineUp = m_lineDown = m_pageUp = m_pageDown = m_cursorPage = m_displayed;
    } else {
        // The earliest first line from which the rest of the text still fits. With 10 lines and
        // room for 3 it is 7, and the scroll bar runs from 0 to 7, so its position is the number
        // of the first shown line.
        uint32_t maxFirst = n - 1;
        while (maxFirst > 0 && EditSpan(lines, maxFirst - 1, n - 1) <= height)
            --maxFirst;
        CtlScrollSetPageSize(scroll, 1);
        CtlScrollSetRange(scroll, CtlScrollRange{0, int32_t(maxFirst)});
        // A line number from the scroll bar goes before the stored range and is used once. It is
        // clamped because the text may have got shorter since the bar reported it.
        if (m_requestedLine != NO_LINE) {
            first = std::min(m_requestedLine, n - 1);
            m_requestedLine = NO_LINE;
        } else {
            // The view is remembered as a character, not a line number, so the same text stays on
            // top when a new width breaks the lines elsewhere.
            first = LineHolding(lines, m_displayed.min);
        }
        // Snaps to the start of a line; Show may have stored any offset, such as the bare cursor
        // from ShowCursor.
        m_displayed.min = std::min(LineStart(lines, first, count), count);
        if (m_displayed.min > lines[maxFirst].start) {
            first = maxFirst;
            m_displayed.min = lines[maxFirst].start;
        }
        CtlScrollSetPosition(scroll, int32_t(first));
        // One line is always shown, even if it is taller than the rectangle.
        term = first + 1;
        while (term < n && EditSpan(lines, first, term) <= height)
            ++term;
        m_displayed.max = End(lines[term - 1]);
        // With the cursor out of view the last shown line takes its place, so the stored line
        // ranges belong to what is on the screen.
        uint32_t cursorLine = LineHolding(lines, focus.cursor);
        StoreRanges(lines, first, term, cursorLine < first || cursorLine >= term ? term - 1 : cursorLine, count,
                    height);
    }
    if (!FrameIsValid(m_frameId))
        return;

    // The shown lines, moved to the top of the text rectangle.
    TArray<CtlEditLine> shown;
    // If the rectangle's top is at 100 and the first shown line was laid out with its top at -30,
    // every line moves up by 130.
    float shift = rect.y2 - lines[first].box.y2;
    for (uint32_t i = first; i < term; ++i) {
        CtlEditLine line = lines[i];
        line.box.y1 += shift;
        line.box.y2 += shift;
        shown.Add(line);
    }
    FrameTextRecord record = {
        text + m_displayed.min,
        {m_displayed.max - m_displayed.min, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, 0},
        nullptr,
        nullptr};
    FrameSendMessage(m_frameId, CTLEDIT_MSG_DRAW_TEXT, &record, nullptr);
    if (!FrameIsValid(m_frameId))
        return;
    if (focus.cursor != focus.selection) {
        CtlEditRange selected = {std::min(focus.cursor, focus.selection), std::max(focus.cursor, focus.selection)};
        DrawRangeOnLines(text, shown, selected, CTLEDIT_DRAW_SELECTION,
                         focus.blinkSelection ? CTLEDIT_LAYER_BLINK : CTLEDIT_LAYER_SELECTION);
    }
    const CtlEditLine& cursorLine = shown[LineHolding(shown, focus.cursor)];
    float cursorX = PrefixWidth(text + cursorLine.start, std::min(focus.cursor, End(cursorLine)) - cursorLine.start);
    bool caretShown = focus.showCaret && Shows(focus.cursor);
    if (caretShown) {
        float x = rect.x1 + cursorX;
        DrawBox(MathRect{x - 1, cursorLine.box.y1, x + 1, cursorLine.box.y2}, CTLEDIT_DRAW_CARET,
                FRAME_CONTENT_LAYER_CARET);
    }
    if (m_imeOpen) {
        float side = MathMaxF(FrameGetFontHeight(m_frameId), 16 * FrameGetPixelSize());
        float left = draw.window.x1;
        float top = draw.client.y2;
        DrawBox(MathRect{left, top - side, left + side, top}, CTLEDIT_DRAW_INDICATOR, CTLEDIT_LAYER_INDICATOR);
    }
    // With the caret out of view the input method's windows are anchored at the bottom of the text
    // rectangle.
    m_imeAnchor = {rect.x1 + cursorX, caretShown ? cursorLine.box.y2 - FrameGetFontHeight(m_frameId) : rect.y1};
    PlaceImeWindows();
    DrawMarksAndClauses(text, shown);
    // The key handlers only set the flag, since the cursor's x is known after the layout.
    // MoveVertically leaves it unset, so the column survives a pass through shorter lines.
    if (m_takeGoalX) {
        m_goalX = cursorX;
        m_takeGoalX = false;
    }
}

bool CtlEditMultiLine::HitTest(Vec2 point) {
    if (ShowsHint()) {
        m_cursor = 0;
        return true;
    }
    TArray<wchar_t> display;
    DisplayText(&display);
    TArray<CtlEditLine> lines;
    LayOut(display.Ptr(), m_textRect, &lines);
    uint32_t first = LineHolding(lines, m_displayed.min);
    float shift = m_textRect.y2 - lines[first].box.y2;
    uint32_t hit = first;
    // Goes down while the bottom of the line still lies above the point. With lines at 100 to 88
    // and 88 to 76, a point at y 80 passes the first and stops on the second. Points above or
    // below the shown lines hit the first or the last of them.
    while (hit + 1 < lines.Count() && lines[hit + 1].start < m_displayed.max && lines[hit].box.y1 + shift > point.y)
        ++hit;
    const CtlEditLine& line = lines[hit];
    const wchar_t* text = display.Ptr() + line.start;
    // Reach keeps a click to the right of the text in front of the newline, on the line that was
    // clicked.
    m_cursor = line.start + NearestBoundary(text, Reach(display.Ptr(), line), point.x - m_textRect.x1);
    m_takeGoalX = true;
    return true;
}

void CtlEditMultiLine::Show(CtlEditRange range) {
    if (range.min == m_displayed.min && range.max == m_displayed.max)
        return;
    // Only a request: Build uses the start to find the first line and computes the end anew.
    m_displayed = range;
    Redraw();
}

// The stored cursor page was made for the cursor of the last build; a cursor that jumped beyond it
// makes its own line the first shown one.
void CtlEditMultiLine::ShowCursor(CtlEditRange preferred) {
    // Tries the smallest scroll first, then the page around the last built cursor. The upper
    // bounds are inclusive because the cursor may stand at the end of the text.
    if (m_cursor >= preferred.min && m_cursor <= preferred.max)
        Show(preferred);
    else if (m_cursor >= m_cursorPage.min && m_cursor <= m_cursorPage.max)
        Show(m_cursorPage);
    else
        Show(CtlEditRange{m_cursor, m_cursor});
}

void CtlEditMultiLine::Moved(const FrameMsgKey& key) {
    if (!(key.modifiers & KEY_MOD_SHIFT))
        m_anchor = m_cursor;
    Redraw();
    if (HasImeFocus())
        SyncImeSelection();
}

void CtlEditMultiLine::MoveVertically(bool down, const FrameMsgKey& key) {
    // Up at the start of the text moves nothing, but Moved below still drops the selection unless
    // Shift is held.
    if (down || m_cursor != 0) {
        TArray<wchar_t> display;
        DisplayText(&display);
        CtlEditLine line = LineWithin(down ? m_lineAfter : m_lineBefore, display.Count() - 1);
        // Takes as many characters as fit into the goal x. Coming from column 10, a line of 3
        // characters puts the cursor at 3, and a longer line after it brings it back to about
        // column 10.
        m_cursor = line.start + FitCount(display.Ptr() + line.start, Reach(display.Ptr(), line), m_goalX);
    }
    if (!Shows(m_cursor))
        ShowCursor(down ? m_lineDown : m_lineUp);
    Moved(key);
}

void CtlEditMultiLine::KeyDown(const FrameMsgKey& key) {
    if (key.modifiers & KEY_MOD_ALT)
        return;
    bool ctrl = (key.modifiers & KEY_MOD_CTRL) != 0;
    switch (key.key) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
        Type(L'\n');
        // Type sends a changed notification, and its receiver may have destroyed the frame.
        if (!FrameIsValid(m_frameId))
            return;
        Notify(CTLEDIT_NOTIFY_ENTER);
        if (FrameIsValid(m_frameId))
            Redraw();
        return;
    case KEY_HOME:
    case KEY_END: {
        // The goal is the left edge or the full text width, so Up and Down after Home or End keep
        // to the line ends. With Ctrl the key goes on to SingleLineKey, which moves to the ends of
        // the whole text.
        m_goalX = key.key == KEY_HOME ? 0 : m_textRect.x2 - m_textRect.x1;
        if (ctrl)
            break;
        TArray<wchar_t> display;
        DisplayText(&display);
        // The display text need not have the length of m_text, so the smaller of the two keeps the
        // cursor inside the real text.
        CtlEditLine line = LineWithin(m_cursorLine, std::min(display.Count() - 1, Length()));
        m_cursor = key.key == KEY_HOME ? line.start : line.start + Reach(display.Ptr(), line);
        Moved(key);
        return;
    }
    case KEY_PAGE_DOWN:
    case KEY_PAGE_UP: {
        if (key.key == KEY_PAGE_UP && m_cursor == 0)
            return;
        CtlEditRange page = key.key == KEY_PAGE_DOWN ? m_pageDown : m_pageUp;
        Show(page);
        // The page was stored at the last build, so its start is clamped to the present text.
        m_cursor = std::min(page.min, Length());
        Moved(key);
        return;
    }
    case KEY_DOWN:
    case KEY_UP:
        MoveVertically(key.key == KEY_DOWN, key);
        return;
    default:
        break;
    }
    SingleLineKey(key);
    if (!FrameIsValid(m_frameId))
        return;
    // A cursor that ran out of view, for instance by typing past the last shown line, first tries
    // a scroll by one line. The goal x is taken anew only when the cursor is still in view.
    if (!Shows(m_cursor))
        ShowCursor(m_lineDown);
    else
        m_takeGoalX = true;
}

void CtlEditMultiLine::Wheel(const FrameMsgMouse& mouse) {
    // The button field carries the signed wheel movement; only its sign counts, one line per
    // message.
    Show(int32_t(mouse.button) < 0 ? m_lineDown : m_lineUp);
}

void CtlEditMultiLine::ChildNotify(const FrameNotifyRecord& record) {
    if (record.childCode != CTLEDIT_CHILD_SCROLL || record.childId != FrameGetChild(m_frameId, CTLEDIT_CHILD_SCROLL))
        return;
    switch (record.notifyId) {
    case CTLSCROLL_NOTIFY_STEP_FORWARD:
        Show(m_lineDown);
        break;
    case CTLSCROLL_NOTIFY_STEP_BACK:
        Show(m_lineUp);
        break;
    case CTLSCROLL_NOTIFY_PAGE_FORWARD:
        Show(m_pageDown);
        break;
    case CTLSCROLL_NOTIFY_PAGE_BACK:
        Show(m_pageUp);
        break;
    case CTLSCROLL_NOTIFY_POSITION:
        ASSERT_MSG(int32_t(record.value) >= 0, "0<=(int)msg.notifyData");
        if (int32_t(record.value) < 0)
            break;
        // Only the line number is noted; Build turns it into a character offset, since no lines
        // are laid out here.
        m_requestedLine = uint32_t(record.value);
        Redraw();
        break;
    default:
        break;
    }
}
