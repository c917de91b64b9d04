// A fixed web link: a text button showing one of the product's link texts that opens its web page
// when clicked. Create parameter: the link's row (below UI_CTL_URL_ROWS), given as the pointer's
// value.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t UI_CTL_URL_ROWS = 26;
// Data: the new row, given as the pointer's value.
const uint32_t UI_CTL_URL_MSG_SET_ROW = 81;

uint32_t UiCtlUrlProc(const FrameMsgHdr* hdr, void* data, void* result);
// The URL id the link of `row` opens.
uint32_t UiCtlUrlId(uint32_t row);
