// The trade client's interim operations (tradecli.h).
#include "trade/tradecli.h"

#include "base/rtl/log.h"
#include "trade/trademsg.h"

// The record goes to the log with the trade tables; no trade state changes here.
void TradeCliReceive(const void* record) {
    MsgLogInterim("TradeCliReceive", TradeMsgGetTables(), record);
}

void TradeCliReset() {
    LogMsg(0, "TradeCliReset (interim)");
}

// The name is ignored.
uint32_t TradeCliIsPartner(const wchar_t*) {
    return 0;
}
