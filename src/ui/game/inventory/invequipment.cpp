// The equipment panel of invequipment.h.
#include "ui/game/inventory/invequipment.h"

#include <cwchar>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/guild/guildcli.h"
#include "client/guild/guildcliui.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grmaterial.h"
#include "engine/text/text.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmgold.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/invint.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/inventory/invslot.h"
#include "ui/game/inventory/invvisibility.h"
#include "ui/game/templates/templatesstoragemenu.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"
#include "ui/uiforms.h"

namespace {

// InvEquipmentProc has a case for each of these. The last is a question the panel answers; the
// others report changes that it redraws for.
const uint32_t EQUIP_SUBSCRIPTIONS[] = {
    UI_MSG_GUILD_PLAYER_GUILD,      UI_MSG_GUILD_CHANGED, UI_MSG_GUILD_LEVEL_CHANGED, UI_MSG_ITEM_EQUIP_SLOT_ADDED,
    UI_MSG_ITEM_EQUIP_SLOT_REMOVED, UI_MSG_ITEM_CHANGED,  UI_MSG_QUERY_SELECTED_AGENT};

const uint32_t CHILD_BACKGROUND = 0;
const uint32_t EQUIP_SLOTS = 9;
// The frame name of the slot's child and the background it shows while nothing is equipped.
struct EquipSlot {
    const wchar_t* name;
    uint32_t emptyKind;
};
// The index is the equip slot number used with the item client and added to the first slot's child
// code, so the order cannot be changed freely. The two weapon slots must stay first, and the
// costumes at 7 and 8 are the ones CONTROLLED_ONLY hides.
const EquipSlot EQUIP_SLOT_CHILDREN[EQUIP_SLOTS] = {
    {L"PrimaryHand", 6}, {L"SecondaryHand", 7}, {L"ChestArmor", 1}, {L"LegArmor", 3}, {L"Helm", 0},
    {L"Boots", 5},       {L"Gloves", 2},        {L"Costume1", 14},  {L"Costume2", 9},
};
const uint32_t WEAPON_SLOTS = 2;
// In order of the piece number, which serves as offset from the cape menu's child code and as
// create parameter.
const wchar_t* const VISIBILITY_NAMES[INV_VISIBILITY_PIECES] = {L"VisCape", L"VisHelm", L"VisCostume1", L"VisCostume2"};
// Shown for the character only: a hero has no gold, cape, helm or costume settings of its own.
const uint32_t CONTROLLED_ONLY[] = {INV_EQUIPMENT_CHILD_SET_BUTTON,     INV_EQUIPMENT_CHILD_GOLD,
                                    INV_EQUIPMENT_CHILD_CAPE,           INV_EQUIPMENT_CHILD_VIS_CAPE + 1,
                                    INV_EQUIPMENT_SLOT_CHILD_FIRST + 7, INV_EQUIPMENT_SLOT_CHILD_FIRST + 8,
                                    INV_EQUIPMENT_CHILD_VIS_CAPE + 2,   INV_EQUIPMENT_CHILD_VIS_CAPE + 3};

const uint32_t TEXT_EQUIP_SETS = 1160;
const uint32_t TEXT_PVP_ITEM = 50515;
const uint32_t TEXT_TEMPLATES_TIP = 54245;
const uint32_t TEXT_CAPE = 804;
const uint32_t TEXT_CAPE_LOCKED = 805;
const uint32_t ART_CHARACTER_BACKGROUND = 134757;
const uint32_t ART_HERO_BACKGROUND = 229440;
const float BACKGROUND_SIZE = 256;
// A guild shows its cape from this level on.
const uint32_t CAPE_LEVEL = 20;
const uint32_t TEMPLATES_STYLE_NON_PVP = 1;
const uint32_t BUTTON_STYLE = 0x20000;
const uint32_t GOLD_STYLE = 0x9000;

// Record of the panel. The inventory follows from the agent and is set together with it; 0 in
// either means there is none.
struct Equipment {
    uint32_t frameId;
    uint32_t agent;
    uint32_t inventory;
    // The item each slot last showed. It lets RefreshItem find the slot of an item that has just
    // left, and OnNotify ignore an item that is already there.
    uint32_t items[EQUIP_SLOTS];
};

uint32_t EquipChild(const Equipment* panel, uint32_t code) {
    return FrameGetChild(panel->frameId, code);
}

void SetTextTip(uint32_t frameId, const wchar_t* coded) {
    // The size is in bytes and includes the terminating zero: 5 characters make 6 *
    // sizeof(wchar_t).
    FrameSetTooltip(frameId, 0, UiTipProc, coded, uint32_t((wcslen(coded) + 1) * sizeof(wchar_t)));
}

bool IsControlled(const Equipment* panel) {
    // The first test keeps agent 0, nobody shown, from ever counting as the controlled character.
    return panel->agent && panel->agent == CharCliAgentGetControlled();
}

uint32_t CapeLevel() {
    uint32_t guild = GuildCliGetPlayerGuild();
    // Without a guild the level is 0, which lies below CAPE_LEVEL, so callers need no separate
    // test for having a guild.
    return guild ? GuildCliGuildGetLevel(guild) : 0;
}

// The cape menu needs both: the character's own cape, and a guild that has one.
void ShowCapeMenu(const Equipment* panel) {
    FrameShow(EquipChild(panel, INV_EQUIPMENT_CHILD_VIS_CAPE), IsControlled(panel) && CapeLevel() >= CAPE_LEVEL);
}

// Depends on the guild and not on the items, so the guild messages lead here. The slot's
// background and tooltip follow the guild's level alone; the menu also needs the controlled
// character.
void RefreshCape(const Equipment* panel) {
    bool hasCape = CapeLevel() >= CAPE_LEVEL;
    ShowCapeMenu(panel);
    uint32_t cape = EquipChild(panel, INV_EQUIPMENT_CHILD_CAPE);
    IInvSendValue(cape, INV_SLOT_MSG_SET_BACKGROUND, hasCape ? INV_SLOT_BACK_CAPE : INV_SLOT_BACK_CAPE_LOCKED);
    SetTextTip(cape, TextEncode(hasCape ? TEXT_CAPE : TEXT_CAPE_LOCKED));
}

// Brings one slot in line with the item client: item, flags and background. Creation, a change of
// agent and item messages all end here, so the cached item and the slot frame change together.
void EquipRefreshSlot(Equipment* panel, uint32_t equipSlot) {
    ASSERT_MSG(equipSlot < ITEM_EQUIP_SLOTS, "equipSlot < ITEM_EQUIP_SLOTS");
    uint32_t slotFrame = EquipChild(panel, INV_EQUIPMENT_SLOT_CHILD_FIRST + equipSlot);
    ASSERT_MSG(slotFrame, "slotFrame");
    uint32_t inEffect = 0;
    // Without an inventory the item is 0, and the rest of the function then clears the slot.
    uint32_t item = panel->inventory ? ItemCliGetEquippedItem(panel->inventory, equipSlot, &inEffect) : 0;
    panel->items[equipSlot] = item;
    IInvSendValue(slotFrame, INV_SLOT_MSG_SET_ITEM, item);
    // Dimmed when the item is equipped but the client reports it as not in effect. An empty slot
    // is not dimmed.
    uint32_t flags = item && !inEffect ? INV_SLOT_DIMMED : 0;
    // Slots 0 and 1 are marked as weapon slots and are not locked for anyone. The remaining slots
    // are locked when the agent is a hero.
    if (equipSlot < WEAPON_SLOTS)
        flags |= INV_SLOT_WEAPON;
    else if (panel->agent && CharCliHeroFindAgent(panel->agent))
        flags |= INV_SLOT_LOCKED;
    IInvSendValue(slotFrame, INV_SLOT_MSG_SET_FLAGS, flags);
    IInvSendValue(slotFrame, INV_SLOT_MSG_SET_BACKGROUND,
                  item ? INV_SLOT_BACK_EQUIPPED : EQUIP_SLOT_CHILDREN[equipSlot].emptyKind);
}

void RefreshItem(Equipment* panel, uint32_t item) {
    if (!panel->inventory || !item)
        return;
    for (uint32_t equipSlot = 0; equipSlot < EQUIP_SLOTS; ++equipSlot) {
        uint32_t inEffect = 0;
        // Both tests are needed. If item 40 leaves slot 2, the client no longer reports it there,
        // but items[2] is still 40; if it arrives, the client reports it while items[2] holds the
        // old value. The loop does not stop at a hit, so an item moving between two slots
        // refreshes both.
        if (panel->items[equipSlot] == item || ItemCliGetEquippedItem(panel->inventory, equipSlot, &inEffect) == item)
            EquipRefreshSlot(panel, equipSlot);
    }
}

void SetBackground(const Equipment* panel) {
    wchar_t art[FILE_ID_NAME_CHARS];
    // Anyone but the controlled character gets the hero background, and so does the panel without
    // an agent.
    FileMakeIdName(IsControlled(panel) ? ART_CHARACTER_BACKGROUND : ART_HERO_BACKGROUND, art);
    HGrTexture texture = GrTextureCreateFromFile(art, 16);
    uint32_t texOp = 7;
    // When the texture does not load the material stays null, and the background image is set to
    // that.
    HGrMaterial material = texture ? GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0, 0) : nullptr;
    HandleCloseSafe(texture);
    CtlImgSetImage(EquipChild(panel, CHILD_BACKGROUND), material, Vec2{BACKGROUND_SIZE, BACKGROUND_SIZE}, Vec2{1, 1},
                   Vec2{0, 0});
    HandleCloseSafe(material);
}

