// What the character screens' files share: the styles of their text and edit controls, and the
// notification a button sends when it is clicked.
#pragma once

#include <cstdint>

const uint32_t UI_CHAR_TEXT_STYLE = 0x300;
const uint32_t UI_CHAR_EDIT_STYLE = 0x2C300;
const uint32_t UI_CHAR_NOTIFY_CLICKED = 6;
