// The attribute window: the page it opens on, the professions line, the experience bar, and the
// account page's lines and statistic.
#include "ui/game/attrib/attribframe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/agentview/avapi.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attrib_test.h"
#include "ui/game/gmdoll_test.h"
#include "ui/uictlstat.h"

namespace {

// The attribute test's player in a window test's world, which holds a device for the doll.
class AttribFrameTest : public GmDollWindowTest {
protected:
    // The base builds the world first. The remembered page outlives windows and so also tests;
    // without the reset, a test that picks the titles page would change where the next one starts.
    // The record and the map info then tie the test player to its agent and map, which the window
    // reads when it is created.
    void SetUp() override {
        GmDollWindowTest::SetUp();
        AttribFrameTestSetRememberedPage(ATTRIB_PAGE_FACTIONS);
        AttribTestReceive({88, ATTRIB_TEST_PLAYER, ATTRIB_TEST_AGENT, 0, 6, 0x40, 0, 'K' | ('e' << 16), 0});
        MissionCliSetMapInfo(ATTRIB_TEST_PLAYER, ATTRIB_TEST_MAP, MISSION_MAP_OUTPOST, 1, 0, 0);
    }
    // The window goes before the base takes down the world it was made in.
    void TearDown() override {
        if (m_window)
            FrameDestroy(m_window);
        GmDollWindowTest::TearDown();
    }

    void Open() {
        if (m_window)
            FrameDestroy(m_window);
        m_window = FrameCreate(0, 0, 0, AttribFrameProc, nullptr, nullptr);
        // With no parent to size it, the window gets a fixed 300 by 400.
        FrameSetRect(m_window, Vec2{0, 0}, Vec2{300, 400});
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_window, code); }
    // Two steps, because the account page sits in a view: the page control gives the view, and the
    // view gives the frame with the account's lines.
    uint32_t AccountPage() const {
        return CtlViewGetPageFrame(CtlPageGetPageFrame(Child(ATTRIB_FRAME_CHILD_PAGES), ATTRIB_PAGE_ACCOUNT));
    }

    uint32_t m_window = 0;
};

TEST_F(AttribFrameTest, ItOpensOnThePageLastShown) {
    Open();
    const uint32_t pages = Child(ATTRIB_FRAME_CHILD_PAGES);
    EXPECT_EQ(CtlPageGetCurrent(pages), int32_t(ATTRIB_PAGE_FACTIONS)) << "the first time";
    // The player picks the titles page.
    CtlPageShowPage(pages, ATTRIB_PAGE_TITLES);
    // The window remembers a page only when this notification arrives, so the test sends it after
    // switching.
    FrameNotify(pages, CTL_PAGE_NOTIFY_CHANGED, ATTRIB_PAGE_TITLES, nullptr);
    FrameDestroy(m_window);
    // Cleared so that Open does not destroy the same frame a second time.
    m_window = 0;
    Open();
    EXPECT_EQ(CtlPageGetCurrent(Child(ATTRIB_FRAME_CHILD_PAGES)), int32_t(ATTRIB_PAGE_TITLES));
}

TEST_F(AttribFrameTest, TheProfessionsLineNamesBothOrTheFirstOrNone) {
    Open();
    const uint32_t line = Child(ATTRIB_FRAME_CHILD_PROFESSIONS);
    // The window stays open from here on, so each new text shows that the change reached it by
    // message.
    AvCharSetProfessions(ATTRIB_TEST_AGENT, 0, 0);
    EXPECT_EQ(AttribTestText(line), L"") << "no professions";
    AvCharSetProfessions(ATTRIB_TEST_AGENT, 3, 0);
    EXPECT_EQ(AttribTestText(line), TextEncode(ConstCharGetProfessionName(3)));
    AvCharSetProfessions(ATTRIB_TEST_AGENT, 3, 5);
    // Kept in a string of its own, as the second name is encoded before the joined text is
    // compared.
    std::wstring first = TextEncode(ConstCharGetProfessionName(3));
    EXPECT_EQ(AttribTestText(line), TextEncodeArgs(767, TEXT_PARAM_SEG1, first.c_str(), TEXT_PARAM_SEG2,
                                                   TextEncode(ConstCharGetProfessionName(5)), TEXT_PARAM_END));
    // The next agent's change must be filtered out, leaving the line with professions 3 and 5.
    AvCharSetProfessions(ATTRIB_TEST_AGENT + 1, 1, 0);
    EXPECT_EQ(AttribTestText(line), TextEncodeArgs(767, TEXT_PARAM_SEG1, first.c_str(), TEXT_PARAM_SEG2,
                                                   TextEncode(ConstCharGetProfessionName(5)), TEXT_PARAM_END))
        << "another agent's";
    // Also proves that the old names are cleared, since the line held two just before.
    AvCharSetProfessions(ATTRIB_TEST_AGENT, 200, 0);
    EXPECT_EQ(AttribTestText(line), L"") << "a profession past the table is none";
}

