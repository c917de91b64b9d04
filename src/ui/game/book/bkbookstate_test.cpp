// The page turning: where the book is hit, drags that complete or fall back, far page choices,
// and the spring that carries every turn to its end, with the clock the test sets.
#include <gtest/gtest.h>

#include <vector>

#include "ui/game/book/bkbookstate.h"

namespace {

// Drives a BkBookState directly with no frames, so time and pointer come from the tests alone. A
// test opens the book at a page, starts a turn by drag or page choice, then usually steps the
// spring until rest and compares the pages passed and the sounds heard. The state's playSound is a
// plain function pointer with no context argument, so the sounds collect in this file-level list,
// which outlives each fixture and has to be cleared between cases.
std::vector<uint32_t> s_sounds;

void Record(uint32_t fileId) {
    s_sounds.push_back(fileId);
}

// Pages run from 0, the contents, to 18.
const int32_t PAGES = 19;
const float FRAME_SECONDS = 1.0f / 30;
// Far more frames than any turn of a few pages takes.
const uint32_t FRAMES_MAX = 2000;

class BkBookStateTest : public ::testing::Test {
protected:
    // playSound is set only here, so the tests rely on BkBookStateReset leaving it in place.
    void SetUp() override {
        s_sounds.clear();
        m_book.playSound = Record;
    }
    // Table tests share one m_book, so this reset is what separates their cases. The sounds are
    // cleared last, so a case hears only what follows the opening.
    void Open(int32_t page) {
        BkBookStateReset(&m_book, PAGES, page);
        s_sounds.clear();
    }
    // Runs frames until the book is at rest; the pages it lay open at on the way.
    std::vector<int32_t> Settle() {
        std::vector<int32_t> fronts;
        for (uint32_t frame = 0; frame < FRAMES_MAX; ++frame) {
            // Comparing the open page before and after a step leaves out the starting page and any
            // jump made before Settle was called.
            const int32_t before = m_book.m_pageFront;
            BkBookSpringStep(&m_book, FRAME_SECONDS);
            if (m_book.m_pageFront != before)
                fronts.push_back(m_book.m_pageFront);
            // The open page alone does not prove rest: a drag that falls back keeps m_pageFront
            // equal to m_pageTarget while its page is still moving. The exact float comparison can
            // hold because the spring snaps onto its target. If rest never comes, the loop just
            // ends and the caller's expectations have to catch it.
            if (m_book.m_pageFront == m_book.m_pageTarget && m_book.turningPage == -1 &&
                m_book.position == m_book.targetPosition)
                break;
        }
        return fronts;
    }

