// GmViewSelect of gmviewinput.h: which core action a selection starts, and the selection messages
// that panels and clicks publish.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avview.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "engine/const/constmission.h"
#include "engine/text/text.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmcoreaction.h"
#include "ui/game/gmhint.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"

namespace {

// Turns a selected agent into a target, a report to the server and perhaps a core action.
// GmViewSelectAndReport resolves the message to an agent, sets the target, reports it, and passes
// it to GmViewSelect unless the message forbids interaction. GmViewSelect asks ActionKind for the
// action, then performs it, calls the agent out or does nothing. The two GmViewShouldReport
// functions decide what the server hears. Refused actions are counted in the view state, which
// outlives the single selection.
const uint32_t CHAR_FLAG_NO_ACTIONS = 0x10;
const uint8_t RELATION_FIRST = 1;
const uint8_t RELATION_LAST = 5;
const uint32_t CORE_ACTION_DEFAULT = 1;
const uint32_t CORE_ACTION_KEEPS_FORCE_A = 1;
const uint32_t CORE_ACTION_KEEPS_FORCE_B = 4;
const uint32_t CORE_ACTION_LAST = 5;
// Call-out codes: an agent whose character cannot act, any other.
const uint32_t CALLOUT_INACTIVE = 0;
const uint32_t CALLOUT_AGENT = 10;

// Maps of these kinds explain, after a few refused interactions in a row, why nothing happens.
const uint32_t CORE_ACTION_REFUSED = 0;
const uint32_t MAP_KIND_EXPLAINS_A = 7;
const uint32_t MAP_KIND_EXPLAINS_B = 11;
const uint32_t MAP_FLAG_NO_EXPLAIN = 0x40000;
const float REFUSALS_EXPLAINED = 5;
const GmHintRecord REFUSAL_HINT = {0x10000000, nullptr, 0, 15000, 18};
const uint32_t REFUSAL_TEXT = 2243;

// Having no controlled agent counts as being unable to act, whereas ControlledIsDead answers false
// in that case.
bool ControlledCannotAct() {
    const AgentId controlled = CharCliAgentGetControlled();
    return !controlled || (AvCharGetFlags(controlled) & CHAR_FLAG_NO_ACTIONS);
}

bool ControlledIsDead() {
    const AgentId controlled = CharCliAgentGetControlled();
    return controlled && (AvCharGetFlags(controlled) & CHAR_STATUS_DEAD);
}

// WORLD_ACTIONS stands for "no action". Suppressed actions, a controlled character that cannot act
// and a selection of oneself all end there, before the agent's own kind is asked for.
uint32_t ActionKind(AgentId agent, bool singleClick) {
    const uint32_t flags = IGmViewGet()->flags;
    if ((flags & GM_VIEW_ACTIONS_SUPPRESSED) || (singleClick && (flags & GM_VIEW_DOUBLE_CLICK_NO_INTERACT)) ||
        ControlledCannotAct() || agent == CharCliAgentGetControlled())
        return WORLD_ACTIONS;
    // A single click on a character whose relation is 1 to 5 acts only if that relation is
    // hostile. A double click, or a selection not made by clicking, skips this test and takes the
    // agent's own kind.
    if (singleClick && AvAgentGetKind(agent) == AV_KIND_CHAR) {
        const uint8_t relation = CharCliAgentGetRelation(agent);
        if (relation >= RELATION_FIRST && relation <= RELATION_LAST)
            return relation == CHAR_RELATION_HOSTILE ? GmCoreActionGetKind(agent) : WORLD_ACTIONS;
    }
    return GmCoreActionGetKind(agent);
}

void CallOut(AgentId agent) {
    if (!GmChatIsCalloutKeyDown())
        return;
    const bool inactive = AvCharGetFlags(agent) & CHAR_FLAG_NO_ACTIONS;
    CharCliPanelNotice(inactive ? CALLOUT_INACTIVE : CALLOUT_AGENT, agent);
}

void NoteRefusal() {
    const uint32_t map = MissionCliGetMapId();
    const ConstMissionClientData* record = map < MISSIONS ? ConstMissionGetClientData(map) : nullptr;
    if (!record || (record->kind != MAP_KIND_EXPLAINS_A && record->kind != MAP_KIND_EXPLAINS_B) ||
        (record->flags & MAP_FLAG_NO_EXPLAIN))
        return;
    // The count lives in the view state, so it carries over between calls: from 0, four refusals
    // leave 4, and the fifth sets it back to 0 and goes on to the hint.
    GmViewState* state = IGmViewGet();
    state->selectFails += 1;
    if (state->selectFails < REFUSALS_EXPLAINED)
        return;
    // Reset before the switched-off test, so that the count starts again even when no hint is
    // shown.
    state->selectFails = 0;
    if (IGmViewSwitchedOff(GM_VIEW_CHILD_HINTS))
        return;
    // The constant record has no text; a local copy takes the encoded text, which only has to last
    // for the broadcast.
    GmHintRecord hint = REFUSAL_HINT;
    hint.codedText = TextEncode(REFUSAL_TEXT);
    FrameBroadcast(UI_MSG_HINT, &hint, 0);
}

}  // namespace

