// The character view: the agent view of every character (players, heroes, henchmen, pets,
// monsters and non-player characters). Beside the base view it keeps the character's visible
// presentation data, which follows the pending data as its queued effects play, the queue of
// actions the character acts out, its relation to the local player and its status. The view API
// (avapi.h) creates it and the view manager drives it every frame.
#pragma once

#include <cstdint>

#include "client/agentview/avcharanim.h"
#include "client/agentview/avcharbar.h"
#include "client/agentview/avchardata.h"
#include "client/agentview/avghost.h"
#include "client/agentview/avshadow.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview.h"
#include "client/composite/composite.h"
#include "sound/sound.h"

// m_viewFlags.
const uint32_t CHAR_VIEW_ALERT = 0x1;
const uint32_t CHAR_VIEW_QUEST_MARKER = 0x2;
const uint32_t CHAR_VIEW_OWN_PLAYER = 0x4;
const uint32_t CHAR_VIEW_SHOWN_DEAD = 0x8;
const uint32_t CHAR_VIEW_POST_DESTROYED = 0x10;
const uint32_t CHAR_VIEW_EMOTE_PROPS = 0x40;
const uint32_t CHAR_VIEW_DANCERS = 0x80;
const uint32_t CHAR_VIEW_BODY_TYPE_6 = 0x200;
const uint32_t CHAR_VIEW_TINTED = 0x400;
const uint32_t CHAR_VIEW_GLOW = 0x800;
const uint32_t CHAR_VIEW_TINT_OFF = 0x1000;
const uint32_t CHAR_VIEW_HIT_FLASH = 0x2000;
const uint32_t CHAR_VIEW_IN_WATER = 0x4000;
const uint32_t CHAR_VIEW_DEEP_WATER = 0x8000;
const uint32_t CHAR_VIEW_DEATH_PENDING = 0x10000;
const uint32_t CHAR_VIEW_PARTY_MEMBER = 0x20000;
const uint32_t CHAR_VIEW_SEATED = 0x40000;
const uint32_t CHAR_VIEW_RESTART_SEQUENCE = 0x100000;
const uint32_t CHAR_VIEW_NEW_SEQUENCE = 0x200000;
const uint32_t CHAR_VIEW_CONTROLLED = 0x400000;

// m_animState bits read outside the animation playback.
const uint32_t CHAR_ANIM_WEAPON_DRAWN = 0x1;
const uint32_t CHAR_ANIM_AGENT_MUSIC = 0x2;
const uint32_t CHAR_ANIM_SEQUENCE_ONCE = 0x4;
const uint32_t CHAR_ANIM_LOCOMOTION_MAY_OVERRIDE = 0x8;
const uint32_t CHAR_ANIM_CASTING = 0x10;
const uint32_t CHAR_ANIM_END_PENDING = 0x40;
const uint32_t CHAR_ANIM_FOOTSTEP_PENDING = 0x80;
const uint32_t CHAR_ANIM_MAIN_FOLLOW_UP = 0x100;
const uint32_t CHAR_ANIM_OFF_FOLLOW_UP = 0x200;
const uint32_t CHAR_ANIM_QUEUE_WAITS = 0x400;

// Character animations: 0..62, CHAR_ANIM_NONE for none.
const uint32_t CHAR_ANIM_NONE = 63;
const uint32_t CHAR_ANIM_EMOTE = 12;
const uint32_t CHAR_ANIM_EMOTE_LOOP = 13;
const uint32_t CHAR_ANIM_PICK_UP = 33;
const uint32_t CHAR_ANIM_GET_UP = 34;
const uint32_t CHAR_ANIM_DYING = 62;

// Class record flag: the character is never targeted (nor retargeted when its view returns).
const uint32_t CLASS_FLAG_UNTARGETABLE = 0x10000;

// Relations to the local player.
const uint8_t CHAR_RELATION_TEAM = 1;
const uint8_t CHAR_RELATION_TOKEN = 2;
const uint8_t CHAR_RELATION_HOSTILE = 3;
const uint8_t CHAR_RELATION_NONE = 7;

