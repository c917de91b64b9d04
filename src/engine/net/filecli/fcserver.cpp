// The file-server connections of fcint.h: the host table and its name lookups, one record per
// resolved address in three groups, connect attempts with their limits and port switching,
// choosing the current server by its measured round trip, the 300 ms timer with keep-alives and
// time-outs, the stored port, and the hooks of fc.h that stand in for sockets in tests.
#include <atomic>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exetimer.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/product.h"
#include "base/rtl/profile.h"
#include "base/rtl/random.h"
#include "base/rtl/str.h"
#include "base/rtl/url.h"
#include "engine/net/filecli/fcint.h"

namespace {

// Passed to ConnectAttempts as the group number, this also stands for all groups.
const uint32_t GROUPS = 3;
// One past the last group, so it cannot be mistaken for a group number.
const uint32_t HOST_RESOLVED = 3;
const uint32_t HOST_NAME_CHARS = 128;
// The group of a host follows from its place in the table, so the first three hosts cover all
// three groups.
const uint32_t INITIAL_GROUPS[FC_HOSTS] = {0, 1, 2, 0, 0, 0, 2, 2, 2, 1, 1, 1};

const int32_t TIMER_MS = 300;
const uint32_t STOP_POLL_MS = 10;
const uint32_t LOOKUP_INTERVAL_MS = 30000;
const uint32_t MAX_ATTEMPTS = 5;
const uint32_t MAX_PER_GROUP = 2;
const uint32_t GROUP_ATTEMPT_GAP_MS = 5000;
const uint32_t RETRY_AFTER_MS = 10000;
// An attempt of this age has had about three seconds to answer but is not yet old enough for
// RETRY_AFTER_MS. IFcSrvSelect counts such servers as having had their chance.
const uint32_t SETTLED_FROM_MS = 3001;
const uint32_t SETTLED_TO_MS = 9999;
const uint32_t SLOW_SERVER_MS = 200;
const uint32_t BETTER_BY_MS = 50;
const uint32_t KEEP_ALIVE_MS = 299999;
const uint32_t SILENT_WHILE_WAITING_MS = 30000;
// Longer than KEEP_ALIVE_MS by a minute, so an idle server is sent a keep-alive before its silence
// counts against it.
const uint32_t SILENT_MS = 360000;
// At 300 ms a tick, the port is stored about five seconds after it changed.
const uint32_t PORT_SAVE_TICKS = 17;
const uint32_t ALTERNATE_PORT = 80;
const uint32_t SOCKET_BUFFER_BYTES = 65535;

const wchar_t* const SETTINGS_SECTION = L"File";
const wchar_t* const SETTINGS_PORT = L"ClientPort";
const wchar_t* const SETTINGS_HOST = L"Host";

struct Host {
    wchar_t name[HOST_NAME_CHARS];
    uint32_t group;  // HOST_RESOLVED once the name has resolved
};

// What only this file uses, under the server lock.
struct HostState {
    Host hosts[FC_HOSTS] = {};
    uint32_t hostCount = 0;
    wchar_t settingsHosts[FC_HOSTS][HOST_NAME_CHARS] = {};  // the settings' own
    uint32_t settingsHostCount = 0;
    // Hosts are numbered from 1 here, so bit 0 stays unused. IFcSrvStop waits until all bits are
    // clear.
    uint32_t lookupBits = 0;  // bit n: the lookup of host n is under way
    uint32_t lastLookup = 0;
    bool lookedUp = false;
    // Lookups are made with this port. Take replaces it with the port of the server it chooses.
    uint32_t port = FC_DEFAULT_PORT;
    uint32_t portSaveTicks = 0;
    uint32_t nextTestPort = 0;
    HExeTimer timer = nullptr;
};

HostState s_hosts;
// Null selects the executive's clock.
std::atomic<uint32_t (*)()> s_clock{nullptr};
bool s_manualTimer = false;
bool s_testHostsSet = false;
TArray<wchar_t*> s_testHosts;

// The port fills the low 16 bits and the address lies above it, so one address with two ports
// gives two keys.
uint64_t KeyOf(const ExeSockAddr& address) {
    return uint64_t(address.address) << 16 | address.port;
}

bool IsConnected(const FcServer* server) {
    return server->socket || server->test;
}

// Socket notifications carry a plain pointer to the record while this holds, so a busy server must
// not be destroyed.
bool IsBusy(const FcServer* server) {
    return server->connectId || IsConnected(server);
}

// Enters the record in the hash table, the list of all servers and the list of its group. The
// caller holds the server lock and has checked that the address is new.
FcServer* AddServer(const ExeSockAddr& address, uint32_t group, uint32_t lastAttempt) {
    FcSrvState& state = IFcSrvState();
    FcServer* server = MemNewObject<FcServer>(__FILE__, __LINE__);
    server->address = address;
    // The key keeps the port found by the lookup even when ConnectAttempts switches the address to
    // another, so a repeated lookup still finds this record.
    server->key.m_value = KeyOf(address);
    server->group = group;
    server->lastAttempt = lastAttempt;
    state.servers.Add(server, HashQword(server->key.m_value));
    state.all.Link(server);
    state.groups[group].Link(server);
    return server;
}

void DestroyServer(FcServer* server) {
    FcSrvState& state = IFcSrvState();
    state.servers.Remove(server);
    server->allLink.Unlink();
    server->groupLink.Unlink();
    MemFree(server->reassembly);
    MemDeleteObject(server);
}

// Reads the stored port and the host names the settings give.
void ReadSettings() {
    HostState& hosts = s_hosts;
    // The defaults are set first and hold if the settings file cannot be read.
    hosts.port = FC_DEFAULT_PORT;
    hosts.settingsHostCount = 0;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(FC_SETTINGS_FILE_ID, name);
    HProfile profile = ProfileCreate();
    if (ProfileAddFile(profile, name)) {
        // Zero and values above 65535 fall back to the default port.
        uint32_t port = ProfileGetUnsigned(profile, SETTINGS_SECTION, SETTINGS_PORT, FC_DEFAULT_PORT, 0);
        if (port && port <= 0xFFFF)
            hosts.port = port;
        else
            LogMsg(2, "Fc: stored port %u out of range; %u taken", unsigned(port), unsigned(FC_DEFAULT_PORT));
        for (uint32_t i = 0; i < FC_HOSTS; ++i) {
            const wchar_t* host = ProfileGetString(profile, SETTINGS_SECTION, SETTINGS_HOST, nullptr, i);
            // The first missing or empty name ends the list; later ones are not read.
            if (!host || !host[0])
                break;
            StrCopy(hosts.settingsHosts[i], host, HOST_NAME_CHARS);
            hosts.settingsHostCount = i + 1;
        }
    }
    HandleClose(profile);
}

// The settings file is the client's, not the file client's alone: only the port changes in it.
void SavePort() {
    HostState& hosts = s_hosts;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(FC_SETTINGS_FILE_ID, name);
    HProfile profile = ProfileCreate();
    // Loaded first so that the other settings are in the profile when it is written back.
    ProfileAddFile(profile, name);
    ProfileSetUnsigned(profile, SETTINGS_SECTION, SETTINGS_PORT, hosts.port, 0);
    if (!ProfileSave(profile, name))
        LogMsg(2, "Fc: the server port %u could not be stored", unsigned(hosts.port));
    HandleClose(profile);
}

// Names set by the tests come first, then those of the settings, and only without either are the
// server names generated. Test names that were set but number zero give an empty table.
void BuildHostTable(uint32_t hostFlags) {
    HostState& hosts = s_hosts;
    if (s_testHostsSet) {
        hosts.hostCount = s_testHosts.Count();
        for (uint32_t i = 0; i < hosts.hostCount; ++i)
            StrCopy(hosts.hosts[i].name, s_testHosts[i], HOST_NAME_CHARS);
    } else if (hosts.settingsHostCount) {
        hosts.hostCount = hosts.settingsHostCount;
        for (uint32_t i = 0; i < hosts.hostCount; ++i)
            StrCopy(hosts.hosts[i].name, hosts.settingsHosts[i], HOST_NAME_CHARS);
    } else {
        uint32_t dnsFlags = ((hostFlags & FC_HOST_FQDN) ? DNS_FLAG_FQDN : 0) |
                            ((hostFlags & FC_HOST_INDEX) ? DNS_FLAG_INDEX : 0);
        hosts.hostCount = FC_HOSTS;
        for (uint32_t i = 0; i < FC_HOSTS; ++i)
            DnsMakeServerName(0, L"File", i + 1, int32_t(ProductGetProgramId()), HOST_NAME_CHARS, hosts.hosts[i].name,
                              dnsFlags);
    }
    // Also clears HOST_RESOLVED from an earlier run, so that every name is looked up again after a
    // restart.
    for (uint32_t i = 0; i < FC_HOSTS; ++i)
        hosts.hosts[i].group = INITIAL_GROUPS[i];
}

int SocketNotify(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord);
void LookupDone(uintptr_t param, const wchar_t* name, uint32_t count, const ExeSockAddr* addrs);

// Starts connecting where the limits allow: at most one attempt per group and call.
void ConnectAttempts(uint32_t onlyGroup) {
    FcSrvState& state = IFcSrvState();
    // While a server is current, no other connection is started.
    if (state.stopping || state.s_currSrv)
        return;
    uint32_t now = IFcClock();
    for (uint32_t group = 0; group < GROUPS && state.attempts < MAX_ATTEMPTS; ++group) {
        if (onlyGroup < GROUPS && group != onlyGroup)
            continue;
        if (state.groupCount[group] >= MAX_PER_GROUP)
            continue;
        FcServer* chosen = nullptr;
        bool recent = false;
        // One attempt less than 5 s old holds back the whole group, even if another of its servers
        // is free. Otherwise the first idle server whose last attempt is at least 10 s old is
        // chosen.
        for (FcServer* server = state.groups[group].Head(); server; server = state.groups[group].Next(server)) {
            uint32_t since = now - server->lastAttempt;
            if (since < GROUP_ATTEMPT_GAP_MS)
                recent = true;
            if (!chosen && !IsBusy(server) && since >= RETRY_AFTER_MS)
                chosen = server;
        }
        if (recent || !chosen)
            continue;
        state.groups[group].Link(chosen);
        chosen->lastAttempt = now;
        // A failed server changes port before its next attempt: the default port gives way to 80,
        // 80 to the default, and any other port to 80. Clearing the flag makes each failure switch
        // only once.
        if (chosen->flags & FC_SERVER_FAILED) {
            uint32_t port = ExeAddrGetPort(&chosen->address);
            ExeAddrSetPort(&chosen->address, port == FC_DEFAULT_PORT ? ALTERNATE_PORT
                                             : port == ALTERNATE_PORT ? FC_DEFAULT_PORT
                                                                       : ALTERNATE_PORT);
            chosen->flags &= ~FC_SERVER_FAILED;
        }
        // `attempts` is given back when the connect succeeds or fails, but the place in the group
        // is held until the connection closes. `counted` records that the place is held.
        ++state.attempts;
        ++state.groupCount[group];
        chosen->counted = true;
        uint8_t greeting[FC_GREETING_BYTES];
        IFcSrvMakeGreeting(greeting);
        ExeSocketOptions options = {SOCKET_BUFFER_BYTES, SOCKET_BUFFER_BYTES};
        // Its notifications wait for the server lock, so the id is in place before they come.
        ExeSocketConnect(&chosen->connectId, &chosen->address, SocketNotify, reinterpret_cast<uintptr_t>(chosen),
                         greeting, FC_GREETING_BYTES, &options);
    }
}

// Looks up the names not resolved yet, in a shuffled order, at most every 30 s unless `forced`.
void LookupPass(bool forced) {
    FcSrvState& state = IFcSrvState();
    HostState& hosts = s_hosts;
    uint32_t now = IFcClock();
    // `lookedUp` is needed for the first pass, when `lastLookup` has no meaning yet.
    if (state.stopping || (!forced && hosts.lookedUp && now - hosts.lastLookup < LOOKUP_INTERVAL_MS))
        return;
    hosts.lookedUp = true;
    hosts.lastLookup = now;
    uint32_t numbers[FC_HOSTS];
    uint32_t count = 0;
    for (uint32_t i = 0; i < hosts.hostCount; ++i) {
        if (hosts.hosts[i].group != HOST_RESOLVED)
            numbers[count++] = i + 1;
    }
    RandomMinStd random;
    RandomMinStdSeed(&random, now);
    // Swaps random pairs, two for each name. With fewer than two names there is nothing to
    // shuffle, and the test also keeps an empty list away from the modulo.
    for (uint32_t swap = 0; count > 1 && swap < 2 * count; ++swap) {
        uint32_t a = RandomMinStdNext(&random) % count;
        uint32_t b = RandomMinStdNext(&random) % count;
        uint32_t keep = numbers[a];
        numbers[a] = numbers[b];
        numbers[b] = keep;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t number = numbers[i];
        // The lookup of an earlier pass may still be under way; a second one would share its bit.
        if (hosts.lookupBits & (1u << number))
            continue;
        // Set before the lookup starts, because LookupDone clears it.
        hosts.lookupBits |= 1u << number;
        uint32_t lookupId;
        ExeAddrLookup(&lookupId, LookupDone, hosts.hosts[number - 1].name, hosts.port, number);
    }
}

void LookupDone(uintptr_t param, const wchar_t*, uint32_t count, const ExeSockAddr* addrs) {
    FcSrvState& state = IFcSrvState();
    HostState& hosts = s_hosts;
    CScopedLock lock(&state.lock);
    uint32_t number = uint32_t(param);
    // Cleared before the early return, even for a failed lookup or while stopping; otherwise
    // IFcSrvStop would wait forever.
    hosts.lookupBits &= ~(1u << number);
    // Without addresses the host stays unresolved, and a later LookupPass tries it again.
    if (state.stopping || !count || number < 1 || number > FC_HOSTS)
        return;
    Host& host = hosts.hosts[number - 1];
    // Once resolved, the host's own field no longer holds its group, so it comes from the table.
    uint32_t group = host.group == HOST_RESOLVED ? INITIAL_GROUPS[number - 1] : host.group;
    // A new address may be tried at once.
    uint32_t tryAt = IFcClock() - RETRY_AFTER_MS - 1;
    for (uint32_t i = 0; i < count; ++i) {
        // Two names may resolve to one address; the record stays in the group where it was first
        // added.
        if (!state.servers.Find(KeyOf(addrs[i])))
            AddServer(addrs[i], group, tryAt);
    }
    host.group = HOST_RESOLVED;
    ConnectAttempts(group);
}

// Socket notifications, on the socket thread.
void OnConnectFailed(FcServer* server) {
    FcSrvState& state = IFcSrvState();
    server->connectId = 0;
    if (server->counted) {
        server->counted = false;
        --state.attempts;
        --state.groupCount[server->group];
    }
    // Set before ConnectAttempts, which reads it to switch the port. If the attempt itself took 5
    // s or more, the group may start another at once.
    server->flags |= FC_SERVER_FAILED;
    ConnectAttempts(server->group);
    IFcSrvSelect();
}

// The attempt was already given back on connecting, so only the group's place is released here.
void OnClosed(FcServer* server) {
    FcSrvState& state = IFcSrvState();
    if (server->counted) {
        server->counted = false;
        --state.groupCount[server->group];
    }
    // Cleared first, so that the record no longer counts as busy in the calls below.
    server->socket = nullptr;
    server->test = nullptr;
    // Only a close the client did not ask for tells against the server's port.
    if (!(server->flags & (FC_SERVER_READY | FC_SERVER_CLOSED_HERE)))
        server->flags |= FC_SERVER_FAILED;
    server->flags &= ~FC_SERVER_CLOSED_HERE;
    MemFree(server->reassembly);
    server->reassembly = nullptr;
    // Must follow the flag test above, since it clears FC_SERVER_READY. It also sets the time of
    // the last attempt, so the group waits before connecting again.
    IFcSrvMarkLost(server);
    ConnectAttempts(server->group);
    IFcSrvSelect();
}

// Until the connection stands, the record's connect parameter leads to the server; from then on
// the user word stored here does. The lock is held throughout, except where the calls below open
// it to report a change.
int SocketNotify(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord) {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    switch (code) {
    case EXE_SOCKET_FAILED:
        OnConnectFailed(reinterpret_cast<FcServer*>(static_cast<ExeSocketConnectRecord*>(record)->connectParam));
        return 0;
    case EXE_SOCKET_CONNECTED: {
        FcServer* server = reinterpret_cast<FcServer*>(static_cast<ExeSocketConnectRecord*>(record)->connectParam);
        *userWord = reinterpret_cast<uintptr_t>(server);
        server->connectId = 0;
        --state.attempts;
        server->socket = socket;
        IFcSrvResetConnection(server);
        return state.stopping ? 0 : 1;
    }
    case EXE_SOCKET_CLOSED: {
        FcServer* server = reinterpret_cast<FcServer*>(*userWord);
        OnClosed(server);
        ExeSocketClose(socket);
        return 0;
    }
    case EXE_SOCKET_DATA: {
        FcServer* server = reinterpret_cast<FcServer*>(*userWord);
        ExeSocketDataRecord* data = static_cast<ExeSocketDataRecord*>(record);
        // Refused data makes the server lost at once, but `socket` stays set until the close is
        // notified.
        if (IFcSrvRead(server, data->buffer, data->bytes, &data->consumed))
            return 1;
        IFcSrvMarkLost(server);
        IFcSrvSelect();
        return 0;
    }
    default: return 1;
    }
}

// Makes `server` the current one, closes the other socket connections and reports the change. The
// lock is open during the report, so callers must not rely on earlier state afterwards.
void Take(FcServer* server) {
    FcSrvState& state = IFcSrvState();
    HostState& hosts = s_hosts;
    for (FcServer* other = state.all.Head(); other; other = state.all.Next(other)) {
        if (other != server && IsConnected(other))
            IFcSrvCloseConnection(other);
    }
    state.s_currSrv = server;
    uint32_t now = IFcClock();
    // Time spent waiting to be chosen must not count as silence.
    server->lastReceive = now;
    server->keepAlive = now;
    IFcSrvSendWindow(server);
    uint32_t port = ExeAddrGetPort(&server->address);
    if (port != hosts.port) {
        hosts.port = port;
        hosts.portSaveTicks = PORT_SAVE_TICKS;
    }
    // Copied while the lock is held, since the record may change once it is open.
    uint32_t programFileId = server->programFileId;
    uint32_t manifestId = server->manifestId;
    uint32_t value = server->value;
    CScopedUnlock unlock(&state.lock);
    IFcServerChanged(true, programFileId, manifestId, value);
}

void TimerTick() {
    FcSrvState& state = IFcSrvState();
    HostState& hosts = s_hosts;
    CScopedLock lock(&state.lock);
    if (state.stopping)
        return;
    // Zero means that no save is due. The countdown saves once, on the tick that brings it to
    // zero.
    if (hosts.portSaveTicks && !--hosts.portSaveTicks)
        SavePort();
    uint32_t now = IFcClock();
    if (FcServer* server = state.s_currSrv) {
        if (now - server->keepAlive > KEEP_ALIVE_MS)
            IFcSrvSendKeepAlive(server);
        uint32_t silent = now - server->lastReceive;
        // Thirty seconds of silence are enough when files are awaited; an idle connection gets six
        // minutes.
        if (silent > (state.requestsOutstanding ? SILENT_WHILE_WAITING_MS : SILENT_MS)) {
            LogMsg(2, "Fc: the file server has been silent for %u ms; dropped", unsigned(silent));
            IFcSrvCloseConnection(server);
            IFcSrvMarkLost(server);
            IFcSrvSelect();
        }
        // With a server current at the start of the tick, there are no lookups and no attempts in
        // it.
        return;
    }
    LookupPass(false);
    ConnectAttempts(GROUPS);
    IFcSrvSelect();
}

int32_t Timer(uintptr_t) {
    TimerTick();
    return TIMER_MS;
}

// The most advanced state wins. Connecting is reported as soon as any address is known, even
// between attempts.
uint32_t ConnectionState() {
    FcSrvState& state = IFcSrvState();
    if (state.s_currSrv)
        return FC_STATE_CONNECTED;
    if (state.all.Head())
        return FC_STATE_CONNECTING;
    return s_hosts.lookupBits ? FC_STATE_LOOKING_UP : FC_STATE_NO_SERVER;
}

}  // namespace

