// The item tooltips: the lines each member writes for a fixture item, their rewriting when the item
// changes, the stack line, and how a title and its description are measured and capped.
#include "ui/game/gmtipitem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/gmitem_test.h"

namespace {

const uint32_t TIP_ITEM = 12;
const uint32_t TIP_SECOND_ITEM = 13;

// Children that measure as texts of the sizes set here would: as wide as offered up to their own
// width, and twice as high when they have to wrap.
Vec2 s_tipStubSizes[2] = {};
template <uint32_t kStub>
uint32_t TipStubProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        Vec2 size = s_tipStubSizes[kStub];
        if (size.x > measure.availWidth)
            size = Vec2{measure.availWidth, size.y * 2};
        *measure.result = size;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class GmTipItemTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        GmItemTestAdd(TIP_ITEM, 2, 250);
        GmItemTestAdd(TIP_SECOND_ITEM, 2, 3);
    }
    void TearDown() override {
        if (m_tip)
            FrameDestroy(m_tip);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }
    template <typename T>
    uint32_t Open(FrameProc proc, T create) {
        m_tip = FrameCreate(0, 0, 0, proc, &create, nullptr);
        return m_tip;
    }
    std::wstring Line(uint32_t code) const {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(m_tip, code), &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    // The title and description the item client gives for `quantity` (0: the item's own).
    static std::pair<std::wstring, std::wstring> Described(uint32_t item, uint32_t quantity) {
        const wchar_t* title = nullptr;
        const wchar_t* description = nullptr;
        ItemCliBuildName(item, 255, quantity, 0, &title, &description);
        return {title, description ? description : TextEncode(1)};
    }

    uint32_t m_tip = 0;
};

}  // namespace

TEST_F(GmTipItemTest, TheTooltipShowsTheItemsTitleAndDescriptionAndRewritesThemWhenItChanges) {
    Open(GmTipItemProc, GmTipItemCreate{TIP_ITEM, 255});
    auto described = Described(TIP_ITEM, 0);
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_TITLE), described.first);
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_DESCRIPTION), described.second);
    EXPECT_EQ(FrameGetTextStyle(FrameGetChild(m_tip, GM_TIP_ITEM_CHILD_TITLE)), 7);

    // The stack shrinks to 4 while the tooltip is open: the item client says so, the title follows.
    GmItemTestReceive(ItemMsgGetTables(), {312, TIP_ITEM, 4});
    ASSERT_NE(Described(TIP_ITEM, 0).first, described.first);
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_TITLE), Described(TIP_ITEM, 0).first);
}

TEST_F(GmTipItemTest, TheQuantityTooltipDescribesTheQuantityGiven) {
    Open(GmTipItemQuantityProc, GmTipItemQuantityCreate{TIP_ITEM, 7, 255});
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_TITLE), Described(TIP_ITEM, 7).first);
    EXPECT_NE(Line(GM_TIP_ITEM_CHILD_TITLE), Described(TIP_ITEM, 0).first);
    GmItemTestReceive(ItemMsgGetTables(), {312, TIP_ITEM, 4});
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_TITLE), Described(TIP_ITEM, 7).first);
}

TEST_F(GmTipItemTest, TheCompareTooltipRewritesOnlyTheItemThatChanged) {
    Open(GmTipItemCompareProc, GmTipItemCompareCreate{TIP_ITEM, TIP_SECOND_ITEM, 255});
    std::wstring first = Line(GM_TIP_ITEM_CHILD_TITLE);
    EXPECT_EQ(first, Described(TIP_ITEM, 0).first);
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_SECOND_TITLE), Described(TIP_SECOND_ITEM, 0).first);
    GmItemTestReceive(ItemMsgGetTables(), {312, TIP_SECOND_ITEM, 9});
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_SECOND_TITLE), Described(TIP_SECOND_ITEM, 0).first);
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_TITLE), first);
}

