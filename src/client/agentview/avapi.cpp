// Implements avapi.h.
#include "client/agentview/avapi.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avfootprint.h"
#include "client/agentview/avgadget.h"
#include "client/agentview/avitem.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avmanagerint.h"
#include "client/agentview/avmapinfo.h"
#include "client/agentview/avmusic.h"
#include "client/agentview/avselect.h"
#include "client/agentview/avshadow.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"
#include "engine/frame/frame.h"

using IAgentView::ActionChar;
using IAgentView::ArgWord;
using IAgentView::CCharData;
using IAgentView::EffectChar;

namespace {

// The highest agent id the server may name.
const AgentId AV_AGENT_LAST = 65535;
const uint32_t CLASS_FLAG_10 = 0x10;
// The scale shares a packed word with a plane and a mode in AvPlayEffectAtPoint and gets eight
// bits there, so larger values are held at 255 instead of spilling into the mode.
const uint32_t EFFECT_SCALE_MAX = 255;
const uint32_t AV_DOT_COLOR_NEUTRAL = 0xFFFFFFFF;

// Action codes and whether they open the action effects attach to (1), close it (0) or leave it (-1).
struct ActionKind {
    int32_t code;
    int32_t open;
};
const ActionKind KIND_HOLD_RELEASE = {ACTION_HOLD_RELEASE, 1};
const ActionKind KIND_HOLD_END = {ACTION_HOLD_END, 1};
const ActionKind KIND_INTERRUPT = {ACTION_INTERRUPT, -1};
const ActionKind KIND_ATTACK = {ACTION_ATTACK, 0};
const ActionKind KIND_EMOTE = {ACTION_EMOTE, 0};
const ActionKind KIND_BODY_SEQUENCE = {ACTION_BODY_SEQUENCE, 0};
const ActionKind KIND_HIT_SEQUENCE = {ACTION_HIT_SEQUENCE, 0};
const ActionKind KIND_STEP_SEQUENCE = {ACTION_STEP_SEQUENCE, 0};
const ActionKind KIND_EQUIP = {ACTION_EQUIP, 0};
const ActionKind KIND_PROJECTILE = {ACTION_PROJECTILE, 1};
const ActionKind KIND_WAIT_KEY = {ACTION_WAIT_KEY, 1};
const ActionKind KIND_PICK_UP = {ACTION_PICK_UP, 0};
const ActionKind KIND_ADD_GEOMETRY = {ACTION_ADD_GEOMETRY, 0};
const ActionKind KIND_HOLD_RELEASE_NOTIFY = {ACTION_HOLD_RELEASE_NOTIFY, 1};
const ActionKind KIND_HOLD_END2 = {ACTION_HOLD_END2, 1};
const ActionKind KIND_CANCEL = {ACTION_CANCEL, -1};
const ActionKind KIND_SKILL = {ACTION_SKILL, 0};
const ActionKind KIND_HOLD_HIT_NOTIFY = {ACTION_HOLD_HIT_NOTIFY, 1};
const ActionKind KIND_STOP = {ACTION_STOP, -1};
const ActionKind KIND_SKILL_DURATION = {ACTION_SKILL_DURATION, -1};
const ActionKind KIND_SKILL_ACTIVATE = {ACTION_SKILL_ACTIVATE, 0};
const ActionKind KIND_UNEQUIP = {ACTION_UNEQUIP, 0};

// Whether `agent` may name a view; a server's other ids are logged.
bool ValidAgent(AgentId agent, const char* operation) {
    // Zero is refused along with ids above the limit, because 0 means "no agent" here, as in the
    // result of AvPickAgent.
    if (agent && agent <= AV_AGENT_LAST)
        return true;
    LogMsg(2, "%s: agent %u out of range; dropped", operation, agent);
    return false;
}

// Guards the index into a record's stat array, which the setters use without another check. The
// index is unsigned, so a negative number passed by a caller arrives as a huge one and fails too.
bool ValidStat(uint32_t stat, const char* operation) {
    if (stat < AV_CHAR_STATS)
        return true;
    LogMsg(2, "%s: stat %u out of range; dropped", operation, stat);
    return false;
}

// Stops at the first NaN or infinity. A NaN stored in a stat would carry on through later sums and
// make comparisons false, so callers run this before they write anything.
bool ValidNumbers(std::initializer_list<float> values, const char* operation) {
    for (float value : values) {
        if (!std::isfinite(value)) {
            LogMsg(2, "%s: a value is not a finite number; dropped", operation);
            return false;
        }
    }
    return true;
}

// Sends a message whose words sit at the front of a fixed record of eight, the rest staying zero.
// The list must not be longer than eight; the longest one passed here is the five words of
// AvFocusMarker. The record is a local and ends with this call.
void Post(uint32_t message, std::initializer_list<uint32_t> words) {
    uint32_t record[8] = {};
    uint32_t i = 0;
    for (uint32_t word : words)
        record[i++] = word;
    FrameBroadcast(message, record, 0);
}

// Queues action `kind` with `args` on the view of `agent`, when it has one.
ActionChar* Queue(AgentId agent, const ActionKind& kind, std::initializer_list<uint32_t> args = {}) {
    // Unlike ValidAgent, this drops an id that is out of range or has no view without a log line,
    // so actions for agents that are not shown simply vanish.
    CCharView* view = agent && agent <= AV_AGENT_LAST ? AvCharViewOf(agent) : nullptr;
    if (!view)
        return nullptr;
    // The action is queued before its words are filled in, so QueueAction itself cannot act on
    // them. The result is written to untested and must not be null.
    ActionChar* action = view->QueueAction(kind.code);
    uint32_t i = 0;
    for (uint32_t arg : args)
        action->arg[i++] = arg;
    // With open 1 the agent and the code are recorded as the open action, with 0 both are reset to
    // 0, and with -1 the call is skipped so the earlier record stays. An interrupt, for example,
    // leaves a projectile's record in place.
    if (kind.open >= 0)
        AvCharSetOpenAction(kind.open ? agent : 0, kind.open ? kind.code : 0);
    return action;
}

// Needs a view that is not null. Words are stored in list order, so the position of an argument is
// part of the contract with whatever plays that effect code. The longest list passed here has six
// words, for a stat change.
EffectChar* QueueEffectOn(CCharView* view, int32_t code, std::initializer_list<uint32_t> args) {
    EffectChar* effect = view->QueueEffect(code);
    uint32_t i = 0;
    for (uint32_t arg : args)
        effect->arg[i++] = arg;
    return effect;
}

// Queues effect `code` on the view of `agent`, when it has one.
void QueueEffectOf(AgentId agent, int32_t code, std::initializer_list<uint32_t> args = {}) {
    // Setters call this after writing the stored record: without a view the effect is dropped
    // quietly, but the record already holds the new value.
    if (CCharView* view = agent && agent <= AV_AGENT_LAST ? AvCharViewOf(agent) : nullptr)
        QueueEffectOn(view, code, args);
}

// min(value, value2) moved by `amount`, clamped; the change made.
float ApplyDelta(CharStat* stat, float amount) {
    float delta = 0;
    // Starting from the lower of the two values keeps a stale, higher value2 from hiding a loss.
    // With value 0.5, value2 0.8 and amount -0.2, the sum starts at 0.5 and stores 0.3 if the
    // clamp does not step in. Only value2 is written; value stays.
    stat->value2 = CharStat::ClampAdd(std::fmin(stat->value, stat->value2), amount, &delta);
    return delta;
}

// Clears value2 and rate2 of each stat when a character's status says dead; value, rate and max
// are kept.
void ZeroSecondValues(CCharData* data) {
    for (CharStat& stat : data->stat) {
        stat.value2 = 0;
        stat.rate2 = 0;
    }
}

// Shared by both character creators. The order matters: the old view goes first, the new one is
// registered next, and selection and listeners hear of it last, when a lookup by agent can already
// find it.
void CreateChar(AgentId agent, uint32_t charId, uint32_t playerId) {
    if (!ValidAgent(agent, "AvCharCreate"))
        return;
    if (!ManagerIsStarted()) {
        LogMsg(2, "AvCharCreate: agent views are not started; agent %u gets no view", agent);
        return;
    }
    // Any kind of view counts here, so a gadget or item that held this id is replaced as well and
    // the agent does not end up with two views.
    if (CAgentView* existing = ManagerFindAgent(agent))
        ManagerRemoveView(existing);
    // The relation is read once, at creation. Later changes arrive through AvCharSetRelation.
    CCharView* view =
        MemNewObject<CCharView>(__FILE__, __LINE__, agent, charId, CharCliAgentGetRelation(agent), playerId);
    ManagerAddView(view);
    SelectOnViewCreated(agent);
    Post(UI_MSG_AGENT_CHAR_CREATED, {agent});
}

}  // namespace

