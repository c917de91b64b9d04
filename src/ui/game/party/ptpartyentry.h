// The roster item of a whole other party, an invitation the own party received or sent: the
// leader's name, the member count and, as tooltip, every member. A click selects it in its roster
// and selects the leader in the world.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The entry stands for an incoming invitation (MEMBER_TYPE_INVITE_IN); without it an outgoing one.
const uint32_t PT_PARTY_ENTRY_STYLE_INCOMING = 0x8000;

// The entry's class; its create parameter is the party id (not 0) by value.
uint32_t PtPartyEntryProc(const FrameMsgHdr* hdr, void* data, void* result);

// Gives `frameId` the tooltip that lists every member of `party` and follows its changes.
void PtPartyEntrySetTip(uint32_t frameId, uint32_t party);
