// The server connections of the game-server client (gcint.h): one reference-counted record per
// connection attempt, the login server's addresses, connecting with retries, the socket notify
// procedure on the socket thread, and the network events it posts, handled on the pumping thread.
#include <atomic>
#include <cstddef>
#include <cstring>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/lock.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/product.h"
#include "base/rtl/random.h"
#include "base/rtl/url.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/net/services/gamerandom.h"
#include "param/param.h"

namespace {

// Retries come on top of the first attempt: NotifyFailed counts them down, so a login connection
// is tried twice and a game connection (2) three times.
const uint32_t GC_AUTH_RETRIES = 1;
const uint32_t GC_GAME_RETRIES = 2;
const uint32_t GC_SOCKET_BUFFER_BYTES = 65535;
const uint32_t GC_HOST_NAME_CHARS = 128;
const uint32_t GC_SHUTDOWN_POLL_MS = 10;

// The login connection's first words, fixed by the servers.
const uint32_t GC_AUTH_HELLO = 0x000C0400;
const uint32_t GC_AUTH_HELLO_LAST = 4;

}  // namespace

// The creator's reference belongs to the socket side and is dropped when the attempt finally fails
// or the socket closes. A second one goes with the connected event to the pumping thread's link,
// so the record lives until both sides have let go.
struct GcConn {
    THashKeyVal<uint32_t> id;  // the table's key, never 0
    THashLink<GcConn> hashLink;
    std::atomic<uint32_t> refCount{1};
    uint32_t protocol = 0;
    uint32_t serverIndex = 0;
    // Identifies an attempt still in flight so CloseProtocol can cancel it; 0 once the attempt has
    // connected or failed.
    uint32_t pendingConnectId = 0;
    HExeSocket socket = nullptr;
    uint32_t retriesLeft = 0;
    ExeSockAddr address = {};
    // Kept for the life of the record because a retry passes the same bytes to the socket layer
    // again.
    TArray<uint8_t> initial;
};