// Player id 0 marks a character that is not a player; AvCharIsPlayer tests for exactly that.
void AvCharCreate(AgentId agent, uint32_t charId) {
    CreateChar(agent, charId, 0);
}

void AvCharCreatePlayer(AgentId agent, uint32_t charId, uint32_t playerId) {
    CreateChar(agent, charId, playerId);
}

void AvCharDestroy(AgentId agent) {
    if (CCharView* view = AvCharFind(agent))
        ManagerRemoveView(view);
    // Sent even when there was no view to remove, so listeners must cope with the destruction of
    // an agent they never saw created.
    Post(UI_MSG_AGENT_CHAR_DESTROYED, {agent});
}

void AvGadgetCreate(AgentId agent, uint32_t defIndex) {
    if (!ValidAgent(agent, "AvGadgetCreate"))
        return;
    // The opposite of characters and items: an existing view wins and the new gadget is ignored.
    if (!ManagerIsStarted() || ManagerFindAgent(agent)) {
        LogMsg(2, "AvGadgetCreate: agent %u already has a view or views are not started; ignored", agent);
        return;
    }
    // An unknown definition is logged but does not stop creation. The view is built with a null
    // definition, so the agent still has a view that later calls can find.
    const GadgetDef* def = GadgetCliGetDef(defIndex);
    if (!def)
        LogMsg(2, "AvGadgetCreate: gadget definition %u unknown; agent %u shows nothing", defIndex, agent);
    ManagerAddView(MemNewObject<CGadgetView>(__FILE__, __LINE__, agent, defIndex, def));
}

void AvGadgetDestroy(AgentId agent) {
    if (CGadgetView* view = AvGadgetViewOf(agent))
        ManagerRemoveView(view);
}

// A result of 0 means either no gadget view or a definition without flags; callers cannot tell the
// two apart.
uint32_t AvGadgetGetFlags(AgentId agent) {
    CGadgetView* view = AvGadgetViewOf(agent);
    return view ? view->m_defFlags : 0;
}

void AvGadgetPlayActivate(AgentId agent, uint32_t flags) {
    if (CGadgetView* view = AvGadgetViewOf(agent))
        view->PlayActivate(flags);
}

void AvGadgetPlayIdle(AgentId agent, uint32_t flags) {
    if (CGadgetView* view = AvGadgetViewOf(agent))
        view->PlayIdle(flags);
}

void AvGadgetLaunch(AgentId agent) {
    if (CGadgetView* view = AvGadgetViewOf(agent))
        view->Launch();
}

void AvGadgetFireAt(AgentId agent, const AgentPoint& position, float flightTime, uint32_t effect, uint32_t extra) {
    CGadgetView* view = AvGadgetViewOf(agent);
    // The numbers are examined only once a view is found, so bad input for an agent without a
    // gadget view is not logged. The plane is passed on as it is.
    if (view && ValidNumbers({position.position.x, position.position.y, flightTime}, "AvGadgetFireAt"))
        view->FireAt(position, flightTime, effect, extra);
}

void AvGadgetWaitKey(AgentId agent, uint32_t key, uint32_t value) {
    if (CGadgetView* view = AvGadgetViewOf(agent))
        view->WaitKey(key, value);
}

void AvGadgetSetHidden(AgentId agent, uint32_t hidden) {
    if (CGadgetView* view = AvGadgetViewOf(agent))
        view->SetHidden(hidden != 0);
}

void AvGadgetSetTeamColor(AgentId agent, uint32_t color) {
    if (CGadgetView* view = AvGadgetViewOf(agent))
        view->SetTeamColor(color);
}

void AvGadgetSetParty(AgentId agent, uint32_t team) {
    if (CGadgetView* view = AvGadgetViewOf(agent))
        view->SetParty(team);
}

void AvItemCreate(AgentId agent, uint32_t itemId) {
    if (!ValidAgent(agent, "AvItemCreate"))
        return;
    if (!ManagerIsStarted()) {
        LogMsg(2, "AvItemCreate: agent views are not started; agent %u gets no view", agent);
        return;
    }
    // Items take over an agent from whatever view it had, as characters do, but the replaced kind
    // is logged.
    if (CAgentView* existing = ManagerFindAgent(agent)) {
        LogMsg(2, "Agentview type %d replaced by item", int(existing->m_kind));
        ManagerRemoveView(existing);
    }
    ManagerAddView(MemNewObject<CItemView>(__FILE__, __LINE__, agent, itemId));
}

