// The character model services of uicharmodel.h.
#include "ui/uicharmodel.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "client/item/itemcli.h"
#include "engine/gr/grlight.h"

namespace {

// Items of this flag are held in both hands.
const uint32_t ITEM_DATA_TWO_HANDED = 0x200000;
// A hand without an item animates as this type.
const uint32_t UI_CHAR_NO_ITEM_TYPE = 46;

// One row of the preference table; the seven letters of a row leave the other five bytes zero, so
// a row also reads as a C string.
struct WeaponLetters {
    uint8_t type;
    char letters[UI_CHAR_MODEL_ANIM_LETTERS];
};

// The order of letters within a row matters, since the first one the model can play wins; the
// order of rows does not, as each type appears once.
const WeaponLetters UI_WEAPON_LETTERS[] = {
    {1, "wstuhcr"},  {2, "wstuhcr"},  {12, "wstuhcr"}, {27, "wstuhcr"}, {5, "bswuhcr"},
    {6, "phbuscr"},  {15, "hbwsucr"}, {22, "rswcubh"}, {24, "stuhbcr"}, {26, "crswuhb"},
    {28, "tsrcubh"}, {32, "dswtuhc"}, {35, "yhcwsur"}, {36, "atrswch"},
};
const char UI_WEAPON_LETTERS_DEFAULT[UI_CHAR_MODEL_ANIM_LETTERS] = "usthbcr";

// Every letter used in the rows above needs an entry here, otherwise looking it up ends in the
// assertion of UiCharModelLetterSequence.
const struct {
    char letter;
    uint32_t sequence;
} UI_LETTER_SEQUENCES[] = {
    {'a', 0x8985FC25}, {'b', 0x8985FC26}, {'c', 0x8985FC27}, {'d', 0x8985FC28}, {'h', 0x8985FC2C},
    {'p', 0x8985FC33}, {'r', 0x8985FC35}, {'s', 0x8985FC36}, {'t', 0x8985FC37}, {'u', 0x8985FC38},
    {'w', 0x8985FC39}, {'y', 0x8985FC3B},
};
// Reached only after all seven letters of a row have failed, so it acts as the last choice before
// index 0.
const uint32_t UI_ZERO_LETTER_SEQUENCE = 0x33E46F23;

const uint32_t UI_WEAPON_START = 16;
const uint32_t UI_WEAPON_START_ALT = 18;

struct CharLight {
    uint8_t color[4];
    float intensity;
    GrVec3 direction;
    uint8_t secondary[4];
};
// Colours in the byte order the lights take them.
const CharLight UI_CHAR_LIGHTS[] = {
    {{0x86, 0xA4, 0xD1, 0}, 0.347f, {0.219465f, -0.845841f, 0.484308f}, {0x70, 0x62, 0x62, 0}},
    {{0xFF, 0xCD, 0x7D, 0}, 0.323232f, {0, -1, 0}, {0, 0, 0, 0}},
};
const uint32_t UI_CHAR_LIGHT_COUNT = sizeof(UI_CHAR_LIGHTS) / sizeof(UI_CHAR_LIGHTS[0]);
const uint32_t UI_CHAR_LIGHT_ZONE_SLOTS = 1;

// The handles are set only while the reference count is above zero; the last release puts them
// back to null.
HGrLight s_charLights[UI_CHAR_LIGHT_COUNT];
HGrLightZone s_charLightZone;
uint32_t s_charLightRefCount;
uint32_t s_charLightMaterialMode;

// Only slots 4, 7 and 8 can be hidden. The alternative start bit shares the same flag word and has
// no effect here.
bool Hidden(uint32_t slot, uint32_t hideFlags) {
    return (slot == 4 && (hideFlags & UI_CHAR_MODEL_HIDE_HEAD)) || (slot == 7 && (hideFlags & UI_CHAR_MODEL_HIDE_SLOT_7)) ||
           (slot == 8 && (hideFlags & UI_CHAR_MODEL_HIDE_SLOT_8));
}

// Turns an id the item client refuses into 0, so the planner sees that slot as empty.
uint32_t ValidItem(uint32_t itemId) {
    return itemId && ItemCliValidate(itemId) ? itemId : 0;
}

}  // namespace

