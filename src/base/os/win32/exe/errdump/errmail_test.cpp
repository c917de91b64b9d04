#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/os/win32/exe/errdump/errdump_test.h"
#include "base/os/win32/exe/errdump/errmail.h"

namespace {

// Winsock counts its starts: while one of these lives, the WSACleanup at the end of ErrMailSend
// leaves the library running and the test's own sockets valid.
struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

// A listening socket on 127.0.0.1; answers its port.
SOCKET Listen(uint32_t* port) {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    // The port stays 0 from the zeroed struct, so the system picks a free one; getsockname below
    // reads back which.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // The system completes connections into this queue before accept is called, so a client can
    // connect to a listener that never accepts.
    listen(listener, 4);
    int length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return listener;
}

std::string Server(uint32_t port) {
    return "127.0.0.1:" + std::to_string(port);
}

// A mail of report `text` without notes and without the player's address.
void PrepareTextOnly(ErrMailRecord* record, const std::string& server, const char* text) {
    // The record keeps the pointer `text`, which must live until the send ends; the host is
    // copied, so `server` may be a temporary.
    ErrMailPrepare(record, server.c_str(), text, "Exception", "Kv.exe", "src\\base\\os\\win32\\exe\\errdump\\ederror.cpp",
                   217, "", false);
}

// The envelope the peer records of a mail under the test addresses, set by the tests that check
// a whole conversation.
const char TEST_ENVELOPE[] = "helo=client.test.example\nfrom=noreply@test.example\nrcpt=crashes@test.example\n";

void SetTestAddresses() {
    EXPECT_TRUE(ErrMailSetRecipients("crashes@test.example"));
    EXPECT_TRUE(ErrMailSetHeloDomain("client.test.example"));
    EXPECT_TRUE(ErrMailSetNoReply("noreply@test.example"));
}

// The message the peer records of a PrepareTextOnly mail under the test addresses whose text
// arrives as `text`.
std::string TextOnlyMessage(const std::string& text) {
    // The sender line shows the no-reply address because the player's is left out. Of the three
    // line ends after it, two close the sender block, the empty notes add nothing, and the third
    // belongs to the "\r\n.\r\n" that ends the message.
    return "From: noreply@test.example <noreply@test.example>\r\nTo: crashes@test.example\r\n"
           "Subject: Error:Exception Kv.exe (ederror.cpp:217)\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n" +
           text + "\r\n*--> Email from <--*\r\nnoreply@test.example\r\n\r\n\r\n";
}

}  // namespace

TestPeer MailPeerStart(const std::string& options) {
    return TestPeerStart({"python3", "python3-aiosmtpd"}, KV_SOURCE_ROOT, "smtppeer.py", options);
}

SilentServer::SilentServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_socket = Listen(&m_port);
}

// The socket has to close before WSACleanup, which may end the library.
SilentServer::~SilentServer() {
    closesocket(m_socket);
    WSACleanup();
}

// Takes a free port from the system and gives it up at once. Nothing reserves it afterwards, so
// use it right away.
uint32_t ClosedPort() {
    Winsock winsock;
    uint32_t port = 0;
    closesocket(Listen(&port));
    return port;
}

TEST(ErrMailTest, RecordTakesServerSubjectSenderAndNotes) {
    ErrMailSetSender(L"player@test.example");
    ErrMailSetNoReply("noreply@test.example");
    // The port's prefix chooses its base: 0x1f90 is 4096 + 3840 + 144 = 8080, and 017 is 8 + 7 =
    // 15.
    struct {
        const char* server;
        const char* notes;
        bool includeSender;
        const char* host;
        uint32_t port;
        const char* subject;
        const char* sender;
        const char* body;
    } const CASES[] = {
        {"reports.test.example:6112", "", true, "reports.test.example", 6112,
         "Error:Assertion Kv.exe (array.cpp:88)", "player@test.example", ""},
        {"127.0.0.1:0x1f90", "a note", false, "127.0.0.1", 8080, "Error:Assertion Kv.exe (array.cpp:88) (notes)",
         "noreply@test.example", "User notes:\r\na note\r\n"},
        {"mail.test.example:017", "", false, "mail.test.example", 15, "Error:Assertion Kv.exe (array.cpp:88)",
         "noreply@test.example", ""},
        {"mail.test.example", "", false, "mail.test.example", 25, "Error:Assertion Kv.exe (array.cpp:88)",
         "noreply@test.example", ""},
    };
    for (const auto& c : CASES) {
        ErrMailRecord record;
        ErrMailPrepare(&record, c.server, "text", "Assertion", "Kv.exe", "p:\\code\\base\\rtl\\array.cpp", 88, c.notes,
                       c.includeSender);
        EXPECT_STREQ(record.host, c.host) << c.server;
        EXPECT_EQ(record.port, c.port) << c.server;
        EXPECT_STREQ(record.subject, c.subject) << c.server;
        EXPECT_STREQ(record.sender, c.sender) << c.server;
        EXPECT_STREQ(record.notes, c.body) << c.server;
    }
    ErrMailSetNoReply(ERR_MAIL_DEFAULT_NO_REPLY);
}

