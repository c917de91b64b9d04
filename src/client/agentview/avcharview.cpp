// Implements avcharview.h: construction and destruction, the per-frame update, hit test, name
// colour, selection art, targeting filter, status changes and the module's start and end.
#include "client/agentview/avcharview.h"
#include "client/agentview/avcharconst.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avitem.h"
#include "client/agentview/avmanagerint.h"
#include "client/agentview/avmapinfo.h"
#include "client/agentview/avmusic.h"
#include "client/agentview/avselect.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionscore.h"
#include "client/party/partycli.h"
#include "engine/const/constcolor.h"
#include "engine/frame/frame.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

namespace {

// Class record flags (word 4 of the class information).
const uint32_t CLASS_FLAG_HENCHMAN = 0x10;
const uint32_t CLASS_FLAG_HERO = 0x20;
const uint32_t CLASS_INFO_LEVEL = 7;

const uint32_t CHAR_HANDS = 2;
const uint32_t CHAR_ANIM_SIT_DOWN = 14;
const uint32_t VIEW_SELECT_BITS = VIEW_FLAG_HIGHLIGHTED | VIEW_FLAG_TARGETED | VIEW_FLAG_SECOND_TARGET;

const float HIT_BODY_FROM = 0.2f;
const float HIT_BODY_TO = 0.8f;

// A player's group value from which an outpost shows its name in the plain player colour.
const uint32_t GROUP_VALUE_PLAIN_COLOR = 2;

// Selection colours' alpha bytes.
const uint32_t SELECT_ALPHA_TARGET = 192;
const uint32_t SELECT_ALPHA_HIGHLIGHT = 96;

struct CharModule {
    // The view for agent 0, which takes effects that name no agent. It exists from AvCharInit to
    // AvCharShutdown and is null outside that time.
    CCharView* preview = nullptr;
};

CharModule s_module;

// Replaces the alpha byte and keeps the colour: 0xFFFF0000 with alpha 192 becomes 0xC0FF0000. The
// alpha must fit in a byte.
uint32_t WithAlpha(uint32_t color, uint32_t alpha) {
    return (color & 0x00FFFFFF) | alpha << 24;
}

// Dims red, green and blue to three quarters, rounded down, and leaves alpha alone: 0xFF40FF40
// becomes 0xFF30BF30.
uint32_t ThreeQuarters(uint32_t color) {
    uint32_t result = color & 0xFF000000;
    for (uint32_t shift = 0; shift < 24; shift += 8)
        result |= ((color >> shift & 0xFF) * 3 / 4) << shift;
    return result;
}

// The relation bits a mask must carry for relations 1..7 (7 never matches).
const uint32_t RELATION_MASK_BITS[8] = {0, 0x1, 0x2, 0x8, 0x10, 0x40, 0x80, 0};

}  // namespace

