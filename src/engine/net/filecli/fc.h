// The file client: fetches game content that the local archive lacks from the file servers. The
// download front end hands it lists of base file ids with a priority; it expands them through the
// dependency manifest, asks the archive which files are missing, requests those from the current
// file server within a bounded pipeline, verifies what arrives (size, delta base, CRC over content
// and id), has the front end expand it and stores it in the archive under its file id, its base
// id pointed at it. Each finished request list is reported to the context that made it.
//
// Any thread may request and cancel; FcPoll runs on the context that started the client. The
// network side runs on the executive's socket, lookup and timer threads, the background storage
// on the timer thread.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"

// --- Ids ---

// Base ids of fixed meaning; downloadable content has ids above FC_LAST_FIXED_ID.
const uint32_t FC_BASE_ID_OLD_MANIFEST = 4096;  // cleaned up like the manifest, never parsed
const uint32_t FC_BASE_ID_MANIFEST = 4097;      // the dependency manifest
const uint32_t FC_BASE_ID_PROGRAM = 4102;       // the program file, the executable
const uint32_t FC_LAST_FIXED_ID = 8191;

// The archive file of the client's settings: a profile whose section "File" holds "ClientPort"
// and, where a deployment names its file servers itself, "Host" (up to 12 values, each a host
// name or address with an optional ":port"). Without "Host" the names are built per server number.
// Other sections belong to other modules (section "Login" to the game-server client); storing the
// port keeps them.
const uint32_t FC_SETTINGS_FILE_ID = 1;
const uint32_t FC_DEFAULT_PORT = 6112;
const uint32_t FC_HOSTS = 12;

// --- Priorities and request flags ---

const uint32_t FC_PRIORITY_LOW = 0;
const uint32_t FC_PRIORITY_NORMAL = 1;
const uint32_t FC_PRIORITY_URGENT = 2;
const uint32_t FILECLI_NUM_PRIORITY = 3;

const uint32_t FC_REQUEST_PRIORITY_MASK = 3;
const uint32_t FC_REQUEST_POST_EVENT = 0x10;  // post {u32 sequence} (code 0) to the caller's context when done
const uint32_t FC_REQUEST_NO_DEPS = 0x20;     // fetch only the listed files, not their dependencies
const uint32_t FC_REQUEST_ALL = 0x40;         // fetch every file of the manifest

// Host flags of FcInitialize.
const uint32_t FC_HOST_FQDN = 1;   // fully qualified server names
const uint32_t FC_HOST_INDEX = 2;  // server names carry the program id as index

// FcSetMode bits.
const uint32_t FC_MODE_THRESHOLD_MASK = 3;     // files of lower priority wait on disk unexpanded
const uint32_t FC_MODE_DEFER = 0x40000000;     // park received files on disk until the flag clears
const uint32_t FC_MODE_SLOW_LINK = 0x80000000; // the acknowledgement window of a slow connection

// States answered by the query functions.
const uint32_t FC_STATE_LOOKING_UP = 0;   // server names are being looked up
const uint32_t FC_STATE_CONNECTING = 1;   // servers are known, none is current yet
const uint32_t FC_STATE_CONNECTED = 2;    // a current server serves the requests
const uint32_t FC_STATE_DONE = 3;         // what was asked about is complete
const uint32_t FC_STATE_NO_SERVER = 4;    // no server is known and no lookup runs
const uint32_t FC_STATE_FAILED = 5;       // the manifest came corrupt again and again: given up

// --- The download front end's part ---

// Kind bits the front end gives a verified file.
const uint32_t FC_KIND_CLIENT_CONTEXT = 1;  // expanded only on the client's context
const uint32_t FC_KIND_INCREMENTAL = 2;     // expanded in several steps

// How received files become what the archive stores (maps, models and textures expanded into their
// in-memory-ready form). Every operation may be null: such a file is stored as it arrived.
struct FcExpander {
    // The FC_KIND_ bits of a verified file of `bytes` bytes.
    uint32_t (*classify)(uint32_t bytes, const void* data);
    // Expands a verified file. Answers false while an incremental expansion needs more steps
    // (its state in `*incremental`, null at the first step). On success `*newData` is the data to
    // store (MemAlloc'd, `*newBytes` long; the client frees it) or stays null to store the file as
    // it is. A nonzero `*error` makes the client fetch the file again.
    bool (*expand)(uint32_t fileId, uint32_t bytes, const void* data, uint32_t* error, void** newData,
                   uint32_t* newBytes, void** incremental);
    // Drops an unfinished incremental state (the client is shutting down).
    void (*discard)(void* incremental);
};

