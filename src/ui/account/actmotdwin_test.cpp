/*
 * Opens the message-of-the-day window on a profile written by the test and reads back the list it
 * builds. The fixture fixes the clock, language and profile before a window exists, because the
 * window reads them while it is being created. Each test sets the territory, opens the window or
 * reports an event to it, and then compares the headers found in the list or drives an entry with
 * the mouse. Clock, territory, language and archive file are shared by the whole process, so
 * TearDown puts the clock and territory back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/account/actmotd.h"

namespace {

// The server's profile as archive file 10: UTF-16 with its mark.
void PutMotdProfile(const std::wstring& text) {
    std::wstring marked = L"\xFEFF" + text;
    std::string bytes;
    for (wchar_t c : marked) {
        // Each character is written low byte first, so the mark 0xFEFF becomes the bytes FF FE and
        // the file reads as little-endian UTF-16.
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    // The id has to equal PROFILE_FILE of the window's code, or the window would not find this
    // profile.
    HFile file = FileOpenArchiveId(nullptr, 10, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
    HandleClose(file);
}

// Mid-June 2026: no seasonal notice runs.
int64_t MotdQuietDay() {
    // This is 20620 whole days of 86400 seconds, so the time is midnight UTC.
    return 1781568000;
}

std::wstring Coded(uint32_t frame) {
    TArray<wchar_t> coded;
    FrameSendMessage(frame, CTLTEXTML_MSG_GET_CODED_TEXT, nullptr, &coded);
    // Going through c_str() ends the string at its first null, so a terminator counted in the
    // array does not spoil the comparison.
    return std::wstring(coded.Ptr(), coded.Count()).c_str();
}

std::wstring StringText(const wchar_t* string) {
    // Wraps a plain string the way a profile header is coded, so headers are compared in coded
    // form and no text has to be decoded.
    return TextEncodeArgs(8, TEXT_PARAM_STR1, string, TEXT_PARAM_END);
}

class ActMotdWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActMotdTestSetClock(MotdQuietDay);
        TextSetLanguage(LANGUAGE_ENGLISH);
        // The sections cover a match on all names, a match on one of several, a language that does
        // not exist and a section without conditions. ChatFilter and Unknown are in no expected
        // list.
        PutMotdProfile(
            L"[ChatFilter]\r\nheader=filter\r\n"
            L"[EnglishEurope]\r\nexact=LangEnglish LocEurope\r\nheader=europe\r\ntext=europe text\r\n"
            L"[KoreaOrJapan]\r\npartial=\"LocKorea\" LocJPN\r\nheader=east\r\n"
            L"[Unknown]\r\nexact=LangKlingon\r\nheader=unknown\r\n"
            L"[Everywhere]\r\nheader=all\r\n");
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    }
    void TearDown() override {
        // The window is a child of the parent and goes with it, before the territory and clock it
        // reads are reset.
        FrameDestroy(m_parent);
        GcSetTerritory(-1);
        ActMotdTestSetClock(nullptr);
    }
    uint32_t Open() { return m_window = FrameCreate(m_parent, 0, 4, ActMotdProc, nullptr, L"Motd"); }
    // The headers of the profile's entries, in list order, each marked "+" when expanded.
    std::vector<std::wstring> Headers() {
        std::vector<std::wstring> headers;
        // Child 1 is the list view. It has no page until a territory is known, and then the result
        // is empty.
        uint32_t list = CtlViewGetPageFrame(FrameGetChild(m_window, 1));
        uint32_t item = 0, code = 0;
        if (list)
            CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
        while (item) {
            std::wstring header = Coded(FrameGetChild(item, ACT_MOTD_ENTRY_CHILD_HEADER));
            // Seasonal and weekly entries have other headers and are passed over. The names
            // "filter" and "unknown" are looked for so that a section listed by mistake makes the
            // comparison fail.
            for (const wchar_t* name : {L"europe", L"east", L"all", L"filter", L"unknown"}) {
                if (header == StringText(name)) {
                    bool expanded = FrameIsShown(FrameGetChild(item, ACT_MOTD_ENTRY_CHILD_BODY));
                    headers.push_back(std::wstring(name) + (expanded ? L"+" : L""));
                }
            }
            // The walk goes on from the code of the current item and ends when no further item is
            // returned.
            CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code);
        }
        return headers;
    }
    void Report(uint32_t code) {
        FrameMsgApp app = {0, code, 0, nullptr};
        // Sends the event straight to the window, so no server connection is needed.
        IFrameSend(IFrameGet(m_window), FRAME_MSG_APP, &app, nullptr);
    }
    uint32_t m_parent = 0;
    uint32_t m_window = 0;
};

// Nothing before the login server reports a territory; then the sections for the territory and
// language, the first expanded; a new territory reported rebuilds the list.
TEST_F(ActMotdWindowTest, TheSectionsFollowTheReportedTerritory) {
    GcSetTerritory(-1);
    Open();
    // With territory -1 the window stops before it makes a list page.
    EXPECT_TRUE(Headers().empty());
    GcSetTerritory(2);
    Report(GC_EVENT_LOGIN_VALUE);
    EXPECT_EQ(Headers(), (std::vector<std::wstring>{L"europe+", L"all"}));
    GcSetTerritory(4);
    Report(GC_EVENT_PROFILE_CHANGED);
    // The list is built anew, so its own first entry is the expanded one and nothing of the
    // European list remains.
    EXPECT_EQ(Headers(), (std::vector<std::wstring>{L"east+", L"all"}));
}

TEST_F(ActMotdWindowTest, TheHeaderTogglesItsText) {
    GcSetTerritory(1);
    Open();
    ASSERT_EQ(Headers(), (std::vector<std::wstring>{L"east+", L"all"}));
    uint32_t list = CtlViewGetPageFrame(FrameGetChild(m_window, 1));
    uint32_t first = 0, code = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &first, &code);
    // Presses as the toolkit reports them.
    FrameMsgMouse press = {0, 0, 1, 1, 1, 1, 0};
    // The first entry starts open, so this press on the header closes it and the "+" goes. The
    // second press, on the expand button, opens it again, which shows that both drive the same
    // state.
    IFrameNotify(IFrameGet(FrameGetChild(first, ACT_MOTD_ENTRY_CHILD_HEADER)), FRAME_NOTIFY_MOUSE_DOWN,
                 reinterpret_cast<uintptr_t>(&press), 0);
    EXPECT_EQ(Headers(), (std::vector<std::wstring>{L"east", L"all"}));
    IFrameNotify(IFrameGet(FrameGetChild(first, ACT_MOTD_ENTRY_CHILD_EXPAND)), FRAME_NOTIFY_MOUSE_DOWN,
                 reinterpret_cast<uintptr_t>(&press), 0);
    EXPECT_EQ(Headers(), (std::vector<std::wstring>{L"east+", L"all"}));
}

// The expand button and the header open and close their entry: the hand shows over them, the
// ordinary cursor over the text they open.
TEST_F(ActMotdWindowTest, TheButtonAndTheHeaderShowTheHand) {
    GcSetTerritory(1);
    // The parent covers the whole root, so the window placed inside it lies where the mouse can
    // reach it.
    FrameSetRect(m_parent, Vec2{0, 0}, FrameGetRootSize());
    Open();
    FrameSetRect(m_window, Vec2{100, 100}, Vec2{400, 400});
    IFrameLayoutPass();
    uint32_t list = CtlViewGetPageFrame(FrameGetChild(m_window, 1));
    uint32_t first = 0, code = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &first, &code);
    ASSERT_TRUE(first);
    const struct {
        uint32_t child;
        bool hand;
    } cases[] = {
        {ACT_MOTD_ENTRY_CHILD_EXPAND, true}, {ACT_MOTD_ENTRY_CHILD_HEADER, true}, {ACT_MOTD_ENTRY_CHILD_BODY, false}};
    // The window fades in from nothing, and what cannot be seen cannot be pointed at; without
    // fonts the texts measure nothing, so they are given room beside the button.
    IFrameContentPass(1.0f);
    // The header takes x from 40 to 140 and the body from 160 to 260, so the centre of one never
    // lies in the other.
    FrameSetRect(FrameGetChild(first, ACT_MOTD_ENTRY_CHILD_HEADER), Vec2{40, 5}, Vec2{100, 20});
    FrameSetRect(FrameGetChild(first, ACT_MOTD_ENTRY_CHILD_BODY), Vec2{160, 5}, Vec2{100, 20});
    // The window rectangles read below are brought up to date by this second pass.
    IFrameLayoutPass();
    Vec2 root = FrameGetRootSize();
    for (const auto& c : cases) {
        uint32_t child = FrameGetChild(first, c.child);
        MathRect rect = IFrameGet(child)->rect.window;
        // The event takes its position as a fraction of the root's size, so the centre of the
        // child is divided by that size.
        EventMouse event = {5, 0, (rect.x1 + rect.x2) / 2 / root.x, (rect.y1 + rect.y2) / 2 / root.y, 0, 0};
        EventHdr hdr = {EVENT_MODE_SOURCE, EVENT_MOUSE_MOVE, sizeof(event), nullptr, nullptr};
        IFrameOnMouseMove(&hdr, &event);
        // The cursor is read only after the frame step that follows the move.
        IFrameMouseFrameStep();
        uint32_t shownFor = 0;
        EXPECT_EQ(FrameGetShownCursor(&shownFor) == FRAME_CURSORS, c.hand) << c.child;
        // Without this check the body would also pass if the pointer had hit some other frame with
        // an ordinary cursor.
        EXPECT_EQ(shownFor, child) << c.child;
    }
}

}  // namespace
