// The input-method layer of osime.h (interim).
#include "base/os/win32/osime.h"

void ImeInit() {}

void ImeAttachWindow(HWND) {}

void ImeShutdown(HWND) {}

void ImeDisable(HWND) {}

void ImeEnable(HWND) {}

void ImeCloseCandidates(HWND, uint32_t) {}

void ImeSelectCandidate(HWND, uint32_t, uint32_t) {}

void ImeSelectCandidatePage(HWND, uint32_t, uint32_t) {}

void ImeCancelComposition(HWND) {}

void ImeCompleteComposition(HWND) {}

void ImeSetFullScreen(bool) {}
