// The client as a busy map's traffic reaches it without a window, for the flood's test and its
// benchmark: the agent world and character views on the agent-view tests' map, drawn by the
// in-game view's render hook on the null back end; the chat log, written as the UI root writes
// it; and the in-game view's routing of hints and notices into its queues of them. What reaches
// the interface is counted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gr/grdevice.h"

// The traffic counted as it reaches the interface, named as the game peer records what it sent
// (tools/peers/floodtraffic.py).
struct FloodTraffic {
    const char* name;
    uint32_t msgId;
};
extern const FloodTraffic FLOOD_TRAFFIC[];
const size_t FLOOD_TRAFFIC_KINDS = 3;

struct FloodWorld {
    HGrDevice device = nullptr;
    uint32_t view = 0;  // the frame the in-game view renders for and routes to
    uint32_t arrived[FLOOD_TRAFFIC_KINDS] = {};
};

// Makes the world; one at a time. Needs an event context, as the frame toolkit does.
void FloodWorldStart(FloodWorld* world);

// Ends what FloodWorldStart made.
void FloodWorldStop(FloodWorld* world);

// A frame of the world `elapsed` seconds after the one before: the frame services the in-game view
// runs, the frame toolkit's time step, the views' update, which steps the agents, and the view's
// render hook, composition and end of frame.
void FloodWorldFrame(FloodWorld* world, float elapsed);

// The most frames one of the view's queues holds now, the one shown and those waiting.
uint32_t FloodWorldMostQueued(const FloodWorld& world);

// Empties the view's queues, as leaving the map does.
void FloodWorldClearQueues(const FloodWorld& world);

// The party search entries the party client lists.
uint32_t FloodWorldSearchEntries();
