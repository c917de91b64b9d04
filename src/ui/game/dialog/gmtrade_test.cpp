// The trade window over the trade client, fed the server's trade messages: the trade the server
// executes, the prompt's refused cancel, requests the client does not send, the partner's change
// after acceptance, and the requests the loopback game server reads while items leave an offer.
#include "ui/game/dialog/gmtrade.h"

#include <cstring>
#include <string>

#include "client/char/cli/chcliapi.h"
#include "client/comm/commcli.h"
#include "client/item/itemcli.h"
#include "client/trade/tradecli.h"
#include "client/trade/trademsg.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/gmclick_test.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmgoldedit.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmtradecart.h"
#include "ui/uictldlg_test.h"

namespace {

const AgentId PARTNER_AGENT = 8;
const uint32_t PARTNER_PLAYER = 32;

const uint32_t PLAYER_INVENTORY = 7;

// The server's trade messages, as the channel hands them to the trade client.
void TradeReceive(const std::vector<uint32_t>& words) {
    GmItemTestReceive(TradeMsgGetTables(), words);
}
// The gold edit follows the carried gold of the player's inventory.
void MakePlayerInventory() {
    GmItemTestReceive(ItemMsgGetTables(), {323, PLAYER_INVENTORY, 0});
}
const std::vector<uint32_t> PARTNER_ASKS = {0, PARTNER_AGENT};
const std::vector<uint32_t> TRADE_STARTS = {5, PARTNER_AGENT};
const std::vector<uint32_t> ANSWER_DONE = {1, 0};
const std::vector<uint32_t> ANSWER_REFUSED = {1, 1};
const std::vector<uint32_t> ANSWER_EXECUTING = {1, 3};
// The partner's offer is submitted.
const std::vector<uint32_t> PARTNER_SUBMITS = {3, TRADE_FLAG_OPEN | TRADE_FLAG_SUBMITTED};
const std::vector<uint32_t> PARTNER_CHANGES = {7};

uint32_t Child(uint32_t window, uint32_t code) {
    return FrameGetChild(window, code);
}

// The player's button press as the button tells it, even where the button is off.
void Press(uint32_t window, uint32_t code) {
    FrameNotify(Child(window, code), CTLBTN_NOTIFY_CLICK, 0, nullptr);
}

class GmTradeTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        PrefTestInitializeOnce();
        AddChar(PARTNER_AGENT, 52, 50)->m_playerId = PARTNER_PLAYER;
        CharCliPlayerSetNames(PARTNER_PLAYER, L"Kest");
        EnterMap();
        MakePlayerInventory();
        m_view = View();
        ASSERT_NE(m_view, 0u);
    }
    void TearDown() override {
        GmDialogShow(m_view, DLG_TRADE, false, nullptr);
        TradeCliReset();
        LeaveMap();
        GmViewTest::TearDown();
    }
    uint32_t Open(const std::vector<uint32_t>& start) {
        TradeReceive(start);
        return GmDialogGetFrame(m_view, DLG_TRADE);
    }
    // Submitted and answered, with the partner's offer submitted: the player may accept.
    uint32_t Offered() {
        const uint32_t window = Open(TRADE_STARTS);
        Press(window, GM_TRADE_CHILD_MODIFY);
        TradeReceive(ANSWER_DONE);
        TradeReceive(PARTNER_SUBMITS);
        return window;
    }
    bool Enabled(uint32_t code) const { return FrameIsEnabled(Child(GmDialogGetFrame(m_view, DLG_TRADE), code)); }

    uint32_t m_view = 0;
};

}  // namespace

