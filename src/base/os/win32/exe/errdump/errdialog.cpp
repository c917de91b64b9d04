// The crash dialog: built from a template in memory, modal on the failing thread. It can mail the
// report on a thread of its own while it counts down, and cancels the mail when it closes.
#include <windows.h>

#include <cstring>

#include "base/os/win32/exe/errdump/errdumpint.h"
#include "base/os/win32/exe/errdump/errmail.h"
#include "base/os/win32/osdlgtemplate.h"
#include "base/os/win32/oslibrary.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"

namespace {

// Control ids.
const int ERR_ID_SEND = 1;
// The value is IDCANCEL, which the dialog manager sends for Escape, so Escape takes the same path
// as this button.
const int ERR_ID_DONT_SEND = 2;
const int ERR_ID_MESSAGE_1 = 1000;
const int ERR_ID_MESSAGE_2 = 1001;
const int ERR_ID_NOTES_LABEL = 1002;
const int ERR_ID_DETAILS_BOX = 1003;
const int ERR_ID_NOTES = 1004;
const int ERR_ID_INCLUDE_EMAIL = 1005;
const int ERR_ID_DETAILS = 1006;

const UINT_PTR ERR_TIMER = 1;
// How often the timer looks at the mail thread and the countdown.
const UINT ERR_TIMER_MS = 50;
const int ERR_NOTES_CHARS = 512;
// Three bytes for each of the 512 characters: a UTF-16 unit takes at most three in UTF-8, so 511
// units and a terminator need 1534.
const int ERR_NOTES_BYTES = 1536;
const size_t ERR_BUTTON_CHARS = 64;
const WORD ERR_CLASS_BUTTON = 0x80;
const WORD ERR_CLASS_EDIT = 0x81;
const WORD ERR_CLASS_STATIC = 0x82;

const char ERR_GAME_WINDOW_CLASS[] = "Tulvanic_Dx_Window_Class";

// The English texts stand until start-up registers the player's language.
const char* s_texts[ERR_TEXTS] = {
    "&Send report to Tulvanic",
    "Don't send",
    "A serious error has occurred that prevents the program from continuing to run; however, your help can "
    "help prevent this error from occurring in the future by reporting the error to Tulvanic. Please press the "
    "send button to report this error.",
    "Your assistance in tracking this error is greatly appreciated, and your email address will not be used "
    "for any purpose other than in relation to this error report.",
    "&Please enter any notes you think might be helpful to solving this problem.",
    "&Include email reply address",
    "Your error log has been sent to Tulvanic. Your help is appreciated!",
    "An error prevented your email from being sent to Tulvanic!",
    "Cancel send:%u",
    "Sho&w details >>",
};

// The send attempts: one, so a report goes out at most once per dialog.
struct SendAttempt {
    // How long the attempt may run before OnTimer treats it as overdue.
    uint32_t timeoutMs;
};
// A further row would give a further attempt, started by OnTimer when the one before fails or runs
// out of time.
const SendAttempt SEND_ATTEMPTS[] = {{60000}};
const uint32_t ERR_SEND_ATTEMPTS = sizeof(SEND_ATTEMPTS) / sizeof(SEND_ATTEMPTS[0]);

struct DialogState {
    // Sends started so far, which is also the index of the next row in SEND_ATTEMPTS.
    uint32_t attempts;
    // Null while no send is running or waiting to be collected; this decides whether the Send
    // button sends or cancels.
    HANDLE mailThread;
    ErrMailRecord* mailRecord;  // the running send's
    // A GetTickCount value, which wraps, so it is compared only through a signed difference.
    uint32_t deadline;
    // The number now on the button, kept so that the label is set only when it changes.
    uint32_t secondsShown;
    const char* title;
    const char* file;
    uint32_t line;
    // The size of the whole `text` buffer, not of the string in it: the mail record is placed from
    // this end.
    uint32_t capacity;
    char* text;
    const char* exeName;
};

// --- The template ---

struct ControlRow {
    WORD id;
    WORD classAtom;
    DWORD style;
    // In dialog units, which scale with the dialog's font, not in pixels.
    short x, y, width, height;
};

// The order of the rows is also the tab order. The details box starts at 121 and is 126 high, so
// it lies almost wholly below the dialog's initial height of 122 until ShowDetails enlarges the
// window.
const ControlRow CONTROLS[] = {
    {ERR_ID_MESSAGE_1, ERR_CLASS_STATIC, 0, 10, 3, 399, 24},
    {ERR_ID_MESSAGE_2, ERR_CLASS_STATIC, 0, 10, 30, 399, 16},
    {ERR_ID_DETAILS, ERR_CLASS_BUTTON, WS_TABSTOP, 10, 49, 66, 14},
    {ERR_ID_SEND, ERR_CLASS_BUTTON, WS_TABSTOP | BS_DEFPUSHBUTTON, 212, 49, 120, 14},
    {ERR_ID_DONT_SEND, ERR_CLASS_BUTTON, WS_TABSTOP, 339, 49, 70, 14},
    {ERR_ID_INCLUDE_EMAIL, ERR_CLASS_BUTTON, WS_TABSTOP | BS_AUTOCHECKBOX, 212, 64, 185, 10},
    {ERR_ID_NOTES_LABEL, ERR_CLASS_STATIC, 0, 10, 73, 399, 8},
    {ERR_ID_NOTES, ERR_CLASS_EDIT, WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_WANTRETURN | ES_MULTILINE, 10, 84, 399, 33},
    {ERR_ID_DETAILS_BOX, ERR_CLASS_EDIT, WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_MULTILINE, 10, 121,
     399, 126},
};

// Writes the fields in the order the extended dialog template prescribes; `words` must be
// DWORD-aligned and large enough for the header and the controls.
void BuildTemplate(WORD* words) {
    COsDialogTemplate out(words);
    out.Word(1);       // version
    out.Word(0xFFFF);  // extended template
    out.Dword(0);      // help id
    out.Dword(WS_EX_TOPMOST);
    out.Dword(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_SETFOREGROUND | DS_MODALFRAME |
              DS_SETFONT);
    // Has to equal the number of items written below, or the system reads past them or misses
    // some.
    out.Word(WORD(sizeof(CONTROLS) / sizeof(CONTROLS[0])));
    out.Word(0);  // x
    out.Word(0);  // y
    out.Word(420);
    out.Word(122);
    out.Word(0);  // no menu
    out.Word(0);  // the default class
    out.Text(L"");
    // The font fields from here to the typeface are present because DS_SETFONT is set; one without
    // the other would shift everything after them.
    out.Word(8);    // points
    out.Word(FW_NORMAL);
    out.Word(0);    // not italic, character set 0
    out.Text(L"MS Shell Dlg");
    for (const ControlRow& control : CONTROLS) {
        // The system expects each item on a DWORD boundary, and the variable-length texts before
        // it can end off one.
        out.AlignDword();
        out.Dword(0);  // help id
        out.Dword(0);  // extended style
        out.Dword(WS_CHILD | WS_VISIBLE | control.style);
        out.Word(WORD(control.x));
        out.Word(WORD(control.y));
        out.Word(WORD(control.width));
        out.Word(WORD(control.height));
        out.Dword(control.id);
        // Announces that a predefined class atom follows instead of a class name.
        out.Word(0xFFFF);
        out.Word(control.classAtom);
        // The labels are set in InitDialog, because their texts can be replaced at run time.
        out.Text(L"");
        out.Word(0);  // no creation data
    }
}

// --- Sending ---

void ShowCountdown(HWND dialog, DialogState* state) {
    // The signed difference stays right across the tick counter's wrap: a deadline of 0x10 seen at
    // 0xFFFFFFF0 leaves 32 ms.
    int32_t left = int32_t(state->deadline - GetTickCount());
    uint32_t seconds = left > 0 ? uint32_t(left) / 1000 : 0;
    // The timer fires about twenty times a second, but the label changes only once.
    if (seconds == state->secondsShown)
        return;
    state->secondsShown = seconds;
    char text[ERR_BUTTON_CHARS];
    StrPrintfA(text, ERR_BUTTON_CHARS, s_texts[ERR_TEXT_CANCEL_SEND], unsigned(seconds));
    SetDlgItemTextA(dialog, ERR_ID_SEND, text);
}

// Cancels the send and waits until its thread has ended on its own: ended from outside, it could
// leave the heap's or the loader's lock held, and the minidump written next would wait on it.
void EndMailThread(DialogState* state) {
    // Nothing to end before the first send or after an earlier call, so this can be called
    // repeatedly.
    if (!state->mailThread)
        return;
    // Must come before the wait, which has no time limit.
    ErrMailCancel(state->mailRecord);
    WaitForSingleObject(state->mailThread, INFINITE);
    CloseHandle(state->mailThread);
    state->mailThread = nullptr;
}

// The player's notes as UTF-8, at most ERR_NOTES_CHARS - 1 characters of them.
void ReadNotes(HWND dialog, char* utf8) {
    char ansi[ERR_NOTES_BYTES];
    GetDlgItemTextA(dialog, ERR_ID_NOTES, ansi, ERR_NOTES_BYTES);
    // Room for the whole text (a byte makes at most one UTF-16 unit), so that the conversion never
    // takes memory of its own: the heap may be what failed. No ANSI code page makes surrogate
    // pairs, so the cut splits none.
    wchar_t wide[ERR_NOTES_BYTES];
    OsStrToWide(wide, ansi, ERR_NOTES_BYTES);
    // Cut after the conversion, so that the limit counts characters and not ANSI bytes.
    wide[ERR_NOTES_CHARS - 1] = 0;
    StrToUtf8(utf8, wide, ERR_NOTES_BYTES);
}

// Starts the next attempt, or returns false and changes nothing when none is left. Both the Send
// button and the timer come here.
bool StartSend(HWND dialog, DialogState* state) {
    if (state->attempts >= ERR_SEND_ATTEMPTS)
        return false;
    // The new record takes the same bytes as the previous one, so the thread using that must have
    // ended.
    EndMailThread(state);
    uint32_t attempt = state->attempts++;
    // Set once: the timer keeps firing through later attempts.
    if (attempt == 0)
        SetTimer(dialog, ERR_TIMER, ERR_TIMER_MS, nullptr);
    ShowWindow(GetDlgItem(dialog, ERR_ID_INCLUDE_EMAIL), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, ERR_ID_DONT_SEND), SW_HIDE);
    bool includeSender = IsDlgButtonChecked(dialog, ERR_ID_INCLUDE_EMAIL) == BST_CHECKED;
    EnableWindow(GetDlgItem(dialog, ERR_ID_INCLUDE_EMAIL), FALSE);
    char notes[ERR_NOTES_BYTES];
    ReadNotes(dialog, notes);
    EnableWindow(GetDlgItem(dialog, ERR_ID_NOTES), FALSE);

