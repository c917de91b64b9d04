// The shared request protocol of the vendor pages of vnpage.h.
#include "ui/game/vendor/vnpage.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vntransacterror.h"
#include "ui/uiapi.h"
#include "ui/uierror.h"

namespace {

// Carries the vendor pages' requests to the character client and the server's answers back to the
// page that waits for them. A page calls BeginPage on creation, sends through VnTransact and then
// calls RequestSent, which turns its action button off; OnVendorAnswer ends the wait and calls
// OnRequestDone or OnRequestFailed. The recorders are shared by all pages and see a request just
// before the client does, without replacing the send.
void (*s_transactRecorder)(const VnTransactRequest&);
void (*s_quoteRecorder)(uint32_t, const VnTransactRequest*, bool);
void (*s_doneSoundRecorder)(uint32_t);

struct VnAnswer {
    uint32_t kind;
    uint32_t result;  // refusals only
};

}  // namespace

const VnServiceRecord* VnPage::BeginPage(void* createData) {
    // The create data points to a pointer to the record, hence the double indirection; absent data
    // becomes a null record for the assertion to report.
    const auto* record = createData ? *static_cast<const VnServiceRecord* const*>(createData) : nullptr;
    ASSERT_MSG(record, "msg.createParam");
    ASSERT_MSG(record->kind == m_kind, "service.service == kind");
    FrameSubscribe(ThisFrame(), UI_MSG_VENDOR_TRANSACT_FAILED);
    FrameSubscribe(ThisFrame(), UI_MSG_VENDOR_TRANSACT_DONE);
    return record;
}

void VnPage::OnVendorAnswer(uint32_t msgId, const void* data) {
    const auto& answer = *static_cast<const VnAnswer*>(data);
    // Answers are matched by kind alone, as they carry no request number.
    if (answer.kind != m_kind || !AwaitsAnswer())
        return;
    // Cleared before the follow-ups run, so that one of them may send the next request and have
    // RequestSent hold.
    m_requestPending = false;
    EnableAction();
    if (msgId == UI_MSG_VENDOR_TRANSACT_DONE) {
        OnRequestDone();
        return;
    }
    // A refusal dialog still open from an earlier request holds the same child code, so it goes
    // first.
    if (uint32_t shown = Child(m_errorChild))
        FrameDestroy(shown);
    UiMsgDialogCreate(ThisFrame(), m_errorChild, TextEncode(VnGetTransactErrorText(m_kind, answer.result)), false,
                      false);
    OnRequestFailed(answer.result);
}

void VnPage::RequestSent() {
    m_requestPending = true;
    EnableAction();
}

void VnPage::AllowAction(bool allowed) {
    m_actionAllowed = allowed;
    EnableAction();
}

void VnPage::OnRequestDone() {
    if (s_doneSoundRecorder)
        s_doneSoundRecorder(m_doneSound);
    UiPlaySound(m_doneSound, false);
}

void VnTestSetDoneSoundRecorder(void (*recorder)(uint32_t fileId)) {
    s_doneSoundRecorder = recorder;
}

void VnPage::EnableAction() const {
    FrameEnable(Child(m_actionChild), m_actionAllowed && !m_requestPending);
}

uint32_t VnCarriedGold() {
    if (!ItemCliHasPlayerInventory())
        return 0;
    const int32_t gold = ItemCliGetGold();
    // A negative amount counts as none; cast directly, -1 would read as 4294967295.
    return gold > 0 ? uint32_t(gold) : 0;
}

bool VnItemData(uint32_t itemId, ItemCliData* data) {
    *data = ItemCliData{};
    // Details are asked for only once the id is known to be valid; the record was zeroed above, so
    // a caller that ignores the result reads zeros.
    if (!itemId || !ItemCliValidate(itemId) || !ItemCliHasDetails(itemId))
        return false;
    ItemCliGetData(itemId, data);
    return true;
}

uint32_t VnItemElement(uint32_t itemId) {
    if (!itemId || !ItemCliValidate(itemId) || !ItemCliHasDetails(itemId))
        return ITEM_ELEMENTS;
    return ItemCliGetElement(itemId);
}

void VnTransact(const VnTransactRequest& request) {
    if (s_transactRecorder)
        s_transactRecorder(request);
    CharCliVendorTransact(request.kind, request.goldGiven, request.givenCount, request.given, request.givenQuantities,
                          request.goldReceived, request.receivedCount, request.received, request.receivedQuantities);
}

void VnTestSetTransactRecorder(void (*recorder)(const VnTransactRequest& request)) {
    s_transactRecorder = recorder;
}

void VnRequestQuote(const VnTransactRequest& request, bool priceList) {
    // The trade call below has no parameters for quantities, so they would be lost without notice.
    ASSERT(!request.givenQuantities && !request.receivedQuantities);
    if (s_quoteRecorder)
        s_quoteRecorder(request.kind, &request, priceList);
    CharCliVendorTrade(request.kind, priceList ? 1 : 0, request.goldGiven, request.givenCount, request.given,
                       request.goldReceived, request.receivedCount, request.received);
}

void VnWithdrawQuote(uint32_t kind) {
    if (s_quoteRecorder)
        s_quoteRecorder(kind, nullptr, false);
    CharCliVendorQuote(kind);
}

void VnTestSetQuoteRecorder(void (*recorder)(uint32_t kind, const VnTransactRequest* request, bool priceList)) {
    s_quoteRecorder = recorder;
}
