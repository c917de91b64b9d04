// The party search's parties page fed by the party client's own receive entries: categories by
// type with their counts, the language filter, the order by requests, the size rows, and what a
// server's odd entries leave.
#include <string>
#include <utility>
#include <vector>

#include "client/pref/pref.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptsearchint.h"
#include "ui/game/party/ptsearchpages.h"
#include "ui/game/party/ptutil.h"

namespace {

// Feeds search entries and messages through the party client and compares what the page's frames
// then show. Entries made before Open reach the page through its initial fill, later ones through
// the messages it subscribes to, so the place of Open in a test decides which path is exercised.
// The helpers walk down by child code from the page to the view, a category, its row list and a
// row. Only the tooltip test works without a page, on a row frame of its own.
const uint32_t HOME_LANGUAGE = 2;
const uint32_t OTHER_LANGUAGE = 3;

class PtSearchPartyListTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        // The rows' tooltips are timed by the context's clock.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        // Tests switch the territory to turn the language filter on or off, so the old one is kept
        // for TearDown.
        m_territory = GcGetTerritory();
        IMissionCliGetContext()->district = 1;
        // Entries are filtered by comparing their language with this one, so HOME_LANGUAGE passes
        // and OTHER_LANGUAGE does not.
        IMissionCliGetContext()->districtLanguage = HOME_LANGUAGE;
        // SizeOf repeats this limit of 8 as the second number of the expected text; the two must
        // change together.
        Map().partyMax = 8;
        Map().small[1] = 8;
    }
    void TearDown() override {
        // The page goes before the base fixture is torn down. It is 0 in a test that never called
        // Open.
        if (m_page)
            FrameDestroy(m_page);
        IMissionCliGetContext()->district = -1;
        GcSetTerritory(m_territory);
        PtTest::TearDown();
    }
    uint32_t Open() {
        m_page = FrameCreate(0, 0, 0, PtSearchPartyListProc, nullptr, nullptr);
        // The page has no parent to lay it out, so it gets a fixed size and an immediate layout
        // pass.
        FrameSetRect(m_page, Vec2{0, 0}, Vec2{600, 400});
        IFrameLayoutPass();
        return m_page;
    }
    static void Entry(uint32_t searchId, uint32_t type, uint32_t size, uint32_t language = HOME_LANGUAGE,
                      uint32_t order = 0) {
        PtTestSearchEntry(searchId, type, size, language, order);
    }
    // The own search OWN_SEARCH, posted by the own party of the local player alone.
    static void PostOwn(uint32_t type) {
        BuildOwn(3, {LOCAL_PLAYER});
        Entry(OWN_SEARCH, type, 1);
        // The first word is the message number. As used in these tests, 477 names the own search,
        // 474 is a request from the first id to the second, 475 withdraws it, 478 removes an entry
        // and 480 changes one, with its type as the second field.
        Receive({477, OWN_SEARCH});
    }
    // Child 1 is the page's PARTIES_CHILD_VIEW, which its unnamed namespace keeps out of reach
    // here.
    uint32_t Categories() const { return CtlViewGetPageFrame(FrameGetChild(m_page, 1)); }
    uint32_t Category(uint32_t type) const { return CtlFrameListGetItemFrameId(Categories(), type); }
    bool CategoryShown(uint32_t type) const { return CtlFrameListIsItemShown(Categories(), type); }
    // Child 1 of a category is its list of rows, and a row's item code is its search id.
    uint32_t Rows(uint32_t type) const { return FrameGetChild(Category(type), 1); }
    // The shown rows of a category, top down.
    std::vector<uint32_t> Shown(uint32_t type) const {
        std::vector<uint32_t> ids;
        uint32_t item = 0, code = 0;
        CtlFrameListGetShownItemRelative(Rows(type), CTL_FRAMELIST_FIRST, 0, &item, &code);
        while (item) {
            ids.push_back(code);
            // Each step continues from the code just read; an item of 0 ends the walk, as it does
            // at once for an empty list.
            CtlFrameListGetShownItemRelative(Rows(type), CTL_FRAMELIST_NEXT, code, &item, &code);
        }
        return ids;
    }
    // The counts the category's caption shows: its unfiltered entries of all it holds.
    std::pair<uint32_t, uint32_t> Counts(uint32_t type) const {
        uint32_t unfiltered = 0, total = 0;
        FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_GET_UNFILTERED, &unfiltered, nullptr);
        // Counts the row frames themselves, hidden ones included, so a category with one filtered
        // and one visible entry gives {1, 2}.
        for (uint32_t row = FrameGetRelative(Rows(type), FRAME_REL_FIRST_CHILD, 0); row;
             row = FrameGetRelative(Rows(type), FRAME_REL_NEXT_SIBLING, row))
            ++total;
        return {unfiltered, total};
    }
    std::wstring SizeText(uint32_t type, uint32_t searchId) const {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(CtlFrameListGetItemFrameId(Rows(type), searchId), 3), &coded);
        // An empty array may have no buffer, and a wstring must not be built from a null pointer.
        return coded.Count() ? coded.Ptr() : L"";
    }
    static std::wstring SizeOf(uint32_t textId, uint32_t size) {
        return TextEncodeArgs(textId, TEXT_PARAM_NUM1, size, TEXT_PARAM_NUM2, 8, TEXT_PARAM_NUM3, 0, TEXT_PARAM_END);
    }
    uint32_t Selection() const {
        // Starts at a value other than 0, so that an unanswered message is not taken for an empty
        // selection.
        uint32_t selection = 99;
        FrameSendMessage(m_page, PT_SEARCH_PAGE_MSG_GET_SELECTION, &selection, nullptr);
        return selection;
    }

    uint32_t m_page = 0;
    int32_t m_territory = 0;
};

