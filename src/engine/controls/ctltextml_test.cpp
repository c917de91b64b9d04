// The markup walk: what each tag does to the runs and the lines, what malformed markup logs, and a
// seeded fuzz of the walk over mutated markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frame_test.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

using namespace CtlTextMl;

// Runs Markup with callbacks that record what they are given, then compares the recorded runs,
// styles and positions with values worked out by hand. Snippet stands in for real text layout with
// glyphs of one fixed width, and Image notes where each picture goes; both find their Recorder
// through the user value. The fixture supplies two image materials and a plain base style. The
// last test checks no results: it feeds mutated markup to the walk, which has to come back from
// it.
const float LINE = 16;
const float CHAR_WIDTH = 10;

// One call of Snippet: the characters it placed, without a line feed, and the area as the walk
// passed it, already rounded to whole lines.
struct MlRun {
    std::wstring text;
    TextMlStyle style;
    MathRect area;
    Vec2 offset;  // where it started
};

// The position is the lower left corner of the image.
struct Placed {
    Vec2 position;
    Vec2 size;
};

struct Recorder {
    std::vector<MlRun> runs;
    std::vector<Placed> images;
};

// Places characters of CHAR_WIDTH on lines of LINE + 2, wrapping at the area's right edge and
// stopping at its bottom.
uint32_t Snippet(const TextMlStyle& style, const MathRect& area, Vec2* offset, MathRect* bounds, uint32_t count,
                 const wchar_t* text, uintptr_t user) {
    // Null when the user value is 0, as in the second fuzz walk; layout then runs without
    // recording.
    Recorder* recorder = reinterpret_cast<Recorder*>(user);
    // Copies the offset before the loop moves it, so the record shows where the run began.
    MlRun run = {std::wstring(), style, area, *offset};
    uint32_t consumed = 0;
    for (; consumed < count; ++consumed) {
        // The line feed counts as consumed but isn't stored or drawn. The run ends with it,
        // because the walk looks at the last consumed character to move the line down.
        if (text[consumed] == L'\n') {
            ++consumed;
            break;
        }
        // Wrapping is decided before a glyph is placed, so a run that exactly fills a line leaves
        // the offset at its right end.
        if (area.x1 + offset->x + CHAR_WIDTH > area.x2) {
            // The next line starts LINE + 2 lower and needs a full LINE of height. If its lower
            // edge would pass area.y1, the run stops and the count tells the walk how much was
            // left over.
            if (area.y2 + offset->y - (LINE + 2) - LINE < area.y1)
                break;
            offset->x = 0;
            offset->y -= LINE + 2;
        }
        MathRect glyph = {area.x1 + offset->x, area.y2 + offset->y - LINE, area.x1 + offset->x + CHAR_WIDTH,
                          area.y2 + offset->y};
        // Uses the same convention as the walk: four zeros mean bounds that hold nothing yet.
        if (bounds->x1 == 0 && bounds->x2 == 0 && bounds->y1 == 0 && bounds->y2 == 0)
            *bounds = glyph;
        else
            *bounds = {MathMinF(bounds->x1, glyph.x1), MathMinF(bounds->y1, glyph.y1), MathMaxF(bounds->x2, glyph.x2),
                       MathMaxF(bounds->y2, glyph.y2)};
        offset->x += CHAR_WIDTH;
        run.text += text[consumed];
    }
    if (recorder)
        recorder->runs.push_back(run);
    return consumed;
}

void Image(const TextMlStyle&, HGrMaterial, Vec2 position, Vec2 size, Vec2, Vec2, Vec2, uintptr_t user) {
    if (user)
        reinterpret_cast<Recorder*>(user)->images.push_back({position, size});
}

TextMlStyle BaseStyle() {
    // Zero colours and flags make it plain which values in a recorded run came from a tag.
    TextMlStyle style = {};
    style.anchorId = 0;
    style.textStyle = -1;
    return style;
}

class CtlTextMlTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Also makes the default archive, which image tags look into.
        FrameTestRegisterFonts();
        HGrTexture texture = GrTestSolidTexture(0xFFFFFFFF);
        uint32_t texOp = 0;
        for (HGrMaterial& material : m_images)
            material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0x3E0, 0);
        // Closed only after both materials have been created from it; the materials themselves are
        // closed in TearDown.
        HandleClose(texture);
    }
    void TearDown() override {
        // Closed before the base fixture is torn down, the reverse of the order in SetUp.
        for (HGrMaterial material : m_images)
            HandleClose(material);
        FrameTest::TearDown();
    }
    // Walks `text` in a `width` x `height` area.
    Recorder Walk(const std::wstring& text, float width = 300, float height = 200, MathRect* bounds = nullptr) {
        Recorder recorder;
        // The image count is 2, so the valid image values are 0 and 1.
        Markup(m_base, LINE, MathRect{0, 0, width, height}, bounds, text.c_str(), m_images, 2, Image, Snippet,
               reinterpret_cast<uintptr_t>(&recorder));
        return recorder;
    }
    std::wstring Texts(const Recorder& recorder) {
        std::wstring all;
        // The separator follows each run, so the string shows where the walk cut the text, not
        // only which characters it kept.
        for (const MlRun& run : recorder.runs)
            all += run.text + L"|";
        return all;
    }

    TextMlStyle m_base = BaseStyle();
    HGrMaterial m_images[2] = {};
    CFrameTestDevice m_device;
};