// The returned pointer refers to a static table and stays valid. Callers may read all
// UI_CHAR_MODEL_ANIM_LETTERS bytes, zeros included.
const char* UiCharModelWeaponLetters(uint32_t itemType) {
    for (const WeaponLetters& row : UI_WEAPON_LETTERS) {
        if (row.type == itemType)
            return row.letters;
    }
    return UI_WEAPON_LETTERS_DEFAULT;
}

// Zero is not in the table, so it falls through the loop to its own id; any other unlisted
// character trips the assertion.
uint32_t UiCharModelLetterSequence(char letter) {
    for (const auto& entry : UI_LETTER_SEQUENCES) {
        if (entry.letter == letter)
            return entry.sequence;
    }
    ASSERT_MSG(!letter, "letter");
    return UI_ZERO_LETTER_SEQUENCE;
}

// Works on plain arrays without touching a composite or model. With main item 101 (dye 7), off
// item 102 and a two-handed main weapon, asking for either hand gives {1, 0, 0}, then {0, 101, 7},
// and animates by 101.
UiCharModelSlotPlan UiCharModelPlanSlot(const uint32_t* items, const uint32_t* dyes, uint32_t slot,
                                        uint32_t hideFlags, bool mainTwoHanded) {
    UiCharModelSlotPlan plan = {};
    auto dye = [dyes](uint32_t s) { return dyes ? dyes[s] : 0; };
    if (Hidden(slot, hideFlags)) {
        plan.count = 1;
        plan.set[0] = {slot, 0, 0};
        return plan;
    }
    if (slot != UI_CHAR_MODEL_SLOT_MAIN && slot != UI_CHAR_MODEL_SLOT_OFF) {
        plan.count = 1;
        plan.set[0] = {slot, items[slot], dye(slot)};
        return plan;
    }
    uint32_t main = items[UI_CHAR_MODEL_SLOT_MAIN];
    uint32_t off = items[UI_CHAR_MODEL_SLOT_OFF];
    plan.count = 2;
    plan.animate = true;
    // The off-hand item is left out of the plan but stays in `items`, so it shows again when a
    // later plan finds a one-handed or empty main hand.
    if (main && mainTwoHanded) {
        plan.set[0] = {UI_CHAR_MODEL_SLOT_OFF, 0, 0};
        plan.set[1] = {UI_CHAR_MODEL_SLOT_MAIN, main, dye(UI_CHAR_MODEL_SLOT_MAIN)};
        plan.animItem = main;
        return plan;
    }
    // Both hands are set whichever one was asked for, because a change of the main weapon can also
    // change what the off hand shows.
    plan.set[0] = {UI_CHAR_MODEL_SLOT_OFF, off, dye(UI_CHAR_MODEL_SLOT_OFF)};
    plan.set[1] = {UI_CHAR_MODEL_SLOT_MAIN, main, dye(UI_CHAR_MODEL_SLOT_MAIN)};
    // The main hand decides the stance whenever it holds something.
    plan.animItem = slot == UI_CHAR_MODEL_SLOT_OFF && main ? main : items[slot];
    return plan;
}