    // The mail record takes the last bytes of the report's buffer; the text ends before it.
    uintptr_t end = reinterpret_cast<uintptr_t>(state->text) + state->capacity;
    // Placed as high as it fits and then rounded down to a multiple of 8: a 0x100-byte record in a
    // buffer ending at 0x5003 starts at 0x4F00.
    ErrMailRecord* record = reinterpret_cast<ErrMailRecord*>((end - sizeof(ErrMailRecord)) & ~uintptr_t(7));
    // Cuts the text only if it reaches the record. The log file and the details box already have
    // it whole, as both were filled before a send could start.
    reinterpret_cast<char*>(record)[-1] = 0;
    ErrMailPrepare(record, ErrMailGetServer(), state->text, state->title, state->exeName, state->file, state->line,
                   notes, includeSender);
    state->mailRecord = record;
    // Started only once the record is complete, since the thread works from it.
    state->mailThread = ErrMailStart(record);
    state->deadline = GetTickCount() + SEND_ATTEMPTS[attempt].timeoutMs;
    // No countdown reaches this value, so the call below sets the label at once, to about 60 for
    // the first attempt.
    state->secondsShown = UINT32_MAX;
    ShowCountdown(dialog, state);
    return true;
}

void StopWithMessage(HWND dialog, DialogState* state, uint32_t text) {
    // Stopped before the message box, whose own message loop would otherwise deliver further ticks
    // and enter OnTimer again.
    KillTimer(dialog, ERR_TIMER);
    EnableWindow(GetDlgItem(dialog, ERR_ID_SEND), FALSE);
    // With no owner given, MB_TASKMODAL disables this thread's other top-level windows, so the
    // dialog takes no clicks meanwhile.
    MessageBoxA(nullptr, s_texts[text], state->exeName, MB_OK | MB_TASKMODAL);
}

