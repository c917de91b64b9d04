// The items a character wears (chcliapi.h): kept in its client character, shown on its view with
// the costumes' auras, and a bundle carried in the hands announced to the interface.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "engine/const/constmisc.h"
#include "engine/frame/frame.h"
#include "engine/model/mdlpreload.h"

namespace {

// The agent view's equipment slot of each item slot.
const uint32_t VIEW_SLOT[CHAR_ITEM_SLOTS] = {0, 1, 2, 5, 3, 6, 4, 7, 8};
// The costume slots of the view: the body costume and the headgear costume, as the composite
// models read them.
const uint32_t VIEW_SLOT_BODY_COSTUME = 7;
const uint32_t VIEW_SLOT_HAT_COSTUME = 8;

// The aura the costume `item` in view slot `viewSlot` shows; CONST_AURA_NONE for none.
uint32_t CostumeAura(uint32_t viewSlot, uint32_t item) {
    if (!item || (viewSlot != VIEW_SLOT_BODY_COSTUME && viewSlot != VIEW_SLOT_HAT_COSTUME))
        return CONST_AURA_NONE;
    ItemCliData data;
    ItemCliGetData(item, &data);
    if (viewSlot == VIEW_SLOT_BODY_COSTUME) {
        uint32_t set = ConstCostumeFindBodySet(data.fileId, 0);
        return set ? ConstCostumeGetBodySet(set)->aura : CONST_AURA_NONE;
    }
    uint32_t set = ConstCostumeFindHatSet(data.fileId, 0);
    return set ? ConstCostumeGetHatSet(set)->aura : CONST_AURA_NONE;
}

// An aura of the constant table goes on or off; a record naming none shows nothing.
void ShowAura(uint32_t agent, uint32_t aura, bool on) {
    if (aura >= CONST_AURAS)
        return;
    if (on) {
        if (uint32_t fileId = ConstAuraGet(aura)->fileId) {
            wchar_t name[FILE_ID_NAME_CHARS];
            FileMakeIdName(fileId, name);
            ModelPreload(name);
        }
    }
    AvCharSetAura(agent, aura, on ? 1 : 0);
}

// The interface's bundle button follows what the hands carry.
void AnnounceBundle(uint32_t agent, uint32_t item, uint32_t type, uint32_t oldItem, uint32_t oldType) {
    if (item == oldItem)
        return;
    if (item && type == CHAR_ITEM_TYPE_BUNDLE) {
        uint32_t set[2] = {agent, item};
        FrameBroadcast(UI_MSG_AGENT_BUNDLE_SET, set, 0);
    } else if (oldItem && oldType == CHAR_ITEM_TYPE_BUNDLE) {
        FrameBroadcast(UI_MSG_AGENT_BUNDLE_CLEARED, &agent, 0);
    }
}

void SetSlot(uint32_t agent, CharCliChar* character, uint32_t slot, uint32_t item) {
    uint32_t oldItem = character->m_items[slot];
    character->m_items[slot] = item;
    if (slot == 0) {
        uint32_t oldType = character->m_firstItemType;
        ItemCliData data;
        ItemCliGetData(item, &data);
        character->m_firstItemType = item ? data.type : CHAR_ITEM_TYPE_NONE;
        AnnounceBundle(agent, item, character->m_firstItemType, oldItem, oldType);
    }
    uint32_t viewSlot = VIEW_SLOT[slot];
    ShowAura(agent, CostumeAura(viewSlot, oldItem), false);
    ShowAura(agent, CostumeAura(viewSlot, item), true);
    if (item)
        AvCharEquip(agent, viewSlot, item);
    else
        AvCharUnequip(agent, viewSlot);
}

}  // namespace

void CharCliAgentEquipmentSet(uint32_t agent, uint32_t first, uint32_t count, const uint32_t* items) {
    ASSERT_MSG(first + count <= CHAR_ITEM_SLOTS, "No valid case for switch variable 'prop'");
    CharCliChar* character = ICharCliFindChar(agent);
    if (!character)
        return;
    for (uint32_t i = 0; i < count; ++i)
        SetSlot(agent, character, first + i, items[i]);
}
