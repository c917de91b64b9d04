// Interim: the calls the view manager and the base view make into modules not built yet (the other
// agent-view modules and composites). Each has the least behaviour the callers need, under the
// name and arguments of its own module, and goes when that module lands.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/agent/agent.h"
#include "engine/gr/grmodel.h"
#include "engine/map/mapoverlayinterim.h"
#include "engine/model/model.h"

// Interim: the other agent-view modules are not built; they have nothing to start, advance, draw
// or free.
void AvCharSpinMarker(float elapsed);
void AvShadowStartup();
void AvShadowShutdown();
void AvShadowFinishTransitions();
void AvShadowUpdateProximity(AgentId controlled);
void StreakUpdateAll(float elapsed, TArray<HGrModel>* models);
// Interim: streaks are not drawn yet.
void StreakCreate(uint32_t streakClass, HModel model, float seconds);
void StreakShutdown();
void MannequinCollect(TArray<HGrModel>* models);
void MannequinShutdown();
void FlagShutdown();
void AvItemViewsUpdateUnavailable();
void AvGadgetReleaseListFree();
void AvItemHeldBackFree();

// Interim: the character client keeps no map markers yet; 0 with a zeroed record (word 0 the
// marker id, words 1 and 2 its x and y).
uint32_t CharCliMarkerGetData(uint32_t marker, uint32_t record[9]);
