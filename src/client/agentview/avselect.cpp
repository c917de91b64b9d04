// Implements avselect.h: the manual, automatic and highlighted agents, the automatic choice and
// the selection rings.
#include "client/agentview/avselect.h"

#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avghost.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avmapinfo.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"

namespace {

// Holds the player's selection, a manual target, an automatic target and a highlight, in s_select,
// and keeps the views' states in step with it. Target changes pass through SelectSetTargets, which
// updates the views, sends the new pair and broadcasts it. SelectTick regularly lets
// SelectUpdateAuto choose the automatic target by score or by distance. The handlers for created
// and destroyed views and SelectSuspend drop targets and give them back later. While the manager
// is inactive, targets and highlight do not change through the setters. SelectStartup must run
// before SelectArtCreate, which uses its textures.
const uint32_t SELECT_TEXTURE_FILE = 9089;
const uint32_t SELECT_TEXTURE_DASHED_FILE = 9091;
const uint32_t SELECT_TEXTURE_FLAGS = 32;

// What the automatic rules look at: characters for the score, and characters, gadgets and items
// for the nearest agent.
const uint32_t SELECT_SCORE_MASK = 0x1F808;
const uint32_t SELECT_NEAREST_MASK = 0x301FE80;
// Both reaches are squared to spare a root: 200 units for the nearest rule and 1250 for the score
// rule.
const float SELECT_NEAREST_REACH_SQ = 40000.0f;
const float SELECT_SCORE_REACH_SQ = 1562500.0f;
// Within this distance the near term counts; the far term fades out over the single-precision
// neighbour of 12500 the scores were tuned with.
const float SELECT_NEAR_RANGE = 168.0f;
const float SELECT_FAR_RANGE = 12499.997f;
// After each change the automatic target holds against challengers scoring up to 10 percent more
// for this long; the step is 1.1 - 1 in single precision.
const float SELECT_HOLD_SECONDS = 0.2f;
const float SELECT_HOLD_BONUS = 0.100000024f;
// SelectTick counts this down, so the automatic choice runs on every second tick.
const uint32_t SELECT_CHOICE_INTERVAL = 2;
const uint32_t SELECT_CURSOR_MODEL_FILE = 9097;

struct SelectState {
    AgentId autoTarget = 0;
    AgentId manual = 0;
    // A character that was the manual target when its view was destroyed. SelectOnViewCreated
    // targets it again when the view returns; choosing any manual target in between clears it.
    AgentId pendingRetarget = 0;
    AgentId highlighted = 0;
    uint32_t scoreMode = 0;
    uint32_t nearestMode = 0;
    uint32_t countdown = 0;
    float holdTimer = 0;
    HGrTexture texSelect = nullptr;
    HGrTexture texSelectDashed = nullptr;
    // Filled by SelectSuspend when it switches on, and used up when it switches off.
    AgentId savedManual = 0;
    AgentId savedHighlight = 0;
    // The ghost can end by itself, so SelectCursorEnded has to clear this pointer before anyone
    // releases it again.
    Ghost* targetCursor = nullptr;
};

SelectState s_select;

// Describes one ring style. Only the first paramCount entries of params are passed on; the others
// are zero.
struct SelectArtLayout {
    uint32_t layers;
    bool dashed;
    uint32_t layerFlags;
    uint32_t paramCount;
    MapOverlayParam params[5];
};

const SelectArtLayout SELECT_ART_LAYOUTS[SELECT_ART] = {
    {1, true, 0x12, 1, {{0, 6, 0.7853982f}}},
    {2, false, 6, 5, {{0, 3, 0.25f}, {0, 5, 0.33333334f}, {1, 3, 0.25f}, {1, 5, 0.33333334f}, {1, 4, 1.5f}}},
    {1, false, 2, 0, {}},
};

HGrTexture LoadSelectTexture(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(fileId, name);
    return GrTextureCreateFromFile(name, SELECT_TEXTURE_FLAGS);
}

// Maps both no agent and an agent without a view to null, so callers can pass any id, such as an
// old target whose view is gone.
CAgentView* ViewOf(AgentId agent) {
    return agent ? ManagerFindAgent(agent) : nullptr;
}

// An agent without a view cannot carry a selection state.
AgentId WithView(AgentId agent, const char* operation) {
    if (!agent || ManagerFindAgent(agent))
        return agent;
    LogMsg(2, "%s: agent %u has no view; taken as none", operation, agent);
    return 0;
}

// The automatic target shown beside a different manual one, unless the manual one is a hostile
// character, whose own ring already says enough.
AgentId SecondTarget(AgentId manual, AgentId autoTarget) {
    if (!manual || manual == autoTarget)
        return 0;
    // A manual target that is not found as a character skips the relation test, so the automatic
    // one is still shown beside it.
    CAgentView* view = AvManagerFindChar(manual);
    if (view && static_cast<CCharView*>(view)->m_relation == CHAR_RELATION_HOSTILE)
        return 0;
    return autoTarget;
}

void SetTargetedState(AgentId agent, bool on) {
    if (CAgentView* view = ViewOf(agent))
        view->SetTargeted(on);
}

void SetSecondState(AgentId agent, bool on) {
    if (CAgentView* view = ViewOf(agent))
        view->SetSecondTarget(on);
}

void ClearHighlight() {
    if (CAgentView* view = ViewOf(s_select.highlighted))
        view->SetHighlighted(false);
    s_select.highlighted = 0;
}

// Whether a returning view may take back its selection state: not in an outpost, and not a
// character that is never targeted.
bool MayRestore(AgentId agent) {
    if (!agent || AvMapGetKind() == MISSION_MAP_OUTPOST || !ManagerFindAgent(agent))
        return false;
    CAgentView* view = AvManagerFindChar(agent);
    // Anything that is not a character may be restored; only characters have the class flag to
    // check.
    return !view || !(static_cast<CCharView*>(view)->ClassFlags() & CLASS_FLAG_UNTARGETABLE);
}

// The score of one candidate against the focus point `focus` and the camera's forward `forward`;
// negative when it lies out of reach.
float ScoreOf(const CAgentView* view, const Vec3& focus, const Vec2& forward) {
    float dx = view->m_position.x - focus.x;
    float dy = view->m_position.y - focus.y;
    float hSq = dx * dx + dy * dy;
    if (hSq > SELECT_SCORE_REACH_SQ)
        return -1;
    float h = std::sqrt(hSq);
    // Falls from 1 on the focus point to 0 at 168 units and stays 0 beyond.
    float nearTerm = std::fmax((SELECT_NEAR_RANGE - h) / SELECT_NEAR_RANGE, 0.0f);
    float farTerm = std::fmax((SELECT_FAR_RANGE - h) / SELECT_FAR_RANGE, 0.0f);
    // Standing on the focus point the direction is undefined; the near term then rules alone.
    float facing = 0;
    if (h > 0) {
        float c = (dx * forward.x + dy * forward.y) / h;
        // For a forward of unit length c is the cosine of the angle to it, so only candidates
        // within 60 degrees gain. The cube favours the centre: c = 0.75 gives ahead 0.5 and facing
        // 0.125.
        if (c > 0.5f) {
            float ahead = (c - 0.5f) * 2;
            facing = ahead * ahead * ahead;
        }
    }
    float nearMiss = 1 - nearTerm;
    // Facing blends from the near term to the far term, and dividing by 1.2 keeps the best score
    // at 1. At 84 units the near term is 0.5: off to the side that scores 0.65 / 1.2, about 0.54,
    // and straight ahead about 0.95. Beyond 168 units a candidate outside the facing cone scores
    // 0.
    return ((1 - nearMiss * nearMiss) * 0.2f + nearTerm + (farTerm - nearTerm) * facing) / 1.2f;
}

AgentId BestScored() {
    Vec3 focus = ManagerGetFocusPoint();
    Vec2 forward = AvGetCameraForward2d();
    // The factor slides from 1.1 right after a change back to 1 as the timer runs out; with 0.1
    // seconds left it is 1.05.
    float k = s_select.holdTimer > 0 ? 1 + SELECT_HOLD_BONUS * s_select.holdTimer / SELECT_HOLD_SECONDS : 1.0f;
    TArray<AgentId> candidates;
    ManagerEnumAgents(SELECT_SCORE_MASK, &candidates);
    AgentId best = 0;
    // The comparison below is strict, so a candidate scoring 0 is not chosen.
    float bestScore = 0;
    for (AgentId agent : candidates) {
        float score = ScoreOf(ManagerFindAgent(agent), focus, forward);
        if (score < 0)
            continue;
        float held = bestScore;
        // The current target may turn up before or after its rival, so the bonus is applied from
        // either side. With k = 1.1 and the current target at 0.50, a rival needs more than 0.55
        // in both orders: a leading 0.54 is lowered to 0.49 when the current target is compared,
        // and a leading 0.50 is raised to 0.55 against the rival.
        if (agent == s_select.autoTarget)
            held = bestScore / k;
        else if (best && best == s_select.autoTarget)
            held = bestScore * k;
        if (held < score) {
            best = agent;
            bestScore = score;
        }
    }
    return best;
}

AgentId Nearest() {
    Vec3 focus = ManagerGetFocusPoint();
    TArray<AgentId> candidates;
    ManagerEnumAgents(SELECT_NEAREST_MASK, &candidates);
    AgentId nearest = 0;
    float nearestSq = SELECT_NEAREST_REACH_SQ;
    for (AgentId agent : candidates) {
        const Vec3& at = ManagerFindAgent(agent)->m_position;
        float dx = at.x - focus.x, dy = at.y - focus.y, dz = at.z - focus.z;
        float distSq = dx * dx + dy * dy + dz * dz;
        // The first candidate may lie exactly at the reach; after it only a strictly nearer one
        // replaces it, so on a tie the one listed first stays. Unlike the score, this distance
        // includes height.
        if (distSq <= nearestSq && (!nearest || distSq < nearestSq)) {
            nearest = agent;
            nearestSq = distSq;
        }
    }
    return nearest;
}

// The cursor's ghost goes by itself once its sequence has played.
void SelectCursorEnded(Ghost* ghost) {
    ASSERT_MSG(ghost == s_select.targetCursor, "ghost == s_targetCursor");
    // Forgetting the ghost keeps SelectSetTargetCursor from releasing one that has already ended.
    s_select.targetCursor = nullptr;
}

}  // namespace