namespace {

// A connected socket as the pumping thread drives it.
struct GcLink {
    THashKeyVal<uint32_t> id;  // the connection id
    THashLink<GcLink> hashLink;
    HExeSocket socket = nullptr;
    GcConn* conn = nullptr;  // one reference
    void* state = nullptr;   // the protocol procedure's own
    GcConnProc proc = nullptr;
};

// Everything the socket and lookup threads share with the pumping thread, under the lock.
struct ConnState {
    ConnState() : conns(PriqLinkOffset(&GcConn::hashLink)), links(PriqLinkOffset(&GcLink::hashLink)) {
        OsCritSectInit(&lock);
    }
    // Has to be re-entrant: SocketNotify holds it while it calls Release, which takes it again.
    OsCritSect lock;
    // Null before GcConnInitialize and after GcConnStopAll; while it is null the callbacks post
    // nothing and failed attempts are not retried.
    EventContext* context = nullptr;
    uint32_t port = GC_DEFAULT_AUTH_PORT;
    RandomMinStd random = {};
    uint32_t serverIndex = 1;
    // One bit per server index with a lookup in flight: index 3 is 0x8. Indexes must therefore
    // stay below 32.
    uint32_t lookupBits = 0;
    // Stays set after the connection is established, until it closes, so it also keeps ConnectAuth
    // from opening a second one. Holds no reference; Release clears it before the record is freed.
    GcConn* pendingAuth = nullptr;
    TArray<ExeSockAddr> authAddrs;
    // Preferred by ConnectAuth when it is among the known addresses.
    ExeSockAddr remembered = {};
    // Set while the address comes from GcSetAuthServer; GcConnStartAuth then leaves the address
    // list and the remembered address alone.
    bool override = false;
    bool refusedForKeys = false;  // the last connect was refused: no key-exchange parameters
    // Live connection records plus lookups in flight; GcConnShutdown waits for it to reach 0.
    std::atomic<uint32_t> pending{0};
    uint32_t lastId = 0;
    THashTable<GcConn, THashKeyVal<uint32_t>> conns;
    // Only the pumping thread touches the links.
    THashTable<GcLink, THashKeyVal<uint32_t>> links;
};

ConnState& Conns() {
    static ConnState s_state;
    return s_state;
}

void AddRef(GcConn* conn) {
    conn->refCount.fetch_add(1);
}

// The caller must not touch `conn` afterwards. Works with or without the lock held: SocketNotify
// calls it under the lock, DestroyLink without.
void Release(GcConn* conn) {
    if (conn->refCount.fetch_sub(1) != 1)
        return;
    ConnState& state = Conns();
    {
        CScopedLock lock(&state.lock);
        state.conns.Remove(conn);
        if (state.pendingAuth == conn)
            state.pendingAuth = nullptr;
    }
    if (conn->socket)
        ExeSocketClose(conn->socket);
    MemDeleteObject(conn);
    // Counted down last, after the socket is closed and the memory freed, so that GcConnShutdown
    // cannot return while a record is still being torn down.
    state.pending.fetch_sub(1);
}

// A new record of `protocol`, with its creator's reference; under the lock.
GcConn* Create(uint32_t protocol, uint32_t retries, uint32_t serverIndex) {
    ConnState& state = Conns();
    GcConn* conn = MemNewObject<GcConn>(__FILE__, __LINE__);
    // Ids wrap from UINT32_MAX to 1, leaving out 0, which OnConnected refuses. After a wrap an old
    // connection may still own an id, so ids in the table are passed over.
    do {
        state.lastId = state.lastId == UINT32_MAX ? 1 : state.lastId + 1;
    } while (state.conns.Find(state.lastId));
    conn->id.m_value = state.lastId;
    conn->protocol = protocol;
    conn->retriesLeft = retries;
    conn->serverIndex = serverIndex;
    state.pending.fetch_add(1);
    state.conns.Add(conn, HashDword(conn->id.m_value));
    return conn;
}

int SocketNotify(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord);

// Hands the record to the socket layer as a bare pointer, which SocketNotify gets back as
// connectParam. The creator's reference keeps it alive meanwhile, so a retry needs no new one.
void Connect(GcConn* conn) {
    ExeSocketOptions options = {GC_SOCKET_BUFFER_BYTES, GC_SOCKET_BUFFER_BYTES};
    ExeSocketConnect(&conn->pendingConnectId, &conn->address, SocketNotify, reinterpret_cast<uintptr_t>(conn),
                     conn->initial.Ptr(), conn->initial.Count(), &options);
}

// Least significant byte first, whatever the host's order: 0x000C0400 goes out as 00 04 0C 00.
void PutWord(TArray<uint8_t>* bytes, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i)
        bytes->Add(uint8_t(value >> (8 * i)));
}

bool IsLoopback(const ExeSockAddr& address) {
    uint8_t octets[4];
    std::memcpy(octets, &address.address, sizeof(octets));
    // Takes the address to lie in network order, leading octet first; the whole 127.x.x.x range
    // counts, not just 127.0.0.1.
    return octets[0] == 127;
}

bool AllLoopback(const TArray<ExeSockAddr>& addresses) {
    for (const ExeSockAddr& address : addresses) {
        if (!IsLoopback(address))
            return false;
    }
    // An empty list is not loopback; otherwise having no address at all would pass for a local
    // server.
    return addresses.Count() != 0;
}

// Connects to the login server unless a login connection is pending; under the lock.
void ConnectAuth() {
    ConnState& state = Conns();
    // Leaves refusedForKeys as the last real attempt set it.
    if (state.pendingAuth || !state.authAddrs.Count())
        return;
    uint32_t paramBytes = 0;
    state.refusedForKeys = !GcKeysGetParams(AllLoopback(state.authAddrs), &paramBytes);
    if (state.refusedForKeys) {
        LogMsg(3, "Login server: no key-exchange parameters in the settings (Login/KeyExchange), and the server "
                  "is not on a loopback address; not connecting");
        return;
    }
    GcConn* conn = Create(GC_PROTOCOL_AUTH, GC_AUTH_RETRIES, state.serverIndex);
    PutWord(&conn->initial, GC_AUTH_HELLO);
    PutWord(&conn->initial, ProductGetBuild());
    PutWord(&conn->initial, ProductGetProgramId());
    PutWord(&conn->initial, GC_AUTH_HELLO_LAST);
    // ExeAddrCompare gives 0 for equal addresses. The remembered address is used only if the
    // current list still contains it; otherwise one is drawn at random, for example a draw of 12
    // over 5 addresses takes index 2.
    const ExeSockAddr* chosen = nullptr;
    for (const ExeSockAddr& address : state.authAddrs) {
        if (!ExeAddrCompare(&address, &state.remembered))
            chosen = &address;
    }
    if (!chosen)
        chosen = &state.authAddrs[RandomMinStdNext(&state.random) % state.authAddrs.Count()];
    conn->address = *chosen;
    state.pendingAuth = conn;
    Connect(conn);
}

