// The text-services client of osctf.h. Interim: the client is not built yet, so it never starts
// and the input-method layer always takes the imm32 road; the calls below are never reached.
#include "base/os/win32/osctf.h"

bool CtfInit() {
    return false;
}

void CtfAttachWindow(HWND) {}

void CtfEnable() {}

void CtfDisable() {}

void CtfSetText(const wchar_t*, uint32_t) {}

void CtfSetSelection(int32_t, int32_t, int32_t) {}

void CtfSetTextRect(const RECT&) {}

void CtfSetOwnUi(bool) {}

void CtfTerminateComposition() {}

void CtfSelectCandidate(uint32_t) {}

void CtfCloseCandidate() {}

bool CtfKeyDown(WPARAM, LPARAM) {
    return false;
}

bool CtfKeyUp(WPARAM, LPARAM) {
    return false;
}

BOOL CtfGetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    return GetMessageW(msg, window, first, last);
}

BOOL CtfPeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    return PeekMessageW(msg, window, first, last, remove);
}

void CtfShutdown() {}
