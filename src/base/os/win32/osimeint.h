// Inside the input-method layer of osime.h: its one set of state, the input method manager's
// functions bound by name, and what its files ask of each other. For osime*.cpp only.
#pragma once

#include <windows.h>
#include <imm.h>

#include <cstddef>
#include <cstdint>

#include "base/os/win32/osime.h"
#include "base/os/win32/osimerecord.h"
#include "base/rtl/array.h"

// The private message of a reading string the layer made itself (the text-services client's
// messages follow from WM_APP + 4 on, osctf.h).
const UINT IME_MSG_READING = WM_APP + 2;
// A character the input method made, posted ahead of its character message.
const UINT IME_MSG_CHAR = WM_APP + 3;

// The input method manager's functions, bound by name; any may be null.
struct ImeImm {
    HMODULE module;
    HIMC(WINAPI* getContext)(HWND);
    BOOL(WINAPI* releaseContext)(HWND, HIMC);
    HIMC(WINAPI* associateContext)(HWND, HIMC);
    HIMC(WINAPI* createContext)();
    BOOL(WINAPI* destroyContext)(HIMC);
    BOOL(WINAPI* getConversionStatus)(HIMC, DWORD*, DWORD*);
    BOOL(WINAPI* getOpenStatus)(HIMC);
    LONG(WINAPI* getCompositionString)(HIMC, DWORD, void*, DWORD);
    DWORD(WINAPI* getCandidateList)(HIMC, DWORD, CANDIDATELIST*, DWORD);
    UINT(WINAPI* getFileName)(HKL, char*, UINT);
    UINT(WINAPI* getVirtualKey)(HWND);
    BOOL(WINAPI* notify)(HIMC, DWORD, DWORD, DWORD);
    BOOL(WINAPI* disableTextFrameService)(DWORD);
    void(WINAPI* restoreToolbar)(void*, DWORD);
    DWORD(WINAPI* hideToolbar)();
};

// What the layer knows of the input method of one keyboard layout.
struct ImeDescription {
    HKL layout;
    uint32_t id;       // file version major << 24 | (minor & 0xFF) << 16 | layout language
    uint32_t version;  // the file version's low 32 bits
    uint32_t subtype;
    bool listed;       // a Chinese input method whose reading strings the layer knows how to read
};

// The text of the focused field with the composition spliced in.
struct ImeComposition {
    TArray<wchar_t> text{256};  // always terminated: Count() is the characters + 1
    int32_t start;
    int32_t end;
    int32_t cursor;
    uint32_t composing;
    uint32_t korean;
    uint32_t runCount;
    ImeClauseRun runs[IME_MAX_CLAUSE_RUNS];
};

typedef UINT(WINAPI* ImeGetReadingProc)(HIMC, UINT, wchar_t*, INT*, BOOL*, UINT*);
typedef BOOL(WINAPI* ImeShowReadingProc)(HIMC, BOOL);

struct ImeState {
    HWND window;
    HIMC previousContext;  // the window's own, taken away while the game runs
    HIMC ownContext;
    HKL layout;
    ImeLanguage language;
    bool flagA;
    bool flagB;
    HMODULE imeLibrary;
    ImeGetReadingProc getReading;
    ImeShowReadingProc showReading;
    ImeDescription description;
    ImeComposition* composition;
    bool candidateOpen;
    bool enabled;
    bool ctfRunning;    // the text-services client started
    bool textServices;  // the client serves the input now
    bool toolbarHidden;
    DWORD toolbarStatus;
};

ImeState& IImeState();
ImeImm& IImeImm();

// Loads and binds the input method manager (the system's, or the tests'); unloading clears it.
void IImeLoadImm();
void IImeUnloadImm();

// The window's input context for a query, released with IImeReleaseContext; null when none.
HIMC IImeGetContext();
void IImeReleaseContext(HIMC context);

// The layout handle's 32 bits (64-bit builds carry them sign-extended).
uint32_t IImeLayoutBits(HKL layout);

// Whether `layout` is an input method of the manager rather than a plain keyboard.
bool IImeIsImmLayout(HKL layout);

// Loads the input method's own library of `layout` from the system folder with its reading exports.
void IImeLoadImeLibrary(HKL layout);

// At an input-language change to `layout`: hands the input to the text-services client or back to
// the manager, keeping the enabled state. Nothing while the client does not run.
void IImeSwitchRoad(HKL layout);

// --- Language and description ---

// Takes `layout` as the current one: its input method's library, language, flags and description.
void IImeSetLayout(HKL layout);

// The state record of the manager's road.
void IImeFillState(OsMsg* osMsg);

// Whether a character message (wParam, lParam) is to be taken as the input method's own output
// (simplified Chinese, input method not listed).
bool IImeIsImeCharacter(uint32_t character, int32_t lParam);

// The version of the current input method as major * 10 + minor.
uint32_t IImeVersionTenths();

// --- Composition ---

// Applies a composition message's flags `flags` to the composition state.
void IImeUpdateComposition(uint32_t flags);

// The composition payload of the state; for an end of composition the state collapses first.
void* IImeMakeComposition(bool ending);

// --- Candidate lists and reading strings ---

// How the layer pages and marks a candidate list.
struct ImeCandidateRules {
    bool flagA;
    bool flagB;
    bool showSelection;  // false: the selection is reported as -1
    bool alignToSelection;  // the page starts at the page that holds the selection
    bool pagesByLength;  // pages are formed by the candidates' lengths
};

// The candidate payload of the manager's candidate list in `list` (`bytes` of it, as the manager
// answered); null, logged, when its counts or offsets run past the block.
void* IImeParseCandidateList(const uint8_t* list, size_t bytes, const ImeCandidateRules& rules);

// The candidate payload of the current context's list 0; null when there is none or it is corrupt.
void* IImeReadCandidateList();

// The reading-string payload of the current input method; null when it has none to tell.
void* IImeReadReading();
