// Implements the held items of avcharview.h: the items in the two hands with the stance and
// impact sound class they give, the models that replace them when the status asks (special
// carried objects, stowed weapons), and equipping and unequipping the composite's slots.
#include "base/rtl/log.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avsound.h"
#include "client/item/itemcli.h"

namespace {

// Records what the two hands hold and decides whether the composite shows those items or
// link-object models stand in for them. SetHeldItems stores ids and classes and derives stance and
// sound class, and ShowHeldItems and ShowStowedItem then read the stored items and the status bits
// to fill or empty the slots. Equip and Unequip record a hand change first and pass it on to these
// two when the status asks. The stored ids survive while a model is shown, so the items can come
// back once the status clears.
const uint8_t ITEM_CLASS_NONE = 46;  // '.'
const uint32_t MAIN = 0;
const uint32_t OFF = 1;

// Status bits: the held-item override code (16..23), the off-hand override code (24..30) and
// the stow bit.
const uint32_t STATUS_OVERRIDES = 0x7FFF0000;

// Link object kinds of held-item models.
const int32_t HELD_KINDS[4] = {7, 8, 9, 10};
const int32_t KIND_MAIN_MODEL = 9;

// Held-item models (archive file ids).
const uint32_t MODEL_L1 = 369360;
const uint32_t MODEL_L2 = 369359;
const uint32_t MODEL_L3 = 369356;
const uint32_t MODEL_L4 = 14392;
const uint32_t MODEL_L5 = 158394;
const uint32_t MODEL_L6 = 175885;
const uint32_t MODEL_L7 = 230701;

// The item class whose items are never replaced by another model.
const uint8_t CLASS_NEVER_REPLACED = 6;

const uint32_t ANIM_DEAD = 61;

// Maps a main-hand class to the link kind and model file shown while it is stowed. Class 32, for
// instance, shows file 164529 at kind 7.
struct StowedModel {
    uint8_t itemClass;
    int32_t kind;
    uint32_t file;
};
const StowedModel STOWED_MODELS[] = {
    {2, 9, 153621},  {5, 8, 153624},  {15, 8, 153627},  {22, 9, 153630},  {26, 9, 153633},
    {27, 9, 153636}, {32, 7, 164529}, {35, 8, 265607},  {36, 9, 265608},
};

// What refines a weapon class: the sound class of its damage type, and for class 6 its variant,
// which picks the stance. Until its details come, an item counts as one without either.
uint32_t DamageSoundClass(uint32_t itemId) {
    return AvSoundGetSoundClass(ItemCliHasDetails(itemId) ? ItemCliGetDamageType(itemId) : ITEM_DAMAGE_TYPE_NONE);
}

uint32_t Variant(uint32_t itemId) {
    return ItemCliHasDetails(itemId) ? ItemCliGetVariant(itemId) : 0;
}

// An empty hand gets class 46, which matches no case of the stance switch and so gives stance 0.
uint8_t ClassOf(uint32_t itemId) {
    if (!itemId)
        return ITEM_CLASS_NONE;
    ItemCliData data = {};
    ItemCliGetData(itemId, &data);
    return data.type;
}

}  // namespace