void AvItemAttachTo(AgentId item, AgentId holder) {
    // Checks the range of the item id and nothing else: neither the item nor the holder is
    // required to have a view at this point.
    if (ValidAgent(item, "AvItemAttachTo"))
        AvItemHoldBack(item, holder);
}

void AvItemSetOwner(AgentId agent, AgentId owner) {
    if (CItemView* view = AvItemViewOf(agent))
        view->SetOwner(owner);
}

uint32_t AvItemGetItemId(AgentId agent) {
    CItemView* view = AvItemViewOf(agent);
    return view ? view->m_itemId : 0;
}

void AvItemRefresh(AgentId agent) {
    if (CItemView* view = AvItemViewOf(agent))
        view->Refresh();
}

void AvItemRemove(AgentId agent) {
    CItemView* view = AvItemViewOf(agent);
    // An item that is being picked up keeps its view, so a removal arriving in the middle does not
    // cut the pick-up short.
    if (view && !(view->m_flags & ITEM_FLAG_PICKING_UP))
        ManagerRemoveView(view);
}

void AvItemPickUp(AgentId item, AgentId picker) {
    CItemView* view = AvItemViewOf(item);
    // A pick-up needs both ends visible. If the picker has no character view, the item is simply
    // removed, and AvItemRemove copes with an item that has no view or is already being picked up.
    if (view && AvCharViewOf(picker))
        view->StartPickUp(picker);
    else
        AvItemRemove(item);
}

void AvPlayPresetSound(uint32_t preset) {
    AvMusicSetPreset(preset);
}

uint32_t AvPrefGet(uint32_t pref) {
    if (pref == AV_PREF_SHADOWS)
        return AvShadowGetMode();
    LogMsg(2, "AvPrefGet: preference %u unknown", pref);
    return 0;
}

void AvPrefSet(uint32_t pref, uint32_t value) {
    if (pref == AV_PREF_SHADOWS)
        AvShadowSetMode(value);
    else
        LogMsg(2, "AvPrefSet: preference %u unknown; ignored", pref);
}

// Uses the lookup that may return null, so an agent without a record does not gain one just to be
// reset. The copy shown by a view is not touched here.
void AvCharResetData(AgentId agent) {
    if (CCharData* data = CCharDataFind(agent))
        data->Reset();
}

// Common entry for the character functions. It yields null for 0, for ids above the limit and for
// agents without a character view; AvAgentGetDotColor relies on gadgets and items falling through.
CCharView* AvCharFind(AgentId agent) {
    return agent && agent <= AV_AGENT_LAST ? AvCharViewOf(agent) : nullptr;
}

uint32_t AvCharGetPlayerId(AgentId agent) {
    CCharView* view = AvCharFind(agent);
    return view ? view->m_playerId : 0;
}

uint32_t AvCharIsPlayer(AgentId agent) {
    return AvCharGetPlayerId(agent) ? 1 : 0;
}

uint32_t AvCharExists(AgentId agent) {
    // Without a view, the stored record must have a level for the agent to count. AvIsAgent below
    // is looser and accepts a record of any content.
    return AvCharFind(agent) || CCharDataHasLevel(agent) ? 1 : 0;
}

uint32_t AvIsAgent(AgentId agent) {
    return AvCharFind(agent) || CCharDataFind(agent) ? 1 : 0;
}

// The view's visible copy comes first and the stored record is the fallback. The two can differ
// for a while: several setters write the record at once but leave the visible copy to a queued
// effect. Both output pointers must be valid.
void AvCharGetProfessions(AgentId agent, uint8_t* primary, uint8_t* secondary) {
    if (CCharView* view = AvCharFind(agent)) {
        *primary = view->m_dataVisible.profession;
        *secondary = view->m_dataVisible.profession2;
        return;
    }
    *primary = CCharDataGetProfession(agent, 0);
    *secondary = CCharDataGetProfession(agent, 1);
}

uint8_t AvCharGetLevel(AgentId agent) {
    CCharView* view = AvCharFind(agent);
    // After AvCharSetLevel on a viewed agent this can still give the old level, since that
    // function changes the record and only queues the visible change.
    return view ? view->m_dataVisible.level : CCharDataGetLevel(agent);
}

uint8_t AvCharGetRelation(AgentId agent) {
    CCharView* view = AvCharFind(agent);
    // The relation is read from the view alone. There is no fallback to the record, so an agent
    // without a view reports CHAR_RELATION_NONE.
    return view ? view->m_relation : CHAR_RELATION_NONE;
}

uint32_t AvCharGetFlags(AgentId agent) {
    CCharView* view = AvCharFind(agent);
    // For a viewed agent this is the status on show, which may trail the one last stored by
    // AvCharChangeStatusFlags.
    return view ? view->m_dataVisible.status : CCharDataGetStatus(agent);
}

uint8_t AvCharGetTeamColor(AgentId agent) {
    CCharView* view = AvCharFind(agent);
    // Reads the record through the view, not the visible copy. Without a view the answer is 0 even
    // if a colour has been stored.
    return view ? view->m_charData->teamColor : 0;
}

uint8_t AvCharGetUiMark(AgentId agent) {
    CCharView* view = AvCharFind(agent);
    return view ? view->m_uiMark : 0;
}

// Hands the caller's pointer back, so the call can be used directly inside an expression. Without
// a view the colour is 0.
uint32_t* AvCharGetNameColor(uint32_t* color, AgentId agent, uint32_t variant) {
    CCharView* view = AvCharFind(agent);
    *color = view ? view->GetNameColor(variant != 0) : 0;
    return color;
}

namespace {

// Prefers the visible copy, so the numbers match what is on screen and not changes still waiting
// in the queue. `out` must not be null.
void GetStat(AgentId agent, uint32_t stat, AvCharStatInfo* out) {
    ASSERT_MSG(out, "stat");
    CCharView* view = AvCharFind(agent);
    if (!view) {
        CCharDataGetStat(agent, stat, out);
        return;
    }
    *out = CCharDataStatInfo(view->m_dataVisible, stat);
    // For a visibly dead character the reported value is replaced by 1, while the other fields
    // keep what CCharDataStatInfo filled in. The branch without a view returns earlier and gets no
    // such replacement here.
    if (view->m_dataVisible.TestStatus(CHAR_STATUS_DEAD))
        out->value = 1;
}

}  // namespace

