#include "testkit/peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testkit/child.h"

namespace {

// How the program that holds a peer says which peer it started, on its standard error.
const char* const PEER_FOLDER_LINE = "peer folder: ";
// A peer that would live ten minutes on its own.
const char* const LASTING_PEER = "--mode hold --seconds 600";
const uint32_t ENDED_MS = 60000;

enum class Ending { EndsThePeer, Returns, IsKilled };

// Starts a peer, says where, and ends as `ending` says. Runs in the death test's child.
void HoldPeerAndEnd(Ending ending) {
    TestPeer peer = TestPeerStart({"python3"}, KV_SOURCE_ROOT, "sockpeer.py", LASTING_PEER);
    if (!peer.port || !peer.owner)
        std::exit(2);
    std::fprintf(stderr, "%s%ls\n", PEER_FOLDER_LINE, peer.folder.c_str());
    std::fflush(stderr);
    if (ending == Ending::EndsThePeer)
        std::exit(TestPeerEnd(&peer) ? 0 : 3);
    if (ending == Ending::IsKilled)
        TerminateProcess(GetCurrentProcess(), 0);
    std::exit(0);
}

// Whether a process of the Linux process group `group` is still there.
bool GroupAlive(const std::string& group) {
    return LinuxRun({}, "kill -0 -" + group).exitCode == 0;
}

}  // namespace

struct HoldingEnd {
    Ending ending;
    const char* name;
};

class TestPeerEndingTest : public ::testing::TestWithParam<HoldingEnd> {};

// However the program that started a peer ends (it ends the peer, it returns, it is killed as a
// hang's time limit kills it), the peer and its process group are gone soon after, not when the
// peer's own seconds run out.
TEST_P(TestPeerEndingTest, APeerEndsWithTheProgramThatHoldsIt) {
    std::string said;
    EXPECT_EXIT(HoldPeerAndEnd(GetParam().ending), ::testing::ExitedWithCode(0),
                ::testing::Truly([&said](const std::string& err) {
                    said = err;
                    return true;
                }));
    const size_t at = said.find(PEER_FOLDER_LINE);
    ASSERT_NE(at, std::string::npos) << said;
    const size_t begin = at + std::strlen(PEER_FOLDER_LINE);
    const std::string folderText = said.substr(begin, said.find('\n', begin) - begin);
    TestPeer peer;
    peer.folder = std::wstring(folderText.begin(), folderText.end());
    const std::string group = TestReadFile(peer.folder + L"group");
    ASSERT_FALSE(group.empty());
    EXPECT_TRUE(peer.WaitForFile(L"ended", ENDED_MS));
    EXPECT_FALSE(GroupAlive(group));
}

INSTANTIATE_TEST_SUITE_P(Endings, TestPeerEndingTest,
                         ::testing::Values(HoldingEnd{Ending::EndsThePeer, "EndsThePeer"},
                                           HoldingEnd{Ending::Returns, "Returns"},
                                           HoldingEnd{Ending::IsKilled, "IsKilled"}),
                         [](const ::testing::TestParamInfo<HoldingEnd>& info) { return info.param.name; });

// A peer still held is alive: the check above would pass for a peer that never started.
TEST(TestPeerTest, APeerLivesWhileItIsHeld) {
    TestPeer peer = TestPeerStart({"python3"}, KV_SOURCE_ROOT, "sockpeer.py", LASTING_PEER);
    ASSERT_NE(peer.port, 0u);
    const std::string group = TestReadFile(peer.folder + L"group");
    ASSERT_FALSE(group.empty());
    EXPECT_TRUE(GroupAlive(group));
    EXPECT_TRUE(TestPeerEnd(&peer));
    EXPECT_FALSE(GroupAlive(group));
}
