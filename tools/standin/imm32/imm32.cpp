// A stand-in for the input method manager, for tests only: it answers what a test scripted (the
// composition strings, the candidate list, the conversion state, the input method's file name and
// the real key of a processed key) and keeps a log of the notifications and associations it was
// asked for. No input method runs headless, so the answers stand for what a real one returns,
// malformed ones included.
#include <windows.h>
#include <imm.h>

#include <cstring>

#define STANDIN_EXPORT extern "C" __declspec(dllexport)

namespace {

const DWORD MAX_BYTES = 16384;
const DWORD MAX_NOTIFIES = 64;
const DWORD STRING_SLOTS = 4;  // result, composition, clause attributes, clause boundaries

const HIMC WINDOW_CONTEXT = reinterpret_cast<HIMC>(0x1C0);
const HIMC CREATED_CONTEXT = reinterpret_cast<HIMC>(0x2C0);

struct Blob {
    BYTE bytes[MAX_BYTES];
    DWORD size;
};

Blob s_strings[STRING_SLOTS];
Blob s_candidates;
LONG s_cursor;
BOOL s_open;
DWORD s_conversion;
DWORD s_sentence;
char s_fileName[MAX_PATH];
UINT s_virtualKey;
DWORD s_toolbar;
DWORD s_restoredToolbar;
HIMC s_associated = WINDOW_CONTEXT;
DWORD s_notifies[MAX_NOTIFIES][3];
DWORD s_notifyCount;

Blob* StringSlot(DWORD index) {
    switch (index) {
    case GCS_RESULTSTR: return &s_strings[0];
    case GCS_COMPSTR: return &s_strings[1];
    case GCS_COMPATTR: return &s_strings[2];
    case GCS_COMPCLAUSE: return &s_strings[3];
    default: return nullptr;
    }
}

void SetBlob(Blob* blob, const void* bytes, DWORD size) {
    if (!bytes || size > MAX_BYTES)
        size = 0;
    if (size)
        memcpy(blob->bytes, bytes, size);
    blob->size = size;
}

// The input method's way of answering into a caller's buffer: the size asked for with no
// buffer, else what fits.
DWORD CopyOut(const Blob& blob, void* buffer, DWORD size) {
    if (!buffer || !size)
        return blob.size;
    DWORD copied = size < blob.size ? size : blob.size;
    memcpy(buffer, blob.bytes, copied);
    return copied;
}

}  // namespace

// --- The script ---

// Forgets every answer and the log: no strings, no list, closed, no file name, context associated.
STANDIN_EXPORT void WINAPI KvStandinImmReset() {
    memset(s_strings, 0, sizeof(s_strings));
    s_candidates.size = 0;
    s_cursor = 0;
    s_open = FALSE;
    s_conversion = s_sentence = 0;
    s_fileName[0] = 0;
    s_virtualKey = 0;
    s_toolbar = s_restoredToolbar = 0;
    s_associated = WINDOW_CONTEXT;
    s_notifyCount = 0;
}

// The bytes ImmGetCompositionStringW answers for `index` (GCS_RESULTSTR, GCS_COMPSTR,
// GCS_COMPATTR, GCS_COMPCLAUSE); GCS_CURSORPOS answers `size` itself.
STANDIN_EXPORT void WINAPI KvStandinImmSetString(DWORD index, const void* bytes, DWORD size) {
    if (index == GCS_CURSORPOS) {
        s_cursor = LONG(size);
        return;
    }
    if (Blob* blob = StringSlot(index))
        SetBlob(blob, bytes, size);
}

// The bytes ImmGetCandidateListW answers for list 0, taken as they are.
STANDIN_EXPORT void WINAPI KvStandinImmSetCandidates(const void* bytes, DWORD size) {
    SetBlob(&s_candidates, bytes, size);
}

STANDIN_EXPORT void WINAPI KvStandinImmSetStatus(BOOL open, DWORD conversion, DWORD sentence) {
    s_open = open;
    s_conversion = conversion;
    s_sentence = sentence;
}

STANDIN_EXPORT void WINAPI KvStandinImmSetFileName(const char* name) {
    strncpy(s_fileName, name ? name : "", MAX_PATH - 1);
}

STANDIN_EXPORT void WINAPI KvStandinImmSetVirtualKey(UINT key) {
    s_virtualKey = key;
}

// What CtfImmHideToolbarWnd answers.
STANDIN_EXPORT void WINAPI KvStandinImmSetToolbar(DWORD hidden) {
    s_toolbar = hidden;
}