void AvCharGetEnergyStat(AgentId agent, AvCharStatInfo* out) {
    GetStat(agent, AV_CHAR_STAT_ENERGY, out);
}

void AvCharGetHealthStat(AgentId agent, AvCharStatInfo* out) {
    GetStat(agent, AV_CHAR_STAT_HEALTH, out);
}

uint32_t AvCharHasClassFlag10(AgentId agent) {
    CCharView* view = AvCharFind(agent);
    return view && (view->ClassFlags() & CLASS_FLAG_10) ? 1 : 0;
}

void AvCharSetProfessions(AgentId agent, uint32_t primary, uint32_t secondary) {
    if (!ValidAgent(agent, "AvCharSetProfessions"))
        return;
    // CCharDataGet is used untested, unlike CCharDataFind, so it has to give a record even for an
    // agent that has no view yet. That is how data arriving before the view is kept.
    CCharData* data = CCharDataGet(agent);
    data->profession = uint8_t(primary);
    data->profession2 = uint8_t(secondary);
    // Written straight into the visible copy, not queued, so listeners of the message below read
    // the new professions from AvCharGetProfessions.
    if (CCharView* view = AvCharFind(agent)) {
        view->m_dataVisible.profession = data->profession;
        view->m_dataVisible.profession2 = data->profession2;
    }
    Post(UI_MSG_AGENT_PROFESSIONS, {agent, primary, secondary});
}

void AvCharSetLevel(AgentId agent, uint32_t level) {
    if (!ValidAgent(agent, "AvCharSetLevel"))
        return;
    CCharDataGet(agent)->level = uint8_t(level);
    // With a view the change waits in the effect queue and nothing is posted from here; without
    // one there is nothing to wait for, so the message goes out at once.
    if (CCharView* view = AvCharFind(agent))
        QueueEffectOn(view, CHAR_EFFECT_LEVEL, {level});
    else
        Post(UI_MSG_AGENT_LEVEL, {agent, level});
}

// Skips the queued effect, not the message: record and visible copy change together and
// UI_MSG_AGENT_LEVEL is posted whether or not there is a view.
void AvCharSetLevelQuiet(AgentId agent, uint32_t level) {
    if (!ValidAgent(agent, "AvCharSetLevelQuiet"))
        return;
    CCharDataGet(agent)->level = uint8_t(level);
    if (CCharView* view = AvCharFind(agent))
        view->m_dataVisible.level = uint8_t(level);
    Post(UI_MSG_AGENT_LEVEL, {agent, level});
}

uint32_t AvCharSetGuild(AgentId agent, uint32_t guild) {
    if (!ValidAgent(agent, "AvCharSetGuild"))
        return 0;
    CCharData* data = CCharDataGet(agent);
    // The return value tells "unchanged" from "stored". With guild 7 on record and a view present,
    // setting 7 returns 7, while setting 9 stores it and returns 0. Without a view the result is 0
    // in both cases, and an unchanged guild of 0 also gives 0.
    if (data->guild == uint16_t(guild) && AvCharFind(agent))
        return data->guild;
    data->guild = uint16_t(guild);
    return 0;
}

void AvCharNameChanged(AgentId agent) {
    if (CCharView* view = AvCharFind(agent))
        view->RefreshTag();
}

void AvCharSetGuildForce(AgentId agent, uint32_t guild) {
    // Acts only on agents with a view, and gives no hint whether the guild was already the same.
    if (AvCharFind(agent))
        CCharDataGet(agent)->guild = uint16_t(guild);
}

uint32_t AvCharSetTeamColor(AgentId agent, uint32_t color) {
    if (!ValidAgent(agent, "AvCharSetTeamColor"))
        return 0;
    CCharData* data = CCharDataGet(agent);
    // Same contract as AvCharSetGuild: the old colour comes back if nothing changed and a view
    // exists, otherwise the colour is stored and the result is 0.
    if (data->teamColor == uint8_t(color) && AvCharFind(agent))
        return data->teamColor;
    data->teamColor = uint8_t(color);
    return 0;
}

void AvCharSetSeat(AgentId agent, uint32_t seat) {
    if (!ValidAgent(agent, "AvCharSetSeat"))
        return;
    CCharDataGet(agent)->seat = uint8_t(seat);
    if (CCharView* view = AvCharFind(agent))
        view->m_dataVisible.seat = uint8_t(seat);
}

// Sets the state outright, with no comparison to the old one. AvCharChangeStatusFlags is the
// counterpart that works from the difference.
void AvCharSetStatusFlags(AgentId agent, uint32_t flags) {
    if (!ValidAgent(agent, "AvCharSetStatusFlags"))
        return;
    CCharData* data = CCharDataGet(agent);
    data->status = flags;
    // Runs whenever the dead bit is in the new flags, even if the record was already dead.
    if (flags & CHAR_STATUS_DEAD)
        ZeroSecondValues(data);
    CCharView* view = AvCharFind(agent);
    if (!view) {
        // The words are agent, new state and mask of changed bits. As no comparison is made, the
        // full reported mask is given as changed.
        Post(UI_MSG_AGENT_EFFECTS_CHANGED, {agent, flags & AV_CHAR_STATUS_REPORTED, AV_CHAR_STATUS_REPORTED});
        return;
    }
    QueueEffectOn(view, CHAR_EFFECT_STATUS_NOW, {flags});
    bool dead = (flags & CHAR_STATUS_DEAD) != 0;
    // The shown-dead bit and the ground alignment are set here directly, in step with the flags,
    // and do not wait for the queued effect. A call without the dead bit undoes both.
    view->m_viewFlags = dead ? view->m_viewFlags | CHAR_VIEW_SHOWN_DEAD : view->m_viewFlags & ~CHAR_VIEW_SHOWN_DEAD;
    view->SetGroundAlign(dead);
}

void AvCharChangeStatusFlags(AgentId agent, uint32_t flags) {
    if (!ValidAgent(agent, "AvCharChangeStatusFlags"))
        return;
    CCharData* data = CCharDataGet(agent);
    // The old flags must be saved before the overwrite, since both the death test and the changed
    // mask need them.
    uint32_t old = data->status;
    data->status = flags;
    // Second values are cleared only on the step from alive to dead, so repeated updates on a dead
    // character leave them alone.
    if ((flags & CHAR_STATUS_DEAD) && !(old & CHAR_STATUS_DEAD))
        ZeroSecondValues(data);
    if (CCharView* view = AvCharFind(agent)) {
        QueueEffectOn(view, CHAR_EFFECT_STATUS, {flags});
        return;
    }
    // The exclusive or keeps the bits that differ. If all bits involved are reported ones, old 0x5
    // and new 0x6 give 0x3: two bits flipped, and the third, set in both, is left out. When the
    // result is 0 no message is sent.
    uint32_t changed = (old ^ flags) & AV_CHAR_STATUS_REPORTED;
    if (changed)
        Post(UI_MSG_AGENT_EFFECTS_CHANGED, {agent, flags & AV_CHAR_STATUS_REPORTED, changed});
}