void SelectStartup() {
    s_select = SelectState();
    s_select.texSelect = LoadSelectTexture(SELECT_TEXTURE_FILE);
    s_select.texSelectDashed = LoadSelectTexture(SELECT_TEXTURE_DASHED_FILE);
}

void SelectShutdown() {
    // The handles are closed before the reset below overwrites them with null.
    HandleCloseSafe(s_select.texSelect);
    HandleCloseSafe(s_select.texSelectDashed);
    s_select = SelectState();
}

void SelectSetTargetCursor(const AgentPoint& point) {
    // The old cursor goes before the activity check, so a call while the manager is inactive still
    // removes it.
    if (s_select.targetCursor) {
        GhostRelease(s_select.targetCursor);
        s_select.targetCursor = nullptr;
    }
    if (!ManagerIsActive())
        return;
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(SELECT_CURSOR_MODEL_FILE, name);
    s_select.targetCursor =
        GhostCreateFromFile(name, 0, 0, AvGroundPoint(point.position.x, point.position.y, point.plane),
                            GHOST_FLAG_NO_PRELOAD);
    ASSERT_MSG(s_select.targetCursor, "s_targetCursor");
    // Without the callback targetCursor would keep pointing at the ghost after its sequence had
    // played.
    GhostSetEndCallback(s_select.targetCursor, SelectCursorEnded);
}

