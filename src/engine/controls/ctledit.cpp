// The edit control of ctledit.h: its class procedure, the public operations, focus, the input
// method, the hint and the Caps Lock notice.
#include "engine/controls/ctledit.h"

#include <algorithm>

#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctleditint.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/gr/grdevice.h"

namespace {

const uint32_t IME_WINDOW_STYLE = 0x120;
const uint32_t NOTICE_STYLE = 0x120;
const uint32_t IME_MODE_ON = 5;
const uint32_t IME_MODE_OFF = 0;
const float EDIT_MARGIN = 4;

// The records of toolkit messages 25 and 28.
struct ImeStateMsg {
    uint32_t language;
    uint32_t open;
};

struct ImeSelectionMsg {
    uint32_t position;
    uint32_t endA;
    uint32_t endB;
};

void ImeCommand(uint32_t command) {
    GrDeviceImeCommand(nullptr, command, 0, 0);
}

}  // namespace

CtlEdit::CtlEdit(uint32_t frameId) : m_frameId(frameId), m_clauses(21), m_marks(64) {
    // The terminator is part of `m_text` from the start, so Ptr() can be read as a string even
    // while the edit is empty, and Count() is one more than the number of characters.
    m_text.Add(0);
}

CtlEdit::~CtlEdit() {
    ShrinkText(0);
}

bool CtlEdit::HasImeFocus() const {
    return m_imeOn && FrameHasFocus(m_frameId);
}

// Does nothing unless a composition is running and this edit holds both the focus and the input
// method, so another field's composition is not completed by mistake.
void CtlEdit::CompleteComposition() {
    if (m_composing && HasImeFocus())
        ImeCommand(CTLEDIT_IME_COMPLETE);
}

void CtlEdit::SyncImeSelection() {
    OsInputSetEditSelection(int32_t(m_cursor), int32_t(m_cursor), int32_t(m_anchor));
}

// Asks for both a repaint and a new layout, as a changed text can alter either. Changes that
// affect only the picture call FrameInvalidate alone.
void CtlEdit::Redraw() {
    FrameInvalidate(m_frameId);
    FrameUpdateLayout(m_frameId);
}

void CtlEdit::Notify(uint32_t notifyId) {
    FrameNotify(m_frameId, notifyId, 0, nullptr);
}

CtlEditChildClasses CtlEdit::ChildClasses() {
    // The defaults are filled in before the question is sent, so a pushed class may replace just
    // the ones it cares about, and an unanswered question leaves all three usable.
    CtlEditChildClasses classes = {CtlImeCandProc, CtlImeReadingProc, CtlScrollProc};
    FrameSendMessage(m_frameId, CTLEDIT_MSG_GET_CHILD_CLASSES, nullptr, &classes);
    return classes;
}

void CtlEdit::Created() {
    FrameSetChildOffset(m_frameId, Vec2{0, 0});
}

// Returns at once when the input method is already off, so repeated calls send no commands and no
// notification.
void CtlEdit::ImeOff(bool notify) {
    if (!m_imeOn)
        return;
    if (m_composing) {
        // The composition state is cleared before the command goes out, so code reached from the
        // command no longer finds a composition to complete.
        m_composing = false;
        m_clauses.SetCount(0);
        ImeCommand(CTLEDIT_IME_CANCEL);
    }
    if (uint32_t candidates = FrameGetChild(m_frameId, CTLEDIT_CHILD_CANDIDATES)) {
        FrameDestroy(candidates);
        ImeCommand(CTLEDIT_IME_CLOSE_CANDIDATES);
    }
    if (uint32_t reading = FrameGetChild(m_frameId, CTLEDIT_CHILD_READING))
        FrameDestroy(reading);
    m_imeOn = false;
    ImeCommand(CTLEDIT_IME_OFF);
    EventSetImeState(m_imeLanguage, IME_MODE_OFF);
    // With this at 0 OnComposition drops further records until an input method state message
    // reports it open again.
    m_imeOpen = 0;
    Redraw();
    // Comes last because the parent may destroy the edit in its handler; no member may be touched
    // after it, and callers must check the frame before going on.
    if (notify)
        Notify(CTLEDIT_NOTIFY_CHANGED);
}

