// The all-bags window, the floating dialog "InvAggregate" of the in-game view: the bags of bag slots
// 0 to 3 at once, as bag panels stacked in a scrolling list. With the continuous-bags preference
// the panels continue one another's rows as one grid. It builds the list again on every change of
// the bags.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The scroll view; its page is the list of bag panels, each with the bag slot as item code.
const uint32_t INV_AGGREGATE_CHILD_VIEW = 0;

// The preference flag that makes the panels one continuous grid.
const uint32_t INV_AGGREGATE_PREF_FLAG_CONTINUOUS = 87;

uint32_t InvAggregateProc(const FrameMsgHdr* hdr, void* data, void* result);
