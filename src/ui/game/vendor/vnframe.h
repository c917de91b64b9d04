// The vendor window: when a non-player vendor offers its services, the in-game view opens this
// window and hands it each offer; every offer becomes one more tab, built by the page of its
// service kind. The pages send the requests and show the server's answers themselves.
#pragma once

#include <cstdint>

#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"

// The service kinds a vendor offers. Kind 7 has no service and no page.
enum VnServiceKind : uint32_t {
    CHAR_TRANSACTION_ACCT_NAME_SET = 0,
    CHAR_TRANSACTION_BUY = 1,
    CHAR_TRANSACTION_COLLECT = 2,
    CHAR_TRANSACTION_CRAFT = 3,
    CHAR_TRANSACTION_CUSTOMIZE = 4,
    CHAR_TRANSACTION_GUILD_ADD_SERVICE = 5,
    CHAR_TRANSACTION_GUILD_ADJUST_FACTION = 6,
    CHAR_TRANSACTION_NONE = 7,
    CHAR_TRANSACTION_GUILD_REGISTER = 8,
    CHAR_TRANSACTION_GUILD_TABARD = 9,
    CHAR_TRANSACTION_LEARN_SKILL = 10,
    CHAR_TRANSACTION_SELL = 11,
    CHAR_TRANSACTION_TRADE_BUY = 12,
    CHAR_TRANSACTION_TRADE_SELL = 13,
    CHAR_TRANSACTION_UNLOCK_HERO = 14,
    CHAR_TRANSACTION_UNLOCK_ITEM = 15,
    CHAR_TRANSACTION_UNLOCK_SKILL = 16,
    CHAR_TRANSACTIONS
};

// An offer as the character client posts it, and the create parameter of every page (by
// pointer, valid only while the page is created): `kind` is the service kind, `speaker` the
// vendor agent; the kind's own words follow the head.
using VnServiceRecord = CharCliDialogHead;

// The window's child: the tabs, one page per offer.
const uint32_t VN_FRAME_CHILD_PAGES = 0;

// Message of the window: data, a const VnServiceRecord*, adds a tab for the offer. The pages
// hear the same message with no data when the player switches tabs.
const uint32_t VN_FRAME_MSG_ADD_SERVICE = 70;
const uint32_t VN_PAGE_MSG_TAB_SWITCHED = 70;

// What a page tells the window (its parent): close the window with all its tabs.
const uint32_t VN_PAGE_NOTIFY_CLOSE = 6;

// The window's frame procedure, entered through the in-game view's vendor rows. An offer of a
// kind without a page (7, or past the last) is logged and adds nothing.
uint32_t VnFrameProc(const FrameMsgHdr* hdr, void* data, void* result);

