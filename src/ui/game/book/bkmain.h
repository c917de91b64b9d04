// The book window: the in-game view's child "Book", which shows one book item in the frame of its
// book type and turns the player's page actions into item requests. The view creates it when the
// item client publishes UI_MSG_ITEM_BOOK_OPEN and sends it BK_MAIN_MSG_OPEN with that payload.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The view's child code and frame name of the window, and its style.
const uint32_t BK_MAIN_CHILD_CODE = 10;
const wchar_t* const BK_MAIN_NAME = L"Book";
const uint32_t BK_MAIN_STYLE = FRAME_STYLE_POPUP;

// Opens data {item id, sound file id}: the item's book, or closes the window when it shows that
// item already.
const uint32_t BK_MAIN_MSG_OPEN = 70;

uint32_t BkMainProc(const FrameMsgHdr* hdr, void* data, void* result);
