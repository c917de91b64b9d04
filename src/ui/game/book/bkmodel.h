// The model book's pages: the contents half with its cipher panel, on which a dropped page item
// waits to be put in, and the page half with its take-out button. The model book (bkmodelbook.cpp)
// hosts them.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The contents half: data of BK_PAGE_MSG_SET_PAGE (bkpage.h) a BkTocRange. It notifies 6 or 7 with
// a page to put in, asks its parent for the dropped item with 9 (out: int32_t, -1 for none) and
// notifies 10 when the dropped item has been dragged away.
const uint32_t BK_CIPHER_NOTIFY_QUERY = 9;
const uint32_t BK_CIPHER_NOTIFY_DRAGGED = 10;
uint32_t BkCipherTocPageProc(const FrameMsgHdr* hdr, void* data, void* result);

// The page half: BK_PAGE_MSG_SET_PAGE shows a page, this message (data: the flag) enables its
// take-out button; it notifies 9 when the button is pressed.
const uint32_t BK_MODEL_PAGE_MSG_ENABLE = 73;
const uint32_t BK_MODEL_PAGE_NOTIFY_REMOVE = 9;
uint32_t BkModelPageProc(const FrameMsgHdr* hdr, void* data, void* result);
