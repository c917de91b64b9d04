// The input-method layer of osime.h: the controls' commands and what the focused field tells.
#include "base/os/win32/osctf.h"
#include "base/os/win32/osimeint.h"

namespace {

// Takes and releases the context around each command. Without a context or a bound notify function
// the command is dropped, and the caller is not told.
void Notify(DWORD action, DWORD index, DWORD value) {
    ImeImm& imm = IImeImm();
    HIMC context = IImeGetContext();
    if (context && imm.notify)
        imm.notify(context, action, index, value);
    IImeReleaseContext(context);
}

void PressKey(BYTE virtualKey) {
    keybd_event(virtualKey, 0, 0, 0);
}

}  // namespace

void ImeCancelComposition() {
    if (IImeState().textServices)
        CtfTerminateComposition();
    else
        Notify(NI_COMPOSITIONSTR, CPS_CANCEL, 0);
}

// Only the manager tells completing from cancelling; the text-services client gets the same call
// for both.
void ImeCompleteComposition() {
    if (IImeState().textServices)
        CtfTerminateComposition();
    else
        Notify(NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
}

void ImeCloseCandidate(uint32_t list) {
    if (IImeState().textServices)
        CtfCloseCandidate();
    else
        Notify(NI_CLOSECANDIDATE, list, 0);
}

// The list number matters to the manager alone; the client is given just the index.
void ImeSelectCandidate(uint32_t list, uint32_t index) {
    if (IImeState().textServices)
        CtfSelectCandidate(index);
    else
        Notify(NI_SELECTCANDIDATESTR, list, index);
}

void ImeSelectCandidatePage(uint32_t list, uint32_t index) {
    if (IImeState().textServices)
        return;
    // The same index serves as the selected candidate and then as the start of the page.
    Notify(NI_SELECTCANDIDATESTR, list, index);
    Notify(NI_SETCANDIDATE_PAGESTART, list, index);
}

void ImeSetOwnUi(bool ownUi) {
    ImeState& ime = IImeState();
    if (!ime.ctfRunning)
        return;
    // The client is told of the setting whenever it runs, but a composition is ended first only if
    // it serves the input now.
    if (ime.textServices)
        CtfTerminateComposition();
    CtfSetOwnUi(ownUi);
}

void ImeSetText(const wchar_t* text, uint32_t chars) {
    ImeState& ime = IImeState();
    if (ime.textServices) {
        CtfSetText(text, chars);
        return;
    }
    ImeComposition* composition = ime.composition;
    if (!composition)
        return;
    // The terminator must follow, as the splicing takes the text's length as Count() - 1. The
    // start, end and cursor stay as they were.
    composition->text.Set(text, chars);
    composition->text.Add(0);
}

void ImeSetSelection(int32_t cursor, int32_t start, int32_t end) {
    ImeState& ime = IImeState();
    if (ime.textServices) {
        CtfSetSelection(cursor, start, end);
        return;
    }
    ImeComposition* composition = ime.composition;
    if (!composition)
        return;
    composition->cursor = cursor;
    // Kept in order whichever way the selection was made: 7 to 3 is stored as 3 to 7. Positions
    // past the text are stored too, since the splicing clamps them.
    composition->start = start < end ? start : end;
    composition->end = start < end ? end : start;
}

void ImeSetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Asks whether the client runs, not whether it serves, so it gets the rectangle even while the
    // manager has the input.
    if (IImeState().ctfRunning)
        CtfSetTextRect({left, top, right, bottom});
}

void ImeInjectPageDown() {
    PressKey(VK_NEXT);
}

void ImeInjectPageUp() {
    PressKey(VK_PRIOR);
}
