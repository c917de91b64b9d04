// Message connections of msg.h: the handshake, the send buffer and the receive path.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/net/msg/msgint.h"
#include "engine/net/services/gamerandom.h"

namespace {

// Decryption works on stack copies of this many bytes at a time.
const uint32_t MSG_RECEIVE_CHUNK_BYTES = 4096;

// The length byte of a handshake record counts its own two header bytes: a 20-byte key arrives as
// a record of 22 bytes (0x16).
const uint32_t MSG_HANDSHAKE_SERVER_KEY_BYTES = 2 + MSG_KEY_BYTES;
// Two header bytes and a 4-byte code; TakeHandshake accepts a longer record and ignores the rest.
const uint32_t MSG_HANDSHAKE_SERVER_CODE_MIN_BYTES = 6;

// Sends the client's public value in clear: {type 0, length, value}.
void SendClientKey(MsgConn* conn, const uint8_t* publicValue, uint32_t publicBytes) {
    ASSERT(publicBytes <= MSG_DH_VALUE_BYTES);
    uint8_t record[2 + MSG_DH_VALUE_BYTES];
    record[0] = MSG_HANDSHAKE_CLIENT_KEY;
    record[1] = uint8_t(publicBytes + 2);
    std::memcpy(record + 2, publicValue, publicBytes);
    ExeSocketSend(conn->socket, record, publicBytes + 2);
}

// The server's key material: both ciphers start from the same state and advance apart.
int HandshakeServerKey(MsgConn* conn, const uint8_t* serverBytes, void* param) {
    uint8_t key[MSG_KEY_BYTES];
    // conn->key holds what IMsgDhValues left there in MsgConnCreate; the session key is that value
    // XORed byte by byte with the server's, for example 0x5A ^ 0x0F = 0x55.
    for (uint32_t i = 0; i < MSG_KEY_BYTES; ++i)
        key[i] = conn->key[i] ^ serverBytes[i];
    // The mode and both ciphers must be set before the handler runs: MsgSend drops messages in any
    // other mode, so a handler that sends its first message from this call depends on them.
    conn->mode = MSGCONN_MODE_ENCRYPTED;
    IMsgKeyInit(&conn->recvCipher, MSG_KEY_BYTES, key);
    conn->sendCipher = conn->recvCipher;
    MemWipe(key, sizeof(key));
    MemWipe(conn->key, sizeof(conn->key));
    // Code 0 reports the finished key exchange. A handler that answers 0 makes TakeHandshake fail,
    // and MsgConnReceive then marks the connection dead.
    return conn->handler(param, 0);
}

// Takes the handshake records at the front of `*bytes`, advancing past them. False when a record
// breaks the rules; a record must arrive whole within one receive.
bool TakeHandshake(MsgConn* conn, const uint8_t** bytes, const uint8_t* end, void* param) {
    // The key record changes the mode and so ends the loop. Encrypted bytes behind it in the same
    // receive stay for MsgConnReceive: of 32 bytes with a 22-byte key record, `*bytes` stops 10
    // before `end`.
    while (conn->mode == MSGCONN_MODE_HANDSHAKE && *bytes < end) {
        const uint8_t* at = *bytes;
        uint32_t have = uint32_t(end - at);
        // The order matters: at[1] is read only once two bytes are known to be there. A zero
        // length would advance by nothing and loop forever.
        if (have < 2 || !at[1] || at[1] > have) {
            LogMsg(2, "Message channel %u: broken handshake record from the server", conn->channelId);
            return false;
        }
        uint32_t length = at[1];
        *bytes += length;
        if (at[0] == MSG_HANDSHAKE_SERVER_KEY && length == MSG_HANDSHAKE_SERVER_KEY_BYTES) {
            if (!HandshakeServerKey(conn, at + 2, param))
                return false;
            continue;
        }
        if (at[0] == MSG_HANDSHAKE_SERVER_CODE && length >= MSG_HANDSHAKE_SERVER_CODE_MIN_BYTES) {
            uint32_t code;
            std::memcpy(&code, at + 2, sizeof(code));
            // The handler's answer is not used, because a code record ends the connection either
            // way.
            conn->handler(param, code);
            return false;
        }
        LogMsg(2, "Message channel %u: unexpected handshake record %u of %u bytes", conn->channelId, at[0], length);
        return false;
    }
    return true;
}

// Shuts the socket down after it refused bytes: its close notification ends the connection.
void SendFailed(MsgConn* conn) {
    if (conn->sendFailed)
        return;
    // From here on MsgSend drops new messages and MsgConnFlushBuffer no longer calls the socket.
    conn->sendFailed = true;
    LogMsg(2, "Message channel %u: the socket refused outgoing bytes; shutting the connection down",
           conn->channelId);
    ExeSocketShutdown(conn->socket, 1);
}

}  // namespace

