// The feat board in the in-game view: what each rank shows, which data it takes and which it
// leaves, the entries' detail tooltips, and the requests the loopback game server reads.
#include "ui/game/feat/featboard.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/mission/missionmsg_test.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlframelist_test.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtimer.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/feat/feat_test.h"
#include "ui/game/feat/featint.h"

namespace {

// Drives the board through the same messages the client gets: a test opens it by broadcast, feeds
// entries with FeatTestEntry, ends the group with FeatTestComplete and then reads the child
// frames. Rows appear at the completion, so the entries must be sent before it. The detail tests
// build the tooltip's frame directly from a stored entry, and the last test runs the board in a
// program of its own to compare the requests it sends. Coded texts are compared instead of decoded
// ones, which keeps the expectations independent of string files.
class FeatBoardTest : public DlgViewTest {
protected:
    // The dialog is closed while the view still exists, before the base class takes its own state
    // down. A test that left no board open skips this.
    void TearDown() override {
        if (Dialog(DLG_FEAT_BOARD))
            GmDialogShow(m_view, DLG_FEAT_BOARD, false, nullptr);
        DlgViewTest::TearDown();
    }
    // Returns the dialog's frame even when the board ignores the feat, so a nonzero result does
    // not show that the feat was accepted.
    uint32_t Open(uint32_t feat) {
        const FeatBoardOpenMsg open = {VIEW_AGENT, feat};
        FrameBroadcast(UI_MSG_FEAT_BOARD_OPEN, const_cast<FeatBoardOpenMsg*>(&open), 0);
        return Dialog(DLG_FEAT_BOARD);
    }
    static std::wstring Coded(uint32_t text) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        // An empty array has no string to copy, so it is turned into an empty one here.
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    // Rows are looked up by rank, not by position; a rank without a row gives 0.
    static uint32_t Row(uint32_t board, uint32_t period, uint32_t rank) {
        return CtlFrameListGetItemFrameId(FeatBoardGetEntryList(board, period), rank);
    }
    // The layout pass runs first so that the content pass draws frames that have their final
    // places. The tests calling this expect no more than that it gets through.
    static void LayOutAndDraw(uint32_t board) {
        FrameSetRect(board, Vec2{100, 40}, Vec2{600, 600});
        IFrameLayoutPass();
        IFrameContentPass(0.0001f);
    }
};

TEST_F(FeatBoardTest, EachRankShowsItsMedalOrItsNumberAndItsScore) {
    const uint32_t board = Open(5);
    ASSERT_NE(board, 0u);
    // Rank 0 has a medal and style 8, ranks 1 and 2 a medal and style 7, and from rank 3 on a
    // number replaces the medal with style 0.
    const struct {
        uint32_t rank;
        bool medal;
        uint32_t style;
    } cases[] = {{0, true, 8}, {1, true, 7}, {2, true, 7}, {3, false, 0}, {9, false, 0}};
    for (const auto& c : cases)
        FeatTestEntry(5, 0, c.rank, 100 + c.rank, 0, {});
    FeatTestComplete(5, 0);
    std::vector<uint32_t> ranks;
    for (const auto& c : cases)
        ranks.push_back(c.rank);
    // Ranks 4 to 8 never came: the mission client lists up to the first missing one.
    EXPECT_EQ(CtlTestFrameListCodes(FeatBoardGetEntryList(board, 0)), std::vector<uint32_t>({0, 1, 2, 3}));
    for (const auto& c : cases) {
        const uint32_t row = Row(board, 0, c.rank);
        // Rank 9 was received but lies behind the gap, so it must have no row and the checks below
        // do not apply to it.
        if (c.rank > 3) {
            EXPECT_EQ(row, 0u);
            continue;
        }
        ASSERT_NE(row, 0u) << c.rank;
        // Medal and number exclude each other: exactly one of the two children exists in a row.
        EXPECT_EQ(FrameGetChild(row, FEAT_ENTRY_CHILD_MEDAL) != 0, c.medal) << c.rank;
        EXPECT_EQ(FrameGetChild(row, FEAT_ENTRY_CHILD_RANK) != 0, !c.medal) << c.rank;
        if (!c.medal) {
            // Ranks count from 0 but are shown from 1, so rank 3 reads as 4.
            EXPECT_EQ(Coded(FrameGetChild(row, FEAT_ENTRY_CHILD_RANK)),
                      TextEncodeArgs(FEAT_TEXT_RANK, TEXT_PARAM_NUM1, c.rank + 1, TEXT_PARAM_END));
        }
        // The scores differ by rank, so a row filled from the wrong entry would fail here: rank 2
        // must show 102.
        EXPECT_EQ(Coded(FrameGetChild(row, FEAT_ENTRY_CHILD_SCORE)),
                  TextEncodeArgs(4, TEXT_PARAM_NUM1, 100 + c.rank, TEXT_PARAM_END));
        EXPECT_EQ(FeatRankTextStyle(c.rank), c.style) << c.rank;
    }
    LayOutAndDraw(board);
}

TEST_F(FeatBoardTest, OpeningShowsTheFeatsDescription) {
    const uint32_t board = Open(5);
    TArray<wchar_t> description;
    CtlTextMlGetCodedText(FrameGetChild(board, FEAT_BOARD_CHILD_DESCRIPTION), &description);
    ASSERT_GT(description.Count(), 0u);
    // Compared with the name in the feat table, which is what the board puts into its description.
    EXPECT_STREQ(description.Ptr(), TextEncode(ConstFeatGet(5)->name));
}

TEST_F(FeatBoardTest, AFeatIndexFrom13IsIgnored) {
    // 13 is the first index past the table; the larger values check that the limit is an unsigned
    // comparison and not a match on one number.
    for (uint32_t feat : {13u, 14u, 0xFFFFu, 0xFFFFFFFFu}) {
        CTestLogCapture log;
        const uint32_t board = Open(feat);
        ASSERT_NE(board, 0u);
        EXPECT_TRUE(log.Has(L"FeatBoard: the server shows feat " + std::to_wstring(feat) + L", which is unknown: ignored"));
        TArray<wchar_t> description;
        CtlTextMlGetCodedText(FrameGetChild(board, FEAT_BOARD_CHILD_DESCRIPTION), &description);
        // An unset text may come back as no characters or as a lone terminator; both count as
        // empty.
        EXPECT_TRUE(!description.Count() || !description[0]) << feat;
        // Entries for the refused feat must not fill the board either. The index is cut to 16 bits
        // here, so 0xFFFFFFFF is sent as 0xFFFF.
        FeatTestEntry(feat & 0xFFFF, 0, 0, 1, 0, {});
        FeatTestComplete(feat & 0xFFFF, 0);
        EXPECT_TRUE(CtlTestFrameListCodes(FeatBoardGetEntryList(board, 0)).empty()) << feat;
        // Closed inside the loop so that the next index meets a new board without a description or
        // rows.
        GmDialogShow(m_view, DLG_FEAT_BOARD, false, nullptr);
    }
}

TEST_F(FeatBoardTest, DataOfAnotherFeatOrOfAPeriodWithoutPageIsLeft) {
    const uint32_t board = Open(5);
    const struct {
        uint32_t feat, period;
        // Two cases name other feats with a valid period, two name the shown feat with periods
        // past the last page, and the last is a valid group. It goes to page 2, which is not the
        // current one, and must still be listed.
        bool listed;
    } cases[] = {{6, 0, false}, {4, 1, false}, {5, 3, false}, {5, 255, false}, {5, 2, true}};
    for (const auto& c : cases) {
        // Made anew for each case, so a warning of an earlier case cannot satisfy the check.
        CTestLogCapture log;
        FeatTestEntry(c.feat, c.period, 0, 1, 0, {});
        FeatTestComplete(c.feat, c.period);
        // A period from 3 on has no list to count, so the logged warning is the evidence that its
        // data was dropped.
        if (c.period < FEAT_PERIODS)
            EXPECT_EQ(CtlTestFrameListCodes(FeatBoardGetEntryList(board, c.period)).size(), c.listed ? 1u : 0u)
                << c.feat << " " << c.period;
        else
            EXPECT_TRUE(log.Has(L"FeatBoard: entries of feat 5 arrived for period " + std::to_wstring(c.period) +
                                L", which has no page"));
    }
    LayOutAndDraw(board);
}

TEST_F(FeatBoardTest, OnlyEntriesWithTheDetailFlagHaveATooltip) {
    const uint32_t board = Open(5);
    const struct {
        // The value 0xFF checks that any nonzero flag gives a tooltip, not just 1.
        uint32_t rank, detail;
    } cases[] = {{0, 1}, {1, 0}, {2, 0xFF}, {3, 0}};
    for (const auto& c : cases)
        FeatTestEntry(5, 0, c.rank, 1, c.detail, {L"A"});
    FeatTestComplete(5, 0);
    for (const auto& c : cases)
        EXPECT_EQ(FrameHasTooltip(Row(board, 0, c.rank)), c.detail != 0) << c.rank;
}

TEST_F(FeatBoardTest, TheNewestListReplacesTheRowsOfItsPeriod) {
    const uint32_t board = Open(5);
    for (uint32_t rank = 0; rank < 4; ++rank)
        FeatTestEntry(5, 0, rank, rank, 0, {});
    FeatTestComplete(5, 0);
    // The second group holds rank 0 alone. Ranks 1 to 3 must vanish, and the score of 7 shows that
    // row 0 was rebuilt and not kept with its old 0.
    FeatTestEntry(5, 0, 0, 7, 0, {});
    FeatTestComplete(5, 0);
    EXPECT_EQ(CtlTestFrameListCodes(FeatBoardGetEntryList(board, 0)), std::vector<uint32_t>({0}));
    EXPECT_EQ(Coded(FrameGetChild(Row(board, 0, 0), FEAT_ENTRY_CHILD_SCORE)),
              TextEncodeArgs(4, TEXT_PARAM_NUM1, 7, TEXT_PARAM_END));
}

TEST_F(FeatBoardTest, TheNamesEnterTheRowOnlyAsLiteralText) {
    const uint32_t board = Open(5);
    const struct {
        const wchar_t* names;
        // The ampersand and the two characters above 0x100 must pass through unchanged, while the
        // name with the control character 2 must leave the empty text TEXTSTRS.
        bool shown;
    } cases[] = {{L"Kest & Vale", true}, {L"\x0101\x0102", true}, {L"Ke\x2st", false}};
    for (uint32_t rank = 0; rank < 3; ++rank)
        FeatTestEntry(5, 0, rank, 1, 0, {cases[rank].names});
    // Starts before the completion, because that is when the rows are made and the names checked.
    CTestLogCapture log;
    FeatTestComplete(5, 0);
    for (uint32_t rank = 0; rank < 3; ++rank) {
        const std::wstring expected = cases[rank].shown
                                          ? TextEncodeArgs(8, TEXT_PARAM_STR1, cases[rank].names, TEXT_PARAM_END)
                                          : TextEncode(TEXTSTRS);
        EXPECT_EQ(Coded(FrameGetChild(Row(board, 0, rank), FEAT_ENTRY_CHILD_NAMES)), expected) << rank;
    }
    // A count of exactly one shows that the refused name was reported and the two accepted names
    // were not.
    EXPECT_EQ(log.Count(L"FeatBoard: a name that a text cannot carry is left out"), 1u);
}

// The detail of an entry, made as its tooltip is.
class FeatDetailTest : public FeatBoardTest {
protected:
    void TearDown() override {
        // The detail is a popup without a parent, so closing the board would not remove it; the
        // test has to destroy it itself.
        if (m_detail)
            FrameDestroy(m_detail);
        FeatBoardTest::TearDown();
    }
    // `plainNames` stand for the decoded names, which the test's string files cannot give.
    uint32_t Detail(uint32_t rank, const std::vector<std::wstring>& plainNames = {}) {
        // Feat, period and rank, in this order. The detail finds its entry by them, so the entry
        // must have been received before this call.
        const FeatDetailCreate create = {5, 0, rank};
        m_detail = FrameCreate(0, FRAME_STYLE_POPUP, 0, FeatDetailProc, const_cast<FeatDetailCreate*>(&create), nullptr);
        // Waiting first lets pending decoding finish before the plain names replace the coded
        // ones.
        AwaitNames();
        // Name children are numbered from 1, so plainNames[0] goes to the base code plus 1.
        for (size_t name = 0; name < plainNames.size(); ++name)
            CtlTextSetText(FrameGetChild(m_detail, FEAT_DETAIL_CHILD_NAME_BASE + 1 + uint32_t(name)), plainNames[name].c_str());
        Vec2 size = {0, 0};
        // As narrow as a detail gets, so that eight names need more than one row.
        FrameMeasure(&size, m_detail, Vec2{300, 1000});
        // The measured size becomes the frame's size, so the layout is checked at the height the
        // detail asked for.
        FrameSetRect(m_detail, Vec2{10, 10}, size);
        IFrameLayoutPass();
        IFrameContentPass(0.0001f);
        return m_detail;
    }
    // The names' texts decode on the text system's own time: a bounded wait until every one has,
    // so that they are measured at their width.
    void AwaitNames() const {
        // Up to 2000 rounds with a sleep of at least a millisecond, so about two seconds or more
        // at worst. Running out is not a failure here; the test goes on with what is decoded.
        for (int i = 0; i < 2000 && !NamesDecoded(); ++i) {
            TextUpdate(32);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool NamesDecoded() const {
        for (uint32_t name = 1; name <= 8; ++name) {
            const uint32_t text = FrameGetChild(m_detail, FEAT_DETAIL_CHILD_NAME_BASE + name);
            // Names are made without gaps, so the first missing child ends the search. A detail
            // without names counts as decoded at once and costs no wait.
            if (!text)
                break;
            TArray<wchar_t> decoded;
            CtlTextGetDecodedText(text, &decoded);
            if (!decoded.Count() || !decoded[0])
                return false;
        }
        return true;
    }
    static Vec2 Position(uint32_t frame) {
        Vec2 position = {0, 0};
        FrameGetRects(frame, &position, nullptr, nullptr, nullptr);
        return position;
    }

    uint32_t m_detail = 0;
};

TEST_F(FeatDetailTest, EightNamesFlowWithABulletBeforeEachNameThatStaysOnItsRow) {
    std::vector<std::wstring> names;
    for (int n = 1; n <= 8; ++n)
        names.push_back(L"Player name " + std::to_wstring(n));
    FeatTestEntry(5, 0, 0, 500, 1, names);
    const uint32_t detail = Detail(0, names);
    // Counts the bullets that exist and those that are hidden because their name begins a new row.
    uint32_t bullets = 0, hidden = 0;
    for (uint32_t name = 1; name <= 8; ++name) {
        ASSERT_NE(FrameGetChild(detail, FEAT_DETAIL_CHILD_NAME_BASE + name), 0u) << name;
        const uint32_t bullet = FrameGetChild(detail, FEAT_DETAIL_CHILD_BULLET_BASE + name);
        // A bullet belongs to the name after it, so the first name has none.
        EXPECT_EQ(bullet != 0, name > 1) << name;
        if (!bullet)
            continue;
        ++bullets;
        const float previous = Position(FrameGetChild(detail, FEAT_DETAIL_CHILD_NAME_BASE + name - 1)).y;
        const float own = Position(FrameGetChild(detail, FEAT_DETAIL_CHILD_NAME_BASE + name)).y;
        // Equal heights mean that the name stayed on the row of the one before it, where the
        // bullet separates the two. With three names to a row, the bullets before names 4 and 7
        // would be hidden and the others shown.
        EXPECT_EQ(FrameIsShown(bullet), own == previous) << name;
        hidden += own != previous;
    }
    // Hidden bullets still exist as frames, so eight names give seven of them however the rows
    // break.
    EXPECT_EQ(bullets, 7u);
    EXPECT_GT(hidden, 0u) << "eight such names take more than one row";
    EXPECT_LT(hidden, 7u) << "and more than one name shares a row";
    Vec2 size = {0, 0};
    FrameGetRects(detail, nullptr, &size, nullptr, nullptr);
    EXPECT_GE(size.y, 96.0f);
}

TEST_F(FeatDetailTest, TheRankLineNamesThePeriodTheRankAndTheScore) {
    FeatTestEntry(5, 0, 4, 321, 1, {L"Solo"});
    const uint32_t detail = Detail(4);
    // The entry has rank 4, so the text must carry 5.
    const wchar_t* rank = TextEncodeArgs(FEAT_TEXT_RANK, TEXT_PARAM_NUM1, 5, TEXT_PARAM_END);
    // The period's caption and the rank text are nested as coded segments, and the score is the
    // number. Swapping the two segments would fail the comparison.
    const std::wstring expected = TextEncodeArgs(34034, TEXT_PARAM_SEG1, TextEncode(FeatPeriodText(0)), TEXT_PARAM_SEG2,
                                                 rank, TEXT_PARAM_NUM1, 321, TEXT_PARAM_END);
    EXPECT_EQ(Coded(FrameGetChild(detail, FEAT_DETAIL_CHILD_RANK)), expected);
    EXPECT_EQ(Coded(FrameGetChild(detail, FEAT_DETAIL_CHILD_NAME_BASE + 1)),
              TextEncodeArgs(8, TEXT_PARAM_STR1, L"Solo", TEXT_PARAM_END));
}

TEST_F(FeatDetailTest, ADetailWhoseEntryIsGoneShowsNothing) {
    FeatTestEntry(5, 0, 0, 1, 1, {L"A", L"B"});
    // Just rank 0 was received, so asking for rank 3 finds no entry, as when a list shrinks while
    // a tooltip is due.
    const uint32_t detail = Detail(3);
    // Runs up to the last possible bullet, so title, rank, name and bullet codes are covered by
    // one loop.
    for (uint32_t code = 0; code <= FEAT_DETAIL_CHILD_BULLET_BASE + 8; ++code)
        EXPECT_EQ(FrameGetChild(detail, code), 0u) << code;
}

TEST(FeatPeriodTextTest, EachPeriodHasItsCaptionAndOthersNone) {
    const struct {
        // Period 3 is the first without a page, and the largest value checks that a far index does
        // not reach into the table.
        uint32_t period, text;
    } cases[] = {{0, 31715}, {1, 31843}, {2, 58890}, {3, 100298}, {0xFFFFFFFF, 100298}};
    for (const auto& c : cases)
        EXPECT_EQ(FeatPeriodText(c.period), c.text) << c.period;
}

// The board on a frame root of its own in the program the run starts: opened on feat 5, both
// first pages fetched, then shown again within a minute of their fetch and once after it.
void SwitchPagesRun() {
    // The clock is moved by hand in this run, so the one-minute limit is tested without waiting.
    DlgRunOnOwnRoot(L"featwire.dat", [] {
        const uint32_t board = FrameCreate(0, FRAME_STYLE_POPUP, 1, FeatBoardProc, nullptr, L"FeatBoard");
        // Agent 0 is no valid agent, so the title is left alone and the run needs no character.
        const FeatBoardOpenMsg open = {0, 5};
        FrameSendMessage(board, UI_MSG_FEAT_BOARD_OPEN, const_cast<FeatBoardOpenMsg*>(&open), nullptr);
        const uint32_t pages = FrameGetChild(board, FEAT_BOARD_CHILD_PAGES);
        FeatTestEntry(5, 0, 0, 1, 0, {});
        FeatTestComplete(5, 0);
        // Page buttons are reached by the complement of the page's code: ~1u is the button of page
        // 1 and ~0u that of page 0.
        CtlBtnPress(FrameGetChild(pages, ~1u));
        FeatTestEntry(5, 1, 0, 1, 0, {});
        FeatTestComplete(5, 1);
        // At 59 seconds both groups are younger than a minute, so the next two presses must send
        // nothing.
        TimeAdvance(59000);
        CtlBtnPress(FrameGetChild(pages, ~0u));
        CtlBtnPress(FrameGetChild(pages, ~1u));
        // The row from the first fetch must still be there, since no new group has arrived.
        EXPECT_EQ(CtlTestFrameListCodes(FeatBoardGetEntryList(board, 1)), std::vector<uint32_t>({0}));
        // Now 61 seconds have passed, so pressing page 0 asks for it again.
        TimeAdvance(2000);
        CtlBtnPress(FrameGetChild(pages, ~0u));
        FrameDestroy(board);
    });
}

// Runs as the first step of the started program, before the board can send or receive a mission
// message.
void RegisterMissionTables() {
    MissionMsgRegister();
}

TEST(FeatBoardWireTest, APageFetchedLessThanAMinuteAgoIsShownWithoutAskingTheServer) {
    // The run takes place in a child process whose error output is matched. The brackets hold feat
    // and period: opening gives [5, 0], the first visit to page 1 gives [5, 1], and the press
    // after 61 seconds gives the last [5, 0].
    EXPECT_EXIT(TestGameRequestsRun({RegisterMissionTables, SwitchPagesRun, 139, 141}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 139 [5, 0]|139 [5, 1]|139 [5, 0]|\n"));
}

}  // namespace