void OnTimer(HWND dialog, DialogState* state) {
    ShowCountdown(dialog, state);
    // Starts as a failure, so that a send without a thread counts as a failed attempt.
    DWORD exitCode = 1;
    bool ended = !state->mailThread || WaitForSingleObject(state->mailThread, 0) == WAIT_OBJECT_0;
    if (ended && state->mailThread)
        GetExitCodeThread(state->mailThread, &exitCode);
    if (ended && exitCode == 0) {
        StopWithMessage(dialog, state, ERR_TEXT_SENT);
        EndDialog(dialog, 0);
        return;
    }
    // Still running and within its time: look again at the next tick.
    if (!ended && int32_t(state->deadline - GetTickCount()) > 0)
        return;
    // A failed or overdue attempt: the next one, when there is one.
    if (!StartSend(dialog, state))
        StopWithMessage(dialog, state, ERR_TEXT_NOT_SENT);
}

void ShowDetails(HWND dialog) {
    RECT notes, details, window;
    GetWindowRect(GetDlgItem(dialog, ERR_ID_NOTES), &notes);
    GetWindowRect(GetDlgItem(dialog, ERR_ID_DETAILS_BOX), &details);
    GetWindowRect(dialog, &window);
    // The window grows by the distance between the two boxes' lower edges and moves up by half of
    // it, which keeps its centre: edges at 400 and 660 make it 260 taller and 130 higher.
    int grow = details.bottom - notes.bottom;
    int up = grow / 2;
    SetWindowPos(dialog, nullptr, window.left, window.top - up, window.right - window.left,
                 window.bottom - window.top + grow, SWP_NOZORDER);
    // With the button gone, the window cannot be enlarged a second time.
    ShowWindow(GetDlgItem(dialog, ERR_ID_DETAILS), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, ERR_ID_DETAILS_BOX), SW_SHOW);
}

