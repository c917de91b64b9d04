#include "engine/frame/frtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/prop.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frame_test.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frfont.h"
#include "engine/frame/frnonclient.h"
#include "engine/gr/grfontint.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "strfile/strfile.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

std::string Utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        uint32_t u = uint32_t(c);
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | u >> 6);
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | u >> 12);
            out += char(0x80 | (u >> 6 & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

class FrameTextTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        FrameTestRegisterFonts();
        FrameFontSetLanguage(0);
        FrameFontSetSize(0);
    }

    // Lays `text` out in a box `width` wide and tall enough for `lines` lines; the lines as text.
    std::vector<std::wstring> Lines(const std::wstring& text, float width, uint32_t layoutFlags = 0,
                                    Vec2* pen = nullptr, float height = 1000) {
        TArray<FrameTextLine> lines;
        uint32_t flags = FRAME_TEXT_OUT_LINES | (pen ? FRAME_TEXT_OUT_PEN : 0);
        FrameTextOutput output = {flags, nullptr, nullptr, &lines, pen};
        FrameTextLayout layout = {uint32_t(text.size()), {0, 0, width, height}, layoutFlags, -1, 0, 0};
        FrameLayoutText(0, text.c_str(), layout, &output);
        std::vector<std::wstring> result;
        for (const FrameTextLine& line : lines)
            result.push_back(std::wstring(line.start, line.drawn));
        return result;
    }

    std::vector<uint32_t> LineStarts(const std::wstring& text, float width) {
        TArray<FrameTextLine> lines;
        FrameTextOutput output = {FRAME_TEXT_OUT_LINES, nullptr, nullptr, &lines, nullptr};
        FrameTextLayout layout = {uint32_t(text.size()), {0, 0, width, 100000}, 0, -1, 0, 0};
        FrameLayoutText(0, text.c_str(), layout, &output);
        std::vector<uint32_t> starts;
        for (const FrameTextLine& line : lines)
            starts.push_back(uint32_t(line.start - text.c_str()));
        return starts;
    }
};

// --- Line breaking ---

TEST_F(FrameTextTest, LineBreaksFollowTheExamples) {
    // The box is as wide as the widest expected line (the built-in font measures every character
    // without a glyph, ideographs included, as a space); a wide box where `box` is set.
    struct Case {
        const wchar_t* text;
        float box;
        std::vector<std::wstring> lines;
    } cases[] = {
        // The space between two words is swallowed.
        {L"alpha beta", 0, {L"alpha", L"beta"}},
        // A word longer than the line is cut at the last character that fits.
        {L"mmmmmmmmmm", 0, {L"mmmm", L"mmmm", L"mm"}},
        // A line feed ends the line and is swallowed; spaces before it are not drawn.
        {L"ab  \ncd", 1000, {L"ab", L"cd"}},
        // Japanese without spaces breaks between ideographs, never before the full stop or a small
        // kana and never after the opening corner bracket.
        {L"\u65e5\u672c\u8a9e\u3002", 0, {L"\u65e5\u672c", L"\u8a9e\u3002"}},
        {L"\u3042\u3044\u3046\u3063", 0, {L"\u3042\u3044", L"\u3046\u3063"}},
        {L"\u3042\u3044\u300c\u3046", 0, {L"\u3042\u3044", L"\u300c\u3046"}},
        // Latin text next to an ideograph may break between them.
        {L"abc\u65e5", 0, {L"abc", L"\u65e5"}},
    };
    for (const Case& c : cases) {
        float box = c.box;
        for (const std::wstring& line : c.lines)
            box = std::max(box, FrameTestTextWidth(line) + 0.5f);
        EXPECT_EQ(Lines(c.text, box), c.lines) << Utf8(c.text);
    }
}