void EquipSetAgent(Equipment* panel, uint32_t agent) {
    // Setting the agent already shown does nothing, so repeated messages cost no reload of the
    // background or the slots.
    if (agent == panel->agent)
        return;
    // Agent and inventory are stored first because the steps below read them from the panel:
    // IsControlled uses the agent, EquipRefreshSlot uses both.
    panel->agent = agent;
    panel->inventory = agent ? GmItemGetAgentInventory(agent) : 0;
    SetBackground(panel);
    bool controlled = IsControlled(panel);
    for (uint32_t code : CONTROLLED_ONLY)
        FrameShow(EquipChild(panel, code), controlled);
    // The cape menu is missing from CONTROLLED_ONLY because being the controlled character is not
    // enough for it; the guild's level counts as well.
    ShowCapeMenu(panel);
    for (uint32_t equipSlot = 0; equipSlot < EQUIP_SLOTS; ++equipSlot)
        EquipRefreshSlot(panel, equipSlot);
    // The doll takes the address of an agent id, while the templates menu below takes the number
    // itself as the message value.
    AgentId dollAgent = agent;
    FrameSendMessage(EquipChild(panel, INV_EQUIPMENT_CHILD_DOLL), AGENT_DOLL_MSG_SET_AGENT, &dollAgent, nullptr);
    IInvSendValue(EquipChild(panel, INV_EQUIPMENT_CHILD_TEMPLATES), TEMPLATES_STORAGE_MENU_MSG_SET_AGENT, agent);
}

