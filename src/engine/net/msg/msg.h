// Message channels and message connections: the protocol layer under every server message. A
// channel is the table of one protocol, for every message id the field descriptors of the client's
// message and of the server's message with its handler; the client modules register their tables
// at start-up. A connection binds one executive socket to one channel: it runs the key exchange in
// clear, then encrypts both directions with RC4, encodes outgoing messages into a send buffer that
// its flush group sends, and decodes incoming bytes into message records for the handlers. The
// game-server client owns the connections (channel 0 the game server, 3 the login server).
//
// Wire format: every integer little-endian, every field byte-aligned, no padding. A message is a
// 16-bit id (bit 15 set on what the client sends) and then its fields in definition order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/os/win32/exe/exesocket.h"

// --- Field descriptors ---

// A field descriptor: bits 0-3 the field type, 4-7 the element size shift (a tag for types 0 to
// 3), 8-31 the count (bytes, characters, elements or repeats, by type).
typedef uint32_t MsgFieldDesc;

#define MSG_FIELD_TYPE_GET(desc) ((desc) & 0xFu)
#define MSG_FIELD_INDEX_GET(desc) (((desc) >> 4) & 0xFu)
#define MSG_FIELD_COUNT_GET(desc) ((desc) >> 8)

enum MsgFieldType : uint32_t {
    MSG_FIELD_WORD = 0,      // one 32-bit word
    MSG_FIELD_FLOAT = 1,     // one 32-bit word (a float)
    MSG_FIELD_VEC2 = 2,      // two 32-bit words
    MSG_FIELD_VEC3 = 3,      // three 32-bit words
    MSG_FIELD_INT = 4,       // the low N bytes of a 32-bit value, N = count (1 to 4)
    MSG_FIELD_BYTES = 5,     // N raw bytes, N = count
    MSG_FIELD_ARRAY = 6,     // the elements of the preceding count (type 11)
    MSG_FIELD_STRING = 7,    // u16 length, then the UTF-16 units; fewer than count characters
    MSG_FIELD_INT_B = 8,     // coded as type 4
    MSG_FIELD_BYTES_B = 9,   // coded as type 5
    MSG_FIELD_ARRAY_B = 10,  // coded as type 6
    MSG_FIELD_COUNT = 11,    // u16 element count of the array that follows, at most count
    MSG_FIELD_STRUCT = 12,   // u8 repeat count, at most count, of all the fields that follow
    MSG_FIELD_TYPES
};

// The most repeats of a group, and the largest message record of any definition.
const uint32_t MSG_FIELD_MAX_STRUCT_COUNT = 128;
const uint32_t MSG_MAX_BUFFER_SIZE = 8192;

// The descriptor words of the message tables, by the catalogue's field tokens. A counted array
// is two words: the count, then the elements.
const MsgFieldDesc MSG_U8 = 0x104;
const MsgFieldDesc MSG_U16 = 0x204;
const MsgFieldDesc MSG_U32 = 0x404;
const MsgFieldDesc MSG_W32_1 = 0x010;  // an agent id
const MsgFieldDesc MSG_W32_5 = 0x050;  // a player id
const MsgFieldDesc MSG_F32 = 0x001;
const MsgFieldDesc MSG_F32_2 = 0x021;
const MsgFieldDesc MSG_V2 = 0x002;
const MsgFieldDesc MSG_V2_1 = 0x012;  // a map position
const MsgFieldDesc MSG_V3 = 0x003;
#define MSG_B(n) (MsgFieldDesc(n) * 256 + 0x05)
#define MSG_B9(n) (MsgFieldDesc(n) * 256 + 0x09)
#define MSG_S(n) (MsgFieldDesc(n) * 256 + 0x17)
#define MSG_U8_ARRAY(n) (MsgFieldDesc(n) * 256 + 0x0B), MsgFieldDesc(0x006)
#define MSG_U16_ARRAY(n) (MsgFieldDesc(n) * 256 + 0x1B), MsgFieldDesc(0x006)
#define MSG_U32_ARRAY(n) (MsgFieldDesc(n) * 256 + 0x2B), MsgFieldDesc(0x006)
#define MSG_STRUCT(n) (MsgFieldDesc(n) * 256 + 0x0C)

// --- Message tables ---

