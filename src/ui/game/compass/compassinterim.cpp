// The interim compass parts of compassinterim.h.
#include "ui/game/compass/compassinterim.h"

#include "base/rtl/mem.h"

struct CompassAiControl {
    Vec2 size;
};
struct CompassCanvas {
    MathRect square;
};

namespace {

template <typename T>
T* InterimPartCreate(const MathRect& square) {
    T* part = MemNewObject<T>(__FILE__, __LINE__);
    part->square = square;
    return part;
}

}  // namespace

CompassAiControl* CompassAiControlCreate(Vec2 size, HFrameImageList) {
    auto* control = MemNewObject<CompassAiControl>(__FILE__, __LINE__);
    control->size = size;
    return control;
}
void CompassAiControlDestroy(CompassAiControl* control) {
    MemDeleteObject(control);
}
void CompassAiControlSetSize(CompassAiControl* control, Vec2 size) {
    control->size = size;
}
void CompassAiControlDraw(CompassAiControl*, const CompassContent&) {}
bool CompassAiControlInRing(const CompassAiControl*, Vec2) {
    return false;
}
CompassButtonHit CompassAiControlHitTest(const CompassAiControl*, uint32_t, Vec2) {
    return {COMPASS_BUTTON_NONE, false, false};
}
void CompassAiControlHover(CompassAiControl*, uint32_t, Vec2) {}
void CompassAiControlLeave(CompassAiControl*, uint32_t) {}

CompassCanvas* CompassCanvasCreate(uint32_t, const MathRect& square, HFrameImageList) {
    return InterimPartCreate<CompassCanvas>(square);
}
void CompassCanvasDestroy(CompassCanvas* canvas) {
    MemDeleteObject(canvas);
}
void CompassCanvasSetRect(CompassCanvas* canvas, const MathRect& square) {
    canvas->square = square;
}
void CompassCanvasAddContent(CompassCanvas*, const CompassContent&) {}
void CompassCanvasUpdate(CompassCanvas*, Vec2, Vec2) {}
bool CompassCanvasInDisc(const CompassCanvas*, Vec2) {
    return false;
}
void CompassCanvasMouseDown(CompassCanvas*, Vec2, CompassCanvasAction, uint32_t) {}
void CompassCanvasMouseMove(CompassCanvas*, Vec2) {}
void CompassCanvasMouseUp(CompassCanvas*, Vec2) {}
void CompassCanvasPlaceFlagAtScreen(CompassCanvas*, Vec2, uint32_t) {}
void CompassCanvasPlaceFlagAtWorld(CompassCanvas*, Vec2, uint32_t) {}
void CompassCanvasDraw(CompassCanvas*, uint32_t, const Vec2*) {}
void CompassCanvasClearFlags(CompassCanvas*, uint32_t) {}
void CompassCanvasAddRemoteStroke(CompassCanvas*, const void*) {}
void CompassCanvasPingAt(CompassCanvas*, const void*) {}
void CompassCanvasSetFlag(CompassCanvas*, uint32_t, Vec2, bool) {}
void CompassCanvasPingAgent(CompassCanvas*, uint32_t) {}
