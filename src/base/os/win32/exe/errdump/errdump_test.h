// For the failure routine's tests: running the crash test program as "Kv.exe" in a scratch folder.
#pragma once

#include <cstdint>
#include <string>

#include "testkit/child.h"
#include "testkit/peer.h"

// The crash test program copied as "Kv.exe" into a new scratch folder; answers the folder.
std::wstring CrashFolder();

// Starts "Kv.exe" of `folder` with `arguments`; with `attended` it shows the crash dialog.
bool CrashStart(TestChild* child, const std::wstring& folder, const std::wstring& arguments, bool attended);

// What a finished run left.
struct CrashResult {
    uint32_t exitCode;
    std::string log;   // Tulvanic.log
    std::string dump;  // Crash.dmp
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs "Kv.exe" unattended in a new scratch folder with `arguments` and collects what it left.
CrashResult CrashRun(const std::wstring& arguments);

// What `child`, started in `folder`, left once it ended (within `timeoutMs`).
CrashResult CrashCollect(TestChild* child, const std::wstring& folder, uint32_t timeoutMs);

// The text of `log` from the section title "*--> title <--*" to the next empty line.
std::string CrashSection(const std::string& log, const std::string& title);

// How long a test waits for a file of the mail peer.
const uint32_t MAIL_PEER_WAIT_MS = 60000;

// Starts the mail peer (tools/peers/smtppeer.py) with the peer's `options`.
TestPeer MailPeerStart(const std::string& options);

// A port of 127.0.0.1 on which nothing listens.
uint32_t ClosedPort();

// A server on 127.0.0.1 that takes connections but never answers, while it exists.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    uint32_t Port() const { return m_port; }

private:
    uintptr_t m_socket;
    uint32_t m_port = 0;
};