// Trigger kinds of the character view.
const uint32_t CHAR_TRIGGER_ALERT_END = 1;
const uint32_t CHAR_TRIGGER_SWING = 2;
const uint32_t CHAR_TRIGGER_SEQUENCE_END = 3;
const uint32_t CHAR_TRIGGER_MAIN_FOLLOW_UP = 4;
const uint32_t CHAR_TRIGGER_OFF_FOLLOW_UP = 5;
const uint32_t CHAR_TRIGGER_HIT_POINT = 6;
const uint32_t CHAR_TRIGGER_HELD_END = 7;
const uint32_t CHAR_TRIGGER_CAST_RELEASE = 8;
const uint32_t CHAR_TRIGGER_IDLE = 9;
const uint32_t CHAR_TRIGGER_FOOTSTEP = 10;
const uint32_t CHAR_TRIGGER_HIT_FLASH_END = 13;
const uint32_t CHAR_TRIGGER_KEY_RELEASE = 14;
const uint32_t CHAR_TRIGGER_PICK_UP = 16;
const uint32_t CHAR_TRIGGER_IMPACT_SOUND = 18;
const uint32_t CHAR_TRIGGER_CAST_TIME = 19;
const uint32_t CHAR_TRIGGER_LINK_FADE = 21;

// The m_animState bits set while a trigger of `kind` is pending.
uint32_t CharTriggerStateBits(uint32_t kind);
// The second argument of a character view's trigger (its first is `value`).
uint32_t CharTriggerArgB(const IAgentView::CTrigger* trigger);

// UI messages of the character views.
const uint32_t UI_MSG_AGENT_EFFECTS_CHANGED = 0x10000009;
const uint32_t UI_MSG_AGENT_UI_MARK = 0x1000000a;
const uint32_t UI_MSG_AGENT_LEVEL = 0x10000014;
const uint32_t UI_MSG_AGENT_CHAR_VIEW_DESTROYED = 0x10000016;
const uint32_t UI_MSG_AGENT_PROFESSIONS = 0x1000001d;
// A skill's activation: {agent, skill} at its hit point and when it stops, {agent, skill, hit time,
// duration (both float seconds)} when it starts.
const uint32_t UI_MSG_SKILL_ACTIVATION_DONE = 0x10000024;
const uint32_t UI_MSG_SKILL_ACTIVATION_STOPPED = 0x10000026;
const uint32_t UI_MSG_SKILL_ACTIVATION_STARTED = 0x10000027;
// No payload: the death of the controlled character has been played.
const uint32_t UI_MSG_AGENT_DEATH_SHOWN = 0x1000008b;

// Ghost spawn modes: linked to the model where it has the ghost's attach point, scaled by the
// body, following the agent, standing at a point; and the model flag of the controlled view's.
const uint32_t CHAR_GHOST_LINKED = 0x1;
const uint32_t CHAR_GHOST_SCALED = 0x2;
const uint32_t CHAR_GHOST_FOLLOW = 0x4;
const uint32_t CHAR_GHOST_AT_POINT = 0x8;
const uint32_t GHOST_MODEL_CONTROLLED = 8;
// Models scale with the character: radius / 14.
const float CHAR_SCALE_PER_RADIUS = 0.071428575f;

// Status bits shown on the model: a model effect, a link object.
const uint32_t CHAR_STATUS_MARKED = 0x4;
const uint32_t CHAR_STATUS_LINKED = 0x200;
// The model file the linked status shows.
const uint32_t CHAR_STATUS_LINK_FILE = 195371;
// The model effects of the marked status and of the hit flash.
const uint32_t CHAR_MODEL_EFFECT_MARKED = 3;
const uint32_t CHAR_MODEL_EFFECT_HIT_FLASH = 8;

// UI message without payload: the controlled character got up from death.
const uint32_t UI_MSG_CONTROLLED_RESURRECTED = 0x1000008c;
// UI messages of the effects a character view plays: the camera shakes {amount, seconds (both
// float), agent} by the agent's distance from the controlled one; the player lost {points, skill}
// of health; a damage flash {colour, 1} over the screen.
const uint32_t UI_MSG_CAMERA_FACE_AGENT = 0x10000072;
const uint32_t UI_MSG_DAMAGE_TAKEN = 0x1000000b;
const uint32_t UI_MSG_DAMAGE_FLASH = 0x1000001f;

