// The text model of the edit control (ctleditint.h): the character filter, validation after a
// change, typing, deletion, the clipboard, the single-line keys and the mouse.
#include <algorithm>

#include "base/os/win32/osclipboard.h"
#include "base/rtl/str.h"
#include "base/services/strchar.h"
#include "engine/controls/ctleditint.h"

namespace {

// Any of these styles makes the filter judge characters beyond control characters and case.
const uint32_t JUDGING_STYLES = CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_NO_NEWLINE |
                                CTL_EDIT_STYLE_NO_WHITESPACE | CTL_EDIT_STYLE_NUMERIC;
// Both bits together are a rule of their own: the first letter of each word upper case, the others
// lower case.
const uint32_t CASE_STYLES = CTL_EDIT_STYLE_LOWER_CASE | CTL_EDIT_STYLE_UPPER_CASE;
// Multi-word spacing and case depend on the neighbours, so any change refilters the whole text.
const uint32_t REFILTER_STYLES = CTL_EDIT_STYLE_MULTIWORD | CASE_STYLES;
// Below this squared distance from the press a move of the held button is no drag.
const float DRAG_MIN_DISTANCE_SQUARED = 1.1920929e-7f;

// Folds only A to Z; letters outside that range, accented ones included, pass unchanged.
wchar_t ToLower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
}

wchar_t ToUpper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
}

}  // namespace

bool CtlEdit::Filter(wchar_t* c, wchar_t left, wchar_t right) const {
    uint32_t style = Style(0xFFFFFFFF);
    bool multiLine = (style & CTL_EDIT_STYLE_MULTILINE) != 0;
    // This comes before the judging, so a tab counts as a space below. In a single-line edit a
    // newline becomes a space too, and the newline style then has nothing left to reject.
    if ((*c < 32 || *c == 127) && !(multiLine && *c == L'\n'))
        *c = L' ';
    switch (style & CASE_STYLES) {
    case CTL_EDIT_STYLE_LOWER_CASE:
        *c = ToLower(*c);
        break;
    case CTL_EDIT_STYLE_UPPER_CASE:
        *c = ToUpper(*c);
        break;
    // "hello WORLD" becomes "Hello World"; `left` is the neighbour already kept, so dropped
    // characters do not count.
    case CASE_STYLES:
        *c = (left == 0 || CtlEditIsWhitespace(left)) ? ToUpper(*c) : ToLower(*c);
        break;
    default:
        break;
    }
    if (!(style & JUDGING_STYLES))
        return true;
    if ((style & CTL_EDIT_STYLE_NO_NEWLINE) && *c == L'\n')
        return false;
    bool whitespace = CtlEditIsWhitespace(*c);
    if ((style & CTL_EDIT_STYLE_NO_WHITESPACE) && whitespace)
        return false;
    if ((style & CTL_EDIT_STYLE_MULTIWORD) && whitespace) {
        // Of " a  b" the leading space goes for want of a left neighbour and the first inner one
        // because a space follows, which leaves "a b". The terminator is not whitespace, so one
        // trailing space may stay while the next word is typed.
        if (left == 0 || CtlEditIsWhitespace(left) || CtlEditIsWhitespace(right))
            return false;
        *c = L' ';
        return true;
    }
    // Whitespace accepted by the multi-word rule has already returned. With both styles set a
    // character needs to pass only one of the two tests below.
    if (!(style & (CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_NUMERIC)))
        return true;
    if ((style & CTL_EDIT_STYLE_NUMERIC) && *c >= L'0' && *c <= L'9')
        return true;
    return (style & CTL_EDIT_STYLE_ALPHA) && StrCharIsLetter(*c);
}

void CtlEdit::Validate(bool whole, bool sync) {
    bool changed = false;
    // A running composition is not filtered; the text is judged by a later call, once it is
    // complete.
    if ((whole || Style(REFILTER_STYLES)) && !m_composing) {
        uint32_t length = Length();
        uint32_t kept = 0;
        wchar_t left = 0;
        // Compacts in place: `kept` never passes `at`, so no unread character is overwritten. The
        // right neighbour is the raw next character, or the terminator at the end.
        for (uint32_t at = 0; at < length; ++at) {
            wchar_t c = m_text[at];
            if (Filter(&c, left, m_text[at + 1])) {
                m_text[kept++] = c;
                left = c;
                continue;
            }
            // Each character dropped in front of the cursor pulls it back by one. For "12ab" with
            // the cursor at 4 in a numeric edit, dropping "a" gives 3 and dropping "b" gives 2,
            // the end of "12".
            if (m_cursor > kept)
                --m_cursor;
            if (m_anchor > kept)
                --m_anchor;
        }
        m_text[kept] = 0;
        ShrinkText(kept + 1);
        changed = true;
    }
    // The limit counts the terminator: with a limit of 5, "abcdef" is cut to "abcd". The selected
    // part of a running composition is left out of the count.
    uint32_t counted = m_text.Count() - (m_composing ? SelectionMax() - SelectionMin() : 0);
    if (m_maxCharCount < counted) {
        ShrinkText(m_maxCharCount);
        m_text[m_maxCharCount - 1] = 0;
        m_cursor = std::min(m_cursor, Length());
        m_anchor = std::min(m_anchor, Length());
        changed = true;
    }
    if ((changed || sync) && FrameHasFocus(m_frameId) && Style(CTL_EDIT_STYLE_ENABLE_IME)) {
        OsInputSetEditText(m_text.Ptr(), m_text.Count());
        OsInputSetEditSelection(int32_t(m_cursor), int32_t(m_cursor), int32_t(m_anchor));
    }
}

