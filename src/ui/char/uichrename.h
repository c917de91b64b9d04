// The rename dialogs of character select: the forced rename, opened when a character must take a
// new name before it may play, and the rename the player asks for, which first has the current
// name typed again and the choice confirmed. Each has its create parameter point at a pointer to
// the character's name, notifies its parent 6 with {old name, new name} once the server renamed
// the character and 7 when the player cancels, then destroys itself.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"

uint32_t UiCharRenameProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCharRenameServiceProc(const FrameMsgHdr* hdr, void* data, void* result);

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

// For tests: the dialogs' requests go to `requests` (null: to the game library). `send` gets the
// event that answers the request: GC_EVENT_RENAME_CHARACTER for the forced rename,
// GC_EVENT_RENAME_CHARACTER_SERVICE for the other; `cancel` the request type to cancel.
struct UiCharRenameRequests {
    void (*send)(uint32_t replyEvent, const wchar_t* newName, const wchar_t* oldName);
    void (*cancel)(uint32_t code);
};
void UiCharRenameTestSetRequests(const UiCharRenameRequests* requests);
