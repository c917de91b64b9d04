// The layout lists of frlayoutlist.h: both passes place the items in list order into nine cells
// of the container (lower, middle, upper row by left, centre, right column); the measure pass then
// adds up what the cells hold.
#include "engine/frame/frlayoutlist.h"

#include "base/rtl/assertion.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtext.h"

namespace {

const uint32_t RELATIONS = FRAME_LAYOUT_ABOVE | FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_LEFT_OF | FRAME_LAYOUT_BELOW;
// RIGHT_OF and LEFT_OF act along x, ABOVE and BELOW along y. Size rules tied to a sibling use the
// other axis: an item beside its sibling takes its height from it, one over or under it the width.
const uint32_t BESIDE = FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_LEFT_OF;
const uint32_t OVER_UNDER = FRAME_LAYOUT_ABOVE | FRAME_LAYOUT_BELOW;
const uint32_t UNSEEN = FRAME_STATE_OUTSIDE | FRAME_STATE_HIDDEN | FRAME_STATE_TRANSPARENT;
const uint32_t NO_RECORD = ~0u;

// What one item placed: its cell flags, child code and rectangle.
struct Placed {
    uint32_t cellFlags;
    uint32_t childCode;
    MathRect rect;
};

// `cells` is indexed by row * 3 + column, with row 0 at the bottom. `recordOf` must gain exactly
// one entry per list item, even a skipped one, because it is read by item index.
struct LayoutState {
    float w;
    float h;
    MathRect cells[9];
    TArray<Placed> placed{16};
    TArray<uint32_t> recordOf{64};  // by item: its entry in `placed`, NO_RECORD when skipped
};

// No alignment flag means the middle, and the lower flag wins if both are set. Upper right, for
// instance, gives row 2 and column 2, which is cell 8.
uint32_t Row(uint32_t cellFlags) {
    return cellFlags & FRAME_LAYOUT_ALIGN_LOWER ? 0 : cellFlags & FRAME_LAYOUT_ALIGN_UPPER ? 2 : 1;
}

uint32_t Column(uint32_t cellFlags) {
    return cellFlags & FRAME_LAYOUT_ALIGN_LEFT ? 0 : cellFlags & FRAME_LAYOUT_ALIGN_RIGHT ? 2 : 1;
}

uint32_t Cell(uint32_t cellFlags) {
    return Row(cellFlags) * 3 + Column(cellFlags);
}

void StartState(LayoutState* state, float w, float h) {
    state->w = w;
    state->h = h;
    const float xs[3] = {0, w / 2, w};
    const float ys[3] = {0, h / 2, h};
    for (uint32_t row = 0; row < 3; ++row) {
        // Each cell starts as a point at its edge, corner or centre. In a container of 200 by 100,
        // cell 4 starts at (100, 50) and cell 8 at (200, 100). An untouched cell thus has no size,
        // and a cell's extent is counted from its anchor.
        for (uint32_t column = 0; column < 3; ++column)
            state->cells[row * 3 + column] = {xs[column], ys[row], xs[column], ys[row]};
    }
}

float Gap(uint32_t flags) {
    return flags & FRAME_LAYOUT_GAP ? FrameGetStyleFontHeight(0) : 0;
}

// A cell's extent across: side cells edge to edge, centre ones kept symmetric about the centre
// line `middle`.
float Extent(float low, float high, bool centre, float middle) {
    // A centre cell reaching from 80 to 150 around 100 needs 2 * max(50, 20) = 100, not 70,
    // because the space has to be equal on both sides to keep the centre line in place.
    if (centre)
        return 2 * MathMaxF(high - middle, middle - low);
    return high - low;
}

float CellWidth(const LayoutState& state, uint32_t cell) {
    const MathRect& rect = state.cells[cell];
    return Extent(rect.x1, rect.x2, cell % 3 == 1, state.w / 2);
}

float CellHeight(const LayoutState& state, uint32_t cell) {
    const MathRect& rect = state.cells[cell];
    return Extent(rect.y1, rect.y2, cell / 3 == 1, state.h / 2);
}

// The room of three cells in a line: the centre one's and twice the wider side, gaps between the
// cells that hold something.
float LineNeed(float side1, float centre, float side2, float gap) {
    uint32_t filled = (side1 > 0) + (centre > 0) + (side2 > 0);
    // With sides 30 and 20 and a gap of 10, an empty centre gives 30 + 20 + 10 = 60. The gap
    // counts only when both sides hold something.
    if (centre <= 0)
        return side1 + side2 + (filled == 2 ? gap : 0);
    // The wider side counts twice so that the centre stays centred: with a centre of 40, sides 30
    // and 20 and a gap of 10 the line needs 40 + 60 + 20 = 120.
    return centre + 2 * MathMaxF(side1, side2) + gap * float(filled - 1);
}

// The record of the sibling: the last placed (FRAME_LAYOUT_PREVIOUS) or the latest with the code.
const Placed* Sibling(const LayoutState& state, uint32_t siblingCode) {
    uint32_t count = state.placed.Count();
    if (!count)
        return nullptr;
    if (siblingCode == FRAME_LAYOUT_PREVIOUS)
        return &state.placed[count - 1];
    for (uint32_t index = count; index-- > 0;) {
        if (state.placed[index].childCode == siblingCode)
            return &state.placed[index];
    }
    return nullptr;
}

// The region of the sibling's column (x) and row (y), for FRAME_LAYOUT_CELL.
MathRect CellRegion(const LayoutState& state, uint32_t cellFlags) {
    uint32_t column = Column(cellFlags);
    uint32_t row = Row(cellFlags);
    // Starts inside out, low edges at the far side and high edges at 0, so the first cell merged
    // sets all four.
    MathRect region = {state.w, state.h, 0, 0};
    for (uint32_t index = 0; index < 3; ++index) {
        const MathRect& inColumn = state.cells[index * 3 + column];
        const MathRect& inRow = state.cells[row * 3 + index];
        region.x1 = MathMinF(region.x1, inColumn.x1);
        region.x2 = MathMaxF(region.x2, inColumn.x2);
        region.y1 = MathMinF(region.y1, inRow.y1);
        region.y2 = MathMaxF(region.y2, inRow.y2);
    }
    // Outer columns and rows reach to the container's edge, whatever their cells hold.
    if (column == 0)
        region.x1 = 0;
    if (column == 2)
        region.x2 = state.w;
    if (row == 0)
        region.y1 = 0;
    if (row == 2)
        region.y2 = state.h;
    return region;
}

// The room along one axis beside a sibling spanning `s1`..`s2` in a container `size` long.
float Room(uint32_t flags, uint32_t before, uint32_t after, uint32_t alignLow, uint32_t alignHigh, float s1,
           float s2, float size, float gap) {
    // The first matching flag decides, relations before alignments. For a sibling from 50 to 80 in
    // 200 with a gap of 10: after it 110, before it 40, aligned low 150, centred 2 * min(65, 135)
    // = 130, aligned high 80.
    if (flags & after)
        return size - s2 - gap;
    if (flags & before)
        return s1 - gap;
    if (flags & alignLow)
        return size - s1;
    if (flags & FRAME_LAYOUT_CENTRE) {
        float centre = (s1 + s2) / 2;
        return 2 * MathMinF(centre, size - centre);
    }
    if (flags & alignHigh)
        return s2;
    return size;
}

// Where an item goes along one axis beside a sibling; without a relation or an alignment, by the
// cell flags.
float Offset(uint32_t flags, uint32_t before, uint32_t after, uint32_t alignLow, uint32_t alignHigh,
             uint32_t cellFlags, float s1, float s2, float length, float size, float gap) {
    // Tests in the same order as Room, so the position fits the room that was offered. With the
    // sibling at 50 to 80, a length of 20 and a gap of 10: after 90, before 20, low 50, centred
    // 55, high 60.
    if (flags & after)
        return s2 + gap;
    if (flags & before)
        return s1 - length - gap;
    if (flags & alignLow)
        return s1;
    if (flags & FRAME_LAYOUT_CENTRE)
        return (s1 + s2) / 2 - length / 2;
    if (flags & alignHigh)
        return s2 - length;
    if (cellFlags & alignLow)
        return 0;
    if (cellFlags & alignHigh)
        return size - length;
    return (size - length) / 2;
}

float AgainstContainer(uint32_t flags, uint32_t alignLow, uint32_t alignHigh, float length, float size) {
    if (flags & alignLow)
        return 0;
    if (flags & alignHigh)
        return size - length;
    return (size - length) / 2;
}

// Places item `index` of `container`'s list; false when a message destroyed the container.
bool FrameLayoutItemPlace(LayoutState* state, Frame* container, uint32_t index, bool measure) {
    // Copied, because measuring a child can change the container's list while this item is still
    // being placed.
    const FrameLayoutItem item = container->layoutList[index];
    uint32_t containerId = container->msg.id;
    // Added before the first return so that item indices and entries stay in step; it is
    // overwritten once the item has a record.
    state->recordOf.Add(NO_RECORD);
    uint32_t childId = FrameGetChild(containerId, item.childCode);
    Frame* child = childId ? IFrameGet(childId) : nullptr;
    bool popup = child && (child->style & FRAME_STYLE_POPUP);
    // Popups and overlays do not take room from the container, so they are offered none of it.
    bool detached = child && (child->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY));
    if (measure && detached)
        return true;

