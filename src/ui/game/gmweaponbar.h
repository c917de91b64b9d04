// The weapon bar "WeaponBar": the controlled character's weapon sets as square slots that overlap
// by a quarter, the active set's bright. A click on a slot, a set's key or the cycle key asks the
// character client to switch sets; a weapon dropped on a slot switches to it and equips the weapon.
// The in-game view makes it for players; its key commands send it the messages below.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages of the bar; the data is the word itself.
const uint32_t GM_WEAPON_BAR_MSG_SELECT = 70;  // the set 0..3
const uint32_t GM_WEAPON_BAR_MSG_CYCLE = 71;   // non-zero forward, else backward

uint32_t GmWeaponBarProc(const FrameMsgHdr* hdr, void* data, void* result);

// How the bar lays out its four slots in `width` x `height`: the columns whose square over four
// lies nearest the bar's proportion, and the largest slot that fits. A height of 0 gives one row
// of slots of size 0.
struct GmWeaponBarGrid {
    uint32_t columns;
    uint32_t rows;
    float slotSize;
};
GmWeaponBarGrid GmWeaponBarGetGrid(float width, float height);

// The cell of the key-glyph texture that shows physical key `key`; GM_WEAPON_BAR_NO_GLYPH for a
// key without a glyph.
const uint32_t GM_WEAPON_BAR_NO_GLYPH = 24;
uint32_t GmWeaponBarGlyphCell(uint32_t key);