// A message definition is an array of words: word 0 the message id, then the field descriptors
// in wire order. The message record that senders fill and handlers read holds the id as u32 and
// then each field's slot in definition order, without padding: 4 bytes for types 0, 1, 4, 8 and
// 11 (a count), 8 and 12 for types 2 and 3, N bytes for types 5 and 9, count << shift bytes for
// an array, count x 2 bytes for a string (stored with its terminator), and for a group its u32
// repeat count followed by room for all its repeats.
struct MsgSendDef {
    const uint32_t* fields;
    uint32_t count;  // words, the id included; 0 marks an undefined id
};

// Handles one received message: `record` is the unpacked message, valid only during the call;
// `param` is what MsgConnReceive was given. Answers 0 to fail the connection.
typedef int (*MsgRecvHandler)(const void* record, void* param);

struct MsgRecvDef {
    const uint32_t* fields;
    uint32_t count;
    MsgRecvHandler dispatch;
};

// The table entry of a definition array.
#define MSG_SEND_DEF(def) {def, uint32_t(sizeof(def) / sizeof((def)[0]))}
#define MSG_RECV_DEF(def, handler) {def, uint32_t(sizeof(def) / sizeof((def)[0])), handler}

// A module's two tables of one channel, as it registers them.
struct MsgTables {
    const MsgSendDef* sendDefs;
    uint32_t sendCount;
    const MsgRecvDef* recvDefs;
    uint32_t recvCount;
};

// Channel ids.
const uint32_t MSG_CHANNEL_GAME = 0;
const uint32_t MSG_CHANNEL_AUTH = 3;

struct MsgChannel;

// Adds the `sendCount` send and `recvCount` receive definitions to channel `channelId` of
// `ownerKey` (null for every channel of this program), creating the channel on its first
// registration. Every id is defined at most once per direction, and every registration must come
// before the channel's first connection. Broken tables are fatal assertions.
void MsgChannelRegister(uint32_t channelId, const void* ownerKey, const MsgSendDef* sendDefs, uint32_t sendCount,
                        const MsgRecvDef* recvDefs, uint32_t recvCount);

// MsgChannelRegister of a module's two tables, for every owner of the program.
void MsgTablesRegister(uint32_t channelId, const MsgTables* tables);

// Takes the channel out of the channel list; connections that hold it keep it until they end.
// Nothing happens when it is not registered.
void MsgChannelUnregister(uint32_t channelId, const void* ownerKey);

// Unregisters every channel (at process exit).
void MsgChannelShutdown();

// The size of the message record of the definition of `count` words at `fields` whose fields may
// hold at most `maxFieldBytes` bytes each, a group counted once more than its repeats. A
// definition that breaks a rule is a fatal assertion.
uint32_t MsgDefValidate(const uint32_t* fields, uint32_t count, uint32_t maxFieldBytes);

// --- Received messages in logs ---

// Writes "id: fields" for the received message `record` into `buffer` of `chars` characters (cut
// to fit, terminated), each field by its definition in `tables`: integers in decimal, floats and
// vectors as numbers, bytes in hexadecimal, strings quoted (control characters, backslashes and
// quotes as C-style escapes), arrays in brackets and a group's repeats in parentheses. A record
// whose id `tables` does not define gives "id: ?".
void MsgRecordFormat(const MsgTables* tables, const void* record, wchar_t* buffer, size_t chars);

// Logs at debug level that `who`, an operation of a module not built yet, received `record`,
// with its fields as MsgRecordFormat writes them.
void MsgLogInterim(const char* who, const MsgTables* tables, const void* record);

// Logs the warning that message `messageId` of the game server was ignored because its `what`
// of `value` is out of range, and answers 1: the connection goes on without it.
int MsgWarnIgnored(uint32_t messageId, const char* what, double value);

// Answers whether `name`, a name message `messageId` carries for the interface to decode, is
// neither empty nor coded text that validates; such a name is warned about as MsgWarnIgnored does.
bool MsgRefusesCodedName(uint32_t messageId, const wchar_t* name);

// --- Connections ---

struct MsgConn;

// Called with the receive param when the handshake ends: `code` 0 once encryption is established
// (answer 0 to fail the connection), else the code of the server's refusal, after which the
// connection fails whatever the answer.
typedef int (*MsgConnHandlerProc)(void* param, uint32_t code);

// The key-exchange parameter block: u32 version 1, u32 generator, 64-byte prime and 64-byte
// server public value, both little-endian.
const uint32_t MSG_DH_PARAMS_BYTES = 136;

// The parameter block of this deployment and its size in `*bytes`; null and 0 while none is
// configured, for the program carries no block of its own.
const uint8_t* MsgGetDhParams(uint32_t* bytes);

