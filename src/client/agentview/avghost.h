// Ghosts: free-standing effect models of the agent views. A ghost stands at a point, follows an
// agent (optionally at an action point of its model), stretches as a beam between two agents,
// or floats on the water under a character; it plays a sequence of its model and lives until it
// is released or for a lifetime, after which it stops emitting and goes once its particles have
// died out. The agent views' render collection advances and draws them every frame. Main thread
// only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "client/agent/agent.h"
#include "engine/gr/grmodel.h"
#include "engine/model/model.h"

struct Ghost;

// A ghost's model: its creation flags, plain and lit, and its render group.
const uint32_t GHOST_MODEL_FLAGS = 2;
const uint32_t GHOST_MODEL_LIGHT = 10;
const uint32_t GHOST_RENDER_GROUP = 2;

const uint32_t GHOST_FLAG_CENTER_ON_BODY = 0x1;
const uint32_t GHOST_FLAG_NO_PRELOAD = 0x2;
const uint32_t GHOST_FLAG_MODEL_LIGHT = 0x4;
const uint32_t GHOST_FLAG_WATER_EFFECT = 0x8;

// A ghost of the model file `fileName`, or null while the file is still loading (unless
// GHOST_FLAG_NO_PRELOAD). Lifetime 0: its sequence's length; +infinity: until released.
Ghost* GhostCreateFromFile(const wchar_t* fileName, uint32_t key, float lifetime, const Vec3& point, uint32_t flags);
// A ghost of `model` (it keeps a duplicate) at `point`, respectively at `agent`'s view.
Ghost* GhostCreateForModel(HModel model, uint32_t key, float lifetime, const Vec3& point, uint32_t flags);
Ghost* GhostCreateAtAgent(HModel model, uint32_t key, float lifetime, AgentId agent, uint32_t flags);
// Follows `agent`; a water ghost is registered under it.
void GhostAttach(Ghost* ghost, AgentId agent);
// Stretches to `agent`, respectively turns toward it.
void GhostSetBeamTarget(Ghost* ghost, AgentId agent);
void GhostSetFaceTarget(Ghost* ghost, AgentId agent);
void GhostSetPosition(Ghost* ghost, float x, float y);
void GhostSetScale(Ghost* ghost, float scale);
// Tints the model's first blit texture by colour `colorId`.
void GhostSetColor(Ghost* ghost, uint32_t colorId);
void GhostPlaySequence(Ghost* ghost, uint32_t key);
// The water ghost registered under `agent`, or null.
Ghost* GhostFindWater(AgentId agent);
// Ends the ghost after `delay` seconds (and its particles).
void GhostDestroyLater(Ghost* ghost, float delay);
// `func` is called with the ghost when its lifetime ends (not when it is released): a holder of
// the ghost forgets it there.
void GhostSetEndCallback(Ghost* ghost, void (*func)(Ghost* ghost));
// Ends the ghost now; the caller's reference is gone.
void GhostRelease(Ghost* ghost);
// Advances every ghost by `elapsed` seconds and adds their models to `models`.
void GhostUpdateAll(float elapsed, TArray<HGrModel>* models);
void GhostShutdown();
// For tests: the ghosts alive (not released), those of archive file `fileId` unless it is 0; and
// a ghost's position.
uint32_t GhostTestCount(uint32_t fileId = 0);
Vec3 GhostTestPosition(const Ghost* ghost);