// `param` is the server index the lookup was started for. Its bit is cleared in any case, but the
// addresses are dropped if GcConnStartAuth has since moved to another index or the context is
// gone. An empty result still posts the event, so waiting requests learn of the failure.
void OnLookup(uintptr_t param, const wchar_t*, uint32_t count, const ExeSockAddr* addrs) {
    ConnState& state = Conns();
    {
        CScopedLock lock(&state.lock);
        uint32_t index = uint32_t(param);
        state.lookupBits &= ~(1u << index);
        if (index == state.serverIndex && state.context) {
            state.authAddrs.SetCount(0);
            state.authAddrs.AddRange(addrs, count);
            ConnectAuth();
            EventPost(state.context, 0, GC_NET_AUTH_ADDRESSES, nullptr, 0);
        }
    }
    // Outside the lock's scope and last: once this reaches 0 GcConnShutdown may return.
    state.pending.fetch_sub(1);
}

const char* ProtocolName(uint32_t protocol) {
    return protocol == GC_PROTOCOL_AUTH ? "auth" : "game";
}

// Runs under the lock, from SocketNotify. Either starts the next attempt on the same record or
// reports the failure and gives up the creator's reference.
void NotifyFailed(GcConn* conn) {
    ConnState& state = Conns();
    conn->pendingConnectId = 0;
    if (state.context && conn->retriesLeft) {
        // The connection stays the pending login connection while it tries again, so that
        // waiting requests do not see the login server as unreachable meanwhile.
        --conn->retriesLeft;
        LogMsg(2, "Retrying %s server connection", ProtocolName(conn->protocol));
        Connect(conn);
        return;
    }
    // The comparison matters: after a change of server index another connection may be the pending
    // one, and the old one's failure must not clear it.
    if (state.pendingAuth == conn)
        state.pendingAuth = nullptr;
    if (state.context)
        EventPost(state.context, 0, GC_NET_CONNECT_FAILED, &conn->protocol, sizeof(conn->protocol));
    // Makes the next ConnectAuth draw at random instead of returning to a remembered address,
    // until GcConnStartAuth supplies one again.
    std::memset(&state.remembered, 0, sizeof(state.remembered));
    Release(conn);
}

int NotifyConnected(HExeSocket socket, GcConn* conn, const ExeSocketConnectRecord* record) {
    ConnState& state = Conns();
    conn->socket = socket;
    conn->pendingConnectId = 0;
    GcConnected connected = {};
    connected.socket = socket;
    connected.conn = conn;
    connected.address = record->peer;
    connected.protocol = conn->protocol;
    connected.connId = conn->id.m_value;
    GameRandomBytes(GC_RANDOM_BYTES, connected.random);
    // The random bytes seed the connection's key exchange: a recording must never hold them.
    bool posted =
        state.context && EventPostSecret(state.context, 0, GC_NET_CONNECTED, &connected, sizeof(connected));
    MemWipe(connected.random, sizeof(connected.random));
    if (!posted)
        return 0;
    // This reference goes with the posted event: OnConnected stores the pointer in the link and
    // DestroyLink releases it. Without it, a close on the socket thread could free the record
    // while the link still points to it.
    AddRef(conn);
    return 1;
}