TEST_F(GmTipItemTest, TheStackLineCountsWholeStacksOrNamesTheStackSize) {
    const wchar_t* name = ItemCliGetName(TIP_ITEM, 255, 0);
    std::wstring whole = TextEncodeArgs(1060, TEXT_PARAM_SEG1, name, TEXT_PARAM_NUM1, 2, TEXT_PARAM_NUM2, 100,
                                        TEXT_PARAM_END);
    Open(GmTipItemStackProc, GmTipItemStackCreate{TIP_ITEM, 100, 255});
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_STACK_LINE), whole);
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_TITLE), Described(TIP_ITEM, 0).first);

    GmItemTestReceive(ItemMsgGetTables(), {312, TIP_ITEM, 30});
    name = ItemCliGetName(TIP_ITEM, 255, 0);
    std::wstring below = TextEncodeArgs(1061, TEXT_PARAM_SEG1, name, TEXT_PARAM_NUM1, 100, TEXT_PARAM_END);
    EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_STACK_LINE), below);
}

TEST_F(GmTipItemTest, AnElementsTooltipPicksItsLineByTheElementsFlag) {
    for (uint32_t element : {0u, 1u}) {
        Open(GmTipItemShortProc, element);
        EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_TITLE), std::wstring(ItemCliGetElementName(element))) << element;
        EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_DESCRIPTION), std::wstring(TextEncode(element ? 2458 : 2457))) << element;
        FrameDestroy(m_tip);
        m_tip = 0;
    }
}

TEST_F(GmTipItemTest, ItemsWithoutDetailsAndIndexesBeyondTheTablesShowEmpty) {
    // Item 40 has a record from the server but no details yet.
    GmItemTestReceive(ItemMsgGetTables(), {349, 40, 0x80000001, 2, 0, 0, 0, 0, 0, 0});
    const struct {
        FrameProc proc;
        uint32_t item;
    } cases[] = {{GmTipItemProc, 40}, {GmTipItemProc, 41}, {GmTipItemPvpProc, 5000}, {GmTipItemUnlockProc, 5000}};
    for (const auto& c : cases) {
        Open(c.proc, GmTipItemCreate{c.item, 255});
        EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_TITLE), std::wstring(TextEncode(1))) << c.item;
        EXPECT_EQ(Line(GM_TIP_ITEM_CHILD_DESCRIPTION), std::wstring(TextEncode(1))) << c.item;
        FrameDestroy(m_tip);
        m_tip = 0;
    }
}

TEST_F(GmTipItemTest, ATitleAndItsDescriptionMeasureWithinFourHundredUnitsAndAGapOnlyUnderADescription) {
    const struct {
        Vec2 title;
        Vec2 description;
        Vec2 offered;
        Vec2 expected;
    } cases[] = {
        {{120, 20}, {80, 30}, {1000, 1000}, {120, 55}},   // narrow: sized to its text, 5 between
        {{120, 20}, {0, 0}, {1000, 1000}, {120, 20}},     // no description: no gap
        {{120, 20}, {900, 30}, {1000, 1000}, {400, 85}},  // wraps at 400
        {{120, 20}, {900, 30}, {300, 1000}, {300, 85}},   // or at less when less is offered
        {{120, 20}, {80, 30}, {1000, 40}, {120, 40}},     // capped at the height offered
    };
    for (const auto& c : cases) {
        Open(GmTipItemProc, GmTipItemCreate{TIP_ITEM, 255});
        for (uint32_t code : {GM_TIP_ITEM_CHILD_TITLE, GM_TIP_ITEM_CHILD_DESCRIPTION})
            FrameDestroy(FrameGetChild(m_tip, code));
        FrameCreate(m_tip, 0, GM_TIP_ITEM_CHILD_TITLE, TipStubProc<0>, nullptr, nullptr);
        FrameCreate(m_tip, 0, GM_TIP_ITEM_CHILD_DESCRIPTION, TipStubProc<1>, nullptr, nullptr);
        // The panel's border: what the tooltip measures with nothing in it.
        s_tipStubSizes[0] = s_tipStubSizes[1] = Vec2{0, 0};
        Vec2 border = {0, 0};
        FrameMeasure(&border, m_tip, Vec2{1000, 1000});
        s_tipStubSizes[0] = c.title;
        s_tipStubSizes[1] = c.description;
        Vec2 size = {0, 0};
        FrameMeasure(&size, m_tip, Vec2{c.offered.x + border.x, c.offered.y + border.y});
        size = Vec2{size.x - border.x, size.y - border.y};
        EXPECT_EQ(size.x, c.expected.x) << c.description.x << " in " << c.offered.x;
        EXPECT_EQ(size.y, c.expected.y) << c.description.x << " in " << c.offered.x;
        FrameDestroy(m_tip);
        m_tip = 0;
    }
}