TEST(ErrMailTest, PlainServerOnPort25GetsNoLeadingByte) {
    // ErrMailSend leaves the mark out for port 25 alone, so no other port can stand in here.
    TestPeer peer = MailPeerStart("--port 25 --seconds 30");
    if (!peer.port)
        GTEST_SKIP() << "port 25 of 127.0.0.1 cannot be had here";
    SetTestAddresses();
    ErrMailRecord record;
    // On the wire ".first" becomes "..first" and "..two" becomes "...two"; the receiver takes one
    // period off again.
    PrepareTextOnly(&record, Server(peer.port), ".first\r\nmiddle\r\n.\r\n..two\r\n");
    EXPECT_EQ(ErrMailSend(&record), 0u);
    EXPECT_EQ(peer.File(L"envelope-1.txt", MAIL_PEER_WAIT_MS), TEST_ENVELOPE);
    // Lines that begin with a period arrive as they were; an empty notes field adds no block.
    EXPECT_EQ(peer.File(L"message-1.eml", MAIL_PEER_WAIT_MS), TextOnlyMessage(".first\r\nmiddle\r\n.\r\n..two\r\n"));
    // No wait is needed: a mark would precede the whole conversation, and the message has already
    // arrived.
    EXPECT_TRUE(TestReadFile(peer.folder + L"mark").empty());
}

TEST(ErrMailTest, ReportServerGetsTheMarkAndRepliesMayComeInPieces) {
    TestPeer peer = MailPeerStart("--front --dribble --multiline --seconds 60");
    ASSERT_NE(peer.port, 0u);
    // The space after ';' is skipped in the rcpt command but stays in the To header, which repeats
    // the setting as it is.
    ErrMailSetRecipients("one@test.example; two@test.example");
    ErrMailRecord record;
    PrepareTextOnly(&record, Server(peer.port), "report\r\n");
    EXPECT_EQ(ErrMailSend(&record), 0u);
    EXPECT_EQ(peer.File(L"mark", MAIL_PEER_WAIT_MS), "08");
    // Each recipient in a command of its own, the second after the reply to the first.
    std::string envelope = peer.File(L"envelope-1.txt", MAIL_PEER_WAIT_MS);
    EXPECT_NE(envelope.find("rcpt=one@test.example\nrcpt=two@test.example\n"), std::string::npos) << envelope;
    EXPECT_NE(peer.File(L"message-1.eml", MAIL_PEER_WAIT_MS).find("To: one@test.example; two@test.example\r\n"), std::string::npos);
    ErrMailSetRecipients(ERR_MAIL_DEFAULT_RECIPIENTS);
}

// A bare CR or LF ends a line for some servers: every line end goes out as CR LF before the
// periods are doubled, and the texts of the commands cannot add commands of their own.
TEST(ErrMailTest, LineEndsGoOutAsCrLfAndSettingsCannotAddCommands) {
    TestPeer peer = MailPeerStart("--front --seconds 60");
    ASSERT_NE(peer.port, 0u);
    SetTestAddresses();
    // The second value holds only LF and the last only '>', so each of these must be refused by
    // itself. A refusal keeps the old value, which the envelope below confirms.
    struct {
        bool (*set)(const char*);
        const char* value;
    } const REFUSED[] = {
        {ErrMailSetRecipients, "crashes@test.example>\r\nrcpt to:<other@test.example"},
        {ErrMailSetRecipients, "crashes@test.example;other@test.example\nrset"},
        {ErrMailSetHeloDomain, "client.test.example\rmail from:<other@test.example>"},
        {ErrMailSetNoReply, "noreply@test.example> SIZE=1"},
    };
    for (const auto& c : REFUSED)
        EXPECT_FALSE(c.set(c.value)) << c.value;
    ErrMailRecord record;
    // In "one\r.\r\n" the bare CR goes out as CR LF, so the period then begins a line and is
    // doubled. The unfinished ".five" gets its line end from the block that follows the text.
    PrepareTextOnly(&record, Server(peer.port), "one\r.\r\ntwo\n.\nthree\rfour\n.five");
    EXPECT_EQ(ErrMailSend(&record), 0u);
    EXPECT_EQ(peer.File(L"envelope-1.txt", MAIL_PEER_WAIT_MS), TEST_ENVELOPE);
    EXPECT_EQ(peer.File(L"message-1.eml", MAIL_PEER_WAIT_MS),
              TextOnlyMessage("one\r\n.\r\ntwo\r\n.\r\nthree\r\nfour\r\n.five"));
    ErrMailSetRecipients(ERR_MAIL_DEFAULT_RECIPIENTS);
    ErrMailSetHeloDomain(ERR_MAIL_DEFAULT_HELO);
    ErrMailSetNoReply(ERR_MAIL_DEFAULT_NO_REPLY);
}

TEST(ErrMailTest, ServerThatClosesOrIsMissingMeansFailure) {
    Winsock winsock;
    uint32_t port = 0;
    SOCKET listener = Listen(&port);
    // Accepting needs a thread of its own, since ErrMailSend blocks this one until the connection
    // closes. It then ends in state 0, short of the 5 that means success.
    std::thread closer([listener] { closesocket(accept(listener, nullptr, nullptr)); });
    ErrMailRecord record;
    PrepareTextOnly(&record, Server(port), "report\r\n");
    EXPECT_EQ(ErrMailSend(&record), 1u);
    // The thread still uses the listener in accept, so it is joined before the listener closes.
    closer.join();
    closesocket(listener);

    PrepareTextOnly(&record, Server(ClosedPort()), "report\r\n");
    EXPECT_EQ(ErrMailSend(&record), 1u);
}
