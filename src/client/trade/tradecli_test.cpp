// The trade client through its receive entries and requests: the one request in flight, the
// answers by status, the offers and the UI messages each posts.
#include "client/trade/tradecli.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "client/trade/trademsg.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"

namespace {

// Words each UI message of the trade client carries.
const std::map<uint32_t, uint32_t> TRADE_UI_WORDS = {
    {0x10000102, 2}, {0x10000103, 1}, {0x1000015D, 0}, {0x1000015E, 0}, {0x1000015F, 0}, {0x10000160, 2},
    {0x10000161, 0}, {0x10000162, 0}, {0x10000163, 0}, {0x10000164, 1}, {0x10000165, 0}, {0x10000166, 0},
};

// The running test's m_heard, set in SetUp and null again from TearDown on. The frame procedure is
// a plain function and reaches the fixture only through this pointer.
std::vector<std::string>* s_tradeHeard = nullptr;

// Records a message as its low 12 bits in hex followed by its payload words: 0x10000160 with {0,
// 9} becomes "160 0 9". Messages outside the table, and those that come while no list is set, get
// the default handling.
uint32_t TradeListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    auto words = TRADE_UI_WORDS.find(hdr->msgId);
    if (words == TRADE_UI_WORDS.end() || !s_tradeHeard)
        return FrameDefProc(hdr, data, result);
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(hdr->msgId & 0xFFF));
    std::string line = text;
    // The table decides how many words are read, so the data pointer is not touched for a message
    // without a payload.
    for (uint32_t i = 0; i < words->second; ++i)
        line += " " + std::to_string(static_cast<const uint32_t*>(data)[i]);
    s_tradeHeard->push_back(line);
    return 0;
}

using Heard = std::vector<std::string>;

class TradeCliTest : public ::testing::Test {
protected:
    // The context comes first because the trade lives in it, which gives each test a trade of its
    // own. The listener frame is created under the fresh root and then subscribes to the messages
    // of the table.
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, TradeListenProc, nullptr, nullptr);
        for (const auto& entry : TRADE_UI_WORDS)
            FrameSubscribe(m_listener, entry.first);
        s_tradeHeard = &m_heard;
    }
    // Recording stops first, so nothing posted during the teardown reaches the list. The context
    // is taken out of use before it is destroyed.
    void TearDown() override {
        s_tradeHeard = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Plays the server without a connection: finds the receive definition whose first field equals
    // the id in words[0] and runs its dispatch on the record. An id without a definition fails the
    // test.
    static void Receive(std::vector<uint32_t> words) {
        // Fields a test leaves out read as zero, and the handler stays inside the buffer: the
        // longest trade record has three words.
        words.resize(8);
        const MsgTables* tables = TradeMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }
    // Hands over the messages heard since the last call and empties the list, so each check sees
    // only what its own steps posted.
    Heard Take() {
        Heard heard;
        heard.swap(m_heard);
        return heard;
    }
    // Returns a copy, because the client's item pointer is good only until the next trade message.
    static std::vector<TradeItem> OwnItems() {
        uint32_t value, count;
        const TradeItem* items;
        TradeCliGetOwnOffer(&value, &count, &items);
        return std::vector<TradeItem>(items, items + count);
    }
    static uint32_t OwnValue() {
        uint32_t value, count;
        const TradeItem* items;
        TradeCliGetOwnOffer(&value, &count, &items);
        return value;
    }
    static uint32_t PartnerCount() {
        uint32_t value, count;
        const TradeItem* items;
        TradeCliGetPartnerOffer(&value, &count, &items);
        return count;
    }

private:
    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    Heard m_heard;
};

}  // namespace

