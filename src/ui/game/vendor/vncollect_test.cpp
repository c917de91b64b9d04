// The collector page: the trophy stacks it follows, the still-needed line, the stacks an exchange
// hands over, collectors who ask for nothing, and trophies the client cannot match.
#include "ui/game/vendor/vncollect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnpage_test.h"
#include "ui/game/vendor/vntransacterror.h"

namespace {

const uint32_t COLLECT_VENDOR = 30;
const uint32_t COLLECT_BAG = 171;
const uint32_t COLLECT_TROPHY = 80, COLLECT_LOOT_TROPHY = 81, COLLECT_REWARD = 90, COLLECT_OTHER_REWARD = 91;
const uint32_t COLLECT_STACK_FIRST = 110;
const uint32_t TROPHY_DEF = 777, OTHER_DEF = 778;
const uint32_t ITEM_DATA_LOOT = 0x40;
const uint32_t COLLECT_TEXT = 900;

// An item of definition `definition`, a stack of `quantity`.
void AddDefined(uint32_t item, uint32_t definition, uint32_t quantity, uint32_t flags) {
    GmItemTestReceive(ItemMsgGetTables(), {349, item, 0x80000001, 30, 0, 0, 0, 0, flags, 0});
    GmItemTestReceive(ItemMsgGetTables(), {351, item, definition, quantity, 0x100 + 900});
}

class VnCollectTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        InvTestCreateInventory();
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, COLLECT_BAG, 20, 0);
        AddDefined(COLLECT_TROPHY, TROPHY_DEF, 5, 0);
        AddDefined(COLLECT_LOOT_TROPHY, TROPHY_DEF, 2, ITEM_DATA_LOOT);
        GmItemTestAdd(COLLECT_REWARD, 2, 1);
        GmItemTestAdd(COLLECT_OTHER_REWARD, 2, 1);
        m_window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
    }
    void TearDown() override {
        if (FrameIsValid(m_window))
            FrameDestroy(m_window);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    // A stack in the bag; answers its item.
    uint32_t Carry(uint32_t definition, uint32_t quantity, uint32_t flags = 0) {
        const uint32_t item = COLLECT_STACK_FIRST + m_carried;
        AddDefined(item, definition, quantity, flags);
        InvTestPlace(item, COLLECT_BAG, m_carried++);
        return item;
    }
    void Drop(uint32_t item) {
        uint32_t removed[4] = {INV_TEST_INVENTORY, item, 1, 0};
        FrameBroadcast(UI_MSG_ITEM_SLOT_REMOVED, removed, 0);
    }

    uint32_t Offer(uint32_t trophy, const wchar_t* text = nullptr) {
        std::vector<uint32_t> rewards = {COLLECT_REWARD, COLLECT_OTHER_REWARD};
        const std::wstring said = text ? text : TextEncode(COLLECT_TEXT);
        CharCliDialogMessage<CharCliDialogItemText> offer = {{CHAR_TRANSACTION_COLLECT, COLLECT_VENDOR, 0, 0},
                                                             {1.0f, 2, rewards.data(), said.c_str(), trophy}};
        FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &offer.head, nullptr);
        return CtlPageGetPageFrame(FrameGetChild(m_window, VN_FRAME_CHILD_PAGES), m_pages++);
    }
    static void Choose(uint32_t page, uint32_t reward) {
        CtlFrameListSelect(CtlViewGetPageFrame(FrameGetChild(page, VN_COLLECT_CHILD_REWARDS)), reward);
    }
    static bool ExchangeEnabled(uint32_t page) { return FrameIsEnabled(FrameGetChild(page, VN_COLLECT_CHILD_EXCHANGE)); }
    static void Exchange(uint32_t page) {
        FrameSendMessage(FrameGetChild(page, VN_COLLECT_CHILD_EXCHANGE), CTLBTN_MSG_PRESS, nullptr, nullptr);
    }
    static void Answer(uint32_t msgId, uint32_t kind, uint32_t result) {
        uint32_t answer[2] = {kind, result};
        FrameBroadcast(msgId, answer, 0);
    }
    static bool StillNeededShown(uint32_t page) {
        return FrameIsShown(FrameGetChild(page, VN_COLLECT_CHILD_STILL_NEEDED));
    }

    uint32_t m_window = 0;
    uint32_t m_pages = 0;
    uint32_t m_carried = 0;
};