const Ghost* SelectTestTargetCursor() {
    return s_select.targetCursor;
}

HMapOverlay SelectArtCreate(float radius, uint32_t art) {
    ASSERT_MSG(art < SELECT_ART, "art < SELECT_ART");
    const SelectArtLayout& layout = SELECT_ART_LAYOUTS[art];
    HGrTexture texture = layout.dashed ? s_select.texSelectDashed : s_select.texSelect;
    // Both slots get the same texture and flags, so a layout can use one or two layers without a
    // case of its own.
    const HGrTexture textures[2] = {texture, texture};
    const uint32_t flags[2] = {layout.layerFlags, layout.layerFlags};
    HMapOverlay overlay = MapOverlayCreate(std::fmax(radius, 1.0f), layout.layers, textures, flags);
    if (overlay && layout.paramCount)
        MapOverlaySetParams(overlay, layout.paramCount, layout.params);
    return overlay;
}

void SelectSetTargets(AgentId manual, AgentId autoTarget) {
    // Agents without a view become 0 first, so the comparisons and the stored state see only
    // targets that can carry a ring.
    manual = WithView(manual, "SelectSetTargets");
    autoTarget = WithView(autoTarget, "SelectSetTargets");
    // Comes before the early return, so choosing a manual target cancels the pending one even when
    // nothing else changes.
    if (manual)
        s_select.pendingRetarget = 0;
    if (!ManagerIsActive() || (manual == s_select.manual && autoTarget == s_select.autoTarget))
        return;
    // The manual target takes precedence and the automatic one counts as current only without it,
    // so a new automatic choice under a manual target leaves the main ring alone.
    AgentId oldCurrent = s_select.manual ? s_select.manual : s_select.autoTarget;
    AgentId newCurrent = manual ? manual : autoTarget;
    if (oldCurrent != newCurrent) {
        SetTargetedState(oldCurrent, false);
        SetTargetedState(newCurrent, true);
    }
    AgentId oldSecond = SecondTarget(s_select.manual, s_select.autoTarget);
    AgentId newSecond = SecondTarget(manual, autoTarget);
    if (oldSecond != newSecond) {
        SetSecondState(oldSecond, false);
        SetSecondState(newSecond, true);
    }
    // Sent only when the visible pair changes. With a hostile manual target the second target is
    // 0, so a new automatic target behind it sends nothing, though it is still broadcast below.
    if (oldSecond != newSecond || oldCurrent != newCurrent)
        CharCliSendTarget(newCurrent, newSecond);
    // Three pairs of an agent and whether it changed: current, automatic and manual. It is built
    // before the new values are stored because it compares against the old ones.
    uint32_t record[6] = {newCurrent,
                          oldCurrent != newCurrent,
                          autoTarget,
                          autoTarget != s_select.autoTarget,
                          manual,
                          manual != s_select.manual};
    // Stored before the broadcast, so a receiver that calls SelectGetTarget already gets the new
    // target.
    s_select.manual = manual;
    s_select.autoTarget = autoTarget;
    FrameBroadcast(UI_MSG_TARGET_CHANGED, record, 0);
}

