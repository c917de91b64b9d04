/*
 * Tests native windows by opening real ones and pumping their messages. TestWindow counts paints
 * and timer ticks and draws a known picture; a test can hang further drawing on m_draw, pump until
 * the first paint, and then check what was recorded. One test compares a screenshot instead, to
 * see what really reached the screen. Wrapping depends on the system's language, so it is checked
 * in child processes that run this program under a chosen locale and print a report.
 */
#include "base/os/win32/oswindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

// Bounds the waiting loops, so that an event that never comes ends in a failed check and not in a
// hang.
const uint32_t PUMP_LIMIT = 2000;
const uint8_t BLACK[3] = {0, 0, 0};

// A window that draws a red block and a line of text, and records what reaches it.
class TestWindow : public OsWindow {
public:
    // WM_CREATE has made the new window the active one by the time the base constructor returns,
    // so its handle can be fetched here.
    TestWindow(uint32_t width, uint32_t height) : OsWindow("Native window test", width, height, true) {
        m_font = OsWindowAddFont(this, -24, true, false);
        m_window = OsWindowGetActive();
    }

    void OnInput(const OsMsg& msg) override {
        if (msg.type == OS_MSG_TIMER)
            ++m_ticks;
    }

    void OnPaint(uint8_t* pixels, int width) override {
        ++m_paints;
        m_width = width;
        // The first pixel is taken before anything is drawn, so it shows the colour the buffer was
        // filled with.
        m_faceBefore = std::string(reinterpret_cast<char*>(pixels), 3);
        m_measuredInPaint = OsWindowMeasureText(this, m_font, "Kestravel");
        for (int y = 10; y < 40; ++y) {
            for (int x = 10; x < 60; ++x) {
                // Rows follow each other without padding: in a window 300 wide, the pixel at 10,
                // 10 starts at byte (10 * 300 + 10) * 3 = 9030.
                uint8_t* pixel = pixels + (y * width + x) * 3;
                pixel[0] = 0;
                pixel[1] = 0;
                pixel[2] = 255;
            }
        }
        OsWindowDrawText(this, m_font, BLACK, OsWindowRect{10, 50, 290, 90}, 0, "Kestravel", nullptr);
        if (m_draw)
            m_draw(this, pixels, width);
    }

    HWND m_window;
    uint32_t m_font;
    int m_paints = 0;
    int m_ticks = 0;
    int m_width = 0;
    int32_t m_measuredInPaint = 0;
    std::string m_faceBefore;
    // A plain function pointer takes only lambdas without captures, so the hooks below leave their
    // results in static variables. It runs last and may draw over the rest.
    void (*m_draw)(TestWindow* window, uint8_t* pixels, int width) = nullptr;
};

// Gives no answer of its own when the limit is reached or no window is left; the caller has to
// check the result. The pause gives timers and paints time to arrive.
void PumpUntil(bool (*done)(TestWindow*), TestWindow* window) {
    for (uint32_t i = 0; i < PUMP_LIMIT && !done(window); ++i) {
        if (!OsWindowPumpMessages(false))
            break;
        Sleep(1);
    }
}

bool Painted(TestWindow* window) {
    return window->m_paints > 0;
}

RECT ClientOnScreen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

// The columns of a painted buffer that hold dark pixels within rows `top` to `bottom`.
void DarkColumns(const uint8_t* pixels, int width, int top, int bottom, int* first, int* last) {
    *first = width;
    *last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = pixels + (y * width + x) * 3;
            // All three channels have to be dark, so the pure red block (0, 0, 255) does not count
            // as text. When nothing is found, first stays at width and last at -1.
            if (pixel[0] < 64 && pixel[1] < 64 && pixel[2] < 64) {
                *first = std::min(*first, x);
                *last = std::max(*last, x);
            }
        }
    }
}

}  // namespace

TEST(OsWindowTest, ClientSizeRoundsUpToMultiplesOfFourAndTheWindowIsCentred) {
    TestWindow window(301, 199);
    ASSERT_NE(window.m_window, nullptr);
    RECT client;
    GetClientRect(window.m_window, &client);
    EXPECT_EQ(client.right, 304);
    EXPECT_EQ(client.bottom, 200);
    RECT screen = ClientOnScreen(window.m_window);
    EXPECT_EQ(screen.left, (GetSystemMetrics(SM_CXSCREEN) - 304) >> 1);
    EXPECT_EQ(screen.top, (GetSystemMetrics(SM_CYSCREEN) - 200) >> 1);
}

