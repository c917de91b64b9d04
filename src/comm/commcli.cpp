// The communication client's sender and its interim receiver (commcli.h).
#include "comm/commcli.h"

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "comm/commmsg.h"
#include "net/gamelib/gc.h"
#include "net/msg/msg.h"

namespace {

const uint32_t COMM_SEND_LINE = 98;

// Message 98 as its record: the target word, then the line.
struct ChatLine {
    uint32_t id;
    uint32_t target;
    wchar_t text[COMM_LINE_CHARS];
};
static_assert(sizeof(ChatLine) == 284, "communication message 98 is 284 bytes");

}  // namespace

bool CommCliSend(const wchar_t* text, uint32_t target) {
    ASSERT(text);
    MsgConn* conn = GcGameGetConn();
    if (!conn)
        return false;
    ChatLine line = {COMM_SEND_LINE, target, {}};
    StrCopy(line.text, text, COMM_LINE_CHARS);
    return MsgSend(conn, sizeof(line), &line);
}

void CommCliReceive(const void* record) {
    MsgLogInterim("CommCliReceive", CommMsgGetTables(), record);
}
