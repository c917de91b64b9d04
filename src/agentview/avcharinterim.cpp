// Implements avcharinterim.h.
#include "agentview/avcharinterim.h"

#include "agentview/avcharview.h"

void CharAnimPlayAction(CCharView* view, IAgentView::ActionChar* action) {
    view->FinishAction(action);
}

void CharAnimOnTrigger(CCharView* view, IAgentView::CTrigger* trigger) {
    switch (trigger->type) {
    case CHAR_TRIGGER_HIT_POINT:
    case CHAR_TRIGGER_HELD_END:
    case CHAR_TRIGGER_CAST_RELEASE:
    case CHAR_TRIGGER_KEY_RELEASE:
        while (IAgentView::ActionChar* action = trigger->actions.Head())
            view->FinishAction(action);
        view->m_animState &= ~CHAR_ANIM_QUEUE_WAITS;
        break;
    default:
        break;
    }
}

void AvCharBuildModel(CCharView*) {}

uint32_t AvCharTeamColor(uint8_t) {
    return 0xFFFFFFFF;
}

const wchar_t* AvCharNameText(AgentId) {
    return nullptr;
}

uint32_t MissionCliGetTeamCount() {
    return 0;
}
