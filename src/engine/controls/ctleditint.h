// Inside the edit control of ctledit.h: the single-line edit object, which keeps the text model,
// and the multi-line edit derived from it, which adds lines and vertical scrolling. CtlEditProc
// keeps one of them in its class slot. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/os/win32/osinput.h"
#include "base/rtl/array.h"
#include "engine/controls/ctlcodedtext.h"
#include "engine/controls/ctledit.h"
#include "engine/event/event.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

// A composition clause as the input method reports it.
struct CtlEditClause {
    uint32_t first;
    uint32_t end;
    uint32_t attribute;
};

// Toolkit message 29: the whole text with the composition in it.
struct CtlEditComposition {
    uint32_t cursor;
    uint32_t anchor;
    uint32_t unused;
    uint32_t composing;
    uint32_t blink;  // the composition shows as one selected block
    const wchar_t* text;
    uint32_t length;  // with the terminator
    const CtlEditClause* clauses;
    uint32_t clauseCount;
};

// Where the caret and the selection show in the display text.
struct CtlEditFocusIndices {
    uint32_t primary;
    uint32_t secondary;
    uint32_t cursor;
    uint32_t selection;
    bool blinkSelection;
    bool showCaret;
};

// A laid-out line of the display text: its characters [start, start + count) and its box.
struct CtlEditLine {
    uint32_t start;
    uint32_t count;
    MathRect box;
};

// A character range [min, max).
struct CtlEditRange {
    uint32_t min;
    uint32_t max;
};

// Draw layers of message 1 that the edit answers.
const uint32_t CTLEDIT_DRAW_BACKGROUND = 0;
const uint32_t CTLEDIT_DRAW_CARET = 1;
const uint32_t CTLEDIT_DRAW_MARK_BASE = 2;    // + mark
const uint32_t CTLEDIT_DRAW_CLAUSE_BASE = 5;  // + clause attribute
const uint32_t CTLEDIT_DRAW_INDICATOR = 12;
const uint32_t CTLEDIT_DRAW_SELECTION = 13;

// Content layers.
const uint32_t CTLEDIT_LAYER_MARKS = 4;
const uint32_t CTLEDIT_LAYER_BLINK = 7;
const uint32_t CTLEDIT_LAYER_SELECTION = 8;
const uint32_t CTLEDIT_LAYER_INDICATOR = 9;

// Input-method commands of the graphics device.
const uint32_t CTLEDIT_IME_OFF = 0;
const uint32_t CTLEDIT_IME_ON = 1;
const uint32_t CTLEDIT_IME_CLOSE_CANDIDATES = 2;
const uint32_t CTLEDIT_IME_CANCEL = 5;
const uint32_t CTLEDIT_IME_COMPLETE = 6;

const uint32_t CTLEDIT_DEFAULT_MAX_CHARS = 65535;
const float CTLEDIT_NOTICE_FADE_SECONDS = 0.15f;

// Widths at which text is measured without limit.
const float CTLEDIT_UNBOUNDED = 1e9f;

// Whitespace of the edit's rules: the characters 9 to 13 and 32.
inline bool CtlEditIsWhitespace(wchar_t c) {
    return (c >= 9 && c <= 13) || c == 32;
}

class CtlEdit {
public:
    explicit CtlEdit(uint32_t frameId);
    // Zeroes the text it held: a password typed here leaves no copy behind.
    virtual ~CtlEdit();
    CtlEdit(const CtlEdit&) = delete;
    CtlEdit& operator=(const CtlEdit&) = delete;

    // The virtual operations, in the order the class defines them.
    // Places the cursor at `point` (client coordinates); whether it did.
    virtual bool HitTest(Vec2 point);
    virtual void SetText(const wchar_t* text);
    virtual void Build(const FrameMsgDraw& draw);
    virtual void Created();
    virtual void KeyDown(const FrameMsgKey& key);
    virtual void ButtonDown(const FrameMsgMouse& mouse);
    virtual void Wheel(const FrameMsgMouse& mouse) { (void)mouse; }
    virtual void ChildNotify(const FrameNotifyRecord& record) { (void)record; }

    // --- The text model (ctledittext.cpp) ---
    uint32_t Style(uint32_t mask) const { return FrameTestStyles(m_frameId, mask); }
    uint32_t Length() const { return m_text.Count() - 1; }
    uint32_t SelectionMin() const { return m_cursor < m_anchor ? m_cursor : m_anchor; }
    uint32_t SelectionMax() const { return m_cursor < m_anchor ? m_anchor : m_cursor; }
    // Judges `c` between its kept left neighbour and its right neighbour; false rejects it.
    bool Filter(wchar_t* c, wchar_t left, wchar_t right) const;
    void Validate(bool whole, bool sync);
    uint32_t Room() const;
    void Type(wchar_t c);
    void DeleteSelection();
    // Cuts the text to `count` units (the terminator included), zeroing what it drops.
    void ShrinkText(uint32_t count);
    bool Copy();
    bool Paste();
    void ReplaceText(const wchar_t* text, uint32_t cursor);
    void SetMaxCharCount(uint32_t charCount);
    void SetSelection(const CtlEditSelection& selection);
    void SingleLineKey(const FrameMsgKey& key);
    uint32_t WordStartBefore(uint32_t index) const;
    uint32_t NextWordStart(uint32_t index) const;
    void MouseMove(const FrameMsgMouse& mouse);

