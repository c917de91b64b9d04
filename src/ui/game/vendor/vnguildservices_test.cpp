// The guild services page: a row per offered service, the Buy button and its reasons, one
// purchase at a time, the owned mark after it, and the purchase as the game server reads it.
#include "ui/game/vendor/vnguildservices.h"

#include "engine/const/constmisc.h"
#include "engine/frame/frtimer.h"
#include "testkit/logcapture.h"
#include "ui/game/vendor/vnguild_test.h"
#include "ui/game/vendor/vntransacterror.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

class VnGuildServicesTest : public VnGuildTest {
protected:
    uint32_t OfferServices(uint32_t offered, uint32_t owned) {
        return Offer(CHAR_TRANSACTION_GUILD_ADD_SERVICE, 0, {offered, owned});
    }
    static uint32_t List(uint32_t page) {
        return CtlViewGetPageFrame(FrameGetChild(page, VN_GUILD_SERVICES_CHILD_LIST));
    }
    static uint32_t Buy(uint32_t page) { return FrameGetChild(page, VN_GUILD_SERVICES_CHILD_BUY); }
    static std::vector<uint32_t> Rows(uint32_t page) { return GuildTestItemCodes(List(page)); }
    static bool OwnedShown(uint32_t row) {
        return FrameIsShown(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_OWNED)) &&
               !FrameIsShown(FrameGetChild(row, VN_GUILD_SERVICE_ROW_CHILD_PRICE));
    }
    static std::wstring Name(uint32_t service) { return TextEncode(VnGuildServiceGetLook(service).name); }
};

}  // namespace

// Services 1 to 11 count their texts and icons in steps; 12 to 14 stand apart; others have none.
TEST_F(VnGuildServicesTest, EachServiceHasItsNameDescriptionAndIcon) {
    const struct {
        uint32_t service;
        TextId name, description;
        uint32_t icon;
    } cases[] = {{1, 986, 987, 0},          {2, 988, 989, 1},          {11, 1006, 1007, 10},
                 {12, 79112, 79113, 13},    {13, 79114, 79115, 11},    {14, 79116, 79117, 12},
                 {0, TEXTSTRS, TEXTSTRS, VN_GUILD_SERVICE_NO_ICON}, {GUILD_SERVICES, TEXTSTRS, TEXTSTRS, VN_GUILD_SERVICE_NO_ICON},
                 {0xFFFFFFFF, TEXTSTRS, TEXTSTRS, VN_GUILD_SERVICE_NO_ICON}};
    for (const auto& c : cases) {
        const VnGuildServiceLook look = VnGuildServiceGetLook(c.service);
        EXPECT_EQ(look.name, c.name) << c.service;
        EXPECT_EQ(look.description, c.description) << c.service;
        EXPECT_EQ(look.icon, c.icon) << c.service;
    }
}

// The button's tooltip names why a service cannot be bought: owned first, then the missing gold.
TEST_F(VnGuildServicesTest, TheTooltipNamesTheReason) {
    const std::wstring missing500 = TextEncodeArgs(983, TEXT_PARAM_SEG1, Name(1).c_str(), TEXT_PARAM_SEG2,
                                                   ItemCliFormatGold(500, 0), TEXT_PARAM_END);
    const std::wstring owned2 = TextEncodeArgs(984, TEXT_PARAM_SEG1, Name(2).c_str(), TEXT_PARAM_END);
    const std::wstring owned1 = TextEncodeArgs(984, TEXT_PARAM_SEG1, Name(1).c_str(), TEXT_PARAM_END);
    const struct {
        uint32_t service, owned, gold;
        std::wstring tip;
    } cases[] = {{1, 0, 9500, missing500}, {1, 0, 10000, L""},     {1, 0, 0xFFFFFFFF, L""},
                 {2, 0x4, 0, owned2},      {1, 0x2, 0, owned1},    {2, 0x2, 100000, L""},
                 {0, 0xFFFFFFFF, 0, L""},  {GUILD_SERVICES, 0xFFFFFFFF, 0, L""}};
    for (const auto& c : cases) {
        const wchar_t* tip = VnGuildServicesBuyTip(c.service, c.owned, c.gold);
        EXPECT_EQ(tip ? std::wstring(tip) : std::wstring(), c.tip) << c.service << " " << c.gold;
    }
}

