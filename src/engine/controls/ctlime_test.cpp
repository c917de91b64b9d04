// The input-method windows: labels, page texts and paging children of the candidate window, what a
// click on a candidate tells the input method, and how the reading window measures; and a seeded
// fuzz of both windows over mutated input-method records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextsel.h"
#include "engine/frame/fr_test.h"
#include "engine/gr/ddi.h"
#include "testkit/fuzz.h"

namespace {

// A command sent to the input method with its first argument, as the device hook sees it.
struct ImeCommand {
    uint32_t command;
    uint32_t a;
    bool operator==(const ImeCommand& other) const { return command == other.command && a == other.a; }
};

// Stands in for the input method: tests send the window candidate lists through Show, and the hook
// collects the commands the window sends back.
class CtlImeTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        FrameTestRegisterFonts();
        m_device = m_ddi.CreateDevice();
        // Words 2 and 3 of the command record hold the command and its first argument; the tests
        // compare nothing else.
        m_ddi.m_hooks[DDI_CMD_WINDOW_INPUT] = [this](uint32_t, const uint32_t* record) {
            m_commands.push_back({record[2], record[3]});
        };
        m_window = FrameCreate(0, 0, 0, CtlImeCandProc, nullptr, nullptr);
        FrameSetRect(m_window, Vec2{0, 0}, Vec2{600, 40});
    }
    void TearDown() override {
        CtlTest::TearDown();
        GrDeviceEndFrame(m_device);
        IGrFrustumCacheDestroy();
        HandleClose(m_device);
    }
    // Shows `count` candidates "c<n>" of a page.
    void Show(uint32_t vertical, uint32_t total, int32_t selection, uint32_t pageStart, uint32_t pageSize,
              uint32_t current) {
        // The strings are numbered by their place in the whole list and stand one after another,
        // each with its terminator: a page starting at 18 with 7 candidates holds c18 to c24. They
        // are kept in a member, so the pointer in the list stays good after the call.
        m_strings.clear();
        for (uint32_t i = 0; i < current; ++i) {
            m_strings += L"c" + std::to_wstring(pageStart + i);
            m_strings += L'\0';
        }
        // The first label is 1 for each list shown here. The layout pass that follows places the
        // children before a test looks at them.
        CtlImeCandList list = {vertical, total, 1, selection, pageStart, pageSize, current, 0, m_strings.c_str()};
        FrameSendMessage(m_window, CTLIMECAND_MSG_SHOW, &list, nullptr);
        IFrameLayoutPass();
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_window, code); }
    std::wstring PageText() {
        TArray<wchar_t> text;
        CtlTextGetDecodedText(Child(CHILD_PAGE_TEXT), &text);
        return text.Ptr();
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    uint32_t m_window = 0;
    std::wstring m_strings;
    std::vector<ImeCommand> m_commands;
};