void CCharView::SetHeldItems(uint32_t mainItem, uint32_t offItem) {
    m_itemId[MAIN] = uint16_t(mainItem);
    m_itemId[OFF] = uint16_t(offItem);
    m_itemClass[MAIN] = ClassOf(mainItem);
    m_itemClass[OFF] = ClassOf(offItem);
    // Kept for the comparison at the end, so that swapping one weapon for another of the same
    // stance does not restart the idle animation.
    uint32_t oldStance = m_stance;
    uint32_t stance = 0, soundClass = 0;
    switch (m_itemClass[MAIN]) {
    case 2: stance = 2; soundClass = 2; break;
    case 5: stance = 4; soundClass = 1; break;
    // A class 6 item without details counts as variant 0 and gets stance 6. Stance 3 needs a
    // nonzero variant, so the item has to be set again after its details come.
    case 6: stance = Variant(mainItem) ? 3 : 6; break;
    case 15: stance = 3; soundClass = 3; break;
    case 22: stance = 7; soundClass = DamageSoundClass(mainItem); break;
    case 26: stance = 8; soundClass = DamageSoundClass(mainItem); break;
    case 27: stance = 2; soundClass = 7; break;
    case 28:
    case 42: stance = 5; break;
    case 32: stance = 9; soundClass = 4; break;
    case 35: stance = 10; soundClass = 5; break;
    case 36: stance = 11; soundClass = 6; break;
    default: break;
    }
    // An off-hand item of class 24 overrides the stance but leaves the main hand's sound class:
    // classes 2 and 24 together give stance 1 and sound class 2.
    if (m_itemClass[OFF] == 24 && m_itemClass[MAIN] != 22 && m_itemClass[MAIN] != 36)
        stance = 1;
    m_stance = stance;
    m_soundClass = uint8_t(soundClass);
    if (stance != oldStance)
        ReplayStance();
}

void CCharView::ReplayStance() {
    // Other animations are left running. The new stance is stored already and applies when the
    // character next stands.
    if (m_animation != CHAR_ANIM_STANDING && m_animation != CHAR_ANIM_STANDING_ALERT)
        return;
    if (m_viewFlags & CHAR_VIEW_SHOWN_DEAD) {
        PlayAnim(ANIM_DEAD);
        return;
    }
    uint32_t locomotion = GetLocomotionAnimation();
    PlayAnim(locomotion == CHAR_ANIM_NONE ? GetDefaultIdle() : locomotion);
}

void CCharView::SetCompositeSlot(uint32_t slot, uint32_t item) {
    if (m_composite)
        CompositeSetSlotItem(m_composite, slot, item, 0);
    // The override composite takes the two hand slots and no others.
    if (m_compositeOverride && slot <= 1)
        CompositeSetSlotItem(m_compositeOverride, slot, item, 0);
}

void CCharView::DetachHeldModels() {
    for (int32_t kind : HELD_KINDS)
        DetachLinkObject(kind, 0);
}

void CCharView::ShowHeldItems() {
    DetachHeldModels();
    uint32_t status = m_dataVisible.status;
    // A status of 0x02040000 gives code 4 and off-hand code 2. Bit 31 belongs to neither.
    uint32_t code = status >> 16 & 0xFF, offCode = status >> 24 & 0x7F;
    // Code 5 is the one that shows its model even with both hands empty.
    if (!m_itemId[MAIN] && !m_itemId[OFF] && code != 5)
        return;
    // Without overrides the real items return to their slots, and SetHeldItems replaces a stance
    // that an override had set.
    if (m_itemClass[MAIN] == CLASS_NEVER_REPLACED || !(status & STATUS_OVERRIDES)) {
        SetCompositeSlot(MAIN, m_itemId[MAIN]);
        SetCompositeSlot(OFF, m_itemId[OFF]);
        SetHeldItems(m_itemId[MAIN], m_itemId[OFF]);
        return;
    }
    uint32_t mainModel = 0, offModel = 0;
    int32_t offKind = 8;
    // Stays -1 when no code picks a stance, and the current one is then kept.
    int32_t stance = -1;
    switch (code) {
    case 1: mainModel = MODEL_L1; stance = 11; break;
    case 2: mainModel = MODEL_L2; offModel = MODEL_L3; offKind = 10; stance = 1; break;
    case 3:
        if (m_itemClass[MAIN] != 2 && m_itemClass[MAIN] != 27)
            return;
        mainModel = MODEL_L4;
        stance = 1;
        break;
    case 4: mainModel = MODEL_L4; offModel = MODEL_L5; stance = 9; break;
    case 5: mainModel = MODEL_L4; stance = 2; break;
    default: break;
    }
    if (offCode == 1) {
        offModel = MODEL_L6;
        offKind = 8;
    } else if (offCode == 2 && m_itemClass[MAIN] == 2) {
        // Applied after the main code, so it wins: with a class 2 weapon, 0x02040000 first chooses
        // MODEL_L5 for the off hand and then replaces it with MODEL_L7.
        offModel = MODEL_L7;
        offKind = 8;
        stance = 9;
    }
    // A hand whose model is replaced has its slot emptied, otherwise item and model would show
    // together.
    SetCompositeSlot(MAIN, mainModel ? 0 : m_itemId[MAIN]);
    if (mainModel)
        AttachLinkObjectId(KIND_MAIN_MODEL, 0, mainModel, LINK_ONCE | LINK_EVEN_UNLOADED);
    SetCompositeSlot(OFF, offModel ? 0 : m_itemId[OFF]);
    if (offModel)
        AttachLinkObjectId(offKind, 0, offModel, LINK_ONCE | LINK_EVEN_UNLOADED);
    if (stance >= 0) {
        m_stance = uint32_t(stance);
        ReplayStance();
    }
}