// Effect codes: what a queued effect shows when it plays.
enum : int32_t {
    CHAR_EFFECT_AURA = 0,
    CHAR_EFFECT_SHAKE = 1,
    CHAR_EFFECT_DAMAGE = 2,
    CHAR_EFFECT_UI_MARK = 3,
    CHAR_EFFECT_FLOAT_VALUE = 4,
    CHAR_EFFECT_FLOAT_KIND_VALUE = 5,
    CHAR_EFFECT_LEVEL = 6,
    CHAR_EFFECT_HIT_RESULT = 7,
    CHAR_EFFECT_RELATION = 8,
    CHAR_EFFECT_AT_AGENT = 9,
    CHAR_EFFECT_AT_POINT = 10,
    CHAR_EFFECT_STAT_CHANGE = 11,
    CHAR_EFFECT_STAT_VALUE = 12,
    CHAR_EFFECT_FLOAT_NUMBER = 13,
    CHAR_EFFECT_STAT_MAX = 14,
    CHAR_EFFECT_STAT_RATE2 = 15,
    CHAR_EFFECT_ENERGY_DELTA = 16,
    CHAR_EFFECT_STATUS_NOW = 17,
    CHAR_EFFECT_STATUS = 18,
    CHAR_EFFECT_CAST_TIME = 19,
};
// Damage flags: the health does not change; the attacker has reacted to the blow already.
const uint32_t CHAR_DAMAGE_NO_CHANGE = 0x2;
const uint32_t CHAR_DAMAGE_REACTED = 0x20000;
// Hit reaction flags: no impact sound; the reaction's argument is a key action's damage type.
const uint32_t CHAR_HIT_SILENT = 0x40000;
const uint32_t CHAR_HIT_KEY_ACTION = 0x80000;
// Stat change flag: the change is not shown and moves no stat.
const uint32_t CHAR_STAT_CHANGE_NO_DELTA = 0x1;

// Equipment slots of a character's composite.
const uint32_t CHAR_EQUIP_SLOTS = 9;

// AttachLinkObject flags: nothing when one of the kind and key is attached and not fading; attach
// even while the model file is not loaded yet.
const uint32_t LINK_ONCE = 0x1;
const uint32_t LINK_EVEN_UNLOADED = 0x2;
// Link object kinds: the weapon's swing; auras (keyed by aura) and an emote's dance props; an
// emote's other props; the status model; the kind no model rebuild removes.
const int32_t LINK_KIND_SWING = 0;
const int32_t LINK_KIND_AURA_PROP = 1;
const int32_t LINK_KIND_EMOTE_PROP = 5;
const int32_t LINK_KIND_STATUS = 6;
const int32_t LINK_KIND_KEPT = 11;

namespace IAgentView {

// An effect model (or a pair for kinds 4, 5 and 7) linked to attach points of a character's model.
struct LinkObject {
    int32_t kind;
    int32_t key;            // the caller's key within the kind
    uint32_t fading = 0;    // 1 while its particles run out before it goes
    HModel models[2] = {};
    uint32_t points[2] = {};  // the attach point each model is linked at
    TLink<LinkObject> link;
};

}  // namespace IAgentView

// How a strike was played: the duration it was given (the interval when it was held back) and
// the time of its hit point, in seconds from its start.
struct CharStrike {
    float duration;
    float hitTime;
};

class CCharView : public CAgentView {
public:
    // A view of `agent` (0: the shared preview view) for the character of class word `charId`.
    CCharView(AgentId agent, uint32_t charId, uint8_t relation, uint32_t playerId);
    ~CCharView() override;

    void GetSelectArt(uint32_t state, uint32_t* color, uint32_t* art) override;
    void GetTagInfo(AvTagInfo* primary, AvTagInfo* secondary) override;
    void Update(float elapsed) override;
    void Flush() override;
    bool HitTest(const Vec3& origin, const Vec3& direction, float* distance) override;
    bool Render(bool culled, float elapsed, TArray<HGrModel>* models) override;
    uint32_t MatchKind(uint32_t mask, float* bias) override;
    void OnTrigger(IAgentView::CTrigger* trigger) override;

    // The name shown over the character (coded text, valid until the frame's temporary texts go):
    // with a player's guild tag, or as a dead non-player's.
    const wchar_t* GetNameText() const;
    // The name colour; `light` asks for the light variant of a team colour.
    uint32_t GetNameColor(bool light) const;
    // The title tier a player shows in an outpost, with its value (coded text, temporary); null
    // for none or for a tier the server has not described.
    const wchar_t* GetTitleText() const;
    // The class flags of the character's record, 0 when the record is unknown.
    uint32_t ClassFlags() const;
    void SetControlled(bool on);
    // Recomputes `partyMember`, keeping the manager's alert count.
    void RefreshPartyMember();
    // Enters the alert (combat) stance, or keeps it, for 4 more seconds.
    void EnterAlert();
    // Leaves the alert stance; `fromTrigger` when its own trigger ended it.
    void LeaveAlert(bool fromTrigger);
    // A replayed status effect toggled CHAR_STATUS_DEAD.
    void OnStatusChanged(uint32_t status);
    // The death half of it: out of the selection (but for team members), the effects and a
    // non-player's hands emptied, the items held back let out; the dying animation waits for the
    // next frame.
    void OnDeath(uint32_t status);