// Answers null when the channel cannot be acquired. Without a socket the connection is still built
// but sends no client key, and the server's bytes can be fed straight to MsgConnReceive.
MsgConn* MsgConnCreate(HExeSocket socket, uint32_t channelId, MsgConnHandlerProc handler, uint32_t paramBytes,
                       const void* params, uint32_t seedBytes, const void* seed) {
    ASSERT(handler);
    ASSERT(params || !paramBytes);
    ASSERT(seed || !seedBytes);
    uint32_t largestRecv = 0;
    MsgChannel* channel = IMsgChannelAcquire(channelId, nullptr, &largestRecv);
    if (!channel)
        return nullptr;

    MsgConn* conn = MemNewObject<MsgConn>(__FILE__, __LINE__);
    conn->socket = socket;
    conn->channelId = channelId;
    conn->channel = channel;
    conn->handler = handler;
    // The decoder steps through this buffer by the field descriptors alone, so it must hold the
    // channel's largest record. Four bytes is the minimum because the message id is stored before
    // any field.
    conn->recordBytes = largestRecv > sizeof(uint32_t) ? largestRecv : uint32_t(sizeof(uint32_t));
    conn->record = static_cast<uint8_t*>(MemAlloc(conn->recordBytes, MEM_ZERO, __FILE__, __LINE__));

    // conn->key serves twice: here as the seed of the exponent, and after IMsgDhValues as the
    // client's share of the session key.
    if (seedBytes)
        std::memcpy(conn->key, seed, seedBytes < MSG_KEY_BYTES ? seedBytes : MSG_KEY_BYTES);
    else
        GameRandomBytes(MSG_KEY_BYTES, conn->key);

    Bignum exponent;
    BignumConstruct(&exponent);
    IMsgDhExponent(conn->key, &exponent);
    uint8_t publicValue[MSG_DH_VALUE_BYTES];
    uint32_t publicBytes = 0;
    IMsgDhValues(paramBytes, params, &exponent, publicValue, &publicBytes, conn->key);
    // The exponent is the connection's private key.
    uint32_t exponentBytes = 0;
    MemWipe(const_cast<uint8_t*>(BignumGetBytes(&exponent, &exponentBytes)), exponentBytes);
    BignumDestruct(&exponent);

    if (socket)
        SendClientKey(conn, publicValue, publicBytes);
    return conn;
}

// Bytes still in the send buffer are dropped, not flushed. A handler must not call this for the
// connection it is being called from, since MsgConnReceive still uses `conn` after the handler
// returns.
void MsgConnDestroy(MsgConn* conn, uint32_t closeSocket, uint32_t playerId) {
    ASSERT(conn);
    ASSERT(!playerId);
    IMsgChannelRelease(conn->channel);
    if (closeSocket && conn->socket)
        ExeSocketClose(conn->socket);
    conn->queueLink.Unlink();
    MemWipe(conn->key, sizeof(conn->key));
    MemWipe(&conn->recvCipher, sizeof(conn->recvCipher));
    MemWipe(&conn->sendCipher, sizeof(conn->sendCipher));
    // Only the first sendBytes bytes can still be clear text; MsgConnFlushBuffer wipes what it has
    // sent.
    MemWipe(conn->sendBuffer, conn->sendBytes);
    MemFree(conn->record);
    MemDeleteObject(conn);
}

