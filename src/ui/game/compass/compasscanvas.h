// Everything players put on the compass: the hero command flags (all heroes and heroes 1 to 7)
// where the character client says they are; pings, a short ring with a sound, from a click, a
// party member or a one-point drawing; and drawings, strokes the player draws with the mouse (sent
// to the game server in packets every 250 ms) or receives from other players (replayed point by
// point), drawn as smooth ribbons that fade out over five seconds. The compass frame creates it,
// updates it every frame and routes input and the clients' messages to it.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frimglist.h"
#include "ui/game/compass/compassaicontrol.h"
#include "ui/game/compass/compasscontent.h"

struct CompassCanvas;

// What a press on the canvas starts: a stroke, or the selected command's flag at that point.
enum CompassCanvasAction { COMPASS_CANVAS_BEGIN_STROKE, COMPASS_CANVAS_PLACE_FLAG };
// Every command's flag, for CompassCanvasClearFlags.
const uint32_t COMPASS_EVERY_FLAG = COMPASS_BUTTON_NONE;
// The most pings shown at once.
const uint32_t COMPASS_PINGS = 8;
// The most strokes kept at once, and points a stroke keeps: what the server sends beyond them is
// refused, so the ribbons stay within what 16-bit indices reach.
const uint32_t COMPASS_STROKES = 16;
const uint32_t COMPASS_STROKE_POINTS = 256;

// The payloads of the character client's drawing and ping messages.
struct CompassRemoteStroke {
    uint32_t owner;
    uint32_t id;
    uint32_t count;
    const CharCliKnot* cells;
};
struct CompassRemotePing {
    int32_t x;
    int32_t y;
    uint32_t color;
};

// The canvas of compass frame `frameId` over compass square `square`; flags drawn from
// `flagImages` (8 images of 32 x 32; the canvas keeps a handle of its own). The flags the client
// already knows are shown.
CompassCanvas* CompassCanvasCreate(uint32_t frameId, const MathRect& square, HFrameImageList flagImages);
void CompassCanvasDestroy(CompassCanvas* canvas);
void CompassCanvasSetRect(CompassCanvas* canvas, const MathRect& square);
// Adds the ribbons, pings and flags to the compass frame's content (during its content rebuild).
void CompassCanvasAddContent(const CompassCanvas* canvas, const CompassContent& content);
// Ages pings and points, sends the local stroke's new points, and places everything for the disc
// centred on world point `centre` with unit `direction` up.
void CompassCanvasUpdate(CompassCanvas* canvas, Vec2 centre, Vec2 direction);

// Whether frame point `point` lies on the disc.
bool CompassCanvasInDisc(const CompassCanvas* canvas, Vec2 point);
// A press at frame point `point`: begins a stroke, or sends command `command`'s flag there.
void CompassCanvasMouseDown(CompassCanvas* canvas, Vec2 point, CompassCanvasAction action, uint32_t command);
void CompassCanvasMouseMove(CompassCanvas* canvas, Vec2 point);
void CompassCanvasMouseUp(CompassCanvas* canvas, Vec2 point);

// Sends command `command`'s flag to the world point under screen point `screenPoint` (nothing
// when the view ray meets nothing), respectively to world point `worldPoint`.
void CompassCanvasPlaceFlagAtScreen(CompassCanvas* canvas, Vec2 screenPoint, uint32_t command);
void CompassCanvasPlaceFlagAtWorld(CompassCanvas* canvas, Vec2 worldPoint, uint32_t command);
// Asks the server to remove command `command`'s flag, or every placed flag for COMPASS_EVERY_FLAG.
void CompassCanvasClearFlags(CompassCanvas* canvas, uint32_t command);
// The client moved the flag of hero agent `agent` (0: all heroes) to `point`; (+inf, +inf) on
// plane 0 removes it. `nearMarker` draws it highlighted.
void CompassCanvasSetFlag(CompassCanvas* canvas, uint32_t agent, const CharCliPoint& point, bool nearMarker);

// A drawing received from another player, a ping received, a party member's marked agent.
void CompassCanvasAddRemoteStroke(CompassCanvas* canvas, const CompassRemoteStroke& stroke);
void CompassCanvasPingAt(CompassCanvas* canvas, const CompassRemotePing& ping);
void CompassCanvasPingAgent(CompassCanvas* canvas, uint32_t agent);
// Shows the polyline of `count` world points (the compass's message 73), replacing the last one.
void CompassCanvasDraw(CompassCanvas* canvas, uint32_t count, const Vec2* points);

// For the compass's tests: the pings shown, whether command `command`'s flag is shown, and the
// ribbons' vertex count at the last update.
uint32_t CompassCanvasTestGetPingCount(const CompassCanvas* canvas);
bool CompassCanvasTestHasFlag(const CompassCanvas* canvas, uint32_t command);
uint32_t CompassCanvasTestGetRibbonVertices(const CompassCanvas* canvas);
