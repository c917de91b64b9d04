// The customize page: only items that may still be customised are listed, the fee follows the
// carried gold, one request at a time, and a customised item leaves the list.
#include "ui/game/vendor/vncustomize.h"

#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctltextml.h"
#include "ui/game/vendor/vninventory_test.h"
#include "ui/game/vendor/vnpage_test.h"

namespace {

const uint32_t CUSTOMIZE_FEE = 200;
const uint32_t CUSTOMIZE_WORN_HOOD = 110, CUSTOMIZE_TAGGED_HAT = 111;

class VnCustomizeTest : public VnInventoryTest {
protected:
    void SetUp() override {
        VnInventoryTest::SetUp();
        AddItem(CUSTOMIZE_WORN_HOOD, 3, 1, VN_INV_CUSTOMIZABLE, 10);
        InvTestPlace(CUSTOMIZE_WORN_HOOD, VN_INV_EQUIPMENT, 2);
        AddItem(CUSTOMIZE_TAGGED_HAT, 3, 1, VN_INV_CUSTOMIZABLE, 10);
        Customize(CUSTOMIZE_TAGGED_HAT);
        InvTestPlace(CUSTOMIZE_TAGGED_HAT, VN_INV_POUCH, 1);
    }
    static bool CustomizeEnabled(uint32_t page) { return FrameIsEnabled(Action(page)); }
};

}  // namespace

// Only customizable items without a customisation text are listed; the equipped ones show from
// the start.
TEST_F(VnCustomizeTest, OnlyItemsThatMayStillBeCustomisedAreListed) {
    const struct {
        uint32_t item;
        uint32_t hidden;
    } cases[] = {{VN_INV_CLOAK, 0}, {CUSTOMIZE_WORN_HOOD, 0}, {CUSTOMIZE_TAGGED_HAT, 1}, {VN_INV_GEM, 1}, {999, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(VnCustomizeIsHidden(c.item, 0), c.hidden) << c.item;
    const uint32_t page = Offer(CHAR_TRANSACTION_CUSTOMIZE, CUSTOMIZE_FEE);
    EXPECT_EQ(ShownRows(page), (std::vector<std::string>{"0:110", "2:94"}));
    EXPECT_EQ(Selected(page), CUSTOMIZE_WORN_HOOD);
    EXPECT_TRUE(CustomizeEnabled(page));
}

// The button follows the carried gold against the fee at once, and goes off with the selection.
TEST_F(VnCustomizeTest, TheButtonFollowsTheGoldAndTheSelection) {
    const uint32_t page = Offer(CHAR_TRANSACTION_CUSTOMIZE, CUSTOMIZE_FEE);
    InvTestSetGold(CUSTOMIZE_FEE - 1, 0);
    EXPECT_FALSE(CustomizeEnabled(page));
    InvTestSetGold(CUSTOMIZE_FEE, 0);
    EXPECT_TRUE(CustomizeEnabled(page));
    CtlBtnPress(BagButton(page, VN_BAG_SELECT_GROUP_EQUIPPED));
    CtlBtnPress(BagButton(page, 1));
    EXPECT_EQ(Selected(page), 0u);
    EXPECT_FALSE(FrameIsShown(Detail(page)));
    EXPECT_FALSE(CustomizeEnabled(page));
    // A fee no gold pays never allows it.
    const uint32_t dear = Offer(CHAR_TRANSACTION_CUSTOMIZE, 0xFFFFFFFF);
    EXPECT_EQ(Selected(dear), CUSTOMIZE_WORN_HOOD);
    EXPECT_FALSE(CustomizeEnabled(dear));
}

// A request pays the fee for the item; the button stays off until the answer; a refusal shows its
// text; the customised item leaves the list and the selection moves on.
TEST_F(VnCustomizeTest, ARequestPaysTheFeeOnceAndTheCustomisedItemLeaves) {
    CVnTestRequestRecorder recorder;
    const uint32_t page = Offer(CHAR_TRANSACTION_CUSTOMIZE, CUSTOMIZE_FEE);
    Press(page, VN_INV_GROUP_POUCH, VN_INV_CLOAK, VN_ITEM_NOTIFY_PRESSED);
    Press(page, VN_INV_GROUP_POUCH, VN_INV_CLOAK, VN_ITEM_NOTIFY_DOUBLE_CLICKED);
    EXPECT_FALSE(CustomizeEnabled(page));
    FrameSendMessage(Action(page), CTLBTN_MSG_PRESS, nullptr, nullptr);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_CUSTOMIZE, 2);
    const uint32_t dialog = FrameGetChild(page, VN_INVENTORY_PAGE_CHILD_ERROR);
    ASSERT_TRUE(dialog);
    TArray<wchar_t> text;
    CtlTextMlGetCodedText(CtlViewGetPageFrame(FrameGetChild(FrameGetChild(dialog, 0), DLGMSG_CHILD_TEXT)), &text);
    EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncode(1084)));
    EXPECT_TRUE(CustomizeEnabled(page));
    FrameSendMessage(Action(page), CTLBTN_MSG_PRESS, nullptr, nullptr);
    Customize(VN_INV_CLOAK);
    EXPECT_TRUE(VnTestDoneSounds().empty()) << "a refusal";
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_CUSTOMIZE, 0);
    EXPECT_EQ(VnTestDoneSounds(), std::vector<uint32_t>{144762});
    EXPECT_EQ(ShownRows(page), (std::vector<std::string>{"0:110"}));
    EXPECT_EQ(Selected(page), CUSTOMIZE_WORN_HOOD);
    EXPECT_EQ(VnTestRequests(), std::vector<std::string>(2, "4 200 [94] 0 []"));
}