TEST_F(GmTipItemTest, ItemFieldsFromTheServerNeverAssertInTheTooltips) {
    // Records of eight words: the item's general record (349) or its details (351), then
    // tooltips of every kind over the item and the indexes the words name.
    const std::vector<std::string> samples = {
        TestFuzzWords({0, TIP_ITEM, 0x80000001, 2, 0x10, 0, 0, 0, 1, TIP_ITEM, 900, 250, 0x100 + 900, 7, 100, 3}),
        TestFuzzWords({1, 50, 901, 0, 0x384, 4, 300, 2, 0, 51, 0x80000002, 255, 0x10000000, 1, 0, 0}),
    };
    // Measuring text is slow once a suite has registered fonts: a case reads its first four records.
    TestFuzz(samples, 0x71E5, 20, [&](const uint8_t* data, size_t bytes) {
        for (size_t at = 0; at + 32 <= std::min<size_t>(bytes, 128); at += 32) {
            uint32_t w[8];
            std::memcpy(w, data + at, sizeof(w));
            uint32_t item = w[1] % 64 + 1;
            if (w[0] & 1)
                GmItemTestReceive(ItemMsgGetTables(), {351, item, w[2], w[3], w[4]});
            else
                GmItemTestReceive(ItemMsgGetTables(),
                                  {349, item, w[2], w[3] & 0xFF, w[4] & 0xFF, w[5] & 0xFFFF, 0, 0, w[6], w[7]});
            const GmTipItemCreate plain = {item, w[6]};
            const GmTipItemCreate indexed = {w[7] % 1024 + 1, w[6]};
            const GmTipItemQuantityCreate quantity = {item, w[5], w[6]};
            const GmTipItemStackCreate stack = {item, w[5] % 300 + 1, w[6]};
            const GmTipItemCompareCreate compare = {item, w[7] % 64 + 1, w[6]};
            uint32_t element = w[7] % 64;
            uint32_t tips[] = {
                FrameCreate(0, GM_TIP_ITEM_STYLE_FOR_OWNER, 1, GmTipItemProc, const_cast<GmTipItemCreate*>(&plain),
                            nullptr),
                FrameCreate(0, 0, 2, GmTipItemPvpProc, const_cast<GmTipItemCreate*>(&indexed), nullptr),
                FrameCreate(0, 0, 3, GmTipItemUnlockProc, const_cast<GmTipItemCreate*>(&indexed), nullptr),
                FrameCreate(0, 0, 4, GmTipItemQuantityProc, const_cast<GmTipItemQuantityCreate*>(&quantity), nullptr),
                FrameCreate(0, 0, 5, GmTipItemStackProc, const_cast<GmTipItemStackCreate*>(&stack), nullptr),
                FrameCreate(0, 0, 6, GmTipItemCompareProc, const_cast<GmTipItemCompareCreate*>(&compare), nullptr),
                FrameCreate(0, 0, 7, GmTipItemShortProc, &element, nullptr),
            };
            // The item changes under the open tooltips, which write themselves again and lay out.
            GmItemTestReceive(ItemMsgGetTables(), {312, item, w[3]});
            IFrameLayoutPass();
            for (uint32_t tip : tips) {
                Vec2 size = {0, 0};
                FrameMeasure(&size, tip, Vec2{1000, 1000});
                FrameDestroy(tip);
            }
            // The program's frame loop frees the texts' temporary strings each frame.
            TextFlushTempBuffers();
        }
    });
}
