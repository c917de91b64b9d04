// The dialog of diag.h: its template built in memory, its procedure with the button's three
// states, and the test thread it starts.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osdlgtemplate.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/product.h"
#include "base/rtl/str.h"
#include "engine/net/diaglib/diag.h"
#include "engine/net/diaglib/diagint.h"

namespace {

// Room for the whole template, including the product name as its title. DiagRunDialog checks the
// size after building, so more rows or longer texts may need a larger number.
const size_t DLG_BYTES = 1024;
const DWORD DLG_STYLE = 0x90C80AC8;  // popup, visible, caption, system menu, font, modal frame, centred, foreground
const WORD DLG_WIDTH = 190;
const WORD DLG_HEIGHT = 100;
const WORD DLG_FONT_POINTS = 11;
const WORD DLG_CLASS_BUTTON = 0x0080;
const WORD DLG_CLASS_STATIC = 0x0082;
// With this id, Escape and the close box arrive as the same command as the button and go through
// OnButton.
const WORD DLG_ID_BUTTON = IDCANCEL;
// Row r has its label at 2000 + r and its status at 3000 + r.
const WORD DLG_ID_LABEL = 2000;
const WORD DLG_ID_STATUS = 3000;
const int DLG_ICON = 1;

void (*s_viewer)(const wchar_t* logPath);

// Owned by DiagRunDialog and shared with the test thread through `run`, so it must outlive that
// thread.
struct DlgState {
    DiagRun run;
    void* thread = nullptr;
};

void Item(COsDialogTemplate* out, DWORD style, short x, short y, short cx, short cy, DWORD id, WORD atom) {
    // The system expects each item of a template on a 4-byte boundary, and the texts before it can
    // end off one.
    out->AlignDword();
    out->Dword(0);  // help id
    out->Dword(0);  // extended style
    out->Dword(WS_CHILD | WS_VISIBLE | style);
    out->Word(WORD(x));
    out->Word(WORD(y));
    out->Word(WORD(cx));
    out->Word(WORD(cy));
    out->Dword(id);
    // 0xFFFF announces that a predefined class number follows instead of a class name.
    out->Word(0xFFFF);
    out->Word(atom);
    // The texts are filled in during WM_INITDIALOG.
    out->Text(L"");
    out->Word(0);  // no creation data
}

// The extended template of the dialog into `words`; answers its end.
WORD* BuildTemplate(WORD* words) {
    COsDialogTemplate out(words);
    out.Word(1);       // version
    out.Word(0xFFFF);  // extended
    out.Dword(0);      // help id
    out.Dword(0);      // extended style
    out.Dword(DLG_STYLE);
    // The button plus a label and a status per row, 13 items for six rows. It must equal the
    // number of Item calls below, or the system misreads the template.
    out.Word(WORD(1 + 2 * DIAG_ROWS));
    out.Word(0);
    out.Word(0);
    out.Word(DLG_WIDTH);
    out.Word(DLG_HEIGHT);
    out.Word(0);  // no menu
    out.Word(0);  // the standard class
    out.Text(ProductGetName());
    // The font fields are read only because DLG_STYLE has the font bit; without it they would be
    // taken for the first item.
    out.Word(DLG_FONT_POINTS);
    out.Word(FW_NORMAL);
    out.Word(0);  // not italic, default character set
    out.Text(L"MS Sans Serif");
    Item(&out, BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 80, 50, 12, DLG_ID_BUTTON, DLG_CLASS_BUTTON);
    for (uint32_t row = 0; row < DIAG_ROWS; ++row) {
        short y = short(10 + 10 * row);
        Item(&out, SS_LEFT, 10, y, 130, 8, DLG_ID_LABEL + row, DLG_CLASS_STATIC);
        Item(&out, SS_LEFT, 140, y, 170, 8, DLG_ID_STATUS + row, DLG_CLASS_STATIC);
    }
    return out.End();
}

// Null until WM_INITDIALOG has stored the pointer, although the procedure already receives
// messages before that.
DlgState* StateOf(HWND dialog) {
    return reinterpret_cast<DlgState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The state lives in the window's GWLP_USERDATA, apart from the DlgState pointer in DWLP_USER.
// Call it on the dialog's thread only, since it moves the focus.
void SetButtonState(HWND dialog, uint32_t state) {
    SetWindowLongPtrW(dialog, GWLP_USERDATA, LONG_PTR(state));
    HWND button = GetDlgItem(dialog, DLG_ID_BUTTON);
    switch (state) {
    case DIAG_STATE_RUNNING:
        SetWindowTextW(button, L"&Cancel");
        EnableWindow(button, TRUE);
        SetFocus(button);
        break;
    case DIAG_STATE_CANCELING:
        SetWindowTextW(button, L"Canceling");
        EnableWindow(button, FALSE);
        break;
    case DIAG_STATE_DONE:
        SetWindowTextW(button, L"&View results");
        EnableWindow(button, TRUE);
        SetFocus(button);
        break;
    default: ASSERT_NO_SWITCH_CASE(state);
    }
}

void OnButton(HWND dialog) {
    uint32_t state = uint32_t(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    switch (state) {
    case DIAG_STATE_RUNNING:
        // Only asks the tests to stop. The dialog stays open until the test thread reports
        // DIAG_MSG_DONE.
        IDiagRunCancel(&StateOf(dialog)->run);
        SetButtonState(dialog, DIAG_STATE_CANCELING);
        break;
    case DIAG_STATE_CANCELING: break;
    case DIAG_STATE_DONE: EndDialog(dialog, 1); break;
    default: ASSERT_NO_SWITCH_CASE(state);
    }
}

// Called on the test thread. It posts and does not send: WM_DESTROY waits for that thread, and a
// sent message would leave both waiting for each other.
void PostReport(DiagRun* run, uint32_t message, uint32_t value1, uint32_t value2) {
    PostMessageW(static_cast<HWND>(run->window), message, value1, value2);
}

uint32_t DiagThread(ExeThread* thread) {
    IDiagRunTests(reinterpret_cast<DiagRun*>(thread->m_param));
    return 0;
}

void StartTests(HWND dialog, DlgState* state) {
    ASSERT_MSG(IDiagRunCreate(&state->run), "s_cancelEvent && s_testEvent");
    // Window and callback are set before the thread is created, because the tests report through
    // them from the start.
    state->run.window = dialog;
    state->run.report = PostReport;
    state->thread = ExeThreadCreate(DiagThread, reinterpret_cast<uintptr_t>(&state->run), L"Diag");
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        DlgState* state = reinterpret_cast<DlgState*>(lParam);
        // Stored before anything else, as the other handlers reach the run through it.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetButtonState(dialog, DIAG_STATE_RUNNING);
        for (uint32_t row = 0; row < DIAG_ROWS; ++row)
            SetDlgItemTextA(dialog, DLG_ID_LABEL + row, IDiagRowName(row));
        if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DLG_ICON)))
            SetClassLongPtrW(dialog, GCLP_HICON, LONG_PTR(icon));
        // Comes last, when the button and labels are ready for the first reports.
        StartTests(dialog, state);
        // FALSE keeps the focus that SetButtonState gave to the button; TRUE would let the system
        // choose.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == DLG_ID_BUTTON && StateOf(dialog))
            OnButton(dialog);
        return TRUE;
    case DIAG_MSG_ROW:
        if (wParam < DIAG_ROWS)
            SetDlgItemTextW(dialog, DLG_ID_STATUS + int(wParam), lParam ? L"Complete" : L"Testing...");
        return TRUE;
    case DIAG_MSG_STATE: SetButtonState(dialog, uint32_t(wParam)); return TRUE;
    case DIAG_MSG_WRITE_FAILED: {
        // The 64 extra characters hold the sentence around the longest path.
        wchar_t text[DIAG_PATH_CHARS + 64];
        StrPrintf(text, std::size(text), L"The results could not be written to %s.", StateOf(dialog)->run.logPath);
        MessageBoxW(dialog, text, ProductGetName(), MB_OK | MB_ICONERROR);
        return TRUE;
    }
    case DIAG_MSG_DONE: EndDialog(dialog, 0); return TRUE;
    case WM_DESTROY: {
        DlgState* state = StateOf(dialog);
        if (state && state->thread) {
            // Cancel, wait, then destroy: the thread uses the run until it ends, so the run may
            // not be destroyed earlier. This also covers a dialog that is closed while tests are
            // still going.
            IDiagRunCancel(&state->run);
            ExeThreadWait(state->thread);
            state->thread = nullptr;
        }
        if (state)
            IDiagRunDestroy(&state->run);
        return FALSE;
    }
    default: return FALSE;
    }
}

}  // namespace

