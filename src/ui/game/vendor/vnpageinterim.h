// The vendor window's service pages, before they are built. Each is interim: an empty page.
#pragma once

#include "ui/game/gminterim.h"

const FrameProc VnGuildServicesProc = GmInterimPanelProc;
const FrameProc VnGuildAdjustFactionProc = GmInterimPanelProc;
const FrameProc VnGuildRegisterProc = GmInterimPanelProc;
const FrameProc VnGuildTabardProc = GmInterimPanelProc;