TEST(OsWindowTest, WindowLargerThanTheScreenStartsOffItAndCentresAtTheOrigin) {
    int width = GetSystemMetrics(SM_CXSCREEN) + 200;
    int height = GetSystemMetrics(SM_CYSCREEN) + 100;
    TestWindow window{uint32_t(width), uint32_t(height)};
    RECT screen = ClientOnScreen(window.m_window);
    // The client is 200 wider and 100 higher than the screen, and half of each excess lies off its
    // left and top: -200 >> 1 = -100 and -100 >> 1 = -50. OsWindowCenter then stops the frame at
    // 0, 0.
    EXPECT_EQ(screen.left, -100);
    EXPECT_EQ(screen.top, -50);
    OsWindowCenter(window.m_window);
    RECT frame;
    GetWindowRect(window.m_window, &frame);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
}

TEST(OsWindowTest, PaintedPixelsAndTextAppearOnTheScreen) {
    TestWindow window(300, 120);
    PumpUntil(Painted, &window);
    ASSERT_GT(window.m_paints, 0);
    EXPECT_EQ(window.m_width, 300);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    const char faceBytes[3] = {char(GetBValue(face)), char(GetGValue(face)), char(GetRValue(face))};
    EXPECT_EQ(window.m_faceBefore, std::string(faceBytes, 3)) << "the buffer starts in the face colour";
    EXPECT_GT(window.m_measuredInPaint, 0);
    EXPECT_EQ(OsWindowMeasureText(&window, window.m_font, "Kestravel"), 0) << "outside a paint";

    RECT client = ClientOnScreen(window.m_window);
    std::wstring folder = TestScratchFolder();
    std::string shot = LinuxQuote(LinuxPathOf(folder + L"screen.png"));
    // Each crop works on a copy of the screenshot, prints its mean red, green and blue and its
    // minimum, and deletes the copy, so the next crop starts from the full picture again. Offsets
    // are moved from the client area to the screen.
    auto crop = [&](int left, int top, int width, int height) {
        return " \\( +clone -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
               std::to_string(client.left + left) + "+" + std::to_string(client.top + top) + " +repage" +
               " -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b] %[fx:minima]\\n' -write info: +delete \\)";
    };
    LinuxResult screen = LinuxRun({"imagemagick"}, "import -window root " + shot + " && convert " + shot +
                                                       crop(10, 10, 50, 30) + crop(10, 50, 200, 40) + " null:");
    ASSERT_EQ(screen.exitCode, 0) << screen.err;
    double red[4] = {};
    double text[4] = {};
    // Four numbers for each of the two crops, first the red block and then the line of text.
    ASSERT_EQ(std::sscanf(screen.out.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &red[0], &red[1], &red[2], &red[3],
                          &text[0], &text[1], &text[2], &text[3]),
              8)
        << screen.out;
    EXPECT_GT(red[0], 0.95);
    EXPECT_LT(red[1], 0.05);
    EXPECT_LT(red[2], 0.05);
    // The minimum shows that dark pixels exist at all, while the mean above one half shows that
    // they lie on a mostly light ground.
    EXPECT_LT(text[3], 0.2) << "dark text pixels";
    EXPECT_GT(text[0], 0.5) << "on the light face colour";
}

TEST(OsWindowTest, TextIsPlacedByItsFlags) {
    static int s_first[3];
    static int s_last[3];
    TestWindow window(300, 200);
    window.m_draw = [](TestWindow* self, uint8_t* pixels, int width) {
        const uint32_t FLAGS[3] = {0, OS_TEXT_CENTER, OS_TEXT_RIGHT};
        for (int i = 0; i < 3; ++i) {
            // The three lines take rows 100 to 190, clear of the block and text that OnPaint drew
            // above. The rectangle runs from 20 to 280, so its middle is 150.
            int top = 100 + i * 30;
            OsWindowDrawText(self, self->m_font, BLACK, OsWindowRect{20, top, 280, top + 30}, FLAGS[i], "I", nullptr);
            DarkColumns(pixels, width, top, top + 30, &s_first[i], &s_last[i]);
        }
    };
    PumpUntil(Painted, &window);
    ASSERT_GT(window.m_paints, 0);
    EXPECT_LT(s_first[0] - 20, 6);
    EXPECT_LT(std::abs((s_first[1] + s_last[1]) / 2 - 150), 4);
    EXPECT_LT(280 - s_last[2], 6);
}