// Once the server executes the trade (the client's answer 3), nothing the player presses sends a
// request, and the answer that follows does not bring the controls back.
TEST_F(GmTradeTest, AnExecutingTradeKeepsItsControlsOff) {
    const uint32_t window = Offered();
    ASSERT_TRUE(Enabled(GM_TRADE_CHILD_ACCEPT));
    Press(window, GM_TRADE_CHILD_ACCEPT);
    ASSERT_EQ(TradeCliIsRequestPending(), 1u);
    TradeReceive(ANSWER_EXECUTING);
    TradeReceive(ANSWER_DONE);
    ASSERT_EQ(TradeCliIsRequestPending(), 0u);
    for (uint32_t code : {GM_TRADE_CHILD_MODIFY, GM_TRADE_CHILD_ACCEPT, GM_TRADE_CHILD_CANCEL, GM_TRADE_CHILD_PLAYER_GOLD})
        EXPECT_FALSE(Enabled(code)) << code;
    Press(window, GM_TRADE_CHILD_MODIFY);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    // A stack the player takes out now queues no withdrawal.
    GmTradeCartStack stack = {5, 1};
    FrameNotify(Child(window, GM_TRADE_CHILD_PLAYER_CART), GM_TRADE_CART_NOTIFY_TAKEN_OUT, uintptr_t(&stack), nullptr);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), window);
}

namespace {

const std::vector<uint32_t> ANSWER_CANCELLED = {1, 2};

}  // namespace

// The partner's cancel closes the window, at the prompt and past it; the player's Decline, Cancel
// and close button ask the server and close it on its answer, which a cancelled trade or a done
// request both are.
TEST_F(GmTradeTest, ThePartnersCancelOrTheAnsweredCloseClosesTheWindow) {
    auto pressDecline = [](uint32_t window) { Press(window, GM_TRADE_CHILD_DECLINE); };
    auto pressCancel = [](uint32_t window) { Press(window, GM_TRADE_CHILD_CANCEL); };
    auto closeButton = [](uint32_t window) { FrameClose(window); };
    const struct {
        const char* name;
        const std::vector<uint32_t>* start;
        void (*close)(uint32_t window);  // the player's close, or none: the partner cancels
        const std::vector<uint32_t>* answer;
    } cases[] = {
        {"partner cancels at the prompt", &PARTNER_ASKS, nullptr, &ANSWER_CANCELLED},
        {"partner cancels the trade", &TRADE_STARTS, nullptr, &ANSWER_CANCELLED},
        {"Decline, answered done", &PARTNER_ASKS, pressDecline, &ANSWER_DONE},
        {"Decline, answered cancelled", &PARTNER_ASKS, pressDecline, &ANSWER_CANCELLED},
        {"close button at the prompt", &PARTNER_ASKS, closeButton, &ANSWER_DONE},
        {"Cancel in the trade", &TRADE_STARTS, pressCancel, &ANSWER_CANCELLED},
        {"close button in the trade", &TRADE_STARTS, closeButton, &ANSWER_DONE},
    };
    for (const auto& c : cases) {
        const uint32_t window = Open(*c.start);
        ASSERT_NE(window, 0u) << c.name;
        if (c.close) {
            c.close(window);
            // The window waits for the server's answer to the close it sent.
            EXPECT_EQ(TradeCliIsRequestPending(), 1u) << c.name;
            EXPECT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), window) << c.name;
        }
        TradeReceive(*c.answer);
        EXPECT_FALSE(FrameIsValid(window)) << c.name;
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), 0u) << c.name;
        // The next case starts on a closed trade.
        GmDialogShow(m_view, DLG_TRADE, false, nullptr);
        TradeCliReset();
    }
}

namespace {

// The middle of `frame` where the window shows it, as the mouse reaches it.
Vec2 Middle(uint32_t frame) {
    const MathRect& rect = IFrameGet(frame)->rect.window;
    return {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
}

}  // namespace

// Placed by the program's forms, the prompt takes the player's clicks made through the mouse events:
// on Decline (whose skin's margins leave it no client area) and on the close button each sends
// the close of the trade.
TEST_F(GmTradeTest, ThePromptTakesClicksWhereItsFormPlacesIt) {
    GmTestLoadProgramForms();
    for (bool declined : {true, false}) {
        const uint32_t window = Open(PARTNER_ASKS);
        ASSERT_NE(window, 0u);
        IFrameLayoutPass();
        IFrameContentPass(0);
        EXPECT_EQ(GmTestMisplaced({{"DlgTrade", m_view, GM_DIALOG_FIRST_CODE + DLG_TRADE}}), "");
        if (declined) {
            GmTestClickAt(Middle(Child(window, GM_TRADE_CHILD_DECLINE)));
        } else {
            const MathRect close = UiCtlDlgTestCloseRect(window);
            GmTestClickAt(Vec2{(close.x1 + close.x2) / 2, (close.y1 + close.y2) / 2});
        }
        EXPECT_EQ(TradeCliIsRequestPending(), 1u) << (declined ? "Decline" : "close button");
        TradeReceive(ANSWER_DONE);
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), 0u) << (declined ? "Decline" : "close button");
        GmDialogShow(m_view, DLG_TRADE, false, nullptr);
        TradeCliReset();
    }
}