// A server lies in three containers at once, each using its own link field. The groups are an
// array, so their offsets are set one by one.
FcSrvState::FcSrvState()
    : servers(PriqLinkOffset(&FcServer::hashLink)), all(PriqLinkOffset(&FcServer::allLink)) {
    OsCritSectInit(&lock);
    for (TList<FcServer>& group : groups)
        group.SetLinkOffset(PriqLinkOffset(&FcServer::groupLink));
}

FcSrvState& IFcSrvState() {
    static FcSrvState s_state;
    return s_state;
}

uint32_t IFcClock() {
    // Loaded once, so the test and the call use the same pointer even if the clock is changed in
    // between.
    uint32_t (*clock)() = s_clock.load();
    return clock ? clock() : ExeClockMs();
}

// Called with the lock held. For the current server the lock opens during the report, so callers
// must look at the state anew afterwards.
void IFcSrvMarkLost(FcServer* server) {
    FcSrvState& state = IFcSrvState();
    server->flags &= ~FC_SERVER_READY;
    server->lastAttempt = IFcClock();
    if (server != state.s_currSrv)
        return;
    // Cleared before the lock opens, so that no other thread sends to the lost server as the
    // current one.
    state.s_currSrv = nullptr;
    IFcSrvDropIncoming();
    CScopedUnlock unlock(&state.lock);
    IFcServerChanged(false, 0, 0, 0);
}