void CtlEdit::ShowCapsNotice(bool show) {
    uint32_t notice = FrameGetChild(m_frameId, CTLEDIT_CHILD_CAPS_NOTICE);
    if (!show) {
        // The notice stays a child until the fade has ended and only then is destroyed, so hiding
        // needs no later clean-up.
        if (notice)
            FrameFadeOpacity(notice, 1, 0, CTLEDIT_NOTICE_FADE_SECONDS, FRAME_FADE_DESTROY);
        return;
    }
    // A notice that still exists, perhaps fading out, is reused instead of being created twice
    // under the same child code.
    if (!notice) {
        // Starts as null, so when no class answers, there is no create parameter and no notice is
        // shown.
        CtlEditCapsNotice ask = {nullptr, nullptr};
        FrameSendMessage(m_frameId, CTLEDIT_MSG_GET_CAPS_NOTICE, nullptr, &ask);
        if (!ask.createParam)
            return;
        notice = FrameCreate(m_frameId, NOTICE_STYLE, CTLEDIT_CHILD_CAPS_NOTICE, CtlTextProc, ask.createParam, nullptr);
        if (!FrameIsValid(notice))
            return;
        if (ask.proc)
            FramePushClass(notice, ask.proc, 0);
        // Made transparent before the fade starts, so it cannot flash at full opacity.
        FrameSetOpacity(notice, 0);
    }
    FrameFadeOpacity(notice, 0, 1, CTLEDIT_NOTICE_FADE_SECONDS, 0);
}

void CtlEdit::OnFocus(bool gained) {
    bool password = Style(CTL_EDIT_STYLE_PASSWORD) != 0;
    if (!gained) {
        if (password)
            ShowCapsNotice(false);
        ImeOff(true);
        // ImeOff has notified the parent, which may have destroyed this edit. The check uses the
        // frame id at the first moment after that, before any further work on the object.
        if (!FrameIsValid(m_frameId))
            return;
        if (!Style(CTL_EDIT_STYLE_KEEP_SELECTION))
            m_anchor = m_cursor;
        Redraw();
        Notify(CTLEDIT_NOTIFY_FOCUS_LOST);
        return;
    }
    if (password)
        ShowCapsNotice(EventIsKeyToggled(KEY_CAPS_LOCK));
    // Gaining the focus selects everything: for "abc" the anchor is 0 and the cursor 3. A
    // read-only edit, or one that keeps its selection, stays as it was.
    if (!m_readOnly && !Style(CTL_EDIT_STYLE_KEEP_SELECTION)) {
        m_anchor = 0;
        m_cursor = Length();
    }
    Redraw();
    Notify(CTLEDIT_NOTIFY_FOCUS_GAINED);
    // The validity test must stand first: if the parent destroyed the edit on the notification,
    // evaluating Style would already use a dead object.
    if (!FrameIsValid(m_frameId) || !Style(CTL_EDIT_STYLE_ENABLE_IME))
        return;
    if (!m_imeOn) {
        ImeCommand(CTLEDIT_IME_ON);
        m_imeOn = true;
        EventSetImeState(m_imeLanguage, IME_MODE_ON);
    }
    // The input method gets the text, terminator counted, before the selection, whose positions
    // refer to that text.
    OsInputSetEditText(m_text.Ptr(), m_text.Count());
    SyncImeSelection();
}