// A cancel the server refuses at the prompt gives back the prompt's own buttons.
TEST_F(GmTradeTest, ARefusedCancelAtThePromptLeavesThePrompt) {
    const uint32_t window = Open(PARTNER_ASKS);
    ASSERT_NE(window, 0u);
    FrameClose(window);
    EXPECT_EQ(TradeCliIsRequestPending(), 1u);
    EXPECT_FALSE(Enabled(GM_TRADE_CHILD_VIEW));
    EXPECT_FALSE(Enabled(GM_TRADE_CHILD_DECLINE));
    TradeReceive(ANSWER_REFUSED);
    ASSERT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), window);
    EXPECT_NE(Child(window, GM_TRADE_CHILD_PROMPT), 0u);
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_VIEW));
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_DECLINE));
    EXPECT_EQ(Child(window, GM_TRADE_CHILD_PLAYER_CART), 0u);
}

// The server's answer that it executes the trade, while the player is still at the prompt, is
// logged and changes nothing: the partner's later changes and the player's View find the window
// as it was.
TEST_F(GmTradeTest, AnExecutingAnswerAtThePromptIsLoggedAndIgnored) {
    const uint32_t window = Open(PARTNER_ASKS);
    ASSERT_NE(window, 0u);
    TradeReceive(TRADE_STARTS);
    CTestLogCapture log;
    TradeReceive(ANSWER_EXECUTING);
    EXPECT_TRUE(log.Has(L"GmTrade: the server executes a trade still at its prompt; ignored"));
    TradeReceive(PARTNER_CHANGES);
    TradeReceive(PARTNER_SUBMITS);
    ASSERT_NE(Child(window, GM_TRADE_CHILD_PROMPT), 0u);
    Press(window, GM_TRADE_CHILD_VIEW);
    ASSERT_NE(Child(window, GM_TRADE_CHILD_MODIFY), 0u);
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_MODIFY));
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_CANCEL));
}

// The client's flags follow the server: a request it does not send is logged and awaited by
// nothing; closing without an open trade closes the window as cancelled.
TEST_F(GmTradeTest, RequestsTheClientDoesNotSendAreLogged) {
    const uint32_t window = Open(TRADE_STARTS);
    TradeReceive(PARTNER_SUBMITS);
    {
        CTestLogCapture log;
        Press(window, GM_TRADE_CHILD_MODIFY);
        EXPECT_TRUE(log.Has(L"GmTrade: the trade client did not send the request to submit the offer"));
    }
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_MODIFY));
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_CANCEL));
    TradeCliReset();
    FrameClose(window);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), 0u);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
}

// A cancel the server acknowledges ends the trade in the client too: the next trade's first
// offer goes out.
TEST_F(GmTradeTest, AnAcknowledgedCancelLeavesNothingForTheNextTrade) {
    Press(Offered(), GM_TRADE_CHILD_CANCEL);
    ASSERT_EQ(TradeCliIsRequestPending(), 1u);
    TradeReceive(ANSWER_DONE);
    ASSERT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), 0u);
    const uint32_t window = Open(TRADE_STARTS);
    ASSERT_NE(window, 0u);
    Press(window, GM_TRADE_CHILD_MODIFY);
    EXPECT_EQ(TradeCliIsRequestPending(), 1u);
}

