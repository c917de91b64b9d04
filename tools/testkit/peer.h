// Servers of our own (tools/peers) that tests talk to on 127.0.0.1. A peer runs on the Linux side
// in a scratch folder of its own, where it writes the port it listens on and what it saw. It lives
// while the test program that started it holds it (tools/peers/ownedpeer.py): it ends, with every
// process it started, when the test ends it or the program ends, however it ends, and at the latest
// after the seconds its options give.
#pragma once

#include <cstdint>
#include <string>

#include "testkit/linux.h"

struct TestPeer {
    std::wstring folder;
    uint32_t port = 0;    // 0 when it did not start listening
    uintptr_t owner = 0;  // the connection that holds the peer; 0 when there is none

    // The file `name` the peer writes, once it is there (empty after `timeoutMs`).
    std::string File(const std::wstring& name, uint32_t timeoutMs) const;

    // Waits at most `timeoutMs` for the peer to make the file `name`, which may stay empty (a
    // mark, such as the end of a connection); false when it did not come.
    bool WaitForFile(const std::wstring& name, uint32_t timeoutMs) const;
};

// Starts the peer script `script` of the source tree `sourceDir` with `options` and waits until it
// listens. `packages` names the Debian packages the script uses, python3 among them; one that
// scripts/setup does not install fails the test, and the peer does not start.
TestPeer TestPeerStart(LinuxPackages packages, const std::string& sourceDir, const std::string& script,
                       const std::string& options);

// Ends the peer and every process it started, and waits for them to be gone; false when they were not
// gone within a generous bound. Its copies then name a peer that is gone.
bool TestPeerEnd(TestPeer* peer);

// A port of 127.0.0.1 on which nothing listens.
uint32_t TestClosedPort();
