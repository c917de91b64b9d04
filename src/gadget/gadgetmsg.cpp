// The gadget client's message definitions and tables of channel 0 (gadgetmsg.h); a prop colour
// that names no team colour never reaches the gadget client.
#include <iterator>

#include "gadget/gadgetcli.h"
#include "gadget/gadgetmsg.h"

namespace {

// --- Server to client ---
const uint32_t s_recv262[] = {262, MSG_W32_1, MSG_U32, MSG_U32, MSG_U8, MSG_S(32)};
const uint32_t s_recv263[] = {263, MSG_W32_1};
const uint32_t s_recv264[] = {264, MSG_U32, MSG_S(122)};
const uint32_t s_recv265[] = {265, MSG_U8, MSG_S(122), MSG_U32, MSG_U16};
const uint32_t s_recv266[] = {266, MSG_S(122)};
const uint32_t s_recv267[] = {267, MSG_U32};
const uint32_t s_recv268[] = {268, MSG_U32};
const uint32_t s_recv269[] = {269, MSG_U16, MSG_U8, MSG_U32};
const uint32_t s_recv270[] = {270, MSG_U16, MSG_U8};
const uint32_t s_recv271[] = {271, MSG_U16, MSG_U32};
const uint32_t s_recv272[] = {272, MSG_U16, MSG_U32, MSG_U32};
const uint32_t s_recv273[] = {273, MSG_U32, MSG_U8};
const uint32_t s_recv274[] = {274, MSG_U32, MSG_S(32)};
const uint32_t s_recv275[] = {275, MSG_U32, MSG_U32};
const uint32_t s_recv276[] = {276, MSG_U32, MSG_U32};

int OnMessage(const void* record, void*) {
    GadgetCliReceive(record);
    return 1;
}

// Message 270: a prop's team colour.
struct PropColor {
    uint32_t id;
    uint32_t prop;
    uint32_t color;
};
static_assert(sizeof(PropColor) == 12, "gadget message 270 is 12 bytes");

int OnPropColor(const void* record, void*) {
    const PropColor* msg = static_cast<const PropColor*>(record);
    // Colour 0 is no team colour; the colour table answers the others, the largest for any beyond.
    if (!msg->color)
        return MsgWarnIgnored(msg->id, "team colour", msg->color);
    GadgetCliReceive(record);
    return 1;
}

const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv262, OnMessage), MSG_RECV_DEF(s_recv263, OnMessage), MSG_RECV_DEF(s_recv264, OnMessage),
    MSG_RECV_DEF(s_recv265, OnMessage), MSG_RECV_DEF(s_recv266, OnMessage), MSG_RECV_DEF(s_recv267, OnMessage),
    MSG_RECV_DEF(s_recv268, OnMessage), MSG_RECV_DEF(s_recv269, OnMessage), MSG_RECV_DEF(s_recv270, OnPropColor),
    MSG_RECV_DEF(s_recv271, OnMessage), MSG_RECV_DEF(s_recv272, OnMessage), MSG_RECV_DEF(s_recv273, OnMessage),
    MSG_RECV_DEF(s_recv274, OnMessage), MSG_RECV_DEF(s_recv275, OnMessage), MSG_RECV_DEF(s_recv276, OnMessage),
};
const MsgTables s_tables = {nullptr, 0, s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

const MsgTables* GadgetMsgGetTables() {
    return &s_tables;
}

void GadgetMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, GadgetMsgGetTables());
}
