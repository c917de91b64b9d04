// The cinematic client's message definitions and tables of channel 0 (cinematicmsg.h).
#include <iterator>

#include "cinematic/cinematiccli.h"
#include "cinematic/cinematicmsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send97[] = {97};

// --- Server to client ---
const uint32_t s_recv253[] = {253};
// The id comes first, then the fields in order: 254 carries two U8 values.
const uint32_t s_recv254[] = {254, MSG_U8, MSG_U8};
const uint32_t s_recv255[] = {255, MSG_U8};
const uint32_t s_recv256[] = {256, MSG_U8};
const uint32_t s_recv257[] = {257, MSG_U32, MSG_U16, MSG_S(80)};
const uint32_t s_recv258[] = {258};
const uint32_t s_recv259[] = {259, MSG_U8_ARRAY(1024)};
const uint32_t s_recv260[] = {260};

// Shared by all the receive definitions below, so the record alone has to tell the client which
// message came.
int OnMessage(const void* record, void*) {
    CinematicCliReceive(record);
    return 1;
}

const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send97),
};
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv253, OnMessage), MSG_RECV_DEF(s_recv254, OnMessage), MSG_RECV_DEF(s_recv255, OnMessage),
    MSG_RECV_DEF(s_recv256, OnMessage), MSG_RECV_DEF(s_recv257, OnMessage), MSG_RECV_DEF(s_recv258, OnMessage),
    MSG_RECV_DEF(s_recv259, OnMessage), MSG_RECV_DEF(s_recv260, OnMessage),
};
// The counts follow the arrays, here 1 send and 8 receive definitions, so a definition added above
// is counted without a change here.
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

// Serves both the registration below and CinematicCliReceive, which passes the tables on to log a
// record.
const MsgTables* CinematicMsgGetTables() {
    return &s_tables;
}

// The tables are static, so the pointer handed over stays valid while the program runs.
void CinematicMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, CinematicMsgGetTables());
}
