// Layout lists: a frame places its children by an ordered list of items, each putting one child
// against the frame or beside a sibling placed earlier, with alignments and a gap. The layout pass
// runs the list to place the children; measuring a frame runs it to find the room they need.
// User-interface y grows upward; "lower" and "upper" are on screen.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

struct Frame;

// Item flags.
const uint32_t FRAME_LAYOUT_ABOVE = 0x1;          // lower edge a gap above the sibling's upper edge
const uint32_t FRAME_LAYOUT_RIGHT_OF = 0x2;       // left edge a gap right of the sibling's right edge
const uint32_t FRAME_LAYOUT_LEFT_OF = 0x4;        // right edge a gap left of the sibling's left edge
const uint32_t FRAME_LAYOUT_BELOW = 0x8;          // upper edge a gap below the sibling's lower edge
const uint32_t FRAME_LAYOUT_CELL = 0x10;          // the sibling's edge comes from its cell's region
const uint32_t FRAME_LAYOUT_GAP = 0x20;           // the gap is text style 0's font height, else 0
const uint32_t FRAME_LAYOUT_ALIGN_LOWER = 0x40;   // lower edges aligned; against the frame: at its lower edge
const uint32_t FRAME_LAYOUT_CENTRE = 0x80;        // centred on the sibling
const uint32_t FRAME_LAYOUT_ALIGN_LEFT = 0x100;   // left edges aligned; against the frame: at its left edge
const uint32_t FRAME_LAYOUT_ALIGN_RIGHT = 0x200;  // right edges aligned; against the frame: at its right edge
const uint32_t FRAME_LAYOUT_ALIGN_UPPER = 0x400;  // upper edges aligned; against the frame: at its upper edge
const uint32_t FRAME_LAYOUT_CONTAINER = 0x800;    // against the frame; the first item always is
const uint32_t FRAME_LAYOUT_FILL_WIDTH = 0x10000;
const uint32_t FRAME_LAYOUT_FILL_HEIGHT = 0x20000;
const uint32_t FRAME_LAYOUT_NO_MEASURE_HEIGHT = 0x40000;
const uint32_t FRAME_LAYOUT_NO_MEASURE_WIDTH = 0x80000;
const uint32_t FRAME_LAYOUT_MATCH_SIBLING = 0x100000;     // beside: the sibling's height; above, below: its width
const uint32_t FRAME_LAYOUT_AT_MOST_SIBLING = 0x200000;   // the room beside (above, below) at most the sibling's
const uint32_t FRAME_LAYOUT_AT_LEAST_SIBLING = 0x400000;  // the room and size at least the sibling's
const uint32_t FRAME_LAYOUT_SKIP_HIDDEN = 0x4000000;      // a hidden, outside or transparent child takes no room

// The sibling code of an item placed beside the item just before it.
const uint32_t FRAME_LAYOUT_PREVIOUS = ~0u;

// Appends an item placing the child with `childCode` by `flags` (against the frame for the first
// item) beside the child with `siblingCode`, then updates the frame's layout and queues it.
void FrameLayoutAddItem(uint32_t frameId, uint32_t childCode, uint32_t flags, uint32_t siblingCode);

// --- Inside the toolkit ---

// The place pass: gives each child of the list its position and size within the client size
// `width` x `height`; false when a message destroyed the frame.
bool FrameLayoutPlace(Frame* frame, float width, float height);

// The measure pass: the room the list's children need within `maxWidth` x `maxHeight`; 0 x 0 for
// an empty list.
Vec2 FrameLayoutMeasure(Frame* frame, float maxWidth, float maxHeight);

// Measuring's last step: a 0 dimension of `result` takes the list's measured size within
// `available`. Nothing for a frame that is gone.
void IFrameLayoutListMeasure(uint32_t frameId, Vec2 available, Vec2* result);
