// Inside the message layer: the connection record, the channel record and the operations its
// files share. For the message layer's own files and tests only.
#pragma once

#include <cstdint>

#include "base/crypt/bignum.h"
#include "base/crypt/rc4.h"
#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "engine/net/msg/msg.h"

const uint32_t MSGCONN_MODE_HANDSHAKE = 1;
const uint32_t MSGCONN_MODE_ENCRYPTED = 2;

const uint32_t MSG_SEND_BUFFER_BYTES = 1460;
const uint32_t MSG_KEY_BYTES = 20;

// Handshake record types.
const uint8_t MSG_HANDSHAKE_CLIENT_KEY = 0;
const uint8_t MSG_HANDSHAKE_SERVER_KEY = 1;
const uint8_t MSG_HANDSHAKE_SERVER_CODE = 2;

// The largest client public value the handshake record carries: 512 bits.
const uint32_t MSG_DH_VALUE_BYTES = 64;

// Field limits of the registration rules.
const uint32_t MSG_FIELD_LIMIT_SMALL = 512;
const uint32_t MSG_FIELD_LIMIT_LARGE = 4096;

struct MsgChannel {
    uint32_t channelId;
    const void* ownerKey;
    uint32_t refCount;  // under the channel lock
    TLink<MsgChannel> link;
    uint32_t largestRecv;  // record bytes of the largest receive definition
    TArray<MsgSendDef> sendMsgs;
    TArray<MsgRecvDef> recvMsgs;
};

struct MsgConn {
    HExeSocket socket = nullptr;
    uint32_t channelId = 0;
    MsgChannel* channel = nullptr;
    TLink<MsgConn> queueLink;
    MsgQueue* queue = nullptr;

    // The decoder's state, kept between blocks.
    const MsgRecvDef* recvDef = nullptr;  // the message being unpacked; null between messages
    const uint32_t* nextDesc = nullptr;
    const uint32_t* structStart = nullptr;
    uint32_t recvStructCount = 0;
    uint32_t recvFieldOffset = 0;
    uint32_t recvFieldBytes = 0;
    uint32_t recvFieldMaxBytes = 0;
    uint8_t* recordPos = nullptr;
    uint32_t alive = 1;

    // The reader over the current block of decrypted bytes; the rack and its bit count hold the
    // bytes of a value that the block's end cut.
    const uint8_t* readData = nullptr;
    const uint8_t* readEnd = nullptr;
    uint32_t rack = 0;
    uint32_t bitCount = 0;

    uint32_t mode = MSGCONN_MODE_HANDSHAKE;
    bool sendFailed = false;
    MsgConnHandlerProc handler = nullptr;
    uint8_t key[MSG_KEY_BYTES] = {};
    ICryptRc4 recvCipher = {};
    ICryptRc4 sendCipher = {};
    uint32_t sendBytes = 0;
    uint8_t sendBuffer[MSG_SEND_BUFFER_BYTES] = {};
    uint32_t recordBytes = 0;
    uint8_t* record = nullptr;  // the unpacked message, recordBytes long
};

// --- Channels (msgchannel.cpp) ---

// Finds channel `channelId` of `ownerKey` and takes a reference on it; stores its largest
// receive record in `*largestRecv`. Null and 0 when it is not registered.
MsgChannel* IMsgChannelAcquire(uint32_t channelId, const void* ownerKey, uint32_t* largestRecv);
void IMsgChannelRelease(MsgChannel* channel);

// The send definition of `messageId`, which must be defined.
const MsgSendDef* IMsgChannelGetSendDef(const MsgChannel* channel, uint32_t messageId);

// The receive definition of `messageId`, null when it has none.
const MsgRecvDef* IMsgChannelGetRecvDef(const MsgChannel* channel, uint32_t messageId);

// --- Decoding (msgdecode.cpp) ---

// Decodes the block of decrypted bytes the connection's reader points at, calling the handlers.
// False when the connection must fail.
bool IMsgConnDispatch(MsgConn* conn, void* param);

// --- Keys (msgkey.cpp) ---

// The private exponent of the key exchange: 512 bits drawn from the 20-byte `seed`.
void IMsgDhExponent(const uint8_t seed[MSG_KEY_BYTES], Bignum* exponent);

// From the parameter block and `exponent`: the client's public value (little-endian, up to its
// highest non-zero word) into `publicValue` with its length in `*publicBytes`, and the first 20
// bytes of the shared value into `key` (zero-padded). Both stay empty for a block that is not
// 136 bytes of version 1.
void IMsgDhValues(uint32_t paramBytes, const void* params, const Bignum* exponent,
                  uint8_t publicValue[MSG_DH_VALUE_BYTES], uint32_t* publicBytes, uint8_t key[MSG_KEY_BYTES]);

// The connection's key mix: the `bytes` (at most 20) bytes at `data` XORed into 20 zero bytes and
// stirred by five SHA-1 steps, into `mixed`.
void IMsgKeyMix(uint32_t bytes, const void* data, uint8_t mixed[MSG_KEY_BYTES]);

// IMsgKeyMix, then the RC4 key schedule over the mixed key into `cipher`.
void IMsgKeyInit(ICryptRc4* cipher, uint32_t bytes, const void* data);

// --- Flush groups (msgqueue.cpp) ---

// Moves the connection to the tail of its flush group's list of connections with pending bytes;
// nothing without a group.
void IMsgQueueJoin(MsgConn* conn);

// --- Traffic (msgperf.cpp) ---

// Counts the bytes plus the 52 bytes of TCP/IP headers a segment costs, when the current
// property context is interactive.
void IMsgPerfAddSegment(uint32_t counter, uint32_t bytes);

// The native-order word at `at`, which need not be aligned.
uint32_t IMsgReadWord(const uint8_t* at);