void UiCharModelSetSlot(HComposite comp, HModel model, const uint32_t* items, const uint32_t* dyes, uint32_t slot,
                        uint32_t hideFlags) {
    ASSERT(slot < ITEM_EQUIP_SLOTS);
    uint32_t valid[ITEM_EQUIP_SLOTS];
    // All slots are checked, not just the requested one, since planning either hand reads both.
    for (uint32_t s = 0; s < ITEM_EQUIP_SLOTS; ++s)
        valid[s] = ValidItem(items[s]);
    // Zeroed so that an empty main hand has no two-handed flag.
    ItemCliData main = {};
    if (valid[UI_CHAR_MODEL_SLOT_MAIN])
        ItemCliGetData(valid[UI_CHAR_MODEL_SLOT_MAIN], &main);
    UiCharModelSlotPlan plan = UiCharModelPlanSlot(valid, dyes, slot, hideFlags, main.flags & ITEM_DATA_TWO_HANDED);
    for (uint32_t i = 0; i < plan.count; ++i)
        CompositeSetSlotItem(comp, plan.set[i].slot, plan.set[i].item, plan.set[i].color);
    if (plan.animate)
        UiCharModelSetWeaponAnims(model, plan.animItem, hideFlags & UI_CHAR_MODEL_ALT_WEAPON_START);
}

// Tries the letters for the item's type in order and starts the first set the model has. For type
// 5 ("bswuhcr") on a model without 'b' but with 's', the 's' set starts.
void UiCharModelSetWeaponAnims(HModel model, uint32_t itemId, bool altStart) {
    ASSERT_MSG(model, "model");
    // This type has no row in the table, so empty hands get the default letters.
    uint32_t type = UI_CHAR_NO_ITEM_TYPE;
    if (itemId) {
        ItemCliData data = {};
        ItemCliGetData(itemId, &data);
        type = data.type;
    }
    const char* letters = UiCharModelWeaponLetters(type);
    // Stays 0 if no letter matches, so the model's sequence at index 0 is started.
    uint32_t index = 0;
    for (uint32_t i = 0; i < UI_CHAR_MODEL_ANIM_LETTERS; ++i) {
        uint32_t count = 0, start = 0;
        ModelSeqFind(model, UiCharModelLetterSequence(letters[i]), &count, &start);
        if (count) {
            index = start;
            break;
        }
    }
    ModelSeqStartIndex(model, index, altStart ? UI_WEAPON_START_ALT : UI_WEAPON_START);
}

void UiCharModelLightAddRef() {
    s_charLightMaterialMode = ModelGetMaterialMode();
    // Later references share the existing lights, so their brightness is fixed when the first
    // reference creates them.
    if (s_charLightRefCount++)
        return;
    // The alternative material set lights brighter: the lights give half as much.
    float scale = s_charLightMaterialMode ? 0.5f : 1.0f;
    s_charLightZone = GrLightZoneCreate(UI_CHAR_LIGHT_ZONE_SLOTS);
    for (uint32_t i = 0; i < UI_CHAR_LIGHT_COUNT; ++i) {
        const CharLight& entry = UI_CHAR_LIGHTS[i];
        // With the alternative material set the first light gets 0.347 * 0.5 = 0.1735; the
        // secondary colour is scaled by the same factor.
        s_charLights[i] = GrLightCreateInZone(s_charLightZone, GR_LIGHT_DIRECTIONAL, entry.color, entry.intensity * scale);
        GrLightSetColorSecondary(s_charLights[i], entry.secondary, scale);
        GrLightSetDirection(s_charLights[i], entry.direction, 0);
    }
}

void UiCharModelLightRelease() {
    // Checked before the decrement, because the unsigned count would wrap round from 0 and the
    // lights would never be closed.
    ASSERT_MSG(s_charLightRefCount, "s_charLightRefCount");
    if (--s_charLightRefCount)
        return;
    // Taken by reference so that the null lands in the array itself.
    for (HGrLight& light : s_charLights) {
        HandleClose(light);
        light = nullptr;
    }
    HandleClose(s_charLightZone);
    s_charLightZone = nullptr;
}

void UiCharModelApplyLight(uint32_t count, const HGrModel* models) {
    // Without a reference the zone handle is null.
    ASSERT_MSG(s_charLightRefCount, "s_charLightRefCount");
    ASSERT_MSG(count && models, "count && models");
    GrModelsSetLightZone(count, models, s_charLightZone);
}
