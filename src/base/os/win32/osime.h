// The input-method layer of the game window: composition and candidate lists through text services
// or imm32. Interim: only what the Direct3D back end's device window calls is declared, and none of
// it does anything yet; the input-method layer's own work replaces these.
#pragma once

#include <windows.h>

#include <cstdint>

// Initialises the input-method layer. Interim: nothing to initialise.
void ImeInit();
// Attaches the layer to `window`. Interim: nothing is attached.
void ImeAttachWindow(HWND window);
// Releases the layer's contexts for `window`. Interim: nothing is held.
void ImeShutdown(HWND window);
// Detaches and re-attaches the input method of `window`. Interim: nothing is attached.
void ImeDisable(HWND window);
void ImeEnable(HWND window);
// Closes candidate list `list`. Interim: no list exists.
void ImeCloseCandidates(HWND window, uint32_t list);
// Selects candidate `candidate` of `list`, the second also starting the list's page there.
// Interim: no list exists.
void ImeSelectCandidate(HWND window, uint32_t list, uint32_t candidate);
void ImeSelectCandidatePage(HWND window, uint32_t list, uint32_t candidate);
// Cancels or completes the composition of `window`. Interim: no composition exists.
void ImeCancelComposition(HWND window);
void ImeCompleteComposition(HWND window);
// Tells the layer whether the game runs in exclusive full screen. Interim: nothing adjusts to it.
void ImeSetFullScreen(bool fullScreen);
