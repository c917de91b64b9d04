// What the vendor window's files share among themselves.
#pragma once

#include <cstdint>

// The log severity of server data the vendor pages skip.
const int VN_LOG_WARNING = 2;

// The highlight laid over the vendor's 32 x 32 picture buttons while the mouse is over one.
const uint32_t VN_BUTTON_ART_HIGHLIGHT = 144546;