TEST_F(FrameTextTest, AnIndentedFirstLineSendsALongWordWholeToTheNextLine) {
    Vec2 pen = {FrameTestTextWidth(L"mm"), 0};
    std::vector<std::wstring> lines = Lines(L"mmmmmm", FrameTestTextWidth(L"mmmm") + 0.5f, 0, &pen);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"");
    EXPECT_EQ(lines[1], L"mmmm");
    EXPECT_EQ(lines[2], L"mm");
}

TEST_F(FrameTextTest, OneLineModeDrawsWhatFitsAndIgnoresLineFeeds) {
    float box = FrameTestTextWidth(L"ab\ncd") + 0.5f;
    EXPECT_EQ(Lines(L"ab\ncdefgh", box, FRAME_TEXT_ONE_LINE), std::vector<std::wstring>{L"ab\ncd"});
}

TEST_F(FrameTextTest, ARectangleOfNoHeightStillLaysOutOneLine) {
    float w = FrameTestTextWidth(L"M");
    EXPECT_EQ(Lines(L"one two", 3 * w, 0, nullptr, 0), std::vector<std::wstring>{L"one"});
}

// Every line the layout starts in Japanese and Chinese text starts where ICU's line breaking
// allows a break, at many widths. The widths start above the longest run ICU keeps together
// ("Kestravel"), so no line is cut inside a word for want of room. (The samples quote with corner
// brackets: ICU keeps curly quotation marks to their neighbours whichever way they face, while
// the tables here let a line end after a closing and start before an opening one.)
TEST_F(FrameTextTest, EveryBreakInJapaneseAndChineseTextIsOneIcuAllows) {
    const std::wstring samples[] = {
        L"\u543e\u8f29\u306f\u732b\u3067\u3042\u308b\u3002\u540d\u524d\u306f\u307e\u3060\u7121\u3044\u3002"
        L"\u3069\u3053\u3067\u751f\u308c\u305f\u304b\u3068\u3093\u3068\u898b\u5f53\u304c\u3064\u304b\u306c"
        L"\u3002\u300c\u30c1\u30e7\u30b3\u30ec\u30fc\u30c8\u300d\u3092\u98df\u3079\u305f\u3001\u3063\u3066"
        L"\u8a00\u3063\u305f\u3002Kestravel\u306f2012\u5e74\u306b\u59cb\u307e\u3063\u305f\u3002",
        L"\u6211\u4eec\u5728\u5317\u4eac\u89c1\u9762\uff0c\u7136\u540e\u4e00\u8d77\u53bb\u4e86\u5929\u6d25"
        L"\u3002\u4ed6\u8bf4\uff1a\u300e\u4f60\u597d\uff01\u300f\u6211\u4eec\u90fd\u7b11\u4e86\u3002\uff08"
        L"\u6ce8\u91ca\uff09\u4eca\u5929\u5929\u6c14\u5f88\u597d\uff1b\u660e\u5929\u4f1a\u4e0b\u96e8\u5417"
        L"\uff1f\u300a\u4e09\u56fd\u6f14\u4e49\u300b\u662f\u4e00\u672c\u4e66\u3002",
    };
    for (const std::wstring& text : samples) {
        LinuxResult icu = LinuxRun({"python3", "python3-icu"},
                                   "/usr/bin/python3 -c 'import sys, icu\n"
                                   "t = sys.stdin.buffer.read().decode(\"utf-8\")\n"
                                   "b = icu.BreakIterator.createLineInstance(icu.Locale(\"ja\"))\n"
                                   "b.setText(t)\n"
                                   "print(\" \".join(str(p) for p in b))'",
                                   Utf8(text));
        ASSERT_EQ(icu.exitCode, 0) << icu.err;
        std::set<uint32_t> allowed;
        std::istringstream in(icu.out);
        for (uint32_t pos; in >> pos;)
            allowed.insert(pos);
        ASSERT_GT(allowed.size(), 10u);
        uint32_t breaks = 0;
        float longest = FrameTestTextWidth(L"Kestravel");
        float step = FrameTestTextWidth(L"\u65e5") / 4;
        for (uint32_t steps = 1; steps <= 37; ++steps) {
            float box = longest + float(steps) * step;
            std::vector<uint32_t> starts = LineStarts(text, box);
            for (size_t i = 1; i < starts.size(); ++i) {
                ++breaks;
                EXPECT_TRUE(allowed.count(starts[i])) << "break before " << starts[i] << " at width " << box;
            }
        }
        EXPECT_GT(breaks, 100u);
    }
}

