// The friend requests as the login server reads them: a child program logs in through the
// login-client stand-in to the loopback login server (tools/peers/loginpeer.py), which reads each
// request by its own field lists and answers the friend requests as accepted; the table then
// follows the answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/rtl/file.h"
#include "client/friend/friendcli.h"
#include "engine/event/event_test.h"
#include "engine/net/cli/portal.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/peer.h"

namespace {

const float FRIEND_LOGIN_SECONDS = 40.0f;

// The login requests the friend client makes (by name, by GUID, rename, own status) as the server
// read them: "id [fields]|", the serial of the answered ones left out.
const char* const FRIEND_REQUESTS_SCRIPT =
    "import json, sys\n"
    "for line in open(sys.argv[1]):\n"
    "    e = json.loads(line)\n"
    "    m = e.get('msg')\n"
    "    if m in (12, 26, 27):\n"
    "        print('%d %s|' % (m, e['values'][1:]), end='')\n"
    "    elif m == 14:\n"
    "        print('%d %s|' % (m, e['values']), end='')\n";

struct FriendLoginRun {
    TestPeer peer;
    std::wstring folder;   // the program's scratch folder, kept while the portal names it
    uint32_t answers = 0;  // friend answers seen
    uint32_t step = 0;     // the requests made so far, step by step
};

FriendLoginRun* s_friendRun = nullptr;

void FriendOnTimeout(const EventHdr*, const void*);

void FriendFinish(const std::string& trace) {
    EventKillTimer(FriendOnTimeout, 0);
    GcApiShutdown();
    for (size_t start = 0, end; (end = trace.find('|', start)) != std::string::npos; start = end + 1)
        TestTraceAdd("%s|", trace.substr(start, end - start).c_str());
    EventContextQuit();
}

void FriendOnTimeout(const EventHdr*, const void*) {
    FriendFinish("timeout|");
}

std::string FriendRequestsRead() {
    std::string path = LinuxPathOf(s_friendRun->peer.folder + L"events");
    return LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(FRIEND_REQUESTS_SCRIPT) + " " + LinuxQuote(path))
        .out;
}

std::string FriendTableText() {
    std::string text = "table";
    uint32_t index = 0;
    while (const FriendEntry* entry = FriendCliEnum(&index)) {
        text += " ";
        for (const wchar_t* c = entry->friendName; *c; ++c)
            text += char(*c);
        text += ":" + std::to_string(entry->category);
    }
    return text + "|";
}

// Each step waits for the answers to the one before, so that the table holds what they made.
void FriendNextStep() {
    FriendLoginRun& run = *s_friendRun;
    switch (run.step) {
    case 0: {
        FriendCliStartup();
        FriendCliAdd(L"Char One", L"Friend One", 1);
        FriendCliAdd(L"Char Two", L"Friend Two", 9);  // no such category: code 3
        const FriendEntry* local = FriendCliAdd(L"Char Three", L"Friend Three", FRIEND_CATEGORY_LOCAL_FIRST);
        FriendCliSetCategory(local->id, FRIEND_CATEGORY_IGNORED);
        // At once, while the first addition waits for its answer.
        FriendCliSetStatus(2);
        break;
    }
    case 1: {
        // The accepted additions made entries of categories 1 and 2.
        TestTraceAdd("%s", FriendTableText().c_str());
        const FriendEntry* one = FriendCliFindByName(L"Friend One");
        FriendCliRename(one->id, L"Friend Uno");
        FriendCliSetCategory(FriendCliFindByName(L"Friend Three")->id, 1);
        FriendCliRemove(one->id);
        FriendCliSetStatus(3);
        break;
    }
    default:
        // A rename answer of the zero GUID names no entry; the removal took Friend One.
        TestTraceAdd("%s", FriendTableText().c_str());
        FriendCliShutdown();
        // An answered request after the status: the server has read everything once it answers.
        GcRequestValidation();
        break;
    }
    ++run.step;
}

void FriendOnApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    FriendLoginRun& run = *s_friendRun;
    if (head.code == GC_EVENT_LOGIN)
        FriendNextStep();
    else if (head.code == GC_EVENT_FRIEND || head.code == GC_EVENT_FRIEND_QUERY)
        ++run.answers;
    else if (head.code == GC_EVENT_VALIDATION)
        FriendFinish(FriendRequestsRead());
}

// What the user interface does every frame; a step goes on once the answers of the last are in.
void FriendOnFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
    FriendLoginRun& run = *s_friendRun;
    const uint32_t answersBefore[] = {0, 3, 6};
    if (run.step && run.step < 3 && run.answers == answersBefore[run.step])
        FriendNextStep();
}

void FriendOnStart(const EventHdr*, const void*) {
    PortalTestSetFolder(s_friendRun->folder.c_str());
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(s_friendRun->peer.port)).c_str());
    EXPECT_TRUE(GcApiInitialize(0));
    EventRegisterHandler(EVENT_APP, FriendOnApp, 0);
    EventRegisterHandler(EVENT_FRAME, FriendOnFrame, 0);
    EventSetTimer(FRIEND_LOGIN_SECONDS, FriendOnTimeout, 0);
    GcLogin(L"player@example.com", L"secret", L"Kest Ravel");
}

// Starts the login peer, makes the archive that holds the stand-in library and runs the program.
[[noreturn]] void FriendLoginRunProgram() {
    static FriendLoginRun s_run;
    s_friendRun = &s_run;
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
    TestRunProgram(FriendOnStart);
}

}  // namespace

TEST(FriendLoginTest, RequestsReachTheLoginServerAndItsAnswersMakeTheTable) {
    // The answers give the entries no GUID: the requests by GUID carry zeros.
    const std::string noGuid = "'" + std::string(32, '0') + "'";
    const std::string requests =
        "26 [1, 'Char One', 'Friend One']|14 [2]|26 [3, 'Char Two', 'Friend Two']|"
        "26 [2, 'Char Three', 'Friend Three']|27 [" +
        noGuid + ", 'Friend Uno']|14 [3]|12 [1, " + noGuid + "]|12 [0, " + noGuid + "]|14 [0]|";
    EXPECT_EXIT(FriendLoginRunProgram(), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: table Friend One:1 Friend Three:2|table Friend Three:1|" + requests + "\n"));
}