TEST_F(PtSearchPartyListTest, EntriesOfAnotherLanguageAreFilteredUntilTheyAsk) {
    GcSetTerritory(2);
    PostOwn(0);
    Entry(7, 2, 2, OTHER_LANGUAGE);
    Entry(8, 2, 2);
    // The sole entry of type 4, so filtering it has to hide the whole category.
    Entry(9, 4, 2, OTHER_LANGUAGE);
    Open();
    EXPECT_EQ(Shown(2), (std::vector<uint32_t>{8}));
    EXPECT_EQ(Counts(2), std::make_pair(1u, 2u));
    EXPECT_FALSE(CategoryShown(4)) << "every entry of it is filtered";
    EXPECT_EQ(Counts(4), std::make_pair(0u, 1u));
    Receive({474, 7, OWN_SEARCH});
    EXPECT_EQ(Shown(2), (std::vector<uint32_t>{7, 8})) << "it asked the own search: shown, and first";
    EXPECT_EQ(Counts(2), std::make_pair(2u, 2u));
    // With this flag set the foreign language no longer filters, and the refilter message makes
    // the open page apply it.
    PrefSetFlag(43, 1);
    FrameSendMessage(m_page, PT_SEARCH_PAGE_MSG_REFILTER, nullptr, nullptr);
    EXPECT_TRUE(CategoryShown(4));
    EXPECT_EQ(Counts(4), std::make_pair(1u, 1u));
    // Put back by hand, since this fixture's TearDown restores the territory and the district but
    // not this flag.
    PrefSetFlag(43, 0);
}

TEST_F(PtSearchPartyListTest, OutsideTerritoryTwoNothingIsFiltered) {
    GcSetTerritory(1);
    Entry(7, 2, 2, OTHER_LANGUAGE);
    Open();
    EXPECT_EQ(Shown(2), (std::vector<uint32_t>{7}));
    EXPECT_EQ(Counts(2), std::make_pair(1u, 1u));
}

TEST_F(PtSearchPartyListTest, RequestsComeFirstThenTheOrderWord) {
    PostOwn(0);
    Entry(7, 1, 2, HOME_LANGUAGE, 9);
    Entry(8, 1, 2, HOME_LANGUAGE, 3);
    Entry(9, 1, 2, HOME_LANGUAGE, 5);
    Open();
    // Without requests the order word decides, lowest first: 3, 5, 9.
    EXPECT_EQ(Shown(1), (std::vector<uint32_t>{8, 9, 7}));
    Receive({474, 7, OWN_SEARCH});
    EXPECT_EQ(Shown(1), (std::vector<uint32_t>{7, 8, 9}));
    // A request made by the own search ranks above one received, so 9 passes 7.
    Receive({474, OWN_SEARCH, 9});
    EXPECT_EQ(Shown(1), (std::vector<uint32_t>{9, 7, 8}));
    Receive({474, OWN_SEARCH, 7});
    EXPECT_EQ(Shown(1), (std::vector<uint32_t>{7, 9, 8})) << "both ways";
    // Both of 7's requests are withdrawn, one message for each direction. 9 keeps its own and
    // stays first; 8 and 7 fall back to their order words 3 and 9.
    Receive({475, OWN_SEARCH, 7});
    Receive({475, 7, OWN_SEARCH});
    EXPECT_EQ(Shown(1), (std::vector<uint32_t>{9, 8, 7}));
}

