#include "testkit/peer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

const uint32_t PEER_START_MS = 20000;
const DWORD PEER_POLL_MS = 20;

}  // namespace

std::string TestPeer::File(const std::wstring& name, uint32_t timeoutMs) const {
    std::wstring path = folder + name;
    for (uint32_t waited = 0; GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && waited < timeoutMs;
         waited += PEER_POLL_MS)
        Sleep(PEER_POLL_MS);
    return TestReadFile(path);
}

TestPeer TestPeerStart(const std::string& sourceDir, const std::string& script, const std::string& options) {
    TestPeer peer;
    peer.folder = TestScratchFolder();
    std::string command = "/usr/bin/python3 " + LinuxQuote(sourceDir + "/tools/peers/" + script) + " --dir " +
                          LinuxQuote(LinuxPathOf(peer.folder)) + " " + options + " >/dev/null 2>&1 &";
    LinuxResult started = LinuxRun(command);
    EXPECT_EQ(started.exitCode, 0) << started.err;
    peer.port = uint32_t(std::atoi(peer.File(L"port", PEER_START_MS).c_str()));
    return peer;
}