void SelectSetManual(AgentId agent) {
    SelectSetTargets(agent, s_select.autoTarget);
}

void SelectSetHighlight(AgentId agent) {
    agent = WithView(agent, "SelectSetHighlight");
    if (!ManagerIsActive() || agent == s_select.highlighted)
        return;
    ClearHighlight();
    if (CAgentView* view = ViewOf(agent))
        view->SetHighlighted(true);
    s_select.highlighted = agent;
}

// Clears each state the agent holds and sets it again so that its view receives it anew. Setting
// the same value directly would do nothing, because the setters return early when nothing changes.
// Each round trip also sends and broadcasts like any other change.
void SelectRefreshAgent(AgentId agent) {
    if (!agent)
        return;
    if (agent == s_select.autoTarget) {
        SelectSetTargets(s_select.manual, 0);
        SelectSetTargets(s_select.manual, agent);
    }
    if (agent == s_select.manual) {
        SelectSetTargets(0, s_select.autoTarget);
        SelectSetTargets(agent, s_select.autoTarget);
    }
    if (agent == s_select.highlighted && ManagerIsActive()) {
        // Resets the stored id to 0; without that SelectSetHighlight would see the same agent and
        // return.
        ClearHighlight();
        SelectSetHighlight(agent);
    }
}

AgentId SelectGetManual() {
    return s_select.manual;
}

