// The account client's receive entry of message 15 and its value notices (accountcli.h).
#include "client/account/accountcli.h"

#include "base/rtl/log.h"
#include "client/account/accountmsg.h"
#include "engine/frame/frame.h"

void AccountCliReceive(const void* record) {
    MsgLogInterim("AccountCliReceive", AccountMsgGetTables(), record);
}

void AccountCliValueNotice(uint32_t msgId, uint32_t a, uint32_t b, uint32_t c) {
    uint32_t payload[3] = {a, b, c};
    FrameBroadcast(msgId, payload, 0);
}