// Answers 1 while the connection can go on and 0 once it has failed; later bytes are then ignored.
// After the handshake a message may be split at any byte between calls.
uint32_t MsgConnReceive(MsgConn* conn, const void* bytes, uint32_t count, void* param) {
    ASSERT(conn);
    ASSERT(bytes || !count);
    IMsgPerfAddSegment(MSG_PERF_RECEIVED, count);
    if (!conn->alive)
        return 0;
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    const uint8_t* end = at + count;
    // On success either the mode is encrypted or `at` has reached `end`, so the loop below never
    // decrypts handshake bytes.
    if (!TakeHandshake(conn, &at, end, param)) {
        conn->alive = 0;
        return 0;
    }
    uint8_t plain[MSG_RECEIVE_CHUNK_BYTES];
    while (at < end) {
        uint32_t chunk = uint32_t(end - at) < MSG_RECEIVE_CHUNK_BYTES ? uint32_t(end - at) : MSG_RECEIVE_CHUNK_BYTES;
        // The cipher state carries over between chunks, so every byte must pass through it once
        // and in order. 10000 bytes go as 4096, 4096 and 1808.
        ICryptRc4Apply(&conn->recvCipher, plain, at, chunk);
        at += chunk;
        conn->readData = plain;
        conn->readEnd = plain + chunk;
        bool decoded = IMsgConnDispatch(conn, param);
        // The pointers lead into this function's stack and must not outlive the chunk. An
        // unfinished field is kept in the rack and the record instead.
        conn->readData = nullptr;
        conn->readEnd = nullptr;
        if (!decoded) {
            conn->alive = 0;
            return 0;
        }
    }
    return 1;
}

// A full buffer is flushed at once, so there is always room at the top of the loop. With 3 bytes
// free, a write of 10 copies 3, flushes and keeps 7.
void MsgConnWrite(MsgConn* conn, uint32_t bytes, const void* data) {
    ASSERT(conn);
    ASSERT(data || !bytes);
    const uint8_t* from = static_cast<const uint8_t*>(data);
    while (bytes) {
        uint32_t room = MSG_SEND_BUFFER_BYTES - conn->sendBytes;
        uint32_t take = bytes < room ? bytes : room;
        std::memcpy(conn->sendBuffer + conn->sendBytes, from, take);
        conn->sendBytes += take;
        from += take;
        bytes -= take;
        if (conn->sendBytes == MSG_SEND_BUFFER_BYTES)
            MsgConnFlushBuffer(conn);
    }
}

bool MsgConnFlush(MsgConn* conn) {
    ASSERT(conn);
    if (!conn->sendBytes)
        return !conn->sendFailed;
    return MsgConnFlushBuffer(conn);
}

bool MsgConnFlushBuffer(MsgConn* conn) {
    ASSERT(conn);
    ASSERT_MSG(conn->mode == MSGCONN_MODE_ENCRYPTED, "mc->mode == MSGCONN_MODE_ENCRYPTED");
    uint8_t cipher[MSG_SEND_BUFFER_BYTES];
    uint32_t bytes = conn->sendBytes;
    // This advances the send cipher even when there is no socket or it refuses the bytes.
    ICryptRc4Apply(&conn->sendCipher, cipher, conn->sendBuffer, bytes);
    // The clear text of a login message holds the password proof: it does not outlive its send.
    MemWipe(conn->sendBuffer, bytes);
    conn->sendBytes = 0;
    // Without a socket the bytes are discarded and the flush still counts as a success.
    if (conn->socket && !conn->sendFailed && !ExeSocketSend(conn->socket, cipher, bytes))
        SendFailed(conn);
    IMsgPerfAddSegment(MSG_PERF_SENT, bytes);
    return !conn->sendFailed;
}

void MsgConnSetNoDelay(MsgConn* conn, uint32_t delay) {
    ASSERT(conn);
    if (conn->socket)
        ExeSocketSetNoDelay(conn->socket, delay);
}

// False until the server's key record has been taken; until then MsgSend and MsgSendArgs drop
// their messages.
bool MsgConnIsEncrypted(const MsgConn* conn) {
    ASSERT(conn);
    return conn->mode == MSGCONN_MODE_ENCRYPTED;
}
