// The compass's flag drag of compassint.h: its cursor, its end, and the marker tooltips shown
// while it moves over the compass.
#include <cwchar>

#include "base/rtl/file.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "ui/game/compass/compassint.h"
#include "ui/uictltip.h"

namespace {

// Gives the flag drag its feedback: a cursor for the selected command, and the hover and tooltip
// of the marker beneath it. While the drag moves, the marker is picked anew each time, but
// tooltipMarker remembers the last one, so the tooltip changes only with the marker. The end of
// the drag clears all of this, and drops the command too if no target took it.
const uint32_t DRAG_CURSOR_HERO = 265538;
const uint32_t DRAG_CURSOR_HERO_2 = 265540;
const uint32_t DRAG_CURSOR_HERO_3 = 265542;
const uint32_t DRAG_CURSOR_ALL = 265536;
const uint32_t DRAG_CURSOR_REFUSED = 89820;
// How far from the marker the tooltip stands, toward the middle of the screen.
const float DRAG_TIP_OFFSET = 12;

uint32_t DragCursorArt(uint32_t mode) {
    switch (mode) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7: return DRAG_CURSOR_HERO;
    case 2: return DRAG_CURSOR_HERO_2;
    case 3: return DRAG_CURSOR_HERO_3;
    default: return DRAG_CURSOR_ALL;
    }
}

// The tooltip stands beside the marker on the side toward the middle of the screen.
void DragPlaceTooltip(const Compass* compass, Vec2 markerPoint) {
    Vec2 centre, screen;
    FrameConvertPoint(&centre, compass->frameId, Vec2{compass->size.x / 2, compass->size.y / 2}, 0);
    FrameGetRects(0, nullptr, &screen, nullptr, nullptr);
    // With a 1024 by 768 screen and the compass centred at (900, 700), both tests fail, so the
    // tooltip is moved by (-12, -12), left and down, as y runs upward.
    bool left = centre.x < screen.x / 2;
    bool low = centre.y <= screen.y / 2;
    uint32_t side = left ? FRAME_TIP_LEFT : FRAME_TIP_RIGHT;
    Vec2 offset = {markerPoint.x + (left ? DRAG_TIP_OFFSET : -DRAG_TIP_OFFSET),
                   markerPoint.y + (low ? DRAG_TIP_OFFSET : -DRAG_TIP_OFFSET)};
    FrameUpdateTooltip(compass->frameId, FRAME_TIP_LOWER | FRAME_TIP_LEFT,
                       side | (low ? FRAME_TIP_LOWER : FRAME_TIP_UPPER), offset);
}

void DragShowMarkerTip(Compass* compass, uint32_t markerId, Vec2 markerPoint) {
    if (markerId == compass->tooltipMarker)
        return;
    // Id 0 is stored as well, so leaving a marker and coming back to it shows its tooltip again.
    compass->tooltipMarker = markerId;
    if (!markerId) {
        FrameClearTooltip(compass->frameId);
        return;
    }
    CharCliMarkerData marker;
    if (!CharCliMarkerGetData(markerId, &marker) || !marker.name)
        return;
    // The size is in bytes and includes the terminator: a name of four characters takes 10 bytes
    // where wchar_t has two.
    uint32_t bytes = uint32_t((std::wcslen(marker.name) + 1) * sizeof(wchar_t));
    FrameSetTooltip(compass->frameId, 0, UiTipProc, marker.name, bytes);
    DragPlaceTooltip(compass, markerPoint);
}

}  // namespace

void CompassDragCursor(const Compass* compass, const FrameMsgDragSource& drag) {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(DragCursorArt(compass->mode), art);
    FrameSetCursorArt(compass->frameId, art, FrameCursorHotspot{0, 0});
    // CompassDragOver sets this result to accept the drag; while it is zero, the refused picture
    // is set in addition to the command's art.
    if (drag.dropResult)
        return;
    FileMakeIdName(DRAG_CURSOR_REFUSED, art);
    FrameSetCursorImage(compass->frameId, art);
}

void CompassClearTooltip(Compass* compass) {
    // Forgetting the marker lets the next drag show its tooltip even if it starts over the same
    // one.
    compass->tooltipMarker = 0;
    if (compass->markers)
        CompassMarkerSetHovered(compass->markers, 0);
    FrameClearTooltip(compass->frameId);
}

void CompassDragEnded(Compass* compass, const FrameMsgDragSource& drag) {
    if (drag.dataWord != 0)
        return;
    FrameClearCursor(compass->frameId);
    CompassClearTooltip(compass);
    // After an accepted drop the mode is left alone, because CompassDrop reads it to place the
    // flag and ends the command itself.
    if (drag.dropResult)
        return;
    compass->mode = COMPASS_COMMAND_NONE;
    FrameInvalidate(compass->frameId);
}

void CompassDragOver(Compass* compass, const FrameMsgDropTarget& drag) {
    // Only drags with data word 0 are accepted, matching the check in CompassDrop; the hover below
    // follows any drag.
    if (drag.dataWord == 0)
        *drag.dropResult = 1;
    Vec2 point = {drag.x, drag.y};
    if (compass->aiControl)
        CompassAiControlHover(compass->aiControl, compass->frameId, point);
    if (!compass->markers)
        return;
    Vec2 markerPoint = {0, 0};
    uint32_t markerId = CompassMarkerPick(compass->markers, point, &markerPoint);
    CompassMarkerSetHovered(compass->markers, markerId);
    DragShowMarkerTip(compass, markerId, markerPoint);
}
