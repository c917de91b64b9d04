// The core actions' rules and their carrying out, of gmcoreaction.h.
#include "ui/game/gmcoreaction.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agent/agent.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmcoreactionint.h"
#include "ui/game/gmviewhudnotify.h"
#include "ui/game/gmwalk.h"

namespace {

const uint32_t CORE_ACTION_CLASS_FLAG = 0x10;
const uint32_t CORE_ACTION_WEAPON_USABLE = 1u << 25;
const uint32_t CORE_ACTION_CALLOUT_GO_TO = 3;

// World actions by number.
const uint32_t WORLD_ATTACK = 0, WORLD_GO_TO = 1, WORLD_INTERACT = 2, WORLD_PICK_UP = 3, WORLD_TRADE = 4,
               WORLD_GADGET = 5;
// The order the menu lists world actions in after the default one.
const uint32_t CORE_ACTION_DISPLAY_ORDER[WORLD_ACTIONS] = {WORLD_ATTACK, WORLD_PICK_UP,  WORLD_GADGET,
                                                           WORLD_GO_TO,  WORLD_INTERACT, WORLD_TRADE};

// The same two relations that GmCommanderIsHostile accepts.
bool CoreActionHostile(uint32_t relation) {
    return relation == 2 || relation == 3;
}

// Relation 6 is in neither group; the rules below test for it by itself.
bool CoreActionFriendly(uint32_t relation) {
    return relation == 1 || relation == 4 || relation == 5;
}

bool CoreActionHasUsableWeapon() {
    const uint32_t item = ItemCliGetEquippedItem(0);
    // A carried bundle rules the weapon out even when one is equipped.
    if (!item || CharCliAgentGetBundle(CharCliAgentGetControlled()))
        return false;
    ItemCliData data = {};
    ItemCliGetData(item, &data);
    return data.flags & CORE_ACTION_WEAPON_USABLE;
}

// The set of world actions offered, as bits.
uint32_t CoreActionSet(const CoreActionFacts& facts) {
    // Going there is offered for every kind of agent, so the set is never empty.
    uint32_t set = 1u << WORLD_GO_TO;
    if (facts.kind == AV_KIND_GADGET)
        return set | 1u << WORLD_GADGET;
    if (facts.kind == AV_KIND_ITEM)
        return set | 1u << WORLD_PICK_UP;
    if (facts.kind != AV_KIND_CHAR)
        return set;
    if (!facts.dead) {
        if (CoreActionHostile(facts.relation) && facts.usableWeapon)
            set |= 1u << WORLD_ATTACK;
        // A friendly character needs both the outpost and the class flag, while relation 6 needs
        // neither.
        if ((CoreActionFriendly(facts.relation) && facts.outpost && facts.classFlag) || facts.relation == 6)
            set |= 1u << WORLD_INTERACT;
    }
    // Outside the test for death, so a dead player can still be offered a trade. Relation 3
    // excludes it, but relation 2 does not.
    if (facts.playerId && facts.relation != 3)
        set |= 1u << WORLD_TRADE;
    return set;
}

// The agent view forgets an agent the moment the server removes it, which may be between the
// player's click and the action.
bool CoreActionValid(AgentId agent) {
    if (AvValidate(agent))
        return true;
    LogMsg(2, "GmCoreAction: agent %u is not in the world (AvValidate)", agent);
    return false;
}

}  // namespace

CoreActionFacts IGmCoreActionFacts(AgentId agent) {
    // Zeroed first, so for gadgets and items the character fields read as 0 or false after the
    // early return.
    CoreActionFacts facts = {};
    facts.kind = AvAgentGetKind(agent);
    facts.outpost = MissionCliGetMap() == MISSION_MAP_OUTPOST;
    if (facts.kind != AV_KIND_CHAR)
        return facts;
    facts.relation = AvCharGetRelation(agent);
    facts.dead = AvCharGetFlags(agent) & CHAR_STATUS_DEAD;
    facts.playerId = AvCharGetPlayerId(agent);
    const CharCliClassInfo* info = CharCliAgentGetClassInfo(agent);
    facts.classFlag = info && (info->word[CHAR_CLASS_WORD_FLAGS] & CORE_ACTION_CLASS_FLAG);
    // The weapon is looked up only for a hostile agent; for others, false does not mean that the
    // player is unarmed.
    facts.usableWeapon = CoreActionHostile(facts.relation) && CoreActionHasUsableWeapon();
    return facts;
}

