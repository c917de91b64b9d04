// The weapon bar's slot of gmweaponbarint.h: one weapon set, its key, its tooltip, the brightening
// of the active set, clicks and weapons dropped on it.
#include <cmath>

#include "base/os/win32/oskeys.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmint.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmtipitem.h"
#include "ui/game/gmweaponbar.h"
#include "ui/game/gmweaponbarint.h"
#include "ui/uiicon.h"

namespace {

// Each slot is a frame whose messages reach GmWeaponSlotProc: creation builds a WeaponSlot record,
// and later messages fetch it and pass through SlotHandle. The model is made late, by SlotDraw, so
// helpers that run earlier update the record and skip a null model; SlotDraw then pushes the whole
// state into the model. A set change marks the slot active or not and turns on time messages, and
// Animate moves the brightness until it reaches its target and turns them off. A click is only
// reported by notification; the slot does not make itself active.
const uint32_t KEY_ACTION_FIRST_SET = 129;
const float BRIGHTNESS_INACTIVE = 0.75f;
const float BRIGHTNESS_ACTIVE = 1.0f;
const float BRIGHTNESS_RATE = 2.0f;  // per second
const uint32_t CONTENT_LAYER = 4;
const uint32_t TIP_ANCHOR = 10;
const uint32_t TIP_ALIGN = 3;
const uint32_t TIP_DISPLAY_FLAGS = 255;
// Only what the weapon hands hold goes into a set.
const uint32_t EQUIP_MASK_HANDS = 0x3;
const int32_t DROP_QUERY_TAKES = 6;

const uint32_t CELL_F1 = 10;
const uint32_t CELL_0 = 9;

struct WeaponSlot {
    uint32_t frameId;
    uint32_t set;
    // The window size the model was made for; SlotDraw compares it with the new one to see whether
    // the model must be remade.
    Vec2 size;
    float scale;
    // Sets the size of the hit area as well as the look, so the clickable square grows and shrinks
    // with the picture.
    float brightness;
    bool active;
    // Main hand first, then second, 0 for empty. Kept here so that an icon refresh can be matched
    // without asking the inventory again.
    uint32_t items[2];
    uint32_t glyphKey;  // KEYS until chosen
    GmWeaponSlotModel* model;
};

// Without a player inventory no slot counts as active, so the set is not asked for then.
bool IsActiveSet(uint32_t set) {
    return ItemCliHasPlayerInventory() && ItemCliGetEquipSet() == set;
}

void ReadItems(WeaponSlot* slot) {
    // Cleared first, so that a missing inventory reads as two empty hands and not as the items of
    // the last read.
    slot->items[0] = slot->items[1] = 0;
    if (ItemCliHasPlayerInventory())
        ItemCliGetEquipSetItems(slot->set, &slot->items[0], &slot->items[1]);
}

// Two weapons get the comparing tip, a single one the plain tip whichever hand holds it. An empty
// set clears the tooltip, or the tip of a removed weapon would stay.
void UpdateTooltip(const WeaponSlot* slot) {
    const uint32_t main = slot->items[0];
    const uint32_t second = slot->items[1];
    if (main && second) {
        const GmTipItemCompareCreate create = {main, second, TIP_DISPLAY_FLAGS};
        FrameSetTooltip(slot->frameId, 0, GmTipItemCompareProc, &create, sizeof(create));
    } else if (main || second) {
        const GmTipItemCreate create = {main ? main : second, TIP_DISPLAY_FLAGS};
        FrameSetTooltip(slot->frameId, 0, GmTipItemProc, &create, sizeof(create));
    } else {
        FrameClearTooltip(slot->frameId);
    }
}

void ApplyBrightness(const WeaponSlot* slot) {
    if (slot->model)
        IGmWeaponSlotModelSetBrightness(slot->model, slot->brightness);
}

// Searches the key remap table for the first key bound to this set's action: set 1 looks for 129 +
// 1 = 130. If several keys share the action, the lowest index wins; if none has it, key stays
// KEYS.
void ChooseGlyph(WeaponSlot* slot) {
    uint32_t table[KEYS];
    FrameGetKeyRemap(KEYS, table);
    uint32_t key = KEYS;
    for (uint32_t i = 0; i < KEYS && key == KEYS; ++i) {
        if (table[i] == KEY_ACTION_FIRST_SET + slot->set)
            key = i;
    }
    if (key == slot->glyphKey)
        return;
    // Stored even while there is no model, because SlotDraw reads it when it makes one.
    slot->glyphKey = key;
    if (slot->model)
        IGmWeaponSlotModelSetGlyph(slot->model, GmWeaponBarGlyphCell(key));
}

void RebuildItems(WeaponSlot* slot) {
    ReadItems(slot);
    if (slot->model)
        IGmWeaponSlotModelSetItems(slot->model, slot->items[0], slot->items[1]);
    UpdateTooltip(slot);
}

// The active slot gets depth 1 and the others 0. The brightness is left alone here, so that the
// caller decides whether it jumps, as in SlotDraw, or glides, as after a set change.
void SetActive(WeaponSlot* slot, bool active) {
    slot->active = active;
    FrameSetDepth(slot->frameId, active ? 1 : 0);
}

void SlotDraw(WeaponSlot* slot, const FrameMsgDraw& draw) {
    const Vec2 size = {draw.windowWidth, draw.windowHeight};
    // A model keeps the size it was created with, so a resized window needs a new one.
    if (slot->model && (size.x != slot->size.x || size.y != slot->size.y)) {
        IGmWeaponSlotModelDestroy(slot->model);
        slot->model = nullptr;
    }
    slot->size = size;
    if (!slot->model)
        slot->model = IGmWeaponSlotModelCreate(size);
    // Creation can fail, for instance while the textures are not loaded. The record stays valid
    // without a model, and the next draw tries again.
    if (!slot->model)
        return;
    RebuildItems(slot);
    SetActive(slot, IsActiveSet(slot->set));
    // A draw puts the brightness straight at its end value. If time messages are still on, the
    // next Animate finds the target reached and ends them.
    slot->brightness = slot->active ? BRIGHTNESS_ACTIVE : BRIGHTNESS_INACTIVE;
    ApplyBrightness(slot);
    IGmWeaponSlotModelSetGlyph(slot->model, GmWeaponBarGlyphCell(slot->glyphKey));
    HGrModel model = IGmWeaponSlotModelGet(slot->model);
    FrameContentSetModels(slot->frameId, 1, &model, CONTENT_LAYER);
}

// At 2 per second the way from 0.75 to 1 takes 0.125 seconds; a tick of 0.05 seconds moves it by
// 0.1.
void Animate(WeaponSlot* slot, float seconds) {
    const float step = BRIGHTNESS_RATE * seconds;
    const float target = slot->active ? BRIGHTNESS_ACTIVE : BRIGHTNESS_INACTIVE;
    slot->brightness = slot->active ? std::fmin(slot->brightness + step, target)
                                    : std::fmax(slot->brightness - step, target);
    // Exact comparison works because fmin and fmax return the target itself once the step would
    // pass it.
    if (slot->brightness == target)
        FrameUnsubscribe(slot->frameId, FRAME_MSG_TIME);
    ApplyBrightness(slot);
}

// Accepts only the shrunken square. At scale 2 and brightness 0.75 the side is 104, the inner side
// 78 and the margin 13, so 13 is inside and 91 is outside on both axes.
void OnHitTest(const WeaponSlot* slot, const FrameMsgHitTest& hit) {
    const float outer = GM_WEAPON_SLOT_SIDE * slot->scale;
    const float inner = outer * slot->brightness;
    const float margin = (outer - inner) / 2;
    const bool inside = hit.point.x >= margin && hit.point.x < margin + inner && hit.point.y >= margin &&
                        hit.point.y < margin + inner;
    *hit.result = inside ? 1 : 0;
}

// The dragged item a slot takes: a weapon that the hands may hold.
uint32_t DroppableItem(uint32_t dragKind, const void* data) {
    if (dragKind != GM_DRAG_ITEM || !data)
        return 0;
    const uint32_t item = *static_cast<const uint32_t*>(data);
    // The item may be gone or not yet described, so this comes before the questions about how it
    // is equipped.
    if (!item || !ItemCliValidate(item) || !ItemCliHasDetails(item))
        return 0;
    if (!ItemCliIsEquippable(item) || !(ItemCliGetEquipMask(item) & EQUIP_MASK_HANDS))
        return 0;
    return item;
}

// Checks the item again with the same test as the drop query, and leaves the drop result untouched
// when it refuses.
void OnDrop(WeaponSlot* slot, const FrameMsgDropTarget& drop) {
    const uint32_t item = DroppableItem(drop.dataWord, drop.data);
    if (!item)
        return;
    *drop.dropResult = 1;
    // The weapon joins the slot's set on the server, whether that set is in the hands or not.
    CharCliWeaponSetAssign(AvGetControlledAgent(), slot->set, item);
    // Notified after the assignment, so the request to switch follows it: weapon 40 on inactive
    // set 2 gives the assignment first, then the switch.
    if (!slot->active)
        FrameNotify(slot->frameId, GM_WEAPON_SLOT_NOTIFY_CLICKED, slot->set, nullptr);
    if (!slot->active)
        return;
    GmItemEquipRequest request = {item, AvGetControlledAgent()};
    FrameBroadcast(UI_MSG_ITEM_EQUIP_REQUEST, &request, 0);
}

void SlotOnSetChanged(WeaponSlot* slot, const GmWeaponSetMsg& msg) {
    SetActive(slot, msg.set == slot->set);
    // Subscribed even if the slot is already at its target brightness; the first tick then
    // unsubscribes it.
    FrameSubscribe(slot->frameId, FRAME_MSG_TIME);
}

void SlotCreate(const FrameMsgHdr* hdr, void* param) {
    WeaponSlot* slot = GmPanelRecordCreate<WeaponSlot>(hdr);
    // The set number travels in the create parameter's pointer value; nothing is dereferenced.
    slot->set = uint32_t(uintptr_t(param));
    slot->scale = 1;
    slot->brightness = BRIGHTNESS_INACTIVE;
    // Must be set before ChooseGlyph, which compares the key it finds with this one.
    slot->glyphKey = KEYS;
    FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0);
    FrameUpdateTooltip(hdr->frameId, TIP_ANCHOR, TIP_ALIGN, {0, 0});
    ReadItems(slot);
    UpdateTooltip(slot);
    for (uint32_t msgId : {UI_MSG_ITEM_ICON_REFRESHED, UI_MSG_ITEM_EQUIP_SET_UPDATED, FRAME_MSG_KEY_REMAP})
        FrameSubscribe(hdr->frameId, msgId);
    ChooseGlyph(slot);
}

