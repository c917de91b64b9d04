// The inventory slot as a drop target (invslotint.h): what a drag over it may do, what a drop on it
// does, and the requests that end the apply modes.
#include "client/item/itemcli.h"
#include "engine/frame/frame.h"
#include "ui/game/dialog/gmdye.h"
#include "ui/game/inventory/invitem.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/inventory/invslot.h"
#include "ui/game/inventory/invslotint.h"
#include "ui/uiapi.h"

namespace {

// Decides what a drag over an inventory slot would do and carries out a drop by the same rules.
// DropEffect is the one place of decision: the query uses it to answer and highlight, and the drop
// runs it again before CarryOut acts. Moves, equips and book pages are passed to the parent as
// notifications, while the apply modes broadcast requests or call the item client. The slot's
// hover item links a query to the later hover timer, which may ask the parent to open a bag.
const uint32_t UI_MSG_ITEM_DYE_REQUEST = 0x10000190;
const uint32_t UI_MSG_UPGRADE_APPLY_REQUEST = 0x100001A1;

// The bag slot number whose bag takes nothing but equippable items.
const uint32_t BAG_SLOT_EQUIPPABLE_ONLY = 4;
const uint32_t DROP_SOUND_DYE = 91632;
const uint32_t DROP_SOUND_TOOL = 91622;

// Item data flags the drop rules read.
const uint32_t FLAG_UPGRADE_INSCRIPTION = 0x10000;
const uint32_t FLAG_UPGRADE_SUFFIX = 0x100000;
const uint32_t FLAG_UPGRADE_ANY = 0x4000000;
const uint32_t FLAG_TAKES_ANY_UPGRADE = 0x8000000;
const uint32_t FLAG_NO_SALVAGE = 0x10000000;
const uint32_t FLAG_SALVAGE_ONLY_FORMULA = 0x800000;
// Either of the two bits, 0x1000 or 0x100, keeps an item from counting as a formula item.
const uint32_t FLAG_NOT_FORMULA_ITEM = 0x1100;
// The inscription, suffix and any-item upgrade bits together (0x10000, 0x100000 and 0x4000000).
// One of them is enough.
const uint32_t FLAG_SALVAGEABLE = 0x4110000;
const uint32_t FLAG_SALVAGE_COMPONENTS = 0x420000;

const uint32_t TOOL_SALVAGE_KIT = 3;
const uint32_t TOOL_IDENTIFY = 6;

// Whether the item client holds `item` with the details the rules read.
bool Known(uint32_t item) {
    // Item 0 stands for no item and is never known.
    return item && ItemCliHasDetails(item);
}

uint32_t DataFlags(uint32_t item) {
    // Zeroed first, so flags the client does not fill in read as none set.
    ItemCliData data = {};
    ItemCliGetData(item, &data);
    return data.flags;
}

uint32_t ItemType(uint32_t item) {
    ItemCliData data = {};
    ItemCliGetData(item, &data);
    return data.type;
}

bool IsEquippableBagTab(uint32_t slotItem) {
    // The test for 0 keeps an empty slot from matching when that bag slot has no bag item either.
    return slotItem && slotItem == InvBagItemOf(BAG_SLOT_EQUIPPABLE_ONLY);
}

// Bag slots have an equipment mask of 0 and so never pass. Both the effect and the drop ask this,
// which keeps the answer shown and the action taken in step.
bool AcceptsAsEquipment(const InvSlot* slot, uint32_t dragged) {
    return !(slot->flags & INV_SLOT_LOCKED) && ItemCliIsEquippable(dragged) &&
           (ItemCliGetEquipMask(dragged) & slot->equipMask);
}

// The bag that takes only equippable items refuses the rest, though its tab may take the drag.
int32_t MoveEffect(InvSlot* slot, uint32_t dragged) {
    // Recorded before the refusal below, because the hover timer needs the refused item to know
    // that it must not open the bag.
    slot->hoverItem = dragged;
    return IsEquippableBagTab(slot->item) && !ItemCliIsEquippable(dragged) ? INV_EFFECT_NONE : INV_EFFECT_MOVE;
}

// Equipping is tried first, so a worn item over its own equipment slot answers equip rather than
// nothing. `start` is the answer for a slot that takes no items: hover-only over a bag in use,
// otherwise none.
int32_t ItemEffect(InvSlot* slot, uint32_t dragged, int32_t start) {
    uint32_t s = slot->item;
    if (AcceptsAsEquipment(slot, dragged))
        return INV_EFFECT_EQUIP;
    if (!(slot->flags & INV_SLOT_ACCEPT_ITEM))
        return start;
    // A worn item may be refused on an occupied slot but still goes to an empty one, since the
    // flag counts only when the slot holds an item.
    if (dragged == s || (s && (slot->flags & INV_SLOT_REFUSE_EQUIPPED) && ItemCliGetEquippedSlot(dragged) != ITEM_EQUIP_SLOTS))
        return INV_EFFECT_NONE;
    return MoveEffect(slot, dragged);
}

int32_t BagItemEffect(InvSlot* slot, uint32_t dragged, int32_t start) {
    if (dragged == slot->item)
        return start;
    // A bag not in use keeps the count of 0 and is treated as empty.
    uint32_t bagSlot = ITEM_BAG_SLOTS, count = 0;
    InvBagItemInUse(dragged, &bagSlot, &count);
    // Empty and filled bags are allowed by separate flags. Bag 0 with six items needs the full-bag
    // flag; with the empty-bag flag alone the answer is `start`.
    bool accepted = ((slot->flags & INV_SLOT_ACCEPT_EMPTY_BAG) && !count) || ((slot->flags & INV_SLOT_ACCEPT_FULL_BAG) && count);
    return accepted ? MoveEffect(slot, dragged) : start;
}

int32_t UpgradeEffect(uint32_t s, uint32_t component) {
    if (!ItemCliCanApplyUpgrade(s, component))
        return INV_EFFECT_NONE;
    // Such an upgrade also needs the target's consent: passing the client's general check is not
    // enough.
    if ((DataFlags(component) & FLAG_UPGRADE_ANY) && !(DataFlags(s) & FLAG_TAKES_ANY_UPGRADE))
        return INV_EFFECT_NONE;
    return INV_EFFECT_UPGRADE;
}

// Tells which salvage effect a tool has on an item, refusals first. A plain item with flags
// 0x10000 and no formula passes through the salvageable mask: a tool of kind 3 gives the kit
// effect, another kind the ordinary one.
int32_t SalvageEffect(uint32_t s, uint32_t tool) {
    uint32_t kind = ItemCliGetToolType(tool);
    uint32_t f = DataFlags(s);
    switch (ItemType(s)) {
    case 3: case 9: case 18: case 29: case 31: return INV_EFFECT_NONE;
    default: break;
    }
    // ITEM_TYPES means the item upgrades nothing, so an item that is itself an upgrade component
    // is refused here.
    if ((f & FLAG_NO_SALVAGE) || ItemCliGetUpgradeTargetType(s) != ITEM_TYPES)
        return INV_EFFECT_NONE;
    // For a tool of kind 6 the formula does not count, so the item needs a salvageable flag.
    bool formulaItem = ItemCliGetFormula(s) != ITEM_FORMULAS && kind != TOOL_IDENTIFY && !(f & FLAG_NOT_FORMULA_ITEM);
    if (!formulaItem && ((f & FLAG_SALVAGE_ONLY_FORMULA) || !(f & FLAG_SALVAGEABLE)))
        return INV_EFFECT_NONE;
    if (kind == TOOL_SALVAGE_KIT)
        return INV_EFFECT_SALVAGE_KIT;
    if (!formulaItem || (f & (FLAG_SALVAGEABLE | FLAG_SALVAGE_COMPONENTS)))
        return INV_EFFECT_SALVAGE;
    // Left for formula items that carry none of the salvageable or component flags.
    return INV_EFFECT_SALVAGE_KIT;
}

bool IsApplyMode(uint32_t code) {
    // Relies on the apply codes being consecutive. A code inside the range without a case in
    // DropEffect falls to its default and is refused.
    return code >= INV_DRAG_APPLY_UPGRADE && code <= INV_DRAG_APPLY_SALVAGE;
}

int32_t DropEffect(InvSlot* slot, uint32_t code, const void* data) {
    uint32_t s = slot->item;
    // Answered before the drag data is read: only whether the slot is empty matters here.
    if (code == INV_DRAG_BOOK_PAGE)
        return s ? INV_EFFECT_NONE : INV_EFFECT_MOVE;
    if (code != INV_DRAG_ITEM && code != INV_DRAG_BAG_ITEM && !IsApplyMode(code))
        return INV_EFFECT_NONE;
    uint32_t d = IInvSlotDraggedItem(data);
    // A dragged item the client no longer describes, or a slot item it never did, takes nothing.
    if (!Known(d) || (s && !Known(s)))
        return INV_EFFECT_NONE;
    uint32_t bagSlot = ITEM_BAG_SLOTS, count = 0;
    // Over a bag in use the starting answer is hover-only, which highlights the tab and lets the
    // timer run but makes a drop do nothing.
    int32_t start = InvBagItemInUse(s, &bagSlot, &count) ? INV_EFFECT_HOVER_ONLY : INV_EFFECT_NONE;
    // Over a bag in use only its tab highlights: an apply mode must not dye or work on the bag.
    if (IsApplyMode(code) && start == INV_EFFECT_HOVER_ONLY)
        return start;
    switch (code) {
    case INV_DRAG_ITEM: return ItemEffect(slot, d, start);
    case INV_DRAG_BAG_ITEM: return BagItemEffect(slot, d, start);
    case INV_DRAG_APPLY_UPGRADE: return s && d != s ? UpgradeEffect(s, d) : INV_EFFECT_NONE;
    case INV_DRAG_APPLY_DYE: return GmDyeCanDyeItem(s) ? INV_EFFECT_DYE : INV_EFFECT_NONE;
    case INV_DRAG_APPLY_TOOL: return s && d != s ? INV_EFFECT_TOOL : INV_EFFECT_NONE;
    case INV_DRAG_APPLY_SALVAGE: return s && d != s ? SalvageEffect(s, d) : INV_EFFECT_NONE;
    default: return INV_EFFECT_NONE;
    }
}

void SetHighlight(InvSlot* slot, bool on) {
    // Queries repeat while a drag moves, so the image is refreshed just when the highlight
    // changes.
    if (on == slot->highlighted)
        return;
    slot->highlighted = on;
    IInvSlotRefresh(slot);
}

// The sound of applying an upgrade: by the part of the item it upgrades and the kind of upgrade.
uint32_t UpgradeSound(uint32_t component) {
    const uint32_t SOUND_PLAIN = 144762;
    const struct {
        uint32_t target, inscription, suffix;
    } sounds[] = {{2, 144763, 144764},  {5, 144765, 144766},  {15, 144767, 144768}, {26, 144769, 144770},
                  {27, 144771, 144772}, {32, 144771, 144772}, {35, 144770, 144770}, {36, 144770, 144770}};
    uint32_t flags = DataFlags(component);
    uint32_t target = ItemCliGetUpgradeTargetType(component);
    for (const auto& sound : sounds) {
        if (sound.target != target)
            continue;
        // An inscription wins if both flags are set. For target type 5 an inscription gives
        // 144765, a suffix 144766 and neither the plain sound.
        if (flags & FLAG_UPGRADE_INSCRIPTION)
            return sound.inscription;
        return flags & FLAG_UPGRADE_SUFFIX ? sound.suffix : SOUND_PLAIN;
    }
    return SOUND_PLAIN;
}

void ApplyUpgrade(uint32_t component, uint32_t target) {
    UiPlaySound(UpgradeSound(component), false);
    uint32_t flags = DataFlags(component);
    // Tests the flags in the same order as the sound, then numbers the kinds: 0 inscription, 1
    // suffix, 2 any-item upgrade, 3 none of these.
    uint32_t kind = (flags & FLAG_UPGRADE_INSCRIPTION) ? 0 : (flags & FLAG_UPGRADE_SUFFIX) ? 1 : (flags & FLAG_UPGRADE_ANY) ? 2 : 3;
    uint32_t request[4] = {0, kind, target, component};
    FrameBroadcast(UI_MSG_UPGRADE_APPLY_REQUEST, request, 0);
}

void Dye(uint32_t dye, uint32_t target) {
    // ITEM_EQUIP_SLOTS means the type belongs to no equipment slot. Targets that do belong to one
    // are handed over as a request and not dyed here; the others are dyed at once with a single
    // dye.
    if (ItemCliTypeGetEquipSlot(ItemType(target)) != ITEM_EQUIP_SLOTS) {
        uint32_t request[2] = {dye, target};
        FrameBroadcast(UI_MSG_ITEM_DYE_REQUEST, request, 0);
        return;
    }
    ItemCliDye(target, 1, &dye);
    UiPlaySound(DROP_SOUND_DYE, false);
}

void Salvage(uint32_t tool, uint32_t target) {
    // The tool is moved within the target's inventory, so a target in none ends the salvage before
    // anything is announced.
    uint32_t inventory = ItemCliItemGetInventoryId(target);
    if (!inventory)
        return;
    uint32_t state[2] = {target, tool};
    FrameBroadcast(UI_MSG_SALVAGE_STATE, state, 0);
    // Salvaging is started by moving the tool onto the target item, after the pair has been
    // broadcast.
    ItemCliMoveToItem(tool, inventory, target);
    UiPlaySound(DROP_SOUND_TOOL, false);
}

void NotifyMove(const InvSlot* slot, uint32_t item, uint32_t modifiers) {
    // Lives on the stack, so the parent must copy what it wants to keep before returning.
    InvSlotMove move = {item, (modifiers & INV_SPLIT_MODIFIER) ? 1u : 0u};
    FrameNotify(slot->frameId, INV_SLOT_NOTIFY_MOVE, reinterpret_cast<uintptr_t>(&move), nullptr);
}

void CarryOut(InvSlot* slot, const FrameMsgDropTarget& drop) {
    uint32_t s = slot->item;
    uint32_t d = IInvSlotDraggedItem(drop.data);
    switch (drop.dataWord) {
    case INV_DRAG_BOOK_PAGE:
        FrameNotify(slot->frameId, INV_SLOT_NOTIFY_BOOK_PAGE, reinterpret_cast<uintptr_t>(drop.data), nullptr);
        return;
    case INV_DRAG_ITEM:
        // Same order as in ItemEffect: a drop that fits both as equipment and as a move is
        // equipped.
        if (AcceptsAsEquipment(slot, d))
            FrameNotify(slot->frameId, INV_SLOT_NOTIFY_EQUIP, d, nullptr);
        else if (slot->flags & INV_SLOT_ACCEPT_ITEM)
            NotifyMove(slot, d, drop.modifiers);
        return;
    case INV_DRAG_BAG_ITEM: NotifyMove(slot, d, drop.modifiers); return;
    default: break;
    }
    // The apply modes below need a target, and a tool, dye or upgrade cannot be applied to itself.
    // Moves have already returned, since they may land on an empty slot.
    if (!s || d == s)
        return;
    switch (drop.dataWord) {
    case INV_DRAG_APPLY_UPGRADE: ApplyUpgrade(d, s); break;
    case INV_DRAG_APPLY_DYE: Dye(d, s); break;
    case INV_DRAG_APPLY_TOOL:
        ItemCliApplyItem(d, s);
        UiPlaySound(DROP_SOUND_TOOL, false);
        break;
    case INV_DRAG_APPLY_SALVAGE: Salvage(d, s); break;
    default: break;
    }
}

}  // namespace