TEST_F(CtlTextMlTest, EachMalformedTagLogsItsMessageAndTheWalkGoesOn) {
    struct Case {
        const wchar_t* text;
        const wchar_t* line;
    };
    // Each text ends in a plain x, which must come out as the last run to show that the walk got
    // past the bad tag. The quoted context starts where the failing parser stood, so it can be
    // shorter than the tag.
    const Case cases[] = {
        {L"<c=#12345>x",
         L"CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that should be a set of "
         L"six hex digits. Both upper and lower case letters are accepted. Example of a correct number: \"#32F00d\". "
         L"Context: \"#12345>\"."},
        {L"<img=5 size=(32,32)>x",
         L"CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is 5, but only 2 image filenames have "
         L"been specified (max image index = 1). Context: \"<img=5 size=(32,32)>\"."},
        {L"<img=0 size=(32 32)>x",
         L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but could not be found. "
         L"Context: \"(32 32)>\"."},
        {L"<img=0 size=(32)>x",
         L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: 2 dimensions were expected, but only 1 dimension(s) could "
         L"be parsed out. Context: \"(32)>\"."},
        {L"<img size=(32,32)>x",
         L"CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be specified. "
         L"Examples: \"img=3\" or \"img fileId=1337\". Context: \"<img size=(32,32)>\"."},
        {L"<a=1 =2>x",
         L"CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and ignored. Full Context: \"=1 "
         L"=2>\"."},
        {L"<zork>x", L"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"<zork>\"."},
        {L"<br bogus=1>x",
         L"CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: "
         L"\"bogus=1>\"."},
        {L"<img=0 halign=middle size=(4,4)>x",
         L"CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: \"halign=middle "
         L"size=(4,4)>\"."},
        {L"<c=12,5>x",
         L"CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text for an "
         L"unsigned integer. If this is because of a numerical substitution being made during text decoding, please "
         L"use \"[nosep]\" to remove these digit serperators. Context: \",5>\"."},
        {L"<img=0 size=(0,4)>x",
         L"CtlTextMl::MarkupTagImage() ERROR: All size parameters must have dimensions greater than zero. Context: "
         L"\"<img=0 size=(0,4)>\"."},
    };
    for (const Case& c : cases) {
        CTestLogCapture log;
        Recorder recorder = Walk(c.text);
        EXPECT_TRUE(log.Has(c.line)) << testing::PrintToString(std::wstring(c.text));
        // Has to abort on failure, since back() on an empty vector is undefined.
        ASSERT_FALSE(recorder.runs.empty()) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(recorder.runs.back().text, L"x");
    }
}

TEST_F(CtlTextMlTest, BreaksMoveTheNextLineDownByTheirHeightsWhateverTheCase) {
    struct Case {
        const wchar_t* text;
        float drop;  // how far below the first line the second run starts
    };
    const Case cases[] = {{L"a<br>b", 16}, {L"a<BR>b", 16}, {L"a<brx>b", 24}, {L"a<BrX>b", 24}, {L"a<p>b", 32}};
    for (const Case& c : cases) {
        Recorder recorder = Walk(c.text);
        ASSERT_EQ(recorder.runs.size(), 2u) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(recorder.runs[1].text, L"b");
        // y2 is the top edge of the area, so the difference is how far the top fell between the
        // two runs.
        EXPECT_FLOAT_EQ(recorder.runs[0].area.y2 - recorder.runs[1].area.y2, c.drop)
            << testing::PrintToString(std::wstring(c.text));
        EXPECT_FLOAT_EQ(recorder.runs[1].offset.x, 0);
    }
}

