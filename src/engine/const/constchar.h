// Characters: the texts of professions, conditions, damage types, factions, character kinds and
// mission medals; the appearance catalogues of each campaign with the mapping between a stored
// appearance value and its (catalogue, index); hair and skin colours; and the rectangles of the
// composite textures. The character screens, the agent view and the composite models read them.
#pragma once

#include <cstdint>

#include "engine/const/constitem.h"
#include "engine/const/constskill.h"

const uint32_t CHAR_APPEARANCES = 8;
const uint32_t CHAR_CATALOGUES = 3;  // the core catalogue and those of two later campaigns
const uint32_t CHAR_RACES = 4;
const uint32_t CHAR_SEXES = 2;
const uint32_t CHAR_CONDITIONS = 9;
const uint32_t CHAR_DAMAGE_TYPES = 14;
const uint32_t CHAR_FACTIONS = 4;
const uint32_t CHAR_KINDS = 12;
const uint32_t CHAR_MISSION_MEDAL_NONE = 0;
const uint32_t CHAR_MISSION_MEDALS = 4;
const uint32_t CONST_COLORS_HAIR = 243;
const uint32_t CONST_COLORS_SKIN = 161;
const uint32_t COMPOSITE_COMPONENTS = 8;  // also the component of types that have none
const uint32_t COMPOSITE_TYPES = 20;
const uint32_t COMPOSITE_BLIT_IDS = 6;

// A stored appearance value as the catalogue and the index within it. Values that no rule covers
// come back with their value as index and CHAR_CATALOGUES as catalogue.
struct ConstAppearance {
    uint32_t index;
    uint32_t catalogue;
};

// A rectangle of a composite texture, in full-resolution pixels.
struct ConstCompositeRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

struct ConstCompositeDims {
    uint32_t width;
    uint32_t height;
};

// Texts of professions (below CHAR_PROFESSIONS, 0 none): name, abbreviation and third text, and
// the campaign the profession comes from.
uint32_t ConstCharGetProfessionName(uint32_t profession);
uint32_t ConstCharGetProfessionAbbrev(uint32_t profession);
uint32_t ConstCharGetProfessionText3(uint32_t profession);
uint32_t ConstCharGetProfessionChapter(uint32_t profession);

// Text ids of a condition, a damage type (two texts), a faction, a character kind (two texts) and
// a mission medal (1 to 3), each below its count.
uint32_t ConstCharGetCondition(uint32_t condition);
uint32_t ConstCharGetDamageValue(uint32_t damage);
uint32_t ConstCharGetDamageName(uint32_t damage);
uint32_t ConstCharGetFaction(uint32_t faction);
uint32_t ConstCharGetKind(uint32_t kind);
uint32_t ConstCharGetKindSlaying(uint32_t kind);
uint32_t ConstCharGetMissionMedal(uint32_t missionMedal);

// The size of catalogue `chapter` (below CHAR_CATALOGUES) of appearance `slot` (below
// CHAR_APPEARANCES) for `profession` (1 to 10) and `sex`; 0 for slots without catalogues.
uint32_t ConstCharGetAppearanceCount(uint32_t slot, uint32_t chapter, uint32_t profession, uint32_t sex);

// The number of distinct stored values of appearance slots 1, 7 and 2.
uint32_t ConstCharGetAppearance1Total(uint32_t profession);
uint32_t ConstCharGetAppearance7Total(uint32_t profession);
uint32_t ConstCharGetAppearance2Total(uint32_t profession, uint32_t sex);

// Stored appearance values of slots 1, 2 and 7 to (catalogue, index) and back.
ConstAppearance ConstCharAppearance1FromStored(uint32_t stored, uint32_t profession);
ConstAppearance ConstCharAppearance2FromStored(uint32_t stored, uint32_t profession, uint32_t sex);
ConstAppearance ConstCharAppearance7FromStored(uint32_t stored, uint32_t profession);
uint32_t ConstCharAppearance1ToStored(uint32_t index, uint32_t chapter, uint32_t profession);
uint32_t ConstCharAppearance2ToStored(uint32_t index, uint32_t chapter, uint32_t profession, uint32_t sex);
uint32_t ConstCharAppearance7ToStored(uint32_t index, uint32_t chapter, uint32_t profession);

// The hair, respectively skin, colours of `race` (below CHAR_RACES), `sex` and `profession`, their
// number in `*count`; and the flag word of a colour by its index in the list.
const ConstColorEntry* ConstColorHairGet(uint32_t race, uint32_t sex, uint32_t profession, uint32_t* count);
const ConstColorEntry* ConstColorSkinGet(uint32_t race, uint32_t sex, uint32_t profession, uint32_t* count);
uint32_t ConstColorHairGetFlags(uint32_t index);
uint32_t ConstColorSkinGetFlags(uint32_t index);

// Where `component` (below COMPOSITE_COMPONENTS) goes in blit texture `blitId` (below
// COMPOSITE_BLIT_IDS) of `profession` and `sex`: `*count` rectangles.
const ConstCompositeRect* ConstCompositeGetBlitInfo(uint32_t profession, uint32_t sex, uint32_t blitId,
                                                    uint32_t component, uint32_t* count);

// The component of composite type `type` (below COMPOSITE_TYPES), and the size and pixel format of
// blit texture `blitId`.
uint32_t ConstCompositeGetComponent(uint32_t type);
ConstCompositeDims ConstCompositeGetDims(uint32_t blitId);
uint32_t ConstCompositeGetFormat(uint32_t blitId);
