// The delete confirmation of character select, in which the player types the character's name,
// and the check of a typed name the rename the player asks for shares. The dialog notifies its
// parent 6 with the name on success and 7 on cancel, then destroys itself.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The delete confirmation; its create parameter points at a pointer to the character's name.
uint32_t UiCharDeleteProc(const FrameMsgHdr* hdr, void* data, void* result);

// Whether the typed text names the character: normalised as a character name (one space between
// words, each word capitalised), then compared case-sensitively.
bool UiCharTypedNameMatches(const wchar_t* typed, const wchar_t* name);
// Whether the edit box `edit` holds the character's name, as UiCharTypedNameMatches.
bool UiCharEditHoldsName(uint32_t edit, const wchar_t* name);