    const float W = state->w;
    const float H = state->h;
    const float g = Gap(item.flags);
    bool against = (item.flags & FRAME_LAYOUT_CONTAINER) != 0;
    const Placed* sibling = Sibling(*state, item.siblingCode);
    MathRect s = sibling ? sibling->rect : MathRect{0, 0, 0, 0};
    uint32_t siblingCell = sibling ? sibling->cellFlags : 0;
    // FRAME_LAYOUT_CELL puts the item clear of the sibling's whole column or row and not just of
    // the sibling. Only the edge the item will stand against moves.
    if (sibling && (item.flags & FRAME_LAYOUT_CELL)) {
        MathRect region = CellRegion(*state, siblingCell);
        if (item.flags & FRAME_LAYOUT_RIGHT_OF)
            s.x2 = region.x2;
        else if (item.flags & FRAME_LAYOUT_LEFT_OF)
            s.x1 = region.x1;
        if (item.flags & FRAME_LAYOUT_ABOVE)
            s.y2 = region.y2;
        else if (item.flags & FRAME_LAYOUT_BELOW)
            s.y1 = region.y1;
    }
    float sw = s.x2 - s.x1;
    float sh = s.y2 - s.y1;

    float w = 0;
    float h = 0;
    // A missing child, or an unseen one that is to be skipped, keeps size 0 but still gets a
    // record, so later items can refer to it.
    if (child && !((item.flags & FRAME_LAYOUT_SKIP_HIDDEN) && (child->state & UNSEEN))) {
        float availW = 1;
        float availH = 1;
        if (!detached && against) {
            availW = W;
            availH = H;
        } else if (!detached) {
            availW = Room(item.flags, FRAME_LAYOUT_LEFT_OF, FRAME_LAYOUT_RIGHT_OF, FRAME_LAYOUT_ALIGN_LEFT,
                          FRAME_LAYOUT_ALIGN_RIGHT, s.x1, s.x2, W, g);
            // BELOW is the side before the sibling and ABOVE the side after it, since y grows
            // upwards from the lower row.
            availH = Room(item.flags, FRAME_LAYOUT_BELOW, FRAME_LAYOUT_ABOVE, FRAME_LAYOUT_ALIGN_LOWER,
                          FRAME_LAYOUT_ALIGN_UPPER, s.y1, s.y2, H, g);
        }
        // The room can exceed the container when the sibling is a popup outside it: after one that
        // ends at -20 in a width of 200, without a gap, Room gives 220.
        availW = MathMinF(availW, W);
        availH = MathMinF(availH, H);
        // In the measure pass the item reports its own size; otherwise a filling item would claim
        // all that is available.
        if (!measure && (item.flags & FRAME_LAYOUT_FILL_WIDTH))
            w = availW;
        if (!measure && (item.flags & FRAME_LAYOUT_FILL_HEIGHT))
            h = availH;
        bool beside = (item.flags & BESIDE) != 0;
        bool overUnder = (item.flags & OVER_UNDER) != 0;
        if (item.flags & FRAME_LAYOUT_AT_MOST_SIBLING) {
            if (beside)
                availH = MathMinF(availH, sh);
            if (overUnder)
                availW = MathMinF(availW, sw);
        }
        if (item.flags & FRAME_LAYOUT_AT_LEAST_SIBLING) {
            if (beside)
                availH = MathMaxF(availH, sh);
            if (overUnder)
                availW = MathMaxF(availW, sw);
        }
        if (item.flags & FRAME_LAYOUT_MATCH_SIBLING) {
            if (beside)
                h = sh;
            if (overUnder)
                w = sw;
        }
        // Zero means not decided yet. A dimension already fixed is passed on as it is, so a child
        // with a width of 120 is measured for that width and supplies only its height.
        if (w == 0 || h == 0) {
            Vec2 measured;
            FrameMeasure(&measured, childId, Vec2{w ? w : availW, h ? h : availH});
            // `container` must not be touched after this if its frame is gone, so the caller has
            // to stop as well.
            if (!IFrameAlive(containerId))
                return false;
            if (w == 0)
                w = measured.x;
            if (h == 0)
                h = measured.y;
        }
        // Applied again because the earlier step only raised the room offered, and the child may
        // have measured smaller than that.
        if (item.flags & FRAME_LAYOUT_AT_LEAST_SIBLING) {
            if (beside)
                h = MathMaxF(h, sh);
            if (overUnder)
                w = MathMaxF(w, sw);
        }
        if (measure && (item.flags & FRAME_LAYOUT_NO_MEASURE_WIDTH))
            w = 0;
        if (measure && (item.flags & FRAME_LAYOUT_NO_MEASURE_HEIGHT))
            h = 0;
        // A filled size can be negative when the room is: a sibling ending at 190 in 200 with a
        // gap of 15 leaves -5.
        w = MathMaxF(w, 0.0f);
        h = MathMaxF(h, 0.0f);
    }

