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

// Fields that complete names: the engine auto-complete edit with the same drawing, its candidate
// list and rows in the product's look.
uint32_t UiCtlEditAutoCompleteProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlAutoCompletePopupProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlAutoCompleteItemProc(const FrameMsgHdr* hdr, void* data, void* result);
// Whether the candidate list `popupId` stands above its field (its vertical centre above the field's).
bool UiCtlAutoCompleteIsAbove(uint32_t popupId);

// The input-method windows: candidate list and reading string, their page buttons, entries and texts.
uint32_t UiCtlImeCandProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlImeReadingProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlImePageNextProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlImePagePrevProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlImeCandItemProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlImeTextProc(const FrameMsgHdr* hdr, void* data, void* result);
// A product button without background at rest: pressed and hover art, a check image.
uint32_t UiCtlFlatBtnProc(const FrameMsgHdr* hdr, void* data, void* result);