    // --- The input method and the frame (ctledit.cpp) ---
    bool HasImeFocus() const;
    void CompleteComposition();
    void SyncImeSelection();
    void Redraw();
    void Notify(uint32_t notifyId);
    void ImeOff(bool notify);
    void ShowCapsNotice(bool show);
    void OnFocus(bool gained);
    void OnComposition(const CtlEditComposition& composition);
    CtlEditChildClasses ChildClasses();

    // --- Showing the text (ctleditdraw.cpp) ---
    bool ShowsHint() const;
    void DisplayText(TArray<wchar_t>* display) const;
    CtlEditFocusIndices FocusIndices(const wchar_t* display) const;
    float PrefixWidth(const wchar_t* text, uint32_t count) const;
    uint32_t FitCount(const wchar_t* text, uint32_t count, float width) const;
    uint32_t NearestBoundary(const wchar_t* text, uint32_t count, float x) const;
    Vec2 ClientSize() const;
    void DrawLayer(const FrameMsgDrawLayer& request) const;
    void DrawBox(const MathRect& rect, uint32_t drawLayer, uint32_t contentLayer) const;
    void DrawRangeOnLines(const wchar_t* display, const TArray<CtlEditLine>& lines, CtlEditRange range,
                          uint32_t drawLayer, uint32_t contentLayer) const;
    void DrawMarksAndClauses(const wchar_t* display, const TArray<CtlEditLine>& lines) const;
    void Measure(FrameMsgMeasure* measure) const;
    void Layout(const FrameMsgLayout& layout);
    void PlaceImeWindows();
    float IndicatorRoom() const;

    uint32_t m_frameId;
    uint32_t m_cursor = 0;
    uint32_t m_anchor = 0;
    TArray<CtlEditClause> m_clauses;
    bool m_composing = false;
    bool m_imeOn = false;
    bool m_blinkSelection = false;
    uint32_t m_imeOpen = 0;
    uint32_t m_imeLanguage = 0;
    Vec2 m_imeAnchor = {0, 0};
    float m_scroll = 0;
    uint32_t m_maxCharCount = CTLEDIT_DEFAULT_MAX_CHARS;
    bool m_readOnly = false;
    TArray<wchar_t> m_text;
    CCtlCodedText m_hint;
    TArray<uint32_t> m_marks;
    Vec2 m_press = {0, 0};
};

class CtlEditMultiLine : public CtlEdit {
public:
    explicit CtlEditMultiLine(uint32_t frameId) : CtlEdit(frameId) {}

    bool HitTest(Vec2 point) override;
    void SetText(const wchar_t* text) override;
    void Build(const FrameMsgDraw& draw) override;
    void Created() override;
    void KeyDown(const FrameMsgKey& key) override;
    void Wheel(const FrameMsgMouse& mouse) override;
    void ChildNotify(const FrameNotifyRecord& record) override;

    void ResetScroll();
    void LayOut(const wchar_t* display, const MathRect& rect, TArray<CtlEditLine>* lines) const;
    MathRect TextRect(float width, float height) const;
    void StoreRanges(const TArray<CtlEditLine>& lines, uint32_t first, uint32_t term, uint32_t cursorLine,
                     uint32_t count, float height);
    // The end of the shown range counts as shown only at the end of the text: elsewhere it is the
    // start of the next line.
    bool Shows(uint32_t index) const {
        return index >= m_displayed.min && (index < m_displayed.max || index == Length());
    }
    void Show(CtlEditRange range);
    void ShowCursor(CtlEditRange preferred);
    void MoveVertically(bool down, const FrameMsgKey& key);
    void Moved(const FrameMsgKey& key);

    CtlEditRange m_displayed = {0, 0};
    CtlEditRange m_lineUp = {0, 0};
    CtlEditRange m_lineDown = {0, 0};
    CtlEditRange m_pageUp = {0, 0};
    CtlEditRange m_pageDown = {0, 0};
    CtlEditRange m_cursorPage = {0, 0};
    CtlEditRange m_cursorLine = {0, 0};
    CtlEditRange m_lineBefore = {0, 0};
    CtlEditRange m_lineAfter = {0, 0};
    uint32_t m_requestedLine = 0xFFFFFFFF;
    float m_goalX = 0;
    bool m_takeGoalX = false;
    MathRect m_textRect = {0, 0, 0, 0};
};
