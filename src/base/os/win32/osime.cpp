// The input-method layer of osime.h: its state, its life and the choice of road.
#include "base/os/win32/osime.h"

#include "base/os/win32/osctf.h"
#include "base/os/win32/osimeint.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

ImeState s_ime;
ImeImm s_imm;
wchar_t s_testLibrary[MAX_PATH];
bool s_testTextServices = true;

// A text service's layout handles lie below this; the manager's input methods from 0xE0000000.
const uint32_t IME_TEXT_SERVICE_LAYOUT_LIMIT = 0x20000000;

// The field's own type picks the function type that is bound. The calls in this file test their
// pointer first, as a manager may lack some of the exports.
template <class Proc>
void Bind(Proc* proc, const char* name) {
    *proc = OsGetProc<Proc>(s_imm.module, name);
}

bool IsVistaOrLater() {
    // GetVersion puts the major version in the lowest byte and the minor one above it: 6.1 reads
    // 0x0106, giving 6, while 5.1 gives 5. The top bit marks the old non-NT systems.
    DWORD version = GetVersion();
    return !(version & 0x80000000) && LOBYTE(LOWORD(version)) >= 6;
}

// The manager's road owns the window's input: its own context goes, the program's comes (and is
// associated only while input methods are on).
void TakeWindowContext() {
    if (!s_ime.window || !s_imm.associateContext || !s_imm.createContext)
        return;
    // Associating null answers the context the window had; it must be kept before the program's
    // own goes in, or it could not be given back.
    s_ime.previousContext = s_imm.associateContext(s_ime.window, nullptr);
    s_ime.ownContext = s_imm.createContext();
    if (s_ime.enabled)
        s_imm.associateContext(s_ime.window, s_ime.ownContext);
}

// Reassociates before destroying, so that the window never holds a destroyed context. Once
// IImeUnloadImm has cleared the pointers this leaves the window alone, so ImeShutdown may call it
// after a switch to text services.
void GiveWindowContextBack() {
    if (s_ime.window && s_imm.associateContext)
        s_imm.associateContext(s_ime.window, s_ime.previousContext);
    if (s_ime.ownContext && s_imm.destroyContext)
        s_imm.destroyContext(s_ime.ownContext);
    s_ime.previousContext = nullptr;
    s_ime.ownContext = nullptr;
}

void FreeImeLibrary() {
    if (s_ime.imeLibrary)
        FreeLibrary(s_ime.imeLibrary);
    s_ime.imeLibrary = nullptr;
    s_ime.getReading = nullptr;
    s_ime.showReading = nullptr;
}

}  // namespace

ImeState& IImeState() {
    return s_ime;
}

ImeImm& IImeImm() {
    return s_imm;
}

void IImeLoadImm() {
    if (s_imm.module)
        return;
    s_imm.module = s_testLibrary[0] ? LoadLibraryW(s_testLibrary) : OsLoadSystemLibrary(L"imm32.dll");
    if (!s_imm.module) {
        LogMsg(1, "Ime: no input method manager");
        return;
    }
    Bind(&s_imm.getContext, "ImmGetContext");
    Bind(&s_imm.releaseContext, "ImmReleaseContext");
    Bind(&s_imm.associateContext, "ImmAssociateContext");
    Bind(&s_imm.createContext, "ImmCreateContext");
    Bind(&s_imm.destroyContext, "ImmDestroyContext");
    Bind(&s_imm.getConversionStatus, "ImmGetConversionStatus");
    Bind(&s_imm.getOpenStatus, "ImmGetOpenStatus");
    Bind(&s_imm.getCompositionString, "ImmGetCompositionStringW");
    Bind(&s_imm.getCandidateList, "ImmGetCandidateListW");
    Bind(&s_imm.getFileName, "ImmGetIMEFileNameA");
    Bind(&s_imm.getVirtualKey, "ImmGetVirtualKey");
    Bind(&s_imm.notify, "ImmNotifyIME");
    Bind(&s_imm.disableTextFrameService, "ImmDisableTextFrameService");
    Bind(&s_imm.restoreToolbar, "CtfImmRestoreToolbarWnd");
    Bind(&s_imm.hideToolbar, "CtfImmHideToolbarWnd");
}

void IImeUnloadImm() {
    FreeImeLibrary();
    if (s_imm.module)
        FreeLibrary(s_imm.module);
    // Clearing every pointer turns the guarded calls through them into no-ops and lets IImeLoadImm
    // load again.
    s_imm = {};
}

HIMC IImeGetContext() {
    return s_imm.getContext && s_ime.window ? s_imm.getContext(s_ime.window) : nullptr;
}

void IImeReleaseContext(HIMC context) {
    if (context && s_imm.releaseContext)
        s_imm.releaseContext(s_ime.window, context);
}

// On 64-bit Windows a layout handle is sign-extended: 0xFFFFFFFFE0010411 becomes 0xE0010411 here,
// which the range checks can compare.
uint32_t IImeLayoutBits(HKL layout) {
    return uint32_t(uintptr_t(layout));
}

bool IImeIsImmLayout(HKL layout) {
    return (IImeLayoutBits(layout) & 0xF0000000) == 0xE0000000;
}