// --- Placement and outputs ---

TEST_F(FrameTextTest, LinesArePlacedFromTheUpperEdgeAndAlignedByTheLayoutFlags) {
    float w = FrameTestTextWidth(L"M");
    float ab = FrameTestTextWidth(L"ab");
    struct Case {
        uint32_t flags;
        float x;  // of the line "ab"
    } cases[] = {{0, 100}, {FRAME_TEXT_RIGHT, 100 + 10 * w - ab}, {FRAME_TEXT_CENTER, 100 + (10 * w - ab) / 2}};
    for (const Case& c : cases) {
        TArray<FrameTextLine> lines;
        MathRect bounds;
        uint32_t chars = 0;
        FrameTextOutput output = {FRAME_TEXT_OUT_LINES | FRAME_TEXT_OUT_BOUNDS | FRAME_TEXT_OUT_CHARS, &bounds, &chars,
                                  &lines, nullptr};
        FrameTextLayout layout = {100, {100, 50, 100 + 10 * w, 150}, c.flags, -1, 0, 0};
        FrameLayoutText(0, L"ab\ncd", layout, &output);
        ASSERT_EQ(lines.Count(), 2u);
        EXPECT_EQ(chars, 5u);
        // Lines start on whole pixels.
        EXPECT_NEAR(lines[0].box.x1, c.x, 0.5f);
        // 16 pixels high, the first line's top at the upper edge; the next one 18 lower.
        EXPECT_FLOAT_EQ(lines[0].box.y2, 150);
        EXPECT_FLOAT_EQ(lines[0].box.y1, 134);
        EXPECT_FLOAT_EQ(lines[1].box.y1, 116);
        EXPECT_FLOAT_EQ(bounds.y1, 116);
        EXPECT_FLOAT_EQ(bounds.y2, 150);
    }
}

TEST_F(FrameTextTest, TextModelsTakeTheStyleColourWhenTheCallersAlphaIsZero) {
    TArray<HGrModel> models;
    FrameTextLayout layout = {100, {0, 0, 500, 100}, 0, 2, GR_FONT_SHADOW | GR_FONT_BOLD, 0x00123456};
    FrameTextLayoutModels(0, L"line one\nline two", layout, nullptr, &models);
    ASSERT_EQ(models.Count(), 2u);
    for (HGrModel model : models)
        HandleClose(model);
    // The font inks its pages through a colour ramp made per colour: the style's one exists now,
    // the caller's transparent one was never asked for.
    HGrFont font = nullptr;
    FrameFontGet(2, &font, nullptr, nullptr);
    const GrFontDesc* desc = GrFontTestGetDesc(font);
    FontRampLevels levels = {desc->alphaLow, desc->alphaHigh, desc->colorLevel, desc->brightLevel};
    uint32_t ramps = FontRampTestCount();
    FontRampGet(GR_FORMAT_ARGB4444, 0xFF00FF00, levels);
    EXPECT_EQ(FontRampTestCount(), ramps);
    FontRampGet(GR_FORMAT_ARGB4444, 0x00123456, levels);
    EXPECT_EQ(FontRampTestCount(), ramps + 1);
    HandleClose(font);
}

TEST_F(FrameTextTest, MeasuringGivesTheBoundsSize) {
    Vec2 size;
    FrameTextLayout layout = {100, {0, 0, 1000, 1000}, 0, -1, 0, 0};
    FrameMeasureText(&size, 0, L"abc", layout, nullptr);
    EXPECT_FLOAT_EQ(size.x, FrameTestTextWidth(L"abc"));
    EXPECT_FLOAT_EQ(size.y, 16);
    FrameMeasureText(&size, 0, L"", layout, nullptr);
    EXPECT_FLOAT_EQ(size.x, 0);
}

