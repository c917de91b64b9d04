// The rules of the matrix-card challenge of the login screen: the printed card is a grid of 9 by
// 9 fields under a header row and beside a header column; the server asks for three fields by
// index (row x 9 + column), and the player types them on the keyboard or on a keypad whose digits
// change places at every layout.
#pragma once

#include <cstdint>

const uint32_t ACT_MATRIX_FIELDS = 81;
const uint32_t ACT_MATRIX_CHALLENGES = 3;
const uint32_t ACT_MATRIX_KEYS = 10;
// The printed grid, header row and column included.
const uint32_t ACT_MATRIX_COLUMN_COUNT = 10;
const uint32_t ACT_MATRIX_ROW_COUNT = 10;

// Whether the server's three field indexes all lie on the card; the login is refused otherwise.
bool ActMatrixCardChallengeIsValid(const uint32_t* challenge);
// The grid cell code of field `field` (below ACT_MATRIX_FIELDS): (row + 1) x 10 + column + 1.
uint32_t ActMatrixCardCellCode(uint32_t field);

// A new keypad layout: order[i] is the slot of digit i, every arrangement equally likely (the
// system's generator drives the shuffle, so the layout cannot be foretold).
void ActMatrixCardShuffleKeypad(uint32_t order[ACT_MATRIX_KEYS]);

struct ActMatrixKeyPlace {
    float x, y, width, height;
};
// Where the key of slot `slot` goes on a keypad `height` high, with keys a font height apart.
ActMatrixKeyPlace ActMatrixCardKeyPlace(uint32_t slot, float fontHeight, float height);
ActMatrixKeyPlace ActMatrixCardClearPlace(float fontHeight, float height);