// Only starts the shutdown: the record stays connected until the close notification reaches
// OnClosed, where the flag keeps the port from being blamed. Test connections have no socket and
// are left alone.
void IFcSrvCloseConnection(FcServer* server) {
    if (!server->socket)
        return;
    server->flags |= FC_SERVER_CLOSED_HERE;
    ExeSocketShutdown(server->socket, 1);
}

// Looks for the ready server with the shortest round trip, and on the way finds out whether every
// group has had time to answer.
void IFcSrvSelect() {
    FcSrvState& state = IFcSrvState();
    if (state.stopping)
        return;
    uint32_t now = IFcClock();
    FcServer* candidate = nullptr;
    bool allSettled = true;
    for (TList<FcServer>& group : state.groups) {
        uint32_t servers = 0;
        uint32_t waited = 0;
        bool ready = false;
        for (FcServer* server = group.Head(); server; server = group.Next(server)) {
            ++servers;
            uint32_t since = now - server->lastAttempt;
            if (since >= SETTLED_FROM_MS && since <= SETTLED_TO_MS)
                ++waited;
            if (!(server->flags & FC_SERVER_READY))
                continue;
            ready = true;
            if (!candidate || server->rtt < candidate->rtt)
                candidate = server;
        }
        // An empty group or one with a ready server is settled. Otherwise up to two of its servers
        // must have been tried 3001 to 9999 ms ago: one is enough in a group of one, two are
        // needed in a group of three.
        if (servers && !ready && waited < (servers < MAX_PER_GROUP ? servers : MAX_PER_GROUP))
            allSettled = false;
    }
    if (!candidate || candidate == state.s_currSrv)
        return;
    // A slow server is taken only once every group has had its chance to answer.
    if (candidate->rtt >= SLOW_SERVER_MS && !allSettled)
        return;
    if (FcServer* current = state.s_currSrv) {
        // Changing servers must gain at least 50 ms: with the current one at 180, a candidate at
        // 131 is passed over and one at 130 is taken.
        if (current->rtt < candidate->rtt + BETTER_BY_MS)
            return;
        IFcSrvMarkLost(current);
        // The lock was open during the report, so another thread may have chosen a server or the
        // candidate may be gone.
        if (state.s_currSrv || !(candidate->flags & FC_SERVER_READY))
            return;
    }
    Take(candidate);
}

