// The compass frame's record and the rules its files share: the frame procedure (compass.cpp),
// commands and drops (compasscommand.cpp), and the drag cursor and marker tooltips
// (compassdrag.cpp).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "ui/game/compass/compassgeom.h"
#include "ui/game/compass/compassaicontrol.h"
#include "ui/game/compass/compasscanvas.h"
#include "ui/game/compass/compassmap.h"
#include "ui/game/compass/compassmarker.h"
#include "ui/game/compass/compassmodel.h"
#include "ui/game/compass/compasstarget.h"

struct Compass {
    uint32_t frameId = 0;
    uint32_t mode = COMPASS_COMMAND_NONE;
    Vec2 size = {0, 0};
    CompassLayout layout = {};
    // The last usable camera direction.
    Vec2 direction = {0, 1};
    // A command chosen from none starts its flag drag at the next update.
    bool dragPending = false;
    // A command key waits for the key timer, which tells a single press from a double one.
    uint32_t pendingCommand = COMPASS_COMMAND_NONE;
    uint32_t tooltipMarker = 0;
    MathSmoothCd2Record centre = {};
    CompassAiControl* aiControl = nullptr;
    CompassCanvas* canvas = nullptr;
    CompassModel* model = nullptr;
    CompassMap* map = nullptr;
    CompassMarker* markers = nullptr;
    CompassTarget* targets = nullptr;
    HFrameImageList buttonImages = nullptr;
    HFrameImageList flagImages = nullptr;
};

// --- Commands (compasscommand.cpp) ---

// Whether command `command` can be given now: never in an outpost; a hero command when the party
// has that many heroes; the all-heroes command with a hero, or for a leader whose party has
// henchmen or heroes.
bool CompassCommandAvailable(uint32_t command);
// Whether the flag of `command` is placed.
bool CompassIsFlagPlaced(uint32_t command);
// The agent of the hero that hero command `command` (1 to 7) commands; 0 when there is none.
uint32_t CompassHeroAgent(uint32_t command);
// Sends command `command`'s flag (0 all heroes, else a hero's) to `point`; (+inf, +inf) removes it.
void CompassSendFlag(uint32_t command, const AgentPoint& point);
// Ends the command: none selected, redrawn, a running flag drag cancelled.
void CompassCancelCommand(Compass* compass);
// The player's press of a mouse button, its release, a command key, the key timer and a drop.
void CompassMouseUp(Compass* compass, Vec2 point);
void CompassCommandKey(Compass* compass, uint32_t key);
void CompassKeyTimer(Compass* compass);
void CompassDrop(Compass* compass, const FrameMsgDropTarget& drop);

// --- Drag cursor and marker tooltips (compassdrag.cpp) ---

// Message 37: the cursor of the running flag drag.
void CompassDragCursor(const Compass* compass, const FrameMsgDragSource& drag);
// Message 36: the flag drag ended.
void CompassDragEnded(Compass* compass, const FrameMsgDragSource& drag);
// Message 40: a drag over the compass.
void CompassDragOver(Compass* compass, const FrameMsgDropTarget& drag);
// Removes the marker tooltip and the marker highlight.
void CompassClearTooltip(Compass* compass);