TEST_F(CtlTextMlTest, TagsMakeTheStyleOfTheRunsAfterThem) {
    // The bold and the second @Quest colour overlap without nesting, and one closing bold too many
    // follows. Both must leave the remaining open tags in force.
    Recorder recorder = Walk(L"<c=@WARNING>w</c><c=#00ff80>g<c>x</c></c><b>b<c=@Quest>q</b>k</c></b>n<u><s>us");
    ASSERT_EQ(Texts(recorder), L"w|g|x|b|q|k|n|us|");
    const std::vector<MlRun>& runs = recorder.runs;
    EXPECT_EQ(runs[0].style.textColor, 0xFFED0002u);
    EXPECT_EQ(runs[1].style.textColor, 0xFF00FF80u);
    // A colour tag without a value means opaque white, not the colour around it.
    EXPECT_EQ(runs[2].style.textColor, 0xFFFFFFFFu);
    EXPECT_EQ(runs[3].style.styleFlags, STYLE_BOLD);
    EXPECT_EQ(runs[4].style.textColor, 0xFF00FF00u);
    EXPECT_EQ(runs[5].style.styleFlags, 0u);  // bold closed, the colour opened after it stays
    EXPECT_EQ(runs[5].style.textColor, 0xFF00FF00u);
    // Back to the zero of the base style once the last colour is closed.
    EXPECT_EQ(runs[6].style.textColor, 0u);  // the extra closing bold changed nothing
    EXPECT_EQ(runs[7].style.styleFlags, STYLE_UNDERLINE | STYLE_STRIKE);

    recorder = Walk(L"<a=3 color=#102030 text=\"go there\">link</a>");
    ASSERT_EQ(recorder.runs.size(), 1u);
    const TextMlStyle& anchor = recorder.runs[0].style;
    EXPECT_EQ(anchor.inAnchor, 1u);
    EXPECT_EQ(anchor.anchorId, 3u);
    EXPECT_EQ(anchor.anchorColor, 0xFF102030u);
    // No hover colour is given, so it is derived: 0x10, 0x20 and 0x30 each rise by 30 (0x1E).
    EXPECT_EQ(anchor.anchorHoverColor, 0xFF2E3E4Eu);
    EXPECT_EQ(std::wstring(anchor.anchorText), L"go there");
}

TEST_F(CtlTextMlTest, AQuoteMakesItsCountOfCharactersLiteral) {
    // The three characters are exactly the tag, which comes out as text; tags are read again from
    // the x on.
    EXPECT_EQ(Texts(Walk(L"<quote=3><b>x")), L"<b>|x|");
    EXPECT_EQ(Walk(L"<quote=3><b>x").runs[1].style.styleFlags, 0u);
    // Without a value the quote has no end, so even the closing tag is shown.
    EXPECT_EQ(Texts(Walk(L"<quote><b>x</b>")), L"<b>x</b>|");
}

TEST_F(CtlTextMlTest, ATagCutOffByTheEndOfTheTextEndsTheWalk) {
    // The cuts fall inside a tag name, a coordinate list, a quoted text and an unknown name. In
    // each case the text before the tag stays laid out and nothing of the tag is shown.
    EXPECT_EQ(Texts(Walk(L"Hi <b")), L"Hi |");
    EXPECT_EQ(Texts(Walk(L"<img size=(32")), L"");
    EXPECT_EQ(Texts(Walk(L"<a text=\"open")), L"");
    EXPECT_EQ(Texts(Walk(L"x<zork")), L"x|");
}

TEST_F(CtlTextMlTest, TextLongerThanTheAreaStopsAtTheLastLineThatFits) {
    // Three characters a line; the area of 40 rounds up to three lines of 18.
    Recorder recorder = Walk(L"abcdefghij<b>klm", 30, 40);
    ASSERT_EQ(recorder.runs.size(), 1u);
    // The third line ends at 40 - 36 - 16 = -12, above the rounded bottom of -14; a fourth would
    // end at -30. With no image beside it the walk stops there, so the bold tag and klm are never
    // reached.
    EXPECT_EQ(recorder.runs[0].text, L"abcdefghi");
}

