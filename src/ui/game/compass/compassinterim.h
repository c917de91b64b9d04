// The compass's canvas of flags, pings and drawings, called by the compass frame before it is
// built. Interim: it keeps no state and draws nothing.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frimglist.h"
#include "ui/game/compass/compass.h"
#include "ui/game/compass/compassaicontrol.h"
#include "ui/game/compass/compasscontent.h"

struct CompassCanvas;

// What a press on the canvas starts: a stroke, or the selected command's flag at that point.
enum CompassCanvasAction { COMPASS_CANVAS_BEGIN_STROKE, COMPASS_CANVAS_PLACE_FLAG };
// Every command's flag, for CompassCanvasClearFlags.
const uint32_t COMPASS_EVERY_FLAG = COMPASS_BUTTON_NONE;

// The canvas of flags, pings and drawings. Interim: the disc takes no input and nothing is placed.
CompassCanvas* CompassCanvasCreate(uint32_t frameId, const MathRect& square, HFrameImageList flagImages);
void CompassCanvasDestroy(CompassCanvas* canvas);
void CompassCanvasSetRect(CompassCanvas* canvas, const MathRect& square);
void CompassCanvasAddContent(CompassCanvas* canvas, const CompassContent& content);
void CompassCanvasUpdate(CompassCanvas* canvas, Vec2 centre, Vec2 direction);
bool CompassCanvasInDisc(const CompassCanvas* canvas, Vec2 point);
void CompassCanvasMouseDown(CompassCanvas* canvas, Vec2 point, CompassCanvasAction action, uint32_t command);
void CompassCanvasMouseMove(CompassCanvas* canvas, Vec2 point);
void CompassCanvasMouseUp(CompassCanvas* canvas, Vec2 point);
void CompassCanvasPlaceFlagAtScreen(CompassCanvas* canvas, Vec2 screenPoint, uint32_t command);
void CompassCanvasPlaceFlagAtWorld(CompassCanvas* canvas, Vec2 worldPoint, uint32_t command);
void CompassCanvasDraw(CompassCanvas* canvas, uint32_t count, const Vec2* points);
void CompassCanvasClearFlags(CompassCanvas* canvas, uint32_t command);
void CompassCanvasAddRemoteStroke(CompassCanvas* canvas, const void* stroke);
void CompassCanvasPingAt(CompassCanvas* canvas, const void* ping);
void CompassCanvasSetFlag(CompassCanvas* canvas, uint32_t agent, Vec2 point, bool nearMarker);
void CompassCanvasPingAgent(CompassCanvas* canvas, uint32_t agent);
