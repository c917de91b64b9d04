// The equipment panel, the upper part of the inventory window: the selected agent (the character or
// one of its heroes) as a doll with its nine equipment slots, the carried gold, the guild cape, the
// menus that choose when the cape, helm and costume pieces show, the build-template menu and the
// weapon-set and PvP item buttons. An item dropped on an equipment slot goes to the in-game view
// as an equip request.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Equipment slot e is child INV_EQUIPMENT_SLOT_CHILD_FIRST + e.
const uint32_t INV_EQUIPMENT_SLOT_CHILD_FIRST = 3;
const uint32_t INV_EQUIPMENT_CHILD_SET_BUTTON = 1;
const uint32_t INV_EQUIPMENT_CHILD_DOLL = 2;
const uint32_t INV_EQUIPMENT_CHILD_GOLD = 13;
const uint32_t INV_EQUIPMENT_CHILD_PVP_BUTTON = 14;
const uint32_t INV_EQUIPMENT_CHILD_CAPE = 15;
const uint32_t INV_EQUIPMENT_CHILD_TEMPLATES = 16;
const uint32_t INV_EQUIPMENT_CHILD_VIS_CAPE = 17;  // 17 to 20: cape, helm, costume body and head

// Control message: show the agent given as the data pointer's value.
const uint32_t INV_EQUIPMENT_MSG_SET_AGENT = 70;

// Notifications to the parent: the weapon-set button, the PvP item button was clicked.
const uint32_t INV_EQUIPMENT_NOTIFY_EQUIP_SETS = 6;
const uint32_t INV_EQUIPMENT_NOTIFY_PVP_ITEM = 7;

uint32_t InvEquipmentProc(const FrameMsgHdr* hdr, void* data, void* result);
