// Interim: the calls the view manager and the base view make into modules not built yet (the other
// agent-view modules, composites, map overlays and visibility levels). Each has the
// least behaviour the callers need, under the name and arguments of its own module, and goes when
// that module lands.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/agent/agent.h"
#include "engine/gr/grmodel.h"
#include "engine/model/model.h"

struct CPartition;

// Map overlays (ground decals).
typedef HHandle HMapOverlay;
// Interim: no decals are drawn yet; moving or colouring one changes nothing.
void MapOverlayUpdate(HMapOverlay overlay, const AgentPoint& point, const Vec2& facing);
void MapOverlaySetColor(HMapOverlay overlay, uint32_t color);

// Interim: no selection art exists yet; null.
HMapOverlay SelectArtCreate(float radius, uint32_t art);

// Interim: no visibility levels yet: every partition cell that holds a view is visible in both
// layers (both bits set in the cells' visibility flags, the cells in the partition's results).
void AvQueryVisibleCells(CPartition* partition, const Vec3& eye);

// Interim: the selection module is not built; nothing is selected, so nothing changes.
void SelectStartup();
void SelectShutdown();
void SelectTick(float elapsed);
void SelectSuspend(uint32_t on);
void SelectOnViewDestroyed(AgentId agent, bool isCharacter);

// Interim: the other agent-view modules are not built; they have nothing to start, advance, draw
// or free.
void AvCharRetryPendingGhosts();
void AvCharSpinMarker(float elapsed);
void AvMusicStartup();
void AvMusicShutdown();
void AvMusicUpdate(float elapsed);
void AvShadowStartup();
void AvShadowShutdown();
void AvShadowFinishTransitions();
void AvShadowUpdateProximity(AgentId controlled);
void FootprintStartup();
void FootprintShutdown();
void FootprintCollect(TArray<HGrModel>* models);
void GhostUpdateAll(float elapsed, TArray<HGrModel>* models);
void GhostShutdown();
void ProjectileUpdateAll(float elapsed, TArray<HGrModel>* models);
void ProjectileShutdown();
void StreakUpdateAll(float elapsed, TArray<HGrModel>* models);
void StreakShutdown();
void MannequinCollect(TArray<HGrModel>* models);
void MannequinShutdown();
void FlagShutdown();
void CharAnimShutdown();
void AvItemViewsUpdateUnavailable();
void AvGadgetReleaseListFree();
void AvItemHeldBackFree();

// Interim: the character client keeps no map markers yet; 0 with a zeroed record (word 0 the
// marker id, words 1 and 2 its x and y).
uint32_t CharCliMarkerGetData(uint32_t marker, uint32_t record[9]);