// The input method's record is outside input: positions beyond the text are cut back to it.
void CtlEdit::OnComposition(const CtlEditComposition& composition) {
    if (m_readOnly || !m_imeOpen)
        return;
    m_composing = composition.composing != 0;
    m_blinkSelection = composition.blink != 0;
    ShrinkText(0);
    // The record's length counts the terminator: 4 for "abc" gives 3 characters. A length of 0 or
    // a null text gives 0 instead of wrapping round to a huge count.
    uint32_t length = composition.text && composition.length ? composition.length - 1 : 0;
    for (uint32_t i = 0; i < length && composition.text[i]; ++i)
        m_text.Add(composition.text[i]);
    m_text.Add(0);
    // Must follow the rebuilding of the text, because Length() is now that of the composed text,
    // and the old length would be the wrong limit.
    m_cursor = std::min(composition.cursor, Length());
    m_anchor = std::min(composition.anchor, Length());
    m_clauses.SetCount(0);
    for (uint32_t i = 0; composition.clauses && i < composition.clauseCount; ++i) {
        CtlEditClause clause = composition.clauses[i];
        // The end is limited first and the start then to the end, so a clause never runs
        // backwards. With 3 characters, a clause from 5 to 9 becomes the empty one from 3 to 3.
        clause.end = std::min(clause.end, Length());
        clause.first = std::min(clause.first, clause.end);
        m_clauses.Add(clause);
    }
    Validate(false, false);
    Redraw();
    Notify(CTLEDIT_NOTIFY_CHANGED);
}

