// The party redirect popup: the in-game view's child 90 "DlgRedirect", made when the server offers
// the party a redirect. It tells the player of the offer and gives the party leader, and only him,
// the button that accepts it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t PtRedirectProc(const FrameMsgHdr* hdr, void* data, void* result);
