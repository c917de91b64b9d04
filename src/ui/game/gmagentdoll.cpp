// The agent doll of gmagentdoll.h: a character doll kept dressed as one agent of the world, and
// the items and gold dragged onto it.
#include "ui/game/gmagentdoll.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/composite/composite.h"
#include "client/guild/guildcli.h"
#include "client/guild/guildcliui.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmgoldlimits.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlborder.h"
#include "ui/uictltip.h"

namespace {

const uint32_t AGENT_DOLL_CHILD_BORDER = 0;
const uint32_t AGENT_DOLL_CHILD_DOLL = 1;
const uint32_t AGENT_DOLL_CHILD_HIGHLIGHT = 2;
const uint32_t AGENT_DOLL_BORDER_STYLE = 0x80;
const uint32_t AGENT_DOLL_DOLL_STYLE = 0x4080;
const uint32_t AGENT_DOLL_HIGHLIGHT_STYLE = 0x80;
// The doll lies at depth 0 and the border at 1.
const int32_t AGENT_DOLL_HIGHLIGHT_DEPTH = 2;
const uint32_t AGENT_DOLL_MOUSE_FLAGS = 8;

// Drop effects handed back through dropResult. 0 is taken: AgentDollDropEffect uses it for a
// refusal.
const int32_t AGENT_DOLL_DROP_GOLD = 5;
const int32_t AGENT_DOLL_DROP_ITEM = 6;

// The default look shown on a doll without agent that has a background.
const uint32_t AGENT_DOLL_DEFAULT_APPEARANCE_SLOT = 3;
const uint32_t AGENT_DOLL_DEFAULT_APPEARANCE_VALUE = 1;

// Characters with an appearance word wear their armour as composite pieces: only the weapon slots
// come from their inventory.
const uint32_t AGENT_DOLL_WEAPON_SLOTS = 2;
const uint32_t AGENT_DOLL_PIECE_SLOTS = 5;
// An equipment word holds the piece id in its low 16 bits and a second value in the high 16:
// 0x00030012 gives id 0x12 and value 3. An id of 0 marks an empty slot.
const uint32_t AGENT_DOLL_PIECE_ID_MASK = 0xFFFF;
// The composite of this hero is sent with DOLL_MSG_SET_COMPOSITE_PREVIEW instead of the usual
// message.
const uint32_t AGENT_DOLL_PREVIEW_HERO = 16;

// Flags of the visibility word: bits shown on an outpost, respectively in a game map, by slot.
const uint32_t AGENT_DOLL_VISIBILITY_OUTPOST[4] = {0x2, 0x8, 0x20, 0x80};
const uint32_t AGENT_DOLL_VISIBILITY_GAME[4] = {0x1, 0x4, 0x10, 0x40};
const uint32_t AGENT_DOLL_MAP_FLAG_HIDE = 0x40000;
// Overrides AGENT_DOLL_MAP_FLAG_HIDE when a map has both.
const uint32_t AGENT_DOLL_MAP_FLAG_SHOW = 0x40000000;
const uint32_t AGENT_DOLL_VIEW_AT_ONCE_MASK = 0xFFFFFF70;

struct AgentDoll {
    uint32_t frameId;
    // 0 while the doll shows nobody.
    AgentId agent;
    // The doll's own copy, made in AgentDollSetEmblem and freed there or on destruction. Null
    // means that no emblem was set from outside, and the controlled character then wears that of
    // its guild.
    DollEmblem* emblem;
};

uint32_t AgentDollChild(const AgentDoll* doll) {
    return FrameGetChild(doll->frameId, AGENT_DOLL_CHILD_DOLL);
}

// Passes the address of the record, often a temporary that dies with the calling statement. The
// receiver has to be done with it when the call returns.
template <typename T>
void AgentDollTell(const AgentDoll* doll, uint32_t msgId, const T& record) {
    FrameSendMessage(AgentDollChild(doll), msgId, const_cast<T*>(&record), nullptr);
}

// An empty doll is never the controlled one, even while there is no controlled character and both
// ids are 0.
bool AgentDollIsControlled(const AgentDoll* doll) {
    return doll->agent && doll->agent == CharCliAgentGetControlled();
}

// The agent's appearance word, 0 for an agent the character client keeps no values of.
uint32_t AgentDollAppearance(AgentId agent) {
    return CharCliAgentHasRecord(agent) ? CharCliAgentGetAppearance(agent) : 0;
}

// The inventory the agent wears its equipment from, 0 when the item client keeps none.
uint32_t AgentDollInventory(AgentId agent) {
    if (!agent)
        return 0;
    // An inventory id alone isn't enough: the item client must also hold that inventory before
    // slots can be read from it.
    const uint32_t inventory = GmItemGetAgentInventory(agent);
    return inventory && ItemCliHasInventory(inventory) ? inventory : 0;
}

// Takes over the caller's handle and closes it after sending, so the caller must not use it again.
// A null composite sends nothing and leaves the doll's look as it was.
void AgentDollSendComposite(const AgentDoll* doll, HCompositePlayer composite, uint32_t msgId) {
    if (!composite)
        return;
    AgentDollTell(doll, msgId, DollComposite{composite});
    HandleClose(composite);
}

// Tries the sources of a look in a fixed order: the controlled character, recorded appearance and
// armour, the hero's template, the pet's template, and last the agent's portrait. The first that
// fits ends the search. It leaves the equipment slots, the emblem and the flags to their own
// functions.
void AgentDollRebuild(const AgentDoll* doll) {
    const AgentId agent = doll->agent;
    if (!agent)
        return;
    if (AgentDollIsControlled(doll)) {
        // The composite is taken off before the appearance is set, in the same order as in
        // GmDollDressAsRecorded.
        FrameSendMessage(AgentDollChild(doll), DOLL_MSG_SET_COMPOSITE, nullptr, nullptr);
        CompositeSummary summary;
        CompositeGetSummary(nullptr, &summary);
        AgentDollTell(doll, DOLL_MSG_SET_APPEARANCE, summary.appearance);
        return;
    }
    // Must come before the hero test, so that a hero with an appearance word is dressed from its
    // recorded pieces and not from its template.
    if (GmDollDressAsRecorded(AgentDollChild(doll), agent))
        return;
    if (const CharCliHeroActive* hero = CharCliHeroFindAgent(agent)) {
        const CharCliHeroData* data = CharCliHeroGetData(hero->hero);
        // Without the record there are no look values to build from. The doll keeps its present
        // look until a later message rebuilds it.
        if (!data) {
            LogMsg(2, "GmAgentDollRebuild: hero %u of agent %u has no record", hero->hero, agent);
            return;
        }
        AgentDollSendComposite(
            doll, CompositeCreateFromTemplate(data->look1, data->look2, nullptr, nullptr),
            hero->hero == AGENT_DOLL_PREVIEW_HERO ? DOLL_MSG_SET_COMPOSITE_PREVIEW : DOLL_MSG_SET_COMPOSITE);
        return;
    }
    CharCliPetData pet;
    if (CharCliPetGetData(agent, &pet)) {
        AgentDollSendComposite(doll, CompositeCreateFromTemplate(pet.look1, pet.look2, nullptr, nullptr),
                               DOLL_MSG_SET_COMPOSITE);
        return;
    }
    // The portrait may not exist yet, in which case nothing is sent. UI_MSG_AGENT_CHAR_CREATED for
    // this agent runs the rebuild again.
    AgentDollSendComposite(doll, GmAgentPortraitComposite(agent), DOLL_MSG_SET_COMPOSITE);
}

// An emblem set from outside wins over the guild's. For another agent without one, or a controlled
// character whose guild gives none, null is sent.
void AgentDollUpdateEmblem(const AgentDoll* doll) {
    const DollEmblem* emblem = doll->emblem;
    // Declared out here because emblem may point to it until the message at the end has been sent.
    DollEmblem guild;
    if (!emblem && AgentDollIsControlled(doll)) {
        if (const GuildCliEmblem* own = GuildCliGuildGetEmblem(GuildCliGetPlayerGuild())) {
            static_assert(sizeof(guild.words) == sizeof(own->words), "an emblem is seven words");
            for (uint32_t i = 0; i < 7; ++i)
                guild.words[i] = own->words[i];
            emblem = &guild;
        }
    }
    FrameSendMessage(AgentDollChild(doll), DOLL_MSG_SET_EMBLEM, const_cast<DollEmblem*>(emblem), nullptr);
}

// Turns the visibility word round: a bit that is missing sets the hide flag of its slot. With the
// outpost bits and visibility 0x8A, bits 0x2, 0x8 and 0x80 are there and 0x20 is not, so the
// result is 1 << 2 = 4.
uint32_t AgentDollVisibilityFlags(const uint32_t (&bits)[4], uint32_t visibility) {
    uint32_t flags = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        if (!(visibility & bits[i]))
            flags |= 1u << i;
    }
    return flags;
}

