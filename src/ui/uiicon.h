// Item and skill icons: the 56 x 56 pictures of items, PvP items, PvP unlocks and skills that
// inventories, skill bars and tooltips show. Item icons are rendered from models and skill
// pictures read from files, so each kind keeps its latest textures in a small cache. Skill icons
// are finished in an image list: the picture inside a frame, with the elite border and state marks
// of the shared overlay list, optionally greyed. Character creation and the in-game view make the
// overlays when they open and flush everything when they close. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frimglist.h"
#include "engine/gr/grtexture.h"

// The side of every icon, in texels.
const uint32_t UI_ICON_SIDE = 56;

// Published with a pointer to the item id when an item's icon was dropped to be built again.
const uint32_t UI_MSG_ITEM_ICON_REFRESHED = 0x10000172;

// How UiIconSetSkill composes the image: greyed, the blank icon instead of the skill, and the two
// state marks the callers give their own meaning.
const uint32_t UI_ICON_SKILL_GREYED = 0x01;
const uint32_t UI_ICON_SKILL_BLANK = 0x04;
const uint32_t UI_ICON_SKILL_MARK_A = 0x08;
const uint32_t UI_ICON_SKILL_MARK_B = 0x10;

// --- Cached icons: each answer carries a reference of its own for the caller to close ---

// The icon of item `itemId` (non-zero, asserted "itemId"), rendered from its model on first use.
HGrTexture UiIconGetItem(uint32_t itemId);
// The icon of PvP item `pvpIndex` (1 to ITEM_PVP_ITEM_COUNT - 1, asserted "pvpIndex") in the tint
// `variant` that the item's picture control passes through.
HGrTexture UiIconGetPvpItem(uint32_t pvpIndex, uint32_t variant);
// The icon of PvP unlock `unlockIndex` (1 to ITEM_PVP_UNLOCK_COUNT - 1, asserted "unlockIndex").
HGrTexture UiIconGetUnlock(uint32_t unlockIndex);

// Drops the cached icon of `itemId` and tells the interface (UI_MSG_ITEM_ICON_REFRESHED), so that
// what shows it asks again.
void UiIconInvalidateItem(uint32_t itemId);
// Drops the cached icon of `itemId` without telling anyone.
void UiIconForgetItem(uint32_t itemId);

// --- Image lists of icons ---

// A blank list of UI_ICON_SIDE images of two layers, the picture and its overlays; `smallIcons` picks
// the settings of small icons. Callers take their indexes (FrameImageListAllocIndex), so
// `imageCount` is only the number they mean to use.
HFrameImageList UiIconCreateFrame(uint32_t imageCount, bool smallIcons);
// Makes the shared overlay list UiIconSetSkill and UiIconSetFile draw from; there must be none.
void UiIconCreateOverlays();
// Puts skill `skillId` (0 for an empty slot) into image `index` of `list` with the UI_ICON_SKILL_*
// `flags`; a skill beyond the skill table shows the blank icon. The overlays must exist.
void UiIconSetSkill(HFrameImageList list, uint32_t index, uint32_t skillId, uint32_t flags);
// Puts the picture of file `fileName` (non-empty, asserted "filename && filename[0]") into image
// `index` of `list`, framed as a skill. The overlays must exist.
void UiIconSetFile(HFrameImageList list, uint32_t index, const wchar_t* fileName);

// Closes the overlays and the blank icon and empties every cache.
void UiIconFlush();
