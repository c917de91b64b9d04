// The map markers on the compass: each marker the character client keeps, shown on the compass
// and inside the explored area, as its icon in its colour at its place, held on the rim when it
// lies farther than the disc reaches. Icons are packed 16 to a texture page with one model each.
// The compass frame creates, sizes, updates and asks it.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "ui/game/compass/compasscontent.h"

struct CompassMarker;

// The most markers the compass keeps; the server may name any ids, more are refused.
const uint32_t COMPASS_MARKERS = 1024;

// The markers over the compass square `square`, with every marker the client holds already set.
CompassMarker* CompassMarkerCreate(const MathRect& square);
void CompassMarkerDestroy(CompassMarker* markers);
void CompassMarkerSetRect(CompassMarker* markers, const MathRect& square);
// Adds the icon pages to the compass frame's content (during its content rebuild).
void CompassMarkerAddContent(const CompassMarker* markers, const CompassContent& content);
// Places every shown marker for the disc centred on world point `centre` with unit `direction`
// up, and copies the icons that have arrived since into their cells.
void CompassMarkerUpdate(CompassMarker* markers, Vec2 centre, Vec2 direction);

// The client changed, added or removed marker `markerId`.
void CompassMarkerChanged(CompassMarker* markers, uint32_t markerId);
// The explored area changed: which markers show is decided again.
void CompassMarkerRefresh(CompassMarker* markers);

// The shown marker under compass point `point` and its compass position; 0 when none lies within
// 0.046875 of the square's height.
uint32_t CompassMarkerPick(const CompassMarker* markers, Vec2 point, Vec2* position);
// The shown marker nearest to world point `worldPoint` within about 519 world units; 0 when none.
uint32_t CompassMarkerNearest(const CompassMarker* markers, Vec2 worldPoint);
// The marker drawn opaque (the one a drag hovers), 0 for none.
void CompassMarkerSetHovered(CompassMarker* markers, uint32_t markerId);

// The opacity (0 to 255) of a marker at distance `reach` from the centre in units of the square:
// fading in near the centre, brighter toward the rim.
uint32_t CompassMarkerAlpha(float reach);
