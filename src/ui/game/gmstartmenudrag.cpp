// The drags of the start menu's entries and icons (gmstartmenuint.h).
#include "base/rtl/handle.h"
#include "engine/controls/ctlscroll.h"
#include "ui/game/gmstartmenuint.h"

// Detects, starts and ends a drag for entries and icons, comparing squared distances so that no
// root is needed.
bool IGmStartMenuMovedFrom(Vec2 press, const FrameMsgMouse& mouse, float squared) {
    const float dx = mouse.x - press.x, dy = mouse.y - press.y;
    return dx * dx + dy * dy >= squared;
}

void IGmStartMenuDragBegin(uint32_t source, uint32_t operation, uint32_t item, HGrModel* model) {
    const float half = START_MENU_DRAG_SIDE / 2;
    if (*model)
        FrameDragBegin(0, CtlDragModelProc, model, Vec2{START_MENU_DRAG_SIDE, START_MENU_DRAG_SIDE}, Vec2{half, half});
    FrameDragDropBegin(source, 0, 0, operation, reinterpret_cast<void*>(uintptr_t(item)), 0);
}

Vec2 IGmStartMenuDragEnd(const FrameMsgDragSource& drag, HGrModel* model) {
    FrameDragEnd();
    if (*model)
        HandleClose(*model);
    *model = nullptr;
    // The pointer held the picture at its centre, so half a side comes off: a drop at (100, 60)
    // gives the corner (88, 48).
    const float half = START_MENU_DRAG_SIDE / 2;
    return Vec2{drag.x - half, drag.y - half};
}
