// The columns of atnpartiesint.h, shared by the column header and the rows so that their captions
// stand over their values.
#include "ui/game/autotourn/atnpartiesint.h"

namespace {

// Lays out one line of columns by narrowing a shared rectangle: each shown column of fixed width
// takes its space from one side, and the name fills the remainder.
const float COLUMN_GAP = 2;
const float POSITION_WIDTH = 40;
const float STATUS_WIDTH = 100;
const float RECORD_WIDTH = 80;
const float SCORE_WIDTH = 80;

// A hidden column returns before the rectangle changes, so its width and gap fall to the name.
void PlaceColumn(uint32_t column, float width, uint32_t side, uint32_t vertical, MathRect* rest) {
    if (!FrameIsShown(column))
        return;
    FrameMarginsParams params = {};
    params.inputMask = FRAME_MARGINS_WIDTH;
    params.width = width;
    FrameMarginsPlace(column, side | vertical | FRAME_PLACE_TAKE_WIDTH, rest, &params);
    FrameMarginsAdjust(COLUMN_GAP, side == FRAME_PLACE_LEFT ? FRAME_EDGE_LEFT : FRAME_EDGE_RIGHT, rest);
}

}  // namespace

// The order of calls is the order on screen, from the outside in. With all columns shown in 500,
// the position takes 42, the others 102, 82 and 82, and the name gets 192.
void AtnPartyColumnsPlace(uint32_t parent, const AtnPartyColumns& codes, uint32_t vertical, MathRect* rest) {
    PlaceColumn(FrameGetChild(parent, codes.position), POSITION_WIDTH, FRAME_PLACE_LEFT, vertical, rest);
    PlaceColumn(FrameGetChild(parent, codes.status), STATUS_WIDTH, FRAME_PLACE_RIGHT, vertical, rest);
    PlaceColumn(FrameGetChild(parent, codes.record), RECORD_WIDTH, FRAME_PLACE_RIGHT, vertical, rest);
    PlaceColumn(FrameGetChild(parent, codes.score), SCORE_WIDTH, FRAME_PLACE_RIGHT, vertical, rest);
    FrameMarginsPlace(FrameGetChild(parent, codes.name), FRAME_PLACE_FILL_WIDTH | vertical, rest, nullptr);
}