// Picks the default action; WORLD_ACTIONS, one past the last number, means there is none, as for a
// living character of relation 0. A hostile one without a usable weapon to hand is approached
// instead of attacked.
uint32_t IGmCoreActionKindOf(const CoreActionFacts& facts) {
    if (facts.kind == AV_KIND_GADGET)
        return WORLD_GADGET;
    if (facts.kind == AV_KIND_ITEM)
        return WORLD_PICK_UP;
    if (facts.kind != AV_KIND_CHAR)
        return WORLD_ACTIONS;
    if (facts.dead)
        return WORLD_GO_TO;
    if (CoreActionHostile(facts.relation))
        return facts.usableWeapon ? WORLD_ATTACK : WORLD_GO_TO;
    if (facts.relation == 6)
        return WORLD_INTERACT;
    if (CoreActionFriendly(facts.relation))
        return facts.outpost && facts.classFlag ? WORLD_INTERACT : WORLD_GO_TO;
    return WORLD_ACTIONS;
}

// Writes at most four codes, since attack and interact exclude each other, and `codes` must have
// room for them. A living player of relation 2, faced with a usable weapon, gives attack, go to,
// trade and callout.
uint32_t IGmCoreActionListOf(const CoreActionFacts& facts, uint32_t* codes) {
    uint32_t set = CoreActionSet(facts);
    uint32_t count = 0;
    const uint32_t kind = IGmCoreActionKindOf(facts);
    // The bound is tested before the shift, as the kind may be WORLD_ACTIONS. Taking the default's
    // bit out of the set keeps it from being listed a second time below.
    if (kind < WORLD_ACTIONS && (set & (1u << kind))) {
        codes[count++] = CORE_ACTION_WORLD_FIRST + kind;
        set &= ~(1u << kind);
    }
    for (uint32_t action : CORE_ACTION_DISPLAY_ORDER) {
        if (set & (1u << action))
            codes[count++] = CORE_ACTION_WORLD_FIRST + action;
    }
    // The callout does not depend on the set and closes every list.
    codes[count++] = CORE_ACTION_CALLOUT;
    return count;
}

uint32_t GmCoreActionGetKind(AgentId agent) {
    if (!CoreActionValid(agent))
        return WORLD_ACTIONS;
    return IGmCoreActionKindOf(IGmCoreActionFacts(agent));
}

void GmCoreActionPerform(uint32_t action, AgentId agent, uint32_t noCallout) {
    ASSERT_MSG(action < WORLD_ACTIONS, "action < WORLD_ACTIONS");
    // The range is tested again so that a bad number does nothing where execution goes on past the
    // assertion. The agent is checked at this point because it may have left since the action was
    // chosen.
    if (action >= WORLD_ACTIONS || !CoreActionValid(agent))
        return;
    // A nonzero `noCallout` suppresses the callout even while the key is held.
    const uint32_t callout = !noCallout && GmChatIsCalloutKeyDown() ? 1 : 0;
    switch (action) {
    case WORLD_ATTACK:
        // Outside a game map the attack is dropped altogether, callout included.
        if (MissionCliGetMap() != MISSION_MAP_GAME)
            return;
        CharCliCoreActionA(agent, callout);
        // Attacking the automatic target makes it the selected one; attacking another agent leaves
        // the selection alone.
        if (agent == AvSelectGetAutoTarget())
            AvSelectSetTarget(agent);
        break;
    case WORLD_GO_TO:
        // Only a living character is approached as an agent. For anything else the player walks to
        // the point where it lies now.
        if (AvAgentGetKind(agent) != AV_KIND_CHAR || (AvCharGetFlags(agent) & CHAR_STATUS_DEAD)) {
            AgentPoint point;
            AgentGetPoint(&point, agent);
            GmWalkMoveToPoint(point);
        } else {
            CharCliCoreActionB(agent);
        }
        // Neither way of going there takes the callout flag, so the notice is sent separately.
        if (callout)
            CharCliPanelNotice(CORE_ACTION_CALLOUT_GO_TO, agent);
        break;
    case WORLD_INTERACT:
        CharCliCoreActionC(agent, callout);
        break;
    case WORLD_PICK_UP:
        CharCliCoreActionD(agent, callout);
        break;
    case WORLD_TRADE:
        // The request is only broadcast to the frames, and the callout key has no effect on it.
        FrameBroadcast(UI_MSG_TRADE_REQUEST, &agent, 0);
        break;
    // Only WORLD_GADGET gets here, as the range test above has ruled out larger numbers.
    default:
        CharCliCoreActionE(agent, callout);
        break;
    }
}
