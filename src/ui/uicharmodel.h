// Shared services of every screen that shows a character as a composite model outside the game
// world (character select, creation, the 3D doll): dressing one equipment slot, choosing the
// weapon animation set from the held weapon, and one reference-counted pair of lights in a light
// zone of their own that makes all such characters look alike.
#pragma once

#include <cstdint>

#include "client/composite/composite.h"
#include "engine/gr/grmodel.h"
#include "engine/model/model.h"

// Hide flags of UiCharModelSetSlot.
const uint32_t UI_CHAR_MODEL_HIDE_HEAD = 0x1;      // slot 4
const uint32_t UI_CHAR_MODEL_ALT_WEAPON_START = 0x2;
const uint32_t UI_CHAR_MODEL_HIDE_SLOT_7 = 0x4;
const uint32_t UI_CHAR_MODEL_HIDE_SLOT_8 = 0x8;

// The weapon slots: the main hand decides the animation set.
const uint32_t UI_CHAR_MODEL_SLOT_MAIN = 0;
const uint32_t UI_CHAR_MODEL_SLOT_OFF = 1;

// Letters of the weapon animation sets in preference order, by item type; a type without a row of
// its own gets the default row. Each row holds 12 characters, padded with zeros.
const uint32_t UI_CHAR_MODEL_ANIM_LETTERS = 12;
const char* UiCharModelWeaponLetters(uint32_t itemType);
// The animation sequence id of a letter of those rows (a zero byte has one too).
uint32_t UiCharModelLetterSequence(char letter);

// What dressing one slot puts on the composite: up to two {slot, item, colour} settings in order,
// and the item whose type chooses the animation set (`animate` false: none).
struct UiCharModelSlotPlan {
    uint32_t count;
    struct {
        uint32_t slot, item, color;
    } set[2];
    bool animate;
    uint32_t animItem;
};
// Plans dressing `slot` from `items` and `dyes` (null: no dyes) as the item client knows them:
// `mainTwoHanded` says whether the main-hand item is a two-handed weapon; invalid items must
// already be 0 in `items`.
UiCharModelSlotPlan UiCharModelPlanSlot(const uint32_t* items, const uint32_t* dyes, uint32_t slot,
                                        uint32_t hideFlags, bool mainTwoHanded);

// Dresses `slot` of `comp` from the item ids and dyes per slot (dyes may be null); weapon slots
// also choose the animation set of `model`.
void UiCharModelSetSlot(HComposite comp, HModel model, const uint32_t* items, const uint32_t* dyes, uint32_t slot,
                        uint32_t hideFlags);
// Starts on `model` (non-null) the animation set for the type of `itemId` (0: no item); `altStart`
// picks the alternative start mode.
void UiCharModelSetWeaponAnims(HModel model, uint32_t itemId, bool altStart);

// Takes a reference to the shared character lights, creating them on the first one.
void UiCharModelLightAddRef();
// Drops a reference; the last one closes the lights. More releases than references are fatal.
void UiCharModelLightRelease();
// Puts `count` (non-zero) graphics models into the shared lights' zone; needs a reference.
void UiCharModelApplyLight(uint32_t count, const HGrModel* models);