// Installs the front end's operations; null restores storing files as they arrive. Call it before
// FcInitialize.
void FcSetExpander(const FcExpander* expander);

// --- Start and stop ---

// Starts the client on `archive` (writable; the client keeps a reference) from the current event
// context, the client context that FcPoll runs on, with FC_HOST_ flags for the server names.
void FcInitialize(HArchive archive, uint32_t hostFlags);

// Stops the network side, stores or drops what was received, destroys every task and request and
// releases the archive. The client context must have quit before (fatal otherwise).
void FcShutdown();

// The server port of the settings (FC_DEFAULT_PORT unless they name another); the login and game
// connections use it too.
uint32_t FcGetServerPort();

// --- Requests ---

// Queues a task for `count` base ids with the priority and FC_REQUEST_ flags of `flags`, and
// answers its sequence number, which the caller's property context hands out (never 0).
uint32_t FcRequestFiles(const uint32_t* baseIds, uint32_t count, uint32_t flags);

// Destroys the calling context's task of `sequence` (none is ignored). When no task is left, the
// server is asked to forget what it has queued.
void FcCancelTask(uint32_t sequence);

// FC_STATE_DONE when the calling context's task of `sequence` is finished (for 0: every task),
// FC_STATE_FAILED when it waits for a manifest that was given up, else the connection state.
uint32_t FcGetTaskState(uint32_t sequence);

struct FcProgress {
    uint32_t received;       // bytes of the file in transfer
    uint32_t size;           // its compressed size (0 when none is in transfer)
    uint32_t downloadIndex;  // requests whose file arrived, was already there, or that ended unanswered
    uint32_t localIndex;     // the same, without the files that came over the network
    uint32_t bloatIndex;     // requests destroyed
    uint32_t indexTotal;     // requests created
    uint64_t totalReceived;  // file bytes received since the start
    uint32_t busy;           // 1 while a task waits for the manifest or no program file is known
};

// Fills `progress`; answers FC_STATE_DONE when the program file is known and no task and no
// request is left, FC_STATE_FAILED when a task waits for a manifest that was given up, else the
// connection state.
uint32_t FcGetProgress(FcProgress* progress);

// FC_STATE_DONE with the program file's id in `*fileId` once a server has named it, else the
// connection state.
uint32_t FcGetProgramFile(uint32_t* fileId);

// Queues an urgent task for the program file under its base id and answers its sequence; the
// program file must be known.
uint32_t FcRequestProgramFile();

// Sets the FC_MODE_ bits: the priority threshold, deferral and the slow-link window.
void FcSetMode(uint32_t mode);

// On the client context: stores or expands one received file and completes tasks. Answers 1 when a
// file was finished since the last call.
uint32_t FcPoll();

// --- Hooks for tests ---

// Replaces the millisecond clock of the network side (null: the executive's clock).
void FcTestSetClock(uint32_t (*clock)());

// Before FcInitialize: the server names looked up, in place of the settings' (count 0: none).
// Null restores the settings.
void FcTestSetHosts(const wchar_t* const* names, uint32_t count);

// Before FcInitialize: the network side's 300 ms timer waits for FcTestTick instead of running.
void FcTestSetManualTimer(bool manual);

// Runs the network side's timer once.
void FcTestTick();

// A server connection without a socket: what the client sends goes to `write`.
struct FcTestServer;
typedef void (*FcTestWriteProc)(uintptr_t param, const void* bytes, uint32_t count);

// A server of `group` (0 to 2) whose connection has just been made; its greeting has gone to
// `write`. Its last connect attempt is now.
FcTestServer* FcTestServerConnect(uint32_t group, FcTestWriteProc write, uintptr_t param);

// Hands the client bytes the server sent; answers false when the client dropped the connection.
// `*consumed` receives the bytes taken; the rest must be offered again with what follows.
bool FcTestServerReceive(FcTestServer* server, const void* bytes, uint32_t count, uint32_t* consumed);

// Reports the connection closed, as the socket layer does after the client or the server ended it.
void FcTestServerClose(FcTestServer* server);

// Whether `server` is the current server.
bool FcTestServerIsCurrent(FcTestServer* server);