// A composition may hold the text beyond the limit until it completes: no room then, rather
// than an assertion on what the input method sent.
uint32_t CtlEdit::Room() const {
    // The selection counts as free because it is deleted before an insertion. With a limit of 5,
    // "abcd" and two characters selected, the room is 5 + 2 - 5 = 2.
    uint32_t selection = SelectionMax() - SelectionMin();
    ASSERT_MSG(selection < m_text.Count(), "selLength < m_text.Count()");
    int64_t room = int64_t(m_maxCharCount) + selection - m_text.Count();
    return room > 0 ? uint32_t(room) : 0;
}

namespace {

// The caller has to check Room first. `insert` must not point into `text`, whose buffer may move
// when it grows.
void InsertAt(TArray<wchar_t>* text, uint32_t index, const wchar_t* insert, uint32_t count, uint32_t maxCharCount) {
    uint32_t sourceLength = text->Count() - 1;
    ASSERT_MSG(sourceLength + count < maxCharCount, "(sourceLen + insertLen) < maxCharCount");
    ASSERT_MSG(index <= sourceLength, "index <= sourceLen");
    text->SetCount(text->Count() + count);
    // The tail moves with its terminator. For "bc" into "ad" at 1, "d" and the terminator go to 3
    // and 4, and the loop fills 1 and 2.
    text->Move(index + count, index, sourceLength + 1 - index);
    for (uint32_t i = 0; i < count; ++i)
        (*text)[index + i] = insert[i];
}

}  // namespace

void CtlEdit::ShrinkText(uint32_t count) {
    if (count < m_text.Count())
        m_text.ZeroRange(count, m_text.Count() - count);
    m_text.SetCount(count);
}

void CtlEdit::DeleteSelection() {
    CtlEditRange clip = {SelectionMin(), SelectionMax()};
    ASSERT_MSG(clip.min <= clip.max, "clip.min <= clip.max");
    ASSERT_MSG(clip.max <= Length(), "clip.max <= length");
    // Closes the gap with the tail and its terminator. For "abcd" with [1, 3) selected this leaves
    // "ad" and a stray "d" behind the terminator, which ShrinkText zeroes. An empty selection
    // changes no text.
    m_text.Move(clip.min, clip.max, m_text.Count() - clip.max);
    ShrinkText(m_text.Count() - (clip.max - clip.min));
    m_cursor = m_anchor = clip.min;
}

void CtlEdit::Type(wchar_t c) {
    if (m_readOnly)
        return;
    if (Style(CTL_EDIT_STYLE_PASSWORD)) {
        if (uint32_t notice = FrameGetChild(m_frameId, CTLEDIT_CHILD_CAPS_NOTICE))
            FrameFadeOpacity(notice, 1, 0, CTLEDIT_NOTICE_FADE_SECONDS, 0);
    }
    if (!Room())
        return;
    // Judged before anything is deleted, so a rejected key leaves the selection and its text as
    // they are.
    if (!Filter(&c, m_cursor ? m_text[m_cursor - 1] : 0, m_text[m_cursor]))
        return;
    CompleteComposition();
    DeleteSelection();
    // Deleting may bring two spaces together or put a letter at the start of a word, so the
    // neighbour rules run before the insertion and again after it.
    Validate(false, true);
    InsertAt(&m_text, m_cursor, &c, 1, m_maxCharCount);
    m_anchor = ++m_cursor;
    Validate(false, true);
    Redraw();
    // Comes last because the receiver may destroy the frame; callers check the frame before they
    // go on.
    Notify(CTLEDIT_NOTIFY_CHANGED);
}

bool CtlEdit::Copy() {
    // False leaves the clipboard as it was; cutting relies on this too and then deletes nothing.
    if (Style(CTL_EDIT_STYLE_PASSWORD))
        return false;
    if (ShowsHint()) {
        OsClipboardSetText(m_hint.Shown());
        return true;
    }
    if (m_cursor == m_anchor)
        return false;
    TArray<wchar_t> selected;
    selected.AddRange(m_text.Ptr() + SelectionMin(), SelectionMax() - SelectionMin());
    selected.Add(0);
    OsClipboardSetText(selected.Ptr());
    return true;
}

