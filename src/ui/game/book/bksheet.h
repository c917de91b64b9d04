// The sheets of the page-turning book and the page hosts on them: a sheet shows one page of the
// book as its two halves, laid open or folded at the turn position; a page host holds one half's
// page frame at full size, so that the sheet can cut it. Created by the book (bkbook.cpp).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// To a sheet: its place in the turn (data BkSheetPlace), and its page code (data: the code, -1 a
// blank sheet, 0 the contents).
const uint32_t BK_SHEET_MSG_PLACE = 70;
const uint32_t BK_SHEET_MSG_SET_PAGE = 71;
struct BkSheetPlace {
    float position;
    uint32_t under;  // 1: the sheet lying open
    uint32_t direction;
};
// From a sheet to the book (pages in the value): the command, put page in, take this sheet's page
// out, put a page in from the contents, go to a page.
const uint32_t BK_SHEET_NOTIFY_COMMAND = 6;
const uint32_t BK_SHEET_NOTIFY_INSERT = 9;
const uint32_t BK_SHEET_NOTIFY_REMOVE = 10;
const uint32_t BK_SHEET_NOTIFY_TOC_INSERT = 12;
const uint32_t BK_SHEET_NOTIFY_GO_TO = 13;
// The sheet's children: the page halves, the fold shadows and the contents halves.
const uint32_t BK_SHEET_CHILD_PAGE_LEFT = 0;
const uint32_t BK_SHEET_CHILD_PAGE_RIGHT = 1;
const uint32_t BK_SHEET_CHILD_SHADOW_BEFORE = 2;
const uint32_t BK_SHEET_CHILD_SHADOW_AFTER = 3;
const uint32_t BK_SHEET_CHILD_TOC_LEFT = 4;
const uint32_t BK_SHEET_CHILD_TOC_RIGHT = 5;
uint32_t BkSheetProc(const FrameMsgHdr* hdr, void* data, void* result);

// To a page host: create its page (data BkPageHostCreate), replacing the one before. Every other
// control message goes to the page; the page's notifications go on to the host's parent.
const uint32_t BK_PAGE_HOST_MSG_CREATE = 0x7FFFFFFF;
struct BkPageHostCreate {
    uint32_t style;
    FrameProc proc;
    void* param;
};
uint32_t BkPageHostProc(const FrameMsgHdr* hdr, void* data, void* result);