    // --- Voice and lip sync (avcharvoice.cpp) ---
    // Plays sound file `fileId` at the character with `flags`, unless its last voice still plays;
    // with SND_FLAG_LEVEL the voice moves the mouth.
    void PlayVoice(uint32_t fileId, uint32_t flags);
    // The voice moves with the character; one that has ended is let go.
    void FollowVoice();
    // The mouth follows `sound` (a handle the view duplicates), in place of what it followed.
    void StartLipSync(HSound sound);
    // Stops the sound the mouth follows and the mouth; nothing without one.
    void StopLipSync();
    // The mouth's phase follows the sound's progress; a sound that has ended ends the lip sync.
    void FollowLipSync();

    // --- Animation playback (avcharplay.cpp) ---
    // Enters `animation` (below CHAR_ANIMATIONS) with its state masks and starts sequence `index`
    // of `key` to last `duration` seconds (+infinity: its own length).
    void PlayAnimation(uint32_t animation, uint32_t key, int32_t index, float duration);
    // Plays `animation` in the view's stance at the sequence's own speed.
    void PlayAnim(uint32_t animation);
    // Starts sequence `index` (-1: none) of `key` to last `duration` seconds.
    void StartSequence(uint32_t key, int32_t index, float duration);
    // The walking, running or turning animation of the base view's motion; CHAR_ANIM_NONE standing still.
    uint32_t GetLocomotionAnimation() const;
    // The idle animation of the character's state (a random variant in the combat stance).
    uint32_t GetDefaultIdle() const;
    // The dead pose, the locomotion animation, or the default idle when standing.
    uint32_t GetStandAnimation() const;
    // Lets the motion replace the running animation when its priority allows.
    void PlayLocomotion();
    // Restarts the idle variation timer: a kind-9 trigger after a random delay, none while a
    // cut-scene runs.
    void ArmIdleTimer();
    // Sits down on the character's seat (`on`), or stands up from it.
    void PlaySeated(bool on);
    // Plays a variant (0: random) of `key` as the scripted animation, looping or once, unless a
    // more important animation runs; whether it plays.
    bool PlayScriptSequence(uint32_t key, bool loop, uint32_t variant);
    // Ends a looping scripted animation with the stand animation.
    void EndScriptLoop();
    // A cut-scene's sequences on the model's deformer bones.
    void ScriptSeqPlay(uint32_t key, bool loop);
    void ScriptSeqStop(uint32_t key);
    void ScriptSeqSetPhase(uint32_t key, float phase);
    // Fades the opacity to `target` (0..1) over `milliseconds` (0: at once).
    void SetFade(float target, uint32_t milliseconds);
    // The base view's alpha from the opacity.
    void ApplyFade();
    // Starts on the model the sequence the last StartSequence chose and schedules its end and
    // footstep triggers; Render calls it before the model advances.
    void BeginSequence();

    // The active animation data: the transformation's when there is one.
    CharAnimData* ActiveAnimData() const { return m_animDataOverride ? m_animDataOverride : m_animData; }
    // Whether the model has a sequence of `animation` in the view's stance: its key and index.
    bool ResolveAnimation(uint32_t animation, uint32_t* key, int32_t* index) const;

    // --- Triggers (avchartrigger.cpp) ---
    // What follows when the sequence that animation `animation` started has ended.
    void OnSequenceEnd(uint32_t animation);
    // The strike or skill animation held back until its moment.
    void PlayHeldStrike(IAgentView::CTrigger* trigger);
    // The held actions reach their hit point, respectively their end.
    void OnHitPoint(IAgentView::CTrigger* trigger);
    void OnHeldEnd(IAgentView::CTrigger* trigger);
    // The held casting actions are released: the hit reaction of their damage, then they wait
    // for the hit point.
    void OnReleaseTrigger(IAgentView::CTrigger* trigger);
    void ReactToHeldDamage(IAgentView::CTrigger* trigger);
    // Plays, before `action` finishes, the effects that waited for it, with those queued before
    // them on their views.
    void ReleaseActionEffects(IAgentView::ActionChar* action);
    // Finishes the trigger's held actions; whether it held any.
    bool FinishHeldActions(IAgentView::CTrigger* trigger);
    // The weapon (the character's own model when the main hand is empty) sounds its impact.
    void PlayWeaponSound();
    // The idle variation timer fired.
    void PlayIdleVariation();
    // Plays one of the model's idle variation keys; whether it could.
    bool PlayIdleKey();