std::string Given(std::initializer_list<std::pair<uint32_t, uint32_t>> stacks) {
    std::string text;
    for (const auto& [item, quantity] : stacks)
        text += (text.empty() ? "" : " ") + std::to_string(item) + ":" + std::to_string(quantity);
    return "2 0 [" + text + "] 0 [" + std::to_string(COLLECT_REWARD) + "]";
}

}  // namespace

// Asked 5 with stacks of 3, 1 and 4: the smallest go first, the last gives only what is owed;
// one stack of 10 gives 5. Another definition's stack never counts.
TEST_F(VnCollectTest, TheExchangeHandsOverTheSmallestStacksFirst) {
    CVnTestRequestRecorder recorder;
    const uint32_t three = Carry(TROPHY_DEF, 3), one = Carry(TROPHY_DEF, 1);
    Carry(OTHER_DEF, 50);
    const uint32_t four = Carry(TROPHY_DEF, 4);
    const uint32_t page = Offer(COLLECT_TROPHY);
    EXPECT_FALSE(StillNeededShown(page));
    EXPECT_FALSE(ExchangeEnabled(page)) << "no reward chosen";
    Choose(page, COLLECT_REWARD);
    ASSERT_TRUE(ExchangeEnabled(page));
    Exchange(page);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_COLLECT, 0);
    for (uint32_t item : {three, one, four})
        Drop(item);
    const uint32_t ten = Carry(TROPHY_DEF, 10);
    Exchange(page);
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{Given({{one, 1}, {three, 3}, {four, 1}}), Given({{ten, 5}})}));
}

// One exchange at a time: the button, and a reward's double click, do nothing until the server
// answers that exchange; answers of other services or to nothing asked change nothing.
TEST_F(VnCollectTest, AnExchangeKeepsTheButtonOffUntilTheServerAnswers) {
    CVnTestRequestRecorder recorder;
    Carry(TROPHY_DEF, 5);
    const uint32_t page = Offer(COLLECT_TROPHY);
    Choose(page, COLLECT_REWARD);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_COLLECT, 3);
    EXPECT_FALSE(FrameGetChild(page, VN_COLLECT_CHILD_ERROR)) << "nothing was asked";
    Exchange(page);
    EXPECT_FALSE(ExchangeEnabled(page));
    const uint32_t rewards = CtlViewGetPageFrame(FrameGetChild(page, VN_COLLECT_CHILD_REWARDS));
    FrameNotify(CtlFrameListGetItemFrameId(rewards, COLLECT_REWARD), VN_ITEM_NOTIFY_DOUBLE_CLICKED, 0, nullptr);
    Exchange(page);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_CRAFT, 3);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_BUY, 0);
    EXPECT_FALSE(ExchangeEnabled(page));
    EXPECT_FALSE(FrameGetChild(page, VN_COLLECT_CHILD_ERROR));
    ASSERT_EQ(VnTestRequests().size(), 1u);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_COLLECT, 3);
    const uint32_t dialog = FrameGetChild(page, VN_COLLECT_CHILD_ERROR);
    ASSERT_TRUE(dialog);
    TArray<wchar_t> text;
    CtlTextMlGetCodedText(CtlViewGetPageFrame(FrameGetChild(FrameGetChild(dialog, 0), DLGMSG_CHILD_TEXT)), &text);
    EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncode(VnGetTransactErrorText(CHAR_TRANSACTION_COLLECT, 3))));
    EXPECT_TRUE(ExchangeEnabled(page));
    Exchange(page);
    EXPECT_FALSE(ExchangeEnabled(page));
    EXPECT_TRUE(VnTestDoneSounds().empty()) << "refusals and other services' answers";
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_COLLECT, 0);
    EXPECT_TRUE(ExchangeEnabled(page));
    EXPECT_EQ(VnTestDoneSounds(), std::vector<uint32_t>{144760});
    EXPECT_EQ(VnTestRequests(), std::vector<std::string>(2, Given({{COLLECT_STACK_FIRST, 5}})));
}

