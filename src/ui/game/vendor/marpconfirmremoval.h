// The dialog that asks the player to confirm that an item is about to leave their hands (sold,
// traded, dyed, customised, destroyed, moved). A window that wants the confirmation creates it as
// its own child; the dialog answers with one notification to that parent and destroys itself.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Why the item leaves: the message text depends on it. Reason 1 has no text and is refused.
const uint32_t MARKETPLACE_CONFIRM_REMOVAL_REASONS = 10;

// The create parameter, passed by pointer.
struct MarpConfirmRemovalParam {
    uint32_t targetItemId;    // must not be 0
    uint32_t displayItemId;   // the item whose name is shown; 0 shows the target item
    uint32_t removalReason;   // below MARKETPLACE_CONFIRM_REMOVAL_REASONS, not 1
};

enum MarpConfirmRemovalChild : uint32_t {
    MARP_CONFIRM_REMOVAL_CHILD_ACCEPT = 0,
    MARP_CONFIRM_REMOVAL_CHILD_CANCEL = 1,
    MARP_CONFIRM_REMOVAL_CHILD_TEXT = 2,
};

// What reaches the parent, with the target item id as the value: accepted, or cancelled (the
// cancel button, or the dialog closed by the toolkit).
const uint32_t MARP_CONFIRM_REMOVAL_NOTIFY_ACCEPTED = 6;
const uint32_t MARP_CONFIRM_REMOVAL_NOTIFY_CANCELLED = 7;

// The dialog's messages. The opener stores its context after creating the dialog and reads it
// back when the accepted notification arrives, before the dialog is gone.
const uint32_t MARP_CONFIRM_REMOVAL_MSG_GET_ITEM = 70;          // result: uint32_t target item id
const uint32_t MARP_CONFIRM_REMOVAL_MSG_GET_AGENT = 71;         // result: uint32_t stored agent id
const uint32_t MARP_CONFIRM_REMOVAL_MSG_GET_SLOT = 72;          // result: uint32_t[2] stored slot
const uint32_t MARP_CONFIRM_REMOVAL_MSG_SET_AGENT = 73;         // data: the agent id itself
const uint32_t MARP_CONFIRM_REMOVAL_MSG_SET_SLOT = 74;          // data: const uint32_t[2]

// The dialog's frame procedure; its create parameter is a MarpConfirmRemovalParam*. A missing
// parameter, a zero target item, a reason without a text, reading a context value that was never
// stored, or a missing result pointer is a fatal assertion: only our own openers create it.
uint32_t MarpConfirmRemovalProc(const FrameMsgHdr* hdr, void* data, void* result);
