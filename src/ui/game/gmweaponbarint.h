// The weapon bar's inside: what the bar and its slots share.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/item/itemcliui.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"

// A slot is the bar's child of code GM_WEAPON_SLOT_CODE + set; its create parameter is the set.
const uint32_t GM_WEAPON_SLOT_CODE = 0x10000000;
// The slot tells the bar that it was clicked, with its set.
const uint32_t GM_WEAPON_SLOT_NOTIFY_CLICKED = 6;
// The slot's side in the bar's units at scale 1.
const float GM_WEAPON_SLOT_SIDE = 52;

// The record of messages 0x100000E7 and 0x100000E9.
struct GmWeaponSetMsg {
    uint32_t inventory;
    uint32_t set;
};

uint32_t GmWeaponSlotProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- The slot's model: the set's quad (background, highlight, the items' icons) and the key's glyph ---

struct GmWeaponSlotModel;

// The textures every slot draws with; made with the bar, released with it.
void IGmWeaponBarTexturesCreate();
void IGmWeaponBarTexturesDestroy();

// A model for a slot `size` wide and high; null when the graphics core cannot make it.
GmWeaponSlotModel* IGmWeaponSlotModelCreate(Vec2 size);
void IGmWeaponSlotModelDestroy(GmWeaponSlotModel* model);
// Shows the items `main` and `second` (0 for an empty hand) over the background.
void IGmWeaponSlotModelSetItems(GmWeaponSlotModel* model, uint32_t main, uint32_t second);
// Shows glyph cell `cell` (GM_WEAPON_BAR_NO_GLYPH: none).
void IGmWeaponSlotModelSetGlyph(GmWeaponSlotModel* model, uint32_t cell);
// Shrinks the slot about its centre by `brightness` (0.75..1) and shows the highlight by it.
void IGmWeaponSlotModelSetBrightness(GmWeaponSlotModel* model, float brightness);
HGrModel IGmWeaponSlotModelGet(const GmWeaponSlotModel* model);
