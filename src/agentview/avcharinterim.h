// Interim: what the character view asks of modules not built yet (its animation playback, model
// and equipment, the character client's names, the mission client's team queries). Each has
// the least behaviour the view needs and goes when its module lands.
#pragma once

#include <cstdint>

#include "agentview/avtrigger.h"
#include "engine/agent/agent.h"

class CCharView;

// Animation playback of an attack, emote, body sequence, skill or activation action: nothing to
// show, so the action is done at once.
void CharAnimPlayAction(CCharView* view, IAgentView::ActionChar* action);
// A trigger of the view fired: held actions are released at their trigger, as the playback will
// do at their moments, and the queue goes on.
void CharAnimOnTrigger(CCharView* view, IAgentView::CTrigger* trigger);
// Model and equipment: characters have no model yet.
void AvCharBuildModel(CCharView* view);
// The colour of team colour `id`: white until the colour table lands.
uint32_t AvCharTeamColor(uint8_t id);
// The character client's name of `agent`: none yet, so no name tag.
const wchar_t* AvCharNameText(AgentId agent);
// The mission client's number of teams: none known yet.
uint32_t MissionCliGetTeamCount();
