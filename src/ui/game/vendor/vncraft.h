// The vendor window's crafting page: a crafter's items, each made from a formula of gold, skill
// points and up to four crafting materials; per item and chosen quantity it shows what the
// formula costs against what the player holds, picks the material stacks to hand over and asks
// the server to craft. The player's materials are counted by the element cache while it is open.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of a row: the materials (cells 0..3 of VnCraftCellProc), the gold, the quantity field
// (detail row only), the skill points.
const uint32_t VN_CRAFT_ITEM_CHILD_FORMULA = 4;
const uint32_t VN_CRAFT_ITEM_CHILD_GOLD = 5;
const uint32_t VN_CRAFT_ITEM_CHILD_QUANTITY = 6;
const uint32_t VN_CRAFT_ITEM_CHILD_SKILL_POINTS = 7;
const uint32_t VN_CRAFT_FORMULA_CELLS = 4;

// Message of a row: the held amount of an element changed (data: the element; ITEM_ELEMENTS for
// all); the row recomputes when its formula uses it.
const uint32_t VN_CRAFT_ITEM_MSG_ELEMENT_CHANGED = 78;

// Messages 70 of the cells: a material cell shows VnCraftCellShow, the skill point cell the
// points needed (data: the number itself).
struct VnCraftCellShow {
    uint32_t element;
    uint32_t needed;
    uint32_t held;
};
const uint32_t VN_CRAFT_CELL_MSG_SHOW = 70;
// Children of a cell: the amount, the icon.
const uint32_t VN_CRAFT_CELL_CHILD_AMOUNT = 0;
const uint32_t VN_CRAFT_CELL_CHILD_ICON = 1;
// The icon a material cell shows for an element; VN_CRAFT_NO_ICON above the last.
const uint32_t VN_CRAFT_NO_ICON = 0xFFFFFFFF;
uint32_t VnCraftElementIcon(uint32_t element);

// The page's frame procedure; its create parameter is the offer (a CharCliDialogPriceList tail
// whose multiplier is not read).
uint32_t VnCraftProc(const FrameMsgHdr* hdr, void* data, void* result);
// The page's rows (style VN_PAGE_DETAIL_STYLE for the detail row); VN_ITEM_MSG_GET_QUANTITY is
// the detail row's alone.
uint32_t VnCraftItemProc(const FrameMsgHdr* hdr, void* data, void* result);
// A material cell (style 0x1000: with its amount; 0x2000: with a tooltip) and the skill point cell.
uint32_t VnCraftCellProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t VnCraftSkillPointProc(const FrameMsgHdr* hdr, void* data, void* result);
