// The agent view API: how the character, item, mission and cinematic clients and the interface
// reach the agent views. Operations take the agent first and look its view up; without a view
// each does what its comment says. Values from the game server are checked here: an agent id
// outside 1..65535, a stat other than 0 and 1, a non-finite number or a zero attack timing is
// logged and dropped.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "client/agent/agent.h"
#include "client/agentview/avchardata.h"
#include "client/composite/composite.h"
#include "engine/model/model.h"
#include "sound/sound.h"

class CCharView;

// UI messages posted here.
const uint32_t UI_MSG_AGENT_CHAR_CREATED = 0x10000007;
const uint32_t UI_MSG_AGENT_CHAR_DESTROYED = 0x10000008;
const uint32_t UI_MSG_CONTROLLED_AGENT_CHANGED = 0x10000022;
const uint32_t UI_MSG_AGENT_INIT_REPORTING = 0x1000006F;  // {marker, x, y, plane, fourth word}

// --- Character views: creation and removal ---

// Creates the character view of `agent` (a view already there is removed first) and posts
// UI_MSG_AGENT_CHAR_CREATED.
void AvCharCreate(AgentId agent, uint32_t charId);
void AvCharCreatePlayer(AgentId agent, uint32_t charId, uint32_t playerId);
// Removes the view; posts UI_MSG_AGENT_CHAR_DESTROYED in any case.
void AvCharDestroy(AgentId agent);
// The pending data of `agent` back to its defaults.
void AvCharResetData(AgentId agent);
// The character view of `agent`, or null.
CCharView* AvCharFind(AgentId agent);

// --- Character views: queries (the pending data's answer without a view) ---

uint32_t AvCharGetPlayerId(AgentId agent);  // 0 without a view
uint32_t AvCharIsPlayer(AgentId agent);     // 0 without a view
uint32_t AvCharExists(AgentId agent);       // without a view: whether the level is known
// 1 when the agent has status records: a character view or a stored record.
uint32_t AvIsAgent(AgentId agent);
void AvCharGetProfessions(AgentId agent, uint8_t* primary, uint8_t* secondary);
uint8_t AvCharGetLevel(AgentId agent);       // AV_CHAR_LEVEL_UNKNOWN when nothing is known
uint8_t AvCharGetRelation(AgentId agent);    // 7 without a view
uint32_t AvCharGetFlags(AgentId agent);      // the status word
uint8_t AvCharGetTeamColor(AgentId agent);   // 0 without a view
uint8_t AvCharGetUiMark(AgentId agent);      // 0 without a view
// Writes the name colour (0 without a view) and returns `color`.
uint32_t* AvCharGetNameColor(uint32_t* color, AgentId agent, uint32_t variant);
void AvCharGetEnergyStat(AgentId agent, AvCharStatInfo* out);
void AvCharGetHealthStat(AgentId agent, AvCharStatInfo* out);
uint32_t AvCharHasClassFlag10(AgentId agent);

// --- Character views: data (written to the pending data also without a view) ---

void AvCharSetProfessions(AgentId agent, uint32_t primary, uint32_t secondary);
void AvCharSetLevel(AgentId agent, uint32_t level);
void AvCharSetLevelQuiet(AgentId agent, uint32_t level);
// 0, or the old value when unchanged.
uint32_t AvCharSetGuild(AgentId agent, uint32_t guild);
// The agent's name arrived or changed: its tagged view reports its tag again, so that a plate the
// empty name held back appears and a shown one reads the new name.
void AvCharNameChanged(AgentId agent);
void AvCharSetGuildForce(AgentId agent, uint32_t guild);
uint32_t AvCharSetTeamColor(AgentId agent, uint32_t color);
void AvCharSetSeat(AgentId agent, uint32_t seat);
void AvCharSetStatusFlags(AgentId agent, uint32_t flags);
void AvCharChangeStatusFlags(AgentId agent, uint32_t flags);
void AvCharSetStatValue2(AgentId agent, uint32_t stat, float value);
void AvCharSetStatMax(AgentId agent, uint32_t stat, uint32_t max);
void AvCharSetStatRate2(AgentId agent, uint32_t stat, float rate);
void AvCharSetStatValueRate(AgentId agent, uint32_t stat, float value, float rate);
void AvCharSetEnergy(AgentId agent, uint32_t stat, float value);
void AvCharApplyDamage(AgentId agent, AgentId source, float amount, uint32_t skill, uint32_t flags);
void AvCharApplyStatDelta(AgentId agent, AgentId source, uint32_t stat, float amount, uint32_t skill, uint32_t flags);

