// The text and image-list controls: when text shows, what colour changes redraw, how they measure
// and what the image-list control draws and tells.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltext_test.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frcontent.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "strfile/strfile.h"
#include "testkit/death.h"

namespace {

// The tests decode coded texts for real: English string file 0x7200 holds texts 5 and 6.
class CtlTextTest : public CtlTest {
protected:
    // The file builder and the text system both get this value, as they have to agree on how many
    // texts one file holds. Ids 5 and 6 lie below 16, so SetUp needs to name just one file.
    static const uint32_t PER_FILE = 16;
    static const uint32_t STRINGS_FILE = 0x7200;

    // Archive files are written on the default context, before the clock's.
    static void SetUpTestSuite() {
        FrameTestRegisterFonts();
        GrTestPutArchiveFile(STRINGS_FILE,
                             StrFileBuild({{5, L"Decoded"}, {6, L"Go <a=4 text=far>there</a> now"}}, 0, PER_FILE, {}));
    }
    void SetUp() override {
        CtlTest::SetUp();
        // The clock is made before the frames and before the text calls, so that the language and
        // its files are set in the clock's context, where the decoding happens.
        m_clock = std::make_unique<CGrTestClock>();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{500, 400});
        // The download function does nothing: the file is already in the archive, so there is
        // nothing to fetch.
        TextSetDownloadFunc([](uint32_t) {}, PER_FILE);
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(STRINGS_FILE, name);
        const wchar_t* names[] = {name};
        TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, names);
        TextSetLanguage(LANGUAGE_ENGLISH);
    }
    // Lets the text system work until `shown` answers true (a bounded wait).
    template <typename Shown>
    void Await(Shown shown) {
        // A round that shows nothing sleeps for a millisecond, so a text that fails to arrive ends
        // the wait after about two seconds at the least. The wait reports no failure itself; the
        // check after it does. The second call of `shown` spares the sleep in the round that
        // succeeds.
        for (int i = 0; i < 2000 && !shown(); ++i) {
            TextUpdate(32);
            if (!shown())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void AwaitText(uint32_t id) {
        Await([&] { return !Shown(id).empty(); });
    }
    std::wstring MarkupShown(uint32_t id) {
        TArray<wchar_t> text;
        CtlTextMlGetDecodedText(id, &text);
        return text.Ptr();
    }
    void TearDown() override {
        // The base tears down first, while the clock's context still stands; SetUp made them the
        // other way round.
        CtlTest::TearDown();
        m_clock.reset();
    }
    // Makes a control of 300 by 40 and runs the layout, so it has its place before a test draws
    // it. `coded` becomes the create parameter; with null the control shows nothing until a text
    // is set.
    uint32_t Text(uint32_t style, const wchar_t* coded = nullptr) {
        uint32_t id = FrameCreate(m_parent, style, 0, CtlTextProc, const_cast<wchar_t*>(coded), nullptr);
        FrameSetRect(id, Vec2{0, 0}, Vec2{300, 40});
        IFrameLayoutPass();
        return id;
    }
    std::wstring Shown(uint32_t id) {
        TArray<wchar_t> text;
        CtlTextGetDecodedText(id, &text);
        return text.Ptr();
    }
    // The models of `layer` after a content pass.
    TArray<HGrModel> Drawn(uint32_t id, uint32_t layer) {
        // Layout runs before content so that the text is drawn into its final rectangle. Once this
        // is done the drawn layers are valid again, which the redraw test needs as its starting
        // point.
        IFrameLayoutPass();
        IFrameContentPass(0.016f);
        m_device.EndFrame();
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(id), layer, &models);
        return models;
    }
    // Whether the text layer waits to be drawn again.
    bool TextInvalid(uint32_t id) { return (IFrameGet(id)->content.invalid & 0x40) != 0; }

    std::unique_ptr<CGrTestClock> m_clock;  // the interactive context, whose text context decodes
    CFrameTestDevice m_device;
    uint32_t m_parent = 0;
};

