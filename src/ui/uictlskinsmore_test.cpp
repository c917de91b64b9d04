/*
 * Checks the product skins by what frames made with them answer and put on their layers. Most
 * tests create a frame with a skin class as its procedure, or push the class onto an engine
 * control, then send it messages or query its margins, colour or text style and compare exact
 * numbers. The drawing test goes further and runs a layout pass and then a content pass, because
 * art is added to a layer when the frame is drawn. The tests share no state: frames are made and
 * destroyed within the test that uses them.
 */
#include "ui/uictlskins.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctllist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltext_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtext.h"
#include "ui/uictlbtn.h"
#include "ui/uiint.h"

namespace {

// Margins come back as a rectangle whose fields are widths of edges: x1 left, y1 bottom, x2 right,
// y2 top.
MathRect SkinMargins(uint32_t frame) {
    return IFrameNonClientMargins(IFrameGet(frame));
}

// Comparing field by field makes a failure name the edge that differs.
void ExpectSkinMargins(uint32_t frame, const MathRect& expected) {
    MathRect margins = SkinMargins(frame);
    EXPECT_EQ(margins.x1, expected.x1);
    EXPECT_EQ(margins.y1, expected.y1);
    EXPECT_EQ(margins.x2, expected.x2);
    EXPECT_EQ(margins.y2, expected.y2);
}

TEST(UiCtlSkinsMore, DropListArtByState) {
    // The first argument is whether the list is open, the second whether it is enabled.
    EXPECT_EQ(UiCtlDropListArt(false, true), 134713u);
    EXPECT_EQ(UiCtlDropListArt(false, false), 300838u);
    // Open keeps the open art even when disabled.
    EXPECT_EQ(UiCtlDropListArt(true, true), 134715u);
    EXPECT_EQ(UiCtlDropListArt(true, false), 134715u);
}

TEST(UiCtlSkinsMore, DropListAndListDescriptions) {
    uint32_t drop = FrameCreate(0, 0, 0, UiCtlDropListProc, nullptr, nullptr);
    // The larger right margin, 36 against 14 on the left, narrows the client area from the right.
    ExpectSkinMargins(drop, {14, 9, 36, 11});
    // The record starts out empty, so the values checked below can come from nowhere but the
    // skin's answer.
    CtlDropListPopup popup = {nullptr, 0, 0, 0, 0};
    FrameSendMessage(drop, CTL_DROPLIST_MSG_GET_POPUP, &popup, nullptr);
    EXPECT_EQ(popup.listProc, UiCtlDropListPopupProc);
    EXPECT_EQ(popup.leftInset, 4);
    EXPECT_EQ(popup.rightExtension, -4);
    EXPECT_EQ(popup.belowOffset, 5);
    EXPECT_EQ(popup.aboveOffset, -5);
    // Opened, it shows the product popup.
    CtlDropListAdd item = {IUiLiteralText(L"one"), 0};
    FrameSendMessage(drop, CTL_DROPLIST_MSG_ADD_ITEM, &item, nullptr);
    // The answer above just names the popup class; this opens the list for real and finds the
    // popup as the child CTL_LIST.
    FrameSendMessage(drop, CTL_DROPLIST_MSG_OPEN, nullptr, nullptr);
    uint32_t opened = FrameGetChild(drop, CTL_LIST);
    // A fatal check, so that the margins below are not asked of frame id 0.
    ASSERT_TRUE(opened);
    ExpectSkinMargins(opened, {4, 4, 4, 2});
    FrameDestroy(drop);

    // The popup class is also created on its own, with no drop list around it, to question its
    // metrics directly.
    uint32_t list = FrameCreate(0, 0, 0, UiCtlDropListPopupProc, nullptr, nullptr);
    ExpectSkinMargins(list, {4, 4, 4, 2});
    CtlListMetrics metrics = {};
    FrameSendMessage(list, CTL_LIST_MSG_GET_METRICS, &metrics, nullptr);
    EXPECT_EQ(metrics.scrollProc, UiCtlSpinnerProc);
    // Both arrays run left, bottom, right, top border, then row and column spacing. These are
    // metrics inside the list and differ from its frame margins: the bottom border is 2, the
    // bottom margin 4.
    const float spacing[] = {metrics.leftBorder, metrics.bottomBorder, metrics.rightBorder,
                             metrics.topBorder,  metrics.rowSpacing,   metrics.columnSpacing};
    const float expected[] = {4, 2, 4, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(spacing[i], expected[i]) << i;
    FrameDestroy(list);
}

// Several pages get the product's tabs; a single page the engine's own look.
TEST(UiCtlSkinsMore, PagesArt) {
    uint32_t pages = FrameCreate(0, 0, 0, UiCtlPagesProc, nullptr, nullptr);
    CtlPageArt art = {};
    // Null data stands for several pages, so the skin answers with its own record.
    FrameSendMessage(pages, CTL_PAGE_MSG_GET_ART, nullptr, &art);
    EXPECT_EQ(art.pageProc, UiCtlTabPageProc);
    EXPECT_EQ(art.buttonProc, UiCtlTabBtnProc);
    EXPECT_EQ(art.xStart, 8);
    EXPECT_EQ(art.gap, 0);
    EXPECT_EQ(art.overlap, -2);
    EXPECT_EQ(art.rowHeight, 26);
    EXPECT_EQ(art.minButtonWidth, 0);
    CtlPageArt single = {};
    // The skin tests this pointer against null and hands the message on when it is set, so 1
    // serves as a plain "single page" mark.
    FrameSendMessage(pages, CTL_PAGE_MSG_GET_ART, reinterpret_cast<void*>(1), &single);
    EXPECT_NE(single.pageProc, UiCtlTabPageProc);
    EXPECT_NE(single.buttonProc, UiCtlTabBtnProc);
    FrameDestroy(pages);
}

TEST(UiCtlSkinsMore, CheckedTabLowersItsCaption) {
    // The tab class names no base class of its own and asks the frame for its checked state, so it
    // is pushed onto an engine button.
    uint32_t tab = FrameCreate(0, 0, 0, CtlBtnProc, nullptr, nullptr);
    FramePushClass(tab, UiCtlTabBtnProc, 0);
    ExpectSkinMargins(tab, {16, 2, 16, 14});
    CtlBtnSetChecked(tab, true);
    // Bottom and top still add up to 16 (2 + 14 before, 4 + 12 now), so checking a tab shifts the
    // caption without changing the tab's height.
    ExpectSkinMargins(tab, {16, 4, 16, 12});
    FrameDestroy(tab);
}

// Each product text draws with its text style: titles and headers 8, small texts 3.
TEST(UiCtlSkinsMore, TextSkinsDrawInTheirStyles) {
    const struct {
        FrameProc proc;
        uint32_t style;
    } cases[] = {{UiCtlTitleProc, 8}, {UiCtlHeaderTextProc, UI_HEADER_TEXT_STYLE}, {UiCtlSmallTextProc, 3}};
    for (const auto& c : cases) {
        uint32_t text = FrameCreate(0, 0, 0, c.proc, nullptr, nullptr);
        // The drawn style is checked rather than the frame's, as the two are set by separate
        // calls. The streamed style number tells which case failed.
        EXPECT_EQ(CtlTextTestDrawnStyle(text), c.style) << c.style;
        FrameDestroy(text);
    }
}

TEST(UiCtlSkinsMore, TextSkins) {
    uint32_t title = FrameCreate(0, 0, 0, UiCtlTitleProc, nullptr, nullptr);
    ExpectSkinMargins(title, {12, 8, 12, 8});
    // Starts as 0 so that opaque white has to come from the skin's creation step.
    uint32_t color = 0;
    CtlTextGetColor(title, &color);
    EXPECT_EQ(color, 0xFFFFFFFFu);
    FrameDestroy(title);

    uint32_t header = FrameCreate(0, 0, 0, UiCtlHeaderTextProc, nullptr, nullptr);
    ExpectSkinMargins(header, {0, 0, 0, 0});
    FrameDestroy(header);
    // The header is made anew because the centring flag is passed as a creation style. Without it
    // both vertical margins were 0.
    header = FrameCreate(0, CTLTEXT_STYLE_VCENTER, 0, UiCtlHeaderTextProc, nullptr, nullptr);
    // The expected margin follows the font instead of a fixed number: a font 20 units high would
    // give 10 below and 10 above.
    float half = FrameGetFontHeight(header) / 2;
    ExpectSkinMargins(header, {0, half, 0, half});
    FrameDestroy(header);

    uint32_t panel = FrameCreate(0, 0, 0, UiCtlTitledPanelProc, nullptr, nullptr);
    ExpectSkinMargins(panel, {0, 0, 0, 20});
    FrameDestroy(panel);
}

// A compact product button reading "+", for comparison.
uint32_t SkinsCompactPlusProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The base query is the one message answered here; the rest goes on to UiCtlBtnProc, which the
    // answer names as base.
    if (hdr->msgId != FRAME_MSG_BASE_QUERY)
        return FrameDefProc(hdr, data, result);
    auto* query = static_cast<FrameBaseQuery*>(data);
    query->baseProc = UiCtlBtnProc;
    query->baseFlags = UI_CTL_BTN_COMPACT;
    query->baseParam = const_cast<wchar_t*>(IUiLiteralText(L"+"));
    return 0;
}

// The plus button is that button, 16 units wider.
TEST(UiCtlSkinsMore, PlusButton) {
    // The plus skin adds the bit 0x20000 by itself in its base query. The reference has to be
    // given it here, or the two sizes would not be comparable.
    uint32_t reference = FrameCreate(0, 0x20000, 0, SkinsCompactPlusProc, nullptr, nullptr);
    uint32_t button = FrameCreate(0, 0, 0, UiCtlPlusBtnProc, nullptr, nullptr);
    ExpectSkinMargins(button, UiCtlBtnMargins(UI_CTL_BTN_COMPACT, false));
    Vec2 referenceSize = {0, 0}, size = {0, 0};
    // One message serves both frames with the same 500 by 500 room; between the sends just the
    // place for the answer changes.
    FrameMsgMeasure measure = {500, 500, &referenceSize};
    IFrameSend(IFrameGet(reference), FRAME_MSG_MEASURE, &measure, nullptr);
    measure.result = &size;
    IFrameSend(IFrameGet(button), FRAME_MSG_MEASURE, &measure, nullptr);
    EXPECT_EQ(size.x, referenceSize.x + 16);
    EXPECT_EQ(size.y, referenceSize.y);
    FrameDestroy(button);
    FrameDestroy(reference);
}

// Collects the models the frame holds on one layer and counts them.
uint32_t SkinLayerCount(uint32_t frame, uint32_t layer) {
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(frame), layer, &models);
    return models.Count();
}

// Each skin puts its art on its layer.
TEST(UiCtlSkinsMore, ArtOnItsLayer) {
    const struct {
        FrameProc proc;
        uint32_t layer;
    } cases[] = {{UiCtlTitleProc, 2}, {UiCtlTitledPanelProc, 0}, {UiCtlTabPageProc, 0}, {UiCtlDropListProc, 0}};
    for (const auto& c : cases) {
        uint32_t frame = FrameCreate(0, 0, 0, c.proc, nullptr, nullptr);
        FrameSetRect(frame, Vec2{10, 10}, Vec2{200, 60});
        // Layout has to come before content, so that the skins draw into a window that already has
        // its rectangle.
        IFrameLayoutPass();
        IFrameContentPass(0);
        // Exactly one model: the art was added, and added once. The panel has no title here, so
        // its bar is what counts on layer 0.
        EXPECT_EQ(SkinLayerCount(frame, c.layer), 1u) << c.layer;
        FrameDestroy(frame);
    }
}

}  // namespace
