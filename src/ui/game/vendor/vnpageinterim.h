// The vendor window's service pages, before they are built. Each is interim: an empty page.
#pragma once

#include "ui/game/gminterim.h"

const FrameProc VnLearnSkillProc = GmInterimPanelProc;
const FrameProc VnUnlockHeroProc = GmInterimPanelProc;
const FrameProc VnUnlockItemProc = GmInterimPanelProc;
const FrameProc VnUnlockSkillProc = GmInterimPanelProc;