// Follows one plain and one coded control through the same steps, so that the plain one shows what
// must not depend on decoding.
TEST_F(CtlTextTest, PlainTextShowsAtOnceAndCodedTextOnlyOnceDecoded) {
    uint32_t plain = Text(0);
    CtlTextSetText(plain, L"Hello");
    EXPECT_EQ(Shown(plain), L"Hello");
    EXPECT_EQ(Drawn(plain, 6).Count(), 1u);
    Vec2 size = {0, 0};
    // An available size of zero sets no limit here: the result is the full width of the text.
    FrameMeasure(&size, plain, Vec2{0, 0});
    EXPECT_FLOAT_EQ(size.x, FrameTestTextWidth(L"Hello"));

    uint32_t coded = Text(0);
    std::string trace;
    // Installed before the coded text is set, so that the notification cannot be missed. Ids below
    // FRAME_NOTIFY_EX are left out of the trace.
    On(m_parent, FRAME_MSG_NOTIFY, [&](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        auto* record = static_cast<FrameNotifyRecord*>(data);
        if (record->notifyId >= FRAME_NOTIFY_EX)
            trace += std::to_string(record->notifyId) + "." + std::to_string(record->value) + " ";
        return true;
    });
    std::wstring codedText = TextEncode(5);
    CtlTextSetCodedText(coded, codedText.c_str());
    // The string file is read in the background: nothing shows meanwhile.
    EXPECT_EQ(Shown(coded), L"");
    EXPECT_EQ(Drawn(coded, 6).Count(), 0u);
    FrameMeasure(&size, coded, Vec2{0, 0});
    EXPECT_FLOAT_EQ(size.y, 0);
    AwaitText(coded);
    EXPECT_EQ(Shown(coded), L"Decoded");
    // An entry is the notification id, a dot, the decode parameter and a space:
    // CTLTEXT_NOTIFY_DECODED is 6, and a text set by message decodes with parameter 0. Comparing
    // the whole trace also shows that it was told just once.
    EXPECT_EQ(trace, "6.0 ");
    TArray<wchar_t> back;
    CtlTextGetCodedText(coded, &back);
    EXPECT_EQ(std::wstring(back.Ptr()), codedText);
    EXPECT_EQ(Drawn(coded, 6).Count(), 1u);

    // A new language drops the decoded part until the text arrives again; plain text stays.
    FrameMsgTextLanguage language = {LANGUAGE_ENGLISH, 1};
    // Cleared so that the trace holds the second decoding alone.
    trace.clear();
    IFrameSend(IFrameGet(coded), FRAME_MSG_TEXT_LANGUAGE, &language, nullptr);
    IFrameSend(IFrameGet(plain), FRAME_MSG_TEXT_LANGUAGE, &language, nullptr);
    EXPECT_EQ(Shown(plain), L"Hello");
    // If the old text stayed, this wait would end at once and the next check would still pass. The
    // trace is what proves a new decoding: its 1 is the flag of the language message, come back as
    // the decode parameter.
    AwaitText(coded);
    EXPECT_EQ(Shown(coded), L"Decoded");
    EXPECT_EQ(trace, "6.1 ");
}

TEST_F(CtlTextTest, AnEmptyTextMeasuresAFontHeightOnlyAsOneLine) {
    struct Case {
        uint32_t style;
        float height;
    };
    const Case cases[] = {{0, 0}, {CTLTEXT_STYLE_ONE_LINE, 16}};
    for (const Case& c : cases) {
        uint32_t id = Text(c.style);
        // Starts at -1, so a measure that leaves the result untouched fails even where 0 is
        // expected.
        Vec2 size = {-1, -1};
        FrameMeasure(&size, id, Vec2{0, 0});
        EXPECT_FLOAT_EQ(size.x, 0) << c.style;
        EXPECT_FLOAT_EQ(size.y, c.height) << c.style;
    }
}

// TextInvalid looks at bit 0x40, which is 1 << 6, the content layer this control draws on. Each
// half draws first, so that the bit is clear and can only come from the call under test.
TEST_F(CtlTextTest, OnlyAChangedColourOrStyleRedraws) {
    uint32_t id = Text(0);
    CtlTextSetText(id, L"Hi");
    Drawn(id, 6);
    // A new control already has colour 0, so this sets the same value again.
    CtlTextSetColor(id, 0);
    EXPECT_FALSE(TextInvalid(id));
    CtlTextSetColor(id, 0xFF102030);
    EXPECT_TRUE(TextInvalid(id));
    uint32_t color = 0;
    CtlTextGetColor(id, &color);
    EXPECT_EQ(color, 0xFF102030u);
    Drawn(id, 6);
    CtlTextSetTextStyle(id, 0);
    EXPECT_FALSE(TextInvalid(id));
    CtlTextSetTextStyle(id, 2);
    EXPECT_TRUE(TextInvalid(id));
}