    float x;
    float y;
    // An item placed by its sibling joins the sibling's cell, so a chain of items adds up in the
    // cell of the item it started from.
    uint32_t cellFlags = against ? item.flags : siblingCell;
    if (against) {
        x = AgainstContainer(item.flags, FRAME_LAYOUT_ALIGN_LEFT, FRAME_LAYOUT_ALIGN_RIGHT, w, W);
        y = AgainstContainer(item.flags, FRAME_LAYOUT_ALIGN_LOWER, FRAME_LAYOUT_ALIGN_UPPER, h, H);
    } else {
        x = Offset(item.flags, FRAME_LAYOUT_LEFT_OF, FRAME_LAYOUT_RIGHT_OF, FRAME_LAYOUT_ALIGN_LEFT,
                   FRAME_LAYOUT_ALIGN_RIGHT, cellFlags, s.x1, s.x2, w, W, g);
        y = Offset(item.flags, FRAME_LAYOUT_BELOW, FRAME_LAYOUT_ABOVE, FRAME_LAYOUT_ALIGN_LOWER,
                   FRAME_LAYOUT_ALIGN_UPPER, cellFlags, s.y1, s.y2, h, H, g);
    }
    if (!popup) {
        // The upper limit comes first, so an item larger than the container ends at 0 and sticks
        // out only at the far side: a width of 250 in 200 gives min(x, -50), then 0.
        x = MathMaxF(MathMinF(x, W - w), 0.0f);
        y = MathMaxF(MathMinF(y, H - h), 0.0f);
    }