void AgentDollUpdateFlags(const AgentDoll* doll) {
    // Worked out from zero on each call, so nothing set for an earlier agent or map stays behind.
    // Agents other than the controlled one get no visibility flags.
    uint32_t flags = 0;
    if (AgentDollIsControlled(doll)) {
        const uint32_t visibility = CharCliGetEquipVisibility();
        if (MissionCliGetMap() == MISSION_MAP_OUTPOST) {
            flags = AgentDollVisibilityFlags(AGENT_DOLL_VISIBILITY_OUTPOST, visibility);
        } else if (MissionCliGetMap() == MISSION_MAP_GAME) {
            flags = AgentDollVisibilityFlags(AGENT_DOLL_VISIBILITY_GAME, visibility);
            const uint32_t mapFlags = MissionCliGetMapFlags();
            // The hide flag of the map adds to what the player's own visibility settings already
            // hide.
            if ((mapFlags & AGENT_DOLL_MAP_FLAG_HIDE) && !(mapFlags & AGENT_DOLL_MAP_FLAG_SHOW))
                flags |= DOLL_FLAG_HIDE_SLOT_7 | DOLL_FLAG_HIDE_SLOT_8;
        }
    }
    // Comes last because a set emblem overrides the choices above: it takes away the default look
    // and hides slots 7 and 8, for any agent and on any map.
    if (doll->emblem)
        flags = (flags & ~DOLL_FLAG_DEFAULT_LOOK) | DOLL_FLAG_HIDE_SLOT_7 | DOLL_FLAG_HIDE_SLOT_8;
    AgentDollTell(doll, DOLL_MSG_SET_FLAGS, DollFlags{~0u, flags});
}

