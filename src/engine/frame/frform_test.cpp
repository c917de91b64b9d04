/*
 * Checks forms from their source to the finished rects: a test writes a profile file or defines
 * controls by code, loads the form into a parent, runs the layout pass and compares where the
 * children came to lie. The form table is a static that lasts for the whole process, so forms
 * outlive the test that made them and the first definition of a name stays. Names are therefore
 * kept apart between tests, except "ByCode", which two tests define with the same numbers so that
 * their order does not matter. Files pass through iconv, so the reader meets UTF-16 made by
 * another program.
 */
#include "engine/frame/frform.h"

#include <gtest/gtest.h>

#include <string>

#include "base/rtl/logmissing.h"
#include "engine/frame/frame_test.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// U+FEFF in UTF-8. The conversion to UTF-16LE adds no mark of its own, so a sample without this
// prefix yields a file without one, as the "no mark" case needs.
const std::string BOM = "\xEF\xBB\xBF";

// `utf8` as iconv writes it in UTF-16LE; a leading U+FEFF becomes the mark FF FE.
std::string Iconv(const std::string& utf8) {
    LinuxResult result = LinuxRun({"libc-bin"}, "iconv -f UTF-8 -t UTF-16LE", utf8);
    // EXPECT and not ASSERT, because a fatal gtest assertion can be used only in a function
    // returning void.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

std::wstring WriteForm(const std::wstring& name, const std::string& bytes) {
    std::wstring path = TestScratchFile(name);
    TestWriteFile(path, bytes);
    return path;
}

// Supplies parents of a chosen size and named children that ask for a fixed size, so a rect
// differing from 80 x 24 shows what the form did.
class FrameFormTest : public FrameTest {
protected:
    // A parent of `width` x `height` at the root's origin, with named children of 80 x 24 wanted.
    uint32_t Parent(float width, float height) {
        uint32_t parent = Create();
        FrameSetRect(parent, Vec2{0, 0}, Vec2{width, height});
        return parent;
    }
    uint32_t Child(uint32_t parent, const wchar_t* name) {
        // The name is what a form file's key is matched against; the child code stays 0.
        uint32_t child = FrameCreate(parent, 0, 0, FrameTestBaseProc, nullptr, name);
        On(child, FRAME_MSG_MEASURE, [](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            *static_cast<FrameMsgMeasure*>(data)->result = {80, 24};
            return true;
        });
        return child;
    }
    // The child's left edge, its upper edge counted down from the parent's, its width and height.
    static void Placed(uint32_t child, float* left, float* top, float* width, float* height) {
        Vec2 position;
        Vec2 size;
        Vec2 parentSize;
        // Frame positions count up from the parent's lower edge, form positions down from its
        // upper one. A child 24 high at y 156 in a parent 250 high has its top at 250 - 156 - 24 =
        // 70.
        FrameGetRects(child, &position, &size, &parentSize, nullptr);
        *left = position.x;
        *top = parentSize.y - position.y - size.y;
        *width = size.x;
        *height = size.y;
    }
};

// Takes in several spellings at once: the size key in lower case, a form loaded under another case
// than its section, hexadecimal 0x10 as 16, octal 010 as 8, lower-case letters and a non-ASCII
// child name.
TEST_F(FrameFormTest, AFormFileWrittenByIconvPlacesAndSizesTheChildren) {
    std::wstring path = WriteForm(L"placed.ini", Iconv(BOM +
                                                       "; the dialog as designed\r\n"
                                                       "[Placed]\r\n"
                                                       "defsize=300,200\r\n"
                                                       "corner=10,20,80,24,RB\r\n"
                                                       "stretch=0,0,100,24,LR\r\n"
                                                       "centred=10,20,80,24\r\n"
                                                       "hex=0x10,010,80,24,lt,120,30\r\n"
                                                       "Ünïcode=5,5,80,24,TL\r\n"));
    // Made before the load so that a complaint about the file would be caught; this one must load
    // without a line.
    CTestLogCapture log;
    FrameLoadFormFile(path.c_str());
    EXPECT_TRUE(log.Lines().empty());

    struct Case {
        float parentWidth, parentHeight;
        const wchar_t* name;
        float left, top, width, height;
    };
    // Expected values are spelled out term by term in integers, so they halve and truncate as the
    // placement does. "stretch" in the parent of 150 comes to 100 + 150 - 300 = -50 and is held at
    // 1; "hex" is 80 x 24 in the form but grows to its default size of 120 x 30.
    const Case cases[] = {
        // Right and bottom: the distance to the form's right and lower edges stays.
        {400, 250, L"corner", 80 + 10 + 400 - 300 - 80, 24 + 20 + 250 - 200 - 24, 80, 24},
        // Left and right stretch the width; no vertical letter centres it vertically.
        {400, 250, L"stretch", 0, 250 / 2 + 24 / 2 + 0 - 200 / 2 - 24 / 2, 200, 24},
        {150, 250, L"stretch", 0, 250 / 2 + 24 / 2 + 0 - 200 / 2 - 24 / 2, 1, 24},
        // No letters: centred as in the designed form.
        {400, 250, L"centred", 80 / 2 + 400 / 2 + 10 - 300 / 2 - 80 / 2, 250 / 2 + 24 / 2 + 20 - 200 / 2 - 24 / 2, 80,
         24},
        {400, 250, L"hex", 16, 8, 120, 30},
        {400, 250, L"\u00dcn\u00efcode", 5, 5, 80, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parentWidth);
        // A new parent for each case, so that no binding is carried over from the one before.
        uint32_t parent = Parent(c.parentWidth, c.parentHeight);
        uint32_t child = Child(parent, c.name);
        EXPECT_TRUE(FrameLoadForm(parent, L"placed"));
        // Loading has merely queued the layout; the rects are not up to date until this pass has
        // run.
        IFrameLayoutPass();
        float left, top, width, height;
        Placed(child, &left, &top, &width, &height);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        FrameDestroy(parent);
    }
    // An unknown form asked for on the root answers false.
    EXPECT_FALSE(FrameLoadForm(0, L"NoSuchForm"));
}

// The size of the form is cut to 16 bits without a log line, unlike a control's value, which is
// refused when it does not fit.
TEST_F(FrameFormTest, ADesignedSizeKeepsItsLow16Bits) {
    std::wstring path = WriteForm(L"wide.ini", Iconv(BOM + "[Wide]\r\nDefSize=70000,0x10000c8\r\ncorner=10,20,80,24,RB\r\n"));
    CTestLogCapture log;
    FrameLoadFormFile(path.c_str());
    EXPECT_TRUE(log.Lines().empty());
    uint32_t parent = Parent(5000, 250);
    uint32_t child = Child(parent, L"corner");
    // Fatal, since without a bound child the rects below would say nothing about the designed
    // size.
    ASSERT_TRUE(FrameLoadForm(parent, L"Wide"));
    IFrameLayoutPass();
    float left, top, width, height;
    Placed(child, &left, &top, &width, &height);
    // Designed at 4464 x 200: 70000 and 0x10000C8 keep their low 16 bits.
    EXPECT_EQ(left, 80 + 10 + 5000 - 4464 - 80);
    EXPECT_EQ(top, 24 + 20 + 250 - 200 - 24);
    FrameDestroy(parent);
}

// Damage costs as little as possible: a bad control is dropped while its form stays defined, and a
// file refused as a whole defines nothing.
TEST_F(FrameFormTest, DamagedFormFilesTakeTheLoggedRoad) {
    struct Case {
        const char* name;
        std::string bytes;
        // Null where no particular line is expected; the case then checks just whether the form
        // exists.
        const wchar_t* logLine;
        const wchar_t* form;
        bool defined;
    };
    // The order matters: the last case needs "NoWidth" from the case before it to be in the table,
    // and its name differs in case alone. In the range case 70000 exceeds 65535, so `ctl` goes
    // while "Range" stays loadable.
    const Case cases[] = {
        {"no mark", Iconv("[NoMark]\r\nctl=1,2,3,4\r\n"), L"Profile: Invalid unicode file", L"NoMark", false},
        {"odd length", Iconv(BOM + "[Odd]\r\nctl=1,2,3,4\r\n") + "x", nullptr, L"Odd", true},
        {"value out of range", Iconv(BOM + "[Range]\r\nDefSize=300,200\r\nctl=1,2,70000,4\r\n"),
         L"Frame: Control 'ctl' in form 'Range' has a value out of range.", L"Range", true},
        {"no designed width", Iconv(BOM + "[NoWidth]\r\nctl=1,2,3,4,R\r\n"),
         L"Control 'ctl' in form 'NoWidth' requires a non-zero 'DefSize' width value", L"NoWidth", true},
        {"form defined twice", Iconv(BOM + "[NoWIDTH]\r\nb=2\r\n"),
         L"Frame: Form 'NoWIDTH' hashes to same value as an existing form.", L"NoWidth", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per case, so a line logged by an earlier case cannot satisfy a later one.
        CTestLogCapture log;
        std::wstring path = WriteForm(L"damaged.ini", c.bytes);
        FrameLoadFormFile(path.c_str());
        if (c.logLine) {
            EXPECT_TRUE(log.Has(c.logLine));
        }
        // Loading into the root serves as the test for existence; no child is needed for a form to
        // load.
        EXPECT_EQ(FrameLoadForm(0, c.form), c.defined);
    }
    CTestLogCapture log;
    // A file that cannot be opened is logged by path, and the call returns normally.
    FrameLoadFormFile(L"no such folder\\missing.ini");
    EXPECT_TRUE(log.Has(L"Frame: Failed to load form file no such folder\\missing.ini"));
}

TEST_F(FrameFormTest, ChildrenTheFormDoesNotNameKeepTheirOwnPlace) {
    // The temporary path lives to the end of the full expression, so its c_str() is good for the
    // whole call.
    FrameLoadFormFile(WriteForm(L"named.ini", Iconv(BOM + "[Named]\r\nDefSize=300,200\r\nok=5,6,80,24,LT\r\n"))
                          .c_str());
    uint32_t parent = Parent(300, 200);
    uint32_t child = Child(parent, L"ok");
    // Has no key in the form and stays unbound. It ends at the parent's lower left corner, hence
    // the expected top of 200 - 24 = 176.
    uint32_t stranger = Child(parent, L"stranger");
    EXPECT_TRUE(FrameLoadForm(parent, L"NAMED"));
    IFrameLayoutPass();
    float left, top, width, height;
    Placed(child, &left, &top, &width, &height);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(top, 6);
    Placed(stranger, &left, &top, &width, &height);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 200 - 24);
}

// The child has a code and no name, so it can be found by code alone.
TEST_F(FrameFormTest, FormsDefinedByCodeBindChildrenByCode) {
    uint32_t parent = Parent(400, 300);
    uint32_t child = FrameCreate(parent, 0, 7, FrameTestBaseProc, nullptr, nullptr);
    const FrameFormControl controls[] = {{7, 10, 20, 50, 30, FRAME_FORM_LEFT | FRAME_FORM_TOP, 60, 40}};
    // Defines and loads in one call, so the child has to exist already. The layout pass is still
    // needed.
    FrameDefineForm(parent, L"ByCode", 400, 300, 1, controls);
    IFrameLayoutPass();
    Vec2 position;
    Vec2 size;
    FrameGetRects(child, &position, &size, nullptr, nullptr);
    EXPECT_EQ(position.x, 10);
    // Top 20 and height 40 in a parent 300 high give 240 counted from below.
    EXPECT_EQ(position.y, 300 - 20 - 40);  // the default size 60 x 40 is the least
    EXPECT_EQ(size.x, 60);
    Vec2 def = FrameGetDefSize(child);
    EXPECT_EQ(def.x, 60);
}

// A named function, because its name appears in the expected log line. Asking twice from the same
// place shows that the second request adds no line.
void LoadAbsentFormTwice(uint32_t parent) {
    EXPECT_FALSE(FrameLoadForm(parent, L"Absent"));
    EXPECT_FALSE(FrameLoadForm(parent, L"Absent"));
}

// A form asked for and not there is reported once, with the function that asked; one a frame may
// do without is not, and one defined by code is there.
TEST_F(FrameFormTest, AnAbsentFormIsReportedMissingOnceUnlessTheFrameMayDoWithout) {
    // Reset before and after, so that neither reports from earlier tests nor those made here
    // influence whether a line appears.
    LogMissingTestReset();
    uint32_t parent = Parent(400, 300);
    const FrameFormControl controls[] = {{7, 10, 20, 50, 30, FRAME_FORM_LEFT | FRAME_FORM_TOP, 60, 40}};
    CTestLogCapture log(CTestLogCapture::WITH_MISSING_CONTENT);
    // Finds "ByCode" already present if the test above ran in the same process; the load that
    // follows works either way.
    FrameDefineForm(parent, L"ByCode", 400, 300, 1, controls);
    EXPECT_TRUE(FrameLoadForm(parent, L"bycode"));
    EXPECT_FALSE(FrameTryLoadForm(parent, L"Optional"));
    LoadAbsentFormTwice(parent);
    // Comparing the whole list also proves that "Optional" and "ByCode" were not reported. The
    // function's spelling is the compiler's, as the standard leaves the text of function_name()
    // open.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::wstring>{
                  L"Missing content: form Absent, asked for by void {anonymous}::LoadAbsentFormTwice(uint32_t)"}));
    LogMissingTestReset();
}