// The partner changes the offer after the player accepted: the window is back at offered, with
// the warning shown and Accept off until the partner submits again.
TEST_F(GmTradeTest, APartnerChangeAfterAcceptFallsBackToOffered) {
    const uint32_t window = Offered();
    Press(window, GM_TRADE_CHILD_ACCEPT);
    TradeReceive(ANSWER_DONE);
    TradeReceive(PARTNER_CHANGES);
    EXPECT_FALSE(Enabled(GM_TRADE_CHILD_ACCEPT));
    EXPECT_FALSE(FrameIsShown(Child(window, GM_TRADE_CHILD_PARTNER_CART)));
    EXPECT_TRUE(FrameIsShown(Child(window, GM_TRADE_CHILD_PARTNER_STATUS)));
    TradeReceive(PARTNER_SUBMITS);
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_ACCEPT));
    EXPECT_TRUE(FrameIsShown(Child(window, GM_TRADE_CHILD_WARN_MODIFIED)));
    // Offered, not accepted: Accept goes out again rather than the acceptance being taken back.
    Press(window, GM_TRADE_CHILD_ACCEPT);
    EXPECT_EQ(TradeCliIsRequestPending(), 1u);
    TradeReceive(ANSWER_DONE);
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_MODIFY));
}

// A trade the server starts before the player's inventory arrived opens, offering no gold.
TEST_F(GmTradeTest, ATradeBeforeThePlayersInventoryOffersNoGold) {
    ItemCliReset();
    CTestLogCapture log;
    const uint32_t window = Open(TRADE_STARTS);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(log.Has(L"GmTrade: a trade before the player's inventory offers no gold"));
    uint32_t maximum = 1;
    FrameSendMessage(Child(window, GM_TRADE_CHILD_PLAYER_GOLD), GM_GOLD_EDIT_MSG_GET_MAXIMUM, nullptr, &maximum);
    EXPECT_EQ(maximum, 0u);
}

// Spending carried gold below the submitted amount takes the offer back; while composing it only
// lowers the amount.
TEST_F(GmTradeTest, GoldFallingBelowTheOfferWithdrawsIt) {
    const MsgTables* items = ItemMsgGetTables();
    auto carry = [&](uint32_t gold) {
        const int32_t change = int32_t(gold) - ItemCliGetGold();
        GmItemTestReceive(items, {change >= 0 ? 319u : 334u, PLAYER_INVENTORY, uint32_t(change >= 0 ? change : -change)});
    };
    carry(500);
    const uint32_t window = Open(TRADE_STARTS);
    const uint32_t goldEdit = Child(window, GM_TRADE_CHILD_PLAYER_GOLD);
    FrameSendMessage(goldEdit, GM_GOLD_EDIT_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(300)), nullptr);
    carry(100);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    carry(500);
    FrameSendMessage(goldEdit, GM_GOLD_EDIT_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(300)), nullptr);
    Press(window, GM_TRADE_CHILD_MODIFY);
    TradeReceive(ANSWER_DONE);
    carry(400);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    carry(100);
    EXPECT_EQ(TradeCliIsRequestPending(), 1u);
    EXPECT_FALSE(Enabled(GM_TRADE_CHILD_MODIFY));
    TradeReceive(ANSWER_DONE);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_MODIFY));
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_PLAYER_GOLD));
    EXPECT_EQ(TradeCliGetFlags() & TRADE_FLAG_SUBMITTED, 0u);
    // Composing again, below the amount last submitted.
    carry(50);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
}