TEST_F(AttribFrameTest, TheExperienceBarFillsTheLevelAndIsFullAtTheLast) {
    uint32_t start = 0, end = 0;
    // The level's bounds come from the client, so the test holds no level table of its own. The
    // bar counts from the level's start: if 1000 points fell in a level from 800 to 1400, its
    // maximum would be 600 and its value 200.
    CharCliExperienceToLevel(1000, &start, &end);
    AttribTestSetStat(0, 1000);
    Open();
    const uint32_t bar = FrameGetChild(Child(ATTRIB_FRAME_CHILD_STATS), ATTRIB_STATS_CHILD_BAR);
    uint32_t value = 0;
    FrameSendMessage(bar, CTLPROGRESS_MSG_GET_CURRENT, nullptr, &value);
    EXPECT_EQ(CtlProgressGetMax(bar), end - start);
    EXPECT_EQ(value, 1000 - start);
    // Far past the last level's start, where the bar shows 1 of 1 instead of a span.
    AttribTestSetStat(0, 0xFFFFFFF0);
    FrameSendMessage(bar, CTLPROGRESS_MSG_GET_CURRENT, nullptr, &value);
    EXPECT_EQ(CtlProgressGetMax(bar), 1u) << "the last level has no end";
    EXPECT_EQ(value, 1u);
}

TEST_F(AttribFrameTest, TheAccountNameLineShowsWithANameOnly) {
    // Only the sixth counter is set, so a row reading another one would show 0 and not 17.
    const uint32_t words[6] = {0, 0, 0, 0, 0, 17};
    CharCliAcctNameDataCreate(L"", words);
    Open();
    const uint32_t page = AccountPage();
    ASSERT_NE(page, 0u);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NAME)));
    // The name arrives while the page is open, and the hidden line must appear without opening the
    // window again.
    CharCliAcctNameSet(L"Orla");
    const uint32_t name = FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NAME);
    EXPECT_TRUE(FrameIsShown(name));
    EXPECT_EQ(AttribTestRichText(name), TextEncodeArgs(59947, TEXT_PARAM_STR1, L"Orla", TEXT_PARAM_END));
    // The statistic row shows the sixth counter, and follows it.
    const uint32_t list = FrameGetChild(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_SECTION), ATTRIB_SECTION_CHILD_LIST);
    // The row is the list's child under its item code, the stat is the row's child, and the stat's
    // child 1 holds the number.
    const uint32_t stat = FrameGetChild(FrameGetChild(list, ATTRIB_SECTION_ROW_STAT), ATTRIB_STAT_ROW_CHILD_STAT);
    EXPECT_EQ(AttribTestText(FrameGetChild(stat, 1)), TextEncodeArgs(4, TEXT_PARAM_NUM1, 17, TEXT_PARAM_END));
    const uint32_t more[6] = {0, 0, 0, 0, 0, 18};
    CharCliAcctWordsSet(more);
    EXPECT_EQ(AttribTestText(FrameGetChild(stat, 1)), TextEncodeArgs(4, TEXT_PARAM_NUM1, 18, TEXT_PARAM_END));
}

TEST_F(AttribFrameTest, TheInformationLineIsSetAgainOnlyByItsOwnFlag) {
    Open();
    const uint32_t info = FrameGetChild(AccountPage(), ATTRIB_ACCOUNT_CHILD_INFO);
    EXPECT_TRUE(FrameIsShown(info));
    // The neighbours 548 and 550 on both sides of 549 would catch a test for a range of flags.
    const struct {
        uint32_t flag;
        bool shown;
    } cases[] = {{548, false}, {550, false}, {549, true}};
    for (const auto& c : cases) {
        // Hidden by hand before each message, so that being shown again tells that the page
        // handled it; the text alone cannot tell, as it is the same in every case.
        FrameShow(info, false);
        uint32_t words[] = {c.flag, 1};
        FrameBroadcast(UI_MSG_MISSION_COMPLETE_SET_BIT, words, 0);
        EXPECT_EQ(FrameIsShown(info), c.shown) << c.flag;
        EXPECT_EQ(AttribTestRichText(info), TextEncode(59946)) << c.flag;
    }
}

TEST_F(AttribFrameTest, AnAccountNameNoTextCanHoldIsLeftOut) {
    // One record carries the name and six counters, so the test can tell a refused name from a
    // refused record.
    std::vector<uint32_t> data = {48};
    // A character of value 1 inside the name is what makes it unfit for a text.
    AttribTestAddName(&data, std::wstring(L"Or") + wchar_t(1) + L"la");
    data.insert(data.end(), {0, 0, 0, 0, 0, 17});
    AttribTestReceive(data);
    ASSERT_NE(CharCliGetAccountInfo(), nullptr) << "the counters are kept";
    EXPECT_EQ(CharCliGetAccountInfo()->words[5], 17u);
    Open();
    const uint32_t name = FrameGetChild(AccountPage(), ATTRIB_ACCOUNT_CHILD_NAME);
    EXPECT_FALSE(FrameIsShown(name));
    // A later valid name must still be accepted and bring the line up on the open page.
    std::vector<uint32_t> rename = {49};
    AttribTestAddName(&rename, L"Orla");
    AttribTestReceive(rename);
    EXPECT_TRUE(FrameIsShown(name));
    // This time a good name is already there, and a bad one must leave it standing rather than
    // hide the line.
    rename = {49};
    AttribTestAddName(&rename, std::wstring(L"Ki") + wchar_t(9));
    AttribTestReceive(rename);
    EXPECT_EQ(AttribTestRichText(name), TextEncodeArgs(59947, TEXT_PARAM_STR1, L"Orla", TEXT_PARAM_END))
        << "the name before";
}

}  // namespace
