// The caches that composites share: textures by archive file id, at full or half resolution,
// with stand-ins (an upscaled half-resolution file, or a solid texture) while the full-resolution
// file is still missing; and the skins of monster classes, as the first monster of a class shifted
// them. Emptied by the shutdown and when the last composite goes.
#pragma once

#include <cstdint>

#include "engine/gr/grtexture.h"
#include "engine/model/model.h"

// Request modes of CompositeCacheGetTexture.
const uint32_t COMPOSITE_CACHE_HALF = 1;         // the half-resolution variant (file id + 1)
const uint32_t COMPOSITE_CACHE_PLACEHOLDER = 2;  // an upscaled half-resolution file may stand in

// The format of the solid stand-in, the one modes without COMPOSITE_CACHE_PLACEHOLDER answer.
const uint32_t COMPOSITE_CACHE_SOLID_FORMAT = GR_FORMAT_ARGB8888;

// Whether archive file `fileId` is here already, not only on its way.
bool CompositeFileIsLocal(uint32_t fileId);

// A new handle to the texture of `fileId` (non-zero) in `mode`; `*placeholder` (when given) tells
// whether a stand-in was answered. A stand-in is replaced once its file has arrived and it is asked
// for again.
HGrTexture CompositeCacheGetTexture(uint32_t fileId, uint32_t mode, bool* placeholder);

// A new handle to the skin kept for monster class word `monsterClass`, or null.
HGrTexture CompositeCacheFindSkin(uint32_t monsterClass);
// Keeps `texture` (the cache takes a reference of its own) as the skin of `monsterClass`.
void CompositeCacheAddSkin(uint32_t monsterClass, HGrTexture texture);

// A new model of monster class word `monsterClass` as agent `agent` shows it: the class's model
// (on whose skeleton the agent's parts when the class is built of them) with the class's skin,
// shifted by the agent's model parameters; the first such skin of a class serves every later
// monster of it. A class without a model file gives an empty model.
HModel CompositeCacheCreateMonsterModel(uint32_t agent, uint32_t monsterClass, const float position[3]);

// Releases every cached texture and skin.
void CompositeCacheFlush();