TEST_F(TradeCliTest, OneRequestIsInFlightUntilItsAnswerAndWaitingKeepsIt) {
    Receive({5, 9});
    EXPECT_EQ(Take(), (Heard{"160 0 9"}));
    EXPECT_EQ(TradeCliItemAdd(5, 3), 1u);
    EXPECT_EQ(TradeCliItemAdd(6, 1), 0u);
    EXPECT_EQ(TradeCliIsRequestPending(), 1u);
    // Status 3 means waiting: it posts 163 and leaves the addition in flight, so the submit below
    // is still refused.
    Receive({1, 3});
    EXPECT_EQ(TradeCliOfferSubmit(100), 0u);
    // Status 0 completes the request. The answer carries no item, so item 5 and its quantity 3
    // come from the arguments kept when the request was made.
    Receive({1, 0});
    EXPECT_EQ(Take(), (Heard{"163", "102 5 0", "166"}));
    ASSERT_EQ(OwnItems().size(), 1u);
    EXPECT_EQ(OwnItems()[0].quantity, 3u);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    // Removing an item the offer does not hold is refused before anything goes out.
    EXPECT_EQ(TradeCliItemRemove(6), 0u);
    EXPECT_EQ(TradeCliItemRemove(5), 1u);
    Receive({1, 0});
    EXPECT_EQ(OwnItems().size(), 0u);
    EXPECT_EQ(Take(), (Heard{"103 5", "166"}));
}

TEST_F(TradeCliTest, AnswersChangeTheStateByTheRequestAndTheirStatus) {
    const struct {
        uint32_t (*request)();
        uint32_t status;
        // Both flag columns are sums of the TRADE_FLAG bits: 3 is open and submitted, 7 is
        // accepted as well. Cancelling an acceptance goes from 7 to 1, so it withdraws the
        // submission too.
        uint32_t flagsBefore;
        uint32_t flagsAfter;
        uint32_t value;
        const char* heard;
    } cases[] = {
        {[] { return TradeCliOfferSubmit(500); }, 0, 1, 3, 500, "166"},
        {[] { return TradeCliOfferSubmit(500); }, 1, 1, 1, 0, "165"},
        {[] { return TradeCliAccept(); }, 0, 3, 7, 0, "166"},
        {[] { return TradeCliAccept(); }, 1, 3, 3, 0, "165"},
        {[] { return TradeCliAcceptCancel(); }, 0, 7, 1, 0, "166"},
        {[] { return TradeCliOfferModify(); }, 0, 3, 1, 0, "166"},
        {[] { return TradeCliClose(); }, 2, 1, 0, 0, "15D"},
    };
    for (const auto& c : cases) {
        // The cases share one context, so gold or flags left by the case before would spoil the
        // next.
        TradeCliReset();
        Receive({3, c.flagsBefore});
        // Drops the 15E that setting the flags posts, leaving only the messages of the answer.
        Take();
        EXPECT_EQ(c.request(), 1u) << c.heard;
        Receive({1, c.status});
        EXPECT_EQ(TradeCliGetFlags(), c.flagsAfter) << c.heard << " " << c.status;
        EXPECT_EQ(OwnValue(), c.value) << c.heard;
        EXPECT_EQ(Take(), Heard{c.heard}) << c.status;
        EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    }
}

TEST_F(TradeCliTest, RequestsTheirConditionsRefuseSendNothing) {
    // Closing without a trade counts as success, yet nothing becomes pending because nothing was
    // sent.
    EXPECT_EQ(TradeCliClose(), 1u);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    EXPECT_EQ(TradeCliAcceptCancel(), 0u);
    EXPECT_EQ(TradeCliOfferModify(), 0u);
    Receive({3, TRADE_FLAG_OPEN | TRADE_FLAG_SUBMITTED});
    EXPECT_EQ(TradeCliOfferSubmit(1), 0u);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
}

TEST_F(TradeCliTest, AnswersWithoutAnOpenTradeChangeNothing) {
    // Adding an item does not ask for an open trade, so the request goes out. Its answer is then
    // ignored as a whole: the request stays pending and no message is posted.
    EXPECT_EQ(TradeCliItemAdd(5, 1), 1u);
    Receive({1, 0});
    EXPECT_EQ(TradeCliIsRequestPending(), 1u);
    EXPECT_EQ(OwnItems().size(), 0u);
    EXPECT_EQ(Take(), Heard{});
}

