// Composite components: one part of a player composite (a face, the hair, a body part, an armour
// piece, the tabard) with its geometry file, its textures from the composite cache and its colour
// adjustments, and the blits that paint it into the model's blit textures. The player composite
// owns eight base and eight item components.
#pragma once

#include <cstdint>

#include "engine/const/constchar.h"
#include "engine/model/model.h"

// Component flags.
const uint32_t COMPONENT_PRIMARY_MASKED = 0x1;    // blit 1 takes the primary adjustment through texture 1
const uint32_t COMPONENT_SECONDARY_MASKED = 0x2;  // blit 0 takes the secondary adjustment through texture 3
const uint32_t COMPONENT_HALF_RESOLUTION = 0x8;
const uint32_t COMPONENT_OVERLAY = 0x10;          // the item's geometry goes over the body part's
const uint32_t COMPONENT_PLACEHOLDER_SHIFT = 5;   // bits 5..8: texture 0..3 is an upscaled stand-in
const uint32_t COMPONENT_TEXTURES = 4;
const uint32_t COMPONENT_PLACEHOLDERS = 0xFu << COMPONENT_PLACEHOLDER_SHIFT;

struct CompositeComponent {
    uint32_t flags;
    uint32_t fileBase;  // 0 for sex 0, 5 for sex 1: the first file slot of the record
    uint32_t m_id;      // composite id, 0 = empty
    uint32_t geometry;
    // 0: blit-1 texture, 1: its mask, 2: blit-0 texture, 3: its mask; owned.
    HGrTexture m_texture[COMPONENT_TEXTURES];
    bool hasPrimary;
    bool hasSecondary;
    ConstColorInfo primary;
    ConstColorInfo secondary;

    // Empty, without textures or adjustments (the state of a zeroed record).
    void Reset();
    // Shows composite `id` (non-zero) for `sex` at `resolution`, keeping the adjustments; true when
    // a texture is still an upscaled stand-in. An id the composite data lacks empties the component.
    bool SetId(uint32_t id, uint32_t sex, uint32_t resolution);
    // The geometry file id of the component (which must hold an id); `*overlay` tells whether it
    // goes over the body part.
    uint32_t GetGeometry(bool* overlay) const;
    void SetPrimary(const ConstColorEntry* color);
    void SetSecondary(const ConstColorEntry* color);
    void SetBoth(const ConstColorInfo& shift);
    // Paints the component into blit textures 0 and 1 of `model` at the rectangles of `component`.
    void Blit(HModel model, uint32_t profession, uint32_t sex, uint32_t component, uint32_t resolution) const;
    // Asks the cache again for the textures that were stand-ins; true while some still are.
    bool RefreshPlaceholders();
};

// Copies `texture` into the rectangles of `component` in blit texture `blitId` of `model`;
// nothing when the model has no such blit texture.
void CompositeTextureBlit(HModel model, HGrTexture texture, uint32_t profession, uint32_t sex, uint32_t blitId,
                          uint32_t component, uint32_t resolution, uint32_t bltFlags);

namespace Composite {

// CompositeTextureBlit of `texture` adjusted by `adjustment`; with `mask` (may be null) the
// adjusted colours show only where the mask's alpha lets them. A model without the blit texture
// is logged.
void ITextureBlit(HModel model, HGrTexture texture, uint32_t profession, uint32_t sex, uint32_t blitId,
                  uint32_t component, uint32_t resolution, uint32_t bltFlags, const ConstColorInfo& adjustment,
                  HGrTexture mask);

}  // namespace Composite