void AvCharSetStatValue2(AgentId agent, uint32_t stat, float value) {
    if (!ValidAgent(agent, "AvCharSetStatValue2") || !ValidStat(stat, "AvCharSetStatValue2") ||
        !ValidNumbers({value}, "AvCharSetStatValue2"))
        return;
    // Goes to the record and the visible copy at once, without an effect, so there is no delay
    // between the two.
    CCharDataGet(agent)->stat[stat].value2 = value;
    if (CCharView* view = AvCharFind(agent))
        view->m_dataVisible.stat[stat].value2 = value;
}

void AvCharSetStatMax(AgentId agent, uint32_t stat, uint32_t max) {
    if (!ValidAgent(agent, "AvCharSetStatMax") || !ValidStat(stat, "AvCharSetStatMax"))
        return;
    CCharData* data = CCharDataGet(agent);
    CCharView* view = AvCharFind(agent);
    // With no view there is nothing to keep in step, so the maximum is stored plainly and the
    // outpost rule and the effect below are skipped.
    if (!view) {
        data->stat[stat].max = max;
        return;
    }
    // A dead character's record gets the bare maximum; a living one goes through SetMax.
    if (data->TestStatus(CHAR_STATUS_DEAD))
        data->stat[stat].max = max;
    else
        data->stat[stat].SetMax(max);
    // On an outpost map value2 is put at 1 after the maximum, whatever SetMax left there.
    if (AvMapGetKind() == MISSION_MAP_OUTPOST)
        data->stat[stat].value2 = 1;
    // A visible maximum of 0 means none has been shown yet. It is filled in immediately so that
    // the view has one before the queued effect plays; a later change waits for its effect.
    if (!view->m_dataVisible.stat[stat].max)
        view->m_dataVisible.stat[stat].max = max;
    QueueEffectOn(view, CHAR_EFFECT_STAT_MAX, {stat, max});
}

void AvCharSetStatRate2(AgentId agent, uint32_t stat, float rate) {
    if (!ValidAgent(agent, "AvCharSetStatRate2") || !ValidStat(stat, "AvCharSetStatRate2") ||
        !ValidNumbers({rate}, "AvCharSetStatRate2"))
        return;
    CCharDataGet(agent)->stat[stat].rate2 = rate;
    // Effect arguments are 32-bit words, so floats pass through ArgWord and must be read back as
    // floats by the code playing the effect.
    QueueEffectOf(agent, CHAR_EFFECT_STAT_RATE2, {stat, ArgWord(rate)});
}

void AvCharSetStatValueRate(AgentId agent, uint32_t stat, float value, float rate) {
    if (!ValidAgent(agent, "AvCharSetStatValueRate") || !ValidStat(stat, "AvCharSetStatValueRate") ||
        !ValidNumbers({value, rate}, "AvCharSetStatValueRate"))
        return;
    // Touches value and rate only; value2 and rate2 of the same stat have their own setters.
    CharStat& pending = CCharDataGet(agent)->stat[stat];
    pending.value = value;
    pending.rate = rate;
    QueueEffectOf(agent, CHAR_EFFECT_STAT_VALUE, {stat, ArgWord(value), ArgWord(rate)});
}

void AvCharSetEnergy(AgentId agent, uint32_t stat, float value) {
    if (!ValidAgent(agent, "AvCharSetEnergy") || !ValidNumbers({value}, "AvCharSetEnergy"))
        return;
    if (stat != AV_CHAR_STAT_ENERGY) {
        LogMsg(2, "AvCharSetEnergy: stat %u is not the energy; dropped", stat);
        return;
    }
    // Despite the name, the value is added to the stored energy and does not replace it, and the
    // effect likewise carries the difference. Callers must pass a change, not a total.
    CCharDataGet(agent)->stat[AV_CHAR_STAT_ENERGY].Add(value);
    QueueEffectOf(agent, CHAR_EFFECT_ENERGY_DELTA, {stat, ArgWord(value)});
}

void AvCharApplyDamage(AgentId agent, AgentId source, float amount, uint32_t skill, uint32_t flags) {
    if (!ValidAgent(agent, "AvCharApplyDamage") || !ValidNumbers({amount}, "AvCharApplyDamage"))
        return;
    // Damage is a negative amount or zero. A positive one is accepted only with
    // CHAR_DAMAGE_NO_CHANGE, when no health is altered.
    if (amount > 0 && !(flags & CHAR_DAMAGE_NO_CHANGE)) {
        LogMsg(2, "AvCharApplyDamage: damage %g heals; dropped", double(amount));
        return;
    }
    // Stays 0 under CHAR_DAMAGE_NO_CHANGE: the effect is still queued with the asked amount, but
    // the record is not touched. Otherwise amount and delta can differ, because ApplyDelta clamps.
    float delta = 0;
    if (!(flags & CHAR_DAMAGE_NO_CHANGE))
        delta = ApplyDelta(&CCharDataGet(agent)->stat[AV_CHAR_STAT_HEALTH], amount);
    QueueEffectOf(agent, CHAR_EFFECT_DAMAGE, {source, ArgWord(amount), ArgWord(delta), skill, flags});
}

void AvCharApplyStatDelta(AgentId agent, AgentId source, uint32_t stat, float amount, uint32_t skill,
                          uint32_t flags) {
    if (!ValidAgent(agent, "AvCharApplyStatDelta") || !ValidStat(stat, "AvCharApplyStatDelta") ||
        !ValidNumbers({amount}, "AvCharApplyStatDelta"))
        return;
    CharStat* pending = &CCharDataGet(agent)->stat[stat];
    // No effect can be queued without a view, so the record is brought up to date here and the
    // flag is honoured on the spot.
    if (!AvCharFind(agent)) {
        if (!(flags & CHAR_STAT_CHANGE_NO_DELTA))
            ApplyDelta(pending, amount);
        return;
    }
    float delta = ApplyDelta(pending, amount);
    QueueEffectOf(agent, CHAR_EFFECT_STAT_CHANGE, {source, stat, ArgWord(amount), ArgWord(delta), skill, flags});
}