namespace {

// Creates the input-method window `code` when it is missing and shows the record in it.
void ShowImeWindow(CtlEdit* edit, uint32_t code, void* record) {
    uint32_t window = FrameGetChild(edit->m_frameId, code);
    if (!window) {
        CtlEditChildClasses classes = edit->ChildClasses();
        // Any code other than the candidate list's is given the reading window's class, so callers
        // pass only these two.
        FrameProc proc = code == CTLEDIT_CHILD_CANDIDATES ? classes.candidateProc : classes.readingProc;
        window = FrameCreate(edit->m_frameId, IME_WINDOW_STYLE, code, proc, nullptr, nullptr);
    }
    // Covers both a window found and one just created, which may have failed. The two kinds of
    // window take the same show message.
    if (FrameIsValid(window))
        FrameSendMessage(window, CTLIMECAND_MSG_SHOW, record, nullptr);
}

void DestroyChild(uint32_t frameId, uint32_t code) {
    if (uint32_t child = FrameGetChild(frameId, code))
        FrameDestroy(child);
}

void OnImeState(CtlEdit* edit, const ImeStateMsg& state) {
    // A repeated report changes nothing and causes no redraw. The language kept here is what
    // OnFocus and ImeOff later pass on with the mode.
    if (state.language == edit->m_imeLanguage && state.open == edit->m_imeOpen)
        return;
    edit->m_imeLanguage = state.language;
    edit->m_imeOpen = state.open;
    edit->Redraw();
}

void OnImeSelection(CtlEdit* edit, const ImeSelectionMsg& selection) {
    uint32_t length = edit->Length();
    edit->m_cursor = std::min(selection.position, length);
    // The cursor sits on one end of the selection and the other end becomes the anchor. Position 5
    // with ends 2 and 5 gives anchor 2; position 2 with the same ends gives 5.
    edit->m_anchor = std::min(selection.position == selection.endB ? selection.endA : selection.endB, length);
    edit->Redraw();
}

void OnHintDecoded(CtlEdit* edit, const FrameMsgTextDecoded& decoded) {
    // The hint is always requested under the number 0, so other answers are not for it. A result
    // that arrives after the hint was cleared is dropped too.
    if (decoded.param != 0 || !edit->m_hint.Stored())
        return;
    edit->m_hint.OnDecoded(decoded.text);
    // The hint is visible only while the edit is empty, so with text present its arrival needs no
    // redraw.
    if (!edit->Length())
        edit->Redraw();
}

void SetHint(CtlEdit* edit, const wchar_t* coded) {
    if (coded && *coded) {
        // No redraw here: the text is not readable until it is decoded, and OnHintDecoded redraws
        // then. The subscription lets a change of language decode it anew.
        edit->m_hint.SetCoded(edit->m_frameId, coded, 0);
        FrameSubscribe(edit->m_frameId, FRAME_MSG_TEXT_LANGUAGE);
        return;
    }
    edit->m_hint.Clear();
    edit->Redraw();
}

void SetMarks(CtlEdit* edit, const CtlEditMarks& marks) {
    // Setting the same marks again costs no repaint. The count is compared first, so with a count
    // of 0 the marks pointer is never read and may be null.
    if (marks.count == edit->m_marks.Count() &&
        (!marks.count || std::equal(marks.marks, marks.marks + marks.count, edit->m_marks.Ptr())))
        return;
    edit->m_marks.Set(marks.marks, marks.count);
    FrameInvalidate(edit->m_frameId);
}

void SetReadOnly(CtlEdit* edit, bool readOnly) {
    // Set before the composition is completed, so a composition record arriving from here on is
    // refused by OnComposition.
    edit->m_readOnly = readOnly;
    edit->CompleteComposition();
    edit->Redraw();
}

void GetText(const CtlEdit* edit, uint32_t size, wchar_t* text) {
    ASSERT_MSG(text, "text");
    if (!text || !size)
        return;
    StrCopy(text, edit->m_text.Ptr(), size);
    // The whitespace is looked for in the copy, after it was cut to the buffer. "ab cd" in a
    // buffer of 4 is cut to "ab " and comes out as "ab".
    size_t length = StrLen(text);
    if (length && edit->Style(CTL_EDIT_STYLE_MULTIWORD) && CtlEditIsWhitespace(text[length - 1]))
        text[length - 1] = 0;
}

// Leaves out the same trailing whitespace as GetText, so a buffer of this length plus 1 holds all
// that GetText would deliver: 2 for "ab " in a multi-word edit.
uint32_t GetTextLength(const CtlEdit* edit) {
    uint32_t length = edit->Length();
    bool whitespace = length && CtlEditIsWhitespace(edit->m_text[length - 1]);
    return whitespace && edit->Style(CTL_EDIT_STYLE_MULTIWORD) ? length - 1 : length;
}

void EditOnControlMessage(CtlEdit* edit, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case CTLEDIT_MSG_IS_READ_ONLY:
        ASSERT_MSG(result, "readOnly");
        if (result)
            *static_cast<uint32_t*>(result) = edit->m_readOnly;
        break;
    case CTLEDIT_MSG_GET_TEXT:
        // Numbers and flags travel in the data pointer itself, not behind it, so this value must
        // never be dereferenced.
        GetText(edit, uint32_t(uintptr_t(data)), static_cast<wchar_t*>(result));
        break;
    case CTLEDIT_MSG_GET_TEXT_LENGTH:
        ASSERT_MSG(result, "textLen");
        if (result)
            *static_cast<uint32_t*>(result) = GetTextLength(edit);
        break;
    case CTLEDIT_MSG_SET_MARKS:
        SetMarks(edit, *static_cast<const CtlEditMarks*>(data));
        break;
    case CTLEDIT_MSG_SET_MAX_CHARS:
        edit->SetMaxCharCount(uint32_t(uintptr_t(data)));
        break;
    case CTLEDIT_MSG_SET_READ_ONLY:
        SetReadOnly(edit, data != nullptr);
        break;
    case CTLEDIT_MSG_SET_HINT:
        SetHint(edit, static_cast<const wchar_t*>(data));
        break;
    case CTLEDIT_MSG_SET_SELECTION:
        edit->SetSelection(*static_cast<const CtlEditSelection*>(data));
        break;
    case CTLEDIT_MSG_SET_TEXT:
        ASSERT_MSG(data, "text");
        if (data)
            edit->SetText(static_cast<const wchar_t*>(data));
        break;
    case CTLEDIT_MSG_DRAW_TEXT:
        // The edit sends this to itself, so a pushed class can draw the text its own way; this is
        // the plain drawing when none does.
        FrameContentAddTextRecord(hdr->frameId, *static_cast<const FrameTextRecord*>(data));
        break;
    default:
        break;
    }
}

