// What every vendor service page shares: the offer it was made for, one request to the game
// server at a time, the server's refusal shown in a message dialog of the page's own, and the
// completion sound. A page derives from VnPage and enters through VnPageProc<Page>; its action
// button stays off while its request is outstanding, so that a double click cannot ask twice.
#pragma once

#include <cstdint>

#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "ui/game/vendor/vnframe.h"
#include "ui/uictlbase.h"

// Message of a page's detail row: the quantity the player chose (result uint32_t).
const uint32_t VN_ITEM_MSG_GET_QUANTITY = 77;
// What a page's rows tell it: the detail row's action became possible or not (value 1 or 0);
// the price multiplier is asked for (the out pointer takes a float; 1.0 when nobody answers).
const uint32_t VN_ITEM_NOTIFY_ACTION_ALLOWED = 9;
const uint32_t VN_ITEM_NOTIFY_QUERY_MULTIPLIER = 10;

// Frame styles of a page's rows: the detail row.
const uint32_t VN_PAGE_DETAIL_STYLE = 4097;

// Quantities a page offers at most: of stackable items, of others, of items made one at a time.
const uint32_t VN_QUANTITY_CAP_STACKABLE = 250;
const uint32_t VN_QUANTITY_CAP_SINGLE = 10;
const uint32_t VN_QUANTITY_UNLIMITED = 0xFFFFFFFF;
// Item data flags the pages read: stackable, made one at a time.
const uint32_t VN_ITEM_DATA_STACKABLE = 0x80000;
const uint32_t VN_ITEM_DATA_SINGLE_CRAFT = 0x2;

// A transaction request as a page sends it: gold and items given (their quantities, or null for
// one each), gold and items received.
struct VnTransactRequest {
    uint32_t kind;
    uint32_t goldGiven;
    uint32_t givenCount;
    const uint32_t* given;
    const uint8_t* givenQuantities;
    uint32_t goldReceived;
    uint32_t receivedCount;
    const uint32_t* received;
    const uint8_t* receivedQuantities;
};
// Sends `request` through the character client (at most CHAR_MAX_TRANSACT_ITEM_COUNT items each way).
void VnTransact(const VnTransactRequest& request);
// Asks the server what it would take or pay for `request` (no quantities): with `priceList` only
// the prices of the given items, each for one trade unit. The server keeps the quote it answers
// until the page withdraws it.
void VnRequestQuote(const VnTransactRequest& request, bool priceList);
void VnWithdrawQuote(uint32_t kind);
// Test hooks: every request, quote request and withdrawal (`request` null, only `kind` given) is
// handed to `recorder` (null: none) as it is sent.
void VnTestSetTransactRecorder(void (*recorder)(const VnTransactRequest& request));
void VnTestSetQuoteRecorder(void (*recorder)(uint32_t kind, const VnTransactRequest* request, bool priceList));
// Test hook: every completion sound a page plays is handed to `recorder` (null: none) by its file id.
void VnTestSetDoneSoundRecorder(void (*recorder)(uint32_t fileId));

class VnPage : public UiCtlBase {
public:
    // `errorChild`: the child code of the refusal dialog; `actionChild`: the button that sends
    // the request; `doneSound`: the archive file played when a request completed.
    VnPage(uint32_t kind, uint32_t errorChild, uint32_t actionChild, uint32_t doneSound)
        : m_kind(kind), m_errorChild(errorChild), m_actionChild(actionChild), m_doneSound(doneSound) {}

    // The server's answer to a request (UI_MSG_VENDOR_TRANSACT_FAILED or _DONE): ignored unless it
    // is of the page's kind and the page awaits an answer.
    void OnVendorAnswer(uint32_t msgId, const void* data);
    // Other messages a page handles before the base dispatch; whether it handled `hdr`.
    virtual bool OnPageMessage(const FrameMsgHdr*, void*, void*) { return false; }

protected:
    // The offer of the create message (data of FRAME_MSG_CREATE): asserts it is there and of the
    // page's kind, and subscribes to the server's answers.
    const VnServiceRecord* BeginPage(void* createData);
    // Whether a request of the page awaits the server's answer.
    bool IsRequestPending() const { return m_requestPending; }
    // The page sent a request: its action button stays off until the answer.
    void RequestSent();
    // Whether the action is possible (gold, materials, a choice); the button is on only when it
    // is and no request is outstanding.
    void AllowAction(bool allowed);
    // A request completed; the page's follow-up, by default its completion sound.
    virtual void OnRequestDone();
    // The server refused with `result`, shown already; the page's follow-up.
    virtual void OnRequestFailed(uint32_t) {}
    // Whether an answer of the server is awaited; by default while a request is outstanding.
    virtual bool AwaitsAnswer() const { return m_requestPending; }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

private:
    void EnableAction() const;

    uint32_t m_kind;
    uint32_t m_errorChild;
    uint32_t m_actionChild;
    uint32_t m_doneSound;
    bool m_requestPending = false;
    bool m_actionAllowed = false;
};

// The frame procedure of page class Page (a VnPage): the server's answers and the page's own
// messages first, then the base dispatch.
template <class Page>
uint32_t VnPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_CREATE && hdr->param && *hdr->param) {
        Page* page = UiCtlInstanceFromParam<Page>(hdr);
        if (hdr->msgId == UI_MSG_VENDOR_TRANSACT_FAILED || hdr->msgId == UI_MSG_VENDOR_TRANSACT_DONE) {
            page->OnVendorAnswer(hdr->msgId, data);
            return 0;
        }
        if (page->OnPageMessage(hdr, data, result))
            return 0;
    }
    return UiCtlInstance<Page>(hdr, data, result);
}

// The player's carried gold, 0 before the player inventory is known.
uint32_t VnCarriedGold();
// The item's data record when the item client knows the item with its details; false, and a
// zeroed record, otherwise (the server may list items it never described).
bool VnItemData(uint32_t itemId, ItemCliData* data);
// The element of a crafting material the item client knows with its details; ITEM_ELEMENTS for
// any other item.
uint32_t VnItemElement(uint32_t itemId);