// --- Character views: queued actions and effects (nothing without a view) ---

void AvCharHoldRelease(AgentId agent);
void AvCharHoldEnd(AgentId agent);
void AvCharInterrupt(AgentId agent);
void AvCharAttack(AgentId agent, AgentId target, uint32_t variant);
void AvCharEmote(AgentId agent, uint32_t sequence, uint32_t variant, uint32_t flags);
void AvCharPlayBodySequence(AgentId agent, uint32_t a, uint32_t b);
void AvCharPlayHitSequence(AgentId agent, uint32_t sequence, uint32_t amount);
void AvCharPlayStepSequence(AgentId agent, uint32_t sequence, uint32_t step);
// Puts `item` on, or takes off, the view's equipment slot `slot` (0 to 8; the hands are 0 and 1).
void AvCharEquip(AgentId agent, uint32_t slot, uint32_t item);
void AvCharFireProjectile(AgentId agent, const AgentPoint& position, float flightTime, uint32_t effect,
                          AgentId target);
void AvCharWaitKey(AgentId agent, uint32_t key, uint32_t value);
void AvCharPickUp(AgentId agent, AgentId item);
void AvCharAddGeometry(AgentId agent);
void AvCharHoldReleaseNotify(AgentId agent);
void AvCharHoldEnd2(AgentId agent);
void AvCharCancel(AgentId agent);
void AvCharSkill(AgentId agent, AgentId target, uint32_t skill);
void AvCharHoldHitNotify(AgentId agent);
void AvCharStop(AgentId agent);
void AvCharSkillDuration(AgentId agent, float duration);
void AvCharSkillActivate(AgentId agent, AgentId target, uint32_t skill);
void AvCharUnequip(AgentId agent, uint32_t slot);
void AvCharSetAura(AgentId agent, uint32_t aura, uint32_t on);
void AvCharShake(AgentId agent);
void AvCharSetUiMark(AgentId agent, uint32_t mark);
void AvCharFloatValue(AgentId agent, uint32_t value);
void AvCharFloatKindValue(AgentId agent, uint32_t kind, uint32_t value);
void AvCharHitResult(AgentId agent, AgentId target, uint32_t result);
void AvCharSetRelation(AgentId agent, uint32_t relation);
void AvCharPlayEffect(AgentId agent, AgentId aimedAt, uint32_t effect);
void AvCharFloatNumber(AgentId agent, uint32_t a, uint32_t number);
void AvCharCastTime(AgentId agent, float seconds);
void AvPlayEffectAtPoint(const AgentPoint& point, uint32_t value, uint32_t effect, uint32_t scale, uint32_t mode);
// When nothing is queued on any view, calls `fn` now; else once everything queued before it
// has been shown.
void AvCharDefer(void (*fn)());

// --- Character views: presentation ---

void AvCharSetAttackTiming(AgentId agent, float interval, float modifier);
// Speaks sound file `fileId` (non-zero) with the sound flags `flags`, unless the character's last
// voice still plays.
void AvCharPlayVoice(AgentId agent, uint32_t fileId, uint32_t flags);
// The character's mouth follows `sound`, which the view keeps a handle of, until the sound ends or
// AvCharStopLipSync stops both; nothing without a view.
void AvCharStartLipSync(AgentId agent, HSound sound);
void AvCharStopLipSync(AgentId agent);
void AvCharSetTint(AgentId agent, uint32_t enabled);
// A copy of the character's model for a UI portrait and its composite, which the caller closes;
// both null without a view.
void AvCharGetPortraitModel(AgentId agent, HModel* model, HComposite* composite);
// Rebuilds the character's model keeping what it wears: 1, or 0 without a view.
uint32_t AvCharRebuildModel(AgentId agent);
// Shows the character as the creature of class `modelId`, holding its items, until
// AvCharUntransform gives it its own model back; nothing without a view.
void AvCharTransform(AgentId agent, uint32_t modelId);
void AvCharUntransform(AgentId agent);
// 1 when the glow was set, 0 without a view or for an unknown glow.
uint32_t AvCharSetGlow(AgentId agent, uint32_t glowId);
void AvCharSetQuestMarker(AgentId agent, uint32_t markerId);
void AvCharClearQuestMarker(AgentId agent);
void AvAgentSetAlpha(AgentId agent, uint32_t alpha);
void AvCharRefreshPartyMember(AgentId agent);
void AvCharRefreshAllPartyMembers();