TEST_F(CtlImeTest, APageOfTenCandidatesIsLabelledOneToNineAndZero) {
    // Ten entries from label 1 would end at 10, which the window writes as 0. The column width of
    // 16 is the default for a horizontal list.
    Show(0, 25, -1, 0, 10, 10);
    std::vector<int32_t> labels;
    for (uint32_t code = CHILD_CANDIDATE_FIRST; code < CHILD_CANDIDATE_TERM; ++code) {
        CtlTextSelectableNumber number = {};
        FrameSendMessage(Child(code), CTLTEXTSEL_MSG_GET_NUMBER, nullptr, &number);
        labels.push_back(number.number);
        EXPECT_FLOAT_EQ(number.columnWidth, 16);
    }
    EXPECT_EQ(labels, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    TArray<wchar_t> text;
    CtlTextSelectableGetText(Child(CHILD_CANDIDATE_FIRST + 3), &text);
    EXPECT_EQ(std::wstring(text.Ptr()), L"c3");
}

TEST_F(CtlImeTest, ThePageTextCountsPagesOrTheSelectionAndButtonsShowOnlyWithASelection) {
    struct Case {
        int32_t selection;
        uint32_t pageStart;
        uint32_t pageSize;
        uint32_t current;
        const wchar_t* text;
        bool buttons;
    };
    // With 25 candidates, pages of 9 make 3 pages, and a start at 18 is the third. With a
    // selection the text counts candidates instead, so index 20 reads 21/25. A page size of 0
    // reads 1/1, and 13 is cut to 10, which again makes 3 pages.
    const Case cases[] = {
        {-1, 0, 9, 9, L"1/3", false}, {-1, 18, 9, 7, L"3/3", false},  {20, 18, 9, 7, L"21/25", true},
        {-1, 0, 0, 0, L"1/1", false}, {-1, 0, 13, 13, L"1/3", false},
    };
    for (const Case& c : cases) {
        Show(0, 25, c.selection, c.pageStart, c.pageSize, c.current);
        EXPECT_EQ(PageText(), c.text) << c.pageSize;
        EXPECT_EQ(FrameIsShown(Child(CHILD_NEXT_PAGE)), c.buttons) << c.pageSize;
        // The scroll bar belongs to vertical lists, so it stays hidden in all of these cases.
        EXPECT_FALSE(FrameIsShown(Child(CHILD_SCROLL)));
    }
    // A page size above ten shows ten entries.
    EXPECT_TRUE(FrameIsShown(Child(CHILD_CANDIDATE_TERM - 1)));
}

TEST_F(CtlImeTest, ClickingACandidateChoosesItAndClosesTheList) {
    // Selection 18 on a page that starts at 18 highlights the first entry, and a vertical list
    // with a selection shows the scroll bar.
    Show(1, 25, 18, 18, 9, 7);
    EXPECT_TRUE(FrameIsShown(Child(CHILD_SCROLL)));
    EXPECT_TRUE(CtlTextSelectableIsSelected(Child(CHILD_CANDIDATE_FIRST)));
    FrameMsgMouse mouse = {0, 0, 1, 1, 1, 1, 0};
    // The press alone counts as the click. The third entry of a page starting at 18 is candidate
    // 20, so command 3 carries 20, and command 2 then closes the list.
    IFrameSend(IFrameGet(Child(CHILD_CANDIDATE_FIRST + 2)), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    EXPECT_EQ(m_commands, (std::vector<ImeCommand>{{3, 20}, {2, 0}}));
}

TEST_F(CtlImeTest, AVerticalReadingIsAtLeastFourLinesHighAndKeepsTwentyStrings) {
    uint32_t reading = FrameCreate(0, 0, 0, CtlImeReadingProc, nullptr, nullptr);
    // Both records point at the same 25 strings; the count in each says how many are meant.
    std::wstring strings;
    for (int i = 0; i < 25; ++i)
        strings += std::wstring(L"r") + std::to_wstring(i) + L'\0';
    CtlImeReading two = {0, 2, 0, 0, strings.c_str()};
    FrameSendMessage(reading, CTLIMEREADING_MSG_SHOW, &two, nullptr);
    Vec2 size = {0, 0};
    FrameMeasure(&size, reading, Vec2{0, 0});
    // Two texts, two empty lines and 6, with the window's borders of 2 above and below.
    EXPECT_FLOAT_EQ(size.y, 16 + 16 + 2 * 16 + 6 + 4);
    // In a row only the first 20 of the 25 strings count, r0 to r19, with 19 gaps of 3 between
    // them and 6 more for the window. The widths are summed as floats, hence the tolerance.
    CtlImeReading many = {1, 25, 0, 0, strings.c_str()};
    FrameSendMessage(reading, CTLIMEREADING_MSG_SHOW, &many, nullptr);
    FrameMeasure(&size, reading, Vec2{0, 0});
    float width = 0;
    for (int i = 0; i < 20; ++i)
        width += FrameTestTextWidth(L"r" + std::to_wstring(i));
    EXPECT_NEAR(size.x, width + 3 * 19 + 6, 0.01f);
}

// The records come from the input method: counts, sizes and labels are mutated, the strings stay
// within their payload, and each accepted page is laid out and drawn.
TEST_F(CtlImeTest, FuzzBothWindowsOverMutatedRecords) {
    uint32_t reading = FrameCreate(0, 0, 0, CtlImeReadingProc, nullptr, nullptr);
    FrameSetRect(reading, Vec2{0, 100}, Vec2{300, 200});
    std::string sample(sizeof(uint32_t) * 8, '\0');
    // The starting record is an ordinary one: horizontal, 25 candidates, labels from 1, candidate
    // 3 selected, a full page of 10 from the start. The last word is not used.
    const uint32_t words[8] = {0, 25, 1, 3, 0, 10, 10, 0};
    std::memcpy(sample.data(), words, sizeof(words));
    // Ten strings of one payload, 256 characters each at most.
    std::vector<wchar_t> payload(10 * 256, 0);
    // Each string takes three characters, "ax", "bx" and so on, with the zero already in the
    // buffer as its terminator. The zeros behind the tenth read as empty strings.
    for (uint32_t i = 0; i < 10; ++i)
        payload[i * 3] = L'a' + wchar_t(i), payload[i * 3 + 1] = L'x';
    TestFuzz({sample}, 0x1E3A, 12, [&](const uint8_t* data, size_t bytes) {
        // A mutated input shorter than the record leaves its missing fields zero, and a longer one
        // is cut.
        uint32_t fields[8] = {};
        std::memcpy(fields, data, bytes < sizeof(fields) ? bytes : sizeof(fields));
        // The same words feed both windows: the candidate list gets the direction cut to one bit,
        // while the reading record takes the whole word as its mode. The string pointer is not
        // mutated, only the numbers around it.
        CtlImeCandList list = {fields[0] & 1, fields[1], fields[2], int32_t(fields[3]), fields[4],
                               fields[5],     fields[6], 0,         payload.data()};
        FrameSendMessage(m_window, CTLIMECAND_MSG_SHOW, &list, nullptr);
        CtlImeReading record = {fields[0], fields[1], fields[3], 0, payload.data()};
        FrameSendMessage(reading, CTLIMEREADING_MSG_SHOW, &record, nullptr);
        // Layout, content and the end of the frame run for each input, so odd sizes also reach the
        // measuring and drawing code and not just the message handlers.
        IFrameLayoutPass();
        IFrameContentPass(0.016f);
        GrDeviceEndFrame(m_device);
    });
}

}  // namespace
