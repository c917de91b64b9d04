// The character dialogs of character select: the delete confirmation, in which the player types the
// character's name, and the rules both rename dialogs apply to the server's reply. The dialogs
// notify their parent 6 on success (delete: the name) and 7 on cancel, then destroy themselves.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "net/gamelib/gc.h"

// The delete confirmation; its create parameter points at a pointer to the character's name.
uint32_t UiCharDeleteProc(const FrameMsgHdr* hdr, void* data, void* result);

// Whether the typed text names the character: normalised as a character name (one space between
// words, each word capitalised), then compared case-sensitively.
bool UiCharTypedNameMatches(const wchar_t* typed, const wchar_t* name);

// A rename reply {result, new name, old name} as it arrives.
struct UiCharRenameReply {
    uint32_t result;
    wchar_t newName[GC_CHARACTER_NAME_CHARS];
    wchar_t oldName[GC_CHARACTER_NAME_CHARS];
};
static_assert(sizeof(UiCharRenameReply) == 84, "a rename reply is 84 bytes");

// Whether a rename reply answers the rename of `oldName`: a reply for another character is
// logged and ignored. The new name the server answers is taken as it wrote it (it may have
// normalised the one asked for) into `newName` (GC_CHARACTER_NAME_CHARS, always terminated).
bool UiCharRenameReplyFor(const UiCharRenameReply& reply, const wchar_t* oldName, wchar_t* newName);
