// Selection: which agents carry the three selection states of the views (highlight, target,
// second target), the automatic target chosen from the camera and the focus point, and the
// selection rings drawn on the ground. Every change of the targets goes to the UI and to the game
// server. The view API is its public face; the view manager reports destroyed views, suspension
// and the frame tick. Main thread only.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "engine/map/mapoverlay.h"

struct Ghost;

// Selection art kinds: highlight, target, the base's default.
const uint32_t SELECT_ART_HIGHLIGHT = 0;
const uint32_t SELECT_ART_TARGET = 1;
const uint32_t SELECT_ART_DEFAULT = 2;
const uint32_t SELECT_ART = 3;

// Six words: current target, whether it changed, automatic target, whether it changed, manual
// target, whether it changed.
const uint32_t UI_MSG_TARGET_CHANGED = 0x10000020;

// Loads the ring textures and zeroes every target; closes the textures.
void SelectStartup();
void SelectShutdown();

// The ground ring of `art` (below SELECT_ART) sized to `radius` (at least 1); null when the map
// makes none.
HMapOverlay SelectArtCreate(float radius, uint32_t art);

// Makes `manual` and `autoTarget` the targets (an id without a view counts as 0), moves the view
// states, reports the current and second target to the server and posts UI_MSG_TARGET_CHANGED.
// Nothing while the views are suspended or when neither changes.
void SelectSetTargets(AgentId manual, AgentId autoTarget);
void SelectSetManual(AgentId agent);
// Moves the highlight to `agent` (0: none; an id without a view counts as 0).
void SelectSetHighlight(AgentId agent);
// Switches the states of `agent` off and on again, so its art and name tag follow its view.
void SelectRefreshAgent(AgentId agent);

AgentId SelectGetManual();
AgentId SelectGetAuto();
AgentId SelectGetHighlight();
// The manual target, else the automatic one.
AgentId SelectGetTarget();

// The automatic rules: by score from the camera, and else the nearest agent to the focus point.
// Switching one between off and on chooses at once.
void SelectSetScoreMode(uint32_t on);
void SelectSetNearestMode(uint32_t on);
// Chooses the automatic target now.
void SelectUpdateAuto();

// Marks the ground point under `point` with the target cursor, which plays its sequence once, in
// place of the one shown before; none while the views are suspended.
void SelectSetTargetCursor(const AgentPoint& point);
// For tests: the target cursor's ghost, null when none.
const Ghost* SelectTestTargetCursor();

// View lifetime, suspension and the frame tick, from the view API and the view manager.
void SelectOnViewCreated(AgentId agent);
void SelectOnViewDestroyed(AgentId agent, bool isCharacter);
void SelectSuspend(uint32_t on);
void SelectTick(float elapsed);
