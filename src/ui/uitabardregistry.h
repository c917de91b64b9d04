// The registry of guild tabards: the same emblem shows in many places, so each distinct tabard
// (kind, options and emblem) is kept once under a small id with a reference count, and its
// material is built when it is first acquired (outside drawing, where the device can say whether
// it takes the one-pass form) and shared from then on. The tabard controls
// (uitabard.h) are its callers. Interactive thread only.
#pragma once

#include <cstdint>

#include "client/guild/guildcli.h"
#include "engine/gr/grmaterial.h"

// Options of a tabard.
const uint32_t UI_TABARD_FLAG_NO_EMBLEM = 0x1;  // a plain tabard
const uint32_t UI_TABARD_FLAG_LOW_RES = 0x2;
const uint32_t UI_TABARD_FLAG_OVERLAY = 0x4;    // the overlay art layered on top

// What makes a tabard distinct, compared byte for byte.
struct UiTabardDesc {
    uint32_t kind;  // the caller's word, handed to the composite painter (its team colour)
    uint32_t flags;
    GuildCliEmblem emblem;  // zero with UI_TABARD_FLAG_NO_EMBLEM
};
static_assert(sizeof(UiTabardDesc) == 36, "a tabard description is 36 bytes");

// The id of the tabard of `desc` (never 0), with one more reference on it; a tabard not yet kept
// is added with its material, taking the id freed last when there is one. Not while a frame is
// being drawn.
uint32_t UiTabardAcquire(const UiTabardDesc& desc);

// Takes one reference off tabard `id`, which must be held; the last one frees the id and the
// tabard with its material.
void UiTabardRelease(uint32_t id);

// A new handle to tabard `id`'s material, or null when it could not be built; the caller closes it.
HGrMaterial UiTabardGetMaterial(uint32_t id);
