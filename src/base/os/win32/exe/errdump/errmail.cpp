#include "base/os/win32/exe/errdump/errmail.h"

#include <winsock2.h>
#include <windows.h>

#include <cstring>

#include "base/os/win32/osstr.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

const char ERR_MAIL_DEFAULT_SERVER[] = "errors.tulvanic.example:6112";
const char ERR_MAIL_DEFAULT_NO_REPLY[] = "noreply@tulvanic.example";
const char ERR_MAIL_DEFAULT_RECIPIENTS[] = "crashes@tulvanic.example";
const char ERR_MAIL_DEFAULT_HELO[] = "tulvanic.example";

namespace {

const size_t ERR_ADDRESS_BYTES = 128;
const size_t ERR_RECIPIENTS_BYTES = 512;
const uint32_t ERR_SMTP_PORT = 25;
const uint32_t ERR_RECEIVE_BYTES = 1460;
const size_t ERR_SEND_CHUNK = 1460;
const uint32_t ERR_CANCEL_CHECK_MS = 50;
// The report server on its own port expects this byte before the SMTP conversation.
const char ERR_REPORT_SERVER_MARK = 0x08;

char s_server[ERR_ADDRESS_BYTES];
char s_noReply[ERR_ADDRESS_BYTES];
char s_recipients[ERR_RECIPIENTS_BYTES];
char s_helo[ERR_ADDRESS_BYTES];
char s_sender[ERR_ADDRESS_BYTES];

// The settings, with their defaults until first set.
struct MailSettings {
    MailSettings() {
        StrCopyA(s_server, ERR_MAIL_DEFAULT_SERVER, ERR_ADDRESS_BYTES);
        StrCopyA(s_noReply, ERR_MAIL_DEFAULT_NO_REPLY, ERR_ADDRESS_BYTES);
        StrCopyA(s_recipients, ERR_MAIL_DEFAULT_RECIPIENTS, ERR_RECIPIENTS_BYTES);
        StrCopyA(s_helo, ERR_MAIL_DEFAULT_HELO, ERR_ADDRESS_BYTES);
        StrCopyA(s_sender, ERR_MAIL_DEFAULT_NO_REPLY, ERR_ADDRESS_BYTES);
    }
};
MailSettings s_settings;

// --- Sending ---

// The connection of one send: a socket that never blocks, and the record whose cancel ends it.
struct Connection {
    SOCKET socket;
    const ErrMailRecord* record;
};

// Waits until the socket can be read (or written, with `write`); false when the send was cancelled
// meanwhile or the socket failed. The wait wakes now and then to look at the cancel: the thread
// must end on its own, since a thread ended from outside could leave a lock it holds (the heap's,
// the loader's) held for good, and the minidump that follows needs them.
bool WaitReady(const Connection& mail, bool write) {
    while (!mail.record->cancelled) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(mail.socket, &ready);
        fd_set failed;
        FD_ZERO(&failed);
        FD_SET(mail.socket, &failed);
        timeval wait = {0, long(ERR_CANCEL_CHECK_MS * 1000)};
        int count = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &wait);
        if (count < 0 || FD_ISSET(mail.socket, &failed))
            return false;
        if (count > 0)
            return true;
    }
    return false;
}

bool WouldBlock() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

