// The storage window, the floating dialog "InvAccount" of the in-game view: the account's storage
// as pages of a page control, one per storage bag (bag slots 7 to 20) and, when offered, one for the
// material storage (bag slot 5); the gold kept in storage and the buttons that move gold between
// the character and the storage. Its page control and tabs are classes of their own.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create record the in-game view passes on: its second word offers the material storage.
struct InvAccountCreate {
    uint32_t unused;
    uint32_t materials;
};

// Children of the window.
const uint32_t INV_ACCOUNT_CHILD_PAGES = 0;
const uint32_t INV_ACCOUNT_CHILD_GOLD = 1;
const uint32_t INV_ACCOUNT_CHILD_DEPOSIT = 2;
const uint32_t INV_ACCOUNT_CHILD_WITHDRAW = 3;
const uint32_t INV_ACCOUNT_CHILD_DEPOSIT_DIALOG = 4;
const uint32_t INV_ACCOUNT_CHILD_WITHDRAW_DIALOG = 5;

// Pages: storage bag i is page i; the material storage is the last page.
const uint32_t INV_ACCOUNT_STORAGE_PAGES = 14;
const uint32_t INV_ACCOUNT_PAGE_MATERIALS = 14;
const uint32_t INV_BAG_SLOT_STORAGE_FIRST = 7;

// The preference value that remembers the chosen page.
const uint32_t INV_ACCOUNT_PREF_PAGE = 20;

uint32_t InvAccountProc(const FrameMsgHdr* hdr, void* data, void* result);

// The page control: the product page control whose tabs are storage tabs, and which hands an item
// dropped on a tab to that tab's page (the page's control message 70 with an InvSlotMove).
uint32_t InvAccountPagesProc(const FrameMsgHdr* hdr, void* data, void* result);

// A storage tab: the page's icon and tooltip; item drags rested on it choose its page, dropped on
// it go to its page. It tells the page control of a drop with notification 9 and an InvSlotMove.
const uint32_t INV_ACCOUNT_TAB_NOTIFY_DROP = 9;
uint32_t InvAccountTabProc(const FrameMsgHdr* hdr, void* data, void* result);

// The tabs' icons live while a storage window does.
void InvAccountTabIconsAcquire();
void InvAccountTabIconsRelease();
// Gives the tab of page `page` its tooltip.
void InvAccountTabSetTooltip(uint32_t tab, uint32_t page);
