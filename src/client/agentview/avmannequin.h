// Mannequins: dressed player models standing at fixed points (character creation, the stylist),
// drawn with the agent views in their pose and never advanced. The character client fills,
// clears and places them. Main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grmodel.h"

const uint32_t AV_MANNEQUIN_SLOTS = 64;

// Dresses slot `slot` in a player composite of `appearance` wearing the `count` composite items
// `ids` with their colours and dye values, and fetches the items' files. A slot of
// AV_MANNEQUIN_SLOTS or more is logged and ignored.
void AvMannequinSet(uint32_t slot, uint32_t appearance, uint32_t count, const uint32_t* ids, const uint32_t* colors,
                    const uint32_t* dyes);
// Takes the slot's composite and model away; its position stays.
void AvMannequinClear(uint32_t slot);
// Where the slot's next model will stand and face; the present model stays where it is.
// Non-finite values and a facing of length 0 are logged and ignored; any other facing counts by
// its direction.
void AvMannequinPlace(uint32_t slot, const float position[3], const float facing[2]);
// Adds new handles to the models of the mannequins near the camera to `models`.
void MannequinRender(TArray<HGrModel>* models);
void MannequinShutdown();