uint32_t IInvSlotDraggedItem(const void* data) {
    // Reads the first word alone, so a longer record works too as long as it begins with the item.
    return data ? *static_cast<const uint32_t*>(data) : 0;
}

int32_t IInvSlotDropQuery(InvSlot* slot, const FrameMsgDropTarget& drop) {
    // Cleared first, so that a drag which sets no hover item does not leave the timer with the
    // previous one.
    slot->hoverItem = 0;
    int32_t effect = DropEffect(slot, drop.dataWord, drop.data);
    SetHighlight(slot, effect != INV_EFFECT_NONE);
    return effect;
}

void IInvSlotDrop(InvSlot* slot, const FrameMsgDropTarget& drop) {
    // Decided afresh, because the slot or the item may have changed since the last query.
    int32_t effect = DropEffect(slot, drop.dataWord, drop.data);
    // Hover-only counts as not taken: the drop result is left untouched and nothing is carried
    // out.
    if (effect != INV_EFFECT_NONE && effect != INV_EFFECT_HOVER_ONLY) {
        *drop.dropResult = effect;
        CarryOut(slot, drop);
    }
    // Runs for refused drops too, since the drag is over either way.
    SetHighlight(slot, false);
}

void IInvSlotHoverTimer(InvSlot* slot) {
    uint32_t hover = slot->hoverItem;
    // The note is held back just for a known, unequippable item over the equippable-only tab. With
    // no hover item, as in an apply mode, or one the client no longer knows, it still goes out.
    if (IsEquippableBagTab(slot->item) && Known(hover) && !ItemCliIsEquippable(hover))
        return;
    FrameNotify(slot->frameId, INV_SLOT_NOTIFY_HOVER, slot->item, nullptr);
}