TEST_F(FrameFormTest, ParentsAtFractionalSizesAndCornersPlaceChildrenByTheUnroundedHeightAndTheRoundedCorner) {
    // An 800 x 600 window makes a full-screen parent 888.89 x 666.67 units: the form's numbers use
    // the whole 889 x 667, the conversion to the toolkit's upward y the actual height. A screen
    // control takes off the parent's corner rounded to whole units: (10.5, 20.25) is x 10 (halves
    // go to even) and, on the 768-unit screen, 768 - (20.25 + 666.67) = 81.08 rounds to 81 down.
    const float H = 666.67f;
    const uint32_t LT = FRAME_FORM_LEFT | FRAME_FORM_TOP;
    const uint32_t RB = FRAME_FORM_RIGHT | FRAME_FORM_BOTTOM;
    const uint32_t S = FRAME_FORM_SCREEN;
    // The same rectangle under seven sets of anchors: near corner, far corner, centred and
    // stretched against the parent, then near, far and centred against the screen.
    const FrameFormControl controls[] = {
        {1, 10, 20, 80, 24, LT, 0, 0},      {2, 10, 20, 80, 24, RB, 0, 0},     {3, 10, 20, 80, 24, 0, 0, 0},
        {4, 10, 20, 80, 24, LT | RB, 0, 0}, {5, 10, 20, 80, 24, S | LT, 0, 0}, {6, 10, 20, 80, 24, S | RB, 0, 0},
        {7, 10, 20, 80, 24, S, 0, 0},
    };
    struct Case {
        Vec2 corner, size;
        uint32_t code;
        float x, y, width, height;  // relative to the parent's client origin, y upward
    };
    // For code 2 the whole 667 gives a top of 24 + 20 + 667 - 200 - 24 = 487, while the way back
    // up uses the unrounded height: 666.67 - 487 - 24 = 155.67. Rounding the height there as well
    // would give 156.
    const Case cases[] = {
        {{10.5f, 20.25f}, {888.89f, H}, 1, 10, H - 20 - 24, 80, 24},
        {{10.5f, 20.25f}, {888.89f, H}, 2, 80 + 10 + 889 - 300 - 80, H - (24 + 20 + 667 - 200 - 24) - 24, 80, 24},
        {{10.5f, 20.25f}, {888.89f, H}, 3, 80 / 2 + 889 / 2 + 10 - 300 / 2 - 80 / 2,
         H - (667 / 2 + 24 / 2 + 20 - 200 / 2 - 24 / 2) - 24, 80, 24},
        {{10.5f, 20.25f}, {888.89f, H}, 4, 10, H - 20 - (24 + 667 - 200), 80 + 889 - 300, 24 + 667 - 200},
        {{10.5f, 20.25f}, {888.89f, H}, 5, 10 - 10, H - (20 - 81) - 24, 80, 24},
        {{10.5f, 20.25f}, {888.89f, H}, 6, 80 + 10 + 1024 - 300 - 80 - 10, H - (24 + 20 + 768 - 200 - 24 - 81) - 24, 80,
         24},
        {{10.5f, 20.25f}, {888.89f, H}, 7, 80 / 2 + 1024 / 2 + 10 - 300 / 2 - 80 / 2 - 10,
         H - (768 / 2 + 24 / 2 + 20 - 200 / 2 - 24 / 2 - 81) - 24, 80, 24},
        // A whole size under a fractional corner: 768 - (20.25 + 250) = 497.75 rounds to 498.
        {{10.5f, 20.25f}, {400, 250}, 2, 80 + 10 + 400 - 300 - 80, 250 - (24 + 20 + 250 - 200 - 24) - 24, 80, 24},
        {{10.5f, 20.25f}, {400, 250}, 5, 10 - 10, 250 - (20 - 498) - 24, 80, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.code << " in " << c.size.x << " x " << c.size.y);
        uint32_t parent = Create();
        FrameSetRect(parent, c.corner, c.size);
        uint32_t child = FrameCreate(parent, 0, c.code, FrameTestBaseProc, nullptr, nullptr);
        // The first round stores the form; later rounds find it by name and just bind the new
        // parent's child. The child must be created before this call.
        FrameDefineForm(parent, L"Fractional", 300, 200, sizeof(controls) / sizeof(controls[0]), controls);
        IFrameLayoutPass();
        Vec2 position;
        Vec2 size;
        FrameGetRects(child, &position, &size, nullptr, nullptr);
        // Compared with a float tolerance because the height of 666.67 carries its fraction into
        // y.
        EXPECT_FLOAT_EQ(position.x, c.x);
        EXPECT_FLOAT_EQ(position.y, c.y);
        EXPECT_FLOAT_EQ(size.x, c.width);
        EXPECT_FLOAT_EQ(size.y, c.height);
        FrameDestroy(parent);
    }
}

