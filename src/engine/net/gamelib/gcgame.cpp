// The game-server connection of the game-server client (gc.h, gcint.h): the transfer that opens
// it, its protocol procedure, the game commands the client owns on channel 0, disconnecting, and
// the per-frame flush of outgoing messages.
#include <cstring>
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/product.h"
#include "engine/gr/grperf.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/net/gamelib/gcrequest.h"

namespace {

// The first word of the 64 bytes that open a game connection.
const uint32_t GC_GAME_HELLO = 0x000C0500;
const float GC_CLOSE_DELAY_SECONDS = 4.0f;
const uint32_t GC_LATENCY_HISTORY = 10;
// Longer latencies are left out of the history, which also bounds the sum in GcGetPing to 10 *
// 5000.
const uint32_t GC_LATENCY_MAX = 5000;
// Reported when no frame was counted in the last second; it corresponds to 25 frames a second.
const uint32_t GC_FRAME_MS_DEFAULT = 40;
// The status of a disconnect asked for on this side, not an error of the connection.
const uint32_t GC_DISCONNECT_REQUESTED = 1;

// Game commands: client to server.
const uint32_t GAME_SEND_GOODBYE = 8;
const uint32_t GAME_SEND_FRAME_TIME = 9;
// Server to client.
const uint32_t GAME_RECV_REPLY = 10;
const uint32_t GAME_RECV_REASON = 11;
const uint32_t GAME_RECV_PERF_QUERY = 12;
const uint32_t GAME_RECV_LATENCY = 13;
const uint32_t GAME_RECV_TEXT = 14;

// Each definition starts with the message's id, followed by one token for each field. The handlers
// cast the received record to the structs below, so a changed definition needs the same change
// there.
const uint32_t s_sendGoodbye[] = {GAME_SEND_GOODBYE};
const uint32_t s_sendFrameTime[] = {GAME_SEND_FRAME_TIME, MSG_U32};
const uint32_t s_recvReply[] = {GAME_RECV_REPLY, MSG_U32, MSG_U32};
const uint32_t s_recvReason[] = {GAME_RECV_REASON, MSG_U32};
const uint32_t s_recvPerfQuery[] = {GAME_RECV_PERF_QUERY};
const uint32_t s_recvLatency[] = {GAME_RECV_LATENCY, MSG_U32};
const uint32_t s_recvText[] = {GAME_RECV_TEXT, MSG_U32, MSG_U32, MSG_S(256), MSG_S(256)};

struct GameReply {
    uint32_t id;
    uint32_t serial;
    uint32_t error;
};

// The record of both one-value messages, 11 and 13.
struct GameValue {
    uint32_t id;
    uint32_t value;
};

struct GameText {
    uint32_t id;
    uint32_t values[2];
    wchar_t texts[2][256];
};
static_assert(sizeof(GameText) == 1036, "game message 14 is 1036 bytes");

// The state of the one game connection. Most of it lasts from GcGameTransferStart until
// GC_PROC_DESTROYED; the status and the latencies outlast the connection and are cleared by the
// next transfer.
struct GameState {
    MsgConn* conn = nullptr;
    // The first reason for which the connection failed or ended, 0 while there is none.
    uint32_t status = 0;
    uint32_t connId = 0;
    // Nonzero from the start of a transfer until its connection is gone, which keeps a second
    // transfer from starting meanwhile.
    uint32_t transferSerial = 0;
    bool established = false;
    // Set by the handshake and cleared when the goodbye is sent, so it goes out at most once on a
    // connection.
    bool mayGoodbye = false;
    bool closeTimerSet = false;
    // The newest comes first; a zero marks the end of the filled part.
    uint32_t latency[GC_LATENCY_HISTORY] = {};
    float serverStatsValue = 0.0f;
    uint32_t serverStatsCount = 0;
};

GameState& Game() {
    static GameState s_state;
    return s_state;
}

// Kept outside GameState, so the reset in GcGameCommandsUnregister does not drop the callback.
GcGameConnNotify s_connNotify;

void TellConn(MsgConn* conn) {
    if (s_connNotify)
        s_connNotify(conn);
}

// The first reason stands. After GcGameDisconnect the status is 1, so the close that follows does
// not turn it into GC_ERROR_CONNECTION_LOST.
void SetStatus(uint32_t status) {
    GameState& state = Game();
    if (!state.status)
        state.status = status;
}

void OnCloseTimer(const EventHdr*, const void*) {
    // The timer has run: the cleared flag keeps GC_PROC_DESTROYED from killing it and lets a later
    // disconnect set a new one.
    Game().closeTimerSet = false;
    GcConnClose(GC_PROTOCOL_GAME);
}

// The handler procedure of the game connection's message connection.
int OnHandshake(void*, uint32_t code) {
    GameState& state = Game();
    // When the transfer does not take the reply, the handshake is answered with 0 and the
    // connection never counts as established: it joins no queue, sends no goodbye and posts no
    // closed event.
    if (!GcTransReply(state.transferSerial, code))
        return 0;
    MsgConnSetNoDelay(state.conn, 0);
    // From here on messages are gathered in the queue shared with the login link, which
    // GcFlushOutgoing empties.
    MsgConnSetQueue(state.conn, GcGetQueue());
    state.established = true;
    state.mayGoodbye = true;
    // Comes last, so the callback finds the state complete and may send at once.
    TellConn(state.conn);
    return 1;
}

int OnGameReply(const void* record, void*) {
    const GameReply* msg = static_cast<const GameReply*>(record);
    // The result is not looked at: a reply that no request waits for does not end the connection.
    GcTransReply(msg->serial, msg->error);
    return 1;
}

// The server gives its reason before it closes. As the first status stands, the closed event then
// carries this reason instead of a lost connection.
int OnReason(const void* record, void*) {
    SetStatus(static_cast<const GameValue*>(record)->value);
    return 1;
}

int OnPerfQuery(const void*, void*) {
    uint32_t frames = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_LAST_SECOND);
    // Whole milliseconds for a frame: 60 frames give 1000 / 60 = 16. The default also avoids a
    // division by zero.
    const uintptr_t words[] = {GAME_SEND_FRAME_TIME, frames ? 1000 / frames : GC_FRAME_MS_DEFAULT};
    MsgSendArgs(Game().conn, words, 2);
    return 1;
}

