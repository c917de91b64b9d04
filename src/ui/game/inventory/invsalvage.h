// The salvage window, the floating dialog "Salvage" of the in-game view: once the server starts a
// salvage, the player chooses one of up to three components of the item, or its materials, and the
// window sends the choice or the cancellation to the item client. It ends itself when the salvage
// tool is used up.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create record: the item named in the prompt and tested for materials, its components (0 for
// none), the item whose stack and place are tested, and the salvage tool.
const uint32_t INV_SALVAGE_COMPONENTS = 3;
struct InvSalvageCreate {
    uint32_t namedItem;
    uint32_t components[INV_SALVAGE_COMPONENTS];
    uint32_t item;
    uint32_t tool;
};

// Options: a component by its index, or the materials.
const uint32_t INV_SALVAGE_OPTION_MATERIALS = 3;

// Children of the window.
const uint32_t INV_SALVAGE_CHILD_CONFIRM = 0;
const uint32_t INV_SALVAGE_CHILD_CANCEL = 1;
const uint32_t INV_SALVAGE_CHILD_SALVAGE = 2;
const uint32_t INV_SALVAGE_CHILD_CHANCE = 3;
const uint32_t INV_SALVAGE_CHILD_PROMPT = 4;
const uint32_t INV_SALVAGE_CHILD_OPTIONS = 5;
const uint32_t INV_SALVAGE_CHILD_PICTURE = 6;

// The chance in percent that salvaging keeps a component, for a tool of `toolKind`: the lower the
// higher the tiers of the two salvage titles the character holds, never below 0.
uint32_t InvSalvageChance(uint32_t toolKind);

uint32_t InvSalvageProc(const FrameMsgHdr* hdr, void* data, void* result);

// An option of the list: a component item (its create parameter points to the item, 0 for the
// materials). Control message 73 gives it another item.
const uint32_t INV_SALVAGE_OPTION_MSG_SET_ITEM = 73;
uint32_t InvSalvageOptionProc(const FrameMsgHdr* hdr, void* data, void* result);