void IFcSrvStart(uint32_t hostFlags) {
    FcSrvState& state = IFcSrvState();
    {
        CScopedLock lock(&state.lock);
        // Must come before LookupPass, which does nothing while stopping.
        state.stopping = false;
        state.windowIndex = 0;
        state.requestsOutstanding = false;
        state.totalReceived = 0;
        s_hosts.lookupBits = 0;
        s_hosts.lookedUp = false;
        s_hosts.portSaveTicks = 0;
        s_hosts.nextTestPort = 0;
        // Gives BuildHostTable its names and the lookups their port, so it runs before both.
        ReadSettings();
        BuildHostTable(hostFlags);
        LookupPass(true);
    }
    ExeTimerCreate(&s_hosts.timer, Timer, s_manualTimer ? EXE_TIMER_STOP : TIMER_MS, 0, nullptr);
}

void IFcSrvStop() {
    FcSrvState& state = IFcSrvState();
    // Deleted first and without the lock: the call waits for a running tick, and TimerTick needs
    // that lock to finish.
    ExeTimerDelete(s_hosts.timer, EXE_TIMER_DELETE_WAIT);
    s_hosts.timer = nullptr;
    {
        CScopedLock lock(&state.lock);
        state.stopping = true;
        for (FcServer* server = state.all.Head(); server; server = state.all.Next(server))
            IFcSrvCloseConnection(server);
        // Set directly rather than through IFcSrvMarkLost, so the stop is not reported as a lost
        // server.
        state.s_currSrv = nullptr;
        IFcSrvDropIncoming();
    }
    ExeSocketConnectCancel(SocketNotify, 0);
    ExeAddrLookupCancel(LookupDone, 0);
    // Notifications still under way need the lock and the records, so both are released between
    // rounds: each round destroys the servers that are no longer busy, until none is left and no
    // lookup is pending.
    for (;;) {
        {
            CScopedLock lock(&state.lock);
            for (FcServer* server = state.all.Head(); server;) {
                // Fetched first, because the record may be destroyed below.
                FcServer* next = state.all.Next(server);
                // A connection of the tests ends with the client.
                if (server->test) {
                    MemDeleteObject(server->test);
                    server->test = nullptr;
                    if (server->counted)
                        --state.groupCount[server->group];
                    server->counted = false;
                }
                if (!IsBusy(server))
                    DestroyServer(server);
                server = next;
            }
            if (!state.all.Head() && !s_hosts.lookupBits)
                return;
        }
        ExeSleep(STOP_POLL_MS);
    }
}

