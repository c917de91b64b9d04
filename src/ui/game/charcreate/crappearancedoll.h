// The preview doll: the wizard's child "Doll", shown in the appearance, body and name steps. It has
// no model of its own: it keeps the pre-game scene's creation character in step with the creation
// context, sending it the appearance word and the item of each equipment slot. An item whose files
// are not in the archive yet is asked for and put on only once they have arrived; meanwhile its
// slot waits in the child "Download". The wizard creates it with the context as create parameter.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t CHAR_CREATE_DOLL_DOWNLOAD = 0;

// What the creation character shows in item equipment slot `equipSlot` of `item` (0: none) in
// wizard state `state`: weapons only on the body step, the helm only there and with the headgear
// shown.
uint32_t CharCreateDollShownItem(uint32_t equipSlot, uint32_t item, uint32_t state, bool headgear);

uint32_t CharCreateDollProc(const FrameMsgHdr* hdr, void* data, void* result);