    MathRect rect = {x, y, x + w, y + h};
    MathRect& cell = state->cells[Cell(cellFlags)];
    cell = {MathMinF(cell.x1, rect.x1), MathMinF(cell.y1, rect.y1), MathMaxF(cell.x2, rect.x2),
            MathMaxF(cell.y2, rect.y2)};
    // The count before adding is the index the new record gets.
    state->recordOf[index] = state->placed.Count();
    state->placed.Add(Placed{cellFlags, item.childCode, rect});

    // The child is checked again because measuring it may have destroyed it, and its rectangle is
    // read next.
    if (!measure && child && IFrameAlive(childId)) {
        const FramePosition& now = child->rect.position;
        // A child already anchored left and bottom at exactly these coordinates is left alone,
        // which spares a needless FrameSetRect.
        bool same = now.flags == (FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM) && now.x1 == x && now.y1 == y && now.x2 == x + w &&
                    now.y2 == y + h;
        if (!same)
            FrameSetRect(childId, Vec2{x, y}, Vec2{w, h});
    }
    return true;
}

// The room an item against the container that also stands beside its sibling needs across the
// relation, each of the two cells on its own side of the other.
float FrameLayoutItemExtra(const LayoutState& state, const Frame* container, uint32_t index) {
    const FrameLayoutItem& item = container->layoutList[index];
    uint32_t own = state.recordOf[index];
    // Items placed by their sibling share its cell and are counted there; only one with a relation
    // that is also against the container can sit in a different cell.
    if (own == NO_RECORD || !(item.flags & FRAME_LAYOUT_CONTAINER) || !(item.flags & RELATIONS))
        return 0;
    const Placed* sibling = nullptr;
    if (item.siblingCode == FRAME_LAYOUT_PREVIOUS) {
        sibling = own ? &state.placed[own - 1] : nullptr;
    } else {
        // Looks only at records before the item's own, since those were all it could refer to when
        // it was placed.
        for (uint32_t at = own; at-- > 0;) {
            if (state.placed[at].childCode == item.siblingCode) {
                sibling = &state.placed[at];
                break;
            }
        }
    }
    if (!sibling)
        return 0;
    bool across = (item.flags & BESIDE) != 0;
    uint32_t ownCell = Cell(state.placed[own].cellFlags);
    uint32_t siblingCell = Cell(sibling->cellFlags);
    float d1 = across ? CellWidth(state, siblingCell) : CellHeight(state, siblingCell);
    float d2 = across ? CellWidth(state, ownCell) : CellHeight(state, ownCell);
    bool ownCentre = across ? ownCell % 3 == 1 : ownCell / 3 == 1;
    bool siblingCentre = across ? siblingCell % 3 == 1 : siblingCell / 3 == 1;
    float g = Gap(item.flags);
    // The centre cell stays on the centre line, so the other cell and the gap count on both sides.
    // With the sibling 30, the item 40 and a gap of 10: item in the centre 120, sibling in the
    // centre 130, neither 80.
    if (ownCentre)
        return (d1 + g) * 2 + d2;
    if (siblingCentre)
        return (d2 + g) * 2 + d1;
    return g + d1 + d2;
}

}  // namespace