uint32_t IFcSrvGetState() {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    return ConnectionState();
}

// Sizes are those of the compressed file, and zero when none is arriving. The total counts from
// the last IFcSrvStart.
void IFcSrvGetProgress(uint32_t* received, uint32_t* size, uint64_t* total) {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    *received = state.incoming.buffer ? state.incoming.received : 0;
    *size = state.incoming.buffer ? state.incoming.compressedBytes : 0;
    *total = state.totalReceived;
}

void IFcSrvSetRequestsOutstanding(bool on) {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    state.requestsOutstanding = on;
    // Without this a server idle for two minutes would already exceed the 30 s limit and be
    // dropped on the next tick.
    if (on && state.s_currSrv) {
        state.s_currSrv->lastReceive = IFcClock();
        state.s_currSrv->keepAlive = state.s_currSrv->lastReceive;
    }
}

// Chooses no successor itself; the next tick or the close notification does.
void IFcSrvDropCurrent() {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    FcServer* server = state.s_currSrv;
    if (!server)
        return;
    LogMsg(2, "Fc: the current file server is dropped");
    IFcSrvCloseConnection(server);
    IFcSrvMarkLost(server);
}

uint32_t IFcSrvGetPort() {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    return s_hosts.port;
}

// --- Hooks for tests ---