int OnLatency(const void* record, void*) {
    uint32_t latency = static_cast<const GameValue*>(record)->value;
    GameState& state = Game();
    if (latency <= GC_LATENCY_MAX) {
        // Source and target overlap, so this must be memmove. Nine entries move up by one and the
        // oldest drops out.
        std::memmove(state.latency + 1, state.latency, sizeof(state.latency) - sizeof(state.latency[0]));
        state.latency[0] = latency;
    }
    // Posted even when the value was too large to be stored.
    GcPostEvent(GC_EVENT_LATENCY, nullptr, 0);
    return 1;
}

int OnGameText(const void* record, void*) {
    const GameText* msg = static_cast<const GameText*>(record);
    GcServerText* event = MemNewObject<GcServerText>(__FILE__, __LINE__);
    event->values[0] = msg->values[0];
    event->values[1] = msg->values[1];
    // Both texts are copied as whole fields of 256 characters, not just up to their end.
    for (uint32_t i = 0; i < 2; ++i)
        std::memcpy(event->texts[i], msg->texts[i], sizeof(msg->texts[i]));
    GcPostEvent(GC_EVENT_SERVER_TEXT, event, sizeof(*event));
    MemDeleteObject(event);
    return 1;
}

const MsgSendDef s_gameSendDefs[] = {MSG_SEND_DEF(s_sendGoodbye), MSG_SEND_DEF(s_sendFrameTime)};
const MsgRecvDef s_gameRecvDefs[] = {
    MSG_RECV_DEF(s_recvReply, OnGameReply),     MSG_RECV_DEF(s_recvReason, OnReason),
    MSG_RECV_DEF(s_recvPerfQuery, OnPerfQuery), MSG_RECV_DEF(s_recvLatency, OnLatency),
    MSG_RECV_DEF(s_recvText, OnGameText),
};
const MsgTables s_tables = {s_gameSendDefs, uint32_t(std::size(s_gameSendDefs)), s_gameRecvDefs,
                            uint32_t(std::size(s_gameRecvDefs))};

// Copies byte by byte, so `at` needs no alignment; the word keeps the byte order of the machine.
void StoreWord(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

// Request type 16: the transfer; the connection itself is the request.
class CGcTransferTrans : public CGcTrans {
public:
    CGcTransferTrans() : CGcTrans(GC_CODE_GAME | 16, GC_PROTOCOL_GAME) {}
    // A 0 from here, while an earlier connection still exists, means that the transfer is asked to
    // start again later.
    int Start() override { return GcGameTransferStart(m_serial, m_values, &m_address); }
    void Send() override {}
    // Posts the outcome with the error and the transfer's own values. Two values stand before the
    // address and three behind it, as in GcGameTransfer: 4 + 8 + 24 + 12 = 48 bytes.
    void Complete() override {
        struct {
            uint32_t error;
            uint32_t values[2];
            ExeSockAddr address;
            uint32_t more[3];
        } result = {m_error, {m_values[0], m_values[1]}, m_address, {m_values[2], m_values[3], m_values[4]}};
        static_assert(sizeof(result) == 48, "the transfer result is 48 bytes");
        GcPostEvent(GC_EVENT_GAME_TRANSFER, &result, sizeof(result));
    }
    uint32_t m_values[5] = {};
    ExeSockAddr m_address = {};
};

}  // namespace