// --- Styles ---

TEST_F(FrameTextTest, StylesAreFoundByTagAndUndefinedOnesBorrowTheNearestBelow) {
    EXPECT_EQ(FrameTextStyleFind(L"TITLE"), 2);
    EXPECT_EQ(FrameTextStyleFind(L"none"), -1);
    EXPECT_EQ(FrameTextStyleGet(1).color, 0xFFFFFFFFu);
    EXPECT_EQ(FrameTextStyleGet(9).fontIndex, 2u);
    EXPECT_ASSERTION(FrameTextStyleRegister(5, 0, 0, 0x00FFFFFF, nullptr), "color.a != 0");
}

// --- Fonts ---

TEST_F(FrameTextTest, FontsAreCreatedOnFirstUseAndUndefinedIndexesBorrowALowerOne) {
    FrameFontSetLanguage(0);
    HGrFont two = nullptr;
    float height = 0;
    uint32_t flags = 0;
    FrameFontGet(2, &two, &height, &flags);
    EXPECT_FLOAT_EQ(height, 20);
    EXPECT_EQ(flags, 4u);
    // Made from its own description: its cells, and only the named files, each with its range.
    CIGrFont* made = IGrFontGet(two);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_glyphDims.x, 24u);
    EXPECT_EQ(made->m_glyphDims.y, 20u);
    ASSERT_EQ(made->m_ranges.Count(), 2u);
    EXPECT_EQ(made->m_ranges[0]->firstChar, 0x20u);
    EXPECT_EQ(made->m_ranges[0]->termChar, 0x250u);
    EXPECT_EQ(ExtractArchiveFileId(made->m_ranges[0]->fileName, nullptr), FRAME_TEST_LATIN_FILE);
    EXPECT_EQ(made->m_ranges[1]->firstChar, 0x3000u);
    EXPECT_EQ(ExtractArchiveFileId(made->m_ranges[1]->fileName, nullptr), FRAME_TEST_KANA_FILE);

    // Index 5 lies beyond the registered ones: the last (2)'s font itself, flags 0; index 1 is
    // undefined: index 0's, which names no files and is the built-in font.
    HGrFont five = nullptr;
    FrameFontGet(5, &five, &height, &flags);
    EXPECT_EQ(IGrFontGet(five), made);
    EXPECT_EQ(flags, 0u);
    HGrFont one = nullptr;
    HGrFont zero = nullptr;
    FrameFontGet(1, &one, &height, nullptr);
    FrameFontGet(0, &zero, nullptr, nullptr);
    EXPECT_EQ(IGrFontGet(one), IGrFontGet(zero));
    EXPECT_EQ(IGrFontGet(one)->m_glyphDims.x, 18u);
    EXPECT_EQ(IGrFontGet(one)->m_glyphDims.y, 21u);
    EXPECT_FLOAT_EQ(height, 16);

    // A language change empties the cache: the next request makes the font anew (the old one
    // lives on while it is held here).
    FrameFontSetLanguage(0);
    HGrFont again = nullptr;
    FrameFontGet(2, &again, nullptr, nullptr);
    EXPECT_NE(IGrFontGet(again), made);
    EXPECT_EQ(IGrFontGet(again)->m_ranges.Count(), 2u);
    for (HGrFont font : {two, five, one, zero, again})
        HandleClose(font);
}

TEST_F(FrameTextTest, FontsFollowTheLanguageAndFallBackToLanguageZero) {
    struct Case {
        uint32_t language;
        float height;
    } cases[] = {{0, 16}, {3, 18}, {7, 16}, {99, 16}};
    for (const Case& c : cases) {
        FrameFontSetLanguage(c.language);
        float height = 0;
        FrameFontGet(0, nullptr, &height, nullptr);
        EXPECT_FLOAT_EQ(height, c.height) << c.language;
    }
    FrameFontSetLanguage(0);
}