void EditOnToolkitMessage(CtlEdit* edit, const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CHAR:
        edit->Type(wchar_t(static_cast<const FrameMsgKey*>(data)->key));
        break;
    case FRAME_MSG_DRAWN:
        edit->Build(*static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_CREATED:
        edit->Created();
        break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = {EDIT_MARGIN, EDIT_MARGIN, EDIT_MARGIN, EDIT_MARGIN};
        break;
    // Only refreshes a candidate list that is already there; message 24 is the one that creates
    // it, and 23 removes it.
    case 22:
        if (uint32_t candidates = FrameGetChild(frameId, CTLEDIT_CHILD_CANDIDATES))
            FrameSendMessage(candidates, CTLIMECAND_MSG_SHOW, data, nullptr);
        break;
    case 23:
        DestroyChild(frameId, CTLEDIT_CHILD_CANDIDATES);
        break;
    case 24:
        ShowImeWindow(edit, CTLEDIT_CHILD_CANDIDATES, data);
        break;
    case 25:
        OnImeState(edit, *static_cast<const ImeStateMsg*>(data));
        break;
    case 26:
        DestroyChild(frameId, CTLEDIT_CHILD_READING);
        break;
    case 27:
        ShowImeWindow(edit, CTLEDIT_CHILD_READING, data);
        break;
    case 28:
        OnImeSelection(edit, *static_cast<const ImeSelectionMsg*>(data));
        break;
    case 29:
        edit->OnComposition(*static_cast<const CtlEditComposition*>(data));
        break;
    case FRAME_MSG_KEY_DOWN:
        edit->KeyDown(*static_cast<const FrameMsgKey*>(data));
        break;
    case FRAME_MSG_FOCUS:
        edit->OnFocus(data != nullptr);
        break;
    case FRAME_MSG_MOUSE_DOWN:
        edit->ButtonDown(*static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_MOVE:
        edit->MouseMove(*static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_WHEEL:
        edit->Wheel(*static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        edit->ChildNotify(*static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_LAYOUT:
        edit->Layout(*static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_MEASURE:
        edit->Measure(static_cast<FrameMsgMeasure*>(data));
        break;
    // Another text style changes the measures of the characters as well as their look, and Redraw
    // asks for a new layout too.
    case FRAME_MSG_TEXT_STYLE:
        edit->Redraw();
        break;
    case FRAME_MSG_TEXT_DECODED:
        OnHintDecoded(edit, *static_cast<const FrameMsgTextDecoded*>(data));
        break;
    case FRAME_MSG_TEXT_LANGUAGE:
        edit->m_hint.Redecode(frameId, 0);
        break;
    default:
        break;
    }
}

void CheckStyles(uint32_t style) {
    // OnFocus hands the whole text to the input method, which does not go together with a password
    // field.
    ASSERT_MSG(!((style & CTL_EDIT_STYLE_ENABLE_IME) && (style & CTL_EDIT_STYLE_PASSWORD)),
               "!( (*msg.styles & CTL_EDIT_STYLE_ENABLE_IME) && (*msg.styles & CTL_EDIT_STYLE_PASSWORD) )");
    ASSERT_MSG(!((style & CTL_EDIT_STYLE_MULTIWORD) && !(style & (CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_NUMERIC))),
               "!( (*msg.styles & CTL_EDIT_STYLE_MULTIWORD) && !(*msg.styles & (CTL_EDIT_STYLE_ALPHA | "
               "CTL_EDIT_STYLE_NUMERIC)) )");
    ASSERT_MSG(!((style & CTL_EDIT_STYLE_MULTIWORD) && (style & CTL_EDIT_STYLE_NO_WHITESPACE)),
               "!( (*msg.styles & CTL_EDIT_STYLE_MULTIWORD) && (*msg.styles & CTL_EDIT_STYLE_NO_WHITESPACE) )");
}

}  // namespace

uint32_t CtlEditProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // Asked before an instance exists, so the styles are checked and completed here through the
    // pointer, ahead of the creation that reads them.
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        CheckStyles(*query->style);
        query->baseProc = CtlDefProc;
        *query->style |= CTL_STYLE_TABSTOP;
        return 0;
    }
    // These concern the class and carry no edit, so they must be answered before the instance is
    // looked up below.
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!obj");
        if (hdr->style & CTL_EDIT_STYLE_MULTILINE)
            *hdr->param = MemNewObject<CtlEditMultiLine>(__FILE__, __LINE__, hdr->frameId);
        else
            *hdr->param = MemNewObject<CtlEdit>(__FILE__, __LINE__, hdr->frameId);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        // A multi-line edit is deleted through the base pointer as well, so the destructor of
        // CtlEdit has to be virtual.
        MemDeleteObject(static_cast<CtlEdit*>(*hdr->param));
        *hdr->param = nullptr;
        return 0;
    default:
        break;
    }
    CtlEdit* edit = CtlInstanceFromParam<CtlEdit>(hdr);
    // Drawing ends here and is not passed on to the classes below.
    if (hdr->msgId == FRAME_MSG_DRAW) {
        edit->DrawLayer(*static_cast<const FrameMsgDrawLayer*>(data));
        return 1;
    }
    if (hdr->msgId >= FRAME_MSG_EX)
        EditOnControlMessage(edit, hdr, data, result);
    else
        EditOnToolkitMessage(edit, hdr, data, result);
    // A handler may have notified the parent and lost the frame, and the edit with it, so the
    // message must not travel further with this header.
    if (!FrameIsValid(hdr->frameId))
        return 0;
    return FrameDefProc(hdr, data, result);
}

bool CtlEditIsReadOnly(uint32_t frameId) {
    // Starts at 0, so a frame that leaves the message unanswered counts as editable.
    uint32_t readOnly = 0;
    FrameSendMessage(frameId, CTLEDIT_MSG_IS_READ_ONLY, nullptr, &readOnly);
    return readOnly != 0;
}

void CtlEditGetText(uint32_t frameId, wchar_t* text, uint32_t size) {
    ASSERT_MSG(text, "text");
    FrameSendMessage(frameId, CTLEDIT_MSG_GET_TEXT, reinterpret_cast<void*>(uintptr_t(size)), text);
}

uint32_t CtlEditGetTextLength(uint32_t frameId) {
    uint32_t length = 0;
    FrameSendMessage(frameId, CTLEDIT_MSG_GET_TEXT_LENGTH, nullptr, &length);
    return length;
}

void CtlEditSetSelection(uint32_t frameId, uint32_t cursorIndex, uint32_t selectionTermIndex) {
    // The record lives on this stack frame, which is enough because the message is handled before
    // FrameSendMessage returns.
    CtlEditSelection selection = {cursorIndex, selectionTermIndex};
    FrameSendMessage(frameId, CTLEDIT_MSG_SET_SELECTION, &selection, nullptr);
}

void CtlEditSetText(uint32_t frameId, const wchar_t* text) {
    // Null is refused here; an edit is emptied by passing an empty string.
    ASSERT_MSG(text, "text");
    FrameSendMessage(frameId, CTLEDIT_MSG_SET_TEXT, const_cast<wchar_t*>(text), nullptr);
}

void CtlEditSetMaxCharCount(uint32_t frameId, uint32_t charCount) {
    FrameSendMessage(frameId, CTLEDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void*>(uintptr_t(charCount)), nullptr);
}

void CtlEditSetReadOnly(uint32_t frameId, bool readOnly) {
    FrameSendMessage(frameId, CTLEDIT_MSG_SET_READ_ONLY, reinterpret_cast<void*>(uintptr_t(readOnly)), nullptr);
}

void CtlEditSetHint(uint32_t frameId, const wchar_t* codedText) {
    // The cast only fits the untyped data pointer; the handler takes the text as const again. Null
    // is allowed and removes the hint.
    FrameSendMessage(frameId, CTLEDIT_MSG_SET_HINT, const_cast<wchar_t*>(codedText), nullptr);
}

void CtlEditSetMarks(uint32_t frameId, uint32_t count, const uint32_t* marks) {
    CtlEditMarks record = {count, marks};
    FrameSendMessage(frameId, CTLEDIT_MSG_SET_MARKS, &record, nullptr);
}