// The depth orders children that overlap: the background at 0, the doll at 1, the slots at 2, and
// menus and buttons above them.
uint32_t CreateChild(const Equipment* panel, uint32_t style, uint32_t code, FrameProc proc, const void* param,
                     const wchar_t* name, int32_t depth) {
    uint32_t child = FrameCreate(panel->frameId, style, code, proc, const_cast<void*>(param), name);
    FrameSetDepth(child, depth);
    return child;
}

void CreateChildren(Equipment* panel) {
    CreateChild(panel, 0, CHILD_BACKGROUND, CtlImgProc, nullptr, L"Background", 0);
    CreateChild(panel, BUTTON_STYLE, INV_EQUIPMENT_CHILD_SET_BUTTON, UiCtlBtnProc, TextEncode(TEXT_EQUIP_SETS),
                L"ConfigEquipSets", 4);
    CreateChild(panel, 0, INV_EQUIPMENT_CHILD_DOLL, GmAgentDollProc, nullptr, L"Doll", 1);
    for (uint32_t equipSlot = 0; equipSlot < EQUIP_SLOTS; ++equipSlot) {
        uint32_t slot = CreateChild(panel, 0, INV_EQUIPMENT_SLOT_CHILD_FIRST + equipSlot, InvSlotProc, nullptr,
                                    EQUIP_SLOT_CHILDREN[equipSlot].name, 2);
        // One bit per equip slot: slot 4 gets the mask 1 << 4 = 16.
        IInvSendValue(slot, INV_SLOT_MSG_SET_EQUIP_MASK, 1u << equipSlot);
        // The slot frame must exist by now, since the refresh looks it up by code and asserts that
        // it is there.
        EquipRefreshSlot(panel, equipSlot);
    }
    uint32_t gold = CreateChild(panel, GOLD_STYLE, INV_EQUIPMENT_CHILD_GOLD, GmGoldProc, nullptr, L"Gold", 5);
    FramePushClass(gold, UiCtlBorderProc, 0);
    uint32_t cape = CreateChild(panel, 0, INV_EQUIPMENT_CHILD_CAPE, InvSlotProc, nullptr, L"Cape", 2);
    // The cape's tooltip stands above and to the left of it, clear of the doll.
    FrameUpdateTooltip(cape, FRAME_TIP_UPPER | FRAME_TIP_LEFT, FRAME_TIP_LOWER | FRAME_TIP_RIGHT, Vec2{0, 0});
    // The piece number goes in twice, as offset of the child code and as create parameter, so that
    // each control knows its piece.
    for (uint32_t piece = 0; piece < INV_VISIBILITY_PIECES; ++piece)
        CreateChild(panel, 0, INV_EQUIPMENT_CHILD_VIS_CAPE + piece, InvVisibilityStatusProc,
                    reinterpret_cast<void*>(uintptr_t(piece)), VISIBILITY_NAMES[piece], 3);
    bool pvp = CharCliLocalPlayerIsPvp() != 0;
    uint32_t templates = CreateChild(panel, pvp ? 0 : TEMPLATES_STYLE_NON_PVP, INV_EQUIPMENT_CHILD_TEMPLATES,
                                     TemplatesStorageMenuProc, nullptr, L"SaveLoad", 3);
    IInvSendValue(templates, TEMPLATES_STORAGE_MENU_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_EQUIP);
    SetTextTip(templates, TextEncode(TEXT_TEMPLATES_TIP));
    // Both conditions must hold, a PvP character and an outpost map. Otherwise the child is not
    // created at all, and no notification can come from its code.
    if (pvp && MissionCliGetMap() == MISSION_MAP_OUTPOST)
        CreateChild(panel, BUTTON_STYLE, INV_EQUIPMENT_CHILD_PVP_BUTTON, UiCtlBtnProc, TextEncode(TEXT_PVP_ITEM),
                    L"PvpItem", 3);
}