bool Connect(const Connection& mail, const sockaddr_in& peer) {
    u_long nonBlocking = 1;
    if (ioctlsocket(mail.socket, FIONBIO, &nonBlocking))
        return false;
    if (connect(mail.socket, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0)
        return true;
    if (!WouldBlock() || !WaitReady(mail, true))
        return false;
    int error = 0;
    int length = sizeof(error);
    return getsockopt(mail.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && !error;
}

bool SendBytes(const Connection& mail, const char* bytes, size_t count) {
    while (count) {
        int sent = send(mail.socket, bytes, int(count), 0);
        if (sent == SOCKET_ERROR && WouldBlock()) {
            if (!WaitReady(mail, true))
                return false;
            continue;
        }
        if (sent <= 0)
            return false;
        bytes += sent;
        count -= size_t(sent);
    }
    return true;
}

bool SendText(const Connection& mail, const char* text) {
    return SendBytes(mail, text, StrLenA(text));
}

// What recv answers: the bytes received, 0 when the server closed, below 0 on failure or cancel.
int Receive(const Connection& mail, char* buffer, size_t bytes) {
    for (;;) {
        if (!WaitReady(mail, false))
            return -1;
        int received = recv(mail.socket, buffer, int(bytes), 0);
        if (received != SOCKET_ERROR || !WouldBlock())
            return received;
    }
}

// The message body. Every line end goes out as CR LF, a bare CR or LF included, and only then does
// a line that begins with a period get one more in front: a server that ends lines at a bare CR
// or LF must not find the end of the message early. Collects what it sends into segment-sized
// chunks.
class DataWriter {
public:
    explicit DataWriter(const Connection& mail) : m_mail(mail) {}

    void Write(const char* text) {
        for (; *text; ++text) {
            char ch = *text;
            if (m_afterCr) {
                m_afterCr = false;
                EndLine();
                if (ch == '\n')
                    continue;
            }
            if (ch == '\r') {
                m_afterCr = true;
            } else if (ch == '\n') {
                EndLine();
            } else {
                if (m_lineStart && ch == '.')
                    Put('.');
                Put(ch);
                m_lineStart = false;
            }
        }
    }

    bool Finish() {
        if (m_afterCr)
            EndLine();
        m_afterCr = false;
        Flush();
        return m_ok;
    }

private:
    void EndLine() {
        Put('\r');
        Put('\n');
        m_lineStart = true;
    }
    void Put(char ch) {
        if (m_used == ERR_SEND_CHUNK)
            Flush();
        m_chunk[m_used++] = ch;
    }
    void Flush() {
        m_ok = m_ok && SendBytes(m_mail, m_chunk, m_used);
        m_used = 0;
    }

    const Connection& m_mail;
    char m_chunk[ERR_SEND_CHUNK];
    size_t m_used = 0;
    bool m_lineStart = true;
    bool m_afterCr = false;  // a CR whose line end is not written yet
    bool m_ok = true;
};

bool SendMessage(const Connection& mail) {
    const ErrMailRecord* record = mail.record;
    DataWriter data(mail);
    const char* parts[] = {"From: ",
                           s_noReply,
                           " <",
                           s_noReply,
                           ">\r\nTo: ",
                           s_recipients,
                           "\r\nSubject: ",
                           record->subject,
                           "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n",
                           record->text,
                           "\r\n*--> Email from <--*\r\n",
                           record->sender,
                           "\r\n\r\n",
                           record->notes};
    for (const char* part : parts)
        data.Write(part);
    return data.Finish() && SendText(mail, "\r\n.\r\n");
}

// Sends "rcpt to:<...>" for the recipient at `*position` and moves past it; false when it was the
// last one.
bool SendRecipient(const Connection& mail, const char** position) {
    const char* start = *position;
    while (*start == ' ')
        ++start;
    const char* separator = StrChrA(start, ';');
    size_t length = separator ? size_t(separator - start) : StrLenA(start);
    SendText(mail, "rcpt to:<");
    SendBytes(mail, start, length);
    SendText(mail, ">\r\n");
    *position = separator ? separator + 1 : start + length;
    return separator != nullptr;
}

// The reply each state waits for: '?' stands for any character, and the fourth character, a
// space, keeps the continuation lines of a multi-line reply from matching.
const char* ReplyPattern(uint32_t state) {
    return state == 4 ? "354 " : "2?? ";
}

bool Matches(const char* line, size_t available, const char* pattern) {
    for (size_t i = 0; pattern[i]; ++i) {
        if (i >= available || (pattern[i] != '?' && pattern[i] != line[i]))
            return false;
    }
    return true;
}

// Runs the action of `*state` after its reply.
void RunAction(const Connection& mail, uint32_t* state, const char** recipient) {
    switch (*state) {
    case 0:
        SendText(mail, "helo ");
        SendText(mail, s_helo);
        SendText(mail, "\r\n");
        *state = 1;
        break;
    case 1:
        SendText(mail, "mail from:<");
        SendText(mail, s_noReply);
        SendText(mail, ">\r\n");
        *recipient = s_recipients;
        *state = 2;
        break;
    case 2:
        if (!SendRecipient(mail, recipient))
            *state = 3;
        break;
    case 3:
        SendText(mail, "data\r\n");
        *state = 4;
        break;
    case 4:
        SendMessage(mail);
        *state = 5;
        break;
    default:
        SendText(mail, "quit\r\n");
        break;
    }
}

// Where the first line within `used` bytes that begins with `pattern` starts; `lineStart` tells
// whether the buffer itself begins a line. Answers `used` when no line matches.
size_t FindReply(const char* buffer, size_t used, bool lineStart, const char* pattern) {
    for (size_t at = 0; at < used;) {
        if (lineStart && Matches(buffer + at, used - at, pattern))
            return at;
        const void* feed = std::memchr(buffer + at, '\n', used - at);
        if (!feed)
            break;
        at = size_t(static_cast<const char*>(feed) - buffer) + 1;
        lineStart = true;
    }
    return used;
}

// The conversation on a connected socket; answers the state it ended in.
uint32_t Converse(const Connection& mail) {
    char buffer[ERR_RECEIVE_BYTES];
    size_t used = 0;
    bool lineStart = true;  // whether the buffer begins a line
    uint32_t state = 0;
    const char* recipient = s_recipients;
    for (;;) {
        const char* pattern = ReplyPattern(state);
        size_t at = FindReply(buffer, used, lineStart, pattern);
        if (at < used) {
            // Everything up to the end of the matched pattern goes; the rest of its line is no
            // reply of its own.
            size_t end = at + StrLenA(pattern);
            std::memmove(buffer, buffer + end, used - end);
            used -= end;
            lineStart = false;
            RunAction(mail, &state, &recipient);
            continue;
        }
        // The complete lines that matched nothing go; an incomplete one waits for its end.
        for (size_t i = used; i-- > 0;) {
            if (buffer[i] == '\n') {
                std::memmove(buffer, buffer + i + 1, used - i - 1);
                used -= i + 1;
                lineStart = true;
                break;
            }
        }
        if (used == sizeof(buffer)) {
            // A line longer than the buffer cannot be a reply we wait for.
            used = 0;
            lineStart = false;
        }
        int received = Receive(mail, buffer + used, sizeof(buffer) - used);
        if (received <= 0)
            return state;
        used += size_t(received);
    }
}

// Copies `text` into the setting `dest` of `bytes` bytes unless it holds a character that would end
// the command line it goes into (CR, LF) or the address within it ('>'), which would let the text
// add commands of its own; such a text is logged and refused, and the old value stays.
bool SetCommandText(char* dest, const char* text, size_t bytes, const char* what) {
    for (const char* ch = text; *ch; ++ch) {
        if (*ch == '\r' || *ch == '\n' || *ch == '>') {
            LogMsg(2, "ErrMail: %s refused: it holds a line end or '>'", what);
            return false;
        }
    }
    StrCopyA(dest, text, bytes);
    return true;
}

DWORD WINAPI MailThread(void* param) {
    return ErrMailSend(static_cast<const ErrMailRecord*>(param));
}

}  // namespace

void ErrMailSetSender(const wchar_t* address) {
    OsStrToAnsi(s_sender, address, ERR_ADDRESS_BYTES);
}

void ErrMailSetServer(const char* server) {
    StrCopyA(s_server, server, ERR_ADDRESS_BYTES);
}

bool ErrMailSetNoReply(const char* address) {
    return SetCommandText(s_noReply, address, ERR_ADDRESS_BYTES, "no-reply address");
}

bool ErrMailSetRecipients(const char* recipients) {
    return SetCommandText(s_recipients, recipients, ERR_RECIPIENTS_BYTES, "recipients");
}

bool ErrMailSetHeloDomain(const char* domain) {
    return SetCommandText(s_helo, domain, ERR_ADDRESS_BYTES, "HELO domain");
}

const char* ErrMailGetServer() {
    return s_server;
}

void ErrMailPrepare(ErrMailRecord* record, const char* server, const char* text, const char* title,
                    const char* exeName, const char* file, uint32_t line, const char* notes, bool includeSender) {
    record->text = text;
    record->cancelled = 0;
    const char* colon = StrChrA(server, ':');
    size_t hostLength = colon ? size_t(colon - server) : StrLenA(server);
    StrCopyA(record->host, server, hostLength + 1 < sizeof(record->host) ? hostLength + 1 : sizeof(record->host));
    record->port = colon ? StrToUnsignedA(colon + 1, nullptr, 0) : ERR_SMTP_PORT;
    StrCopyA(record->sender, includeSender ? s_sender : s_noReply, sizeof(record->sender));
    // The source file's own name: our paths separate with '/', the program's with '\'.
    const char* fileName = file;
    for (const char* c = file; *c; ++c) {
        if (*c == '\\' || *c == '/')
            fileName = c + 1;
    }
    StrPrintfA(record->subject, sizeof(record->subject), "Error:%s %s (%s:%u)%s", title, exeName, fileName,
               unsigned(line), notes[0] ? " (notes)" : "");
    if (notes[0])
        StrPrintfA(record->notes, sizeof(record->notes), "User notes:\r\n%s\r\n", notes);
    else
        record->notes[0] = 0;
}

uint32_t ErrMailSend(const ErrMailRecord* record) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data))
        return 1;
    uint32_t state = 0;
    // The name lookup cannot be cancelled; the send stops once it has answered.
    const hostent* host = data.wVersion == MAKEWORD(1, 1) ? gethostbyname(record->host) : nullptr;
    if (host && host->h_addrtype == AF_INET && host->h_length == 4) {
        Connection mail = {INVALID_SOCKET, record};
        for (char** address = host->h_addr_list; *address && !record->cancelled; ++address) {
            SOCKET candidate = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (candidate == INVALID_SOCKET)
                break;
            sockaddr_in peer = {};
            peer.sin_family = AF_INET;
            peer.sin_port = htons(u_short(record->port));
            std::memcpy(&peer.sin_addr, *address, 4);
            Connection attempt = {candidate, record};
            if (Connect(attempt, peer)) {
                mail = attempt;
                break;
            }
            closesocket(candidate);
        }
        if (mail.socket != INVALID_SOCKET) {
            if (record->port == ERR_SMTP_PORT || SendBytes(mail, &ERR_REPORT_SERVER_MARK, 1))
                state = Converse(mail);
            closesocket(mail.socket);
        }
    }
    WSACleanup();
    return state == 5 ? 0 : 1;
}

void* ErrMailStart(const ErrMailRecord* record) {
    return CreateThread(nullptr, 0, MailThread, const_cast<ErrMailRecord*>(record), 0, nullptr);
}

void ErrMailCancel(ErrMailRecord* record) {
    record->cancelled = 1;
}