void SetDetailsFont(HWND dialog) {
    HMODULE library = OsLoadSystemLibrary(L"Gdi32.dll");
    using CreateFontProc = HFONT(WINAPI*)(const LOGFONTA*);
    // If the function or the font cannot be had, the box keeps the dialog's font.
    if (CreateFontProc createFont = OsGetProc<CreateFontProc>(library, "CreateFontIndirectA")) {
        LOGFONTA description = {};
        // A negative height asks for the height of the characters, without the internal leading.
        description.lfHeight = -12;
        description.lfCharSet = DEFAULT_CHARSET;
        // Fixed pitch keeps the report's columns of hexadecimal digits aligned.
        description.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        StrCopyA(description.lfFaceName, "Courier New", LF_FACESIZE);
        if (HFONT font = createFont(&description))
            SendDlgItemMessageA(dialog, ERR_ID_DETAILS_BOX, WM_SETFONT, WPARAM(font), FALSE);
    }
    if (library)
        FreeLibrary(library);
}

void InitDialog(HWND dialog, DialogState* state) {
    // Stored first, so that the messages after this one find the state.
    SetWindowLongPtrA(dialog, GWLP_USERDATA, LONG_PTR(state));
    SetWindowTextA(dialog, state->exeName);
    SetDetailsFont(dialog);
    SetDlgItemTextA(dialog, ERR_ID_DETAILS_BOX, state->text);
    SendDlgItemMessageA(dialog, ERR_ID_NOTES, EM_LIMITTEXT, ERR_NOTES_CHARS, 0);
    const struct {
        int id;
        uint32_t text;
    } LABELS[] = {{ERR_ID_SEND, ERR_TEXT_SEND},
                  {ERR_ID_DONT_SEND, ERR_TEXT_DONT_SEND},
                  {ERR_ID_MESSAGE_1, ERR_TEXT_MESSAGE_1},
                  {ERR_ID_MESSAGE_2, ERR_TEXT_MESSAGE_2},
                  {ERR_ID_NOTES_LABEL, ERR_TEXT_NOTES_LABEL},
                  {ERR_ID_INCLUDE_EMAIL, ERR_TEXT_INCLUDE_EMAIL},
                  {ERR_ID_DETAILS, ERR_TEXT_DETAILS}};
    for (const auto& label : LABELS)
        SetDlgItemTextA(dialog, label.id, s_texts[label.text]);
    // The template creates every control visible, so the details box is hidden here.
    ShowWindow(GetDlgItem(dialog, ERR_ID_DETAILS_BOX), SW_HIDE);
    CheckDlgButton(dialog, ERR_ID_INCLUDE_EMAIL, BST_CHECKED);
    SetFocus(GetDlgItem(dialog, ERR_ID_NOTES));
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored it; messages sent earlier see no state.
    DialogState* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog, reinterpret_cast<DialogState*>(lParam));
        return FALSE;  // the notes box keeps the focus
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ERR_ID_SEND:
            // One button with two roles: it starts a send, and while one is under way it closes
            // the dialog, which cancels the send.
            if (!state->mailThread)
                StartSend(dialog, state);
            else
                EndDialog(dialog, 0);
            return TRUE;
        case ERR_ID_DONT_SEND:
            EndDialog(dialog, 0);
            return TRUE;
        case ERR_ID_DETAILS:
            ShowDetails(dialog);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_SYSCOMMAND:
        // The system uses the low four bits itself, so they are masked off: 0xF063 still means
        // SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) != SC_CLOSE)
            return FALSE;
        EndDialog(dialog, 0);
        return TRUE;
    case WM_TIMER:
        if (state)
            OnTimer(dialog, state);
        return TRUE;
    case WM_DESTROY:
        // However the dialog is closed, the mail thread ends here. Its record lies in the report's
        // buffer, which the caller releases later.
        if (state)
            EndMailThread(state);
        return FALSE;
    default:
        return FALSE;
    }
}