void FcTestSetClock(uint32_t (*clock)()) {
    s_clock = clock;
}

// Takes effect at the next IFcSrvStart. Null names bring back the settings' or generated hosts.
// The names are copied.
void FcTestSetHosts(const wchar_t* const* names, uint32_t count) {
    ASSERT(count <= FC_HOSTS);
    for (wchar_t* name : s_testHosts)
        MemFree(name);
    s_testHosts.Clear();
    s_testHostsSet = names != nullptr;
    for (uint32_t i = 0; s_testHostsSet && i < count; ++i)
        s_testHosts.Add(StrDup(names[i]));
}

// Read only by IFcSrvStart, so it must be set before; the tests then drive the client with
// FcTestTick.
void FcTestSetManualTimer(bool manual) {
    s_manualTimer = manual;
}

void FcTestTick() {
    TimerTick();
}

// Enters a server as if its socket had just connected: it takes a place in its group, starts with
// fresh connection state and is sent the greeting. `attempts` stays untouched because no connect
// is pending.
FcTestServer* FcTestServerConnect(uint32_t group, FcTestWriteProc write, uintptr_t param) {
    ASSERT(group < GROUPS);
    ASSERT(write);
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    // Test connections take addresses no socket could have: address 0, a port of their own.
    ExeSockAddr address = {};
    address.family = 2;
    ExeAddrSetPort(&address, ++s_hosts.nextTestPort);
    // The attempt time is now, so the round trip runs from here to the server information.
    FcServer* server = AddServer(address, group, IFcClock());
    FcTestServer* test = MemNewObject<FcTestServer>(__FILE__, __LINE__);
    test->server = server;
    test->write = write;
    test->param = param;
    server->test = test;
    server->counted = true;
    ++state.groupCount[group];
    IFcSrvResetConnection(server);
    uint8_t greeting[FC_GREETING_BYTES];
    IFcSrvMakeGreeting(greeting);
    IFcSrvWrite(server, greeting, FC_GREETING_BYTES);
    return test;
}

// Follows the path of received socket data, including the loss of the server when its bytes are
// refused.
bool FcTestServerReceive(FcTestServer* test, const void* bytes, uint32_t count, uint32_t* consumed) {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    FcServer* server = test->server;
    if (IFcSrvRead(server, static_cast<const uint8_t*>(bytes), count, consumed))
        return true;
    IFcSrvMarkLost(server);
    IFcSrvSelect();
    return false;
}

// `test` is gone afterwards. IFcSrvStop also deletes the connections still open, so they must not
// be closed after it.
void FcTestServerClose(FcTestServer* test) {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    OnClosed(test->server);
    MemDeleteObject(test);
}

bool FcTestServerIsCurrent(FcTestServer* test) {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    return state.s_currSrv == test->server;
}