TEST_F(CtlTextMlTest, ACentredImageStandsOnItsOwnLineAndALeftImageHasTextBesideIt) {
    MathRect bounds = {};
    Recorder centred = Walk(L"ab<img=0 halign=center size=(40,30)>cd", 300, 200, &bounds);
    ASSERT_EQ(centred.images.size(), 1u);
    // Centred in the full width: (300 - 40) / 2.
    EXPECT_FLOAT_EQ(centred.images[0].position.x, 130);
    ASSERT_EQ(centred.runs.size(), 2u);
    // The image used up the area, so the left edge must be back where it was.
    EXPECT_FLOAT_EQ(centred.runs[1].area.x1, 0);
    EXPECT_LE(centred.runs[1].area.y2 + centred.runs[1].offset.y, centred.images[0].position.y);
    // The text after the image fills one line, whose lower edge is the lowest point laid out.
    EXPECT_FLOAT_EQ(bounds.y1, centred.runs[1].area.y2 - LINE);

    // Five characters beside a 40-wide image in a 90-wide area, then the full width again.
    Recorder left = Walk(L"<img=1 size=(40,36)>abcdefghijklmnopqrstu", 90, 200);
    ASSERT_EQ(left.images.size(), 1u);
    EXPECT_FLOAT_EQ(left.images[0].position.x, 0);
    ASSERT_GE(left.runs.size(), 2u);
    EXPECT_FLOAT_EQ(left.runs[0].area.x1, 40);
    // The 50 left beside the image hold five characters, and its height of 36 holds two lines of
    // 18.
    EXPECT_EQ(left.runs[0].text, L"abcdefghij");
    // The image has ended, so its width of 40 is given back and nine characters fit on a line.
    EXPECT_FLOAT_EQ(left.runs[1].area.x1, 0);
    EXPECT_LE(left.runs[1].area.y2, left.images[0].position.y);
    EXPECT_EQ(left.runs[1].text, L"klmnopqrstu");
}

TEST_F(CtlTextMlTest, AListItemBreaksTheLineIndentsAndPlacesTheBullet) {
    // No file is loaded, yet the bullet is still reported through the image callback with the
    // default size set here.
    CtlTextMlSetBulletImage(nullptr, Vec2{8, 8}, Vec2{0, 0}, Vec2{8, 8}, Vec2{0, 0});
    Recorder recorder = Walk(L"x<li>item</li>y");
    ASSERT_EQ(Texts(recorder), L"x|item|y|");
    ASSERT_EQ(recorder.images.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.runs[1].area.x1, 3 * LINE);
    // Closing the item takes back exactly the step that opening it added.
    EXPECT_FLOAT_EQ(recorder.runs[2].area.x1, 0);
    EXPECT_FLOAT_EQ(recorder.images[0].position.x, 0 - 8 - 0.5f * LINE + 3 * LINE);
    EXPECT_FLOAT_EQ(recorder.images[0].size.x, 8);
}

// The walk over mutated markup, each case drawn twice (with and without images) into a narrow
// area; the text sits at the end of its heap block so a read past it faults.
TEST_F(CtlTextMlTest, FuzzTheWalkOverMutatedMarkup) {
    // Writes two bytes per character, low byte first, the order in which the fuzz body puts them
    // together again.
    auto utf16 = [](const std::wstring& text) {
        std::string bytes;
        for (wchar_t c : text) {
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
        }
        return bytes;
    };
    const std::vector<std::string> samples = {
        utf16(L"Hello <b>bold</b> <c=@Warning>warn</c><br><brx><p>end"),
        utf16(L"<img=1 halign=right size=(20,20) artSize=(32,32) viewPos=(0,0) viewSize=(16,16) consumeV=1>text"),
        utf16(L"<a=7 color=#FF8000 hoverColor=0x80808080 text=\"a link\">anchor</a><quote=4><li>x</li>"),
        utf16(L"<font=$Title><indent><li size=(6,6)>item</li></indent></font><img fileId=77 size=(8,8) textFlow=0>z"),
        utf16(L"<c=12,34><s><u>line\nnext</u></s><img=0 halign=center size=(300,10)>after"),
    };
    CtlTextMlSetBulletImage(nullptr, Vec2{8, 8}, Vec2{0, 0}, Vec2{8, 8}, Vec2{1, 1});
    TestFuzz(samples, 0x7E47, 1500, [this](const uint8_t* data, size_t bytes) {
        // Mutation may leave an odd number of bytes; the last one is then dropped.
        size_t chars = bytes / 2;
        // Sized for the characters and the terminator with nothing to spare, so the terminator is
        // the last element of the block.
        wchar_t* text = static_cast<wchar_t*>(MemAlloc((chars + 1) * sizeof(wchar_t), 0, __FILE__, __LINE__));
        for (size_t i = 0; i < chars; ++i)
            text[i] = wchar_t(data[2 * i] | (data[2 * i + 1] << 8));
        text[chars] = 0;
        MathRect bounds = {};
        Recorder recorder;
        // Only 60 wide, so six characters fill a line and the samples' images leave little or no
        // room beside them.
        Markup(m_base, LINE, MathRect{0, 0, 60, 80}, &bounds, text, m_images, 2, Image, Snippet,
               reinterpret_cast<uintptr_t>(&recorder));
        // Takes the other paths: no image callback, no bounds to fill, no recorder, and an area
        // that doesn't start at the origin.
        Markup(m_base, LINE, MathRect{5, 5, 300, 40}, nullptr, text, nullptr, 0, nullptr, Snippet, 0);
        MemFree(text);
    });
}

}  // namespace