TEST_F(PtSearchPartyListTest, TheOwnEntryMovesWithItsTypeAndANewOwnSearchClearsTheMarks) {
    PostOwn(0);
    Entry(7, 0, 2);
    Receive({474, 7, OWN_SEARCH});
    Open();
    // The frame is kept for the last check; entry 7 stays in category 0 while the own entry moves
    // away.
    uint32_t row = CtlFrameListGetItemFrameId(Rows(0), 7);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(row, 0))) << "the request mark";
    Receive({480, OWN_SEARCH, 3, 0});
    EXPECT_EQ(Shown(0), (std::vector<uint32_t>{7}));
    EXPECT_EQ(Shown(3), (std::vector<uint32_t>{OWN_SEARCH}));
    Receive({477, 51});
    EXPECT_FALSE(FrameIsShown(FrameGetChild(row, 0)));
}

TEST_F(PtSearchPartyListTest, TheSizeRowTellsWhetherTheEntryFits) {
    // The own party counts as one player against the limit of 8: with it a party of 6 makes 7 and
    // has room left, 7 makes exactly 8, and 8 makes 9, which is too many. The own entry is not
    // added to itself, so its 8 gets the same text as the first case.
    const struct {
        uint32_t searchId;
        uint32_t size;
        uint32_t textId;
    } cases[] = {{7, 6, 52271}, {8, 7, 52272}, {9, 8, 52273}, {OWN_SEARCH, 8, 52271}};
    BuildOwn(3, {LOCAL_PLAYER});
    Receive({477, OWN_SEARCH});
    for (const auto& c : cases)
        Entry(c.searchId, 1, c.size);
    Open();
    for (const auto& c : cases)
        EXPECT_EQ(SizeText(1, c.searchId), SizeOf(c.textId, c.size)) << c.searchId;
}

TEST_F(PtSearchPartyListTest, OneSelectionAcrossCategories) {
    Entry(7, 1, 2);
    Entry(8, 2, 2);
    Open();
    EXPECT_EQ(Selection(), 7u) << "the first entry of the first type";
    // Selects in the row list directly, so the change has to travel up through the category to the
    // page, which then clears category 1.
    CtlFrameListSelect(Rows(2), 8);
    EXPECT_EQ(Selection(), 8u);
    EXPECT_FALSE(CtlFrameListGetSelection(Rows(1)).hasSelection);
    // Removing the selected entry leaves no selection; it does not fall back to entry 7.
    Receive({478, 8});
    EXPECT_EQ(Selection(), 0u);
}

TEST_F(PtSearchPartyListTest, TheTooltipNamesTheRequestsAndOutlivesItsEntry) {
    PostOwn(0);
    Entry(7, 1, 2);
    Entry(8, 1, 2);
    Receive({474, 7, OWN_SEARCH});
    const struct {
        uint32_t searchId;
        bool requestShown;
    } cases[] = {{7, true}, {8, false}};
    for (const auto& c : cases) {
        uint32_t searchId = c.searchId;
        uint32_t tip = FrameCreate(0, PT_SEARCH_PARTY_STYLE_TOOLTIP, 0, PtSearchPartyProc, &searchId, nullptr);
        EXPECT_FALSE(FrameGetChild(tip, 0)) << "no request mark in a tooltip";
        EXPECT_EQ(FrameIsShown(FrameGetChild(tip, 2)), c.requestShown) << c.searchId;
        // The capture starts before the removal, so the single line expected covers both the
        // removal and the refresh.
        CTestLogCapture log;
        Receive({478, searchId});
        FrameSendMessage(tip, PT_SEARCH_PARTY_MSG_REFRESH, nullptr, nullptr);
        EXPECT_EQ(log.Lines().size(), 1u) << "the entry is gone: logged, the texts kept";
        IFrameLayoutPass();
        FrameDestroy(tip);
    }
}

TEST_F(PtSearchPartyListTest, AnEntryOfAnUnknownTypeIsLeftOut) {
    Open();
    CTestLogCapture log;
    // PT_SEARCH_TYPES is the lowest type without a category. The request and the change to type 9
    // that follow must not list the entry either.
    Entry(7, PT_SEARCH_TYPES, 2);
    Receive({474, 7, 7});
    Receive({480, 7, 9, 1});
    EXPECT_GE(log.Lines().size(), 1u);
    for (uint32_t type = 0; type < PT_SEARCH_TYPES; ++type)
        EXPECT_FALSE(CategoryShown(type)) << type;
    // Category 2 has no row for 7, so the page's change handler adds it there.
    Receive({480, 7, 2, 1});
    EXPECT_EQ(Shown(2), (std::vector<uint32_t>{7})) << "listed once its type is known";
}

}  // namespace