// From here to AvCharUnequip each function queues at most one action. What tells them apart is the
// kind, which also decides what becomes of the open action, and the order of the argument words.
void AvCharHoldRelease(AgentId agent) {
    Queue(agent, KIND_HOLD_RELEASE);
}

void AvCharHoldEnd(AgentId agent) {
    Queue(agent, KIND_HOLD_END);
}

void AvCharInterrupt(AgentId agent) {
    Queue(agent, KIND_INTERRUPT);
}

void AvCharAttack(AgentId agent, AgentId target, uint32_t variant) {
    // C++ evaluates the arguments before Queue can find that there is no view. Without this test
    // AvCharTakeNextActionFlag would be called for an attack that is never queued.
    if (AvCharFind(agent))
        Queue(agent, KIND_ATTACK, {target, 0, variant, AvCharTakeNextActionFlag()});
}

void AvCharEmote(AgentId agent, uint32_t sequence, uint32_t variant, uint32_t flags) {
    // The flags go before the variant in the action, the reverse of the parameter order.
    Queue(agent, KIND_EMOTE, {sequence, flags, variant});
}

void AvCharPlayBodySequence(AgentId agent, uint32_t a, uint32_t b) {
    Queue(agent, KIND_BODY_SEQUENCE, {a, b});
}

void AvCharPlayHitSequence(AgentId agent, uint32_t sequence, uint32_t amount) {
    Queue(agent, KIND_HIT_SEQUENCE, {sequence, amount});
}

void AvCharPlayStepSequence(AgentId agent, uint32_t sequence, uint32_t step) {
    Queue(agent, KIND_STEP_SEQUENCE, {sequence, step});
}

void AvCharEquip(AgentId agent, uint32_t slot, uint32_t item) {
    // Checked before the view is looked up, so a bad slot is logged for any agent, shown or not.
    if (slot >= CHAR_EQUIP_SLOTS) {
        LogMsg(2, "AvCharEquip: slot %u out of range; dropped", slot);
        return;
    }
    Queue(agent, KIND_EQUIP, {slot, item});
}

void AvCharFireProjectile(AgentId agent, const AgentPoint& position, float flightTime, uint32_t effect,
                          AgentId target) {
    if (!ValidNumbers({position.position.x, position.position.y, flightTime}, "AvCharFireProjectile"))
        return;
    // Uses six argument words, with the point split into x, y and plane. The kind opens the
    // action, so effects queued next can attach to this shot.
    Queue(agent, KIND_PROJECTILE,
          {target, ArgWord(flightTime), effect, ArgWord(position.position.x), ArgWord(position.position.y),
           position.plane});
}

void AvCharWaitKey(AgentId agent, uint32_t key, uint32_t value) {
    Queue(agent, KIND_WAIT_KEY, {key, value});
}

void AvCharPickUp(AgentId agent, AgentId item) {
    Queue(agent, KIND_PICK_UP, {item});
}

void AvCharAddGeometry(AgentId agent) {
    Queue(agent, KIND_ADD_GEOMETRY);
}

void AvCharHoldReleaseNotify(AgentId agent) {
    Queue(agent, KIND_HOLD_RELEASE_NOTIFY);
}

void AvCharHoldEnd2(AgentId agent) {
    Queue(agent, KIND_HOLD_END2);
}

void AvCharCancel(AgentId agent) {
    Queue(agent, KIND_CANCEL);
}

void AvCharSkill(AgentId agent, AgentId target, uint32_t skill) {
    // Looks for the view first for the same reason as AvCharAttack: the flag must not be taken
    // when no action follows.
    if (AvCharFind(agent))
        Queue(agent, KIND_SKILL, {target, 0, skill, AvCharTakeNextActionFlag()});
}

void AvCharHoldHitNotify(AgentId agent) {
    Queue(agent, KIND_HOLD_HIT_NOTIFY);
}

void AvCharStop(AgentId agent) {
    // Leaves the recorded open action as it was, as AvCharInterrupt and AvCharCancel do.
    Queue(agent, KIND_STOP);
}

void AvCharSkillDuration(AgentId agent, float duration) {
    if (ValidNumbers({duration}, "AvCharSkillDuration"))
        Queue(agent, KIND_SKILL_DURATION, {ArgWord(duration)});
}

void AvCharSkillActivate(AgentId agent, AgentId target, uint32_t skill) {
    // Takes no next-action flag, unlike AvCharSkill, and therefore needs no view test of its own.
    Queue(agent, KIND_SKILL_ACTIVATE, {target, skill});
}

void AvCharUnequip(AgentId agent, uint32_t slot) {
    if (slot >= CHAR_EQUIP_SLOTS) {
        LogMsg(2, "AvCharUnequip: slot %u out of range; dropped", slot);
        return;
    }
    Queue(agent, KIND_UNEQUIP, {slot});
}

void AvCharSetAura(AgentId agent, uint32_t aura, uint32_t on) {
    // The aura number is checked for any agent, while an agent without a view is passed over
    // silently further down.
    if (aura >= CONST_AURAS) {
        LogMsg(2, "AvCharSetAura: aura %u out of range; dropped", aura);
        return;
    }
    QueueEffectOf(agent, CHAR_EFFECT_AURA, {aura, on});
}

void AvCharShake(AgentId agent) {
    QueueEffectOf(agent, CHAR_EFFECT_SHAKE);
}

void AvCharSetUiMark(AgentId agent, uint32_t mark) {
    CCharView* view = AvCharFind(agent);
    if (!view)
        return;
    EffectChar* queued = nullptr;
    // Searches from the newest effect backwards and stops at the first mark found, so the latest
    // waiting mark is the one handled below.
    for (EffectChar* effect = view->m_effectQueue.Tail(); effect && !queued; effect = view->m_effectQueue.Prev(effect)) {
        if (effect->code == CHAR_EFFECT_UI_MARK)
            queued = effect;
    }
    if (mark) {
        // A mark still waiting is played now, before the new one is queued, so the older one
        // cannot come up after it.
        if (queued)
            view->PlayEffect(queued);
        QueueEffectOn(view, CHAR_EFFECT_UI_MARK, {mark});
        return;
    }
    // Clearing must also cancel a waiting mark. If mark 3 were left in the queue, it would play
    // later and bring back a mark that had just been taken away.
    if (queued) {
        // The effect hangs in two lists; both links have to be cut before it is freed, or a list
        // would keep pointing at released memory.
        queued->queueLink.Unlink();
        queued->effectLink.Unlink();
        EffectCharFree(queued);
    }
    // Clearing bypasses the queue: the view's mark is reset and the message with 0 is sent at
    // once, even if no mark was set.
    view->m_uiMark = 0;
    Post(UI_MSG_AGENT_UI_MARK, {agent, 0});
}