// The model goes first, since the record holds the pointer to it. The slot must not be used after
// this call.
void SlotDestroy(const FrameMsgHdr* hdr, WeaponSlot* slot) {
    if (slot->model)
        IGmWeaponSlotModelDestroy(slot->model);
    GmPanelRecordDestroy<WeaponSlot>(hdr);
}

// True means the message is finished and GmWeaponSlotProc returns 0; false passes it on to
// FrameDefProc as well, as layout, draw and destroy need.
bool SlotHandle(const FrameMsgHdr* hdr, WeaponSlot* slot, void* data) {
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        SlotDestroy(hdr, slot);
        return false;
    case FRAME_MSG_DRAWN:
        SlotDraw(slot, *static_cast<const FrameMsgDraw*>(data));
        return false;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        // The smaller side counts, so the square fits a window that is not square: 104 by 78 gives
        // 78 / 52 = 1.5.
        slot->scale = std::fmin(layout.clientWidth, layout.clientHeight) / GM_WEAPON_SLOT_SIDE;
        return false;
    }
    case FRAME_MSG_TIME: Animate(slot, static_cast<const FrameMsgTime*>(data)->smoothed); return true;
    case FRAME_MSG_KEY_REMAP: ChooseGlyph(slot); return true;
    case FRAME_MSG_HIT_WINDOW: OnHitTest(slot, *static_cast<const FrameMsgHitTest*>(data)); return true;
    case FRAME_MSG_MOUSE_DOWN:
        if (static_cast<const FrameMsgMouse*>(data)->button != GM_MOUSE_BUTTON_LEFT)
            return false;
        FrameNotify(slot->frameId, GM_WEAPON_SLOT_NOTIFY_CLICKED, slot->set, nullptr);
        return true;
    case FRAME_MSG_DROP_QUERY: {
        const auto& query = *static_cast<const FrameMsgDropTarget*>(data);
        if (DroppableItem(query.dataWord, query.data))
            *query.dropResult = DROP_QUERY_TAKES;
        return true;
    }
    case FRAME_MSG_DROP: OnDrop(slot, *static_cast<const FrameMsgDropTarget*>(data)); return true;
    case UI_MSG_ITEM_EQUIP_SET_CHANGED:
        SlotOnSetChanged(slot, *static_cast<const GmWeaponSetMsg*>(data));
        return true;
    case UI_MSG_ITEM_EQUIP_SET_UPDATED:
        if (static_cast<const GmWeaponSetMsg*>(data)->set == slot->set)
            RebuildItems(slot);
        return true;
    case UI_MSG_ITEM_ICON_REFRESHED: {
        const uint32_t item = *static_cast<const uint32_t*>(data);
        // The set holds the same items as before, so only the icons are fetched anew and the
        // tooltip stays.
        if (item && (item == slot->items[0] || item == slot->items[1]) && slot->model)
            IGmWeaponSlotModelSetItems(slot->model, slot->items[0], slot->items[1]);
        return true;
    }
    default: return false;
    }
}

}  // namespace

// Maps a key to its cell in the glyph texture: 1 to 9 give 0 to 8, 0 gives 9, and F1 to F12 give
// 10 to 21. The number pad shares the digits' cells.
uint32_t GmWeaponBarGlyphCell(uint32_t key) {
    if (key >= KEY_F1 && key <= KEY_F12)
        return CELL_F1 + key - KEY_F1;
    // The digits' cells run 1 to 9, then 0.
    if (key == KEY_0 || key == KEY_NUMPAD_0)
        return CELL_0;
    if (key > KEY_0 && key <= KEY_9)
        return key - KEY_0 - 1;
    if (key > KEY_NUMPAD_0 && key <= KEY_NUMPAD_9)
        return key - KEY_NUMPAD_0 - 1;
    return GM_WEAPON_BAR_NO_GLYPH;
}

uint32_t GmWeaponSlotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Handled apart because the record does not exist until SlotCreate has made it.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        SlotCreate(hdr, *static_cast<void**>(data));
        return FrameDefProc(hdr, data, result);
    }
    WeaponSlot* slot = GmPanelRecordGet<WeaponSlot>(hdr);
    if (slot && SlotHandle(hdr, slot, data))
        return 0;
    return FrameDefProc(hdr, data, result);
}