    // --- Actions (avcharaction.cpp) ---
    IAgentView::ActionChar* QueueAction(int32_t code);
    void FinishAction(IAgentView::ActionChar* action);
    void SidelineAction(IAgentView::ActionChar* action, bool releaseSequence);
    void HoldAction(IAgentView::ActionChar* action, uint32_t kind);
    void DriveActions();
    void PlayActions();
    void FlushAll();
    // A hit or step sequence (codes 7 and 8) with its ghost.
    void PlaySequenceWithGhost(IAgentView::ActionChar* action);
    // The first trigger of `kind` in the view's list, fired or not, or null.
    IAgentView::CTrigger* FindTrigger(uint32_t kind) const;
    // A trigger of `kind` due after `delay` seconds with arguments `a` and `b`; the kind's state
    // bits are set while it is pending.
    IAgentView::CTrigger* AddTrigger(uint32_t kind, float delay, uintptr_t a = 0, uint32_t b = 0);
    // Cancels every pending trigger of `kind` that holds no actions.
    void CancelTriggers(uint32_t kind);
    // Cancels the first pending trigger of `kind` that holds no actions.
    void CancelFirstTrigger(uint32_t kind);
    // Whether a trigger of `kind` other than `except` is pending.
    bool HasPendingTrigger(uint32_t kind, const IAgentView::CTrigger* except = nullptr) const;

    // --- Model (avcharmodel.cpp) ---
    // Makes the character's composite and shows its model.
    void BuildModel();
    // A player on a map of the marked types carries the map marker over its head.
    void AttachMapMarker();
    // Makes the composite anew with the items it wore and plays the idle.
    void RebuildModel();
    // Shows the character as the creature of class `modelId` (a class the character client knows;
    // others are logged and ignored), holding its items, until Untransform.
    void Transform(uint32_t modelId);
    // Shows the character's own composite again; nothing while not transformed.
    void Untransform();
    // Ends the transformation's composite and animation data.
    void ReleaseOverride();
    // A separate copy of the character's model for a UI portrait, standing; the caller closes both
    // (either may be null).
    void MakePortraitModel(HModel* model, HComposite* composite) const;
    // The appearance word of the character's record; 0 without one.
    uint32_t RecordAppearance() const;
    // Takes the model's animation data once the model is built.
    void TakeAnimData();
    void ReleaseAnimData();
    // A footfall of `foot` (0 or 1): its sounds and its footprint.
    void Footstep(uint32_t foot);
    // The surface under the character's feet.
    uint32_t FootSurface() const;
    // The sound flags of the equipment in attachment slot `slot`.
    uint32_t ItemSoundFlags(uint32_t slot) const;

    // --- Attacks (avcharattack.cpp) ---
    // Plays sequence `index` of `key` as `animation` so that its hit event falls at half the
    // interval (0.4 when `slow`): faster, slightly slower, or after the ready pose (held back by a
    // kind-4 trigger) when the event comes too early; schedules the strike's triggers. A main hand
    // that shoots writes `projectileClass` into `*projectileSlot` (unless null); one released at its
    // sequence's release event makes the swing trigger there.
    CharStrike PlayStrike(uint32_t animation, uint32_t key, int32_t index, bool slow, float interval,
                          uint32_t streakClass, uint32_t projectileClass = 0, uint32_t* projectileSlot = nullptr);
    // The interval a strike of sequence `index` times its hit point by: `base` seconds times the
    // attack modifier (1.25 times longer when `slow`); without a base, the interval that plays the
    // sequence at its own speed.
    float StrikeInterval(float base, int32_t index, bool slow) const;
    // Plays an attack action (code 3) and finishes it.
    void PlayAttack(IAgentView::ActionChar* action);
    // Plays a skill action (code 21): a weapon skill strikes like an attack timed by the skill's
    // activation; posts the skill's timing to the UI and finishes the action.
    void PlaySkill(IAgentView::ActionChar* action);
    // Plays a skill activation (code 25) so that its sequence's hit event falls at the end of the
    // activation, holding the ready pose first when the sequence is short; posts its timing to the
    // UI and finishes the action.
    void PlaySkillActivate(IAgentView::ActionChar* action);
    // The ghosts a skill shows as it starts; false, logged, for a skill id past the table.
    bool SpawnSkillGhosts(uint32_t skillId);
    // Loads the models of skill `skillId`'s effects ahead of use.
    void PreloadSkill(uint32_t skillId);
    // Plays the body-type sequence of action code 6 with its ghost, and finishes the action.
    void PlayBodySequence(IAgentView::ActionChar* action);
    // A cast of `duration` seconds: its start sequence, then its end timed to finish with it
    // (a kind-19 trigger); the end alone when the model lacks the start.
    void PlayCastTime(float duration);
    // This attacker's blow lands on `victim`: the impact sound of the equipment struck and the
    // victim's flinch (flags: 0x1 heavy, 0x10000 no flinch, CHAR_HIT_SILENT, CHAR_HIT_KEY_ACTION
    // when `argument` is the damage type of a key action).
    void HitReaction(CCharView* victim, uint32_t flags, uint32_t argument);
    // The sound flags of the equipment a blow strikes, in an attachment slot drawn at random.
    uint32_t StruckItemSoundFlags() const;

