// The account client's interim operations (accountcli.h).
#include "account/accountcli.h"

#include "account/accountmsg.h"
#include "base/rtl/log.h"

void AccountCliReceive(const void* record) {
    MsgLogInterim("AccountCliReceive", AccountMsgGetTables(), record);
}

void AccountCliOnGameConnect() {
    LogMsg(0, "AccountCliOnGameConnect (interim)");
}

void AccountCliOnGameDisconnect() {
    LogMsg(0, "AccountCliOnGameDisconnect (interim)");
}