void AvCharFloatValue(AgentId agent, uint32_t value) {
    QueueEffectOf(agent, CHAR_EFFECT_FLOAT_VALUE, {value});
}

void AvCharFloatKindValue(AgentId agent, uint32_t kind, uint32_t value) {
    QueueEffectOf(agent, CHAR_EFFECT_FLOAT_KIND_VALUE, {kind, value});
}

void AvCharHitResult(AgentId agent, AgentId target, uint32_t result) {
    QueueEffectOf(agent, CHAR_EFFECT_HIT_RESULT, {target, result});
}

void AvCharSetRelation(AgentId agent, uint32_t relation) {
    // Only queues the change. AvCharGetRelation reads the view's own field, which this function
    // does not write.
    QueueEffectOf(agent, CHAR_EFFECT_RELATION, {relation});
}

void AvCharPlayEffect(AgentId agent, AgentId aimedAt, uint32_t effect) {
    QueueEffectOf(agent, CHAR_EFFECT_AT_AGENT, {aimedAt, effect});
}

void AvCharFloatNumber(AgentId agent, uint32_t a, uint32_t number) {
    QueueEffectOf(agent, CHAR_EFFECT_FLOAT_NUMBER, {a, number});
}

void AvCharCastTime(AgentId agent, float seconds) {
    if (ValidNumbers({seconds}, "AvCharCastTime"))
        QueueEffectOf(agent, CHAR_EFFECT_CAST_TIME, {ArgWord(seconds)});
}

void AvPlayEffectAtPoint(const AgentPoint& point, uint32_t value, uint32_t effect, uint32_t scale, uint32_t mode) {
    // An effect at a point belongs to no agent, so the preview character's view carries it.
    // Without a preview view nothing is played.
    CCharView* preview = AvCharPreview();
    if (!preview || !ValidNumbers({point.position.x, point.position.y}, "AvPlayEffectAtPoint"))
        return;
    // The mode becomes the ghost's flags, where the body's middle and the water's surface exclude
    // each other.
    if ((mode & GHOST_FLAG_CENTER_ON_BODY) && (mode & GHOST_FLAG_WATER_EFFECT)) {
        LogMsg(2, "AvPlayEffectAtPoint: mode 0x%x asks for two places; dropped", mode);
        return;
    }
    // Bits 0 to 15 hold the plane, 16 to 23 the scale and 24 to 31 the mode. Plane 2, scale 300
    // and mode 1 give 0x01FF0002, the scale having been held at 255.
    uint32_t packed = (point.plane & 0xFFFF) | (scale < EFFECT_SCALE_MAX ? scale : EFFECT_SCALE_MAX) << 16 |
                      (mode & 0xFF) << 24;
    EffectChar* queued = QueueEffectOn(preview, CHAR_EFFECT_AT_POINT,
                                       {value, effect, ArgWord(point.position.x), ArgWord(point.position.y), packed});
    // With no action to wait for, the effect is played straight away; one that was attached to an
    // action stays queued with it.
    if (!queued->action)
        preview->PlayEffect(queued);
}

void AvCharPlayVoice(AgentId agent, uint32_t fileId, uint32_t flags) {
    CCharView* view = AvCharFind(agent);
    if (!view)
        return;
    if (!fileId) {
        LogMsg(2, "AvCharPlayVoice: no sound file; dropped");
        return;
    }
    view->PlayVoice(fileId, flags);
}

void AvCharStartLipSync(AgentId agent, HSound sound) {
    if (CCharView* view = AvCharFind(agent))
        view->StartLipSync(sound);
}

void AvCharStopLipSync(AgentId agent) {
    if (CCharView* view = AvCharFind(agent))
        view->StopLipSync();
}

void AvCharSetAttackTiming(AgentId agent, float interval, float modifier) {
    CCharView* view = AvCharFind(agent);
    if (!view || !ValidNumbers({interval, modifier}, "AvCharSetAttackTiming"))
        return;
    // Both numbers must be above zero, and both are tested before either is stored, so the view
    // never gets half of a new timing from this call.
    if (!(interval > 0) || !(modifier > 0)) {
        LogMsg(2, "AvCharSetAttackTiming: interval %g or modifier %g not positive; dropped", double(interval),
               double(modifier));
        return;
    }
    view->m_attackInterval = interval;
    view->m_attackModifier = modifier;
}

void AvCharSetTint(AgentId agent, uint32_t enabled) {
    CCharView* view = AvCharFind(agent);
    // The flag means "off", so it is negated to compare with `enabled`. Equal means nothing to do;
    // past this line the two are known to differ, which is why a plain toggle is enough. With
    // enabled 1 and the bit set, the toggle clears it.
    if (!view || bool(enabled) == !(view->m_viewFlags & CHAR_VIEW_TINT_OFF))
        return;
    view->m_viewFlags ^= CHAR_VIEW_TINT_OFF;
    view->RefreshTint();
}

void AvCharGetPortraitModel(AgentId agent, HModel* model, HComposite* composite) {
    *model = nullptr;
    *composite = nullptr;
    // Both outputs are already null here, so an agent without a view leaves the caller with nulls,
    // not stale handles.
    if (CCharView* view = AvCharFind(agent))
        view->MakePortraitModel(model, composite);
}

uint32_t AvCharRebuildModel(AgentId agent) {
    CCharView* view = AvCharFind(agent);
    if (!view)
        return 0;
    view->RebuildModel();
    // Reports that a view was found and told to rebuild; it says nothing about how the rebuild
    // went.
    return 1;
}

void AvCharTransform(AgentId agent, uint32_t modelId) {
    if (CCharView* view = AvCharFind(agent))
        view->Transform(modelId);
}

void AvCharUntransform(AgentId agent) {
    if (CCharView* view = AvCharFind(agent))
        view->Untransform();
}

uint32_t AvCharSetGlow(AgentId agent, uint32_t glowId) {
    CCharView* view = AvCharFind(agent);
    return view && view->SetGlow(glowId) ? 1 : 0;
}

void AvCharSetQuestMarker(AgentId agent, uint32_t markerId) {
    if (CCharView* view = AvCharFind(agent))
        view->SetQuestMarker(markerId);
}

