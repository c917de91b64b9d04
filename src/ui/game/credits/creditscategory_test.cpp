/*
 * Tests the credits category class on its own, as a frame without a parent that is given a fixed
 * width. Texts reach it in two ways: from string files through the text cache, which has to be run
 * before children appear, or by sending it the decoded text message directly, which needs no wait.
 * The checks then read the children's codes, texts and places and the measured height. The strings
 * live in a text context that SetUp puts in place and TearDown takes away again, so a panel has to
 * go before its context does.
 */
#include "ui/game/credits/creditscategory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "client/download/dnarchive.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "engine/text/text_test.h"

namespace {

const TextId TITLE_TEXT = 1;
const TextId NAMES_TEXT = 2;
const TextId FOUR_PAIRS_TEXT = 3;
const TextId ONE_PAIR_TEXT = 4;
const float PANEL_WIDTH = 400;
// The x at which the two columns meet, 200 here: left lines end on it and right lines start on it.
const float MIDDLE = PANEL_WIDTH / 2;

struct LinePlace {
    Vec2 position;
    Vec2 size;
};

// String files of the test's own, in a text context that stands in for the environment's while
// the test runs; the credits panel's tests go on in the environment's.
class CreditsCategoryTest : public CTextTest {
protected:
    void SetUp() override {
        // The environment's context is remembered before it is cleared, because TearDown has to
        // put the same one back for the tests that follow.
        m_environment = PropContextGet();
        PropContextSet(nullptr);
        FrameTestRegisterFonts();
        CTextTest::SetUp();
        InstallLanguage(LANGUAGE_ENGLISH);
        TextSetLanguage(LANGUAGE_ENGLISH);
        WriteStrings(LANGUAGE_ENGLISH, {{TITLE_TEXT, L"Credits"},
                                        {NAMES_TEXT, L"Ann;Bob"},
                                        {FOUR_PAIRS_TEXT, L"Lead;Cy;Art;Di"},
                                        {ONE_PAIR_TEXT, L"Solo"}});
    }
    void TearDown() override {
        // The panel goes first, while the text context it was created in is still set. A test that
        // has destroyed its own panel sets m_panel to 0, so nothing is destroyed twice here.
        if (m_panel)
            FrameDestroy(m_panel);
        TextFlushTempBuffers();
        CTextTest::TearDown();
        ArchiveSetDefault(ArchiveGetInterface());
        PropContextSet(m_environment);
    }