    BkBookState m_book;
};

// Low edges count as inside and high edges as outside: x 0 hits, x 512 does not. The corners are
// 64 units square, so 63.9 is still a corner while 64 is the left half, and the right and top
// corners begin at 512 - 64 = 448 and 450 - 64 = 386.
TEST(BkBookHitTest, CornersWinOverHalvesAndTheEdgesBelongInside) {
    const struct {
        Vec2 point;
        uint32_t zone;
    } cases[] = {
        {{0, 0}, BK_ZONE_BOTTOM_LEFT},    {{63.9f, 63.9f}, BK_ZONE_BOTTOM_LEFT}, {{64, 10}, BK_ZONE_LEFT},
        {{448, 0}, BK_ZONE_BOTTOM_RIGHT}, {{10, 386}, BK_ZONE_TOP_LEFT},         {{511, 449}, BK_ZONE_TOP_RIGHT},
        {{255.9f, 200}, BK_ZONE_LEFT},    {{256, 200}, BK_ZONE_RIGHT},           {{512, 200}, PAGE_ELEMENTS},
        {{100, 450}, PAGE_ELEMENTS},      {{-1, 10}, PAGE_ELEMENTS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BkBookHitTest(c.point), c.zone) << c.point.x << ", " << c.point.y;
}

// The releases bracket the completion lines: between 150 and 179.3 for a backward turn, between
// 300 and 340 for a forward one. A quick click in a corner completes without crossing a line, and
// the same drag held 1200 ms instead of 300 changes only the sound.
TEST_F(BkBookStateTest, ReleasedDragCompletesPastItsLineElseFallsBack) {
    const struct {
        const char* name;
        int32_t open;
        Vec2 press;
        Vec2 release;
        uint32_t heldMs;
        int32_t front;
        uint32_t sound;
    } cases[] = {
        {"backward released at 200", 5, {100, 200}, {200, 200}, 300, 4, BK_SOUND_FLIP},
        {"backward released at 150", 5, {100, 200}, {150, 200}, 300, 5, BK_SOUND_SLOW},
        {"backward just past its line", 5, {100, 200}, {179.3f, 200}, 300, 4, BK_SOUND_FLIP},
        {"forward released at 300", 5, {400, 200}, {300, 200}, 300, 6, BK_SOUND_FLIP},
        {"forward released at 340", 5, {400, 200}, {340, 200}, 300, 5, BK_SOUND_SLOW},
        {"slow completion", 5, {100, 200}, {200, 200}, 1200, 4, BK_SOUND_SLOW},
        {"click on the top-right corner", 5, {480, 420}, {480, 420}, 100, 6, BK_SOUND_FLIP},
        {"click on the bottom-left corner", 5, {10, 10}, {10, 10}, 100, 4, BK_SOUND_FLIP},
        {"released outside, left of the middle", 5, {400, 200}, {200, 600}, 100, 6, BK_SOUND_FLIP},
    };
    for (const auto& c : cases) {
        Open(c.open);
        const uint32_t pressMs = 10000;
        BkBookDragStart(&m_book, 0, c.press, pressMs);
        // Without a started drag the remaining checks would mean nothing, so this ends the test
        // rather than the case.
        ASSERT_NE(m_book.dragZone, PAGE_ELEMENTS) << c.name;
        BkBookDragMove(&m_book, c.release);
        BkBookDragEnd(&m_book, 0, c.release, pressMs + c.heldMs);
        EXPECT_EQ(m_book.dragZone, PAGE_ELEMENTS) << c.name;
        // Checked before Settle, so the single sound must come from the drag calls and not from
        // the spring.
        EXPECT_EQ(s_sounds, std::vector<uint32_t>{c.sound}) << c.name;
        Settle();
        EXPECT_EQ(m_book.m_pageFront, c.front) << c.name;
        EXPECT_EQ(m_book.turningPage, -1) << c.name;
    }
}

TEST_F(BkBookStateTest, DragsStartOnlyWhereThereIsAPageToTurn) {
    const struct {
        const char* name;
        int32_t open;
        uint32_t button;
        Vec2 press;
        bool starts;
    } cases[] = {
        {"right side of the last page", PAGES - 1, 0, {400, 200}, false},
        {"left side of the last page", PAGES - 1, 0, {100, 200}, true},
        {"left side of the contents", 0, 0, {100, 200}, false},
        {"right side of the contents", 0, 0, {400, 200}, true},
        {"another button", 3, 1, {400, 200}, false},
        {"above the book", 3, 0, {400, 460}, false},
    };
    // The second case leaves a drag open and the third expects none, so this also depends on the
    // reset ending a drag.
    for (const auto& c : cases) {
        Open(c.open);
        BkBookDragStart(&m_book, c.button, c.press, 0);
        EXPECT_EQ(m_book.dragZone != PAGE_ELEMENTS, c.starts) << c.name;
    }
}

TEST_F(BkBookStateTest, NoDragStartsWhileATurnMoves) {
    Open(1);
    BkBookTurnTo(&m_book, 2, false);
    // Page 0 lies behind page 1 and the point is in the left half, so only the turn already under
    // way can refuse this press.
    BkBookDragStart(&m_book, 0, {100, 200}, 0);
    EXPECT_EQ(m_book.dragZone, PAGE_ELEMENTS);
}

TEST_F(BkBookStateTest, FarChoiceJumpsThenTurnsTheLastThreePagesWithOneRiffle) {
    Open(1);
    // Page 9 is 8 away, so the book jumps to 9 - 3 = 6 and starts turning page 7 before any spring
    // step.
    BkBookGoTo(&m_book, 9);
    EXPECT_EQ(m_book.m_pageFront, 6);
    EXPECT_EQ(m_book.turningPage, 7);
    EXPECT_EQ(Settle(), (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(s_sounds, std::vector<uint32_t>{BK_SOUND_RIFFLE});
}

TEST_F(BkBookStateTest, FarChoiceBackwardJumpsToThreePagesAfterIt) {
    Open(15);
    BkBookGoTo(&m_book, 0);
    EXPECT_EQ(m_book.m_pageFront, 3);
    EXPECT_EQ(Settle(), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(s_sounds, std::vector<uint32_t>{BK_SOUND_RIFFLE});
}

// Three pages away is still too near to jump, so 5 to 2 passes 4, 3 and 2, yet it is far enough
// for one riffle to replace the flips.
TEST_F(BkBookStateTest, ChoicesWithinTwoPagesFlipAtEveryPageFartherOnesRiffleOnce) {
    const struct {
        int32_t open;
        int32_t page;
        std::vector<int32_t> fronts;
        std::vector<uint32_t> sounds;
    } cases[] = {
        {1, 3, {2, 3}, {BK_SOUND_FLIP, BK_SOUND_FLIP}},
        {5, 3, {4, 3}, {BK_SOUND_FLIP, BK_SOUND_FLIP}},
        {4, 5, {5}, {BK_SOUND_FLIP}},
        {5, 2, {4, 3, 2}, {BK_SOUND_RIFFLE}},
        {2, 5, {3, 4, 5}, {BK_SOUND_RIFFLE}},
    };
    for (const auto& c : cases) {
        Open(c.open);
        BkBookGoTo(&m_book, c.page);
        EXPECT_EQ(Settle(), c.fronts) << c.open << " to " << c.page;
        EXPECT_EQ(s_sounds, c.sounds) << c.open << " to " << c.page;
    }
}

TEST_F(BkBookStateTest, SpringSettlesOnItsTargetAndSnapsWithinAUnit) {
    Open(2);
    BkBookTurnTo(&m_book, 3, false);
    // A forward turn starts at the full width and runs down to 0, which is why the loop below
    // expects the position never to rise.
    EXPECT_EQ(m_book.position, BK_BOOK_WIDTH);
    float last = m_book.position;
    uint32_t frames = 0;
    while (m_book.m_pageFront != 3 && frames++ < FRAMES_MAX) {
        BkBookSpringStep(&m_book, FRAME_SECONDS);
        // Critically damped: it never overshoots the target.
        EXPECT_LE(m_book.position, last);
        EXPECT_GE(m_book.position, 0);
        last = m_book.position;
    }
    EXPECT_EQ(m_book.m_pageFront, 3);
    EXPECT_EQ(m_book.position, 0);
    // A tenth of a second of smooth time carries the turn over in well under a second.
    EXPECT_LT(frames, 30u);
}

}  // namespace