void AgentDollSetAgent(AgentDoll* doll, AgentId agent) {
    // Setting the same agent again does nothing, so this can't be used to force a refresh; changes
    // of a shown agent arrive as messages instead.
    if (agent == doll->agent)
        return;
    // Stored before anything else, since the functions called below read the agent from the doll.
    doll->agent = agent;
    const uint32_t child = AgentDollChild(doll);
    FrameShow(child, agent != 0);
    // The hidden child keeps its old look and equipment. They are replaced when the next agent is
    // set.
    if (!agent) {
        FrameClearTooltip(child);
        return;
    }
    // Empties all slots first. The loop further down may fill just the weapon slots, or none
    // without an inventory, and items of the former agent would otherwise stay on the doll.
    for (uint32_t slot = 0; slot < DOLL_SLOTS; ++slot)
        AgentDollTell(doll, DOLL_MSG_SET_EQUIP, DollEquip{0, slot, 0});
    AgentDollRebuild(doll);
    AgentDollUpdateEmblem(doll);
    AgentDollUpdateFlags(doll);
    // Characters with an appearance word already got their armour as pieces in AgentDollRebuild,
    // so their inventory supplies slots 0 and 1 alone.
    const uint32_t slots = AgentDollAppearance(agent) ? AGENT_DOLL_WEAPON_SLOTS : DOLL_SLOTS;
    if (const uint32_t inventory = AgentDollInventory(agent)) {
        for (uint32_t slot = 0; slot < slots; ++slot) {
            uint32_t active = 0;
            const uint32_t item = ItemCliGetEquippedItem(inventory, slot, &active);
            // An item that sits in the slot but isn't active is sent as 0, the same as an empty
            // slot.
            AgentDollTell(doll, DOLL_MSG_SET_EQUIP, DollEquip{active ? item : 0, slot, 0});
        }
    }
    if (FrameTestStyles(doll->frameId, AGENT_DOLL_STYLE_NAME_TOOLTIP)) {
        const wchar_t* name = CharCliAgentGetName(agent);
        FrameSetTooltip(child, 0, UiTipProc, name, uint32_t((StrLen(name) + 1) * sizeof(wchar_t)));
    }
}