AgentId SelectGetAuto() {
    return s_select.autoTarget;
}

AgentId SelectGetHighlight() {
    return s_select.highlighted;
}

AgentId SelectGetTarget() {
    return s_select.manual ? s_select.manual : s_select.autoTarget;
}

void SelectSetScoreMode(uint32_t on) {
    // Only switching between zero and nonzero counts as a change; the choice is then made at once
    // instead of on a later tick.
    bool changed = (on != 0) != (s_select.scoreMode != 0);
    s_select.scoreMode = on;
    if (changed)
        SelectUpdateAuto();
}

void SelectSetNearestMode(uint32_t on) {
    bool changed = (on != 0) != (s_select.nearestMode != 0);
    s_select.nearestMode = on;
    if (changed)
        SelectUpdateAuto();
}

void SelectUpdateAuto() {
    AgentId candidate = 0;
    if (ManagerIsActive()) {
        if (s_select.scoreMode)
            candidate = BestScored();
        // The nearest rule is a fallback for when scoring is off or finds nobody. With both modes
        // off the candidate stays 0, which drops the automatic target.
        if (!candidate && s_select.nearestMode)
            candidate = Nearest();
    }
    // Returns before the timer is touched, so keeping the same target does not renew its hold.
    if (candidate == s_select.autoTarget)
        return;
    s_select.holdTimer = SELECT_HOLD_SECONDS;
    SelectSetTargets(s_select.manual, candidate);
}

void SelectOnViewCreated(AgentId agent) {
    ASSERT_MSG(agent, "agentId");
    // SelectSetTargets clears the pending agent itself as soon as it is given a manual target.
    if (agent == s_select.pendingRetarget && MayRestore(agent))
        SelectSetTargets(agent, s_select.autoTarget);
}

void SelectOnViewDestroyed(AgentId agent, bool isCharacter) {
    if (!agent)
        return;
    if (agent == s_select.autoTarget)
        SelectSetTargets(s_select.manual, 0);
    if (agent == s_select.manual) {
        SelectSetTargets(0, s_select.autoTarget);
        // Set after the calls above, because the first of them clears the pending agent when the
        // same agent is both the manual and the automatic target.
        if (isCharacter)
            s_select.pendingRetarget = agent;
    }
    if (agent == s_select.highlighted && ManagerIsActive())
        ClearHighlight();
}

void SelectSuspend(uint32_t on) {
    if (on) {
        // Saved before the calls below clear the originals.
        s_select.savedManual = s_select.manual;
        s_select.savedHighlight = s_select.highlighted;
        SelectSetTargets(0, 0);
        if (ManagerIsActive() && s_select.highlighted)
            ClearHighlight();
        return;
    }
    // Only the manual target and the highlight come back; the automatic one starts from none and
    // is chosen again by a later SelectUpdateAuto. MayRestore drops agents whose view has gone in
    // the meantime.
    if (MayRestore(s_select.savedManual))
        SelectSetTargets(s_select.savedManual, 0);
    if (MayRestore(s_select.savedHighlight))
        SelectSetHighlight(s_select.savedHighlight);
    // Cleared so that switching off twice does not bring back an old selection.
    s_select.savedManual = 0;
    s_select.savedHighlight = 0;
}

void SelectTick(float elapsed) {
    // The hold timer runs on every tick, also on those that skip the choice, and stops at 0.
    s_select.holdTimer = elapsed < s_select.holdTimer ? s_select.holdTimer - elapsed : 0.0f;
    // The countdown starts at 0, so the first tick chooses at once. After that it is 2: the next
    // tick lowers it to 1 and returns, and the one after reaches 0 and chooses.
    if (s_select.countdown) {
        uint32_t was = s_select.countdown--;
        if (was != 1)
            return;
    }
    SelectUpdateAuto();
    s_select.countdown = SELECT_CHOICE_INTERVAL;
}
