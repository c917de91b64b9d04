// The communication client's message definitions and tables of channel 0 (commmsg.h).
#include <iterator>

#include "comm/commcli.h"
#include "comm/commmsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send98[] = {98, MSG_W32_1, MSG_S(138)};

// --- Server to client ---
const uint32_t s_recv261[] = {261, MSG_U32};

int OnMessage(const void* record, void*) {
    CommCliReceive(record);
    return 1;
}

const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send98),
};
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv261, OnMessage),
};
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

const MsgTables* CommMsgGetTables() {
    return &s_tables;
}

void CommMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, CommMsgGetTables());
}
