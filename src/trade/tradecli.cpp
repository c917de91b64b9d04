// The trade client's interim operations (tradecli.h).
#include "trade/tradecli.h"

#include "trade/trademsg.h"

void TradeCliReceive(const void* record) {
    MsgLogInterim("TradeCliReceive", TradeMsgGetTables(), record);
}