TEST_F(TradeCliTest, TheEndOfATradeWithdrawsTheOwnItemsAndForgetsBothOffers) {
    Receive({0, 9});
    EXPECT_EQ(Take(), (Heard{"160 1 9"}));
    for (uint32_t item : {5u, 6u}) {
        TradeCliItemAdd(item, 1);
        Receive({1, 0});
    }
    Receive({4, 20, 2});
    Receive({4, 21, 1});
    EXPECT_EQ(PartnerCount(), 2u);
    // Messages 7 and 8 each empty the partner's offer, so it is filled again in between to test
    // them apart.
    Receive({7});
    EXPECT_EQ(PartnerCount(), 0u);
    Receive({4, 20, 2});
    Receive({8});
    EXPECT_EQ(PartnerCount(), 0u);
    Receive({6});
    Receive({2, 0, 4});
    Take();
    // Completion posts a removal for each own item, in the order they were added, before the final
    // 15F.
    Receive({9});
    EXPECT_EQ(Take(), (Heard{"103 5", "103 6", "15F"}));
    EXPECT_EQ(TradeCliGetFlags(), 0u);
    EXPECT_EQ(OwnItems().size(), 0u);
}

TEST_F(TradeCliTest, AnAcknowledgedCloseEndsTheTradeSoTheNextStartsClean) {
    Receive({5, 9});
    TradeCliItemAdd(5, 1);
    Receive({1, 0});
    TradeCliOfferSubmit(300);
    Receive({1, 0});
    Take();
    EXPECT_EQ(TradeCliClose(), 1u);
    // Status 0 on a close ends the trade like a completion does for the own items, but reports 166
    // as for other requests; 15D belongs to status 2.
    Receive({1, 0});
    EXPECT_EQ(Take(), (Heard{"103 5", "166"}));
    EXPECT_EQ(TradeCliGetFlags(), 0u);
    EXPECT_EQ(OwnItems().size(), 0u);
    EXPECT_EQ(OwnValue(), 0u);
    Receive({5, 10});
    EXPECT_EQ(TradeCliGetFlags(), TRADE_FLAG_OPEN);
    // A submit is refused while the submitted flag is set, so this one passing shows that the flag
    // did not outlive the first trade.
    EXPECT_EQ(TradeCliOfferSubmit(40), 1u);
}

TEST_F(TradeCliTest, ServerValuesOutsideTheirRangesAreLoggedAndDropped) {
    CTestLogCapture log;
    // Partner agents 0 and 70000, trade status 1 and answer status 4 are out of range. None of
    // them posts a message or changes the flags.
    Receive({5, 0});
    Receive({0, 70000});
    Receive({2, 1, 4});
    Receive({3, TRADE_FLAG_OPEN});
    Receive({1, 4});
    EXPECT_EQ(TradeCliGetFlags(), TRADE_FLAG_OPEN);
    // Three hundred different items overfill the partner's offer, which stops at 256 entries.
    for (uint32_t i = 0; i < 300; ++i)
        Receive({4, i, 1});
    EXPECT_EQ(PartnerCount(), 256u);
    EXPECT_EQ(Take(), (Heard{"15E"}));
    EXPECT_GE(log.Lines().size(), 5u);
}

TEST_F(TradeCliTest, ThePartnerIsTheNameTheWindowSet) {
    EXPECT_EQ(TradeCliIsPartner(L"Kes"), 0u);
    TradeCliSetPartner(L"Kes");
    EXPECT_EQ(TradeCliIsPartner(L"Kes"), 1u);
    EXPECT_EQ(TradeCliIsPartner(L"Other"), 0u);
    TradeCliSetPartner(nullptr);
    EXPECT_EQ(TradeCliIsPartner(L"Kes"), 0u);
}