// Holds the lock throughout, so the helpers it calls rely on that. A failed or connected notice
// carries the record in connectParam; the connected case saves it in the socket's user word, where
// the closed and data cases find it.
int SocketNotify(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord) {
    ConnState& state = Conns();
    CScopedLock lock(&state.lock);
    switch (code) {
    case EXE_SOCKET_FAILED:
        NotifyFailed(reinterpret_cast<GcConn*>(static_cast<ExeSocketConnectRecord*>(record)->connectParam));
        return 0;
    case EXE_SOCKET_CONNECTED: {
        ExeSocketConnectRecord* connect = static_cast<ExeSocketConnectRecord*>(record);
        *userWord = connect->connectParam;
        return NotifyConnected(socket, reinterpret_cast<GcConn*>(connect->connectParam), connect);
    }
    case EXE_SOCKET_CLOSED: {
        GcConn* conn = reinterpret_cast<GcConn*>(*userWord);
        if (state.pendingAuth == conn)
            state.pendingAuth = nullptr;
        // Posted under the connection id, not the pointer, because the Release below may free the
        // record before the pumping thread handles the event.
        if (state.context)
            EventPost(state.context, conn->id.m_value, GC_NET_CLOSED, nullptr, 0);
        Release(conn);
        return 0;
    }
    case EXE_SOCKET_DATA: {
        GcConn* conn = reinterpret_cast<GcConn*>(*userWord);
        ExeSocketDataRecord* data = static_cast<ExeSocketDataRecord*>(record);
        // Takes the whole buffer at once; putting messages together from the pieces is left to the
        // protocol procedure.
        data->consumed = data->bytes;
        return state.context && EventPost(state.context, conn->id.m_value, GC_NET_DATA, data->buffer, data->bytes);
    }
    default:
        return 1;
    }
}

// Closes every record of `protocol` (any, with UINT32_MAX); under the lock.
void CloseProtocol(uint32_t protocol) {
    ConnState& state = Conns();
    for (GcConn* conn = state.conns.Head(); conn; conn = state.conns.Next(conn)) {
        if (protocol != UINT32_MAX && conn->protocol != protocol)
            continue;
        if (conn->socket)
            ExeSocketShutdown(conn->socket, 1);
        else if (conn->pendingConnectId)
            ExeSocketConnectCancel(SocketNotify, conn->pendingConnectId);
    }
}

GcLink* FindLink(uint32_t connId) {
    return Conns().links.Find(connId);
}

void DestroyLink(GcLink* link) {
    // The procedure goes first, while the link and its `state` still exist, so it can free what it
    // keeps there. In a replay `conn` is null and there is nothing to release.
    link->proc(GC_PROC_DESTROYED, link->socket, 0, nullptr, &link->state);
    Conns().links.Remove(link);
    if (link->conn)
        Release(link->conn);
    MemDeleteObject(link);
}

// The procedure of `protocol`; null for one that is not ours.
GcConnProc ProtocolProc(uint32_t protocol) {
    switch (protocol) {
    case GC_PROTOCOL_GAME: return GcGameConnProc;
    case GC_PROTOCOL_AUTH: return GcAuthConnProc;
    default: return nullptr;
    }
}

void OnConnected(const GcConnected* connected) {
    // A replay's record has lost its key seed to the recording, and the rest of its data with it.
    GcConnProc proc = ProtocolProc(connected->protocol);
    // A zero id or one already linked is refused as well, since later events find their link by id
    // alone.
    if (!proc || !connected->connId || FindLink(connected->connId)) {
        LogMsg(2, "Network event: connection %u of protocol %u cannot be taken up; ignored", connected->connId,
               connected->protocol);
        return;
    }
    GcLink* link = MemNewObject<GcLink>(__FILE__, __LINE__);
    link->id.m_value = connected->connId;
    link->proc = proc;
    // A replayed connection has neither socket nor record.
    if (!EventContextIsPlayback()) {
        link->socket = connected->socket;
        link->conn = connected->conn;
    }
    Conns().links.Add(link, HashDword(link->id.m_value));
    // A procedure that returns false refuses the connection. The link is not removed here; that
    // follows from the close and destroy events.
    if (!link->proc(GC_PROC_CONNECTED, link->socket, sizeof(*connected), connected, &link->state) && link->socket)
        ExeSocketShutdown(link->socket, 1);
}