TEST_F(FrameTextTest, TheInterfaceSizeScalesText) {
    struct Case {
        int32_t size;
        float scale;
    } cases[] = {{-1, 0.9f}, {0, 1.0f}, {1, 1.5f}, {5, 1.5f}};
    for (const Case& c : cases) {
        FrameFontSetSize(c.size);
        EXPECT_FLOAT_EQ(FrameFontGetScale(), c.scale) << c.size;
    }
    FrameFontSetSize(0);
    EXPECT_ASSERTION(FrameFontSetSize(-10), "s_curScale > -10");
}

TEST_F(FrameTextTest, ARegisteredDescriptionCannotBeDefinedTwiceOrWithoutHeight) {
    EXPECT_ASSERTION(FrameFontRegister(0, 0, 0, 0, Coord2u(10, 16), 0, nullptr, nullptr), "data->fileCount == 0");
    EXPECT_ASSERTION(FrameFontRegister(4, 0, 0, 0, Coord2u(10, 0), 0, nullptr, nullptr), "extents.y");
    EXPECT_ASSERTION(FrameFontRegister(4, 0, 0, 0, Coord2u(10, 8), 2, nullptr, nullptr), "!fileCount || filenames");
}

TEST_F(FrameTextTest, ANewTextLanguageIsAnnouncedWithTheCallersFlag) {
    uint32_t frame = Create();
    FrameMsgTextLanguage got = {99, 99};
    On(frame, FRAME_MSG_TEXT_LANGUAGE, [&got](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        got = *static_cast<const FrameMsgTextLanguage*>(data);
        return true;
    });
    FrameSubscribe(frame, FRAME_MSG_TEXT_LANGUAGE);
    const struct {
        uint32_t language;
        uint32_t flags;
        uint32_t flag;      // in the message
        float pixelSize;    // after: language 3's fonts are 18 / 16 times as large
    } cases[] = {
        {3, 0, 0, 16.0f / 18},
        {0, FRAME_LANGUAGE_FLAG, 1, 1},
        {3, FRAME_LANGUAGE_MESSAGE_ONLY, 0, 1},
        {3, FRAME_LANGUAGE_MESSAGE_ONLY | FRAME_LANGUAGE_FLAG, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        got = {99, 99};
        FrameSetTextLanguage(c.language, c.flags);
        EXPECT_EQ(got.language, c.language);
        EXPECT_EQ(got.flag, c.flag);
        EXPECT_FLOAT_EQ(FrameGetPixelSize(), c.pixelSize);
    }
    FrameSetTextLanguage(0, 0);
}

// Frames on an interactive property context whose text system reads English and German string
// files from the test archive.
class FrameTitleTest : public FrameTest {
protected:
    static const uint32_t PER_FILE = 16;

    void SetUp() override {
        FrameTest::SetUp();
        // The test archive is opened on the default context.
        WriteStrings(LANGUAGE_ENGLISH, L"Close");
        WriteStrings(LANGUAGE_GERMAN, L"Schlie\u00DFen");
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TextSetDownloadFunc([](uint32_t) {}, PER_FILE);
        Install(LANGUAGE_ENGLISH);
        Install(LANGUAGE_GERMAN);
        TextSetLanguage(LANGUAGE_ENGLISH);
    }
    void TearDown() override {
        FrameTest::TearDown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Language `language` has one string file, whose text 5 is `text`.
    static void WriteStrings(uint32_t language, const wchar_t* text) {
        GrTestPutArchiveFile(FileId(language), StrFileBuild({{5, text}}, 0, PER_FILE, {}));
    }
    static void Install(uint32_t language) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(FileId(language), name);
        const wchar_t* names[] = {name};
        TextSetLanguageFiles(language, 1, names);
    }
    static uint32_t FileId(uint32_t language) { return 0x7200 + language; }

    // The frame's title once the text system has delivered one (a bounded wait).
    static std::wstring AwaitTitle(uint32_t frameId) {
        for (int i = 0; i < 2000 && !*FrameGetTitle(frameId); ++i) {
            TextUpdate(32);
            if (!*FrameGetTitle(frameId))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return FrameGetTitle(frameId);
    }

    PropContext* m_context = nullptr;
};

TEST_F(FrameTitleTest, ADecodedTextReachesItsFrameOnceWithTheLatestRequest) {
    uint32_t frame = Create();
    std::vector<std::pair<uint32_t, std::wstring>> delivered;
    FrameTestHandlers()[{frame, FRAME_MSG_TEXT_DECODED}] = [&](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        auto* record = static_cast<const FrameMsgTextDecoded*>(data);
        delivered.emplace_back(record->param, record->text);
        return true;
    };
    GrTestPutArchiveFile(FileId(LANGUAGE_ENGLISH), StrFileBuild({{5, L"Close"}, {6, L"Open"}}, 0, PER_FILE, {}));
    FrameDecodeText(frame, TextEncode(6), 7);
    FrameDecodeText(frame, TextEncode(5), 7);  // replaces the first request
    FrameDecodeText(frame, TextEncode(5), 8);
    for (int i = 0; i < 2000 && delivered.size() < 2; ++i) {
        TextUpdate(32);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A frame that goes before its text arrives is not sent anything.
    uint32_t gone = Create();
    FrameDecodeText(gone, TextEncode(5), 9);
    FrameDestroy(gone);
    for (int i = 0; i < 50; ++i)
        TextUpdate(32);
    std::vector<std::pair<uint32_t, std::wstring>> expected = {{7, L"Close"}, {8, L"Close"}};
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(delivered, expected);
}

TEST_F(FrameTitleTest, ADecodedTitleHasTheNonclientLayerDrawnAgain) {
    uint32_t frame = Create();
    FrameSetTitle(frame, TextEncode(5));
    // As if the frame had drawn everything before the text arrived.
    IFrameGet(frame)->content.invalid = 0;
    EXPECT_EQ(AwaitTitle(frame), L"Close");
    EXPECT_EQ(IFrameGet(frame)->content.invalid, 1u << FRAME_CONTENT_LAYER_NONCLIENT);
}

TEST_F(FrameTitleTest, TitlesAndHotkeyTextsReadALiteralLessThanSignAsWritten) {
    WriteStrings(LANGUAGE_ENGLISH, L"Trade with %str1%");
    uint32_t frame = Create();
    // The markup would read "<quote=1><": a title is drawn, and passed on, without markup.
    FrameSetTitle(frame, TextEncodeArgs(5, TEXT_PARAM_STR1, L"<Bo> [x", TEXT_PARAM_END));
    FrameSetHotkeyText(frame, TextEncodeArgs(5, TEXT_PARAM_STR1, L"<", TEXT_PARAM_END));
    EXPECT_EQ(AwaitTitle(frame), L"Trade with <Bo> [x");
    EXPECT_EQ(std::wstring(FrameGetHotkeyText(frame)), L"Trade with <");
}

TEST_F(FrameTitleTest, TitlesAreDecodedAgainInTheNewLanguage) {
    uint32_t frame = Create();
    FrameSetTitle(frame, TextEncode(5));
    EXPECT_EQ(AwaitTitle(frame), L"Close");
    const struct {
        uint32_t language;
        uint32_t flags;
        const wchar_t* title;
    } cases[] = {
        {LANGUAGE_GERMAN, 0, L"Schlie\u00DFen"},
        {LANGUAGE_ENGLISH, FRAME_LANGUAGE_MESSAGE_ONLY, L"Close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TextSetLanguage(c.language);
        FrameSetTextLanguage(c.language, c.flags);
        EXPECT_EQ(AwaitTitle(frame), c.title);
    }
    FrameSetTextLanguage(LANGUAGE_ENGLISH, 0);
}

}  // namespace
