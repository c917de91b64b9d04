// The skill image: the frame class that shows one skill as a framed icon wherever the game shows
// skills, and the process-wide skill icon texture cache it owns, which the Game frame holds open
// while it lives, preloads from the mission's skill list and trims when the world is left.
#pragma once

#include <cstdint>

#include "ui/game/controls/gmctltexturecache.h"

// --- The icon texture cache ---

// Takes a reference on the cache, creating it with the first.
void GmCtlSkImageCacheAddRef();
// Gives one back (fatal assertion without one); the last destroys the cache.
void GmCtlSkImageCacheRelease();
// Loads the textures of `count` icon files without taking references on them.
void GmCtlSkImageCacheGet(uint32_t count, const uint32_t* iconFileIds);
// Drops unreferenced textures down to GM_CTL_SKILL_IMAGE_CACHE_KEPT.
void GmCtlSkImageCacheTrim();
const uint32_t GM_CTL_SKILL_IMAGE_CACHE_KEPT = 100;

// The cache while somebody holds a reference, else null.
GmCtlTextureCache* GmCtlSkImageCacheGetCache();