    // A streak of `streakClass` on the weapon (the main-hand item's model, else the body) for
    // `seconds`, when the view is drawn; classes past the table are logged and left out.
    void WeaponStreak(uint32_t streakClass, float seconds);

    // Launches the projectile of a held ranged action (code 11) at its hit point.
    void LaunchProjectile(IAgentView::ActionChar* action);

    // --- Held items (avcharheld.cpp) ---
    // Holds `mainItem` and `offItem` (0: none), taking the stance and impact sound class of
    // their classes.
    void SetHeldItems(uint32_t mainItem, uint32_t offItem);
    // Shows the held items as the status's override codes ask, replacing them by models.
    void ShowHeldItems();
    // Shows the main-hand item stowed when the status's stow bit asks.
    void ShowStowedItem();
    // Equips `itemId` in `slot`, respectively empties `slot` (equipment slots 0..8).
    void Equip(uint32_t slot, uint32_t itemId);
    void Unequip(uint32_t slot);
    // The stance changed while standing: the standing animation again in the new stance.
    void ReplayStance();
    void SetCompositeSlot(uint32_t slot, uint32_t item);
    void DetachHeldModels();

    // --- Emotes (avcharemote.cpp) ---
    // Plays an emote action (code 5) unless a more important animation runs, and finishes it.
    void PlayEmote(IAgentView::ActionChar* action);
    // The visible profession, else the character record's.
    uint32_t Profession() const;
    // Value 6 (the body type) of the character record's appearance.
    uint32_t RecordAppearanceBodyType() const;
    // A dancer of model file `fileId` dancing beside the character until the emote ends; none while
    // the file is still downloading.
    void AddDancer(uint32_t fileId);

    // --- Ghosts (avcharghost.cpp) ---
    // Spawns the effect model of file `fileId` for this view (modes CHAR_GHOST_*, ghost flags
    // GHOST_FLAG_*), aimed at `target` (0: none); waits while the file downloads.
    void SpawnGhostByFileId(uint32_t fileId, AgentId target, uint32_t mode, uint32_t ghostFlags = 0);
    // A ghost of file `fileId` standing at `point` (ghost flags GHOST_FLAG_*), at `scale` (0: its own).
    void SpawnGhostAt(uint32_t fileId, const Vec3& point, uint32_t ghostFlags, float scale = 0);
    // A ghost of file `fileId` at the agent playing `key` for `lifetime` seconds (+infinity: until
    // ended); a water ghost follows the agent and is found by it.
    void SpawnGhostAtAgent(uint32_t fileId, uint32_t key, float lifetime, uint32_t ghostFlags);

    // --- Water (avcharwater.cpp) ---
    // The water bits from the height under the map's water level; the controlled character's
    // splash and water ghost on the way in, the water ghost's end on the way out.
    void UpdateWater();
    // Ends the agent's water ghost at once.
    void EndWaterGhost();
    // In water, the water ghost plays the sequence of moving (`moving`) or standing.
    void PlayWaterSequence(bool moving);
    // The contact effect of kind `kind` (0..2) at this character's side toward `other`.
    void SpawnContactGhost(AgentId other, uint32_t kind);

