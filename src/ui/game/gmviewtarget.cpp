// The view's target changes and examine mode of gmviewtarget.h.
#include "ui/game/gmviewtarget.h"

#include <cwchar>

#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmtrade.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmint.h"
#include "ui/game/gmviewint.h"
#include "ui/uiint.h"

namespace {

// The selection's record of a change: each target with whether it changed.
struct TargetChange {
    uint32_t target;  // the manual target, else the automatic one
    uint32_t targetChanged;
    uint32_t autoTarget;
    uint32_t autoChanged;
    uint32_t manual;
    uint32_t manualChanged;
};

const uint32_t CHANNEL_GAME_MASTER = 10;

// Whether the player may trade with `target` now: a trade partner, while no trade is past its
// prompt.
bool TradeOffered(uint32_t view, uint32_t target) {
    if (!GmViewIsTradePartner(target))
        return false;
    uint32_t trading = 0;
    if (const uint32_t trade = GmDialogGetFrame(view, DLG_TRADE))
        FrameSendMessage(trade, GM_TRADE_MSG_IS_PAST_PROMPT, nullptr, &trading);
    return !trading;
}

// Asks the game server for its report on `agent`; a cleared target is nothing to examine.
void Examine(uint32_t agent) {
    if (!agent)
        return;
    if (!AvValidate(agent)) {
        LogMsg(GM_LOG_WARNING, "GmView: agent %u to examine has no view", agent);
        return;
    }
    wchar_t command[GM_COMMAND_CHARS];
    std::swprintf(command, GM_COMMAND_CHARS, L"/.examine %u", agent);
    CommCliSend(command, agent);
}

bool ExamineAllowed() {
    if (MissionCliIsGameMaster())
        return true;
    LogMsg(GM_LOG_WARNING, "GmView: examine mode is for game masters; ignored");
    return false;
}

}  // namespace

bool GmViewIsTradePartner(uint32_t agent) {
    const uint32_t player = AvCharGetPlayerId(agent);
    return player && player != MissionCliGetPlayerId() && AvCharGetRelation(agent) != CHAR_RELATION_HOSTILE;
}

bool GmViewTargetChanged(uint32_t view, uint32_t, void* data) {
    const TargetChange& change = *static_cast<const TargetChange*>(data);
    if (const uint32_t button = FrameGetChild(view, GM_VIEW_CHILD_TRADE_BUTTON))
        FrameShow(button, TradeOffered(view, change.target));
    if (change.targetChanged) {
        // The new target is what the view hovers until the mouse moves again.
        IGmViewSetFlag(GM_VIEW_MOUSE_MOVED, false);
        AvSelectSetHighlight(change.target);
        if (IGmViewGet()->flags & GM_VIEW_EXAMINE)
            Examine(change.target);
    }
    if (change.manualChanged)
        GmCamSetLookAtAgent(0);
    return true;
}

bool GmViewExamineToggle(uint32_t, uint32_t, void*) {
    if (!ExamineAllowed())
        return true;
    GmViewState* state = IGmViewGet();
    state->flags ^= GM_VIEW_EXAMINE;
    const wchar_t* said = (state->flags & GM_VIEW_EXAMINE) ? L"Examine mode enabled." : L"Examine mode disabled.";
    CommCliPrint(CHANNEL_GAME_MASTER, TextEncodeArgs(UI_TEXT_LITERAL, TEXT_PARAM_STR1, said, TEXT_PARAM_END));
    return true;
}

bool GmViewExamineTarget(uint32_t, uint32_t, void*) {
    if (ExamineAllowed())
        Examine(AvSelectGetTarget());
    return true;
}

void GmViewExamineCheckRights() {
    if (!MissionCliIsGameMaster())
        IGmViewSetFlag(GM_VIEW_EXAMINE, false);
}
