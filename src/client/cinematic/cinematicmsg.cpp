// The cinematic client's message definitions and tables of channel 0 (cinematicmsg.h).
#include <iterator>

#include "client/agent/agent.h"
#include "client/cinematic/cinematiccli.h"
#include "client/cinematic/cinematicmsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send97[] = {97};

// --- Server to client ---
const uint32_t s_recv253[] = {253};
// Number fields take a full 32-bit word each in the unpacked record, even the 8-bit and 16-bit
// ones. Order and count here must match the struct the handler casts to.
const uint32_t s_recv254[] = {254, MSG_U8, MSG_U8};
const uint32_t s_recv255[] = {255, MSG_U8};
const uint32_t s_recv256[] = {256, MSG_U8};
// The length 80 must equal that of CharTokenRecord::name.
const uint32_t s_recv257[] = {257, MSG_U32, MSG_U16, MSG_S(80)};
const uint32_t s_recv258[] = {258};
// The length 1024 must equal that of ScriptPieceRecord::bytes; the array's count comes before its
// bytes.
const uint32_t s_recv259[] = {259, MSG_U8_ARRAY(1024)};
const uint32_t s_recv260[] = {260};

// Shared by messages 255 and 256, which both carry a single byte.
struct ByteRecord {
    uint32_t id;
    uint32_t value;
};

int OnSkip(const void*, void*) {
    CinematicCliSkip();
    return 1;
}

int OnSkipCount(const void* record, void*) {
    // The struct has no name, so the cast takes its type from the variable being declared.
    const struct {
        uint32_t id;
        uint32_t a;
        uint32_t b;
    }* msg = static_cast<decltype(msg)>(record);
    CinematicCliSetSkipCount(msg->a, msg->b);
    return 1;
}

int OnStartScene(const void* record, void*) {
    CinematicCliStartScene(static_cast<const ByteRecord*>(record)->value);
    return 1;
}

int OnNewScript(const void* record, void*) {
    CinematicCliNewScript(static_cast<const ByteRecord*>(record)->value);
    return 1;
}

// Message 257: a character token.
struct CharTokenRecord {
    uint32_t id;
    uint32_t token;
    uint32_t agent;
    wchar_t name[80];
};

int OnCharToken(const void* record, void*) {
    const CharTokenRecord* msg = static_cast<const CharTokenRecord*>(record);
    // Agent ids run from 1 to AGENT_MAX_ID. Others are reported and dropped before the client sees
    // them, so CinematicCliAddCharToken does no check of its own.
    if (!msg->agent || msg->agent > AGENT_MAX_ID)
        return MsgWarnIgnored(msg->id, "agent", msg->agent);
    CinematicCliAddCharToken(msg->token, msg->agent, msg->name);
    return 1;
}

int OnStart(const void*, void*) {
    CinematicCliStart();
    return 1;
}

// Message 259: a piece of the script; an empty one ends it.
struct ScriptPieceRecord {
    uint32_t id;
    uint32_t count;
    uint8_t bytes[1024];
};

int OnScriptPiece(const void* record, void*) {
    const ScriptPieceRecord* msg = static_cast<const ScriptPieceRecord*>(record);
    // A count of 0 is passed on as it is: it tells the client to build the script.
    CinematicCliAppendScript(msg->count, msg->bytes);
    return 1;
}

int OnFinish(const void*, void*) {
    CinematicCliFinish();
    return 1;
}

const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send97),
};
// Pairs each field list with its handler; a wrong pair would make a handler read another message's
// layout.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv253, OnSkip),     MSG_RECV_DEF(s_recv254, OnSkipCount),   MSG_RECV_DEF(s_recv255, OnStartScene),
    MSG_RECV_DEF(s_recv256, OnNewScript), MSG_RECV_DEF(s_recv257, OnCharToken),   MSG_RECV_DEF(s_recv258, OnStart),
    MSG_RECV_DEF(s_recv259, OnScriptPiece), MSG_RECV_DEF(s_recv260, OnFinish),
};
// The counts follow the arrays, so a new entry needs no change here.
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

const MsgTables* CinematicMsgGetTables() {
    return &s_tables;
}

void CinematicMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, CinematicMsgGetTables());
}