int GcGameTransferStart(uint32_t serial, const uint32_t values[5], const ExeSockAddr* address) {
    GameState& state = Game();
    if (state.transferSerial)
        return 0;
    // The latencies belong to the previous server, so GcGetPing starts again from nothing.
    std::memset(state.latency, 0, sizeof(state.latency));
    // Sent in clear before the key exchange: build, program, the transfer's values and the ids of
    // the login.
    uint8_t initial[64];
    // Offsets are fixed: six words up to byte 24, the two 16-byte ids up to 56, then the last two
    // values up to 64. The values are therefore split around the ids.
    StoreWord(initial, GC_GAME_HELLO);
    StoreWord(initial + 4, ProductGetBuild());
    StoreWord(initial + 8, ProductGetProgramId());
    StoreWord(initial + 12, values[0]);
    StoreWord(initial + 16, values[1]);
    StoreWord(initial + 20, values[2]);
    const GcLoginState* login = GcGetLoginState();
    std::memcpy(initial + 24, login->accountId, GC_ID_BYTES);
    std::memcpy(initial + 40, login->characterId, GC_ID_BYTES);
    StoreWord(initial + 56, values[3]);
    StoreWord(initial + 60, values[4]);
    state.transferSerial = serial;
    // An old status would make GC_PROC_CONNECTED refuse the new socket and would hide the new
    // connection's own errors. It is cleared before the connection is opened.
    state.status = 0;
    GcConnOpen(GC_PROTOCOL_GAME, address, initial, sizeof(initial));
    return 1;
}

int GcGameConnProc(uint32_t code, HExeSocket socket, uint32_t bytes, const void* data, void** slot) {
    (void)slot;
    GameState& state = Game();
    switch (code) {
    case GC_PROC_CONNECT_FAILED:
        SetStatus(GC_ERROR_GAME_CONNECT);
        // Without a socket the serial is given back here, so that another transfer can start.
        state.transferSerial = 0;
        return 0;
    case GC_PROC_CONNECTED: {
        // A status set while connecting, as by GcGameDisconnect, means the connection is no longer
        // wanted; the 0 refuses the socket.
        if (state.status)
            return 0;
        const GcConnected* connected = static_cast<const GcConnected*>(data);
        uint32_t paramBytes = 0;
        const uint8_t* params = GcKeysGetParams(GcConnAuthIsLoopback(), &paramBytes);
        if (!params) {
            LogMsg(3, "Game server: no key-exchange parameters for the servers; not connecting");
            SetStatus(GC_ERROR_NO_KEY_EXCHANGE);
            return 0;
        }
        state.connId = connected->connId;
        // The connection exists from here on but is not yet usable for the game; OnHandshake
        // completes it and announces it.
        state.conn = MsgConnCreate(socket, MSG_CHANNEL_GAME, OnHandshake, paramBytes, params, GC_RANDOM_BYTES,
                                   connected->random);
        ASSERT(state.conn);
        return 1;
    }
    case GC_PROC_CLOSED:
        SetStatus(GC_ERROR_CONNECTION_LOST);
        // A connection that ends before its handshake posts no closed event.
        if (state.established)
            GcPostEvent(GC_EVENT_GAME_CLOSED, &state.status, sizeof(state.status));
        return 0;
    case GC_PROC_DESTROYED:
        // There is no message connection when the socket was refused in GC_PROC_CONNECTED.
        if (state.conn)
            MsgConnDestroy(state.conn, 0, 0);
        state.conn = nullptr;
        // OnCloseTimer closes by protocol, not by connection, so a timer left running would shut
        // down the next game connection.
        if (state.closeTimerSet)
            EventKillTimer(OnCloseTimer, 0);
        state.connId = 0;
        state.transferSerial = 0;
        state.established = false;
        state.mayGoodbye = false;
        state.closeTimerSet = false;
        // Told after the state is cleared, so the callback no longer finds the old connection
        // through GcGameGetConn. The status is still there to be read.
        TellConn(nullptr);
        return 0;
    case GC_PROC_DATA: {
        if (!state.conn)
            return 0;
        uint32_t param[2] = {0, 0};
        return int(MsgConnReceive(state.conn, data, bytes, param));
    }
    default:
        ASSERT_NO_SWITCH_CASE(code);
    }
}

