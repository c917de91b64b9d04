// The communication client (commcli.h).
#include "client/comm/commcli.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"

namespace {

const uint32_t COMM_SEND_LINE = 98;

// The parameter types that carry player ids.
const uint32_t PARAM_PLAYER_FIRST = 13;
const uint32_t PARAM_PLAYER_LAST = 15;

// Message 98 as its record: the target word, then the line.
struct ChatLine {
    uint32_t id;
    uint32_t target;
    wchar_t text[COMM_LINE_CHARS];
};
// 4 + 4 + 138 * 2 = 284, which holds only where wchar_t has two bytes; elsewhere the build stops
// here.
static_assert(sizeof(ChatLine) == 284, "communication message 98 is 284 bytes");

// Owns the copies it holds; an empty slot is null.
struct SentLines {
    wchar_t* line[COMM_SENT_LINES] = {};
    // The slot the next line overwrites, the oldest line once the ring is full.
    uint32_t next = 0;

    void FreeAll() {
        for (wchar_t*& text : line) {
            MemFree(text);
            // Without this a later send or a second call would free the same text again.
            text = nullptr;
        }
    }
    ~SentLines() { FreeAll(); }
};

SentLines s_sent;

const struct {
    uint32_t code;
    uint32_t textId;
} s_statusText[] = {
    {2, 1646},   {23, 501},   {28, 715},   {31, 1275},  {36, 499},   {37, 500},
    {44, 1268},  {52, 1922},  {53, 1920},  {54, 1921},  {55, 1918},  {65, 1924},
    {91, 502},   {117, 1919}, {118, 1646}, {123, 1294}, {231, 83574},
};

}  // namespace

// The line enters the ring before the connection is looked up, so it is kept even when the send
// fails.
bool CommCliSend(const wchar_t* text, uint32_t target) {
    ASSERT(text);
    wchar_t*& slot = s_sent.line[s_sent.next];
    MemFree(slot);
    slot = StrDup(text);
    // After slot 15 comes 0, so the 17th line replaces the first.
    s_sent.next = (s_sent.next + 1) % COMM_SENT_LINES;

    MsgConn* conn = GcGameGetConn();
    if (!conn)
        return false;
    ChatLine line = {COMM_SEND_LINE, target, {}};
    // Only the message is cut; the ring has the whole line.
    StrCopy(line.text, text, COMM_LINE_CHARS);
    return MsgSend(conn, sizeof(line), &line);
}

void CommCliPrint(uint32_t commType, const wchar_t* codedText) {
    ASSERT(commType < COMM_TYPES);
    ASSERT_MSG(TextValidateCoded(codedText), "TextValidateCoded(codedText)");
    CommChatPrint print = {commType,
                           TextResolveParams(codedText, PARAM_PLAYER_FIRST, PARAM_PLAYER_LAST, CharCliPlayerGetName)};
    FrameBroadcast(UI_MSG_CHAT_PRINT, &print, 0);
}

void CommCliForwardSentLine(uint32_t index) {
    // The index is tested before it is used, since message 261 brings it from the server
    // unchecked.
    if (index >= COMM_SENT_LINES || !s_sent.line[index])
        return;
    GcSendChatForward(s_sent.line[index]);
}

void CommCliOnForwardRequest(uint32_t index) {
    CommCliForwardSentLine(index);
}

void CommCliResetSentLines() {
    s_sent.FreeAll();
    s_sent.next = 0;
}

// The next slot stays: after two lines and this call, a third goes to slot 2.
void CommCliFreeSentLines() {
    s_sent.FreeAll();
}

uint32_t CommCliGetStatusTextId(uint32_t code) {
    for (const auto& entry : s_statusText) {
        if (entry.code == code)
            return entry.textId;
    }
    return 0;
}

// The ring still owns the text, which is gone once its slot is reused or freed.
const wchar_t* CommCliTestGetSentLine(uint32_t index) {
    ASSERT(index < COMM_SENT_LINES);
    return s_sent.line[index];
}
