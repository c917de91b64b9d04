// The mission's score boxes: one box per score entry of the mission client, hosted by the mission
// status panel.
#pragma once

#include "engine/frame/frame.h"
#include "ui/game/gminterim.h"

// Interim: an empty frame that takes no mouse input, until the score boxes are built.
const FrameProc ScoreBoxProc = GmInterimPanelProc;