// Allowed only on a doll made with the background style, which also decided the style of the
// child. An agent's look is left alone; a doll without agent gets the default appearance to stand
// before the background.
void AgentDollSetBackground(const AgentDoll* doll, const DollBackgroundColor& color) {
    ASSERT_MSG(FrameTestStyles(doll->frameId, AGENT_DOLL_STYLE_ENABLE_BACKGROUND),
               "FrameTestStyles(m_frameId, AGENT_DOLL_STYLE_ENABLE_BACKGROUND)");
    AgentDollTell(doll, DOLL_MSG_SET_BACKGROUND_COLOR, color);
    if (doll->agent)
        return;
    AgentDollTell(doll, DOLL_MSG_SET_APPEARANCE,
                  CharCliAppearancePack(AGENT_DOLL_DEFAULT_APPEARANCE_SLOT, AGENT_DOLL_DEFAULT_APPEARANCE_VALUE));
    AgentDollTell(doll, DOLL_MSG_SET_PART_MASK, int32_t(-1));
}

// The overlay is made by the first highlight and reused afterwards. Both highlight messages of the
// doll end here and differ only in the message passed on to it.
void AgentDollHighlight(const AgentDoll* doll, uint32_t msgId, const void* data) {
    uint32_t overlay = FrameGetChild(doll->frameId, AGENT_DOLL_CHILD_HIGHLIGHT);
    if (!overlay) {
        overlay = FrameCreate(doll->frameId, AGENT_DOLL_HIGHLIGHT_STYLE, AGENT_DOLL_CHILD_HIGHLIGHT,
                              GmAgentDollHighlightProc, nullptr, nullptr);
        FrameSetDepth(overlay, AGENT_DOLL_HIGHLIGHT_DEPTH);
    }
    FrameSendMessage(overlay, msgId, const_cast<void*>(data), nullptr);
}

void AgentDollSetEmblem(AgentDoll* doll, const DollEmblem* emblem) {
    // The old copy goes first, so the emblem passed in must not be the doll's own. The caller
    // keeps its emblem, as the doll stores a copy; null removes the one set before.
    MemDeleteObject(doll->emblem);
    doll->emblem = emblem ? MemNewObject<DollEmblem>(__FILE__, __LINE__, *emblem) : nullptr;
    AgentDollUpdateEmblem(doll);
    // The flags depend on whether an emblem is set, so they have to follow each change of it.
    AgentDollUpdateFlags(doll);
}

