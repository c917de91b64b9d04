// The compass canvas's record and the layer its files share: flags, pings and input
// (compasscanvas.cpp), and strokes with their ribbons (compassstroke.cpp).
#pragma once

#include <cstdint>

#include "client/char/cli/chclimsg.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grmodel.h"
#include "sound/sound.h"
#include "ui/game/compass/compasscanvas.h"
#include "ui/game/compass/compassquad.h"

// A point of a stroke: when it is due (ms), its age (s) and its world position.
struct CompassStrokePoint {
    uint32_t time;
    float age;
    Vec2 world;
};

// Owners of strokes: the local player's, and the polyline of the compass's message 73.
const uint32_t COMPASS_OWNER_LOCAL = 0;
const uint32_t COMPASS_OWNER_SCRIPT = 0xFFFFFFFF;

struct CompassStroke {
    bool used;
    uint32_t owner;
    uint32_t id;
    uint32_t color;
    uint32_t count;
    CompassStrokePoint points[COMPASS_STROKE_POINTS];
};

struct CompassPing {
    float age;
    uint32_t agent;
    uint32_t color;
    HGrModel quad;
    HGrModel ring;
    Vec2 world;
    HSound sound;
    bool follows;
};

struct CompassFlag {
    bool placed;
    // Null while the flag images are missing.
    HGrModel model;
    Vec2 world;
};

// Local stroke ids circulate through a queue of this many.
const uint32_t COMPASS_LOCAL_IDS = 8;

struct CompassCanvas {
    uint32_t frameId;
    MathRect square;
    HFrameImageList flagImages;
    CompassFlag flags[COMPASS_COMMANDS];
    CompassPing pings[COMPASS_PINGS];
    uint32_t pingCount;
    // The disc centre and direction of the last update.
    Vec2 centre;
    Vec2 direction;
    uint32_t lastUpdate;
    float seconds;

    // Strokes and the local one being drawn or sent.
    CompassStroke strokes[COMPASS_STROKES];
    uint32_t freeIds[COMPASS_LOCAL_IDS];
    uint32_t freeIdCount;
    uint32_t nextId;
    uint32_t strokeId;
    bool drawing;
    uint32_t lastPointTime;
    CharKnot outgoing[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
    uint32_t outgoingCount;
    int32_t sendTimer;
    HGrDynaset strokeSet;
    HGrModel strokeModel;
    uint32_t ribbonVertices;
    // The ribbons' knots of the frame being built: compass points and intensities.
    Vec2 ribbonPoints[COMPASS_STROKES * COMPASS_STROKE_POINTS];
    float ribbonIntensity[COMPASS_STROKES * COMPASS_STROKE_POINTS];
};

// --- Strokes (compassstroke.cpp) ---

// The stroke of `owner` and `id`, null when there is none.
CompassStroke* CompassStrokeFind(CompassCanvas* canvas, uint32_t owner, uint32_t id);
// A new empty stroke; null, logged, when every stroke is in use.
CompassStroke* CompassStrokeAdd(CompassCanvas* canvas, uint32_t owner, uint32_t id, uint32_t color);
// Ends a stroke; a local one gives its id back to the queue.
void CompassStrokeFree(CompassCanvas* canvas, CompassStroke* stroke);
// Appends a point; false when the stroke is full.
bool CompassStrokeAppend(CompassStroke* stroke, uint32_t time, Vec2 world);
// Ages the points by the last update's seconds, ends the strokes that faded out and rebuilds the
// ribbons of every stroke of two points or more.
void CompassStrokeBuildRibbons(CompassCanvas* canvas);

// --- Shared by both ---

// The frame point of world point `world` on the disc of the last update, relative to the square's
// lower left corner; held on the circle of `radius` (units of the square) when it lies beyond.
Vec2 CompassCanvasProject(const CompassCanvas* canvas, Vec2 world, float radius);
// The world point under frame point `point` as the player sees the compass now.
Vec2 CompassCanvasToWorld(const CompassCanvas* canvas, Vec2 point);
// Starts a red ping at world point `world`.
void CompassCanvasAddPing(CompassCanvas* canvas, Vec2 world, uint32_t color);
