// The developers' text dialog, opened by the in-game view: every text style of the interface with
// its font, effects, colour and height, and a sample of every named markup colour. Its title is a
// literal, not a localized string.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

// The dialog's class; it reads no create parameter.
uint32_t DlgDevTextProc(const FrameMsgHdr* hdr, void* data, void* result);

// The description of text style `style` (below CONST_TEXT_STYLES) the dialog shows under its
// sample: name, font, effects, colour and height, appended to `out`.
void DlgDevTextDescribeStyle(uint32_t style, TArray<wchar_t>* out);

// The names of the effect bits set in `flags`, as the description lists them, appended to `out`.
void DlgDevTextDescribeEffects(uint32_t flags, TArray<wchar_t>* out);