void AgentDollSetView(const AgentDoll* doll, const DollView& view) {
    AgentDollTell(doll, DOLL_MSG_SET_VIEW, view);
    // Both conditions are needed for the special part mask: the whole view reached gradually, or
    // any other view, sends mask 0.
    const bool whole = view.view == DOLL_VIEW_WHOLE && view.atOnce;
    AgentDollTell(doll, DOLL_MSG_SET_PART_MASK, int32_t(whole ? AGENT_DOLL_VIEW_AT_ONCE_MASK : 0));
}

// The drop effect the doll gives a drag of `kind`, 0 when it refuses it. An item needs an agent
// with an inventory: placeholders of the party window have none.
int32_t AgentDollDropEffect(const AgentDoll* doll, const FrameMsgDropTarget& drop) {
    // Gold is taken by the controlled character alone, and only while some can be withdrawn.
    if (drop.dataWord == AGENT_DOLL_DRAG_GOLD)
        return AgentDollIsControlled(doll) && GmGoldGetMaxWithdraw() ? AGENT_DOLL_DROP_GOLD : 0;
    if (drop.dataWord != AGENT_DOLL_DRAG_ITEM || !drop.data || !doll->agent)
        return 0;
    const uint32_t item = *static_cast<const uint32_t*>(drop.data);
    // The item may have left the item client while it was dragged.
    if (!ItemCliHasDetails(item) || !GmItemGetAgentInventory(doll->agent) || !ItemCliIsEquippable(item))
        return 0;
    // Commanded heroes refuse armour but still accept other equippable items.
    if (GmItemMaskHasArmor(ItemCliGetEquipMask(item)) && CharCliHeroFindAgent(doll->agent))
        return 0;
    return AGENT_DOLL_DROP_ITEM;
}

void AgentDollDrop(const AgentDoll* doll, const FrameMsgDropTarget& drop) {
    // Judged again at the drop, because the item, the agent or its inventory may have changed
    // since the query. Only an item drop goes on to an equip request.
    if (AgentDollDropEffect(doll, drop) != AGENT_DOLL_DROP_ITEM)
        return;
    GmItemEquipRequest request = {*static_cast<const uint32_t*>(drop.data), doll->agent};
    // The doll isn't dressed here. It shows the item once UI_MSG_ITEM_EQUIP_SLOT_ADDED reports the
    // change.
    FrameBroadcast(UI_MSG_ITEM_EQUIP_REQUEST, &request, 0);
}

void AgentDollOnNotify(const AgentDoll* doll, const FrameNotifyRecord& notify) {
    // The host hears of mouse presses and hovering on the doll child under the agent doll's own
    // notification ids. Notifications of other children end here.
    if (notify.childCode != AGENT_DOLL_CHILD_DOLL)
        return;
    if (notify.notifyId == DOLL_NOTIFY_MOUSE_DOWN)
        FrameNotify(doll->frameId, AGENT_DOLL_NOTIFY_MOUSE_DOWN, notify.value, nullptr);
    else if (notify.notifyId == DOLL_NOTIFY_HOVER)
        FrameNotify(doll->frameId, AGENT_DOLL_NOTIFY_HOVER, notify.value, nullptr);
}

// An equipment slot of the agent's inventory changed: {inventory, item, slot, active}.
void AgentDollOnSlot(const AgentDoll* doll, const uint32_t* record, bool added) {
    const uint32_t inventory = AgentDollInventory(doll->agent);
    // The message goes to all dolls, so those showing an agent with another inventory, or with
    // none, skip it.
    if (!inventory || record[0] != inventory)
        return;
    // For {7, 40, 1, 1} with inventory 7, an addition puts item 40 in slot 1. A removal, or an
    // addition with active 0, empties the slot.
    const uint32_t item = added && record[3] ? record[1] : 0;
    AgentDollTell(doll, DOLL_MSG_SET_EQUIP, DollEquip{item, record[2], 0});
}

