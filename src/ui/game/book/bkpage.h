// The frames of a book's pages: the picture of a page, the two halves of the table of contents
// and its entries, and the two halves of every other page. The page hosts of the page-turning
// book create them; the model book shows contents entries too.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The picture of a page: data BkPageImageSet, drawn from the archive or as an item icon, 64 by 64
// or 240 by 330, dimmed for a missing page.
const uint32_t BK_PAGE_IMAGE_MSG_SET = 70;
const uint32_t BK_PAGE_IMAGE_ICON = 0;     // mode: the item icon of the composite models
const uint32_t BK_PAGE_IMAGE_ARCHIVE = 1;  // mode: a texture of the archive
const uint32_t BK_PAGE_IMAGE_SMALL = 0;    // size: 64 by 64
const uint32_t BK_PAGE_IMAGE_LARGE = 1;    // size: 240 by 330
struct BkPageImageSet {
    uint32_t mode;
    uint32_t fileId;
    uint32_t size;
    uint32_t dim;
};
uint32_t BkPageImageProc(const FrameMsgHdr* hdr, void* data, void* result);

// Pages take the page they show with this message (data: the page).
const uint32_t BK_PAGE_MSG_SET_PAGE = 72;

// One half of the table of contents; data of BK_PAGE_MSG_SET_PAGE a BkTocRange. It notifies 6
// (put page `value` in) and 7 (go to page `value`).
struct BkTocRange {
    uint32_t first;
    uint32_t end;  // exclusive
    uint32_t side;
};
uint32_t BkTocPageProc(const FrameMsgHdr* hdr, void* data, void* result);
// An entry of the contents, for page `value` of message 70; it notifies 6 (put in) and 7 (go to).
const uint32_t BK_TOC_ENTRY_MSG_SET = 70;
uint32_t BkTocEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
// Passes an entry's put-in or go-to, which a contents half's list `listCode` reports as an item
// notification, on to the half's own parent; false for every other notification.
bool BkTocForwardEntryNote(uint32_t frameId, uint32_t listCode, const FrameNotifyRecord& note);

// The left half of page p (its item, the take-out and command buttons), notifying 7 (command) and
// 8 (take out); the right half (its text, or the picture of a missing page and the put-in
// button), notifying 6 with the page (put in).
uint32_t BkPageItemSideProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t BkPageTextSideProc(const FrameMsgHdr* hdr, void* data, void* result);

// Notifications of the pages.
const uint32_t BK_PAGE_NOTIFY_INSERT = 6;
const uint32_t BK_PAGE_NOTIFY_COMMAND = 7;
const uint32_t BK_PAGE_NOTIFY_GO_TO = 7;
const uint32_t BK_PAGE_NOTIFY_REMOVE = 8;