    // --- Health bar and shadow (avcharshow.cpp) ---
    // The bar's gauge follows the shown health while the character is wounded or selected.
    void FollowHealth();
    // Draws the health bar (and the target's marker) over a wounded or selected character that
    // is not the local player's own nor dead, outside outposts, 100 to 3000 units from the camera.
    void DrawHealthBar(TArray<HGrModel>* models);
    // Advances the model by `elapsed` x `scale` into `models`, with the shadow under it unless
    // `hidden` or out of reach; a rendered shadow has advanced the model already.
    void UpdateShadow(bool hidden, float elapsed, float scale, TArray<HGrModel>* models);

    // --- Quest marker, tint and glow (avcharmarker.cpp) ---
    // Shows marker `markerId`'s model over the head (its variant by the character record), in
    // place of any other; ids past the marker table are logged and show nothing.
    void SetQuestMarker(uint32_t markerId);
    void ClearQuestMarker();
    // While drawn: tints a non-player by its team colour on maps that show team colours, dresses a
    // player's composite in it, unless the tint is switched off; then reports the name tag again.
    void RefreshTint();
    // Glows in the colour of glow `glowId`; false, logged, for ids past the glow table or without a model.
    bool SetGlow(uint32_t glowId);

    // --- Link objects (avcharlink.cpp) ---
    // Links the model file `fileName` (`scale` 0 or 1: unscaled) as a link object of `kind` and
    // `key`; nothing while shown dead or without a model (flags LINK_*).
    void AttachLinkObject(int32_t kind, int32_t key, const wchar_t* fileName, float scale, uint32_t flags);
    void AttachLinkObjectId(int32_t kind, int32_t key, uint32_t fileId, uint32_t flags);
    // Removes the link objects of `kind` and `key`, leaving those whose particles still live to
    // fade until a kind-21 trigger ends them.
    void DetachLinkObject(int32_t kind, int32_t key);
    // Removes, or with `immediate` false lets fade, every link object not of `exceptKind`.
    void DetachLinkObjects(bool immediate, int32_t exceptKind);
    // Removes the fading link objects of `kind` and `key`.
    void EndFadingLinkObject(int32_t kind, int32_t key);
    void RemoveAllLinkObjects();
    // The attach point of model `index` of a link object of `kind`.
    uint32_t LinkAttachKey(int32_t kind, HModel model, uint32_t index) const;
    float LinkEffectTime(IAgentView::LinkObject* link) const;
    void FadeOrRemoveLinkObject(IAgentView::LinkObject* link);
    // Removes, or lets fade, the quest markers whose key is not `keptKey`.
    void DetachQuestMarkersBut(int32_t keptKey);
    void RemoveLinkObject(IAgentView::LinkObject* link);

    // --- Effects (avchareffect.cpp) ---
    IAgentView::EffectChar* QueueEffect(int32_t code);
    void PlayEffect(IAgentView::EffectChar* effect);
    void PlayDueEffects();
    // The animations, held-item displays and status model of the status bits that changed from
    // `before` to `after`.
    void ShowStatusChange(uint32_t before, uint32_t after);
    void PlayAllEffects();
    void FreeEffects();
    // An aura (code 0) comes, scaled to the character, or lets its link object fade.
    void PlayAura(uint32_t aura, bool on);
    // A point effect (code 10): the effect's ghost on the ground at the point of its words.
    void PlayAtPoint(const uint32_t* arg);

    // --- Blows taken (avcharhit.cpp) ---
    // A damage effect (code 2) plays: the damage shown, the flash, the pain sound, the combat
    // stance, and the attacker's reaction.
    void PlayDamage(const IAgentView::EffectChar* damage);
    // A stat change effect (code 11) plays: the stat moved and shown, with its gain or loss ghost.
    void PlayStatChange(const IAgentView::EffectChar* change);
    // A hit result effect (code 7) plays: both sides' combat stance, the attacker's scripted hit
    // sound, and the result over the character when the effect names the controlled agent.
    void PlayHitResult(const IAgentView::EffectChar* hit);
    // A damage effect of this character plays: its attacker enters the combat stance and plays
    // its hit reaction on this character, unless it already did.
    void ReactToBlow(const IAgentView::EffectChar* damage);
    // Shows a health change of `amount` (a share of the maximum; `delta` moved the shown health)
    // by `source` with skill `skill`: a floating number over the characters the player follows,
    // and the player's own losses to the interface. `kind` 2 is a heal.
    void ShowStatDelta(AgentId source, float amount, float delta, uint32_t skill, uint32_t kind);
    // The model flashes for a moment, while the views are active and it does not flash already.
    void StartHitFlash();
    void StopHitFlash();

