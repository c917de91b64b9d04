// The agent layer's message definitions and tables of channel 0 (agentmsg.h), each receive entry
// naming its handler (agentmsgrecv.cpp).
#include <iterator>

#include "client/agent/agentmsg.h"
#include "client/agent/agentmsgrecv.h"

namespace {

// --- Client to server ---
const uint32_t s_send10[] = {10};
const uint32_t s_send11[] = {11};

// --- Server to client ---
const uint32_t s_recv30[] = {30, MSG_U32};
// The slot after the id is a time in ms, not an agent; both worlds' clocks are set to it.
const uint32_t s_recv31[] = {31, MSG_U32};
// The fields must match MsgCreate slot for slot: 24 entries, five of them float pairs taking two
// slots, make 29 slots or 116 bytes. MSG_F32_2 is one float, and the two radii travel as raw bits
// in MSG_U32.
const uint32_t s_recv32[] = {32, MSG_U32, MSG_U32, MSG_U8, MSG_U8, MSG_V2_1, MSG_U16, MSG_V2, MSG_U8, MSG_F32_2,
    MSG_F32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_V2, MSG_V2_1, MSG_U16, MSG_U32,
    MSG_V2_1, MSG_U16};
const uint32_t s_recv33[] = {33, MSG_U32};
const uint32_t s_recv34[] = {34, MSG_U32, MSG_U32};
// The value is the XOR of the bits of velocity x and y, position x and y, and the plane.
const uint32_t s_recv35[] = {35, MSG_U32, MSG_U32};
const uint32_t s_recv36[] = {36, MSG_U32, MSG_U32};
const uint32_t s_recv37[] = {37, MSG_U32, MSG_V2, MSG_U8};
const uint32_t s_recv38[] = {38, MSG_U32, MSG_U8};
const uint32_t s_recv39[] = {39, MSG_U32, MSG_F32_2};
const uint32_t s_recv40[] = {40, MSG_U32};
// Shares MsgMove with message 42 but ends before targetAgent, so its handler passes 0 and must not
// read that slot.
const uint32_t s_recv41[] = {41, MSG_U32, MSG_V2_1, MSG_U16, MSG_U16};
const uint32_t s_recv42[] = {42, MSG_U32, MSG_V2_1, MSG_U16, MSG_U16, MSG_U32};
const uint32_t s_recv43[] = {43, MSG_U32, MSG_F32, MSG_U8};
const uint32_t s_recv44[] = {44, MSG_U32, MSG_V2_1, MSG_U16};
const uint32_t s_recv45[] = {45, MSG_U32};
// Angle and rate are float bits sent as integers, so NaN and infinity can arrive; the handler
// sorts them out.
const uint32_t s_recv46[] = {46, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv47[] = {47, MSG_U32, MSG_U32};

const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send10), MSG_SEND_DEF(s_send11),
};
// Each handler casts the record to its own struct, so a changed field list needs the matching
// struct changed too.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv30, AgentOnTime), MSG_RECV_DEF(s_recv31, AgentOnClockReset), MSG_RECV_DEF(s_recv32, AgentOnCreate),
    MSG_RECV_DEF(s_recv33, AgentOnRemove), MSG_RECV_DEF(s_recv34, AgentOnNotice), MSG_RECV_DEF(s_recv35, AgentOnPositionCheck),
    MSG_RECV_DEF(s_recv36, AgentOnOwnerKey), MSG_RECV_DEF(s_recv37, AgentOnFacing), MSG_RECV_DEF(s_recv38, AgentOnFlags),
    MSG_RECV_DEF(s_recv39, AgentOnMaxSpeed), MSG_RECV_DEF(s_recv40, AgentOnStop), MSG_RECV_DEF(s_recv41, AgentOnMoveToPoint),
    MSG_RECV_DEF(s_recv42, AgentOnMoveToAgent), MSG_RECV_DEF(s_recv43, AgentOnMoveSpeed), MSG_RECV_DEF(s_recv44, AgentOnTeleport),
    MSG_RECV_DEF(s_recv45, AgentOnStopRotation), MSG_RECV_DEF(s_recv46, AgentOnRotate), MSG_RECV_DEF(s_recv47, AgentOnTeamToken),
};
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

const MsgTables* AgentMsgGetTables() {
    return &s_tables;
}

void AgentMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, AgentMsgGetTables());
}
