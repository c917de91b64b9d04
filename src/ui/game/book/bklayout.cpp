// The page layout of bklayout.h.
#include "ui/game/book/bklayout.h"

#include <algorithm>

#include "engine/frame/frame.h"

namespace {

// Lays out a page by shrinking one BkArea: placements at the top lower y2, placements at the
// bottom raise y1, and BkLayoutFill takes what lies between. The order of calls is therefore the
// order on the page, and the fill comes last because it leaves the area unchanged. Each placement
// asks TakesRoom first, so a skipped child costs no gap either.
bool TakesRoom(uint32_t child) {
    return child && FrameIsShown(child);
}

}  // namespace

BkArea BkLayoutArea(float width, float height) {
    return {0, 0, width, height};
}

Vec2 BkLayoutMeasure(uint32_t child, float width) {
    Vec2 size = {0, 0};
    FrameMeasure(&size, child, {std::max(width, 1.0f), 0});
    return size;
}

void BkLayoutTop(uint32_t child, BkArea* area, float gap) {
    if (!TakesRoom(child))
        return;
    const float width = area->x2 - area->x1;
    const float height = BkLayoutMeasure(child, width).y;
    FrameSetRect(child, {area->x1, area->y2 - height}, {width, height});
    area->y2 -= height + gap;
}

void BkLayoutTopCentred(uint32_t child, BkArea* area, float gap, float minWidth) {
    if (!TakesRoom(child))
        return;
    const float room = area->x2 - area->x1;
    Vec2 size = BkLayoutMeasure(child, room);
    // The room is applied last and wins over minWidth: with minWidth 100 and a room of 80 the
    // child gets 80.
    size.x = std::min(std::max(size.x, minWidth), room);
    FrameSetRect(child, {area->x1 + (room - size.x) / 2, area->y2 - size.y}, size);
    area->y2 -= size.y + gap;
}

void BkLayoutBottomCentred(uint32_t child, BkArea* area, float gap, float minWidth) {
    if (!TakesRoom(child))
        return;
    const float room = area->x2 - area->x1;
    Vec2 size = BkLayoutMeasure(child, room);
    size.x = std::min(std::max(size.x, minWidth), room);
    FrameSetRect(child, {area->x1 + (room - size.x) / 2, area->y1}, size);
    area->y1 += size.y + gap;
}

void BkLayoutFill(uint32_t child, const BkArea& area) {
    if (!TakesRoom(child))
        return;
    // The stacked children may have used more height than the page has, which leaves y2 below y1.
    FrameSetRect(child, {area.x1, area.y1}, {std::max(area.x2 - area.x1, 0.0f), std::max(area.y2 - area.y1, 0.0f)});
}