// The game window of this process as the dialog's owner; a topmost one is hidden first, so that
// it cannot cover the dialog.
HWND GameWindowOwner() {
    HWND game = FindWindowA(ERR_GAME_WINDOW_CLASS, nullptr);
    DWORD process = 0;
    // The search covers the whole desktop, so a window of another process may turn up; the dialog
    // then has no owner.
    if (!game || !GetWindowThreadProcessId(game, &process) || process != GetCurrentProcessId())
        return nullptr;
    if (GetWindowLongPtrA(game, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        ShowWindow(game, SW_HIDE);
        // Hands the foreground to the next window in Z order, in place of the one just hidden.
        if (HWND below = GetWindow(game, GW_HWNDNEXT))
            SetForegroundWindow(below);
    }
    return game;
}

}  // namespace

// Keeps the pointer and not a copy, so `text` must stay valid for as long as a dialog may be
// shown. An index out of range is ignored.
void ErrDumpSetText(uint32_t index, const char* text) {
    if (index < ERR_TEXTS)
        s_texts[index] = text;
}

intptr_t IErrDialogShow(const char* exeName, const char* title, const char* file, uint32_t line, uint32_t capacity,
                        char* text) {
    // The system requires a template aligned to a DWORD, which WORD alone does not give.
    alignas(4) WORD words[1024];
    BuildTemplate(words);
    HWND owner = GameWindowOwner();
    DialogState state = {};
    state.title = title;
    state.file = file;
    state.line = line;
    state.capacity = capacity;
    state.text = text;
    state.exeName = exeName;
    ShowCursor(TRUE);
    // Returns only when the dialog has closed, so the state can live on this frame.
    INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<DLGTEMPLATE*>(words), owner,
                                             DialogProc, LPARAM(&state));
    // A dialog that could not be created gives -1, which becomes 0, the same result as closing it.
    return result < 0 ? 0 : result;
}