    void Create(const ConstCredit& record) {
        // The frame is handed a pointer to the record and reads it again on a language change, so
        // the record is copied into the fixture, where it outlives the caller's temporary.
        m_record = record;
        m_panel = FrameCreate(0, 0, 0, CreditsCategoryProc, &m_record, nullptr);
        FrameSetRect(m_panel, {0, 0}, {PANEL_WIDTH, 600});
    }
    // Runs the text cache until the category has a child of `code`, or has none with `gone` (a
    // few seconds at most).
    void AwaitChild(uint32_t code, bool gone = false) {
        // While waiting for a child, a missing one gives true != false and the loop goes on; while
        // waiting for it to go, a present one gives false != true and the loop goes on. The limit
        // is 4000 turns of at least 1 ms each.
        for (int i = 0; i < 4000 && !FrameGetChild(m_panel, code) != gone; ++i) {
            TextUpdate(32);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(!FrameGetChild(m_panel, code), gone) << std::hex << code;
    }
    // The text as the text system delivers it once decoded.
    void Deliver(uint32_t param, const wchar_t* text) {
        // The parameter is the first code of the range that the text is for, such as
        // CREDITS_CATEGORY_PAIRS_FIRST, and so tells the category which of its texts has arrived.
        FrameMsgTextDecoded decoded = {param, text};
        IFrameSend(IFrameGet(m_panel), FRAME_MSG_TEXT_DECODED, &decoded, nullptr);
    }
    // The texts of the children from `code` on, up to the first code without one.
    std::vector<std::wstring> Names(uint32_t code) const {
        std::vector<std::wstring> names;
        for (uint32_t child; (child = FrameGetChild(m_panel, code)) != 0; ++code) {
            TArray<wchar_t> text;
            CtlTextGetDecodedText(child, &text);
            // An array without elements counts as an empty name, and its pointer is not used.
            names.push_back(text.Count() ? text.Ptr() : L"");
        }
        return names;
    }
    LinePlace Place(uint32_t code) const {
        LinePlace place = {};
        FrameGetRects(FrameGetChild(m_panel, code), &place.position, &place.size, nullptr, nullptr);
        return place;
    }

    PropContext* m_environment = nullptr;
    ConstCredit m_record = {};
    uint32_t m_panel = 0;
};

using Texts = std::vector<std::wstring>;

TEST_F(CreditsCategoryTest, FourPairTokensGoLeftRightLeftRightBelowTitleAndNames) {
    // The texts stand in the order title, subtitle, names, pairs. TEXTSTRS leaves a slot without a
    // text, which is why no subtitle child is expected below.
    Create({0, {TITLE_TEXT, TEXTSTRS, NAMES_TEXT, FOUR_PAIRS_TEXT}});
    // The two texts are decoded separately, so the arrival of one says nothing about the other and
    // both are awaited.
    AwaitChild(CREDITS_CATEGORY_NAMES_FIRST);
    AwaitChild(CREDITS_CATEGORY_PAIRS_FIRST);
    IFrameLayoutPass();
    EXPECT_TRUE(FrameGetChild(m_panel, CREDITS_CATEGORY_TITLE));
    EXPECT_FALSE(FrameGetChild(m_panel, CREDITS_CATEGORY_SUBTITLE));
    EXPECT_EQ(Names(CREDITS_CATEGORY_NAMES_FIRST), (Texts{L"Ann", L"Bob"}));
    EXPECT_EQ(Names(CREDITS_CATEGORY_PAIRS_FIRST), (Texts{L"Lead", L"Cy", L"Art", L"Di"}));

    const LinePlace lastName = Place(CREDITS_CATEGORY_NAMES_FIRST + 1);
    for (uint32_t row = 0; row < 2; ++row) {
        // Row 1 reads codes FIRST + 2 and FIRST + 3, "Art" and "Di"; the range starts at an odd
        // code, so the left column gets the odd ones.
        const LinePlace left = Place(CREDITS_CATEGORY_PAIRS_FIRST + 2 * row);
        const LinePlace right = Place(CREDITS_CATEGORY_PAIRS_FIRST + 2 * row + 1);
        EXPECT_FLOAT_EQ(left.position.x + left.size.x, MIDDLE) << row;
        EXPECT_FLOAT_EQ(right.position.x, MIDDLE) << row;
        EXPECT_FLOAT_EQ(left.position.y, right.position.y) << row;
        // The y axis grows upward, so "below" means that the top edge of a pair is no higher than
        // the bottom edge of the last name. The half unit allows for rounding.
        EXPECT_LT(left.position.y + left.size.y, lastName.position.y + 0.5f) << "row " << row << " below the names";
    }
    EXPECT_LT(Place(CREDITS_CATEGORY_PAIRS_FIRST + 2).position.y, Place(CREDITS_CATEGORY_PAIRS_FIRST).position.y);
}

TEST_F(CreditsCategoryTest, OnePairTokenIsOneCentredLineOnlyWithoutSingleColumnNames) {
    // A pairs text with a single entry goes to the single column when that has no names of its
    // own; otherwise it stays in the pairs' range as a left entry.
    const struct {
        TextId names;
        uint32_t soloCode;
    } cases[] = {
        {TEXTSTRS, CREDITS_CATEGORY_NAMES_FIRST},
        {NAMES_TEXT, CREDITS_CATEGORY_PAIRS_FIRST},
    };
    for (const auto& c : cases) {
        Create({0, {TEXTSTRS, TEXTSTRS, c.names, ONE_PAIR_TEXT}});
        AwaitChild(c.soloCode);
        if (c.names != TEXTSTRS)
            AwaitChild(CREDITS_CATEGORY_NAMES_FIRST);
        IFrameLayoutPass();
        EXPECT_EQ(Names(c.soloCode), Texts{L"Solo"}) << c.names;
        const LinePlace solo = Place(c.soloCode);
        if (c.soloCode == CREDITS_CATEGORY_NAMES_FIRST) {
            EXPECT_FALSE(FrameGetChild(m_panel, CREDITS_CATEGORY_PAIRS_FIRST));
            // Centred, the line has its middle at 200; in the left column, as in the other branch,
            // it has its right edge there.
            EXPECT_FLOAT_EQ(solo.position.x + solo.size.x / 2, MIDDLE);
        } else {
            EXPECT_FLOAT_EQ(solo.position.x + solo.size.x, MIDDLE);
        }
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

TEST_F(CreditsCategoryTest, ALanguageChangeBringsTheNamesOfTheNewLanguage) {
    InstallLanguage(LANGUAGE_FRENCH);
    WriteStrings(LANGUAGE_FRENCH, {{NAMES_TEXT, L"Anne"}, {FOUR_PAIRS_TEXT, L"Chef;Cy"}});
    Create({0, {TEXTSTRS, TEXTSTRS, NAMES_TEXT, FOUR_PAIRS_TEXT}});
    // Waits for the last English entries, "Bob" and "Di", so that the language changes only once
    // both lists are complete.
    AwaitChild(CREDITS_CATEGORY_NAMES_FIRST + 1);
    AwaitChild(CREDITS_CATEGORY_PAIRS_FIRST + 3);
    TextSetLanguage(LANGUAGE_FRENCH);
    FrameSetTextLanguage(LANGUAGE_FRENCH, FRAME_LANGUAGE_MESSAGE_ONLY);
    // French has one name and two pair entries, so the first codes past them, FIRST + 1 and FIRST
    // + 2, have to lose their English children.
    AwaitChild(CREDITS_CATEGORY_NAMES_FIRST + 1, true);
    AwaitChild(CREDITS_CATEGORY_PAIRS_FIRST + 2, true);
    EXPECT_EQ(Names(CREDITS_CATEGORY_NAMES_FIRST), Texts{L"Anne"});
    EXPECT_EQ(Names(CREDITS_CATEGORY_PAIRS_FIRST), (Texts{L"Chef", L"Cy"}));
    // The frames' language goes back to English for the tests that follow.
    FrameSetTextLanguage(LANGUAGE_ENGLISH, FRAME_LANGUAGE_MESSAGE_ONLY);
}

TEST_F(CreditsCategoryTest, ANewTextLeavesNoNameOfTheOldOne) {
    const struct {
        uint32_t firstParam;
        const wchar_t* first;
        uint32_t secondParam;
        const wchar_t* second;
        Texts names;
        Texts pairs;
    } cases[] = {
        {CREDITS_CATEGORY_NAMES_FIRST, L"a;b;c", CREDITS_CATEGORY_NAMES_FIRST, L"x", {L"x"}, {}},
        {CREDITS_CATEGORY_PAIRS_FIRST, L"a;b;c", CREDITS_CATEGORY_PAIRS_FIRST, L"x;y", {}, {L"x", L"y"}},
        // The pairs' text changing between one entry and several changes its form.
        {CREDITS_CATEGORY_PAIRS_FIRST, L"a;b;c;d", CREDITS_CATEGORY_PAIRS_FIRST, L"x", {L"x"}, {}},
        {CREDITS_CATEGORY_PAIRS_FIRST, L"a", CREDITS_CATEGORY_PAIRS_FIRST, L";x;;y;", {}, {L"x", L"y"}},
    };
    // In the third case four entries fill the pairs' range, then the lone "x" moves to the names'
    // range and leaves the pairs empty. In the last case ";x;;y;" yields just "x" and "y" on
    // adjoining codes, since empty entries take no code.
    for (const auto& c : cases) {
        Create({0, {TEXTSTRS, TEXTSTRS, TEXTSTRS, TEXTSTRS}});
        Deliver(c.firstParam, c.first);
        Deliver(c.secondParam, c.second);
        EXPECT_EQ(Names(CREDITS_CATEGORY_NAMES_FIRST), c.names) << c.first;
        EXPECT_EQ(Names(CREDITS_CATEGORY_PAIRS_FIRST), c.pairs) << c.first;
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

TEST_F(CreditsCategoryTest, HeightAddsTheTallerColumnToTheLines) {
    // The pairs take as many lines as their longer column: "r;s;t;u;v" puts three left and two
    // right, so 3 lines. Two names over "r;s;t" make 2 + 2 = 4.
    const struct {
        TextId names;
        const wchar_t* pairs;
        float lines;
    } cases[] = {
        {TEXTSTRS, L"r;s", 1},  // measures the line
        {TEXTSTRS, L"", 0},
        {TEXTSTRS, L"r;s;t;u;v", 3},
        {NAMES_TEXT, L"r;s;t", 4},
    };
    float line = 0;
    for (const auto& c : cases) {
        Create({0, {TEXTSTRS, TEXTSTRS, c.names, TEXTSTRS}});
        // The names come from the string file and have to be awaited; the pairs are delivered by
        // hand below.
        if (c.names != TEXTSTRS)
            AwaitChild(CREDITS_CATEGORY_NAMES_FIRST + 1);
        Deliver(CREDITS_CATEGORY_PAIRS_FIRST, c.pairs);
        Vec2 size = {0, 0};
        FrameMeasure(&size, m_panel, {PANEL_WIDTH, 0});
        // The first case sets the line height that the later ones are measured against, so it has
        // to stay first and have a line count other than 0.
        if (!line)
            line = size.y / c.lines;
        ASSERT_GT(line, 0);
        EXPECT_FLOAT_EQ(size.y, c.lines * line) << c.names << " / " << c.pairs;
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

}  // namespace