// Picking up the last missing trophy hides the still-needed line and lets the exchange go;
// dropping one shows it again.
TEST_F(VnCollectTest, TheStillNeededLineFollowsTheInventory) {
    const uint32_t first = Carry(TROPHY_DEF, 3);
    const uint32_t page = Offer(COLLECT_TROPHY);
    Choose(page, COLLECT_REWARD);
    EXPECT_TRUE(StillNeededShown(page));
    EXPECT_FALSE(ExchangeEnabled(page));
    const uint32_t second = Carry(TROPHY_DEF, 2);
    EXPECT_FALSE(StillNeededShown(page));
    EXPECT_TRUE(ExchangeEnabled(page));
    Drop(first);
    EXPECT_TRUE(StillNeededShown(page));
    EXPECT_FALSE(ExchangeEnabled(page));
    // Clearing the choice turns the exchange off whatever is held.
    Carry(TROPHY_DEF, 9);
    EXPECT_TRUE(ExchangeEnabled(page));
    CtlFrameListClearSelection(CtlViewGetPageFrame(FrameGetChild(page, VN_COLLECT_CHILD_REWARDS)));
    EXPECT_FALSE(ExchangeEnabled(page));
    (void)second;
}

// A trophy with a loot definition matches loot stacks only.
TEST_F(VnCollectTest, ALootTrophyMatchesByItsLootDefinition) {
    Carry(TROPHY_DEF, 5);
    const uint32_t page = Offer(COLLECT_LOOT_TROPHY);
    Choose(page, COLLECT_REWARD);
    EXPECT_FALSE(ExchangeEnabled(page));
    Carry(TROPHY_DEF, 2, ITEM_DATA_LOOT);
    EXPECT_TRUE(ExchangeEnabled(page));
}

// A collector who asks for nothing shows no count, image or line, and gives once a reward is chosen.
TEST_F(VnCollectTest, ACollectorAskingNothingGivesForTheChoice) {
    CVnTestRequestRecorder recorder;
    const uint32_t page = Offer(0);
    for (uint32_t child : {VN_COLLECT_CHILD_ASKED, VN_COLLECT_CHILD_STILL_NEEDED, VN_COLLECT_CHILD_TROPHY})
        EXPECT_FALSE(FrameGetChild(page, child)) << child;
    EXPECT_FALSE(ExchangeEnabled(page));
    Choose(page, COLLECT_REWARD);
    Exchange(page);
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{"2 0 [] 0 [" + std::to_string(COLLECT_REWARD) + "]"}));
}

// A trophy the client cannot describe, or one asked for none of, is logged and never exchanged.
TEST_F(VnCollectTest, ATrophyTheClientCannotMatchIsNeverHandedOver) {
    AddDefined(85, TROPHY_DEF, 0, 0);
    Carry(TROPHY_DEF, 20);
    CTestLogCapture log;
    for (uint32_t trophy : {99u, 85u}) {
        const uint32_t page = Offer(trophy);
        Choose(page, COLLECT_REWARD);
        EXPECT_FALSE(ExchangeEnabled(page)) << trophy;
    }
    EXPECT_TRUE(log.Has(L"VnCollect: trophy item 99 is unknown; nothing matches it"));
    EXPECT_TRUE(log.Has(L"VnCollect: trophy item 85 is asked for none; nothing matches it"));
}

// The collector's text shows as the server sent it; text that is no coded text is logged and left out.
TEST_F(VnCollectTest, TheCollectorsTextIsShownWhenItIsCodedText) {
    CTestLogCapture log;
    const uint32_t shown = Offer(0);
    TArray<wchar_t> coded;
    CtlTextMlGetCodedText(FrameGetChild(shown, VN_COLLECT_CHILD_TEXT), &coded);
    EXPECT_EQ(std::wstring(coded.Ptr()), std::wstring(TextEncode(COLLECT_TEXT)));
    for (const wchar_t* bad : {L"", L"a"})
        Offer(0, bad);
    EXPECT_EQ(log.Count(L"VnCollect: the collector's text is no coded text; none shown"), 2u);
}