void OnNetEvent(const EventHdr* hdr, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.code < GC_NET_CONNECT_FAILED || head.code > GC_NET_AUTH_ADDRESSES)
        return;
    const uint8_t* payload = static_cast<const uint8_t*>(data) + sizeof(head);
    // A replay hands back whatever a record file holds.
    uint32_t expected = head.code == GC_NET_CONNECT_FAILED ? uint32_t(sizeof(uint32_t))
                        : head.code == GC_NET_CONNECTED    ? uint32_t(sizeof(GcConnected))
                                                           : head.bytes;
    if (head.bytes != expected) {
        LogMsg(2, "Network event %u: %u bytes of data, expected %u; ignored", head.code, head.bytes, expected);
        *hdr->consumed = 1;
        return;
    }
    switch (head.code) {
    case GC_NET_CONNECT_FAILED: {
        uint32_t protocol;
        std::memcpy(&protocol, payload, sizeof(protocol));
        GcConnProc proc = protocol == GC_PROTOCOL_AUTH ? GcAuthConnProc : GcGameConnProc;
        proc(GC_PROC_CONNECT_FAILED, nullptr, 0, nullptr, nullptr);
        break;
    }
    case GC_NET_CONNECTED: {
        GcConnected connected;
        std::memcpy(&connected, payload, sizeof(connected));
        OnConnected(&connected);
        // The payload was copied to the stack, and its random bytes seed the key exchange, so the
        // copy is wiped too.
        MemWipe(&connected, sizeof(connected));
        break;
    }
    case GC_NET_CLOSED:
        if (GcLink* link = FindLink(head.sourceId)) {
            link->proc(GC_PROC_CLOSED, link->socket, 0, nullptr, &link->state);
            // Behind whatever data of this connection is queued already.
            EventPost(EventContextGetActive(), head.sourceId, GC_NET_DESTROY, nullptr, 0);
        }
        break;
    case GC_NET_DESTROY:
        // The link may be gone already, for instance when two closes queued two destroy events;
        // the second then does nothing.
        if (GcLink* link = FindLink(head.sourceId))
            DestroyLink(link);
        break;
    case GC_NET_DATA:
        if (GcLink* link = FindLink(head.sourceId)) {
            if (!link->proc(GC_PROC_DATA, link->socket, head.bytes, payload, &link->state) && link->socket)
                ExeSocketShutdown(link->socket, 1);
        }
        break;
    default:
        break;
    }
    *hdr->consumed = 1;
    // Runs after each event handled above, since any of them can change what a waiting request
    // sees. For GC_NET_AUTH_ADDRESSES, which has no case of its own, this is the whole effect.
    GcTransPollAll();
}

}  // namespace

void GcConnInitialize(uint32_t port) {
    ConnState& state = Conns();
    uint32_t seed = 0;
    GameRandomU32(&seed);
    CScopedLock lock(&state.lock);
    // Must run on the pumping thread: the context active here is the one that all socket and
    // lookup callbacks post to.
    state.context = EventContextGetActive();
    state.port = port;
    RandomMinStdSeed(&state.random, seed);
    state.serverIndex = 1;
}

void GcSetAuthServer(const wchar_t* text) {
    ASSERT(text);
    ConnState& state = Conns();
    ExeSockAddr address;
    CScopedLock lock(&state.lock);
    // Text that does not parse ends the override but leaves the address list as it was.
    if (!ExeAddrParse(&address, text, GC_DEFAULT_AUTH_PORT)) {
        state.override = false;
        return;
    }
    state.authAddrs.SetCount(0);
    state.authAddrs.Add(address);
    state.override = true;
    LogMsg(1, "AuthSrv (%S)", text);
}

// Returns true only when the server index changed. Index 1 never causes a switch, it keeps the
// current server. With addresses known it connects at once; otherwise it starts a lookup and
// OnLookup connects later.
bool GcConnStartAuth(uint32_t serverIndex, const ExeSockAddr* remembered) {
    ASSERT(remembered);
    ConnState& state = Conns();
    CScopedLock lock(&state.lock);
    bool changed = false;
    if (serverIndex != state.serverIndex && serverIndex != 1) {
        state.serverIndex = serverIndex;
        // Cleared before the old connections have finished closing; otherwise ConnectAuth would
        // take the old one for the pending connection and return.
        state.pendingAuth = nullptr;
        CloseProtocol(GC_PROTOCOL_AUTH);
        if (!state.override)
            state.authAddrs.SetCount(0);
        changed = true;
    }
    if (!state.override)
        state.remembered = *remembered;
    if (state.authAddrs.Count()) {
        ConnectAuth();
        return changed;
    }
    uint32_t bit = 1u << state.serverIndex;
    // A lookup for this index is already running and its OnLookup will connect; a second would
    // only repeat it.
    if (state.lookupBits & bit)
        return changed;
    uint32_t dnsBase = 0;
    switch (state.serverIndex) {
    case 0: dnsBase = 0; break;
    default: ASSERT_NO_SWITCH_CASE(dns);
    }
    wchar_t name[GC_HOST_NAME_CHARS];
    DnsMakeServerName(dnsBase, L"Auth", 1, int32_t(ProductGetProgramId()), GC_HOST_NAME_CHARS, name,
                      ParamGetFlag(PARAM_FLAG_FQDN) ? DNS_FLAG_FQDN : 0);
    state.lookupBits |= bit;
    // Counted before the lookup starts, because OnLookup counts it down on another thread and
    // might do so first.
    state.pending.fetch_add(1);
    uint32_t lookupId = 0;
    ExeAddrLookup(&lookupId, OnLookup, name, state.port, state.serverIndex);
    return changed;
}

