// The agent-view manager: the table of every agent's view by AgentId, the per-map start-up and
// shutdown of the agent-view modules, the per-frame tick and render collection, picking the agent
// under the mouse, area queries, the controlled agent and the focus point, the name-tag masks, the
// suspend counter and the mode bits. The in-game view drives the frame entry points; the view
// modules use the rest. Main thread only; views are neither added nor removed while the manager
// walks its table.
#pragma once

#include <cstdint>

#include "client/agentview/avview.h"

// Mode bits.
const uint32_t AV_MODE_CINEMATIC = 0x1;
const uint32_t AV_MODE_NOT_PLAYER = 0x4;  // the focus is not the local player's own agent

// --- Frame entry points (the in-game view) ---

// Starts every agent-view module for the current map, which must exist.
void AvStartup();
// Removes every agent of both worlds, destroys every view and shuts the modules down.
void AvShutdown();
// The camera of the coming frame.
void AvSetCamera(const Vec3& eye, const Vec3& target);
// The per-frame tick: advances the agents by `elapsed` seconds (at most 2^31 - 1 ms), then the
// views; nothing at all for exactly 0.
void AvUpdate(float elapsed);
// Appends the frame's agent-view models to `models`; *first and *count give the range the views
// themselves added.
void AvRender(float elapsed, TArray<HGrModel>* models, uint32_t* first, uint32_t* count);

// The camera eye; the unit horizontal forward; the distance from the eye to `point`.
Vec3 AvGetCameraPosition();
Vec2 AvGetCameraForward2d();
float AvGetCameraDistance(const Vec3& point);

// --- The view table ---

// Whether the views are started for a map (between AvStartup and AvShutdown).
bool ManagerIsStarted();
// The view of `agent`, or null. The kind forms answer only a view of their kind.
CAgentView* ManagerFindAgent(AgentId agent);
// The views filed with the manager, of every kind: what a run must leave none of once its agents go.
uint32_t ManagerGetViewCount();
CAgentView* AvManagerFindChar(AgentId agent);
CAgentView* ManagerFindGadget(AgentId agent);
CAgentView* ManagerFindItem(AgentId agent);
// Files a constructed view under its agent, in the list of its kind and in the partition, and
// applies the tag masks. A view already filed under that agent is removed first.
void ManagerAddView(CAgentView* view);
// Unlinks the view from everything and destroys it.
void ManagerRemoveView(CAgentView* view);
// Appends, in table order, the agent of every view whose MatchKind passes `mask`.
void ManagerEnumAgents(uint32_t mask, TArray<AgentId>* agents);
// The same for the views filed in the partition cells `rect` (x0, y0, x1, y1) overlaps, each once.
void ManagerEnumAgentsInRect(const float rect[4], uint32_t mask, TArray<AgentId>* agents);
// The view under the projection-space point (x, y) (-1..1 each) that passes `mask`, or null.
CAgentView* ManagerPickAgent(uint32_t mask, float x, float y);
// Closes `handle` at the start of the next manager update.
void ManagerReleaseLater(HHandle handle);
// Advances every view by `elapsed` seconds and files it anew in the partition.
void ManagerUpdate(float elapsed);
// Renders every view into the manager's list, then hands duplicates of them to `models`.
void ManagerCollectRenderModels(float elapsed, TArray<HGrModel>* models);

// --- Focus ---

void ManagerSetControlledAgent(AgentId agent);
// The controlled agent when it has a view, else 0.
AgentId ManagerGetControlledAgent();
// Focuses the map marker `marker` instead of an agent; false, logged, for an unknown marker.
bool ManagerFocusMarker(uint32_t marker);
void ManagerSetFocusPoint(const Vec3& point);
Vec3 ManagerGetFocusPoint();

// --- Name tags, modes, suspension, alert ---

void ManagerSetAlwaysTagMask(uint32_t mask);
void ManagerSetNearTagMask(uint32_t mask);
void ManagerApplyTagMasks(CAgentView* view);
void ManagerSetModes(uint32_t bits);
void ManagerClearModes(uint32_t bits);
uint32_t ManagerTestModes(uint32_t bits);
// True while the local player observes or the focus is not the player's agent.
bool ManagerIsDetached();
// Suspensions nest; views are hidden until the last is resumed.
void ManagerSuspend();
void ManagerResume();
bool ManagerIsActive();
void ManagerAlertAddRef();
void ManagerAlertRelease();
bool ManagerAlertIsActive();
void ManagerSetSkillNoticeMode(uint32_t mode);
uint32_t ManagerGetSkillNoticeMode();
