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
// The owner waits at most a few seconds for the peer to end and then kills it: this bound is far
// beyond both.
const uint32_t PEER_END_MS = 60000;

// The connection that holds the peer at the owner port of the peer's folder; 0 when none was made.
uintptr_t HoldPeer(const TestPeer& peer) {
    const uint32_t ownerPort = uint32_t(std::atoi(peer.File(L"ownerport", PEER_START_MS).c_str()));
    if (!ownerPort)
        return 0;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET owner = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (owner == INVALID_SOCKET)
        return 0;
    // A program the test starts must not inherit it, or the peer would outlive the test in it.
    SetHandleInformation(reinterpret_cast<HANDLE>(owner), HANDLE_FLAG_INHERIT, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(u_short(ownerPort));
    if (connect(owner, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        closesocket(owner);
        return 0;
    }
    return uintptr_t(owner);
}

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
    const std::string peers = sourceDir + "/tools/peers/";
    const std::string folder = LinuxQuote(LinuxPathOf(peer.folder));
    std::string command = "/usr/bin/python3 " + LinuxQuote(peers + "ownedpeer.py") + " " + folder +
                          " /usr/bin/python3 " + LinuxQuote(peers + script) + " --dir " + folder + " " + options +
                          " >/dev/null 2>&1 &";
    LinuxResult started = LinuxRun(packages, command);
    EXPECT_EQ(started.exitCode, 0) << started.err;
    if (started.exitCode != 0)
        return peer;
    peer.owner = HoldPeer(peer);
    EXPECT_NE(peer.owner, 0u) << "the peer's owner port took no connection";
    peer.port = uint32_t(std::atoi(peer.File(L"port", PEER_START_MS).c_str()));
    return peer;
}

bool TestPeerEnd(TestPeer* peer) {
    if (!peer->owner)
        return false;
    closesocket(SOCKET(peer->owner));
    peer->owner = 0;
    return peer->WaitForFile(L"ended", PEER_END_MS);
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
