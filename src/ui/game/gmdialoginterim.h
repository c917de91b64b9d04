// The panels of the in-game view's floating dialogs, opened before they are built: the dialogs of
// the game screen and skill windows that have no folder yet. Each is interim: an empty frame.
#pragma once

#include "ui/game/gminterim.h"

const FrameProc FeatBoardProc = GmInterimPanelProc;
const FrameProc GmHelpGuideProc = GmInterimPanelProc;
const FrameProc GmMercenaryRosterProc = GmInterimPanelProc;
const FrameProc PvpItemCreateProc = GmInterimPanelProc;