// Builds the model first, then takes over the agent's character record and brings the view into
// the state the record describes, so that a character already dead, seated or linked appears so at
// once.
CCharView::CCharView(AgentId agent, uint32_t charId, uint8_t relation, uint32_t playerId)
    : CAgentView(agent, AV_KIND_CHAR), m_actionQueue(PriqLinkOffset(&ActionChar::queueLink)),
      m_actionSidelineQueue(PriqLinkOffset(&ActionChar::queueLink)), m_animation(CHAR_ANIM_NONE), m_animData(nullptr),
      m_animDataOverride(nullptr), m_animScale(1),
      m_attackInterval(0), m_attackModifier(1), m_charId(charId), m_composite(nullptr), m_itemId{0, 0}, m_itemClass{'.', '.'}, m_soundClass(0),
      m_charData(nullptr),
      m_dataVisible(CCharDataDefault()), m_effectQueue(PriqLinkOffset(&EffectChar::queueLink)),
      m_linkObjects(PriqLinkOffset(&IAgentView::LinkObject::link)), m_fade(1),
      m_fadeRate(0), m_fadeTarget(1), m_animState(0), m_viewFlags(0), m_playerId(playerId), m_seqId(CHAR_ANIM_KEY_NONE), m_seqIndex(-1),
      m_seqLength(1), m_stance(0),
      m_triggerList(PriqLinkOffset(&CTrigger::ownerLink)), m_uiMark(0), m_relation(relation), m_streakClass(0),
      m_skillId(0) {
    // The preview view has agent 0 and stops here: no model, no timer and a null m_charData, which
    // the destructor has to allow for.
    if (!agent)
        return;
    if (m_playerId && m_playerId == MissionCliGetPlayerId())
        m_viewFlags |= CHAR_VIEW_OWN_PLAYER;
    BuildModel();
    // A player's class record holds the appearance; a monster's holds its model parameters there.
    if (m_playerId && CharDataAppearanceUnpack(APPEARANCE_BODY_TYPE, RecordAppearance()) == 1)
        m_viewFlags |= CHAR_VIEW_BODY_TYPE_6;
    m_charData = CCharDataGet(agent);
    // The class's level is written into the record itself, before the copy below, so that the
    // record and the shown data agree.
    if (m_charData->level == AV_CHAR_LEVEL_UNKNOWN) {
        if (const CharCliClassInfo* info = m_charId ? CharCliClassFindInfo(m_charId) : nullptr)
            m_charData->level = uint8_t(info->word[CLASS_INFO_LEVEL]);
    }
    // From here on m_dataVisible is what the view shows and is changed separately from the record:
    // OnStatusChanged and OnDeath alter the copy.
    m_dataVisible = *m_charData;
    if ((m_dataVisible.status & CHAR_STATUS_MARKED) && m_model)
        ModelEffectAdd(m_model, CHAR_MODEL_EFFECT_MARKED);
    // Marked as shown dead directly, without going through OnDeath, since the death happened
    // before this view existed.
    if (m_dataVisible.TestStatus(CHAR_STATUS_DEAD)) {
        m_viewFlags |= CHAR_VIEW_SHOWN_DEAD;
        SetGroundAlign(true);
    }
    ArmIdleTimer();
    // GetNameColor reads the shown-dead flag and m_dataVisible, so both must be settled by now.
    m_healthBar.SetColor(GetNameColor(false));
    PlayAnim(m_dataVisible.TestStatus(STATUS_SEATED) ? CHAR_ANIM_SIT_DOWN : GetDefaultIdle());
    if (m_dataVisible.status & CHAR_STATUS_LINKED)
        AttachLinkObjectId(LINK_KIND_STATUS, 0, CHAR_STATUS_LINK_FILE, 0);
    RefreshPartyMember();
}

CCharView::~CCharView() {
    // A party member's record outlives its view unchanged; other characters' records are reset.
    // The preview has none.
    if (m_charData && !(m_viewFlags & CHAR_VIEW_PARTY_MEMBER))
        m_charData->Reset();
    FreeEffects();
    // Both queues are emptied, the sidelined actions too, by finishing each head until none is
    // left.
    while (ActionChar* action = m_actionQueue.Head())
        FinishAction(action);
    while (ActionChar* action = m_actionSidelineQueue.Head())
        FinishAction(action);
    HandleCloseSafe(m_lipSyncSound);
    HandleCloseSafe(m_voice);
    AvCharDiscardGhosts(this);
    AvCharRemoveDancers(m_agentId);
    // The water ghost lasts until it is ended: it must not outlive the character it follows.
    EndWaterGhost();
    if (m_viewFlags & CHAR_VIEW_SHOWN_DEAD)
        AvItemReleaseHeldBy(m_agentId);
    if (m_playerId && (m_animState & CHAR_ANIM_AGENT_MUSIC))
        AvMusicForgetAgent(m_agentId);
    // While a party member is alert the manager holds one alert reference for it. It is given back
    // here, or the manager's count would stay too high after the view is gone.
    if (m_viewFlags & CHAR_VIEW_ALERT) {
        m_viewFlags &= ~CHAR_VIEW_ALERT;
        CancelFirstTrigger(CHAR_TRIGGER_ALERT_END);
        if (m_viewFlags & CHAR_VIEW_PARTY_MEMBER)
            ManagerAlertRelease();
    }
    if (m_viewFlags & CHAR_VIEW_POST_DESTROYED) {
        uint32_t agent = m_agentId;
        FrameBroadcast(UI_MSG_AGENT_CHAR_VIEW_DESTROYED, &agent, 0);
    }
    // Every link object goes with the view, whatever its kind.
    RemoveAllLinkObjects();
    ReleaseAnimData();
    if (m_animDataOverride)
        CharAnimDataRelease(m_animDataOverride);
    HandleCloseSafe(m_composite);
    HandleCloseSafe(m_compositeOverride);
    HandleCloseSafe(m_shadow);
    m_triggerList.UnlinkAll();
}