void EquipOnCreate(const FrameMsgHdr* hdr) {
    Equipment* panel = GmPanelRecordCreate<Equipment>(hdr);
    FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
    for (uint32_t msgId : EQUIP_SUBSCRIPTIONS)
        FrameSubscribe(hdr->frameId, msgId);
    // The children come before the form is loaded and before RefreshCape, which looks up the cape
    // slot and its menu by code.
    CreateChildren(panel);
    FrameLoadForm(hdr->frameId, UI_FORM_INVENTORY_EQUIPMENT);
    RefreshCape(panel);
}

void OnNotify(Equipment* panel, const FrameNotifyRecord& note) {
    if (note.childCode == INV_EQUIPMENT_CHILD_SET_BUTTON && note.notifyId == 6) {
        FrameNotify(panel->frameId, INV_EQUIPMENT_NOTIFY_EQUIP_SETS, 0, nullptr);
        return;
    }
    if (note.childCode == INV_EQUIPMENT_CHILD_PVP_BUTTON && note.notifyId == 6) {
        FrameNotify(panel->frameId, INV_EQUIPMENT_NOTIFY_PVP_ITEM, 0, nullptr);
        return;
    }
    // The subtraction is unsigned, so a code below the first slot would wrap to a huge number. The
    // test that follows rules out both that and codes past slot 8.
    uint32_t equipSlot = note.childCode - INV_EQUIPMENT_SLOT_CHILD_FIRST;
    if (note.childCode < INV_EQUIPMENT_SLOT_CHILD_FIRST || equipSlot >= EQUIP_SLOTS ||
        note.notifyId != INV_SLOT_NOTIFY_EQUIP)
        return;
    uint32_t item = uint32_t(note.value);
    // Without an agent there is nobody to dress.
    if (item != panel->items[equipSlot] && panel->agent) {
        // This is just a request: the slot and its cached item stay as they are, and change when
        // the client reports the new equipment through the subscribed messages.
        GmItemEquipRequest request = {item, panel->agent};
        FrameBroadcast(UI_MSG_ITEM_EQUIP_REQUEST, &request, 0);
    }
}

}  // namespace

uint32_t InvEquipmentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // The record is made here, so creation is handled before the lookup below, which would
        // find none.
        EquipOnCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    Equipment* panel = GmPanelRecordGet<Equipment>(hdr);
    if (!panel)
        return FrameDefProc(hdr, data, result);
    // Holds for messages whose data points to words. INV_EQUIPMENT_MSG_SET_AGENT carries the agent
    // in the pointer itself, and its case reads data directly.
    const auto* words = static_cast<const uint32_t*>(data);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // Frees the record, so panel must not be used after this.
        GmPanelRecordDestroy<Equipment>(hdr);
        break;
    case FRAME_MSG_NOTIFY:
        OnNotify(panel, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case INV_EQUIPMENT_MSG_SET_AGENT:
        EquipSetAgent(panel, uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    case UI_MSG_GUILD_PLAYER_GUILD:
    case UI_MSG_GUILD_CHANGED:
        RefreshCape(panel);
        break;
    case UI_MSG_GUILD_LEVEL_CHANGED:
        // The first word is the guild whose level changed. Levels of guilds other than the
        // player's have no bearing on the cape.
        if (words && words[0] == GuildCliGetPlayerGuild())
            RefreshCape(panel);
        break;
    case UI_MSG_ITEM_EQUIP_SLOT_ADDED:
    case UI_MSG_ITEM_EQUIP_SLOT_REMOVED:
        if (words)
            RefreshItem(panel, words[1]);
        break;
    case UI_MSG_ITEM_CHANGED:
        RefreshItem(panel, GmPanelWord(data));
        break;
    case UI_MSG_QUERY_SELECTED_AGENT:
        // Until an agent is shown the asker keeps its own default.
        ASSERT_MSG(result, "selectedAgentId");
        if (panel->agent)
            *static_cast<uint32_t*>(result) = panel->agent;
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
