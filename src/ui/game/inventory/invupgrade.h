// The upgrade window, the floating dialog "InvUpgrade" of the in-game view: asks the player to
// confirm applying an upgrade component to an item, showing the item that would result. It ends
// with exactly one request to the item client: the confirmation, or the cancellation that closing
// the window sends.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create record, as the in-game view fills it from the upgrade request and the server's answer.
struct InvUpgradeCreate {
    uint32_t target;
    uint32_t kind;
    uint32_t result;
    uint32_t component;
};

// Children of the window.
const uint32_t INV_UPGRADE_CHILD_CANCEL = 0;
const uint32_t INV_UPGRADE_CHILD_ACCEPT = 1;
const uint32_t INV_UPGRADE_CHILD_QUESTION = 2;
const uint32_t INV_UPGRADE_CHILD_DESCRIPTION = 3;
const uint32_t INV_UPGRADE_CHILD_IMAGE = 4;
const uint32_t INV_UPGRADE_CHILD_NAME = 5;

uint32_t InvUpgradeProc(const FrameMsgHdr* hdr, void* data, void* result);