// An item of the partner's offer that needs confirming asks first; only the confirmation accepts.
TEST_F(GmTradeTest, AnItemThatNeedsConfirmingIsAskedAboutBeforeAccepting) {
    const uint32_t FLAGGED_ITEM = 70;
    GmItemTestReceive(ItemMsgGetTables(), {349, FLAGGED_ITEM, 0x80000001, 2, 0, 0, 0, 0, 0x40000000, 0});
    GmItemTestReceive(ItemMsgGetTables(), {351, FLAGGED_ITEM, 900, 1, 0x100 + 900});
    const uint32_t window = Offered();
    TradeReceive({4, FLAGGED_ITEM, 1});
    Press(window, GM_TRADE_CHILD_ACCEPT);
    const uint32_t confirm = Child(window, GM_TRADE_CHILD_CONFIRM);
    ASSERT_NE(confirm, 0u);
    EXPECT_EQ(TradeCliIsRequestPending(), 0u);
    FrameNotify(confirm, DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
    EXPECT_EQ(TradeCliIsRequestPending(), 1u);
    EXPECT_NE(TradeCliGetFlags() & TRADE_FLAG_ACCEPTED, 0u);
}

// The question names the items that change hands for good in one list and, apart from those, the
// items that carry their owner's text in another; an offer of neither is accepted at once.
TEST_F(GmTradeTest, TheQuestionListsFlaggedAndCustomisedItemsApart) {
    const uint32_t TEXT_FLAGGED = 1110, TEXT_CUSTOMISED = 77619;
    const uint32_t PLAIN = 71, FLAGGED = 72, CUSTOMISED = 73, FLAGGED_AND_CUSTOMISED = 74;
    for (uint32_t item : {PLAIN, FLAGGED, CUSTOMISED, FLAGGED_AND_CUSTOMISED}) {
        const uint32_t flags = item == FLAGGED || item == FLAGGED_AND_CUSTOMISED ? 0x40000000 : 0;
        GmItemTestReceive(ItemMsgGetTables(), {349, item, 0x80000001, 2, 0, 0, 0, 0, flags, 0});
        GmItemTestReceive(ItemMsgGetTables(), {351, item, 900, 1, 0x100 + 900});
        if (item == CUSTOMISED || item == FLAGGED_AND_CUSTOMISED) {
            std::vector<uint32_t> tag = {313, item, 'K' | 'e' << 16};
            tag.resize(2 + 16 + 1);
            GmItemTestReceive(ItemMsgGetTables(), tag);
        }
    }
    const struct {
        std::vector<uint32_t> offered;
        bool flaggedList, customisedList;
    } cases[] = {
        {{PLAIN}, false, false},
        {{PLAIN, FLAGGED}, true, false},
        {{CUSTOMISED, PLAIN}, false, true},
        {{CUSTOMISED, FLAGGED}, true, true},
        {{FLAGGED_AND_CUSTOMISED}, true, false},
    };
    for (const auto& c : cases) {
        const uint32_t window = Offered();
        for (uint32_t item : c.offered)
            TradeReceive({4, item, 1});
        Press(window, GM_TRADE_CHILD_ACCEPT);
        const uint32_t confirm = Child(window, GM_TRADE_CHILD_CONFIRM);
        const bool asked = c.flaggedList || c.customisedList;
        ASSERT_EQ(confirm != 0, asked) << c.offered[0];
        EXPECT_EQ(TradeCliIsRequestPending(), asked ? 0u : 1u) << c.offered[0];
        if (asked) {
            TArray<wchar_t> coded;
            CtlTextMlGetCodedText(CtlViewGetPageFrame(FrameGetChild(confirm, DLGMSG_CHILD_TEXT)), &coded);
            const std::wstring message(coded.Ptr(), coded.Count());
            EXPECT_EQ(message.find(TextEncode(TEXT_FLAGGED)) != std::wstring::npos, c.flaggedList) << c.offered[0];
            EXPECT_EQ(message.find(TextEncode(TEXT_CUSTOMISED)) != std::wstring::npos, c.customisedList)
                << c.offered[0];
        }
        GmDialogShow(m_view, DLG_TRADE, false, nullptr);
        TradeCliReset();
    }
}

namespace {

const uint32_t CHANNEL_TRADE = 10;
std::vector<std::wstring> s_tradeLines;

uint32_t TradeChatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const auto* print = static_cast<const CommChatPrint*>(data);
    if (hdr->msgId == UI_MSG_CHAT_PRINT && print->commType == CHANNEL_TRADE)
        s_tradeLines.emplace_back(print->text);
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// A completed trade prints what the player received and what they gave, each only when there was
// something; items the item client does not know (the partner's, as the server named them) are
// logged and left out.
TEST_F(GmTradeTest, ACompletedTradePrintsWhatChangedHands) {
    const uint32_t chat = FrameCreate(0, FRAME_STYLE_HIDDEN, 9, TradeChatProc, nullptr, nullptr);
    FrameSubscribe(chat, UI_MSG_CHAT_PRINT);
    const uint32_t OWN_ITEM = 5, UNKNOWN_ITEM = 99;
    GmItemTestAdd(OWN_ITEM, 2, 1);
    const std::vector<uint32_t> partnerOffersUnknown = {4, UNKNOWN_ITEM, 1};
    for (bool partnerGives : {false, true}) {
        s_tradeLines.clear();
        const uint32_t window = Open(TRADE_STARTS);
        GmTradeCartStack stack = {OWN_ITEM, 1};
        FrameNotify(Child(window, GM_TRADE_CHILD_PLAYER_CART), GM_TRADE_CART_NOTIFY_ADDED, uintptr_t(&stack), nullptr);
        TradeReceive(ANSWER_DONE);
        if (partnerGives)
            TradeReceive(partnerOffersUnknown);
        CTestLogCapture log;
        TradeReceive({9});
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), 0u);
        EXPECT_EQ(log.Has(L"GmTrade: offered item 99 is unknown and left unnamed"), partnerGives);
        TArray<wchar_t> given;
        TextAppendCodedTo(&given, ItemCliGetName(OWN_ITEM, 1, 0));
        const std::wstring givenLine = TextEncodeArgs(1101, TEXT_PARAM_SEG1, CharCliPlayerGetName(PARTNER_PLAYER),
                                                      TEXT_PARAM_SEG2, given.Ptr(), TEXT_PARAM_END);
        EXPECT_EQ(s_tradeLines, std::vector<std::wstring>{givenLine}) << partnerGives;
    }
    FrameDestroy(chat);
}

