// The matrix-card dialog of the login screen: the card's grid with the three asked fields marked
// 1, 2 and 3, an edit box and a keypad whose digits change places at every layout. Its create
// parameter points at the three field indexes (each below ACT_MATRIX_FIELDS, checked by the
// opener). It notifies its parent 6 when cancelled and 7 with the typed answer.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t ActMatrixCardProc(const FrameMsgHdr* hdr, void* data, void* result);

// The grid: 10 by 10 cells (codes row x 10 + column, row 0 at the top) in a frame list (child 0),
// headers on row and column 0. Create parameter: the three field indexes.
uint32_t ActMatrixCardGridProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t ACT_MATRIX_GRID_CHILD_LIST = 0;

// A cell's messages (data: the character to show): become a header, become an asked field.
const uint32_t ACT_MATRIX_CELL_MSG_HEADER = 70;
const uint32_t ACT_MATRIX_CELL_MSG_CHALLENGE = 71;
// A cell's text child.
const uint32_t ACT_MATRIX_CELL_CHILD_TEXT = 0;

// The keypad: digit buttons with codes 0 to 9 and a clear button. It notifies its parent 6 with a
// digit and 7 for clear.
uint32_t ActMatrixCardKeypadProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t ACT_MATRIX_KEYPAD_CLEAR = 10;
const uint32_t ACT_MATRIX_KEYPAD_NOTIFY_DIGIT = 6;
const uint32_t ACT_MATRIX_KEYPAD_NOTIFY_CLEAR = 7;
