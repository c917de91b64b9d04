// Composite components and their blits (cpscomponent.h).
#include "client/composite/cpscomponent.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "client/composite/cpscache.h"
#include "client/composite/cpstex.h"
#include "client/composite/data/cpsdata.h"

namespace {

// A record lists its files per sex: the geometry first, then the textures. Sex 0 starts at index 0
// and the other at 5, so texture t is at fileBase + 1 + t.
const uint32_t FILE_BASE_SEX1 = 5;
const uint32_t BLT_BLEND = 1;
const uint32_t BLT_BLEND_KEEP_ALPHA = 3;
const uint32_t BLT_COPY_ALPHA = 4;

// The smallest power of two not below `value`: 5 gives 8, 8 stays 8 and 0 gives 1. The value must
// not exceed 0x80000000, or the shift would drop to 0 and the loop would not end.
uint32_t RoundUpPow2(uint32_t value) {
    uint32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// Both blit functions call this first, before the arguments are used to look up rectangles or the
// resolution divisor.
void CheckBlitArguments(uint32_t blitId, uint32_t component, uint32_t profession, uint32_t resolution) {
    ASSERT_MSG(blitId < MODEL_NUM_TEX_BLITIDS, "blitId < MODEL_NUM_TEX_BLITIDS");
    ASSERT_MSG(component < COMPOSITE_COMPONENTS, "component < COMPOSITE_COMPONENTS");
    ASSERT_MSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    ASSERT_MSG(resolution < COMPOSITE_RESOLUTIONS, "resolution < arrsize(COMPOSITE_RESOLUTION_DIVISOR)");
}

void Apply(HGrTexture texture, const ConstColorInfo& shift) {
    GrTextureAdjustColor(texture, shift.brightness, shift.contrast, shift.hue, shift.saturation, shift.value);
}

}  // namespace

void CompositeComponent::Reset() {
    // The handles must be closed first, because the assignment below overwrites them.
    for (HGrTexture texture : m_texture)
        HandleCloseSafe(texture);
    *this = CompositeComponent();
}

bool CompositeComponent::SetId(uint32_t id, uint32_t sex, uint32_t resolution) {
    ASSERT_MSG(id, "id");
    const CompositeDataItem* record = CompositeDataGetItem(id);
    if (!record) {
        Reset();
        return false;
    }
    fileBase = sex ? FILE_BASE_SEX1 : 0;
    flags = 0;
    if (record->word & COMPOSITE_ITEM_OVERLAY)
        flags |= COMPONENT_OVERLAY;
    if (resolution == 1)
        flags |= COMPONENT_HALF_RESOLUTION;
    // Kinds below the first item kind count as masked for both colours, whatever files they have.
    // For items it depends on the mask files: index 2 holds the mask of texture 0, index 4 that of
    // texture 2.
    if (CompositeItemKind(record->word) < COMPOSITE_KIND_FIRST_ITEM) {
        flags |= COMPONENT_PRIMARY_MASKED | COMPONENT_SECONDARY_MASKED;
    } else {
        if (record->file[fileBase + 2])
            flags |= COMPONENT_PRIMARY_MASKED;
        if (record->file[fileBase + 4] || (record->word & COMPOSITE_ITEM_SECONDARY_COLOR))
            flags |= COMPONENT_SECONDARY_MASKED;
    }
    m_id = id;
    geometry = record->file[fileBase];
    uint32_t mode = resolution == 1 ? COMPOSITE_CACHE_HALF : COMPOSITE_CACHE_PLACEHOLDER;
    for (uint32_t t = 0; t < COMPONENT_TEXTURES; ++t) {
        HandleCloseSafe(m_texture[t]);
        // Cleared before the file id is tested, so a record without this texture does not keep a
        // closed handle.
        m_texture[t] = nullptr;
        uint32_t fileId = record->file[fileBase + 1 + t];
        if (!fileId)
            continue;
        bool scaled = false;
        m_texture[t] = CompositeCacheGetTexture(fileId, mode, &scaled);
        // One bit per texture, so that later only the ones still missing are asked for again.
        if (scaled)
            flags |= 1u << (COMPONENT_PLACEHOLDER_SHIFT + t);
    }
    return (flags & COMPONENT_PLACEHOLDERS) != 0;
}

uint32_t CompositeComponent::GetGeometry(bool* overlay) const {
    ASSERT_MSG(m_id, "m_id");
    ASSERT_MSG(overlay, "overlay");
    *overlay = (flags & COMPONENT_OVERLAY) != 0;
    return geometry;
}

void CompositeComponent::SetPrimary(const ConstColorEntry* color) {
    ConstColorEntryToShift(color, &primary);
    // Blit ignores the shift until this is set and draws the texture in its own colours.
    hasPrimary = true;
}

void CompositeComponent::SetSecondary(const ConstColorEntry* color) {
    ConstColorEntryToShift(color, &secondary);
    hasSecondary = true;
}

void CompositeComponent::SetBoth(const ConstColorInfo& shift) {
    primary = shift;
    secondary = shift;
    hasPrimary = true;
    hasSecondary = true;
}

// Textures work in pairs: 2 is the skin with its mask in 3, 0 the armour with its mask in 1. The
// secondary colour shifts the skin and the primary the armour. A colour needs both its masked flag
// and a value that was set; otherwise the texture is drawn as it is.
void CompositeComponent::Blit(HModel model, uint32_t profession, uint32_t sex, uint32_t component,
                              uint32_t resolution) const {
    ASSERT_MSG(model, "model");
    if (m_texture[2]) {
        if ((flags & COMPONENT_SECONDARY_MASKED) && hasSecondary)
            Composite::ITextureBlit(model, m_texture[2], profession, sex, COMPOSITE_BLIT_SKIN, component, resolution,
                                    BLT_BLEND, secondary, m_texture[3]);
        else
            CompositeTextureBlit(model, m_texture[2], profession, sex, COMPOSITE_BLIT_SKIN, component, resolution, BLT_BLEND);
    }
    if (m_texture[0]) {
        if ((flags & COMPONENT_PRIMARY_MASKED) && hasPrimary)
            Composite::ITextureBlit(model, m_texture[0], profession, sex, COMPOSITE_BLIT_ARMOUR, component, resolution, 0,
                                    primary, m_texture[1]);
        else
            CompositeTextureBlit(model, m_texture[0], profession, sex, COMPOSITE_BLIT_ARMOUR, component, resolution, 0);
    }
}

bool CompositeComponent::RefreshPlaceholders() {
    if (!(flags & COMPONENT_PLACEHOLDERS))
        return false;
    ASSERT_MSG(m_id, "m_id");
    const CompositeDataItem* record = CompositeDataGetItem(m_id);
    ASSERT(record);
    // Mode 0 uses the same cache entry as the mode SetId asked with, so nothing is held twice.
    uint32_t mode = (flags & COMPONENT_HALF_RESOLUTION) ? COMPOSITE_CACHE_HALF : 0;
    for (uint32_t t = 0; t < COMPONENT_TEXTURES; ++t) {
        uint32_t bit = 1u << (COMPONENT_PLACEHOLDER_SHIFT + t);
        if (!(flags & bit))
            continue;
        uint32_t fileId = record->file[fileBase + 1 + t];
        ASSERT_MSG(fileId, "fileId");
        bool scaled = false;
        HGrTexture texture = CompositeCacheGetTexture(fileId, mode, &scaled);
        if (scaled) {
            HandleClose(texture);
            continue;
        }
        ASSERT_MSG(m_texture[t], "m_texture[index]");
        HandleClose(m_texture[t]);
        m_texture[t] = texture;
        flags &= ~bit;
    }
    return (flags & COMPONENT_PLACEHOLDERS) != 0;
}

void CompositeTextureBlit(HModel model, HGrTexture texture, uint32_t profession, uint32_t sex, uint32_t blitId,
                          uint32_t component, uint32_t resolution, uint32_t bltFlags) {
    CheckBlitArguments(blitId, component, profession, resolution);
    HGrTexture blitTexture = nullptr;
    ModelGetTexture(model, blitId, &blitTexture, nullptr);
    // A model without a texture for this blit id simply has nothing to draw into.
    if (!blitTexture)
        return;
    CompositeBlitRects(blitTexture, texture, profession, sex, blitId, component, resolution, bltFlags);
    HandleClose(blitTexture);
}

namespace Composite {

// Draws a texture with shifted colours. With a mask it works in two passes: the plain texture
// first, then a shifted copy with the mask in its alpha blended over it. Without a mask the whole
// texture is shifted and drawn once.
void ITextureBlit(HModel model, HGrTexture texture, uint32_t profession, uint32_t sex, uint32_t blitId,
                  uint32_t component, uint32_t resolution, uint32_t bltFlags, const ConstColorInfo& adjustment,
                  HGrTexture mask) {
    CheckBlitArguments(blitId, component, profession, resolution);
    HGrTexture blitTexture = nullptr;
    ModelGetTexture(model, blitId, &blitTexture, nullptr);
    if (!blitTexture) {
        LogMsg(2, "Composite::ITextureBlit(): ModelGetTexture() with blit id %u failed", blitId);
        return;
    }
    HGrTexture work = nullptr;
    if (mask) {
        uint32_t count = 0;
        const ConstCompositeRect* rects = ConstCompositeGetBlitInfo(profession, sex, blitId, component, &count);
        // The working copy needs to cover only the area that this component's rectangles span.
        ConstCompositeRect box = CompositeBoundingBox(rects, count, ConstCompositeGetDims(blitId));
        if (box.x0 >= box.x1 || box.y0 >= box.y1) {
            // No rectangles: nothing of this component goes into the blit texture.
            HandleClose(blitTexture);
            return;
        }
        uint32_t s = COMPOSITE_RESOLUTION_DIVISOR[resolution];
        // Each edge is divided before subtracting, to match whole pixels at this resolution. With
        // a divisor of 2, edges 10 and 75 give 37 - 5 = 32, which is already a power of two.
        uint32_t w = RoundUpPow2(box.x1 / s - box.x0 / s);
        uint32_t h = RoundUpPow2(box.y1 / s - box.y0 / s);
        // Never narrower than high: w 32 and h 64 make a 64x64 texture. DXT5 is used because the
        // mask needs an alpha channel.
        work = GrTextureCreateEmpty(GR_FORMAT_DXT5, Coord2u(std::max(w, h), h), 0, 0);
        GrTextureCopy(work, Coord2u(0, 0), texture, 0);
        // Must follow the colour copy, which would otherwise replace the alpha taken from the
        // mask.
        GrTextureCopy(work, Coord2u(0, 0), mask, BLT_COPY_ALPHA);
    } else {
        // Gives this branch a handle of its own too, so both can close `work` at the end.
        work = GrTextureDuplicate(texture);
    }
    Apply(work, adjustment);
    if (mask) {
        // The unshifted texture has to go in first, since the second pass covers it only where the
        // mask lets it.
        CompositeBlitRects(blitTexture, texture, profession, sex, blitId, component, resolution, bltFlags);
        CompositeBlitRects(blitTexture, work, profession, sex, blitId, component, resolution, BLT_BLEND_KEEP_ALPHA);
    } else {
        CompositeBlitRects(blitTexture, work, profession, sex, blitId, component, resolution, bltFlags);
    }
    HandleClose(work);
    HandleClose(blitTexture);
}

}  // namespace Composite
