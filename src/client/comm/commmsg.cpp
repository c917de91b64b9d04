// The communication client's message definitions and tables of channel 0 (commmsg.h).
#include <iterator>

#include "client/comm/commcli.h"
#include "client/comm/commmsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send98[] = {98, MSG_W32_1, MSG_S(138)};

// --- Server to client ---
const uint32_t s_recv261[] = {261, MSG_U32};

// Message 261 as its record: the ring slot of a sent line.
struct ForwardRequest {
    uint32_t id;
    uint32_t index;
};

int OnForwardRequest(const void* record, void*) {
    CommCliOnForwardRequest(static_cast<const ForwardRequest*>(record)->index);
    return 1;
}

const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send98),
};
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv261, OnForwardRequest),
};
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

const MsgTables* CommMsgGetTables() {
    return &s_tables;
}

void CommMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, CommMsgGetTables());
}