// The previous library goes first, so a layout without an input-method file, or a name that does
// not convert, leaves none loaded.
void IImeLoadImeLibrary(HKL layout) {
    FreeImeLibrary();
    char name[MAX_PATH];
    if (!s_imm.getFileName || !s_imm.getFileName(layout, name, MAX_PATH))
        return;
    name[MAX_PATH - 1] = 0;
    wchar_t wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH))
        return;
    // Input methods are system files: one planted elsewhere must not stand in for them.
    s_ime.imeLibrary = OsLoadSystemLibrary(wide);
    if (!s_ime.imeLibrary)
        LogMsg(1, "Ime: the input method's library %s is missing", name);
    s_ime.getReading = OsGetProc<ImeGetReadingProc>(s_ime.imeLibrary, "GetReadingString");
    s_ime.showReading = OsGetProc<ImeShowReadingProc>(s_ime.imeLibrary, "ShowReadingWindow");
}

void ImeInit() {
    // One game window, one layer: a second device window shares the first one's.
    if (s_ime.composition)
        return;
    if (s_testTextServices && IsVistaOrLater() && CtfInit()) {
        s_ime.ctfRunning = true;
        // The client keeps running even when the manager serves the current layout, so
        // IImeSwitchRoad can change over later. 0x04090409 starts on text services, 0xE0010411 on
        // the manager.
        s_ime.textServices = IImeLayoutBits(GetKeyboardLayout(0)) < IME_TEXT_SERVICE_LAYOUT_LIMIT;
    }
    if (!s_ime.textServices) {
        IImeLoadImm();
        if (!s_ime.ctfRunning && s_imm.disableTextFrameService)
            s_imm.disableTextFrameService(DWORD(-1));
        if (!s_ime.ctfRunning && s_imm.hideToolbar) {
            // Hiding answers the status that restoring needs. With its low bit clear the call is
            // undone at once and no status is kept; 3 has it set and is kept for ImeOnKillFocus
            // and ImeShutdown.
            DWORD status = s_imm.hideToolbar();
            if (status & 1) {
                s_ime.toolbarHidden = true;
                s_ime.toolbarStatus = status;
            } else if (s_imm.restoreToolbar) {
                s_imm.restoreToolbar(nullptr, status);
            }
        }
        IImeSetLayout(GetKeyboardLayout(0));
    }
    s_ime.composition = MemNewObject<ImeComposition>(__FILE__, __LINE__);
    s_ime.composition->text.Add(0);
}

void ImeAttachWindow(HWND window) {
    // Recorded first, because TakeWindowContext does nothing without a window. The client gets the
    // window on either road, ready for a later switch.
    s_ime.window = window;
    if (s_ime.ctfRunning)
        CtfAttachWindow(window);
    if (!s_ime.textServices)
        TakeWindowContext();
}

void ImeShutdown() {
    // The context and the language bar are handed back through the manager's functions, so both
    // come before the unload; s_ime is cleared last, since the steps read it.
    GiveWindowContextBack();
    if (s_ime.ctfRunning)
        CtfShutdown();
    if (s_ime.composition)
        MemDeleteObject(s_ime.composition);
    if (s_ime.toolbarHidden && s_imm.restoreToolbar)
        s_imm.restoreToolbar(nullptr, s_ime.toolbarStatus);
    IImeUnloadImm();
    s_ime = {};
}

// Switches road at an input-language change: a text service takes over from the manager, or the
// manager from a text service; the enabled state carries over either way.
void IImeSwitchRoad(HKL layout) {
    if (!s_ime.ctfRunning)
        return;
    if (IImeLayoutBits(layout) < 0xE0000000) {
        if (s_ime.textServices)
            return;
        s_ime.textServices = true;
        // Must precede the unload, which clears the functions it calls.
        GiveWindowContextBack();
        IImeUnloadImm();
        if (s_ime.enabled)
            CtfEnable();
        else
            CtfDisable();
        return;
    }
    if (!s_ime.textServices)
        return;
    s_ime.textServices = false;
    IImeLoadImm();
    TakeWindowContext();
}

void ImeEnable() {
    // Kept even with no window yet: TakeWindowContext, IImeSwitchRoad and ImeOnSetFocus act on it
    // later.
    s_ime.enabled = true;
    if (s_ime.textServices)
        CtfEnable();
    else if (s_ime.window && s_imm.associateContext)
        s_imm.associateContext(s_ime.window, s_ime.ownContext);
}

void ImeDisable() {
    s_ime.enabled = false;
    if (s_ime.textServices)
        CtfDisable();
    else if (s_ime.window && s_imm.associateContext)
        s_imm.associateContext(s_ime.window, nullptr);
}

void ImeOnSetFocus() {
    if (s_ime.textServices) {
        if (s_ime.enabled)
            CtfEnable();
        else
            CtfDisable();
        return;
    }
    // The language bar comes back whenever the system shows the window; it stays hidden in the game.
    if (s_ime.toolbarHidden && s_imm.hideToolbar)
        s_imm.hideToolbar();
}

void ImeOnKillFocus() {
    // toolbarHidden stays set, so ImeOnSetFocus hides the bar again.
    if (!s_ime.textServices && s_ime.toolbarHidden && s_imm.restoreToolbar)
        s_imm.restoreToolbar(nullptr, s_ime.toolbarStatus);
}

void ImeTestUseLibrary(const wchar_t* path) {
    s_testLibrary[0] = 0;
    if (path)
        lstrcpynW(s_testLibrary, path, MAX_PATH);
}

void ImeTestAllowTextServices(bool allow) {
    s_testTextServices = allow;
}