// Offered 0x6, owned 0x4: rows for services 1 and 2; the owned one cannot be bought and says so.
// Bits outside the services are the server's mistake: logged, no row.
TEST_F(VnGuildServicesTest, OfferedServicesGetRowsAndOwnedOnesCannotBeBought) {
    InvTestSetGold(200000, 0);
    const uint32_t page = OfferServices(0x6, 0x4);
    EXPECT_EQ(Rows(page), (std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(OwnedShown(CtlFrameListGetItemFrameId(List(page), 1)));
    EXPECT_TRUE(OwnedShown(CtlFrameListGetItemFrameId(List(page), 2)));
    // The first row is chosen from the start.
    EXPECT_TRUE(FrameIsEnabled(Buy(page)));
    CtlFrameListSelect(List(page), 2);
    EXPECT_FALSE(FrameIsEnabled(Buy(page)));
    EXPECT_TRUE(FrameHasTooltip(Buy(page)));
    CtlFrameListSelect(List(page), 1);
    EXPECT_TRUE(FrameIsEnabled(Buy(page)));
    EXPECT_FALSE(FrameHasTooltip(Buy(page)));

    // Nothing offered, nothing to buy.
    const uint32_t empty = OfferServices(0, 0);
    EXPECT_TRUE(Rows(empty).empty());
    EXPECT_FALSE(FrameIsEnabled(Buy(empty)));
    EXPECT_FALSE(FrameHasTooltip(Buy(empty)));

    CTestLogCapture log;
    const uint32_t odd = OfferServices(0x80008003, 0);
    EXPECT_EQ(Rows(odd), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(log.Has(L"VnGuildServices: offered service 0 is no guild service"));
    EXPECT_TRUE(log.Has(L"VnGuildServices: offered service 15 is no guild service"));
    EXPECT_TRUE(log.Has(L"VnGuildServices: offered service 31 is no guild service"));
}

// The button follows the carried gold against the selected service's price.
TEST_F(VnGuildServicesTest, TheButtonFollowsTheGold) {
    const uint32_t page = OfferServices(0x2, 0);
    CtlFrameListSelect(List(page), 1);
    const uint32_t price = ConstGuildGetService(1).price;
    for (uint32_t gold : {price - 1, price, 0u, price + 1}) {
        InvTestSetGold(gold, 0);
        EXPECT_EQ(FrameIsEnabled(Buy(page)), gold >= price) << gold;
        EXPECT_EQ(FrameHasTooltip(Buy(page)), gold < price) << gold;
    }
}

// One purchase at a time: a refusal shows its text and allows another; the completion marks the
// service owned, and a completion nobody waits for changes nothing.
TEST_F(VnGuildServicesTest, OnePurchaseAtATimeAndTheBoughtServiceIsOwned) {
    InvTestSetGold(200000, 0);
    const uint32_t page = OfferServices(0x12, 0);
    const uint32_t row = CtlFrameListGetItemFrameId(List(page), 4);
    FrameNotify(row, VN_GUILD_SERVICE_ROW_NOTIFY_PRESSED, 0, nullptr);
    FrameNotify(row, VN_GUILD_SERVICE_ROW_NOTIFY_DOUBLE_PRESSED, 0, nullptr);
    EXPECT_FALSE(FrameIsEnabled(Buy(page)));
    FrameSendMessage(Buy(page), CTLBTN_MSG_PRESS, nullptr, nullptr);
    FrameNotify(Buy(page), CTLBTN_NOTIFY_CLICK, 0, nullptr);
    EXPECT_EQ(VnGuildTestRequests(), std::vector<std::string>{"50 [4 100000]"});

    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_GUILD_ADD_SERVICE, 3);
    EXPECT_EQ(DialogText(FrameGetChild(page, VN_GUILD_SERVICES_CHILD_ERROR)),
              std::wstring(TextEncode(VnGetTransactErrorText(CHAR_TRANSACTION_GUILD_ADD_SERVICE, 3))));
    EXPECT_TRUE(FrameIsEnabled(Buy(page)));
    EXPECT_FALSE(OwnedShown(row));

    FrameSendMessage(Buy(page), CTLBTN_MSG_PRESS, nullptr, nullptr);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_GUILD_ADD_SERVICE, 0);
    EXPECT_EQ(VnGuildTestRequests().size(), 2u);
    EXPECT_TRUE(OwnedShown(row));
    EXPECT_TRUE(OwnedShown(FrameGetChild(page, VN_GUILD_SERVICES_CHILD_DETAIL)));
    EXPECT_FALSE(FrameIsEnabled(Buy(page)));
    EXPECT_TRUE(FrameHasTooltip(Buy(page)));

    // Answers of another kind, or with nothing outstanding, change nothing.
    CtlFrameListSelect(List(page), 1);
    const bool enabled = FrameIsEnabled(Buy(page));
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_GUILD_ADD_SERVICE, 0);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_BUY, 3);
    EXPECT_FALSE(OwnedShown(CtlFrameListGetItemFrameId(List(page), 1)));
    EXPECT_EQ(FrameIsEnabled(Buy(page)), enabled);
    EXPECT_EQ(VnGuildTestRequests().size(), 2u);
}

// The detail row shows the selection; the exit button closes the window.
TEST_F(VnGuildServicesTest, TheDetailShowsTheSelectionAndExitCloses) {
    const uint32_t page = OfferServices(0x4002, 0x4000);
    const uint32_t detail = FrameGetChild(page, VN_GUILD_SERVICES_CHILD_DETAIL);
    for (uint32_t service : {14u, 1u}) {
        CtlFrameListSelect(List(page), service);
        EXPECT_EQ(Text(FrameGetChild(detail, VN_GUILD_SERVICE_ROW_CHILD_NAME)), Name(service));
        EXPECT_EQ(MlText(CtlViewGetPageFrame(FrameGetChild(detail, VN_GUILD_SERVICE_ROW_CHILD_DESCRIPTION))),
                  std::wstring(TextEncode(VnGuildServiceGetLook(service).description)));
        EXPECT_EQ(OwnedShown(detail), service == 14);
    }
    CtlBtnPress(FrameGetChild(page, VN_GUILD_SERVICES_CHILD_EXIT));
    EXPECT_FALSE(FrameIsValid(m_window));
}

namespace {

// Service 4 chosen and bought, a second press while it is outstanding.
class VnGuildServicesWire : public VnWireWorld<VnGuildServicesTest> {
public:
    void Act() override {
        InvTestSetGold(200000, 0);
        const uint32_t page = OfferServices(0x12, 0);
        CtlFrameListSelect(List(page), 4);
        CtlBtnPress(Buy(page));
        FrameNotify(Buy(page), CTLBTN_NOTIFY_CLICK, 0, nullptr);
    }
};

}  // namespace

// The purchase names the service and the price; the server reads the price's low byte, the
// width of that field of the request.
TEST(VnGuildServicesWireTest, ThePurchaseReachesTheServer) {
    const uint32_t price = ConstGuildGetService(4).price;
    VnWireExpect<VnGuildServicesWire>(50, 50, "50 [4, " + std::to_string(price & 0xFF) + ", []]|");
}
