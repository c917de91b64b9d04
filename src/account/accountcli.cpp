// The account client's interim receive entry (accountcli.h).
#include "account/accountcli.h"

#include "account/accountmsg.h"
#include "base/rtl/log.h"

void AccountCliReceive(const void* record) {
    MsgLogInterim("AccountCliReceive", AccountMsgGetTables(), record);
}