const wchar_t* DiagGetLogName() {
    return L"NetworkDiag.log";
}

void DiagRunDialog(const wchar_t* logPath) {
    ASSERT(logPath);
    InitCommonControls();
    // The system requires a dialog template to start on a 4-byte boundary, which an array of WORD
    // alone does not promise.
    alignas(4) WORD words[DLG_BYTES / sizeof(WORD)];
    WORD* end = BuildTemplate(words);
    ASSERT_MSG(reinterpret_cast<uint8_t*>(end) < reinterpret_cast<uint8_t*>(words) + DLG_BYTES,
               "dlgCurr < dlgBase + DLG_BYTES");

    DlgState* state = MemNewObject<DlgState>(__FILE__, __LINE__);
    StrCopy(state->run.logPath, logPath, DIAG_PATH_CHARS);
    IDiagReadHosts(logPath, &state->run.hosts);
    // May be null when the calling thread has no active window; then nothing is hidden or shown
    // again.
    HWND hidden = GetActiveWindow();
    if (hidden)
        ShowWindow(hidden, SW_HIDE);
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words),
                                             nullptr, DialogProc, reinterpret_cast<LPARAM>(state));
    // The dialog is gone by now and WM_DESTROY has waited for the thread, so nothing uses the
    // state any more.
    MemDeleteObject(state);
    // 1 means the player asked for the results. 0 after a cancel and -1 when the dialog could not
    // be created both just bring the hidden window back.
    if (result >= 1) {
        // Minimised instead of restored, so the window does not cover the opened log.
        if (hidden)
            ShowWindow(hidden, SW_MINIMIZE);
        if (s_viewer)
            s_viewer(logPath);
        else
            ShellExecuteW(nullptr, L"open", logPath, nullptr, nullptr, SW_SHOWNORMAL);
    } else if (hidden) {
        ShowWindow(hidden, SW_SHOW);
    }
}

void DiagTestSetViewer(void (*viewer)(const wchar_t* logPath)) {
    s_viewer = viewer;
}