// --- Cut-scenes (nothing without a character view) ---

// Plays a variant (0: random) of sequence `key` as the scripted animation, looping or once, unless
// a more important animation runs or the model lacks the key; whether it plays.
bool AvCharPlayScriptedAnimation(AgentId agent, uint32_t key, uint32_t looping, uint32_t variant);
// Ends a looping scripted animation with the stand animation.
void AvCharEndScriptedAnimation(AgentId agent);
// Sequences of the model's own, beside its animation: played once or looping, stopped, and set to
// a phase.
void AvCharSeqPlay(AgentId agent, uint32_t key, uint32_t loop);
void AvCharSeqStop(AgentId agent, uint32_t key);
void AvCharSeqSetPhase(AgentId agent, uint32_t key, float phase);
// With `unequip` puts both hands' items away, else takes up the items the character client holds
// for them.
void AvCharRestoreEquipment(AgentId agent, uint32_t unequip);
// Fades the character to `alpha` (0..1) over `milliseconds` (0: at once): 1, or 0 without a view
// or for an alpha that is not a number.
uint32_t AvCharFadeTo(AgentId agent, float alpha, uint32_t milliseconds);
// The views' cut-scene mode: suspended, with the cut-scene's shadows; its end returns every
// character to its stand animation and held items and the shadows to their mode before the
// begin. A begin during a cut-scene and an end outside one are logged and ignored.
void AvBeginCinematic();
void AvEndCinematic();
uint32_t AvIsCinematic();

// --- Gadget views (nothing without a gadget view; a server's odd values are logged and dropped) ---

// A gadget view of `agent` shown by gadget definition `defIndex`; an agent that has a view keeps it.
void AvGadgetCreate(AgentId agent, uint32_t defIndex);
void AvGadgetDestroy(AgentId agent);
// The flag word of the gadget's definition; 0 without a view.
uint32_t AvGadgetGetFlags(AgentId agent);
void AvGadgetPlayActivate(AgentId agent, uint32_t flags);
void AvGadgetPlayIdle(AgentId agent, uint32_t flags);
void AvGadgetLaunch(AgentId agent);
void AvGadgetFireAt(AgentId agent, const AgentPoint& position, float flightTime, uint32_t effect, uint32_t extra);
void AvGadgetWaitKey(AgentId agent, uint32_t key, uint32_t value);
void AvGadgetSetHidden(AgentId agent, uint32_t hidden);
// The banner recoloured in team colour `color` (0: the model's own), respectively in the colour
// and emblem of the first party of team `team`.
void AvGadgetSetTeamColor(AgentId agent, uint32_t color);
void AvGadgetSetParty(AgentId agent, uint32_t team);

// --- Item views (nothing without an item view) ---

// An item view of `agent` showing item `itemId`; a view the agent had is replaced.
void AvItemCreate(AgentId agent, uint32_t itemId);
// The item stays hidden inside `holder` until the holder lets it out.
void AvItemAttachTo(AgentId item, AgentId holder);
void AvItemSetOwner(AgentId agent, AgentId owner);
uint32_t AvItemGetItemId(AgentId agent);  // 0 without a view
void AvItemRefresh(AgentId agent);
// Removes the view unless it is being picked up.
void AvItemRemove(AgentId agent);
// A character picks the item up when its pick-up reaches its moment; without a character view
// the item goes at once unless it is being picked up.
void AvItemPickUp(AgentId item, AgentId picker);

