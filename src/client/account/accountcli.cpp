// The account client's interim receive entry (accountcli.h).
#include "client/account/accountcli.h"

#include "base/rtl/log.h"
#include "client/account/accountmsg.h"

void AccountCliReceive(const void* record) {
    MsgLogInterim("AccountCliReceive", AccountMsgGetTables(), record);
}
