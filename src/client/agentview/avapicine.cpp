// Implements the cut-scene part of avapi.h: the views' cinematic mode and what the cut-scene
// player asks of single characters.
#include "client/agentview/avapi.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/log.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avshadow.h"
#include "client/char/cli/chcliapi.h"

namespace {

const uint32_t CINEMATIC_SHADOW_MODE = 1;
const uint32_t HAND_SLOTS = 2;

// The shadow mode in force before the cut-scene began.
uint32_t s_savedShadowMode = 0;

// The items the character client holds for the hands of `agent`, each queued to be equipped.
void EquipHeldItems(AgentId agent) {
    for (uint32_t slot = 0; slot < HAND_SLOTS; ++slot) {
        if (uint32_t item = CharCliAgentGetEquippedItem(agent, slot))
            AvCharEquip(agent, slot, item);
    }
}

}  // namespace

bool AvCharPlayScriptedAnimation(AgentId agent, uint32_t key, uint32_t looping, uint32_t variant) {
    CCharView* view = AvCharFind(agent);
    return view && view->PlayScriptSequence(key, looping != 0, variant);
}

void AvCharEndScriptedAnimation(AgentId agent) {
    if (CCharView* view = AvCharFind(agent))
        view->EndScriptLoop();
}

void AvCharSeqPlay(AgentId agent, uint32_t key, uint32_t loop) {
    if (CCharView* view = AvCharFind(agent))
        view->ScriptSeqPlay(key, loop != 0);
}

void AvCharSeqStop(AgentId agent, uint32_t key) {
    if (CCharView* view = AvCharFind(agent))
        view->ScriptSeqStop(key);
}

void AvCharSeqSetPhase(AgentId agent, uint32_t key, float phase) {
    CCharView* view = AvCharFind(agent);
    if (!view)
        return;
    if (!std::isfinite(phase)) {
        LogMsg(2, "AvCharSeqSetPhase: phase not a finite number; dropped");
        return;
    }
    view->ScriptSeqSetPhase(key, phase);
}

void AvCharRestoreEquipment(AgentId agent, uint32_t unequip) {
    if (!AvCharFind(agent))
        return;
    if (!unequip) {
        EquipHeldItems(agent);
        return;
    }
    for (uint32_t slot = 0; slot < HAND_SLOTS; ++slot)
        AvCharUnequip(agent, slot);
}

uint32_t AvCharFadeTo(AgentId agent, float alpha, uint32_t milliseconds) {
    CCharView* view = AvCharFind(agent);
    if (!view)
        return 0;
    if (!std::isfinite(alpha)) {
        LogMsg(2, "AvCharFadeTo: alpha not a finite number; dropped");
        return 0;
    }
    view->SetFade(std::clamp(alpha, 0.0f, 1.0f), milliseconds);
    return 1;
}

void AvBeginCinematic() {
    // A second begin would save the cut-scene's own shadow mode as the one to return to and leave
    // the views suspended after the end.
    if (ManagerTestModes(AV_MODE_CINEMATIC)) {
        LogMsg(2, "AvBeginCinematic: a cut-scene runs already; ignored");
        return;
    }
    s_savedShadowMode = AvShadowGetMode();
    ManagerSetModes(AV_MODE_CINEMATIC);
    ManagerSuspend();
    AvShadowSetMode(CINEMATIC_SHADOW_MODE);
}

void AvEndCinematic() {
    if (!ManagerTestModes(AV_MODE_CINEMATIC)) {
        LogMsg(2, "AvEndCinematic: no cut-scene began; ignored");
        return;
    }
    ManagerClearModes(AV_MODE_CINEMATIC);
    ManagerResume();
    TArray<AgentId> agents;
    ManagerEnumAgents(AV_KIND_CHAR, &agents);
    for (AgentId agent : agents) {
        CCharView* view = AvCharFind(agent);
        ASSERT_MSG(view, "charAgent");
        view->EndScriptLoop();
        EquipHeldItems(agent);
    }
    AvShadowSetMode(s_savedShadowMode);
}

uint32_t AvIsCinematic() {
    return ManagerTestModes(AV_MODE_CINEMATIC) ? 1 : 0;
}