// The control draws with the style its text style message gave it, from 0 on; the frame's own text
// style is not the control's.
TEST_F(CtlTextTest, ItDrawsWithTheStyleItsMessageGaveIt) {
    uint32_t id = Text(0);
    EXPECT_EQ(CtlTextTestDrawnStyle(id), 0u);
    // Changes the frame's own text style to a value the control must not pick up.
    FrameSetTextStyle(id, 8);
    EXPECT_EQ(CtlTextTestDrawnStyle(id), 0u);
    CtlTextSetTextStyle(id, 7);
    EXPECT_EQ(CtlTextTestDrawnStyle(id), 7u);
    // The parent is of another class, so the search through its classes finds no CtlTextProc entry
    // and ends at ~0.
    EXPECT_EQ(CtlTextTestDrawnStyle(m_parent), ~0u) << "not a text control";
}

TEST_F(CtlTextTest, TheModelVariantColoursEveryGlyphModelAndOthersRefuseAModelColour) {
    uint32_t id = Text(CTLTEXT_STYLE_MODEL);
    CtlTextSetText(id, L"Hi");
    TArray<HGrModel> models = Drawn(id, 6);
    // Both letters share one model, so the count is per text and not per character.
    ASSERT_EQ(models.Count(), 1u);
    EXPECT_EQ(FrameTestPart(models[0]).color, 0xFFFFFFFFu);
    // The handle from the earlier draw is read again with no new pass between: the colour goes
    // into the existing models, and the text is not drawn anew.
    CtlTextSetModelColor(id, 0xFF00FF00);
    EXPECT_EQ(FrameTestPart(models[0]).color, 0xFF00FF00u);
    uint32_t plain = Text(0);
    // The expected strings are the conditions of the assertions. A control without the model style
    // refuses a model colour, and null is refused as a plain text.
    EXPECT_ASSERTION(CtlTextSetModelColor(plain, 1), "FrameTestStyles(hdr.frameId, CTLTEXT_STYLE_MODEL)");
    EXPECT_ASSERTION(CtlTextSetText(plain, nullptr), "text");
}

TEST_F(CtlTextTest, TheImageListControlDrawsItsImageMeasuresItAndTellsOfPresses) {
    HFrameImageList list = FrameImageListCreateBlank(0, 0, 0, Coord2u(32, 16));
    uint32_t index = FrameImageListAllocIndex(list);
    // With a null create parameter the control has no list, so there is nothing an index could
    // refer to and setting one asserts.
    uint32_t empty = FrameCreate(m_parent, 0, 0, CtlImageListProc, nullptr, nullptr);
    EXPECT_ASSERTION(CtlImageListSetImageIndex(empty, 0), "m_imageList");
    CtlImageListImage image = {list, index};
    uint32_t id = FrameCreate(m_parent, 0, 0, CtlImageListProc, &image, nullptr);
    FrameSetRect(id, Vec2{0, 0}, Vec2{64, 32});
    // The test gives up its handle right after the control is made. The control still draws and
    // hands out the list below, so it keeps a reference of its own.
    HandleClose(list);
    Vec2 size = {0, 0};
    FrameMeasure(&size, id, Vec2{0, 0});
    EXPECT_FLOAT_EQ(size.x, 32);
    EXPECT_FLOAT_EQ(size.y, 16);
    EXPECT_EQ(Drawn(id, 5).Count(), 1u);
    CtlImageListImage back = {nullptr, 0};
    CtlImageListGetImage(id, &back);
    EXPECT_EQ(back.index, index);
    ASSERT_NE(back.imageList, nullptr);
    // The list from CtlImageListGetImage comes with a reference for the caller, who has to close
    // it.
    HandleClose(back.imageList);
    // This index stands for no image: the control stays but draws nothing and has no width.
    CtlImageListSetImageIndex(id, 0xFFFFFFFF);
    EXPECT_EQ(Drawn(id, 5).Count(), 0u);
    FrameMeasure(&size, id, Vec2{0, 0});
    EXPECT_FLOAT_EQ(size.x, 0);

    uint32_t notified = 0;
    // Keeps just the last id and, unlike the other handlers here, does not filter, so the press
    // must be the last thing told.
    On(m_parent, FRAME_MSG_NOTIFY, [&](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        notified = static_cast<FrameNotifyRecord*>(data)->notifyId;
        return true;
    });
    Press(id, 0);
    EXPECT_EQ(notified, CTLIMAGELIST_NOTIFY_PRESS);
}

