// The bag panel's grid (invbagint.h). Frame coordinates grow upward, so rows are placed from the
// panel's top edge down.
#include <algorithm>

#include "ui/game/inventory/invitem.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invbagint.h"

namespace {

// Works out the bag's grid in two ways, as the size it needs and as a rectangle for each slot
// child. Both take the column count and the start column from the same two helpers, so the rows
// counted agree with the rows placed as long as both widths give the same number of columns.
const float SLOT_WIDTH = 39;
const float SLOT_HEIGHT = 48;
const uint32_t COLUMN_PITCH = 41;
const uint32_t ROW_PITCH = 50;
const uint32_t COLUMNS_MIN = 5;
const float FIRST_COLUMN_X = 4;
const float EDGE = 4;
const float CONTINUOUS_EDGE = 2;
const float BORDER = 6;

// The result is at least 5, so callers can divide by it: 300 / 41 gives 7, while 100 / 41 gives 2
// and is raised to 5.
uint32_t Columns(uint32_t style, float width) {
    if (!(style & INV_BAG_WIDE) || width <= 0)
        return COLUMNS_MIN;
    return std::max(COLUMNS_MIN, uint32_t(width / COLUMN_PITCH));
}

// In continuous mode, the columns the bags before this one already fill of the last row.
uint32_t Offset(const InvBag* bag, uint32_t style, uint32_t columns) {
    if (!(style & INV_BAG_CONTINUOUS))
        return 0;
    uint64_t before = 0;
    for (uint32_t slot = 0; slot < bag->bagSlot; ++slot)
        before += InvBagSizeOf(slot);
    return uint32_t(before % columns);
}

}  // namespace

void IInvBagLayout(const InvBag* bag, uint32_t style, const FrameMsgLayout& layout) {
    uint32_t columns = Columns(style, layout.clientWidth);
    uint32_t offset = Offset(bag, style, columns);
    float edge = (style & INV_BAG_CONTINUOUS) ? (offset ? 0 : CONTINUOUS_EDGE) : EDGE;
    float x = float(offset * COLUMN_PITCH) + FIRST_COLUMN_X;
    // With an offset the first row starts at clientHeight, above the panel, to complete the row
    // the bags before left open.
    float y = layout.clientHeight - edge - (offset ? 0 : SLOT_HEIGHT);
    uint32_t column = offset;
    for (uint32_t i = 0; i < bag->slotItems.Count(); ++i) {
        // A missing child is passed over but keeps its place in the grid.
        if (uint32_t slot = FrameGetChild(bag->frameId, INV_BAG_SLOT_CHILD_FIRST + i))
            FrameSetRect(slot, Vec2{x, y}, Vec2{SLOT_WIDTH, SLOT_HEIGHT});
        x += COLUMN_PITCH;
        if (++column == columns) {
            column = 0;
            x = FIRST_COLUMN_X;
            y -= ROW_PITCH;
        }
    }
}

void IInvBagMeasure(const InvBag* bag, uint32_t style, const FrameMsgMeasure& measure) {
    uint32_t columns = Columns(style, measure.availWidth);
    uint32_t offset = Offset(bag, style, columns);
    uint32_t count = bag->slotItems.Count();
    // With 12 slots before and 5 columns the offset is 2, so 3 slots go into the old row; of 12
    // slots 9 are left, in 2 rows.
    uint32_t inLastRowBefore = offset ? columns - offset : 0;
    uint32_t left = count > inLastRowBefore ? count - inLastRowBefore : 0;
    uint32_t rows = (left + columns - 1) / columns;
    float border = (style & INV_BAG_CONTINUOUS) ? 0 : BORDER;
    float height = rows ? float(rows * ROW_PITCH) + border : 1;
    *measure.result = Vec2{float(columns * COLUMN_PITCH) + BORDER, height};
}