// The choice is made for each axis by itself: an own width of 50 goes with the form's height of
// 200. The rows also show that a maximum of 0 sets no limit on its axis.
TEST_F(FrameFormTest, AFramesOwnSizeWinsOverItsFormsDesignedSizeWhichTheSpaceLimits) {
    uint32_t frame = Create();
    float ownWidth = 0;
    // The width is captured by reference so that the loop can change the answer without a new
    // handler. The handler writes x alone.
    On(frame, FRAME_MSG_MEASURE, [&ownWidth](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        static_cast<FrameMsgMeasure*>(data)->result->x = ownWidth;
        return true;
    });
    const FrameFormControl controls[] = {{7, 0, 0, 10, 10, FRAME_FORM_LEFT | FRAME_FORM_TOP, 0, 0}};
    // Loads the form into the measured frame itself, which is what gives that frame a designed
    // size.
    FrameDefineForm(frame, L"Designed", 300, 200, 1, controls);
    const struct {
        float ownWidth;
        Vec2 maximum;
        Vec2 expected;
    } cases[] = {
        {0, {0, 0}, {300, 200}},
        {0, {100, 0}, {100, 200}},
        {0, {100, 150}, {100, 150}},
        {50, {0, 0}, {50, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ownWidth << " in " << c.maximum.x << " x " << c.maximum.y);
        ownWidth = c.ownWidth;
        Vec2 size;
        FrameMeasure(&size, frame, c.maximum);
        EXPECT_EQ(size.x, c.expected.x);
        EXPECT_EQ(size.y, c.expected.y);
    }
}

// Passes if the process survives; what a damaged file defines is not looked at. The undamaged
// sample has values at the edge too: 0x7fff is 32767, the largest x that fits, and y is negative.
TEST_F(FrameFormTest, DamagedFormFilesNeverStopTheProgram) {
    std::string sample = Iconv(BOM + "[Fuzz]\r\nDefSize=300,200\r\nctl=10,20,80,24,RB,5,6\r\nb=0x7fff,-1\r\n");
    uint32_t round = 0;
    TestFuzz({sample}, 0x15F0, 200, [&round](const uint8_t* data, size_t bytes) {
        std::wstring path = TestScratchFile(L"fuzz.ini");
        TestWriteFile(path, std::string(reinterpret_cast<const char*>(data), bytes));
        FrameLoadFormFile(path.c_str());
        ++round;
    });
    // Guards against a pass in which the callback was not run at all.
    EXPECT_GT(round, 0u);
}

}  // namespace