namespace {

struct Placed {
    Vec2 pos = {};
    Vec2 size = {};
};
Placed PlacedChild(uint32_t window, uint32_t code) {
    Placed placed;
    FrameGetRects(FrameGetChild(window, code), &placed.pos, &placed.size, nullptr, nullptr);
    return placed;
}

// `codes` stand from the top down (y grows upward), each a row below the one before.
void ExpectStackedDown(uint32_t window, std::initializer_list<uint32_t> codes) {
    float above = 1e9f;
    for (uint32_t code : codes) {
        const Placed placed = PlacedChild(window, code);
        EXPECT_LE(placed.pos.y + placed.size.y, above) << code;
        above = placed.pos.y;
    }
}

// A button row from left to right, each button at least 100 units wide.
void ExpectButtonRow(uint32_t window, std::initializer_list<uint32_t> codes) {
    float left = -1;
    for (uint32_t code : codes) {
        const Placed placed = PlacedChild(window, code);
        EXPECT_GE(placed.size.x, 100) << code;
        EXPECT_GT(placed.size.y, 0) << code;
        EXPECT_GE(placed.pos.x, left) << code;
        left = placed.pos.x + placed.size.x;
    }
}

}  // namespace

// The window stands on the toolkit's dialog procedure.
TEST_F(GmTradeTest, TheWindowIsADialog) {
    const uint32_t window = Open(PARTNER_ASKS);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(FrameHasClass(window, CtlDefDlgProc));
}

// The prompt stands over its Decline and View buttons; the trade view stacks the partner's side
// over the player's, with Cancel, Modify and Accept in the bottom row.
TEST_F(GmTradeTest, TheLayoutStacksThePromptOrTheTwoOffers) {
    uint32_t window = Open(PARTNER_ASKS);
    IFrameLayoutPass();
    Vec2 size = {};
    FrameGetRects(window, nullptr, &size, nullptr, nullptr);
    EXPECT_GE(size.x, 200);
    EXPECT_GT(size.y, 0);
    ExpectStackedDown(window, {GM_TRADE_CHILD_PROMPT, GM_TRADE_CHILD_DECLINE});
    ExpectButtonRow(window, {GM_TRADE_CHILD_DECLINE, GM_TRADE_CHILD_VIEW});

    FrameSendMessage(window, GM_TRADE_MSG_PRESS_VIEW, nullptr, nullptr);
    ASSERT_EQ(FrameGetChild(window, GM_TRADE_CHILD_PROMPT), 0u);
    uint32_t pastPrompt = 0;
    FrameSendMessage(window, GM_TRADE_MSG_IS_PAST_PROMPT, nullptr, &pastPrompt);
    EXPECT_EQ(pastPrompt, 1u);
    IFrameLayoutPass();
    EXPECT_TRUE(FrameIsShown(FrameGetChild(window, GM_TRADE_CHILD_PARTNER_STATUS)));
    ExpectStackedDown(window, {GM_TRADE_CHILD_PARTNER_STATUS, GM_TRADE_CHILD_PLAYER_HEADING,
                               GM_TRADE_CHILD_PLAYER_CART, GM_TRADE_CHILD_MODIFY});
    ExpectButtonRow(window, {GM_TRADE_CHILD_CANCEL, GM_TRADE_CHILD_MODIFY, GM_TRADE_CHILD_ACCEPT});
    EXPECT_GT(PlacedChild(window, GM_TRADE_CHILD_PLAYER_CART).size.y, 0);
}