void AvCharClearQuestMarker(AgentId agent) {
    if (CCharView* view = AvCharFind(agent))
        view->ClearQuestMarker();
}

void AvAgentSetAlpha(AgentId agent, uint32_t alpha) {
    // Works for views of any kind, hence the manager's lookup and not AvCharFind. The alpha is cut
    // to its low byte.
    if (CAgentView* view = agent && agent <= AV_AGENT_LAST ? ManagerFindAgent(agent) : nullptr)
        view->SetAlpha(uint8_t(alpha));
}

void AvCharRefreshPartyMember(AgentId agent) {
    CCharView* view = AvCharFind(agent);
    if (view && AvMapGetKind() != MISSION_MAP_OUTPOST)
        view->RefreshPartyMember();
}

void AvCharRefreshAllPartyMembers() {
    if (AvMapGetKind() == MISSION_MAP_OUTPOST)
        return;
    TArray<AgentId> agents;
    // Ids are collected, not view pointers, and each is looked up afresh in the loop. A view that
    // disappears during an earlier refresh is therefore skipped.
    ManagerEnumAgents(AV_KIND_CHAR, &agents);
    for (AgentId agent : agents)
        AvCharRefreshPartyMember(agent);
}

void AvEnumAgents(uint32_t mask, TArray<AgentId>* agents) {
    ManagerEnumAgents(mask, agents);
}

void AvEnumAgentsInRect(const float rect[4], uint32_t mask, TArray<AgentId>* agents) {
    ManagerEnumAgentsInRect(rect, mask, agents);
}

AgentId AvPickAgent(uint32_t mask, float x, float y) {
    CAgentView* view = ManagerPickAgent(mask, x, y);
    return view ? view->m_agentId : 0;
}

uint32_t AvAgentGetKind(AgentId agent) {
    CAgentView* view = agent && agent <= AV_AGENT_LAST ? ManagerFindAgent(agent) : nullptr;
    // Kind 0 stands for "no view"; AvAgentGetDotColor depends on this to separate unknown agents
    // from gadgets and items.
    return view ? view->m_kind : 0;
}

uint32_t* AvAgentGetDotColor(uint32_t* color, AgentId agent, uint32_t variant) {
    // Agent 0 is a caller's mistake here, whereas AvCharGetNameColor just answers 0 for it.
    ASSERT_MSG(agent, "agent");
    if (CCharView* view = AvCharFind(agent)) {
        *color = view->GetNameColor(variant != 0);
        return color;
    }
    // Gadgets and items have no side to be coloured by.
    *color = AvAgentGetKind(agent) ? AV_DOT_COLOR_NEUTRAL : 0;
    return color;
}

void AvAgentGetPosition(Vec3* position, AgentId agent) {
    // An agent without a view yields the origin, which a real position could equal; AvAgentGetKind
    // tells whether there is a view.
    CAgentView* view = agent && agent <= AV_AGENT_LAST ? ManagerFindAgent(agent) : nullptr;
    *position = view ? view->m_position : Vec3{0, 0, 0};
}

void AvAgentGetMotion(Vec3* motion, AgentId agent) {
    CAgentView* view = agent && agent <= AV_AGENT_LAST ? ManagerFindAgent(agent) : nullptr;
    *motion = Vec3{0, 0, 0};
    // The output was zeroed beforehand, so an agent without a view counts as standing still.
    if (view)
        view->GetMotion(motion);
}

void AvAgentGetFacing(Vec2* facing, AgentId agent) {
    CAgentView* view = agent && agent <= AV_AGENT_LAST ? ManagerFindAgent(agent) : nullptr;
    *facing = view ? view->m_facing : Vec2{0, 0};
}

float AvAgentGetHeight(AgentId agent) {
    CAgentView* view = agent && agent <= AV_AGENT_LAST ? ManagerFindAgent(agent) : nullptr;
    return view ? view->BodyHeight() : 0;
}

AgentId AvGetControlledAgent() {
    return ManagerGetControlledAgent();
}

void AvSetControlledAgent(AgentId agent) {
    // The manager is told first, so a receiver of the message that calls AvGetControlledAgent does
    // not read the previous agent.
    ManagerSetControlledAgent(agent);
    Post(UI_MSG_CONTROLLED_AGENT_CHANGED, {agent});
}

void AvFocusMarker(uint32_t marker) {
    // If the manager refuses the marker, no data is fetched and no message is sent.
    if (!ManagerFocusMarker(marker))
        return;
    CharCliMarkerData record;
    CharCliMarkerGetData(marker, &record);
    uint32_t x, y;
    // The message carries 32-bit words, so the coordinates travel as raw bits and the receiver has
    // to copy them back the same way. A float of 1.0 goes out as 0x3F800000, not as 1.
    std::memcpy(&x, &record.x, sizeof(x));
    std::memcpy(&y, &record.y, sizeof(y));
    Post(UI_MSG_AGENT_INIT_REPORTING, {marker, x, y, record.plane, record.fourth});
}

uint32_t AvGetFocusMarker() {
    return IAvManager().focusMarker;
}

const uint16_t* AvGetTrailGrid(uint32_t* width, uint32_t* height) {
    // Starts as null, so that is what the caller gets if the grid call leaves it unset. The result
    // points at the grid's cells and is not for the caller to free.
    const uint16_t* cells = nullptr;
    FootprintGetVisitGrid(width, height, &cells);
    return cells;
}

uint32_t AvViewMatches(AgentId agent, uint32_t mask) {
    CAgentView* view = agent && agent <= AV_AGENT_LAST ? ManagerFindAgent(agent) : nullptr;
    // MatchKind wants somewhere to write a bias; the yes-or-no answer has no use for it, so it is
    // discarded.
    float bias = 0;
    return view && view->MatchKind(mask, &bias) ? 1 : 0;
}

uint32_t AvValidate(AgentId agent) {
    // Both sides must know the agent: there has to be a view, and AgentValidate has to agree. The
    // range test comes first, so neither is asked about an id outside the limit.
    return agent && agent <= AV_AGENT_LAST && ManagerFindAgent(agent) && AgentValidate(agent) ? 1 : 0;
}

void AvSetAlwaysTagMask(uint32_t mask) {
    ManagerSetAlwaysTagMask(mask);
}

void AvSetNearTagMask(uint32_t mask) {
    ManagerSetNearTagMask(mask);
}

void AvSuspend() {
    ManagerSuspend();
}

void AvResume() {
    ManagerResume();
}

void AvSetSkillNoticeMode(uint32_t value) {
    ManagerSetSkillNoticeMode(value);
}
