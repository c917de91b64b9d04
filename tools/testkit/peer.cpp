#include "testkit/peer.h"

#include <winsock2.h>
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
    // A peer creates a file by opening it for appending and writes it a moment later: one seen
    // empty may not be written yet.
    std::wstring path = folder + name;
    std::string text = TestReadFile(path);
    for (uint32_t waited = 0; text.empty() && waited < timeoutMs; waited += PEER_POLL_MS) {
        Sleep(PEER_POLL_MS);
        text = TestReadFile(path);
    }
    return text;
}

bool TestPeer::WaitForFile(const std::wstring& name, uint32_t timeoutMs) const {
    std::wstring path = folder + name;
    for (uint32_t waited = 0; GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; waited += PEER_POLL_MS) {
        if (waited >= timeoutMs)
            return false;
        Sleep(PEER_POLL_MS);
    }
    return true;
}

TestPeer TestPeerStart(LinuxPackages packages, const std::string& sourceDir, const std::string& script,
                       const std::string& options) {
    TestPeer peer;
    peer.folder = TestScratchFolder();
    std::string command = "/usr/bin/python3 " + LinuxQuote(sourceDir + "/tools/peers/" + script) + " --dir " +
                          LinuxQuote(LinuxPathOf(peer.folder)) + " " + options + " >/dev/null 2>&1 &";
    LinuxResult started = LinuxRun(packages, command);
    EXPECT_EQ(started.exitCode, 0) << started.err;
    if (started.exitCode != 0)
        return peer;
    peer.port = uint32_t(std::atoi(peer.File(L"port", PEER_START_MS).c_str()));
    return peer;
}

uint32_t TestClosedPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket stays bound, never listening, until the program ends: a port let go at once could
    // be taken by another program's socket (a second test run beside this one), which would answer.
    return ntohs(address.sin_port);
}
