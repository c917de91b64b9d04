// Inside the file client: what its three parts call of each other. The task side (fctask.cpp,
// fcdeps.cpp) owns tasks, requests and the dependency manifest; the server side (fcserver.cpp,
// fcpacket.cpp) owns the file-server connections and the wire format; the archive side
// (fcarchive.cpp, fcstore.cpp) owns received files until they are stored. Each calls the others
// with its own lock released.
#pragma once

#include <cstdint>

#include "base/os/win32/exe/exesocket.h"
#include "base/rtl/array.h"
#include "base/rtl/exe/filemgr.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "base/rtl/lock.h"
#include "base/rtl/priqueue.h"
#include "engine/event/event.h"
#include "engine/net/filecli/fc.h"

struct PropContext;

// Saved copies: an id with this bit names an older version kept as a delta base.
const uint32_t FC_SAVED_BIT = 0x80000000;

// The stream of a file id that holds a raw download parked on disk: the data, zero-padded to a
// multiple of 4 bytes, then u32 CRC, u32 output bytes, u32 compressed bytes.
const uint8_t FC_SAVED_STREAM = 255;
const uint32_t FC_SAVED_TRAILER_BYTES = 12;

// Little-endian words of the wire and disk formats.
inline uint32_t IFcGetWord(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
inline void IFcPutWord(uint8_t* at, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// --- Wire format ---

const uint32_t FC_PACKET_HEADER_BYTES = 4;
const uint32_t FC_PACKET_MAX_BYTES = 32772;
// Packets up to this length are read where they lie; longer ones are gathered first.
const uint32_t FC_PACKET_IN_PLACE_BYTES = 1460;
const uint32_t FC_MAX_FILE_BYTES = 0x3F00000;
const uint32_t FC_REQUESTS_PER_BATCH = 16;
const uint8_t FC_FIRST_SEQUENCE = 0xF1;
const uint32_t FC_PROGRAM_ID = 1;

// Packet types.
const uint8_t FC_PACKET_HELLO = 0;
const uint8_t FC_PACKET_ACCEPTED = 1;
const uint8_t FC_PACKET_SERVER_INFO = 2;
const uint8_t FC_PACKET_REQUEST = 3;
const uint8_t FC_PACKET_FILE_HEADER = 5;
const uint8_t FC_PACKET_FILE_DATA = 6;
const uint8_t FC_PACKET_ACK = 7;
const uint8_t FC_PACKET_KEEP_ALIVE = 8;
const uint8_t FC_PACKET_IDLE = 9;
const uint8_t FC_PACKET_FLUSH = 15;
const uint8_t FC_PACKET_WINDOW = 16;
const uint32_t FC_PACKET_TYPES = 16;  // types the server may send are below this

// One entry of a request batch: a file and the older copy it may be sent against (0: whole).
struct FcWireRequest {
    uint32_t fileId;
    uint32_t deltaBaseId;
};

// --- Acknowledgement window ---

const uint32_t FC_WINDOW_MIN = 512;
const uint32_t FC_WINDOW_MAX = 32768;
const uint32_t FC_WINDOW_STEPS = 4;  // round trips in a row that change the window

struct FcWindowState {
    uint32_t window;
    uint32_t fastStreak;
    uint32_t slowStreak;
};

// Adapts `state` to one measured round trip against `targetMs`; answers whether the window changed
// (the streaks then start again).
bool IFcWindowAdapt(FcWindowState* state, uint32_t rttMs, uint32_t targetMs);

// --- The dependency manifest (fcdeps.cpp) ---

// Parse errors of a manifest.
const uint32_t FC_MANIFEST_OK = 0;
const uint32_t FC_MANIFEST_SHORT = 1;          // under 4 bytes, or a record begun with under 8 left
const uint32_t FC_MANIFEST_BAD_HEAD = 2;       // word 0 is not 0
const uint32_t FC_MANIFEST_NO_FILE_ID = 3;      // a file id of 0 (or with the top bit set)
const uint32_t FC_MANIFEST_NO_BASE_ID = 4;      // a base id of 0 (or with the top bit set)
const uint32_t FC_MANIFEST_UNTERMINATED = 5;   // a record without its closing 0
const uint32_t FC_MANIFEST_DUPLICATE = 6;      // a base id listed twice
const uint32_t FC_MANIFEST_UNKNOWN_DEPENDENCY = 7;  // a dependency no record lists: FcManifest.unknown

struct FcDepRecord {
    uint32_t baseId;
    uint32_t fileId;
    uint32_t depFirst;  // into FcManifest::deps
    uint32_t depCount;
};

struct FcManifest {
    TArray<FcDepRecord> records;    // in manifest order
    TArray<uint32_t> deps;          // the dependency base ids of every record
    TArray<ArraySortedEntry> byBase;  // {base id, record index} sorted by base id
    // After FC_MANIFEST_UNKNOWN_DEPENDENCY: the dependency, and the file id and base id needing it.
    uint32_t unknown[3];
};

// Parses `bytes` bytes of manifest into `out` (emptied first); answers an FC_MANIFEST_ error.
uint32_t IFcManifestParse(const void* data, uint32_t bytes, FcManifest* out);

// The record of `baseId`, null when the manifest does not list it.
const FcDepRecord* IFcManifestFind(FcManifest& manifest, uint32_t baseId);

// One file to fetch: its file id and base id.
struct FcFilePair {
    uint32_t fileId;
    uint32_t baseId;
};

// Appends to `out` the files of `baseIds`: with `withDeps` each after all of its dependencies,
// every base id once; base ids the manifest lacks are left out. A dependency that it lacks is
// logged and skipped.
void IFcManifestExpand(FcManifest& manifest, const uint32_t* baseIds, uint32_t count, bool withDeps,
                       TArray<FcFilePair>* out);

// The loaded manifest, under the dependency table's own lock: installed, cleared, queried.
void IFcDepsSet(FcManifest* manifest);  // takes the contents, leaving `manifest` empty
void IFcDepsClear();
// The current file id of `baseId`; 0 when it is not listed.
uint32_t IFcDepsGetFileId(uint32_t baseId);
// IFcManifestExpand over the loaded manifest; every record when `all`.
void IFcDepsExpand(const uint32_t* baseIds, uint32_t count, bool withDeps, bool all, TArray<FcFilePair>* out);

// --- The task side (fctask.cpp) ---

// The calling thread's event context; null on threads without a property context.
EventContext* IFcActiveContext();

// The server side's reports.
void IFcServerChanged(bool available, uint32_t programFileId, uint32_t manifestId, uint32_t value);
// A whole file from the current server (`data` MemAlloc'd, taken over). False when no request
// waits for it: the server is then dropped.
bool IFcFileComplete(uint32_t fileId, uint32_t crc, uint32_t outputBytes, uint32_t compressedBytes, void* data);
void IFcFlushAnswer(uint32_t fileId);

// The archive side's reports.
// A file failed its check or its expansion: it is fetched again, whole, urgently.
void IFcFetchAgain(uint32_t fileId, uint32_t baseId);
// A manifest was stored under `fileId`: it is parsed and installed, or deleted and fetched again.
void IFcManifestStored(uint32_t fileId, const void* data, uint32_t bytes);
// A file was stored: tasks are completed.
void IFcFilesStored();

// --- The server side (fcserver.cpp, fcpacket.cpp) ---

void IFcSrvStart(uint32_t hostFlags);
void IFcSrvStop();
// FC_STATE_LOOKING_UP, FC_STATE_CONNECTING, FC_STATE_CONNECTED or FC_STATE_NO_SERVER.
uint32_t IFcSrvGetState();
void IFcSrvGetProgress(uint32_t* received, uint32_t* size, uint64_t* total);
void IFcSrvSetRequestsOutstanding(bool on);
void IFcSrvDropCurrent();
void IFcSrvSendFlush();
// Sends up to FC_REQUESTS_PER_BATCH requests to the current server; false without one.
bool IFcSrvSendRequests(const FcWireRequest* entries, uint32_t count);
void IFcSrvSetWindowIndex(uint32_t index);
uint32_t IFcSrvGetPort();
uint32_t IFcClock();

// --- The archive side (fcarchive.cpp, fcstore.cpp) ---

const uint32_t FC_LIST_FOREGROUND = 0;
const uint32_t FC_LIST_BACKGROUND = 1;  // THREAD_BG: the archive timer's list

// Pass results.
const uint32_t FC_PASS_IDLE = 0;
const uint32_t FC_PASS_SKIPPED = 1;   // another pass was running
const uint32_t FC_PASS_TRY_LATER = 2;
const uint32_t FC_PASS_WORKED = 3;

// Starts on `archive` with the client's event context (may be null) and property context.
void IFcArcStart(HArchive archive, EventContext* clientContext, PropContext* clientProps);
// Forces both lists empty and releases the archive.
void IFcArcShutdown();

// Whether the archive holds `fileId` as the current version of `baseId`. Otherwise a pending
// record is made or raised to `priority`, and the answer tells the older copy the file may come
// against and whether its data is already here.
bool IFcArcPresent(uint32_t priority, uint32_t fileId, uint32_t baseId, uint32_t* deltaBaseId, bool* received);
// Whether the archive holds `fileId` as the current version of `baseId`, with no record pending.
bool IFcArcHolds(uint32_t fileId, uint32_t baseId);
// A received file for the pending record of `fileId` (data taken over).
void IFcArcFileArrived(uint32_t fileId, uint32_t deltaBaseId, uint32_t crc, uint32_t outputBytes,
                       uint32_t compressedBytes, void* data);
// One pass over a list; FC_PASS_ result.
uint32_t IFcArcPass(uint32_t list, bool forced);
// Whether a record was stored since the last call.
bool IFcArcTakeFinished();
void IFcArcCancel();
void IFcArcSetMode(uint32_t threshold, bool defer);
// Demotes stored content that the loaded manifest has replaced.
void IFcArcPurge();
// Copies the stored file `fileId` into `out`; false when the archive lacks it.
bool IFcArcRead(uint32_t fileId, TArray<uint8_t>* out);
// Deletes `fileId` and `baseId` and commits the file table.
void IFcArcDeleteAndCommit(uint32_t fileId, uint32_t baseId);

// --- Inside the archive side ---

// One file awaited or received, from the present question until it is stored.
struct FcArcRec {
    THashKeyVal<uint32_t> fileId;  // the table's key; 0 for the lists' priority markers
    THashLink<FcArcRec> hashLink;
    TLink<FcArcRec> workLink;
    uint32_t priority = 0;
    uint32_t baseId = 0;
    uint32_t deltaBaseId = 0;            // 0: none
    FmStream* deltaStream = nullptr;     // the delta base's saved copy, open for reading
    FmStream* savedStream = nullptr;     // FC_SAVED_STREAM, open for reading
    bool savedDataOnDisk = false;
    uint32_t crc = 0;
    uint32_t outputBytes = 0;
    uint32_t compressedBytes = 0;        // 0 once verified
    void* incrementalBloat = nullptr;    // the front end's state between steps
    uint8_t* data = nullptr;             // compressedBytes, or outputBytes once verified
    int32_t kind = -1;                   // FC_KIND_ bits; -1 until classified
    uint32_t list = 0;                   // the work list it was last linked into
};

// Outcomes of one step of a record.
const uint32_t FC_STEP_LEFT = 0;       // finished, failed or parked: it left the list
const uint32_t FC_STEP_STAYED = 1;     // an incremental expansion needs more steps
const uint32_t FC_STEP_TRY_LATER = 2;  // waiting for a read
const uint32_t FC_STEP_MOVED = 3;      // moved to the client context's list

// The archive side's state as its two files share it; every field under `lock`.
struct FcArcState {
    FcArcState();
    OsCritSect lock;
    FmArchive* archive = nullptr;
    HArchive handle = nullptr;
    EventContext* clientContext = nullptr;
    PropContext* clientProps = nullptr;
    THashTable<FcArcRec, THashKeyVal<uint32_t>> s_pending;
    TList<FcArcRec> lists[2];
    FcArcRec markers[2][FILECLI_NUM_PRIORITY];
    uint32_t threshold = 0;
    bool defer = false;
};
FcArcState& IFcArcState();

// The download front end's operations (FcSetExpander).
const FcExpander& IFcExpander();

// Links `record` behind the marker of its priority in `list`.
void IFcArcLink(FcArcRec* record, uint32_t list);
// Ends a record: out of its list and the table, its streams closed, its data and state freed.
void IFcArcDestroy(FcArcRec* record);
// Writes the record's data to its saved stream and drops it from memory.
void IFcArcSaveToDisk(FcArcRec* record);
// Deletes `id` unless a record has it open; `id` names an entry the archive side owns.
void IFcArcDeleteName(uint32_t id);
// Links `id` to its saved-copy id and deletes it; false when it is absent or a record has it open.
bool IFcArcDemote(uint32_t id);

// One step of `record`, which is in `list`, under the lock (released around the work). Forced
// steps wait for reads instead of answering FC_STEP_TRY_LATER. `*refetch` is set when the file
// must be fetched again and `*stored` when it was stored; `*manifest` then holds a stored manifest.
uint32_t IFcArcStep(FcArcRec* record, uint32_t list, bool forced, bool* refetch, bool* stored,
                    TArray<uint8_t>* manifest);

// --- Inside the server side ---

// Server flags.
const uint32_t FC_SERVER_READY = 1;   // it has sent its server information
const uint32_t FC_SERVER_FAILED = 4;  // it failed before it was ready: the next attempt switches the port
const uint32_t FC_SERVER_CLOSED_HERE = 8;  // the client itself is closing its connection

// One resolved file-server address.
struct FcServer {
    THashKeyVal<uint64_t> key;  // its address and port, as stored
    THashLink<FcServer> hashLink;
    TLink<FcServer> allLink;
    TLink<FcServer> groupLink;
    ExeSockAddr address = {};
    uint32_t group = 0;
    uint32_t flags = 0;
    uint32_t connectId = 0;       // nonzero while a connect is under way
    uint32_t lastAttempt = 0;     // of a connect, or when it was lost
    uint32_t rtt = 0;             // from the connect attempt to its server information
    HExeSocket socket = nullptr;
    FcTestServer* test = nullptr; // a connection of the tests, in place of a socket
    bool counted = false;         // counts among its group's connecting or connected servers
    uint32_t bytesSinceAck = 0;
    uint32_t lastReceive = 0;
    uint32_t keepAlive = 0;
    uint32_t programFileId = 0;
    uint32_t manifestId = 0;
    uint32_t value = 0;
    uint8_t clientSeq = FC_FIRST_SEQUENCE;
    uint8_t serverSeq = FC_FIRST_SEQUENCE;
    uint32_t fastStreak = 0;
    uint32_t slowStreak = 0;
    uint32_t seqTime = 0;         // when the client last advanced its sequence
    uint32_t windowSent = 0;
    uint32_t window[2] = {};
    uint8_t* reassembly = nullptr;
    uint32_t reassemblyPos = 0;
    uint32_t reassemblyEnd = 0;   // 0: no packet being gathered
};

struct FcTestServer {
    FcServer* server;
    FcTestWriteProc write;
    uintptr_t param;
};

// The file in transfer from the current server.
struct FcIncoming {
    uint32_t fileId;
    uint32_t outputBytes;
    uint32_t compressedBytes;
    uint32_t crc;
    uint32_t received;
    uint8_t* buffer;  // null while no file is in transfer
};

// The server side's state as its two files share it; every field under `lock`, which is held once
// (never nested) wherever it is let go around a call into the task side.
struct FcSrvState {
    FcSrvState();
    OsCritSect lock;
    THashTable<FcServer, THashKeyVal<uint64_t>> servers;
    TList<FcServer> all;
    TList<FcServer> groups[3];
    FcServer* s_currSrv = nullptr;
    uint32_t attempts = 0;
    uint32_t groupCount[3] = {};
    uint32_t windowIndex = 0;
    bool requestsOutstanding = false;
    bool stopping = false;
    FcIncoming incoming = {};
    uint64_t totalReceived = 0;
};
FcSrvState& IFcSrvState();

// The packet layer (fcpacket.cpp), under the lock.
// Sends `count` bytes on the server's connection.
void IFcSrvWrite(FcServer* server, const void* bytes, uint32_t count);
// The greeting a new connection opens with, into `out`; answers its length.
const uint32_t FC_GREETING_BYTES = 21;
void IFcSrvMakeGreeting(uint8_t* out);
// Takes what arrived; false when the connection must be dropped. `*consumed` receives what was taken.
bool IFcSrvRead(FcServer* server, const uint8_t* data, uint32_t bytes, uint32_t* consumed);
// Sends the window of the table entry in use when it differs from the one last sent.
void IFcSrvSendWindow(FcServer* server);
// Sets a connection's sequences, window and times to those of a new connection.
void IFcSrvResetConnection(FcServer* server);
// Drops the file in transfer.
void IFcSrvDropIncoming();
void IFcSrvSendKeepAlive(FcServer* server);

// The connection layer (fcserver.cpp), under the lock.
// Marks `server` lost; a current server's loss is reported to the task side.
void IFcSrvMarkLost(FcServer* server);
// Ends the server's connection; its close is reported later.
void IFcSrvCloseConnection(FcServer* server);
// Picks the current server.
void IFcSrvSelect();