bool CtlEdit::Paste() {
    if (m_readOnly || Style(CTL_EDIT_STYLE_NO_PASTE))
        return false;
    // Completing the composition can change the text, so the room is computed after it.
    CompleteComposition();
    uint32_t room = Room();
    if (!room)
        return false;
    TArray<wchar_t> pasted;
    // One more than the room, for the terminator. InsertAt asserts that no more characters than
    // that come back.
    OsClipboardGetText(room + 1, &pasted);
    uint32_t count = pasted.Count() - 1;
    DeleteSelection();
    InsertAt(&m_text, m_cursor, pasted.Ptr(), count, m_maxCharCount);
    m_cursor += count;
    m_anchor = m_cursor;
    // The pasted text is filtered where it stands, so the neighbour rules see the text around it,
    // and Validate moves the cursor back for each character it drops.
    Validate(true, true);
    return count != 0;
}

void CtlEdit::SetMaxCharCount(uint32_t charCount) {
    // The count includes the terminator, so 1 allows only the empty text.
    ASSERT_MSG(charCount >= 1, "charCount >= 1");
    m_maxCharCount = charCount;
    // A password's buffer never moves while it is typed: a moved buffer would leave a copy in the
    // freed block. Room for the longest text, its terminator and the key being inserted.
    if (Style(CTL_EDIT_STYLE_PASSWORD) && m_text.Count() < charCount + 2) {
        uint32_t count = m_text.Count();
        m_text.SetCount(charCount + 2);
        m_text.SetCount(count);
    }
    if (m_text.Count() > m_maxCharCount) {
        Validate(false, true);
        Redraw();
    }
}

void CtlEdit::SetSelection(const CtlEditSelection& selection) {
    // An index equal to Length is allowed and means the end of the text. The two may come in
    // either order; SelectionMin and SelectionMax sort them.
    ASSERT_MSG(selection.cursorIndex < m_text.Count(), "selection.cursorIndex < m_text.Count()");
    ASSERT_MSG(selection.selectionTermIndex < m_text.Count(), "selection.selectionTermIndex < m_text.Count()");
    m_cursor = selection.cursorIndex;
    m_anchor = selection.selectionTermIndex;
    Redraw();
    if (HasImeFocus())
        SyncImeSelection();
}

void CtlEdit::SetText(const wchar_t* text) {
    ReplaceText(text, uint32_t(StrLen(text)));
}

void CtlEdit::ReplaceText(const wchar_t* text, uint32_t cursor) {
    // Zeroes the old text, so `text` must not point into m_text. Until the next line adds a
    // terminator, Length is not valid.
    ShrinkText(0);
    m_text.AddRange(text, uint32_t(StrLen(text)) + 1);
    m_cursor = m_anchor = cursor;
    CompleteComposition();
    // Text set by the program goes through the same filter and limit as typed text.
    Validate(true, true);
    Redraw();
}

uint32_t CtlEdit::WordStartBefore(uint32_t index) const {
    // In "ab cd" index 4 gives 3 and index 2, the space, gives 0. An index at the end of the text
    // reads the terminator, which is not whitespace.
    uint32_t at = index;
    while (at > 0 && CtlEditIsWhitespace(m_text[at]))
        --at;
    if (at == 0)
        return 0;
    while (at > 0 && !CtlEditIsWhitespace(m_text[at - 1]))
        --at;
    return at;
}

uint32_t CtlEdit::NextWordStart(uint32_t index) const {
    uint32_t length = Length();
    uint32_t at = index;
    // In "ab cd" index 0 runs over "ab" to 2 and over the space to 3. Without a further word the
    // result is the end of the text.
    while (at < length && !CtlEditIsWhitespace(m_text[at]))
        ++at;
    while (at < length && CtlEditIsWhitespace(m_text[at]))
        ++at;
    return at;
}

void CtlEdit::KeyDown(const FrameMsgKey& key) {
    SingleLineKey(key);
}