// --- Sounds ---

// Sets the music of preset `preset` (at most 22; later ones are ignored).
void AvPlayPresetSound(uint32_t preset);

// --- Preferences ---

const uint32_t AV_PREF_SHADOWS = 0;
// The views' preference `pref` (only AV_PREF_SHADOWS: the shadow mode); others are logged and
// read 0, respectively ignored.
uint32_t AvPrefGet(uint32_t pref);
void AvPrefSet(uint32_t pref, uint32_t value);

// --- Module, frame and queries ---

void AvEnumAgents(uint32_t mask, TArray<AgentId>* agents);
// The same for the views filed where `rect` (x0, y0, x1, y1) lies.
void AvEnumAgentsInRect(const float rect[4], uint32_t mask, TArray<AgentId>* agents);
// The agent of the view under the projection-space point (x, y) (-1..1 each) that passes `mask`;
// 0 for none.
AgentId AvPickAgent(uint32_t mask, float x, float y);
uint32_t AvAgentGetKind(AgentId agent);  // 0 without a view
// Writes the colour (ARGB) of the agent's dot on the maps and returns `color`: a character's name
// colour (its light variant for a non-zero `variant`), white for any other view, 0 (nothing drawn)
// without a view. `agent` 0 is a fatal assertion.
uint32_t* AvAgentGetDotColor(uint32_t* color, AgentId agent, uint32_t variant);
// The view's position, facing and height; zeros without a view.
void AvAgentGetPosition(Vec3* position, AgentId agent);
void AvAgentGetFacing(Vec2* facing, AgentId agent);
float AvAgentGetHeight(AgentId agent);
// The view's motion over the last frame; zeros without a view.
void AvAgentGetMotion(Vec3* motion, AgentId agent);
AgentId AvGetControlledAgent();
void AvSetControlledAgent(AgentId agent);
// The views follow map marker `marker` instead of a controlled agent and post
// UI_MSG_AGENT_INIT_REPORTING with the marker's id, x, y and the two words after them; an unknown
// marker is logged and ignored.
void AvFocusMarker(uint32_t marker);
// The focused marker; 0 while an agent has the focus.
uint32_t AvGetFocusMarker();
// The footprint visit grid: its cells, width and height.
const uint16_t* AvGetTrailGrid(uint32_t* width, uint32_t* height);
uint32_t AvViewMatches(AgentId agent, uint32_t mask);

// --- Selection and target cycling ---

// The manual target, else the automatic one; the stored ids.
AgentId AvSelectGetTarget();
AgentId AvSelectGetAutoTarget();
AgentId AvSelectGetManualTarget();
AgentId AvSelectGetHighlight();
// An agent without a view counts as 0.
void AvSelectSetTarget(AgentId agent);
void AvSelectSetHighlight(AgentId agent);
// Switch the automatic target's rules; a change between off and on chooses at once.
void AvSelectSetAutoTargetScored(uint32_t on);
void AvSelectSetAutoTargetNearest(uint32_t on);
// Marks the ground under `point` with the target cursor for one run of its sequence, in place of
// the one shown before; none while the views are suspended. A point that is not finite is logged
// and ignored.
void AvSelectSetTargetCursor(const AgentPoint& point);
// One step of target cycling over the views passing `mask`; the result becomes the manual target
// and is returned (0 when none, the manual target then cleared).
AgentId AvTargetNearest(uint32_t mask);
AgentId AvTargetNext(uint32_t mask);
AgentId AvTargetPrevious(uint32_t mask);
AgentId AvTargetRight(uint32_t mask);
AgentId AvTargetLeft(uint32_t mask);
// Resets the cycle and clears the manual target and the highlight.
void AvTargetReset();
uint32_t AvValidate(AgentId agent);
void AvSetAlwaysTagMask(uint32_t mask);
void AvSetNearTagMask(uint32_t mask);
void AvSuspend();
void AvResume();
void AvSetSkillNoticeMode(uint32_t value);
// Saves the log the program keeps in memory to "AvError.log" in the data folder, replacing it,
// one "(severity) text" line a message, and logs that it did.
void AvLogSaved();