TEST(OsWindowTest, ClosingDestroysTheWindowButNotTheObject) {
    TestWindow window(200, 100);
    HWND handle = window.m_window;
    EXPECT_EQ(OsWindowGetActive(), handle);
    // The window procedure has no case for WM_CLOSE, so this goes through the default handling, as
    // a click on the close button would.
    PostMessageA(handle, WM_CLOSE, 0, 0);
    for (uint32_t i = 0; i < PUMP_LIMIT && IsWindow(handle); ++i)
        OsWindowPumpMessages(false);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(OsWindowGetActive(), nullptr);
    EXPECT_FALSE(OsWindowClose(&window));
    EXPECT_FALSE(OsWindowPumpMessages(false)) << "no window is left";
}

TEST(OsWindowTest, FreedSlotIsTakenByTheNextWindow) {
    // This window has to outlive the second one: with no object left, the table would be emptied
    // and numbering would start again, and the reuse of a single freed slot would not be tested.
    TestWindow first(100, 100);
    uint32_t slot;
    {
        TestWindow second(100, 100);
        slot = second.m_slot;
        EXPECT_NE(slot, first.m_slot);
    }
    TestWindow third(100, 100);
    EXPECT_EQ(third.m_slot, slot);
}

TEST(OsWindowTest, WindowHandlesTimerActivationAndTheMenuKey) {
    TestWindow window(200, 100);
    OsWindowSetTimer(&window, 10);
    PumpUntil([](TestWindow* self) { return self->m_ticks > 0; }, &window);
    EXPECT_GT(window.m_ticks, 0);
    OsWindowKillTimer(&window);

    // SendMessageA runs the window procedure before it returns, so no pumping is needed. The
    // second call also puts the normal priority back for the tests that follow.
    SendMessageA(window.m_window, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), DWORD(IDLE_PRIORITY_CLASS));
    SendMessageA(window.m_window, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), DWORD(NORMAL_PRIORITY_CLASS));

    // The default handling would open the system menu and wait in its loop.
    EXPECT_EQ(SendMessageA(window.m_window, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);

    EXPECT_TRUE(OsWindowMinimize(window.m_window));
    EXPECT_TRUE(IsIconic(window.m_window));
    EXPECT_TRUE(OsWindowMinimize(window.m_window));
    OsWindowRestore(window.m_window);
    EXPECT_FALSE(IsIconic(window.m_window));
    EXPECT_FALSE(OsWindowMinimize(nullptr));
}

// Runs only as a child of the wrapping test, under the locale it chose: reports where a line
// without room is cut, and the font size classes.
TEST(OsWindowTest, DISABLED_ReportWrapping) {
    static std::string s_report;
    TestWindow window(400, 200);
    window.m_draw = [](TestWindow* self, uint8_t*, int) {
        const char* text = "aaaa bbbb cccc";
        // The rectangle has room for 12 characters and one pixel more. Where words stay whole, the
        // cut moves back to the space at 9 and the skipped space makes the next line start at 10;
        // otherwise it starts at 12.
        int fits = OsWindowMeasureText(self, self->m_font, "aaaa bbbb cc");
        const char* next = nullptr;
        OsWindowDrawText(self, self->m_font, BLACK, OsWindowRect{0, 0, fits + 1, 30}, OS_TEXT_WRAP, text, &next);
        s_report = "next=" + std::to_string(next - text);
    };
    PumpUntil(Painted, &window);
    // The heights 11, 12 and 18 stand at the edges of the three size classes; -12 counts as 12.
    uint32_t small = OsWindowAddFont(&window, 11, false, false);
    uint32_t middle = OsWindowAddFont(&window, -12, false, false);
    uint32_t large = OsWindowAddFont(&window, 18, false, true);
    std::printf("%s classes=%u%u%u\n", s_report.c_str(), OsWindowGetFontSizeClass(&window, small),
                OsWindowGetFontSizeClass(&window, middle), OsWindowGetFontSizeClass(&window, large));
    std::fflush(stdout);
}

TEST(OsWindowTest, WrappingKeepsWordsWholeUnlessTheLanguageBreaksAnywhere) {
    struct {
        const char* locale;
        const char* report;
    } const CASES[] = {
        // Cut back to the last space: the next line starts at "cccc".
        {"en_US.UTF-8", "next=10 classes=000"},
        // Cut after the last character that fits: the next line starts inside "cccc".
        {"ja_JP.UTF-8", "next=12 classes=123"},
    };
    for (const auto& c : CASES) {
        LinuxResult child = LinuxRunSelfUnderLocale(c.locale, "OsWindowTest.DISABLED_ReportWrapping");
        ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
        // The report is searched for within the output, because the child's test runner prints
        // lines of its own around it.
        EXPECT_NE(child.out.find(c.report), std::string::npos) << c.locale << ": " << child.out;
    }
}