void CtlEdit::SingleLineKey(const FrameMsgKey& key) {
    if (key.modifiers & KEY_MOD_ALT)
        return;
    bool ctrl = (key.modifiers & KEY_MOD_CTRL) != 0;
    bool shift = (key.modifiers & KEY_MOD_SHIFT) != 0;
    uint32_t length = Length();
    // The cases set these flags and the code after the switch acts on them in a fixed order:
    // anchor, changed notification, redraw, input method.
    bool changed = false;
    bool redraw = true;
    bool moved = false;
    switch (key.key) {
    case KEY_CAPS_LOCK:
        if (Style(CTL_EDIT_STYLE_PASSWORD))
            ShowCapsNotice(EventIsKeyToggled(KEY_CAPS_LOCK));
        break;
    case KEY_ESCAPE:
        Notify(CTLEDIT_NOTIFY_ESCAPE);
        redraw = false;
        break;
    case KEY_BACKSPACE:
    case KEY_DELETE:
        if (m_readOnly)
            break;
        // Without a selection, the character before or after the cursor is selected first, so one
        // deletion serves both cases. At the ends of the text the selection stays empty.
        if (m_cursor == m_anchor) {
            if (key.key == KEY_BACKSPACE && m_cursor > 0)
                m_anchor = m_cursor - 1;
            else if (key.key == KEY_DELETE && m_cursor < length)
                m_anchor = m_cursor + 1;
        }
        DeleteSelection();
        Validate(false, true);
        changed = true;
        break;
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
        Notify(CTLEDIT_NOTIFY_ENTER);
        redraw = false;
        break;
    case KEY_TAB:
        Notify(CTLEDIT_NOTIFY_TAB);
        redraw = false;
        break;
    case KEY_END:
    case KEY_HOME:
        m_cursor = key.key == KEY_END ? length : 0;
        moved = true;
        break;
    case KEY_LEFT:
        // Ctrl starts one character back, so from the start of a word it reaches the word before:
        // in "ab cd" 3 goes to 0. Without Shift a selection collapses to its left end and the
        // cursor steps no further.
        if (ctrl)
            m_cursor = m_cursor ? WordStartBefore(m_cursor - 1) : 0;
        else if (m_cursor != m_anchor && !shift)
            m_cursor = SelectionMin();
        else if (m_cursor > 0)
            --m_cursor;
        moved = true;
        break;
    case KEY_RIGHT:
        if (ctrl)
            m_cursor = m_cursor < length ? NextWordStart(m_cursor + 1) : length;
        else if (m_cursor != m_anchor && !shift)
            m_cursor = SelectionMax();
        else if (m_cursor < length)
            ++m_cursor;
        moved = true;
        break;
    case KEY_A:
        // `moved` stays false here, or the anchor would be pulled to the cursor below and the
        // selection lost.
        if (ctrl) {
            m_cursor = length;
            m_anchor = 0;
        }
        break;
    case uint32_t(L'C'):
        if (ctrl)
            Copy();
        redraw = false;
        break;
    case uint32_t(L'V'):
        if (ctrl)
            redraw = changed = Paste();
        break;
    case uint32_t(L'X'):
        if (!ctrl || m_readOnly)
            break;
        // Only what Copy reported as copied is deleted, so a password cannot be cut.
        redraw = changed = Copy();
        if (changed) {
            DeleteSelection();
            Validate(false, true);
        }
        break;
    default:
        return;
    }
    if (moved && !shift)
        m_anchor = m_cursor;
    // The notifications sent in the switch may have destroyed the frame; the same holds after the
    // one below.
    if (!FrameIsValid(m_frameId))
        return;
    if (changed) {
        Notify(CTLEDIT_NOTIFY_CHANGED);
        if (!FrameIsValid(m_frameId))
            return;
    }
    if (redraw)
        Redraw();
    if (moved && HasImeFocus())
        SyncImeSelection();
}

void CtlEdit::ButtonDown(const FrameMsgMouse& mouse) {
    // During a composition a press only completes it; the cursor is not placed.
    if (m_composing) {
        CompleteComposition();
        return;
    }
    if (mouse.button != 0)
        return;
    m_press = {mouse.x, mouse.y};
    // Works from the cursor that the first press placed. In "ab cd" with the cursor at 1 it
    // selects [0, 3), the word with the space after it.
    if (mouse.doubleClick) {
        m_anchor = WordStartBefore(m_cursor);
        m_cursor = NextWordStart(m_cursor);
    } else {
        if (!HitTest(m_press))
            return;
        // With Shift the anchor stays, and the press extends the selection.
        if (!(mouse.modifiers & KEY_MOD_SHIFT))
            m_anchor = m_cursor;
    }
    Redraw();
    if (HasImeFocus())
        SyncImeSelection();
}

void CtlEdit::MouseMove(const FrameMsgMouse& mouse) {
    // Measured from the press, not from the last move. A move that stays on the spot is ignored,
    // so it cannot undo the word selected by a double click. A real drag moves only the cursor,
    // and the anchor holds the other end.
    float dx = mouse.x - m_press.x;
    float dy = mouse.y - m_press.y;
    if (m_composing || !(mouse.buttonState & 1) || dx * dx + dy * dy <= DRAG_MIN_DISTANCE_SQUARED)
        return;
    if (!HitTest(Vec2{mouse.x, mouse.y}))
        return;
    Redraw();
    if (HasImeFocus())
        SyncImeSelection();
}