// A character without a class, or with one the client does not know, gets 0, so every flag test on
// it fails.
uint32_t CCharView::ClassFlags() const {
    const CharCliClassInfo* info = m_charId ? CharCliClassFindInfo(m_charId) : nullptr;
    return info ? info->word[CLASS_INFO_FLAGS] : 0;
}

// The first rule that fits decides: players in an outpost, then team colours, then grey for the
// dead, then the relation. A player shown dead in an outpost therefore keeps the outpost colour.
// The light choice matters only for team colours.
uint32_t CCharView::GetNameColor(bool light) const {
    bool dead = (m_viewFlags & CHAR_VIEW_SHOWN_DEAD) != 0;
    uint32_t kind = AvMapGetKind();
    if (m_playerId && kind == MISSION_MAP_OUTPOST) {
        if (m_viewFlags & CHAR_VIEW_OWN_PLAYER)
            return 0xFF40FF40;
        // Both start at zero, and a group value of 0 or 1 gives 0xFF9BBEFF, 2 or more 0xFF6060FF.
        uint32_t leader = 0;
        uint32_t groupValue = 0;
        CharCliPlayerGetGroup(m_playerId, &leader, &groupValue);
        return groupValue < GROUP_VALUE_PLAIN_COLOR ? 0xFF9BBEFF : 0xFF6060FF;
    }
    if (kind == MISSION_MAP_GAME && (AvMapGetFlags() & AV_MAP_FLAG_TEAM_COLORS)) {
        // Team colour 0 means none and falls through to the rules below. A dead character with a
        // team colour keeps it, dimmed, instead of turning grey.
        if (m_dataVisible.teamColor) {
            uint8_t id = m_dataVisible.teamColor;
            uint32_t color = light ? ConstColorGetArgbLight(id) : ConstColorGetArgb(id);
            return dead ? ThreeQuarters(color) : color;
        }
        // Where at least two parties play, a hostile character without a team colour is grey even
        // while alive.
        if (MissionCliTeamGetPartyCount() >= 2 && m_relation == CHAR_RELATION_HOSTILE)
            return 0xFFA0A0A0;
    }
    if (dead)
        return 0xFFA0A0A0;
    switch (m_relation) {
    case CHAR_RELATION_HOSTILE:
        return 0xFFFF0000;
    case 6:
        return 0xFFA0FF00;
    default:
        return 0xFF00FF00;
    }
}

// A nonzero state gives the stronger alpha of 192, zero gives 96. Art 0 is for hostile characters
// on maps of team colours, art 1 for all other cases.
void CCharView::GetSelectArt(uint32_t state, uint32_t* color, uint32_t* art) {
    *color = WithAlpha(GetNameColor(false), state ? SELECT_ALPHA_TARGET : SELECT_ALPHA_HIGHLIGHT);
    *art = (AvMapGetFlags() & AV_MAP_FLAG_TEAM_COLORS) && m_relation == CHAR_RELATION_HOSTILE ? 0 : 1;
}

// The secondary tag may be null when the caller does not want it. Otherwise it is emptied first
// and filled only if there is a title, in the dimmed form of the plain name colour.
void CCharView::GetTagInfo(AvTagInfo* primary, AvTagInfo* secondary) {
    uint32_t color = GetNameColor(true);
    *primary = {GetNameText(), 0, color, WithAlpha(color, SELECT_ALPHA_TARGET), 0};
    if (!secondary)
        return;
    *secondary = {};
    if (const wchar_t* title = GetTitleText()) {
        uint32_t titleColor = ThreeQuarters(GetNameColor(false));
        *secondary = {title, 0, titleColor, titleColor, 0};
    }
}

// Returns null unless this is a player in an outpost with a title tier the client has a
// description for; an undescribed tier is logged and not shown.
const wchar_t* CCharView::GetTitleText() const {
    if (!m_playerId || AvMapGetKind() != MISSION_MAP_OUTPOST)
        return nullptr;
    uint32_t tier = CharCliPlayerGetTitle(m_playerId);
    if (!tier)
        return nullptr;
    if (!CharCliTitleHasTier(tier)) {
        LogMsg(2, "Player %u shows title tier %u, which the server never described", m_playerId, tier);
        return nullptr;
    }
    // The tier's name follows the body type, as the title page words it.
    return CharCliTierGetText(tier, RecordAppearanceBodyType(), true);
}

