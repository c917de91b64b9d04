// What the mercenary roster's frames share: the mercenary a slot holds, how its equipment dresses
// a doll, and the fade-in the dolls run after each change.
#pragma once

#include <cstdint>

#include "client/char/cli/chcliapi.h"
#include "engine/frame/frtimer.h"

// The hero data of the mercenary in `slot` (below GM_MERC_SLOTS), null for an empty slot.
const CharCliHeroData* GmMercRosterMercenary(uint32_t slot);

// Gives `doll` each equipment piece of `hero` that names a model; `emptySlot` stands for a piece
// that names no equip slot (0 keeps it).
void GmMercRosterDress(uint32_t doll, const CharCliHeroData& hero, uint32_t emptySlot);

// A one-second rise of a doll's animation value from 0 to 1, stepped by a frame timer.
class GmMercRosterRamp {
public:
    // Starts again from 0; a running rise is stopped first.
    void Restart(uint32_t frameId);
    // On the frame's timer message: true for the ramp's timer, with the value to show in `*value`.
    bool OnTimer(uint32_t frameId, const FrameMsgTimer& timer, float* value);

private:
    float m_elapsed = 0;
};
