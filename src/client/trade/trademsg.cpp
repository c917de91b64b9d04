// The trade client's message definitions and tables of channel 0 (trademsg.h).
#include <iterator>

#include "client/trade/tradecli.h"
#include "client/trade/trademsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send0[] = {0, MSG_U32};
const uint32_t s_send1[] = {1};
// The item and its quantity; the one-byte field keeps only the low byte, so quantities above 255
// do not survive the trip.
const uint32_t s_send2[] = {2, MSG_U32, MSG_U8};
const uint32_t s_send3[] = {3, MSG_U32};
const uint32_t s_send4[] = {4};
const uint32_t s_send5[] = {5, MSG_U32, MSG_U8};
const uint32_t s_send6[] = {6};
const uint32_t s_send7[] = {7};

// --- Server to client ---
const uint32_t s_recv0[] = {0, MSG_U32};
const uint32_t s_recv1[] = {1, MSG_U8};
// A one-byte field still fills a whole 32-bit word of the record, which is how Status below comes
// to 12 bytes.
const uint32_t s_recv2[] = {2, MSG_U8, MSG_U32};
const uint32_t s_recv3[] = {3, MSG_U32};
const uint32_t s_recv4[] = {4, MSG_U32, MSG_U8};
const uint32_t s_recv5[] = {5, MSG_U32};
const uint32_t s_recv6[] = {6};
const uint32_t s_recv7[] = {7};
const uint32_t s_recv8[] = {8};
const uint32_t s_recv9[] = {9};

// Message 2: a trade status and its value; only the offer count reaches the trade client.
struct Status {
    uint32_t id;
    uint32_t status;
    uint32_t value;
};
static_assert(sizeof(Status) == 12, "trade message 2 is 12 bytes");

// Passes the record on unchanged when it carries the offer count. Any other status ends here with
// a warning and never reaches the trade client.
int OnStatus(const void* record, void* param) {
    const Status* msg = static_cast<const Status*>(record);
    if (msg->status != TRADE_STATUS_OFFER_COUNT)
        return MsgWarnIgnored(msg->id, "trade status", msg->status);
    return TradeCliOnOfferCount(record, param);
}

// The order here is not that of the ids, so an entry's position says nothing about its message;
// the id is the first word of each definition.
const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send1), MSG_SEND_DEF(s_send0), MSG_SEND_DEF(s_send7), MSG_SEND_DEF(s_send2),
    MSG_SEND_DEF(s_send4), MSG_SEND_DEF(s_send5), MSG_SEND_DEF(s_send6), MSG_SEND_DEF(s_send3),
};
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv0, TradeCliOnAsked),
    MSG_RECV_DEF(s_recv1, TradeCliOnAnswer),
    MSG_RECV_DEF(s_recv2, OnStatus),
    MSG_RECV_DEF(s_recv3, TradeCliOnFlags),
    MSG_RECV_DEF(s_recv4, TradeCliOnPartnerItem),
    MSG_RECV_DEF(s_recv5, TradeCliOnStarted),
    MSG_RECV_DEF(s_recv6, TradeCliOnPartnerNotice),
    MSG_RECV_DEF(s_recv7, TradeCliOnPartnerChanged),
    MSG_RECV_DEF(s_recv8, TradeCliOnPartnerCleared),
    MSG_RECV_DEF(s_recv9, TradeCliOnCompleted),
};
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

// Gives registration and the tests the same static tables, so tests can dispatch records without a
// connection.
const MsgTables* TradeMsgGetTables() {
    return &s_tables;
}

void TradeMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, TradeMsgGetTables());
}