void GcConnOpen(uint32_t protocol, const ExeSockAddr* address, const void* initial, uint32_t bytes) {
    ASSERT(address);
    if (EventContextIsPlayback())
        return;
    ConnState& state = Conns();
    CScopedLock lock(&state.lock);
    GcConn* conn = Create(protocol, GC_GAME_RETRIES, 1);
    conn->address = *address;
    // The port in the caller's address is replaced by the one given to GcConnInitialize.
    ExeAddrSetPort(&conn->address, state.port);
    conn->initial.AddRange(static_cast<const uint8_t*>(initial), bytes);
    Connect(conn);
}

void GcConnClose(uint32_t protocol) {
    CScopedLock lock(&Conns().lock);
    CloseProtocol(protocol);
}

// -1 means still under way, which includes an established login connection, as pendingAuth stays
// set until it closes. Otherwise the most specific error wins: missing key parameters, then an
// address that could not be reached, then no address.
int32_t GcConnAuthStatus() {
    ConnState& state = Conns();
    CScopedLock lock(&state.lock);
    if (state.lookupBits || state.pendingAuth)
        return -1;
    if (state.refusedForKeys)
        return int32_t(GC_ERROR_NO_KEY_EXCHANGE);
    return state.authAddrs.Count() ? int32_t(GC_ERROR_AUTH_UNREACHABLE) : int32_t(GC_ERROR_NO_AUTH_ADDRESS);
}

bool GcConnAuthIsLoopback() {
    ConnState& state = Conns();
    CScopedLock lock(&state.lock);
    return AllLoopback(state.authAddrs);
}

void GcRegisterNetEvent() {
    EventRegisterHandler(EVENT_APP, OnNetEvent, 1);
}

void GcConnStopAll() {
    ExeSocketConnectCancel(SocketNotify, 0);
    ExeAddrLookupCancel(OnLookup, 0);
    ConnState& state = Conns();
    CScopedLock lock(&state.lock);
    // Must come before CloseProtocol: with the context gone, a cancelled attempt that lands in
    // NotifyFailed is not retried and posts nothing.
    state.context = nullptr;
    CloseProtocol(UINT32_MAX);
}

void GcServerLinkDestroyAll() {
    // Unregistered first, so no later event can add a link. For the pumping thread, as the links
    // are not locked.
    EventUnregisterHandler(EVENT_APP, OnNetEvent);
    ConnState& state = Conns();
    while (GcLink* link = state.links.Head())
        DestroyLink(link);
}

// Needs GcConnStopAll before it, as the assertion demands, and GcServerLinkDestroyAll too: a
// remaining link holds a reference, its record stays counted in `pending`, and the wait below
// would not end.
void GcConnShutdown() {
    ConnState& state = Conns();
    {
        CScopedLock lock(&state.lock);
        ASSERT_MSG(!state.context, "!s_context");
        state.authAddrs.SetCount(0);
        state.override = false;
        state.refusedForKeys = false;
        state.lookupBits = 0;
        std::memset(&state.remembered, 0, sizeof(state.remembered));
    }
    // Waits without the lock, because Release and OnLookup must take it before they can count
    // down.
    while (state.pending.load())
        ExeSleep(GC_SHUTDOWN_POLL_MS);
}

EventContext* GcGetContext() {
    ConnState& state = Conns();
    CScopedLock lock(&state.lock);
    return state.context;
}

// Posts with source id 0, which belongs to no connection. Returns false when there is no context,
// so callers must expect that during shutdown.
bool GcPostEvent(uint32_t code, const void* data, uint32_t bytes) {
    EventContext* context = GcGetContext();
    return context && EventPost(context, 0, code, data, bytes);
}

uint32_t GcConnTestPendingCount() {
    return Conns().pending.load();
}