// Advances the view by one frame. New animation data is taken before the effects, actions and
// locomotion that may start animations, and the fade is applied after its step.
void CCharView::Update(float elapsed) {
    CAgentView::Update(elapsed);
    TakeAnimData();
    if (m_viewFlags & CHAR_VIEW_CONTROLLED)
        ManagerSetFocusPoint(m_position);
    UpdateWater();
    PlayDueEffects();
    DriveActions();
    FollowVoice();
    PlayLocomotion();
    FollowLipSync();
    if (m_fade != m_fadeTarget) {
        // The clamp stops the fade exactly on its target, which ends the stepping: from 1 towards
        // 0 at rate -2, a 0.1 second frame gives 0.8. The rate's sign must point to the target,
        // since a rate that is not negative with a target below jumps there at once.
        float next = m_fade + m_fadeRate * elapsed;
        m_fade = m_fadeRate >= 0 ? std::min(next, m_fadeTarget) : std::max(next, m_fadeTarget);
    }
    ApplyFade();
    // An emote's props go once another animation has taken over.
    if ((m_viewFlags & (CHAR_VIEW_EMOTE_PROPS | CHAR_VIEW_DANCERS)) && m_animation != CHAR_ANIM_EMOTE &&
        m_animation != CHAR_ANIM_EMOTE_LOOP) {
        if (m_viewFlags & CHAR_VIEW_EMOTE_PROPS) {
            DetachLinkObject(LINK_KIND_EMOTE_PROP, 0);
            DetachLinkObject(LINK_KIND_AURA_PROP, 0);
        }
        if (m_viewFlags & CHAR_VIEW_DANCERS)
            AvCharRemoveDancers(m_agentId);
        // Clearing both flags makes this cleanup run once per emote.
        m_viewFlags &= ~(CHAR_VIEW_EMOTE_PROPS | CHAR_VIEW_DANCERS);
    }
    // Once shown dead, the stats stand still and health is no longer followed.
    if (!(m_viewFlags & CHAR_VIEW_SHOWN_DEAD)) {
        for (CharStat& stat : m_dataVisible.stat)
            stat.Step(elapsed);
        FollowHealth();
    }
}

// Tests the ray against an upright cylinder. For a height of 100 with the feet at z 0 it spans z
// -80 to -20 for the living and -20 to 0 for the dead, who lie on the ground. A fully transparent
// character cannot be hit.
bool CCharView::HitTest(const Vec3& origin, const Vec3& direction, float* distance) {
    if (!m_alpha)
        return false;
    float height = BodyHeight();
    bool dead = (m_viewFlags & CHAR_VIEW_SHOWN_DEAD) != 0;
    // z grows downward: the body spans from the feet up by the height.
    float zFrom = m_position.z - height * (dead ? HIT_BODY_FROM : HIT_BODY_TO);
    float zTo = m_position.z - height * (dead ? 0 : HIT_BODY_FROM);
    return AvRayHitCylinder({m_position.x, m_position.y}, BodyRadius(), zFrom, zTo, origin, direction, distance);
}

bool CCharView::Render(bool culled, float elapsed, TArray<HGrModel>* models) {
    // Done even for a culled view, so that a sequence waiting to start is not held up until the
    // character comes into sight.
    if (m_viewFlags & (CHAR_VIEW_RESTART_SEQUENCE | CHAR_VIEW_NEW_SEQUENCE))
        BeginSequence();
    UpdateShadow(culled, elapsed, m_animScale, models);
    bool drawn = !culled && m_model;
    if (!culled)
        DrawHealthBar(models);
    // The trigger handlers read this flag later to decide on weapon sounds, streaks and hit
    // reactions.
    SetFlag(VIEW_FLAG_DRAWN, drawn);
    return drawn;
}

