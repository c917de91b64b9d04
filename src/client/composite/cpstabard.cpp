// Tabard textures (composite.h): a cape shape in the guild's or the team's colour with the guild's
// pattern, trim and emblem laid over it.
#include "client/composite/composite.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/composite/cpscache.h"
#include "client/composite/cpstex.h"
#include "engine/const/constcolor.h"
#include "engine/const/constmisc.h"

namespace {

const uint32_t BLIT_TABARD = 2;
const uint32_t TABARD_TEXTURE_FLAGS = 64;
const uint32_t BLT_COPY = 0;
const uint32_t BLT_BLEND_KEEP_ALPHA = 3;
const uint32_t BLT_COPY_ALPHA = 4;
const uint32_t BLT_BLEND_ALPHA = 5;
const uint32_t PACKED_GUILD_COLORS = 256;
const float TEAM_PATTERN_DARKER = 0.25f;

const uint32_t TRIMS = 13;
// Colour adjustment of trims 1..13.
const ConstColorInfo s_trim[TRIMS] = {
    {0.15f, 0.6f, 0, 0, 1},         {0.15f, 1, 0.8f, 0.65f, 1}, {0.15f, 1, 0.6f, 0.9f, 0.4f},
    {0.15f, 0.9f, 0, 0.9f, 0.35f},  {0.15f, 1, 3.8f, 0.8f, 0.5f}, {0.15f, 0.8f, 2.2f, 0.6f, 0.7f},
    {0.15f, 0.5f, 5, 1, 0.2f},      {0.15f, 1, 0.5f, 0.8f, 0.7f}, {0.15f, 0, 0, 0, 0},
    {0.3f, 0.8f, 0, 0, 1},          {0.15f, 1, 5.8f, 0.7f, 0.6f}, {0.3f, 1, 0, 0, 1},
    {0.9f, 1, 2.8f, 0.9f, 1},
};

void Apply(HGrTexture texture, const ConstColorInfo& shift) {
    GrTextureAdjustColor(texture, shift.brightness, shift.contrast, shift.hue, shift.saturation, shift.value);
}

// The colour shift of a packed guild colour; a value past the byte is logged and taken as 0.
ConstColorInfo GuildColor(uint32_t packed) {
    if (packed >= PACKED_GUILD_COLORS) {
        LogMsg(2, "Composite: guild colour %u is out of range", packed);
        packed = 0;
    }
    ConstColorInfo shift;
    ConstColorGetGuildColorPacked(packed, &shift);
    return shift;
}

// `file`'s texture duplicated for changes; null when the file id is 0.
HGrTexture DuplicateOf(uint32_t file, uint32_t mode) {
    if (!file)
        return nullptr;
    HGrTexture cached = CompositeCacheGetTexture(file, mode, nullptr);
    HGrTexture copy = GrTextureDuplicate(cached);
    HandleClose(cached);
    return copy;
}

// Copies `layer` into the tabard texture `texture` unless the tabard's format cannot take `bltFlags`.
void CopyIntoTabard(HGrTexture texture, const Coord2u& position, HGrTexture layer, uint32_t bltFlags) {
    if (CompositeBltServed(ConstCompositeGetFormat(BLIT_TABARD), bltFlags))
        GrTextureCopy(texture, position, layer, bltFlags);
}

// Blends `layer`, adjusted by `shift`, over `texture` where the layer's packed alpha lets it.
void BlendPacked(HGrTexture texture, const Coord2u& position, HGrTexture layer, const ConstColorInfo& shift) {
    CopyIntoTabard(texture, position, layer, BLT_BLEND_ALPHA);
    Apply(layer, shift);
    GrTextureUnpack(layer, 1);
    CopyIntoTabard(texture, position, layer, BLT_BLEND_KEEP_ALPHA);
}

}  // namespace

HGrTexture CompositeCreateTabardTexture(uint32_t resolution) {
    return CompositeCreateBlitTexture(BLIT_TABARD, resolution, TABARD_TEXTURE_FLAGS);
}

void CompositeBuildTabard(HGrTexture texture, uint32_t resolution, const CompositeTabard* tabard,
                          uint32_t teamColorId) {
    ASSERT_MSG(teamColorId || tabard, "teamColorId || tabard");
    ASSERT_MSG(resolution < COMPOSITE_RESOLUTIONS, "resolution < arrsize(COMPOSITE_RESOLUTION_DIVISOR)");
    uint32_t mode = resolution == 1 ? 3 : 0;
    ConstTabardColor shape = ConstGuildGetTabardColor(tabard ? tabard->shape : 0);
    bool solidBase = false;
    HGrTexture base = CompositeCacheGetTexture(shape.base, mode, &solidBase);
    CopyIntoTabard(texture, Coord2u(0, 0), base, BLT_COPY);
    Apply(texture, teamColorId ? *ConstColorGetInfo(teamColorId) : GuildColor(tabard->backgroundColor));
    if (!tabard) {
        HandleClose(base);
        return;
    }

    // The pattern's alpha goes into a copy of the base, whose format is the file's; only the solid
    // stand-in of a base not yet here has a format known now, and it cannot take the alpha.
    uint32_t patternFile = ConstGuildGetTabardPattern(tabard->pattern);
    if (patternFile && (!solidBase || CompositeBltServed(COMPOSITE_CACHE_SOLID_FORMAT, BLT_COPY_ALPHA))) {
        HGrTexture layer = GrTextureDuplicate(base);
        HGrTexture pattern = CompositeCacheGetTexture(patternFile, mode, nullptr);
        GrTextureCopy(layer, Coord2u(0, 0), pattern, BLT_COPY_ALPHA);
        HandleClose(pattern);
        ConstColorInfo shift = GuildColor(tabard->patternColor);
        if (teamColorId) {
            shift = *ConstColorGetInfo(teamColorId);
            shift.brightness -= TEAM_PATTERN_DARKER;
        }
        Apply(layer, shift);
        CopyIntoTabard(texture, Coord2u(0, 0), layer, BLT_BLEND_KEEP_ALPHA);
        HandleClose(layer);
    }

    if (tabard->trim > TRIMS)
        LogMsg(2, "Composite: tabard trim %u is out of range", tabard->trim);
    HGrTexture trim = tabard->trim && tabard->trim <= TRIMS ? DuplicateOf(shape.trim, mode) : nullptr;
    if (trim) {
        BlendPacked(texture, Coord2u(0, 0), trim, s_trim[tabard->trim - 1]);
        HandleClose(trim);
    }

    HGrTexture emblem = DuplicateOf(ConstGuildGetEmblem(tabard->emblem), mode);
    if (emblem) {
        // Two thirds across the full-resolution tabard, on a 4-texel boundary, less the emblem's half.
        uint32_t width = ConstCompositeGetDims(BLIT_TABARD).width;
        uint32_t x = ((2 * width / 3) / 4 * 4 - 64) / COMPOSITE_RESOLUTION_DIVISOR[resolution];
        BlendPacked(texture, Coord2u(x, 0), emblem, GuildColor(tabard->emblemColor));
        HandleClose(emblem);
    }
    HandleClose(base);
}

void CompositeBuildTabardWords(HGrTexture texture, uint32_t resolution, const uint32_t* words, uint32_t teamColorId) {
    CompositeTabard tabard;
    static_assert(sizeof(tabard) == 7 * sizeof(uint32_t), "an emblem record is seven words");
    std::memcpy(&tabard, words, sizeof(tabard));
    CompositeBuildTabard(texture, resolution, &tabard, teamColorId);
}
