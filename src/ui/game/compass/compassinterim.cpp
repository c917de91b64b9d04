// The interim compass parts of compassinterim.h.
#include "ui/game/compass/compassinterim.h"

#include "base/rtl/mem.h"

// Provides a canvas that remembers only its square. Creation allocates the record, a rectangle
// change overwrites the square, and destruction frees it. The other calls ignore their arguments
// and change nothing, so they may come in any order.
struct CompassCanvas {
    MathRect square;
};

namespace {

// Works for any part type with a `square` member; the caller owns the result and must release it
// with MemDeleteObject.
template <typename T>
T* InterimPartCreate(const MathRect& square) {
    T* part = MemNewObject<T>(__FILE__, __LINE__);
    part->square = square;
    return part;
}

}  // namespace

// The frame id and the flag images are not kept, so their lifetimes don't matter here.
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
// False for every point, even one inside the stored square.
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