// The notifications so far as {action, index, value} into `out` (at most `max`); answers their count.
STANDIN_EXPORT DWORD WINAPI KvStandinImmNotifications(DWORD* out, DWORD max) {
    DWORD count = s_notifyCount < max ? s_notifyCount : max;
    if (out)
        memcpy(out, s_notifies, count * sizeof(s_notifies[0]));
    return s_notifyCount;
}

// The context now associated with the window: 1 the window's own, 2 the created one, 0 none.
STANDIN_EXPORT DWORD WINAPI KvStandinImmAssociated() {
    return s_associated == WINDOW_CONTEXT ? 1 : s_associated == CREATED_CONTEXT ? 2 : 0;
}

// The last value CtfImmRestoreToolbarWnd was given.
STANDIN_EXPORT DWORD WINAPI KvStandinImmRestoredToolbar() {
    return s_restoredToolbar;
}

// --- The manager's functions ---

STANDIN_EXPORT HIMC WINAPI ImmGetContext(HWND) {
    return s_associated;
}

STANDIN_EXPORT BOOL WINAPI ImmReleaseContext(HWND, HIMC) {
    return TRUE;
}

STANDIN_EXPORT HIMC WINAPI ImmAssociateContext(HWND, HIMC context) {
    HIMC previous = s_associated;
    s_associated = context;
    return previous;
}

STANDIN_EXPORT HIMC WINAPI ImmCreateContext() {
    return CREATED_CONTEXT;
}

STANDIN_EXPORT BOOL WINAPI ImmDestroyContext(HIMC) {
    return TRUE;
}

STANDIN_EXPORT BOOL WINAPI ImmGetConversionStatus(HIMC, DWORD* conversion, DWORD* sentence) {
    if (conversion)
        *conversion = s_conversion;
    if (sentence)
        *sentence = s_sentence;
    return TRUE;
}

STANDIN_EXPORT BOOL WINAPI ImmGetOpenStatus(HIMC) {
    return s_open;
}

STANDIN_EXPORT LONG WINAPI ImmGetCompositionStringW(HIMC, DWORD index, void* buffer, DWORD size) {
    if (index == GCS_CURSORPOS)
        return s_cursor;
    Blob* blob = StringSlot(index);
    return blob ? LONG(CopyOut(*blob, buffer, size)) : IMM_ERROR_GENERAL;
}

STANDIN_EXPORT DWORD WINAPI ImmGetCandidateListW(HIMC, DWORD index, CANDIDATELIST* list, DWORD size) {
    if (index != 0)
        return 0;
    // A real manager answers nothing into a buffer too small for the whole list.
    if (list && size && size < s_candidates.size)
        return 0;
    return CopyOut(s_candidates, list, size);
}

STANDIN_EXPORT UINT WINAPI ImmGetIMEFileNameA(HKL, char* name, UINT size) {
    UINT length = UINT(strlen(s_fileName));
    if (!name || !size)
        return length;
    if (length >= size)
        length = size - 1;
    memcpy(name, s_fileName, length);
    name[length] = 0;
    return length;
}

STANDIN_EXPORT UINT WINAPI ImmGetVirtualKey(HWND) {
    return s_virtualKey;
}

STANDIN_EXPORT BOOL WINAPI ImmNotifyIME(HIMC, DWORD action, DWORD index, DWORD value) {
    if (s_notifyCount < MAX_NOTIFIES) {
        s_notifies[s_notifyCount][0] = action;
        s_notifies[s_notifyCount][1] = index;
        s_notifies[s_notifyCount][2] = value;
    }
    ++s_notifyCount;
    return TRUE;
}

STANDIN_EXPORT BOOL WINAPI ImmDisableTextFrameService(DWORD) {
    return TRUE;
}

STANDIN_EXPORT DWORD WINAPI CtfImmHideToolbarWnd() {
    return s_toolbar;
}

STANDIN_EXPORT void WINAPI CtfImmRestoreToolbarWnd(void*, DWORD status) {
    s_restoredToolbar = status;
}

// --- An input method's own exports ---
// Copied into the system folder under an input method's file name, the same library plays the
// input method's own one: its reading is always two bopomofo letters, the second in error, laid out
// horizontally.

STANDIN_EXPORT UINT WINAPI GetReadingString(HIMC, UINT size, wchar_t* text, INT* error, BOOL* vertical, UINT* maxChars) {
    static const wchar_t READING[] = {0x3105, 0x3106};
    const UINT chars = 2;
    if (error)
        *error = 1;
    if (vertical)
        *vertical = FALSE;
    if (maxChars)
        *maxChars = 4;
    if (!text || !size)
        return chars;
    UINT copied = size < chars ? size : chars;
    memcpy(text, READING, copied * sizeof(wchar_t));
    return copied;
}

STANDIN_EXPORT BOOL WINAPI ShowReadingWindow(HIMC, BOOL) {
    return TRUE;
}