void CCharView::ShowStowedItem() {
    // Overrides take precedence over stowing, and the models they attached must not be detached
    // here.
    if (m_dataVisible.status & STATUS_OVERRIDES)
        return;
    DetachHeldModels();
    if (!m_itemId[MAIN])
        return;
    if (m_itemClass[MAIN] == CLASS_NEVER_REPLACED || !(m_dataVisible.status & STATUS_STOWED)) {
        SetCompositeSlot(MAIN, m_itemId[MAIN]);
        return;
    }
    for (const StowedModel& stowed : STOWED_MODELS) {
        if (stowed.itemClass != m_itemClass[MAIN])
            continue;
        SetCompositeSlot(MAIN, 0);
        AttachLinkObjectId(stowed.kind, 0, stowed.file, LINK_ONCE | LINK_EVEN_UNLOADED);
        return;
    }
}

void CCharView::Equip(uint32_t slot, uint32_t itemId) {
    // An item the client does not know is refused before anything changes, so the previous item
    // stays recorded.
    if (!ItemCliValidate(itemId)) {
        LogMsg(2, "(AgentId=%d) equipped unreported item #%d", int(m_agentId), int(itemId));
        return;
    }
    if (slot == MAIN || slot == OFF) {
        // Stance depends on both hands, so the other hand's recorded item is passed along. This
        // comes before the calls below because they read the recorded items.
        SetHeldItems(slot == MAIN ? itemId : m_itemId[MAIN], slot == OFF ? itemId : m_itemId[OFF]);
        if (m_dataVisible.status & STATUS_OVERRIDES) {
            ShowHeldItems();
            return;
        }
        // Stowing concerns the main hand alone. An off-hand item goes straight to its slot.
        if (slot == MAIN && (m_dataVisible.status & STATUS_STOWED)) {
            ShowStowedItem();
            return;
        }
    }
    SetCompositeSlot(slot, itemId);
}

void CCharView::Unequip(uint32_t slot) {
    if (slot >= CHAR_EQUIP_SLOTS) {
        LogMsg(2, "(AgentId=%d) unequipped slot %u ignored", int(m_agentId), slot);
        return;
    }
    if (slot == MAIN && m_itemClass[MAIN] != ITEM_CLASS_NONE)
        SetHeldItems(0, m_itemId[OFF]);
    else if (slot == OFF && m_itemClass[OFF] != ITEM_CLASS_NONE)
        SetHeldItems(m_itemId[MAIN], 0);
    uint32_t status = m_dataVisible.status;
    if (status & STATUS_OVERRIDES) {
        ShowHeldItems();
        // ShowHeldItems returns early when both hands are empty, unless the code is 5, and would
        // leave the removed item in its slot. The emptied hand is therefore cleared here.
        if (slot == MAIN && !m_itemId[MAIN])
            SetCompositeSlot(MAIN, 0);
        else if (slot == OFF && !m_itemId[OFF])
            SetCompositeSlot(OFF, 0);
        return;
    }
    if (slot == MAIN && (status & STATUS_STOWED)) {
        ShowStowedItem();
        // ShowStowedItem likewise returns before touching the slot when the main hand is empty.
        if (!m_itemId[MAIN])
            SetCompositeSlot(MAIN, 0);
        return;
    }
    SetCompositeSlot(slot, 0);
}