// Replaces the deployment's parameter block with the 136 bytes at `params`, or removes it when
// `params` is null (a configuration step of start-up, from the deployment's settings).
void MsgSetDhParams(const uint8_t params[MSG_DH_PARAMS_BYTES]);

// A connection on `socket` (null: one that sends nothing, for replays) to channel `channelId`,
// or null when no such channel is registered. The key exchange takes the `paramBytes` of
// `params` and the key seed of `seedBytes` at `seed` (at most 20 are used; 0 draws 20 from the
// entropy pool); the client's handshake record goes to the socket at once. Until the server's
// key record arrives the connection sends nothing.
MsgConn* MsgConnCreate(HExeSocket socket, uint32_t channelId, MsgConnHandlerProc handler, uint32_t paramBytes,
                       const void* params, uint32_t seedBytes, const void* seed);

// Ends the connection: releases its channel, leaves its flush group, closes the socket when
// `closeSocket` is set and frees it. `playerId` must be 0 for every connection of this client.
void MsgConnDestroy(MsgConn* conn, uint32_t closeSocket, uint32_t playerId);

// Takes `bytes` received bytes: handshake records in clear, then encrypted messages whose
// handlers run now with `param`; a message cut at the end stays half-read for the next call.
// Answers 1 when every byte was taken, 0 when the connection must be dropped (a broken handshake,
// an unknown id, a count beyond its field, a handler's refusal); it then refuses everything.
uint32_t MsgConnReceive(MsgConn* conn, const void* bytes, uint32_t count, void* param);

// Sends the message `record` of `bytes` bytes (at least the id word), coded by the channel's send
// definition of its id, whose record size it must match exactly (else a fatal assertion). Answers
// true when the message was queued; false when it was dropped because the connection is not
// encrypted yet or its socket has failed. A socket that refuses bytes is shut down, which ends
// the connection through its close notification, and the failure is logged.
bool MsgSend(MsgConn* conn, uint32_t bytes, const void* record);

// MsgSend with the message given as words: word 0 the id, then per field one word (two and three
// for types 2 and 3), the address of the bytes or string for types 5, 6, 7, 9 and 10, and for a
// group its repeat count followed by the words of each repeat in turn.
bool MsgSendArgs(MsgConn* conn, const uintptr_t* words, uint32_t count);

// Appends `bytes` bytes at `data` to the send buffer, sending each time it fills.
void MsgConnWrite(MsgConn* conn, uint32_t bytes, const void* data);

// Sends what the send buffer holds, if anything. Answers false when the socket has failed.
bool MsgConnFlush(MsgConn* conn);

// Sends the send buffer, empty or not; the connection must be encrypted. Answers as MsgConnFlush.
bool MsgConnFlushBuffer(MsgConn* conn);

// Nonzero `delay` keeps the system's buffering of small sends; 0 sends them at once.
void MsgConnSetNoDelay(MsgConn* conn, uint32_t delay);

// Whether the connection has finished its key exchange and sends messages.
bool MsgConnIsEncrypted(const MsgConn* conn);

// --- Flush groups ---

struct MsgQueue;

// Puts the connection into `queue` (null: none); messages encoded from now on join that group.
void MsgConnSetQueue(MsgConn* conn, MsgQueue* queue);

// A flush group with `intervalMs` between flushes, its first flush due at once.
MsgQueue* MsgQueueCreate(uint32_t intervalMs);

// Takes every connection out of the group and frees it; null is ignored.
void MsgQueueDestroy(MsgQueue* queue);

void MsgQueueSetInterval(MsgQueue* queue, uint32_t intervalMs);

// Seconds until the next flush is due, 0 or less once it is; +infinity when no connection of the
// group holds bytes.
float MsgQueueGetTimeLeft(const MsgQueue* queue);

// Sends the pending bytes of every connection of the group, in the order they were written.
void MsgQueueFlush(MsgQueue* queue);

// --- Traffic ---

const uint32_t MSG_PERF_RECEIVED = 0;
const uint32_t MSG_PERF_SENT = 1;
const uint32_t MSG_PERF_COUNTERS = 2;

// Adds `bytes` to traffic counter `counter`; any thread may call.
void MsgPerfAdd(uint32_t counter, uint32_t bytes);

// The bytes per second of counter `counter` over about the last four seconds; 0 without data.
uint32_t MsgPerfGetRate(uint32_t counter);
