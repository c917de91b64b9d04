// The account client's interim operations (accountcli.h).
#include "account/accountcli.h"

#include "account/accountmsg.h"

void AccountCliReceive(const void* record) {
    MsgLogInterim("AccountCliReceive", AccountMsgGetTables(), record);
}
