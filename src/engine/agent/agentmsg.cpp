// The agent layer's message definitions and tables of channel 0 (agentmsg.h); a speed outside the
// movement range never reaches the agent worlds.
#include <iterator>

#include "engine/agent/agent.h"
#include "engine/agent/agentmsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send10[] = {10};
// In these arrays the first element is the message number and the rest are its field types in
// order; this message has no fields.
const uint32_t s_send11[] = {11};

// --- Server to client ---
const uint32_t s_recv30[] = {30, MSG_U32};
const uint32_t s_recv31[] = {31, MSG_U32};
// The longest definition here: 23 fields follow the message number.
const uint32_t s_recv32[] = {32, MSG_U32, MSG_U32, MSG_U8, MSG_U8, MSG_V2_1, MSG_U16, MSG_V2, MSG_U8, MSG_F32_2,
    MSG_F32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_V2, MSG_V2_1, MSG_U16, MSG_U32,
    MSG_V2_1, MSG_U16};
const uint32_t s_recv33[] = {33, MSG_U32};
const uint32_t s_recv34[] = {34, MSG_U32, MSG_U32};
const uint32_t s_recv35[] = {35, MSG_U32, MSG_U32};
const uint32_t s_recv36[] = {36, MSG_U32, MSG_U32};
const uint32_t s_recv37[] = {37, MSG_U32, MSG_V2, MSG_U8};
const uint32_t s_recv38[] = {38, MSG_U32, MSG_U8};
const uint32_t s_recv39[] = {39, MSG_U32, MSG_F32_2};
const uint32_t s_recv40[] = {40, MSG_U32};
const uint32_t s_recv41[] = {41, MSG_U32, MSG_V2_1, MSG_U16, MSG_U16};
const uint32_t s_recv42[] = {42, MSG_U32, MSG_V2_1, MSG_U16, MSG_U16, MSG_U32};
// MoveSpeed mirrors this list with the message number in front as `id`, so a change to the fields
// here needs the same change there.
const uint32_t s_recv43[] = {43, MSG_U32, MSG_F32, MSG_U8};
const uint32_t s_recv44[] = {44, MSG_U32, MSG_V2_1, MSG_U16};
const uint32_t s_recv45[] = {45, MSG_U32};
const uint32_t s_recv46[] = {46, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv47[] = {47, MSG_U32, MSG_U32};

// Passes the record on unexamined; the handler of message 43 adds a range check before the same
// call.
int OnMessage(const void* record, void*) {
    AgentReceive(record);
    return 1;
}

// Message 43: an agent's movement speed and facing.
struct MoveSpeed {
    uint32_t id;
    uint32_t agent;
    float speed;
    // The definition sends this as MSG_U8, yet in the record it fills a whole 32-bit member, which
    // makes the four members 16 bytes.
    uint32_t facing;
};
static_assert(sizeof(MoveSpeed) == 16, "agent message 43 is 16 bytes");

// Both ends of the range are accepted. A speed outside it returns through MsgWarnIgnored, so the
// record does not reach AgentReceive.
int OnMoveSpeed(const void* record, void*) {
    const MoveSpeed* msg = static_cast<const MoveSpeed*>(record);
    // Written so that a NaN fails it too.
    if (!(msg->speed >= AGENT_MIN_MOVE_SPEED && msg->speed <= AGENT_MAX_MOVE_SPEED))
        return MsgWarnIgnored(msg->id, "move speed", msg->speed);
    AgentReceive(record);
    return 1;
}

const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send10), MSG_SEND_DEF(s_send11),
};
// Pairs each definition with its handler. A new server message needs its array above and an entry
// here; one whose values need checking gets its own handler, as message 43 does.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv30, OnMessage), MSG_RECV_DEF(s_recv31, OnMessage), MSG_RECV_DEF(s_recv32, OnMessage),
    MSG_RECV_DEF(s_recv33, OnMessage), MSG_RECV_DEF(s_recv34, OnMessage), MSG_RECV_DEF(s_recv35, OnMessage),
    MSG_RECV_DEF(s_recv36, OnMessage), MSG_RECV_DEF(s_recv37, OnMessage), MSG_RECV_DEF(s_recv38, OnMessage),
    MSG_RECV_DEF(s_recv39, OnMessage), MSG_RECV_DEF(s_recv40, OnMessage), MSG_RECV_DEF(s_recv41, OnMessage),
    MSG_RECV_DEF(s_recv42, OnMessage), MSG_RECV_DEF(s_recv43, OnMoveSpeed), MSG_RECV_DEF(s_recv44, OnMessage),
    MSG_RECV_DEF(s_recv45, OnMessage), MSG_RECV_DEF(s_recv46, OnMessage), MSG_RECV_DEF(s_recv47, OnMessage),
};
// std::size takes the counts from the arrays, so added entries are counted without further edits.
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

const MsgTables* AgentMsgGetTables() {
    return &s_tables;
}

// Hands over a pointer to static tables, which stay valid for the program's whole run.
void AgentMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, AgentMsgGetTables());
}