TEST_F(CtlTextTest, MarkupMeasuresOnceDecodedAndItsAnchorFramesTellTheirId) {
    std::string told;
    // Installed before the text is set, since a quick decoding may tell its 9 before the first
    // check.
    On(m_parent, FRAME_MSG_NOTIFY, [&](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        auto* record = static_cast<FrameNotifyRecord*>(data);
        if (record->notifyId >= FRAME_NOTIFY_EX)
            told += std::to_string(record->notifyId) + "." + std::to_string(record->value) + " ";
        return true;
    });
    uint32_t id = FrameCreate(m_parent, 0, 0, CtlTextMlProc, nullptr, nullptr);
    FrameSetRect(id, Vec2{0, 0}, Vec2{400, 100});
    std::wstring coded = TextEncode(6);
    CtlTextMlSetCodedText(id, coded.c_str());
    Vec2 size = {-1, -1};
    FrameMeasure(&size, id, Vec2{400, 100});
    // Undecoded, it measures nothing; a loaded machine may have decoded it already.
    if (MarkupShown(id).empty()) {
        EXPECT_FLOAT_EQ(size.x, 0);
        EXPECT_FLOAT_EQ(size.y, 0);
    }
    Await([&] { return !MarkupShown(id).empty(); });
    EXPECT_EQ(MarkupShown(id), L"Go <a=4 text=far>there</a> now");
    // For the markup control 9 is the id of a decoded text; the parameter is 0 as the text came by
    // message.
    EXPECT_EQ(told, "9.0 ");
    FrameMeasure(&size, id, Vec2{400, 100});
    // Each run starts on a whole pixel.
    EXPECT_NEAR(size.x, FrameTestTextWidth(L"Go there now"), 1);
    EXPECT_FLOAT_EQ(size.y, 16);

    // The frames of the anchors are looked up only after a layout pass.
    IFrameLayoutPass();
    uint32_t anchor = FrameGetChild(id, 2);
    ASSERT_NE(anchor, 0u);
    wchar_t text[32] = {};
    // The 4 is the anchor id from the tag `a=4`. The anchor's text is what stands between the
    // tags, and its parameter text is the value after `text=`.
    CtlTextMlGetAnchorText(id, 4, text, 32);
    EXPECT_EQ(std::wstring(text), L"there");
    CtlTextMlGetAnchorParamText(id, 4, text, 32);
    EXPECT_EQ(std::wstring(text), L"far");
    told.clear();
    // The anchor is a text button, whose own click has id 6. What reaches the parent is 7 with
    // value 4, so the markup control turns the button's click into its own notification with the
    // anchor id.
    FrameSendMessage(anchor, CTLTEXTBTN_MSG_CLICK, nullptr, nullptr);
    EXPECT_EQ(told, "7.4 ");
}

TEST_F(CtlTextTest, MarkupWithHiddenAnchorsTellsTheirTextsAfterDecoding) {
    std::wstring anchors;
    On(m_parent, FRAME_MSG_NOTIFY, [&](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        auto* record = static_cast<FrameNotifyRecord*>(data);
        if (record->notifyId != CTLTEXTML_NOTIFY_ANCHORS)
            return true;
        // The value carries a pointer to the list. The texts are copied into `anchors` within the
        // call, so the test needs nothing of the list afterwards.
        auto* list = reinterpret_cast<const CtlTextMlAnchorList*>(record->value);
        for (uint32_t i = 0; i < list->count; ++i)
            anchors += std::to_wstring(list->texts[i].anchorId) + L":" + list->texts[i].text + L" ";
        return true;
    });
    std::wstring coded = TextEncode(6);
    // The coded text is given at creation, so decoding starts here and the handler has to be in
    // place already.
    uint32_t id = FrameCreate(m_parent, CTLTEXTML_STYLE_HIDE_ANCHORS, 0, CtlTextMlProc, coded.data(), nullptr);
    FrameSetRect(id, Vec2{0, 0}, Vec2{400, 100});
    Await([&] { return !MarkupShown(id).empty(); });
    EXPECT_EQ(anchors, L"4:there ");
    Vec2 size = {-1, -1};
    FrameMeasure(&size, id, Vec2{400, 100});
    // Only the anchor's text drops out. The spaces on both sides of it stay, hence the two in the
    // expected string.
    EXPECT_NEAR(size.x, FrameTestTextWidth(L"Go  now"), 1);
}

}  // namespace