// Once the partner changed the offer, the warning lies over what follows the partner's cart, from
// the cart's lower edge down, and the player's side stands where it stood without the warning.
TEST_F(GmTradeTest, TheWarningLiesOverTheAreaAfterThePartnersCart) {
    const uint32_t window = Offered();
    TradeReceive(PARTNER_CHANGES);
    TradeReceive(PARTNER_SUBMITS);
    const uint32_t warning = Child(window, GM_TRADE_CHILD_WARN_MODIFIED);
    ASSERT_TRUE(FrameIsShown(warning));
    IFrameLayoutPass();
    const Placed cart = PlacedChild(window, GM_TRADE_CHILD_PARTNER_CART);
    const Placed shown = PlacedChild(window, GM_TRADE_CHILD_WARN_MODIFIED);
    ASSERT_GT(shown.size.y, 0);
    EXPECT_EQ(shown.pos.y + shown.size.y, cart.pos.y);
    const Placed heading = PlacedChild(window, GM_TRADE_CHILD_PLAYER_HEADING);
    EXPECT_LT(shown.pos.y, heading.pos.y + heading.size.y) << "the warning reaches over the player's heading";
    const Placed playerCart = PlacedChild(window, GM_TRADE_CHILD_PLAYER_CART);
    FrameShow(warning, false);
    IFrameLayoutPass();
    EXPECT_EQ(PlacedChild(window, GM_TRADE_CHILD_PLAYER_HEADING).pos.y, heading.pos.y);
    EXPECT_EQ(PlacedChild(window, GM_TRADE_CHILD_PLAYER_CART).pos.y, playerCart.pos.y);
}

// Seeded streams of the server's trade messages, mutated, with the player's presses and cart
// changes between them, each run through an open window that is then laid out and drawn: nothing
// crashes, hangs or asserts.
TEST_F(GmTradeTest, FuzzedTradeMessagesRunSafelyThroughTheWindow) {
    GmItemTestAdd(5, 2, 1);
    GmItemTestAdd(6, 2, 3);
    // Steps of three words: what happens (a trade message by its id; from 10 a player's press,
    // then an item put into the cart and one taken out), then its two fields.
    const uint32_t steps[][3] = {{0, PARTNER_AGENT, 0},
                                 {14, 0, 0},
                                 {5, PARTNER_AGENT, 0},
                                 {15, 5, 1},
                                 {1, 0, 0},
                                 {4, 6, 2},
                                 {3, TRADE_FLAG_OPEN | TRADE_FLAG_SUBMITTED, 0},
                                 {10, 0, 0},
                                 {1, 0, 0},
                                 {16, 5, 1},
                                 {2, 2, 1},
                                 {12, 0, 0},
                                 {1, 3, 0},
                                 {7, 0, 0},
                                 {11, 0, 0},
                                 {1, 1, 0},
                                 {9, 0, 0}};
    const std::string sample(reinterpret_cast<const char*>(steps), sizeof(steps));
    const uint32_t ACTIONS[] = {GM_TRADE_CHILD_MODIFY, GM_TRADE_CHILD_CANCEL, GM_TRADE_CHILD_ACCEPT,
                                GM_TRADE_CHILD_DECLINE, GM_TRADE_CHILD_VIEW};
    const uint32_t MESSAGES = 10;
    const MsgTables* tables = TradeMsgGetTables();
    TestFuzz({sample}, 0x7A4D, 60, [&](const uint8_t* bytes, size_t size) {
        std::vector<uint32_t> words(size / 4 + 3, 0);
        std::memcpy(words.data(), bytes, size);
        for (size_t step = 0; step + 3 <= words.size(); step += 3) {
            const uint32_t what = words[step] % (MESSAGES + std::size(ACTIONS) + 2);
            const uint32_t window = GmDialogGetFrame(m_view, DLG_TRADE);
            if (what < MESSAGES) {
                const MsgRecvDef* entry = GmItemTestFindEntry(tables, what);
                std::vector<uint32_t> record = GmItemTestWireWords(*entry, &words[step], 3);
                record.resize(16);
                entry->dispatch(record.data(), nullptr);
            } else if (!window) {
                continue;
            } else if (what < MESSAGES + std::size(ACTIONS)) {
                if (Child(window, ACTIONS[what - MESSAGES]))
                    Press(window, ACTIONS[what - MESSAGES]);
            } else if (Child(window, GM_TRADE_CHILD_PLAYER_CART)) {
                GmTradeCartStack stack = {words[step + 1] % 8, words[step + 2] % 300};
                const uint32_t notifyId =
                    what == MESSAGES + std::size(ACTIONS) ? GM_TRADE_CART_NOTIFY_ADDED : GM_TRADE_CART_NOTIFY_TAKEN_OUT;
                FrameNotify(Child(window, GM_TRADE_CHILD_PLAYER_CART), notifyId, uintptr_t(&stack), nullptr);
            }
        }
        if (const uint32_t window = GmDialogGetFrame(m_view, DLG_TRADE))
            FrameSetRect(window, Vec2{10, 10}, Vec2{float(200 + words[0] % 600), float(150 + words[1] % 500)});
        BeginFrame(50);
        EndFrame(50);
        // Drawn as a frame of the interface draws it, on the view's device.
        IFrameLayoutPass();
        IFrameContentPass(0);
        IFrameCacheRender(0);
        GrDeviceEndFrame(m_device);
        // The next case starts on a closed trade.
        GmDialogShow(m_view, DLG_TRADE, false, nullptr);
        TradeCliReset();
    });
}