    TList<IAgentView::ActionChar> m_actionQueue;
    TList<IAgentView::ActionChar> m_actionSidelineQueue;
    uint32_t m_animation;
    CharAnimData* m_animData;
    CharAnimData* m_animDataOverride;
    float m_animScale;
    float m_attackInterval;
    float m_attackModifier;
    uint32_t m_charId;
    HComposite m_composite;
    HComposite m_compositeOverride = nullptr;  // the transformation's
    uint32_t m_transformModel = 0;             // its class, 0 for none
    uint16_t m_itemId[2];   // main and off hand, 0 for none
    uint8_t m_itemClass[2];  // their item classes, '.' for none
    uint8_t m_soundClass;
    IAgentView::CCharData* m_charData;
    IAgentView::CCharData m_dataVisible;
    TList<IAgentView::EffectChar> m_effectQueue;
    TList<IAgentView::LinkObject> m_linkObjects;
    CharHealthBar m_healthBar;
    HShadow m_shadow = nullptr;
    float m_fade;
    float m_fadeRate;
    float m_fadeTarget;
    uint32_t m_animState;
    uint32_t m_viewFlags;
    uint32_t m_playerId;
    HSound m_voice = nullptr;
    HSound m_lipSyncSound = nullptr;
    uint32_t m_seqId;
    int32_t m_seqIndex;
    float m_seqLength;
    uint32_t m_stance;
    TList<IAgentView::CTrigger> m_triggerList;
    uint8_t m_uiMark;
    uint8_t m_relation;
    uint8_t m_streakClass;
    uint16_t m_skillId;
};

struct GuildCliEmblem;

// What a shown player's tabard carries: the guild's emblem (null: none) and the team colour
// (0: none), which only maps of team colours show.
struct CharTabard {
    const GuildCliEmblem* emblem;
    uint8_t color;
};
CharTabard CharTabardOf(bool teamMap, uint8_t teamColor, const GuildCliEmblem* emblem);

// The module: started and ended with the agent views of a map.
void AvCharInit();
void AvCharShutdown();
// The scale a character model is shown at: `scale` when it lies strictly between 0.05 and 20,
// else the nearest value inside, with a warning.
float CharModelScale(float scale);
// The model file id of effect `effect` (the alternate one in alternate-content territories); 0
// for none and for ids past the effect table.
uint32_t CharEffectFileId(uint32_t effect);
// Spawns the waiting ghosts whose model files have arrived; once per frame.
void AvCharRetryPendingGhosts();
// Forgets the waiting ghosts of `view` and those aimed at its agent.
void AvCharDiscardGhosts(const CCharView* view);
// The dancers beside characters: `agent` gets `ghost`; whether it has one; its dancers end; all
// are forgotten (the ghosts end with the ghost module).
void AvCharAddDancer(AgentId agent, Ghost* ghost);
bool AvCharHasDancer(AgentId agent);
void AvCharRemoveDancers(AgentId agent);
void AvCharForgetDancers();
// For tests: the ghosts waiting for their files.
uint32_t AvCharTestPendingGhosts();
// Frees the link object records; every view must have removed its own.
void AvCharLinkPoolFree();
// The shared preview view (agent 0), which takes effects bound to no agent.
CCharView* AvCharPreview();
void AvCharFlushPreview();
// Sets or clears `controlled` on the character view of `agent`, when it has one.
void AvCharSetControlled(AgentId agent, bool controlled);
// The character view of `agent`, or null.
CCharView* AvCharViewOf(AgentId agent);

// --- The module-wide action list (avcharaction.cpp) ---

// Ends the shared preview view's first wait for `key`.
void AvCharEndWaitKey(uint32_t key);
// Whether the oldest queued action is more than 5 seconds old and the clock past 30 seconds.
bool AvCharIsCongested();
// The next attack or skill action of `agent`'s view carries the next-action flag.
void AvCharFlagNextAction(AgentId agent);
// Consumes the next-action flag: 1 when it was set.
uint32_t AvCharTakeNextActionFlag();
// The effects queued next for `agent` attach to its latest action of `code`; agent 0 for none.
void AvCharSetOpenAction(AgentId agent, int32_t code);
void AvCharGetOpenAction(AgentId* agent, int32_t* code);
// The skill duration override, which the next activation takes; +infinity when none.
float AvCharTakeSkillDurationOverride();
// Frees the module-wide action state.
void AvCharActionsReset();