// Returns 1 if the character passes the mask, else 0. Some bits must first select it, by player,
// henchman, quest marker or relation; then others can still exclude it by its state, and some set
// a bias of 1. An untargetable class fails whatever the mask.
uint32_t CCharView::MatchKind(uint32_t mask, float* bias) {
    *bias = 0;
    uint32_t classFlags = ClassFlags();
    if (classFlags & CLASS_FLAG_UNTARGETABLE)
        return 0;
    bool first = ((mask & 0x100) && m_playerId) || ((mask & 0x20) && (classFlags & CLASS_FLAG_HENCHMAN)) ||
                 ((mask & 0x4) && (m_viewFlags & CHAR_VIEW_QUEST_MARKER));
    if (!first && (mask & AV_KIND_CHAR)) {
        // Selection by relation needs both AV_KIND_CHAR and the relation's own bit: relation 4
        // needs 0x10. A relation outside the table, or one whose entry is 0, does not match.
        uint32_t needed = m_relation < 8 ? RELATION_MASK_BITS[m_relation] : 0;
        first = needed && (mask & needed);
    }
    if (!first)
        return 0;
    // Relations 1 to 6 become 0 to 5 and shift the exclusion bits: relation 3 is excluded by
    // 0x2000 when dead and by 0x100000 when alive. Index 6 means the relation has no such bit.
    uint32_t relationIndex = m_relation >= 1 && m_relation <= 6 ? m_relation - 1u : 6u;
    if (m_viewFlags & CHAR_VIEW_SHOWN_DEAD) {
        // The dead pass only if the mask asks for them with 0x8.
        if (!(mask & 0x8))
            return 0;
        if (relationIndex < 6 && (mask & (0x800u << relationIndex)))
            return 0;
        if ((mask & 0x20000) && m_dataVisible.TestStatus(0x4))
            return 0;
        if (mask & 0x4000000)
            *bias = 1;
    } else if (relationIndex < 6 && (mask & (0x40000u << relationIndex))) {
        return 0;
    }
    if ((mask & 0x2000000) && (m_viewFlags & CHAR_VIEW_CONTROLLED))
        return 0;
    if ((mask & 0x8000000) && m_relation == 6)
        *bias = 1;
    return 1;
}

void CCharView::SetControlled(bool on) {
    m_viewFlags = on ? m_viewFlags | CHAR_VIEW_CONTROLLED : m_viewFlags & ~CHAR_VIEW_CONTROLLED;
}

// Must be called again when party membership may have changed. In a game map membership comes from
// the party lists, by player id for players and by agent id for henchmen and heroes; elsewhere all
// players and henchmen count.
void CCharView::RefreshPartyMember() {
    bool member;
    if (AvMapGetKind() == MISSION_MAP_GAME)
        member = m_playerId ? PartyCliPartyFindPlayer(0, m_playerId, nullptr) != 0
                            : PartyCliPartyFindHenchman(0, m_agentId, nullptr) ||
                                  PartyCliPartyFindHero(0, m_agentId, nullptr);
    else
        member = m_playerId || (ClassFlags() & CLASS_FLAG_HENCHMAN);
    bool was = (m_viewFlags & CHAR_VIEW_PARTY_MEMBER) != 0;
    if (member == was)
        return;
    // The flag differs from the new state here, so flipping it is enough.
    m_viewFlags ^= CHAR_VIEW_PARTY_MEMBER;
    // The manager's alert reference is held only while the character is both alert and a member,
    // so it has to follow the change of membership. The destructor relies on this.
    if (m_viewFlags & CHAR_VIEW_ALERT)
        member ? ManagerAlertAddRef() : ManagerAlertRelease();
}