void GmViewSelect(uint32_t agent, bool force, uint32_t selectFlags) {
    // Callers must deal with the no-interact flag themselves, as GmViewSelectAndReport does, and a
    // double click must carry the click flag as well.
    ASSERT_MSG(!(selectFlags & GM_SELECT_NO_INTERACT), "!(selectFlags & UiMsgGameSelect::FLAG_NO_INTERACT)");
    ASSERT_MSG(!((selectFlags & GM_SELECT_DBL_CLICK) && !(selectFlags & GM_SELECT_DUE_TO_CLICK)),
               "!( (selectFlags & UiMsgGameSelect::FLAG_DBL_CLICK) && !(selectFlags & UiMsgGameSelect::FLAG_DUE_TO_CLICK) )");
    if (!agent || !AvValidate(agent) || MissionCliIsObserver())
        return;
    // Because a double click carries both flags, the click flag alone does not tell a single
    // click.
    const bool singleClick = (selectFlags & GM_SELECT_DUE_TO_CLICK) && !(selectFlags & GM_SELECT_DBL_CLICK);
    uint32_t kind = ActionKind(agent, singleClick);
    // Forcing turns kinds 0, 2, 3 and 5 into 1, while 1, 4 and those above 5 stay. A forced
    // selection therefore never counts as a refusal, since kind 0 has become 1 by then.
    if (force && kind <= CORE_ACTION_LAST && kind != CORE_ACTION_KEEPS_FORCE_A && kind != CORE_ACTION_KEEPS_FORCE_B)
        kind = CORE_ACTION_DEFAULT;
    if (kind == WORLD_ACTIONS) {
        // A single click that starts nothing stays silent; other selections may still call the
        // agent out if the call-out key is down.
        if (!singleClick)
            CallOut(agent);
        return;
    }
    if (kind == CORE_ACTION_REFUSED)
        NoteRefusal();
    if (selectFlags & GM_SELECT_DUE_TO_CLICK)
        GmCamNoteWorldClick();
    GmCoreActionPerform(kind, agent, singleClick ? 1 : 0);
}

// An observer reports everyone. Otherwise there must be a local player, who may always be
// reported; others qualify only while the controlled character is dead and they are in the
// player's party.
bool GmViewShouldReportPlayer(uint32_t player) {
    if (MissionCliIsObserver())
        return true;
    const uint32_t local = MissionCliGetPlayerId();
    if (!local)
        return false;
    if (player == local)
        return true;
    return ControlledIsDead() && PartyCliPartyFindPlayer(PartyCliGetPlayerPartyId(), player, nullptr);
}

bool GmViewShouldReportAgent(uint32_t agent) {
    if (MissionCliIsObserver())
        return true;
    // An agent with a player is judged by the player rule alone; the tests below are for agents
    // without one.
    if (const uint32_t player = AvCharGetPlayerId(agent))
        return GmViewShouldReportPlayer(player);
    if (agent == CharCliAgentGetControlled())
        return true;
    return ControlledIsDead() && PartyCliPartyFindMemberByAgent(PartyCliGetPlayerPartyId(), agent);
}

namespace {

// The server hears of a selection unless actions are held back: of the player when the rules take
// the player, else of the agent when they take the agent.
void ReportSelection(AgentId agent, uint32_t player) {
    if (IGmViewGet()->flags & GM_VIEW_ACTIONS_SUPPRESSED)
        return;
    // A player the rules refuse does not end the matter: the agent's rule is asked next.
    if (player && GmViewShouldReportPlayer(player))
        CharCliReportTargetPlayer(player);
    else if (GmViewShouldReportAgent(agent))
        CharCliReportTarget(agent);
}

}  // namespace

void GmViewSelectAndReport(const GmSelectMsg& select, bool player) {
    // Checked before the lookup, so an id at or past the limit is logged and leaves the target
    // unchanged.
    if (player && select.id >= CHAR_PLAYER_ID_LIMIT) {
        LogMsg(2, "GmView: a selection of player %u, past the player ids", select.id);
        return;
    }
    const AgentId agent = player ? CharCliPlayerGetAgent(select.id) : select.id;
    if (!agent || !AvValidate(agent))
        return;
    // The target is set and reported even when no interaction follows.
    AvSelectSetTarget(agent);
    ReportSelection(agent, player ? select.id : AvCharGetPlayerId(agent));
    // Noted here as well as in GmViewSelect, which is skipped for no-interact messages and can
    // return before its own note.
    if (select.flags & GM_SELECT_DUE_TO_CLICK)
        GmCamNoteWorldClick();
    if (!(select.flags & GM_SELECT_NO_INTERACT))
        GmViewSelect(agent, false, select.flags);
}
