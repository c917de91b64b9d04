// The product's text entry fields: the engine edit control with the product's drawing pushed over
// it (background art, caret, selection, text colours and the input-method indicator).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The field: the engine edit as base; pushes UiCtlEditBoxProc on creation.
uint32_t UiCtlEditProc(const FrameMsgHdr* hdr, void* data, void* result);
// The drawing class.
uint32_t UiCtlEditBoxProc(const FrameMsgHdr* hdr, void* data, void* result);

// The indicator image for input-method language `language` with conversion status `status`.
// Statuses from 0x10000 carry the Chinese input modes, 11 images each; any other language, or a
// mode past the list's 24 images, shows image 0 (off).
uint32_t UiCtlEditImeImage(uint32_t language, uint32_t status);
