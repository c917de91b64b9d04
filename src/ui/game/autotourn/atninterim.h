// The tournament parties page, called before it is built. Interim: an empty frame, and the party
// sort's value mapping that the page owns.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "pref/pref.h"

// Messages to the parties page: show the back button (value: nonzero to show it); refresh the
// parties; take the instance (value); take the view mode (value); recheck the tournament; take the
// tournament (value).
const uint32_t ATN_PARTIES_MSG_SHOW_BACK = 70;
const uint32_t ATN_PARTIES_MSG_REFRESH = 71;
const uint32_t ATN_PARTIES_MSG_SET_INSTANCE = 72;
const uint32_t ATN_PARTIES_MSG_SET_VIEW_MODE = 73;
const uint32_t ATN_PARTIES_MSG_TOURN_CHANGED = 74;
const uint32_t ATN_PARTIES_MSG_SET_TOURNAMENT = 75;

// Notifications of the parties page: back, close, an instance chosen (value: its id), a view mode
// chosen (value).
const uint32_t ATN_PARTIES_NOTIFY_BACK = 6;
const uint32_t ATN_PARTIES_NOTIFY_CLOSE = 7;
const uint32_t ATN_PARTIES_NOTIFY_INSTANCE = 8;
const uint32_t ATN_PARTIES_NOTIFY_VIEW_MODE = 9;

// The parties page of one instance of a tournament. Interim: an empty frame.
uint32_t AtnViewPartiesProc(const FrameMsgHdr* hdr, void* data, void* result);

// The view modes of the parties page, value preference 0: opponent pairs, or a plain list.
const uint32_t ATN_VIEW_MODE_PAIRS = 0;
const uint32_t ATN_VIEW_MODE_PLAIN = 1;

// The value mapping of value preference `pref`: for 0 the pairs {view mode, stored value}, the
// plain list first, and their count; for any other preference both outputs stay as they are.
void AtnPrefGetMapping(uint32_t pref, const PrefMapping** table, uint32_t* count);