// Holds a single callback, and null turns it off. A connection that already exists is not
// announced to it.
void GcSetGameConnNotify(GcGameConnNotify notify) {
    s_connNotify = notify;
}

uint32_t GcGameStatus() {
    return Game().status;
}

MsgConn* GcGameGetConn() {
    return Game().conn;
}

void GcGameDisconnect() {
    GameState& state = Game();
    // Set first, so that a socket still being connected is refused when it arrives.
    SetStatus(GC_DISCONNECT_REQUESTED);
    if (state.mayGoodbye) {
        state.mayGoodbye = false;
        const uintptr_t words[] = {GAME_SEND_GOODBYE};
        MsgSendArgs(state.conn, words, 1);
        // Sent now, as the queue might otherwise hold the goodbye until its interval is over.
        MsgConnFlush(state.conn);
    }
    // Without a message connection there is no one to say goodbye to, so the pending connect is
    // cancelled at once.
    if (!state.conn) {
        GcConnClose(GC_PROTOCOL_GAME);
        return;
    }
    // A repeated call leaves the first timer running and does not extend the delay.
    if (state.closeTimerSet)
        return;
    // The server has these seconds to close the connection first.
    state.closeTimerSet = true;
    EventSetTimer(GC_CLOSE_DELAY_SECONDS, OnCloseTimer, 0);
}

void GcGameTransfer(uint32_t value1, uint32_t value2, const ExeSockAddr* address, uint32_t value3, uint32_t value4,
                    uint32_t value5) {
    ASSERT(address);
    // Bit 0x40000000 is in GC_CODE_GAME but not in GC_CODE_AUTH, so it picks the game requests;
    // bit 0x20000000 also drops the present game connection. The new request is made afterwards,
    // or it would be cancelled as well.
    GcTransCancelByCode(0x60000000);
    CGcTransferTrans* trans = MemNewObject<CGcTransferTrans>(__FILE__, __LINE__);
    trans->m_values[0] = value1;
    trans->m_values[1] = value2;
    trans->m_values[2] = value3;
    trans->m_values[3] = value4;
    trans->m_values[4] = value5;
    trans->m_address = *address;
    // Must follow the filling of the fields, because polling may start the transfer, which reads
    // them.
    GcTransPollAll();
}

void GcFlushOutgoing(uint32_t intervalMs) {
    MsgQueue* queue = GcGetQueue();
    if (!queue)
        return;
    MsgQueueSetInterval(queue, intervalMs);
    // Called each frame, this sends only once the interval has run out; until then messages
    // gather.
    if (MsgQueueGetTimeLeft(queue) <= 0.0f)
        MsgQueueFlush(queue);
}

// The average covers only the filled entries: for a history of 90, 100, 50 and then zeros, the
// latest is 90 and the average 240 / 3 = 80. Without entries both are 0.
void GcGetPing(uint32_t* latest, uint32_t* average) {
    ASSERT(latest);
    ASSERT(average);
    const uint32_t* history = Game().latency;
    *latest = history[0];
    *average = 0;
    uint32_t sum = 0;
    uint32_t count = 0;
    while (count < GC_LATENCY_HISTORY && history[count])
        sum += history[count++];
    if (count)
        *average = sum / count;
}

void GcSetServerStats(float value, uint32_t count) {
    Game().serverStatsValue = value;
    Game().serverStatsCount = count;
}

void GcGetNetGraphValues(float* value, uint32_t* count) {
    ASSERT(value);
    ASSERT(count);
    *value = Game().serverStatsValue;
    *count = Game().serverStatsCount;
}

void GcGameCommandsRegister() {
    MsgChannelRegister(MSG_CHANNEL_GAME, nullptr, s_tables.sendDefs, s_tables.sendCount, s_tables.recvDefs,
                       s_tables.recvCount);
}

// The assignment frees nothing, so the connection must have gone through GC_PROC_DESTROYED before;
// otherwise its pointer and the running timer's flag are lost.
void GcGameCommandsUnregister() {
    MsgChannelUnregister(MSG_CHANNEL_GAME, nullptr);
    Game() = GameState();
}

const MsgTables* GcGameTestGetTables() {
    return &s_tables;
}