void AgentDollCreate(const FrameMsgHdr* hdr) {
    GmPanelRecordCreate<AgentDoll>(hdr);
    const uint32_t frame = hdr->frameId;
    if (FrameTestStyles(frame, AGENT_DOLL_STYLE_BORDER)) {
        const uint32_t border =
            FrameCreate(frame, AGENT_DOLL_BORDER_STYLE, AGENT_DOLL_CHILD_BORDER, UiCtlBorderProc, nullptr, nullptr);
        FrameSetClassFlags(border, UiCtlBorderProc, 1, 0);
        FrameSetDepth(border, 1);
        FrameSetMouseFlags(border, 0, ~0u);
    }
    // The background has to be chosen now, as a style of the child; AgentDollSetBackground later
    // only sends it a colour.
    const uint32_t dollStyle = AGENT_DOLL_DOLL_STYLE |
                               (FrameTestStyles(frame, AGENT_DOLL_STYLE_ENABLE_BACKGROUND) ? DOLL_STYLE_BACKGROUND : 0);
    const uint32_t doll = FrameCreate(frame, dollStyle, AGENT_DOLL_CHILD_DOLL, GmDollProc, nullptr, nullptr);
    FrameSetDepth(doll, 0);
    FrameSetMouseFlags(frame, AGENT_DOLL_MOUSE_FLAGS, 0);
    // These reach the doll from the game's clients rather than its host; each has its case in
    // AgentDollOnMessage.
    for (uint32_t msgId :
         {UI_MSG_AGENT_CHAR_CREATED, UI_MSG_HERO_LOOK_CHANGED, UI_MSG_EQUIP_VISIBILITY_CHANGED,
          UI_MSG_GUILD_PLAYER_GUILD, UI_MSG_GUILD_CHANGED, UI_MSG_GUILD_REFRESH, UI_MSG_ITEM_EQUIP_SLOT_ADDED,
          UI_MSG_ITEM_EQUIP_SLOT_REMOVED})
        FrameSubscribe(frame, msgId);
}

void AgentDollDestroy(const FrameMsgHdr* hdr) {
    if (AgentDoll* doll = GmPanelRecordGet<AgentDoll>(hdr)) {
        // Freed before the record, which holds the only pointer to it.
        MemDeleteObject(doll->emblem);
        GmPanelRecordDestroy<AgentDoll>(hdr);
    }
}

