/*
 * Drives a crash dialog from outside the process that shows it. A test starts a child that fails
 * on purpose, polls the top-level windows until the child's dialog turns up, works its controls
 * with posted messages or real mouse clicks, and then compares what the child left behind. The
 * mail goes to a port on the local machine whose number is passed on the child's command line, so
 * a mail peer has to run before the child starts. The dialog has to be answered before
 * CrashCollect, which waits for the child to end.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/os/win32/exe/errdump/errdump_test.h"
#include "testkit/linux.h"

namespace {

// At one look every 50 ms this allows 600 looks. Only the sleeps are counted, so the real wait can
// be somewhat longer.
const uint32_t DIALOG_WAIT_MS = 30000;
const uint32_t CHILD_END_MS = 30000;
// These ids must agree with the child's dialog, because the tests reach its controls by number
// alone.
const int ID_SEND = 1;
const int ID_DONT_SEND = 2;
const int ID_DETAILS_BOX = 1003;
const int ID_NOTES = 1004;
const int ID_INCLUDE_EMAIL = 1005;
const int ID_DETAILS = 1006;
// The system gives the text of a message box this id, which is how its window is told from the
// crash dialog.
const int ID_MESSAGE_BOX_TEXT = 0xFFFF;

// Carries one EnumWindows pass: the caller fills in `process` and `childId`, and `found` stays
// null when no window matches.
struct WindowSearch {
    DWORD process;
    int childId;  // a control the wanted window has
    HWND found;
};

// Called by EnumWindows for one top-level window after another. TRUE asks for the next window and
// FALSE ends the pass at the first match, so EnumWindows itself then answers FALSE; WaitForDialog
// therefore looks at `found` and not at that result.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[32];
    GetClassNameA(window, className, sizeof(className));
    // "#32770" is the system's class for dialogs and message boxes alike, so the control id has to
    // tell them apart. The visibility test keeps a dialog that is still being set up from being
    // taken too early.
    if (process != search->process || std::string(className) != "#32770" || !IsWindowVisible(window) ||
        !GetDlgItem(window, search->childId))
        return TRUE;
    search->found = window;
    return FALSE;
}

// The child's top-level dialog that has the control `childId`: the crash dialog has the notes box,
// a message box its text.
HWND WaitForDialog(const TestChild& child, int childId) {
    // The child opens its windows in its own time, so each round starts a fresh search with
    // `found` null. The caller gets null once the time is up.
    for (uint32_t waited = 0; waited < DIALOG_WAIT_MS; waited += 50) {
        WindowSearch search = {child.id, childId, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        Sleep(50);
    }
    return nullptr;
}

// Holds 511 characters and the terminator; longer text is cut. The zeroed buffer makes a failed
// call give an empty string.
std::string WindowText(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// Sends the dialog what a click on the button would: the id in the low word, BN_CLICKED in the
// high word and the button's handle. Posting returns at once, so the test stays free to answer a
// message box that the press brings up.
void Press(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

// Waits for the message box, answers its text and closes it.
std::string AcknowledgeMessageBox(const TestChild& child) {
    HWND box = WaitForDialog(child, ID_MESSAGE_BOX_TEXT);
    if (!box)
        return "(no message box)";
    // Both texts are read before IDOK is posted, since the box and its controls may be gone right
    // after.
    std::string text = WindowText(GetDlgItem(box, ID_MESSAGE_BOX_TEXT));
    std::string caption = WindowText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return caption + ": " + text;
}

// Checks before it sleeps, so a condition that already holds costs no wait.
bool WaitUntil(bool (*condition)(HWND), HWND window) {
    for (uint32_t waited = 0; waited < DIALOG_WAIT_MS; waited += 50) {
        if (condition(window))
            return true;
        Sleep(50);
    }
    return false;
}

bool DetailsShown(HWND dialog) {
    return IsWindowVisible(GetDlgItem(dialog, ID_DETAILS_BOX));
}

// rfind with position 0 can match only at the very start, which makes this a prefix test. The send
// button itself carries the countdown as its label.
bool CountdownShown(HWND dialog) {
    return WindowText(GetDlgItem(dialog, ID_SEND)).rfind("Cancel send:", 0) == 0;
}

// The centre of control `id` of `dialog` on the screen.
POINT ControlCentre(HWND dialog, int id) {
    // GetWindowRect gives screen coordinates: edges at 100 and 180 give 140. XClickUntil hands
    // these numbers to the X server, so both must count from the same origin.
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Clicks the screen at `point` through the X server, as a player's mouse would, until `done`
// (another program's window may lie over the point for a moment).
bool XClickUntil(POINT point, bool (*done)(HWND), HWND window) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        LinuxResult click = LinuxRun(
            {"xdotool"}, "xdotool mousemove " + std::to_string(point.x) + " " + std::to_string(point.y) + " click 1");
        // EXPECT and not ASSERT, because ASSERT macros return without a value and this function
        // answers a bool.
        EXPECT_EQ(click.exitCode, 0) << click.err;
        // Gives a click about half a second to take effect before the next one, which could
        // otherwise hit whatever has appeared at that point meanwhile.
        for (int wait = 0; wait < 10; ++wait) {
            if (done(window))
                return true;
            Sleep(50);
        }
    }
    return false;
}

bool Gone(HWND window) {
    return !IsWindow(window);
}

}  // namespace

TEST(ErrDialogTest, SendMailsTheReportWithNotesAndThePlayersAddress) {
    TestPeer peer = MailPeerStart("--front --seconds 90");
    ASSERT_NE(peer.port, 0u);
    std::wstring folder = CrashFolder();
    TestChild child;
    ASSERT_TRUE(CrashStart(&child, folder,
                           L"assert logs=1 section=1 server=127.0.0.1:" + std::to_wstring(peer.port) +
                               L" recipients=first@test.example;second@test.example noreply=noreply@test.example"
                               L" helo=test.example sender=player@test.example",
                           true));
    HWND dialog = WaitForDialog(child, ID_NOTES);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(dialog), "Kv.exe");
    EXPECT_EQ(IsDlgButtonChecked(dialog, ID_INCLUDE_EMAIL), BST_CHECKED);
    // SMTP ends a message with a lone period and doubles a period that begins a line, so this note
    // shows whether the text arrives with its single period.
    SetDlgItemTextA(dialog, ID_NOTES, "It crashed.\r\n.A note line with a period");
    Press(dialog, ID_SEND);
    EXPECT_EQ(AcknowledgeMessageBox(child), "Kv.exe: Your error log has been sent to Tulvanic. Your help is appreciated!");
    CrashResult run = CrashCollect(&child, folder, CHILD_END_MS);
    EXPECT_EQ(run.exitCode, 1u);

    EXPECT_EQ(peer.File(L"mark", MAIL_PEER_WAIT_MS), "08");
    EXPECT_EQ(peer.File(L"envelope-1.txt", MAIL_PEER_WAIT_MS),
              "helo=test.example\nfrom=noreply@test.example\nrcpt=first@test.example\nrcpt=second@test.example\n");
    std::string message = peer.File(L"message-1.eml", MAIL_PEER_WAIT_MS);
    std::smatch line;
    // The line number is taken from the log, so edits to the crashing source do not break the
    // expected subject.
    ASSERT_TRUE(std::regex_search(run.log, line, std::regex("tools/crashtest/crashtest\\.cpp\\(([0-9]+)\\)")));
    // The whole report as the log file has it, its lines that begin with a period included.
    EXPECT_EQ(message, "From: noreply@test.example <noreply@test.example>\r\nTo: first@test.example;second@test.example\r\n"
                       "Subject: Error:Assertion Kv.exe (crashtest.cpp:" + line[1].str() + ") (notes)\r\n"
                       "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n" + run.log +
                       "\r\n*--> Email from <--*\r\nplayer@test.example\r\n\r\n"
                       "User notes:\r\nIt crashed.\r\n.A note line with a period\r\n\r\n");
    EXPECT_NE(message.find("\r\n.a report line that starts with a period\r\n..and one with two\r\n"), std::string::npos);
    EXPECT_TRUE(peer.File(L"message-2.eml", 0).empty()) << "one message only";
}

// Once memory has run out the report takes nothing more from the heap: it is written, the dialog
// mails it (notes beyond the box's limit included), the dump follows and the process ends, though
// another of its threads lives on.
TEST(ErrDialogTest, OutOfMemoryReportIsWrittenMailedAndDumpedAndEndsTheProcess) {
    TestPeer peer = MailPeerStart("--front --seconds 90");
    ASSERT_NE(peer.port, 0u);
    std::wstring folder = CrashFolder();
    TestChild child;
    ASSERT_TRUE(CrashStart(&child, folder, L"memory logs=1 server=127.0.0.1:" + std::to_wstring(peer.port), true));
    HWND dialog = WaitForDialog(child, ID_NOTES);
    ASSERT_NE(dialog, nullptr);
    // Setting the text from code bypasses an edit box's typing limit, so all 600 characters go in.
    SetDlgItemTextA(dialog, ID_NOTES, std::string(600, 'n').c_str());
    Press(dialog, ID_SEND);
    EXPECT_EQ(AcknowledgeMessageBox(child), "Kv.exe: Your error log has been sent to Tulvanic. Your help is appreciated!");
    CrashResult run = CrashCollect(&child, folder, CHILD_END_MS);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.log.rfind("*--> Crash <--*\r\nAssertion: Out of memory\r\np:\\code\\game\\loader.cpp(321)\r\n", 0), 0u)
        << run.log.substr(0, 300);
    EXPECT_EQ(CrashSection(run.log, "Error Logs"),
              "*--> Error Logs <--*\r\n(1) first message\r\n(2) bare feed and crlf\r\npair\r\n"
              "(1) .starts with a period\r\n(1) second\r\n(1) third\r\n(1) fourth\r\n(1) first message\r\n");
    EXPECT_EQ(run.dump.substr(0, 4), "MDMP");
    std::string message = peer.File(L"message-1.eml", MAIL_PEER_WAIT_MS);
    // The line break straight after the 511th character shows where the notes were cut.
    EXPECT_NE(message.find("\r\nUser notes:\r\n" + std::string(511, 'n') + "\r\n"), std::string::npos) << message;
}

TEST(ErrDialogTest, FailedSendShowsTheFailureAndLeavesOnlyDontSend) {
    std::wstring folder = CrashFolder();
    TestChild child;
    ASSERT_TRUE(CrashStart(&child, folder, L"read server=127.0.0.1:" + std::to_wstring(ClosedPort()), true));
    HWND dialog = WaitForDialog(child, ID_NOTES);
    ASSERT_NE(dialog, nullptr);
    Press(dialog, ID_SEND);
    EXPECT_EQ(AcknowledgeMessageBox(child), "Kv.exe: An error prevented your email from being sent to Tulvanic!");
    // One attempt only: the dialog stays with its send button disabled.
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, ID_SEND)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, ID_INCLUDE_EMAIL)));
    // The dialog is still open after the failure, and the child ends only once it is closed.
    Press(dialog, ID_DONT_SEND);
    CrashResult run = CrashCollect(&child, folder, CHILD_END_MS);
    EXPECT_EQ(run.exitCode, 0xC0000005u);
    EXPECT_EQ(run.dump.substr(0, 4), "MDMP");
}

TEST(ErrDialogTest, SecondPressOfSendCancelsTheMailAndEndsTheDialog) {
    SilentServer silent;
    std::wstring folder = CrashFolder();
    TestChild child;
    ASSERT_TRUE(CrashStart(&child, folder, L"assert server=127.0.0.1:" + std::to_wstring(silent.Port()), true));
    HWND dialog = WaitForDialog(child, ID_NOTES);
    ASSERT_NE(dialog, nullptr);
    Press(dialog, ID_SEND);
    // Until the label changes, a second press could still count as the first kind; the countdown
    // shows that the button now cancels.
    ASSERT_TRUE(WaitUntil(CountdownShown, dialog));
    // A second may pass between the change of label and this look, hence 59 as well as 60.
    EXPECT_TRUE(std::regex_match(WindowText(GetDlgItem(dialog, ID_SEND)), std::regex("Cancel send:(59|60)")));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, ID_DONT_SEND)));
    Press(dialog, ID_SEND);
    CrashResult run = CrashCollect(&child, folder, CHILD_END_MS);
    EXPECT_EQ(run.exitCode, 1u);
    // The mail thread ended by itself, before the dump: cut off, it could have left a lock held.
    EXPECT_EQ(run.out, "thread ended before the dump\n");
    EXPECT_EQ(run.dump.substr(0, 4), "MDMP");
}

TEST(ErrDialogTest, TopmostGameWindowIsHiddenAndOwnsTheDialog) {
    std::wstring folder = CrashFolder();
    TestChild child;
    ASSERT_TRUE(CrashStart(&child, folder, L"assert game=topmost", true));
    HWND dialog = WaitForDialog(child, ID_NOTES);
    ASSERT_NE(dialog, nullptr);
    // FindWindowA also finds hidden windows, which is needed here, and searches by class over all
    // processes.
    HWND game = FindWindowA("Tulvanic_Dx_Window_Class", nullptr);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), game);
    EXPECT_FALSE(IsWindowVisible(game));
    Press(dialog, ID_DONT_SEND);
    EXPECT_EQ(CrashCollect(&child, folder, CHILD_END_MS).exitCode, 1u);
}

// Driven with the X server's mouse and seen in a screenshot of the display.
TEST(ErrDialogTest, DialogCanBeClickedOnTheScreenAndShowsTheReport) {
    std::wstring folder = CrashFolder();
    TestChild child;
    ASSERT_TRUE(CrashStart(&child, folder, L"assert", true));
    HWND dialog = WaitForDialog(child, ID_NOTES);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(XClickUntil(ControlCentre(dialog, ID_DETAILS), DetailsShown, dialog));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, ID_DETAILS)));

    RECT details;
    // The box becomes a crop of width x height + left + top: edges 100, 200, 500 and 400 give
    // "400x200+100+200".
    GetWindowRect(GetDlgItem(dialog, ID_DETAILS_BOX), &details);
    LinuxResult screen = LinuxRun(
        {"imagemagick"}, "import -window root " + LinuxQuote(LinuxPathOf(folder + L"screen.png")) + " && convert " +
                             LinuxQuote(LinuxPathOf(folder + L"screen.png")) + " -crop " +
                             std::to_string(details.right - details.left) + "x" +
                             std::to_string(details.bottom - details.top) + "+" + std::to_string(details.left) + "+" +
                             std::to_string(details.top) + " -format '%[fx:mean] %[fx:minima]' info:");
    ASSERT_EQ(screen.exitCode, 0) << screen.err;
    // A light box with dark text in it: the report is on the screen.
    double mean = 0;
    double darkest = 1;
    ASSERT_EQ(std::sscanf(screen.out.c_str(), "%lf %lf", &mean, &darkest), 2) << screen.out;
    // On a scale from 0 for black to 1 for white, a dark area fails the first check and an empty
    // light box the second.
    EXPECT_GT(mean, 0.6);
    EXPECT_LT(darkest, 0.2);

    EXPECT_TRUE(XClickUntil(ControlCentre(dialog, ID_DONT_SEND), Gone, dialog));
    EXPECT_EQ(CrashCollect(&child, folder, CHILD_END_MS).exitCode, 1u);
}