namespace {

void CartNotify(uint32_t window, uint32_t notifyId, uint32_t item) {
    GmTradeCartStack stack = {item, 1};
    FrameNotify(FrameGetChild(window, GM_TRADE_CHILD_PLAYER_CART), notifyId, uintptr_t(&stack), nullptr);
}

// Two items offered and submitted, then both taken out: the offer goes back first, then each
// item is withdrawn after the answer to the one before; the buttons stay off till the last.
void TradeWireRun() {
    DlgRunOnOwnRoot(L"tradewire.dat", [] {
        MakePlayerInventory();
        CTestLogCapture log;
        TradeReceive(TRADE_STARTS);
        GmTradeCreate create = {0, PARTNER_PLAYER};
        const uint32_t window = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmTradeProc, &create, L"Trade");
        for (uint32_t item : {5u, 6u}) {
            CartNotify(window, GM_TRADE_CART_NOTIFY_ADDED, item);
            TradeReceive(ANSWER_DONE);
        }
        Press(window, GM_TRADE_CHILD_MODIFY);
        TradeReceive(ANSWER_DONE);
        CartNotify(window, GM_TRADE_CART_NOTIFY_TAKEN_OUT, 5);
        CartNotify(window, GM_TRADE_CART_NOTIFY_TAKEN_OUT, 6);
        // What the window shows before each answer and after the last goes into the run's trace.
        for (int answer = 0; answer <= 3; ++answer) {
            const bool modifyOn = FrameIsEnabled(FrameGetChild(window, GM_TRADE_CHILD_MODIFY));
            TestTraceAdd("%s %s|", TradeCliIsRequestPending() ? "busy" : "idle", modifyOn ? "on" : "off");
            if (answer < 3)
                TradeReceive(ANSWER_DONE);
        }
        TestTraceAdd("unsent %u|", uint32_t(log.Count(L"GmTrade: the trade client did not send the request to remove an item")));
        FrameDestroy(window);
    });
}

}  // namespace

TEST(GmTradeWireTest, ItemsTakenOutOfASubmittedOfferGoOneAtATime) {
    EXPECT_EXIT(TestGameRequestsRun({TradeMsgRegister, TradeWireRun, 1, 7}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: busy off|busy off|busy off|idle on|unsent 0|2 [5, 1]|2 [6, 1]|3 [0]|6 []|5 [5, 1]|5 [6, 1]|\n"));
}
