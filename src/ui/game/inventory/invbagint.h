// The bag panel's record and what its files share (invbag.cpp: the panel and its messages,
// invbaglayout.cpp: the grid, invbaguse.cpp: using an item).
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

struct InvBag {
    uint32_t frameId;
    uint32_t bagSlot;
    TArray<uint32_t> slotItems;
};

// Frame message 51: places the slots in rows from the top.
void IInvBagLayout(const InvBag* bag, uint32_t style, const FrameMsgLayout& layout);
// Frame message 52: the size the grid needs within the offered width.
void IInvBagMeasure(const InvBag* bag, uint32_t style, const FrameMsgMeasure& measure);

// Uses `item` of this bag by its type: starts an apply mode on its slot or asks the server.
void IInvBagUseItem(const InvBag* bag, uint32_t item);