void FrameLayoutAddItem(uint32_t frameId, uint32_t childCode, uint32_t flags, uint32_t siblingCode) {
    ASSERT_MSG(frameId, "frameId");
    Frame* frame = IFrameGet(frameId);
    // The first item has no sibling to stand by, so it is placed against the container whatever
    // the caller passed.
    if (!frame->layoutList.Count())
        flags |= FRAME_LAYOUT_CONTAINER;
    frame->layoutList.Add(FrameLayoutItem{childCode, flags, siblingCode});
    FrameUpdateLayout(frameId);
    // The frame is checked again because updating the layout can run handlers that destroy it.
    if (IFrameAlive(frameId))
        IFrameQueueLayout(frame);
}

bool FrameLayoutPlace(Frame* frame, float width, float height) {
    uint32_t count = frame->layoutList.Count();
    if (!count)
        return true;
    LayoutState state;
    StartState(&state, width, height);
    // `count` is fixed at the start, so items added meanwhile are left out of this pass; the
    // second test covers a list that has become shorter.
    for (uint32_t index = 0; index < count && index < frame->layoutList.Count(); ++index) {
        if (!FrameLayoutItemPlace(&state, frame, index, false))
            return false;
    }
    return true;
}

Vec2 FrameLayoutMeasure(Frame* frame, float maxWidth, float maxHeight) {
    uint32_t count = frame->layoutList.Count();
    if (!count)
        return {0, 0};
    LayoutState state;
    StartState(&state, maxWidth, maxHeight);
    for (uint32_t index = 0; index < count && index < frame->layoutList.Count(); ++index) {
        if (!FrameLayoutItemPlace(&state, frame, index, true))
            return {0, 0};
    }
    float g = FrameGetStyleFontHeight(0);
    Vec2 need = {0, 0};
    for (uint32_t line = 0; line < 3; ++line) {
        // Each round takes one row for the width (cells 0 to 2, 3 to 5, 6 to 8) and one column for
        // the height (cells 0, 3, 6 and so on). The widest row and the tallest column decide.
        need.x = MathMaxF(need.x, LineNeed(CellWidth(state, line * 3), CellWidth(state, line * 3 + 1),
                                           CellWidth(state, line * 3 + 2), g));
        need.y = MathMaxF(need.y, LineNeed(CellHeight(state, line), CellHeight(state, 3 + line),
                                           CellHeight(state, 6 + line), g));
    }
    // A child's measure may have changed the list: only the items placed count.
    for (uint32_t index = 0; index < state.recordOf.Count() && index < frame->layoutList.Count(); ++index) {
        float extra = FrameLayoutItemExtra(state, frame, index);
        // The extra is room along the item's relation, so it can raise only that dimension. Items
        // to which it does not apply give 0 and change nothing.
        if (frame->layoutList[index].flags & BESIDE)
            need.x = MathMaxF(need.x, extra);
        else
            need.y = MathMaxF(need.y, extra);
    }
    return need;
}

void IFrameLayoutListMeasure(uint32_t frameId, Vec2 available, Vec2* result) {
    // A dimension that is not 0 was already decided elsewhere and is kept; with both decided there
    // is nothing to measure.
    if (!FrameIsValid(frameId) || (result->x != 0 && result->y != 0))
        return;
    Vec2 size = FrameLayoutMeasure(IFrameGet(frameId), available.x, available.y);
    if (result->x == 0)
        result->x = size.x;
    if (result->y == 0)
        result->y = size.y;
}
