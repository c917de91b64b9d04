// The title page: the order of its titles, the rows' boxes, bars and tier texts, the requests a
// box makes, and the tooltip.
#include <gtest/gtest.h>

#include <vector>

#include "engine/const/constmisc.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attrib_test.h"
#include "ui/game/attrib/attribpages.h"
#include "ui/game/attrib/attribtitle.h"

namespace {

// Tiers 1 to 3 of whole values 1 to 3, tier 4 of value 0, tier 5 of value 25 in tenths.
const uint32_t TIER_ZERO = 4;
const uint32_t TIER_TENTHS = 5;

// The fields follow the order of AttribTitle, so the cases below read as flags, points, tier,
// start, next tier, next points and displayable tier.
struct TitleBlock {
    uint32_t flags, points, tier, tierStart, nextTier, nextPoints, displayable;
};

// Gives each test the same five tiers and helpers to fill titles, open the page and find its
// frames. Tests set titles before Open to check how rows are built, and after it to check how an
// open page follows changes.
class AttribTitlesTest : public AttribTest {
protected:
    void SetUp() override {
        AttribTest::SetUp();
        const wchar_t* name = TextEncode(33);
        for (uint32_t tier = 1; tier <= 3; ++tier) {
            // The first word is 0 for whole values and 1 for tenths; the second is the value
            // itself.
            const uint32_t values[2] = {0, tier};
            CharCliTitleTierSet(tier, values, name);
        }
        const uint32_t zero[2] = {0, 0}, tenths[2] = {1, 25};
        CharCliTitleTierSet(TIER_ZERO, zero, name);
        CharCliTitleTierSet(TIER_TENTHS, tenths, name);
    }
    static void SetTitle(uint32_t title, const TitleBlock& b, const wchar_t* progress = nullptr,
                         const wchar_t* description = nullptr) {
        // A 0 fills the word between the next points and the displayable tier, which AttribTitle
        // does not carry.
        const uint32_t block[CHAR_TITLE_WORDS] = {b.flags, b.points, b.tier, b.tierStart, b.nextTier, b.nextPoints, 0,
                                                  b.displayable};
        CharCliTitleSet(title, block, progress ? progress : L"", description ? description : L"");
    }
    // Destroys the page of an earlier call, so a loop can build a new one for each case. Frame ids
    // from before are stale afterwards, which is why the helpers below look theirs up at each
    // call.
    void Open() {
        if (m_page)
            FrameDestroy(m_page);
        m_page = FrameCreate(0, 0, 0, AttribTitlesProc, nullptr, nullptr);
    }
    uint32_t Rows() const { return CtlViewGetPageFrame(FrameGetChild(m_page, ATTRIB_PAGE_CHILD_VIEW)); }
    uint32_t Row(uint32_t title) const { return CtlFrameListGetItemFrameId(Rows(), title); }
    uint32_t Check(uint32_t title) const { return FrameGetChild(Row(title), ATTRIB_TITLE_CHILD_CHECK); }
    // Walks the list from its first item, using the code last found to ask for the next, until no
    // item is returned. The codes are title numbers, so the result can be compared with a plain
    // list of titles.
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> order;
        uint32_t item = 0, code = 0;
        CtlFrameListGetItemRelative(Rows(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        for (; item; CtlFrameListGetItemRelative(Rows(), CTL_FRAMELIST_NEXT, code, &item, &code))
            order.push_back(code);
        return order;
    }

    uint32_t m_page = 0;
};

// The same value as ATTRIB_TITLE_NO_NEXT, which makes a title complete.
const uint32_t NONE = 0xFFFFFFFF;

// Each case sets one key against the others. The first title has the lower number and would win a
// tie, so an expected "after" can only come from the key under test. In the progress case, (30 -
// 10) / 100 = 0.2 goes after (60 - 10) / 100 = 0.5.
TEST_F(AttribTitlesTest, TheOrderIsStrictAndPutsTheFurthestTitlesFirst) {
    const struct {
        const char* name;
        TitleBlock a, b;
        bool aAfterB;
    } cases[] = {
        {"a complete title first", {0, 50, 1, 10, 2, 100, 0}, {0, 5, 1, 0, 2, NONE, 0}, true},
        {"whole points before tenths", {1, 50, TIER_TENTHS, 0, 2, 1000, 0}, {0, 5, 1, 0, 2, 10, 0}, true},
        {"tenths before a tier without value", {0, 50, TIER_ZERO, 0, 2, 100, 0}, {1, 5, TIER_TENTHS, 0, 2, 100, 0}, true},
        {"the higher tier first", {0, 90, 1, 0, 2, 100, 0}, {0, 1, 3, 0, 2, 100, 0}, true},
        {"the further progress first", {0, 30, 2, 10, 3, 110, 0}, {0, 60, 2, 10, 3, 110, 0}, true},
        {"next points at the tier start count as complete", {0, 30, 2, 10, 3, 110, 0}, {0, 5, 2, 10, 3, 10, 0}, true},
    };
    for (const auto& c : cases) {
        SetTitle(7, c.a);
        SetTitle(8, c.b);
        EXPECT_EQ(AttribTitlesCompare(7, 8) != 0, c.aAfterB) << c.name;
        // Asking the other way round must give the opposite answer, or the sorting would have no
        // firm order.
        EXPECT_EQ(AttribTitlesCompare(8, 7) != 0, !c.aAfterB) << c.name;
    }
    // Equal titles: one of them goes first, the same both ways.
    SetTitle(7, {0, 30, 2, 10, 3, 110, 0});
    SetTitle(8, {0, 30, 2, 10, 3, 110, 0});
    // Only the title number is left to decide here: 7 against 8 gives 0, and 8 against 7 gives 1.
    EXPECT_NE(AttribTitlesCompare(7, 8), AttribTitlesCompare(8, 7));
    // A strict order never puts a title after itself.
    EXPECT_EQ(AttribTitlesCompare(7, 7), 0u);
}

// Title 4 at 50 of 100 precedes title 3 at 20 of 100, and title 5 with 0 points is not listed. The
// later changes come without a new Open, so they test the messages between rows and page.
TEST_F(AttribTitlesTest, RowsTakeTheirPlaceWhenTitlesChange) {
    SetTitle(3, {0, 20, 1, 0, 2, 100, 0});
    SetTitle(4, {0, 50, 1, 0, 2, 100, 0});
    SetTitle(5, {0, 0, 1, 0, 2, 100, 0});
    Open();
    EXPECT_EQ(Order(), (std::vector<uint32_t>{4, 3})) << "a title without points has no row";
    // At 80 of 100, title 3 now passes title 4 through the row's own notification.
    SetTitle(3, {0, 80, 1, 0, 2, 100, 0});
    EXPECT_EQ(Order(), (std::vector<uint32_t>{3, 4}));
    // Title 6 has no row yet, so the page must add one. It goes first despite its 5 points,
    // because it is complete.
    SetTitle(6, {0, 5, 1, 0, 2, NONE, 0});
    EXPECT_EQ(Order(), (std::vector<uint32_t>{6, 3, 4})) << "a new title in its place";
    // The edges must follow the new order: title 4 is last and has no divider, while title 6 at
    // the top has one.
    EXPECT_FALSE(FrameGetChild(Row(4), ATTRIB_TITLE_CHILD_DIVIDER)) << "the last row";
    EXPECT_TRUE(FrameGetChild(Row(6), ATTRIB_TITLE_CHILD_DIVIDER));
}

// Title 3 at tier 1 is below its displayable tier 2 and title 4 has reached it, so only the second
// box shows. The displayed title is set to 2, which is the tier of title 4 and not a title number.
TEST_F(AttribTitlesTest, TheBoxShowsFromTheDisplayableTierAndIsCheckedForTheDisplayedOne) {
    SetTitle(3, {0, 20, 1, 0, 2, 100, 2});
    SetTitle(4, {0, 50, 2, 0, 3, 100, 2});
    CharCliPlayerSetTitle(ATTRIB_TEST_PLAYER, 2);
    Open();
    EXPECT_FALSE(FrameIsShown(Check(3)));
    EXPECT_TRUE(FrameIsShown(Check(4)));
    EXPECT_TRUE(CtlBtnIsChecked(Check(4)));
    // Set while the page is open, so the box has to lose its check through the message alone.
    CharCliPlayerSetTitle(ATTRIB_TEST_PLAYER, 0);
    EXPECT_FALSE(CtlBtnIsChecked(Check(4)));
}

// The tenths case has 1700 points and the next tier at 2000, yet it expects 1000 of 1000, since
// tenths ignore the tier's bounds. The last case counts from the tier's start: 150 - 100 = 50 of
// 300 - 100 = 200.
TEST_F(AttribTitlesTest, BarsShowTheProgressOfTheirTier) {
    const struct {
        const char* name;
        TitleBlock block;
        uint32_t maximum, value;
    } cases[] = {
        {"complete", {0, 500, 3, 400, 0, NONE, 0}, 1, 1},
        {"tenths", {1, 1700, TIER_TENTHS, 0, 2, 2000, 0}, 1000, 1000},
        {"within the tier", {0, 150, 2, 100, 3, 300, 0}, 200, 50},
    };
    for (const auto& c : cases) {
        SetTitle(9, c.block);
        Open();
        const uint32_t bar = FrameGetChild(Row(9), ATTRIB_TITLE_CHILD_BAR);
        uint32_t value = 0;
        // The control writes its current value through the result pointer.
        FrameSendMessage(bar, CTLPROGRESS_MSG_GET_CURRENT, nullptr, &value);
        EXPECT_EQ(CtlProgressGetMax(bar), c.maximum) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// The two mouse records differ only in their second field, 0 and then 1, which the row reads as
// the double click. The single click goes first to show that it leaves the box alone.
TEST_F(AttribTitlesTest, ADoubleClickOnTheRowPressesTheBox) {
    SetTitle(4, {0, 50, 2, 0, 3, 100, 0});
    Open();
    EXPECT_FALSE(CtlBtnIsChecked(Check(4)));
    FrameMsgMouse single = {0, 0, 1, 1, 1, 1, 0};
    IFrameSend(IFrameGet(Row(4)), FRAME_MSG_MOUSE_DOWN, &single, nullptr);
    EXPECT_FALSE(CtlBtnIsChecked(Check(4)));
    FrameMsgMouse twice = {0, 1, 1, 1, 1, 1, 0};
    IFrameSend(IFrameGet(Row(4)), FRAME_MSG_MOUSE_DOWN, &twice, nullptr);
    EXPECT_TRUE(CtlBtnIsChecked(Check(4)));
}

// Tier 2 has a value, so its row shows the tier's name with it. Tier 4 is known but has value 0,
// so that row falls back to the title's name.
TEST_F(AttribTitlesTest, TheTierTextNamesTheTierOrTheTitle) {
    SetTitle(4, {0, 50, 2, 0, 3, 100, 0});
    SetTitle(5, {0, 50, TIER_ZERO, 0, 3, 100, 0});
    Open();
    EXPECT_EQ(AttribTestText(FrameGetChild(Row(4), ATTRIB_TITLE_CHILD_TIER)), CharCliTierGetText(2, AttribTitleAppearance(), true));
    EXPECT_EQ(AttribTestText(FrameGetChild(Row(5), ATTRIB_TITLE_CHILD_TIER)),
              TextEncodeArgs(30909, TEXT_PARAM_SEG1, TextEncode(ConstTitleGetClientData(5)->name), TEXT_PARAM_END));
}

// Title 4 is on its way to tier 2 at 100 points; its tier began at 10 and lies below displayable
// tier 3, so the extra line is expected too. Title 5 has no next tier and gets the text for a
// completed one.
TEST_F(AttribTitlesTest, TheTipTellsTheNextTierOrTheCompletedOne) {
    const wchar_t* description = TextEncode(40);
    SetTitle(4, {0, 50, 1, 10, 2, 100, 3}, nullptr, description);
    SetTitle(5, {0, 500, 3, 400, 0, NONE, 0});
    Open();
    const uint32_t tip = AttribTestShowTip(Row(4));
    ASSERT_NE(tip, 0u);
    // Copied into a string of its own, because the further texts are built while it is still
    // needed; the tier name below is kept the same way.
    std::wstring next = TextEncodeCodedArgs(description, TEXT_PARAM_SEG1, CharCliTierGetText(2, AttribTitleAppearance(), false),
                                            TEXT_PARAM_SEG2, CharCliTitleFormatValue(0, 100), TEXT_PARAM_END);
    next = TextConcat(next.c_str(), 2);
    next = TextConcatArgs(next.c_str(), 32619, TEXT_PARAM_SEG1, CharCliTierGetText(3, AttribTitleAppearance(), false), TEXT_PARAM_END);
    EXPECT_EQ(AttribTestRichText(FrameGetChild(tip, 0)), next);
    const uint32_t done = AttribTestShowTip(Row(5));
    ASSERT_NE(done, 0u);
    std::wstring tier = CharCliTierGetText(3, AttribTitleAppearance(), false);
    EXPECT_EQ(AttribTestRichText(FrameGetChild(done, 0)),
              TextEncodeArgs(27531, TEXT_PARAM_SEG1, tier.c_str(), TEXT_PARAM_SEG2,
                             TextEncode(ConstTitleGetClientData(5)->name), TEXT_PARAM_END));
}

}  // namespace
