// What the parties page uses of the tournament list before the list is built. Interim: it does the
// least the page needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The tournament's detail panel, which heads the page; message 71 names the tournament, 70
// refreshes it. Interim: an empty frame.
const uint32_t ATN_DETAIL_MSG_REFRESH = 70;
const uint32_t ATN_DETAIL_MSG_SET_TOURNAMENT = 71;
uint32_t AtnTournamentDetailProc(const FrameMsgHdr* hdr, void* data, void* result);
