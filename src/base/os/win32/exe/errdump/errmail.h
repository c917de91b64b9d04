// The crash report's mail: the crash dialog sends the report to the error-report service, through
// the report server (which takes a leading 0x08 byte, then SMTP) or a plain SMTP server on port
// 25. The addresses and the server are settings; the values below stand until they are set.
#pragma once

#include <cstdint>

#include "base/rtl/assertion.h"

// Defaults of the settings.
extern const char ERR_MAIL_DEFAULT_SERVER[];      // host, ':' and the report server's port 6112
extern const char ERR_MAIL_DEFAULT_NO_REPLY[];    // the sender of every report
extern const char ERR_MAIL_DEFAULT_RECIPIENTS[];  // addresses separated by ';'
extern const char ERR_MAIL_DEFAULT_HELO[];        // the domain the client names itself by

// The player's address for the report: `ErrMailSetSender` in base/rtl/assertion.h.

// Settings: the server as "host:port" (port decimal, 0x hexadecimal or 0 octal; 25 without ':'),
// the no-reply sender, the recipients separated by ';' and the HELO domain. Each is copied, cut to
// 127 bytes (the recipients to 511). The texts that go into SMTP commands answer false, keeping
// the old value, when they hold CR, LF or '>'.
void ErrMailSetServer(const char* server);
bool ErrMailSetNoReply(const char* address);
bool ErrMailSetRecipients(const char* recipients);
bool ErrMailSetHeloDomain(const char* domain);

// --- For the crash dialog ---

// The mail record, placed at the end of the report's buffer so that nothing is allocated.
struct ErrMailRecord {
    const char* text;    // the report text
    volatile uint32_t cancelled;  // set by ErrMailCancel, read by the sending thread
    uint32_t port;
    char host[128];
    char sender[128];    // the player's address, or the no-reply address
    char subject[512];
    char notes[1554];    // "User notes:" and the notes, or empty
};

// Fills `record` for the report `text` of the failure `title` at `file`:`line` in `exeName`, with
// the player's UTF-8 `notes` (may be empty) and the player's address when `includeSender` is set.
void ErrMailPrepare(ErrMailRecord* record, const char* server, const char* text, const char* title,
                    const char* exeName, const char* file, uint32_t line, const char* notes, bool includeSender);

// The configured server, "host:port".
const char* ErrMailGetServer();

// Sends the mail of `record` on the calling thread: 0 when the server accepted the message, 1
// otherwise.
uint32_t ErrMailSend(const ErrMailRecord* record);

// Sends the mail of `record` on a new thread and answers its handle (null when it cannot start);
// the thread's exit code is ErrMailSend's answer. `record` must stay untouched, except by
// ErrMailCancel, until it ends.
void* ErrMailStart(const ErrMailRecord* record);

// Asks the send of `record` to stop. Its thread then ends on its own, with exit code 1, within
// moments, unless it is still waiting for the server's name to be looked up, which it lets finish.
void ErrMailCancel(ErrMailRecord* record);
