// The friends window's requests as the login server reads them: a child program signs in through
// the login-client stand-in to the loopback login server (tools/peers/loginpeer.py), opens the
// window on a frame root of its own and does what a player does there; the server logs each
// request by its own field lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/rtl/file.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/event/event_test.h"
#include "engine/gr/grdevice.h"
#include "engine/net/cli/portal.h"
#include "engine/net/gamelib/gcrequest.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/peer.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/dialog/gmfriends_test.h"

namespace {

const float FRIENDS_WIRE_SECONDS = 40.0f;

// The friend requests (by name 26, rename 27, by GUID 12, own status 14) as the server read them,
// "id [fields]|", the serial of the answered ones left out.
const char* const FRIENDS_WIRE_SCRIPT =
    "import json, sys\n"
    "for line in open(sys.argv[1]):\n"
    "    e = json.loads(line)\n"
    "    m = e.get('msg')\n"
    "    if m in (12, 26, 27):\n"
    "        print('%d %s|' % (m, e['values'][1:]), end='')\n"
    "    elif m == 14:\n"
    "        print('%d %s|' % (m, e['values']), end='')\n";

// The people the window lists before the player acts: an offline friend and an ignored person,
// with GUIDs of their own.
const uint8_t FRIEND_SEED = 0x10;
const uint8_t IGNORED_SEED = 0x30;
// The status list's position of status 2.
const uint32_t STATUS_POSITION_2 = 2;
// The entry actions: ignore, remove (from the ignore list), rename.
const uint32_t ACTION_IGNORE = 3;
const uint32_t ACTION_REMOVE = 4;
const uint32_t ACTION_RENAME = 5;

struct FriendsWireRun {
    TestPeer peer;
    std::wstring folder;  // the program's scratch folder, kept while the portal names it
    HGrDevice device;     // the one the window's controls draw their art on
};

FriendsWireRun* s_wireRun = nullptr;

void FriendsWireOnTimeout(const EventHdr*, const void*);

void FriendsWireFinish(const std::string& trace) {
    EventKillTimer(FriendsWireOnTimeout, 0);
    GcApiShutdown();
    for (size_t start = 0, end; (end = trace.find('|', start)) != std::string::npos; start = end + 1)
        TestTraceAdd("%s|", trace.substr(start, end - start).c_str());
    EventContextQuit();
}

void FriendsWireOnTimeout(const EventHdr*, const void*) {
    FriendsWireFinish("timeout|");
}

// Names typed into the add boxes, the own status chosen, the friend renamed and then ignored, the
// ignored person removed.
void FriendsWirePlay() {
    DlgRunOnOwnRoot(L"friendswire.dat", [] {
        FriendsTestReport(L"Kest", 1, FRIEND_SEED);
        FriendsTestReport(L"Vell", 2, IGNORED_SEED);
        const uint32_t window = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmFriendsProc, nullptr, L"Friends");
        ASSERT_NE(FrameGetChild(window, GM_FRIENDS_CHILD_LIST), 0u) << "signed in, the list shows";
        FriendsTestEnter(FriendsTestGroupItem(window, GM_FRIENDS_GROUP_ONLINE, GM_FRIENDS_GROUP_ITEM_ADD_FRIEND),
                         L"ann vale");
        FriendsTestEnter(FriendsTestGroupItem(window, GM_FRIENDS_GROUP_IGNORED, GM_FRIENDS_GROUP_ITEM_ADD_IGNORED),
                         L"bryn holt");
        const uint32_t status = CtlFrameListGetItemFrameId(FriendsTestPage(window), GM_FRIENDS_ITEM_STATUS);
        FrameNotify(FrameGetChild(status, GM_FRIENDS_STATUS_CHILD_LIST), CTL_DROPLIST_NOTIFY_SELECTED,
                    STATUS_POSITION_2, nullptr);

        const uint32_t kest = FriendCliFindByName(L"Kest")->id;
        FriendsTestChoose(FriendsTestEntry(window, GM_FRIENDS_GROUP_OFFLINE, kest), ACTION_RENAME);
        const uint32_t rename =
            FrameGetChild(FriendsTestGroup(window, GM_FRIENDS_GROUP_OFFLINE), GM_FRIENDS_GROUP_CHILD_RENAME);
        ASSERT_NE(rename, 0u);
        const uint32_t edit = FrameGetChild(rename, GM_FRIEND_RENAME_CHILD_NEW_NAME);
        CtlEditSetText(edit, L"Kestrel");
        FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
        CtlBtnPress(FrameGetChild(rename, GM_FRIEND_RENAME_CHILD_OK));
        FriendsTestChoose(FriendsTestEntry(window, GM_FRIENDS_GROUP_OFFLINE, kest), ACTION_IGNORE);

        const uint32_t vell = FriendCliFindByName(L"Vell")->id;
        FriendsTestChoose(FriendsTestEntry(window, GM_FRIENDS_GROUP_IGNORED, vell), ACTION_REMOVE);
        FrameDestroy(window);
    });
}

void FriendsWireOnApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    if (head.code == GC_EVENT_LOGIN) {
        s_wireRun->device = GrDeviceCreate(0, 0, nullptr);
        FriendCliStartup();
        FriendsWirePlay();
        // An answered request after the window's: the server has read everything once it answers.
        GcRequestValidation();
    } else if (head.code == GC_EVENT_VALIDATION) {
        const std::string path = LinuxPathOf(s_wireRun->peer.folder + L"events");
        const std::string requests =
            LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(FRIENDS_WIRE_SCRIPT) + " " + LinuxQuote(path))
                .out;
        FriendCliShutdown();
        FriendsWireFinish(requests);
        // Closed once the run has ended: closing a device ends the event loop.
        HandleClose(s_wireRun->device);
    }
}

void FriendsWireOnFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

void FriendsWireOnStart(const EventHdr*, const void*) {
    PortalTestSetFolder(s_wireRun->folder.c_str());
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(s_wireRun->peer.port)).c_str());
    EXPECT_TRUE(GcApiInitialize(0));
    EventRegisterHandler(EVENT_APP, FriendsWireOnApp, 0);
    EventRegisterHandler(EVENT_FRAME, FriendsWireOnFrame, 0);
    EventSetTimer(FRIENDS_WIRE_SECONDS, FriendsWireOnTimeout, 0);
    GcLogin(L"player@example.com", L"secret", L"Kest Ravel");
}

// Starts the login peer, makes the archive that holds the stand-in library and runs the program.
[[noreturn]] void FriendsWireRunProgram() {
    static FriendsWireRun s_run;
    s_wireRun = &s_run;
    s_run.folder = TestScratchFolder();
    uint32_t error = 0;
    HArchive archive = ArchiveOpen((s_run.folder + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr);
    std::string library = TestReadFile(TestProgramFolder() + L"standin\\" KV_STANDIN_LOGINCLIENT);
    HFile file = FileOpenArchiveId(archive, PORTAL_ARCHIVE_FILE_ID, 0, FILE_OPEN_WRITE, nullptr);
    FileWrite(file, library.data(), uint32_t(library.size()));
    HandleClose(file);
    ArchiveSetDefault(archive);
    s_run.peer =
        TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py", "--seconds 60");
    TestRunProgram(FriendsWireOnStart);
}

}  // namespace

// Each of the player's acts in the window sends its one request: the typed names as additions to
// the friend and the ignore list, the status chosen, the rename and the ignore of the friend and
// the removal of the ignored person by their GUIDs.
TEST(GmFriendsWireTest, ThePlayersActsReachTheLoginServer) {
    const auto guid = [](uint8_t seed) {
        std::string hex;
        for (uint32_t i = 0; i < FRIEND_GUID_BYTES; ++i) {
            char byte[3];
            snprintf(byte, sizeof(byte), "%02x", uint8_t(seed + i));
            hex += byte;
        }
        return "'" + hex + "'";
    };
    // An addition waits for the answer to the one before; the status goes at once.
    const std::string requests = "26 [1, 'Ann Vale', 'Ann Vale']|14 [2]|26 [2, 'Bryn Holt', 'Bryn Holt']|27 [" +
                                 guid(FRIEND_SEED) + ", 'Kestrel']|12 [2, " + guid(FRIEND_SEED) + "]|12 [0, " +
                                 guid(IGNORED_SEED) + "]|";
    EXPECT_EXIT(FriendsWireRunProgram(), ::testing::ExitedWithCode(0), TestLiteralPattern("trace: " + requests + "\n"));
}