// Handles the change between alive and dead and expects that bit to differ from what is shown. The
// other status bits of m_dataVisible are left as they were.
void CCharView::OnStatusChanged(uint32_t status) {
    ASSERT_MSG((status & CHAR_STATUS_DEAD) != (m_dataVisible.status & CHAR_STATUS_DEAD),
               "(status & CHAR_STATUS_DEAD) != m_dataVisible.TestStatus(CHAR_STATUS_DEAD)");
    m_dataVisible.status = (m_dataVisible.status & ~CHAR_STATUS_DEAD) | (status & CHAR_STATUS_DEAD);
    if (status & CHAR_STATUS_DEAD) {
        OnDeath(status);
        return;
    }
    // Only logged; the resurrection goes on.
    if (m_dataVisible.stat[AV_CHAR_STAT_HEALTH].Fraction() != 0)
        LogMsg(2, "Health non-zero on resurrect");
    // Shown dead, the view takes no link objects: the hands and the marker come once it is up.
    m_viewFlags &= ~(CHAR_VIEW_DEATH_PENDING | CHAR_VIEW_SHOWN_DEAD);
    if (!m_playerId) {
        // OnDeath emptied the hands of characters that are not players, so what they hold is asked
        // for again.
        for (uint32_t hand = 0; hand < CHAR_HANDS; ++hand) {
            if (uint32_t item = CharCliAgentGetEquippedItem(m_agentId, hand))
                Equip(hand, item);
        }
    }
    AttachMapMarker();
    SetGroundAlign(false);
    ManagerApplyTagMasks(this);
    // Has to follow the clearing of the shown-dead flag, or the bar could keep the colour of the
    // dead.
    m_healthBar.SetColor(GetNameColor(false));
    if (m_shadow)
        AvShadowSetFade(m_shadow, 0);
    PlayAnim(CHAR_ANIM_GET_UP);
    if (m_viewFlags & CHAR_VIEW_CONTROLLED)
        FrameBroadcast(UI_MSG_CONTROLLED_RESURRECTED, nullptr, 0);
    ReportTag(m_flags, m_flags, true);
    SelectRefreshAgent(m_agentId);
}

// Starts the death: it sets the pending flag, while the shown-dead flag is not set here. Players
// keep their held items in view; other characters' hands are emptied.
void CCharView::OnDeath(uint32_t status) {
    // Stops every stat from moving on by its second value and rate.
    for (CharStat& stat : m_dataVisible.stat) {
        stat.value2 = 0;
        stat.rate2 = 0;
    }
    // A team member stays selectable for resurrection; others leave the selection.
    if (m_relation != CHAR_RELATION_TEAM)
        SelectOnViewDestroyed(m_agentId, false);
    DetachLinkObjects(false, LINK_KIND_AURA_PROP);
    StopHitFlash();
    if (!m_playerId) {
        SetHeldItems(0, 0);
        for (uint32_t hand = 0; hand < CHAR_HANDS; ++hand)
            SetCompositeSlot(hand, 0);
        if (status & (STATUS_HELD_OVERRIDES | STATUS_STOWED))
            ShowHeldItems();
    }
    AvItemReleaseHeldBy(m_agentId);
    m_animState &= ~CHAR_ANIM_QUEUE_WAITS;
    m_viewFlags |= CHAR_VIEW_DEATH_PENDING;
    EndWaterGhost();
}

// The cast is sound only as long as the manager's character lookup returns CCharView objects. A
// null result stays null, so callers must test it.
CCharView* AvCharViewOf(AgentId agent) {
    return static_cast<CCharView*>(AvManagerFindChar(agent));
}

// Must run once before the preview is used. A second call without AvCharShutdown between trips the
// assertion.
void AvCharInit() {
    ASSERT_MSG(!s_module.preview, "!s_material");
    AvCharActionsReset();
    AvCharBarStartup();
    s_module.preview = MemNewObject<CCharView>(__FILE__, __LINE__, AgentId(0), 0u, CHAR_RELATION_TEAM, 0u);
}

void AvCharShutdown() {
    // Views whose agents were not removed first go now, while their records still exist.
    TList<CAgentView>& views = IAvManager().charViews;
    // Ends only because ManagerRemoveView takes the head off the list.
    while (CAgentView* view = views.Head())
        ManagerRemoveView(view);
    if (s_module.preview) {
        // Flushed before deletion and after the other views have gone, since removing those may
        // still involve the preview.
        s_module.preview->Flush();
        MemDeleteObject(s_module.preview);
        s_module.preview = nullptr;
    }
    AvCharBarShutdown();
    AvCharActionsReset();
    AvCharLinkPoolFree();
    // Comes last, because a view's destructor still resets its character record.
    CCharDataFreeAll();
}

CCharView* AvCharPreview() {
    return s_module.preview;
}

// Does nothing before AvCharInit or after AvCharShutdown.
void AvCharFlushPreview() {
    if (s_module.preview)
        s_module.preview->Flush();
}

// An agent without a character view is passed over, and the flag is not remembered for a view made
// later.
void AvCharSetControlled(AgentId agent, bool controlled) {
    if (CCharView* view = AvCharViewOf(agent))
        view->SetControlled(controlled);
}