void AgentDollOnMessage(AgentDoll* doll, uint32_t msgId, void* data) {
    switch (msgId) {
    case AGENT_DOLL_MSG_SET_AGENT:
        AgentDollSetAgent(doll, GmPanelWord(data));
        break;
    case AGENT_DOLL_MSG_SET_BACKGROUND:
        AgentDollSetBackground(doll, *static_cast<const DollBackgroundColor*>(data));
        break;
    case AGENT_DOLL_MSG_HIGHLIGHT:
        AgentDollHighlight(doll, AGENT_DOLL_HIGHLIGHT_MSG_FIRST, data);
        break;
    case AGENT_DOLL_MSG_HIGHLIGHT_ALT:
        AgentDollHighlight(doll, AGENT_DOLL_HIGHLIGHT_MSG_SECOND, data);
        break;
    case AGENT_DOLL_MSG_SET_INTERACTION:
        FrameSendMessage(AgentDollChild(doll), DOLL_MSG_SET_INTERACTION, data, nullptr);
        break;
    case AGENT_DOLL_MSG_SET_EMBLEM:
        AgentDollSetEmblem(doll, static_cast<const DollEmblem*>(data));
        break;
    case AGENT_DOLL_MSG_SET_VIEW:
        AgentDollSetView(doll, *static_cast<const DollView*>(data));
        break;
    case FRAME_MSG_DROP_QUERY: {
        const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
        // A refusal leaves dropResult untouched instead of writing 0.
        if (const int32_t effect = AgentDollDropEffect(doll, drop))
            *drop.dropResult = effect;
        break;
    }
    case FRAME_MSG_DROP:
        AgentDollDrop(doll, *static_cast<const FrameMsgDropTarget*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        AgentDollOnNotify(doll, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case UI_MSG_AGENT_CHAR_CREATED:
        if (doll->agent && GmPanelWord(data) == doll->agent)
            AgentDollRebuild(doll);
        break;
    case UI_MSG_HERO_LOOK_CHANGED:
        // A hero that isn't in the world has agentId 0, which must not match a doll without agent.
        if (doll->agent && static_cast<const CharCliHeroData*>(data)->agentId == doll->agent)
            AgentDollRebuild(doll);
        break;
    case UI_MSG_EQUIP_VISIBILITY_CHANGED:
        if (AgentDollIsControlled(doll))
            AgentDollUpdateFlags(doll);
        break;
    case UI_MSG_GUILD_PLAYER_GUILD:
    case UI_MSG_GUILD_CHANGED:
    case UI_MSG_GUILD_REFRESH:
        // The guild in the message isn't looked at: the emblem is simply read anew, which is right
        // for any guild.
        AgentDollUpdateEmblem(doll);
        break;
    case UI_MSG_ITEM_EQUIP_SLOT_ADDED:
        AgentDollOnSlot(doll, static_cast<const uint32_t*>(data), true);
        break;
    case UI_MSG_ITEM_EQUIP_SLOT_REMOVED:
        AgentDollOnSlot(doll, static_cast<const uint32_t*>(data), false);
        break;
    default:
        break;
    }
}

}  // namespace

// The caller owns the returned handle and must close it; null means there is no portrait
// composite. The model that comes along isn't wanted and is closed at once.
HComposite GmAgentPortraitComposite(AgentId agent) {
    HModel model = nullptr;
    HComposite composite = nullptr;
    AvCharGetPortraitModel(agent, &model, &composite);
    if (model)
        HandleClose(model);
    return composite;
}

// Works on a bare doll frame, so it needs no agent doll around it. False means that the agent has
// no appearance word and that nothing was sent, which leaves the caller free to try another look.
bool GmDollDressAsRecorded(uint32_t dollFrame, AgentId agent) {
    const uint32_t appearance = AgentDollAppearance(agent);
    if (!appearance)
        return false;
    FrameSendMessage(dollFrame, DOLL_MSG_SET_COMPOSITE, nullptr, nullptr);
    FrameSendMessage(dollFrame, DOLL_MSG_SET_APPEARANCE, const_cast<uint32_t*>(&appearance), nullptr);
    for (uint32_t slot = 0; slot < AGENT_DOLL_PIECE_SLOTS; ++slot) {
        const uint32_t equipment = CharCliAgentGetEquipment(agent, slot);
        if (!(equipment & AGENT_DOLL_PIECE_ID_MASK))
            continue;
        DollPiece piece = {equipment & AGENT_DOLL_PIECE_ID_MASK, equipment >> 16,
                           CharCliAgentGetEquipmentParam(agent, slot)};
        FrameSendMessage(dollFrame, DOLL_MSG_APPLY_PIECE, &piece, nullptr);
    }
    return true;
}

uint32_t GmAgentDollProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        AgentDollCreate(hdr);
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_DESTROY:
        AgentDollDestroy(hdr);
        return FrameDefProc(hdr, data, result);
    default:
        break;
    }
    // Ids from FRAME_MSG_EX up to, but not including, DOLL_MSG_EX have no meaning for this frame,
    // and sending one is a mistake of the caller.
    ASSERT_MSG(!((hdr->msgId >= FRAME_MSG_EX) && (hdr->msgId < DOLL_MSG_EX)),
               "!((hdr.msgId >= FRAME_MSG_EX) && (hdr.msgId < DOLL_MSG_EX))");
    // Without a record, the message gets the default handling alone.
    if (AgentDoll* doll = GmPanelRecordGet<AgentDoll>(hdr))
        AgentDollOnMessage(doll, hdr->msgId, data);
    return FrameDefProc(hdr, data, result);
}
