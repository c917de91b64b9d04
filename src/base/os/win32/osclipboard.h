// The clipboard: Unicode text moves between the game's edit controls (copy, cut, paste) and the
// Windows clipboard. No other format is read or offered, and every failure is silent.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Appends the clipboard's Unicode text, cut to maxChars - 1 characters, and a terminator to
// `text`, which must be empty; answers its characters. An empty string when the clipboard holds
// no Unicode text or cannot be opened.
const wchar_t* OsClipboardGetText(uint32_t maxChars, TArray<wchar_t>* text);

// Replaces the clipboard's contents with `text`; nothing changes when the clipboard cannot be
// opened.
void OsClipboardSetText(const wchar_t* text);
