/*
 * Sends DSP graph snapshots and CPU figures to socket clients from within the engine's update
 * call. Systems share one profiler, created by the first start and released when the count of
 * systems falls to 0. A tick accepts a client, runs the modules, then reads requests and flushes
 * buffers, so a new subscription first matters to the next tick's modules. A module builds a
 * packet, and SendPacket stamps it and queues it for clients whose subscription is due. Requests
 * are read through a set of function pointers, which lets the test hooks run the same parser
 * without a socket.
 */
#include "External/Src/Aud/src/aud_profile.h"

#include <cstring>

#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_list.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_net.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "base/rtl/log.h"

namespace {

// Used three ways: a client's first buffer size, the step it grows by and the most handed to one
// send.
const uint32_t BUFFER_STEP = 16384;
const uint32_t RECEIVE_BYTES = 16384;
const int32_t SUBSCRIPTIONS = 32;
// Marks an unused slot through its type. Zero cannot serve, being a valid packet type, so a zeroed
// table must still be filled with this value.
const uint8_t FREE_ENTRY = 255;
const uint32_t TICK_MS = 50;
// A client that sent a header owes its payload; it is waited for this long at most, by the clock
// rather than by a count of sleeps (a 1 ms sleep lasts a scheduler tick), so a stalled client
// cannot hold up the game's update.
const uint32_t PAYLOAD_WAIT_MS = 200;

// Times are in milliseconds; `lastSent` is the timestamp of the last packet queued, counted from
// the profiler's start.
struct Subscription {
    uint8_t type;
    uint8_t subtype;
    uint32_t interval;
    uint32_t lastSent;
};

// Unsent bytes lie between `read` and `write`, with read <= write <= capacity. Both return to 0
// only when everything has been sent; until then new packets are appended behind. The client owns
// its socket and its buffer.
struct Client {
    AudLink link;
    // Set on a failure instead of freeing the client at once, so that loops over the client list
    // stay valid; IAudProfilerUpdate releases marked clients at the end of a tick.
    bool closed;
    AudSocket socket;
    uint8_t* buffer;
    uint32_t write;
    uint32_t read;
    uint32_t capacity;
    Subscription subscriptions[SUBSCRIPTIONS];
};

struct Module {
    AudLink link;
    uint32_t interval;  // 0 = every tick
    uint32_t accumulated;
    AudResult (*update)(Module* module, AudSystem* system, uint32_t elapsedMs);
};

// Working memory of the graph walk, kept between ticks and grown when needed. `records` has room
// for a packet header in front of `recordCapacity` records, so the buffer is sent as it stands.
struct DspModule {
    Module base;  // first: the module list sees the DSP module through it
    AudDsp** stack;
    int32_t stackCapacity;
    uint8_t* records;
    int32_t recordCapacity;
    int32_t recordCount;
};

struct Profiler {
    AudSocket listening;
    AudLink clients;
    AudLink modules;
    AudCritSect* lock;
    uint32_t accumulator;
    uint32_t startTime;
    int32_t systems;
    Module cpu;
    DspModule dsp;
};

Profiler* s_profiler;

uint32_t NowMs() {
    uint32_t now = 0;
    AudOsTimeMs(&now);
    return now;
}

uint32_t Get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Copies the bits rather than converting the value: 1.0f goes out as 0x3F800000.
void PutFloat(uint8_t* at, float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    AudPutLe32(at, bits);
}

// `length` includes the 12 header bytes. The timestamp stays 0 until SendPacket fills it in.
void WriteHeader(uint8_t* packet, uint32_t length, uint8_t type, uint8_t subtype) {
    AudPutLe32(packet, length);
    AudPutLe32(packet + 4, 0);
    packet[8] = type;
    packet[9] = subtype;
    packet[10] = packet[11] = 0;
}

// --- Clients ---

void ReleaseClient(Client* client) {
    AudLinkRemove(&client->link);
    AudNetClose(client->socket);
    AudMemFree(client->buffer, __FILE__, __LINE__, 0);
    AudMemFree(client, __FILE__, __LINE__, 0);
}

AudResult Flush(Client* client) {
    while (client->read < client->write) {
        uint32_t piece = client->write - client->read;
        if (piece > BUFFER_STEP)
            piece = BUFFER_STEP;
        uint32_t sent = 0;
        AudResult result = AudNetSend(client->socket, client->buffer + client->read, piece, &sent);
        // Counted even when the send failed, so a later flush resumes behind the bytes already
        // taken.
        client->read += sent;
        if (result != AudResOk)
            return result;
    }
    client->read = client->write = 0;
    return AudResOk;
}

Subscription* FindSubscription(Client* client, uint8_t type, uint8_t subtype) {
    for (Subscription& entry : client->subscriptions) {
        if (entry.type == type && entry.subtype == subtype)
            return &entry;
    }
    return nullptr;
}

// A repeated request changes the interval but keeps `lastSent`; an interval of 0 frees the
// existing slot. When all 32 slots are taken, a new request is dropped without a reply.
void Subscribe(Client* client, uint32_t type, uint32_t subtype, uint32_t interval) {
    // Type 255 is refused because it would read as a free slot. The limits also keep the byte
    // casts below from cutting off bits.
    if (type >= FREE_ENTRY || subtype > 0xFF)
        return;
    Subscription* entry = FindSubscription(client, uint8_t(type), uint8_t(subtype));
    if (entry) {
        if (interval == 0)
            entry->type = FREE_ENTRY;
        else
            entry->interval = interval;
        return;
    }
    for (Subscription& free : client->subscriptions) {
        if (free.type == FREE_ENTRY) {
            free = {uint8_t(type), uint8_t(subtype), interval, 0};
            return;
        }
    }
}

// Where a client's requests come from and the clock its payload is waited by: its socket and the
// system's clock, or what a test hands in.
struct RequestSource {
    AudResult (*receive)(void* from, void* buffer, uint32_t count, uint32_t* got);
    uint32_t (*now)(void* from);  // milliseconds
    void (*pause)(void* from);    // lets the sender catch up, a millisecond or a little more
    void* from;
};

AudResult ReceiveSocket(void* from, void* buffer, uint32_t count, uint32_t* got) {
    return AudNetReceive(static_cast<Client*>(from)->socket, buffer, count, got);
}

uint32_t SystemClock(void*) {
    return NowMs();
}

void SleepMs(void*) {
    AudOsSleep(1);
}

// Reads every whole request the client has sent; a broken or oversized one closes it.
void ReadRequests(Client* client, const RequestSource& source) {
    uint8_t payload[RECEIVE_BYTES];
    for (;;) {
        uint8_t header[AUD_PROFILER_HEADER_BYTES];
        uint32_t got = 0;
        AudResult result = source.receive(source.from, header, sizeof(header), &got);
        // Nothing waiting between two requests is the normal way out. A header cut short goes on
        // to the next check and closes the client.
        if (result == AudResNetWouldBlock && got == 0)
            return;
        if (result != AudResOk) {
            client->closed = true;
            return;
        }
        uint32_t length = Get32(header);
        // The first test also keeps the subtraction from wrapping. Total lengths of 13 to 16396
        // pass, so a request without a payload closes the client.
        if (length <= AUD_PROFILER_HEADER_BYTES || length - AUD_PROFILER_HEADER_BYTES > RECEIVE_BYTES) {
            client->closed = true;
            return;
        }
        uint32_t size = length - AUD_PROFILER_HEADER_BYTES;
        uint32_t have = 0;
        uint32_t waitStart = source.now(source.from);
        while (have < size) {
            uint32_t part = 0;
            result = source.receive(source.from, payload + have, size - have, &part);
            have += part;
            // The unsigned difference stays right when the millisecond clock wraps. Once 200 ms
            // have gone by, the would-block result reaches the failure check below and closes the
            // client.
            if (result == AudResNetWouldBlock && source.now(source.from) - waitStart < PAYLOAD_WAIT_MS) {
                source.pause(source.from);
                continue;
            }
            if (result != AudResOk) {
                client->closed = true;
                return;
            }
        }
        // The payload is three 32-bit values: type, subtype and interval. Requests of other kinds
        // have been read in full by now and are dropped, so the next read starts on a header.
        if (header[8] == AUD_PROFILER_PACKET_SUBSCRIBE && header[9] == 0 && size >= 12)
            Subscribe(client, Get32(payload), Get32(payload + 4), Get32(payload + 8));
    }
}

// The comparison is strict: with an interval of 100 and a last packet stamped 1000, one stamped
// 1100 is held back and one stamped 1101 goes. A new subscription has `lastSent` 0, so its first
// wait is measured from the profiler's start.
bool Due(Client* client, const uint8_t* packet) {
    Subscription* entry = FindSubscription(client, packet[8], packet[9]);
    return entry && entry->interval < Get32(packet + 4) - entry->lastSent;
}

// Appends the packet to the client's buffer. AudResNetWouldBlock when the buffer could not be
// emptied to make room; the client is closed on other failures.
AudResult Queue(Client* client, const uint8_t* packet) {
    if (client->closed)
        return AudResOk;
    uint32_t length = Get32(packet);
    if (length > client->capacity) {
        // Grows in whole steps: a packet of 20000 bytes gives 2 * 16384 = 32768. The reallocation
        // keeps the bytes still unsent.
        uint32_t capacity = (length / BUFFER_STEP + 1) * BUFFER_STEP;
        void* grown = AudMemRealloc(client->buffer, capacity, __FILE__, __LINE__, 0);
        if (!grown)
            return AudResNoMemory;
        client->buffer = static_cast<uint8_t*>(grown);
        client->capacity = capacity;
    }
    // Room is made only by sending everything, as sent bytes are not moved out of the way. After a
    // complete flush `write` is 0 and the packet fits, since the capacity is at least its length.
    if (client->write + length > client->capacity) {
        AudResult result = Flush(client);
        if (result == AudResNetWouldBlock)
            return result;
        if (result != AudResOk) {
            client->closed = true;
            return AudResOk;
        }
    }
    // Noted only when the packet is sure to be queued, so a client without room for it stays due.
    Subscription* entry = FindSubscription(client, packet[8], packet[9]);
    if (entry)
        entry->lastSent = Get32(packet + 4);
    memcpy(client->buffer + client->write, packet, length);
    client->write += length;
    return AudResOk;
}

AudResult SendPacket(uint8_t* packet) {
    Profiler* profiler = s_profiler;
    CAudScopedLock guard(profiler->lock);
    // Must come before the loop: Due and Queue take the current time from the packet itself.
    AudPutLe32(packet + 4, NowMs() - profiler->startTime);
    for (AudLink* link = profiler->clients.next; link != &profiler->clients; link = link->next) {
        Client* client = AudLinkData<Client>(link);
        if (client->closed || !Due(client, packet))
            continue;
        AudResult result = Queue(client, packet);
        if (result == AudResNetWouldBlock)
            break;
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

// Serves the client on `accepted`, or closes it when enough are served. AudResNoMemory.
AudResult AddClient(Profiler* profiler, AudSocket accepted) {
    uint32_t count = 0;
    {
        CAudScopedLock guard(profiler->lock);
        for (AudLink* link = profiler->clients.next; link != &profiler->clients; link = link->next)
            count++;
    }
    if (count >= AUD_PROFILER_MAX_CLIENTS) {
        LogMsg(2, "Audio profiler: %u clients already connected; another refused", count);
        AudNetClose(accepted);
        return AudResOk;
    }
    Client* client = static_cast<Client*>(AudMemCalloc(sizeof(Client), __FILE__, __LINE__, 0));
    uint8_t* buffer = static_cast<uint8_t*>(AudMemAlloc(BUFFER_STEP, __FILE__, __LINE__, 0));
    if (!client || !buffer) {
        AudMemFree(client, __FILE__, __LINE__, 0);
        AudMemFree(buffer, __FILE__, __LINE__, 0);
        AudNetClose(accepted);
        return AudResNoMemory;
    }
    AudLinkInit(&client->link, client);
    client->socket = accepted;
    client->buffer = buffer;
    client->capacity = BUFFER_STEP;
    for (Subscription& entry : client->subscriptions)
        entry.type = FREE_ENTRY;
    CAudScopedLock guard(profiler->lock);
    AudLinkInsertBefore(&client->link, &profiler->clients);
    return AudResOk;
}

// --- Modules ---

AudResult CpuUpdate(Module*, AudSystem* system, uint32_t) {
    float dsp = 0, stream = 0, update = 0;
    IAudSystemGetCpuUsage(system, &dsp, &stream, &update, nullptr);
    uint8_t packet[AUD_PROFILER_HEADER_BYTES + 12];
    WriteHeader(packet, sizeof(packet), AUD_PROFILER_PACKET_CPU, 0);
    PutFloat(packet + 12, dsp);
    PutFloat(packet + 16, stream);
    PutFloat(packet + 20, update);
    return SendPacket(packet);
}

// Doubles the array, so the capacity must start above 0. On failure the old array and its capacity
// are left as they were.
template <typename T>
bool Grow(T** items, int32_t* capacity) {
    void* grown = AudMemRealloc(*items, sizeof(T) * size_t(*capacity) * 2, __FILE__, __LINE__, 0);
    if (!grown)
        return false;
    *items = static_cast<T*>(grown);
    *capacity *= 2;
    return true;
}

// Searches the records written so far in this walk, so the packet under construction doubles as
// the list of visited units.
bool Recorded(const DspModule* module, uint32_t id) {
    for (int32_t i = 0; i < module->recordCount; i++) {
        if (Get32(module->records + AUD_PROFILER_HEADER_BYTES + size_t(i) * AUD_PROFILER_DSP_RECORD_BYTES) == id)
            return true;
    }
    return false;
}

// Walks the graph depth first from the sound card unit, with a stack of its own instead of
// recursion. A unit that feeds two others is recorded at both places, but its inputs are followed
// only the first time, so a shared branch is not repeated.
AudResult DspUpdate(Module* base, AudSystem* system, uint32_t) {
    // Valid only because `base` is the first member of DspModule.
    DspModule* module = reinterpret_cast<DspModule*>(base);
    if (!system->soundCardUnit)
        return AudResOk;
    // The records follow the packet's header in the same buffer.
    auto recordAt = [module](int32_t i) {
        // Worked out from `module->records` on each call, because growing the buffer may move it.
        return module->records + AUD_PROFILER_HEADER_BYTES + size_t(i) * AUD_PROFILER_DSP_RECORD_BYTES;
    };
    {
        // Both locks are held while the units and their links are read, the request lock first.
        // They are released before SendPacket, so no socket work is done under them.
        CAudScopedLock requestGuard(system->requestLock);
        CAudScopedLock dspGuard(system->dspLock);
        int32_t depth = 0;
        module->stack[depth++] = system->soundCardUnit;
        module->recordCount = 0;
        while (depth > 0) {
            AudDsp* dsp = module->stack[--depth];
            // Asked before this visit's record is written; afterwards the unit would find itself.
            bool again = Recorded(module, dsp->id);
            if (module->recordCount == module->recordCapacity) {
                // The capacity counts records; the header sits in front of them.
                int32_t capacity = module->recordCapacity * 2;
                void* grown = AudMemRealloc(module->records,
                                            AUD_PROFILER_HEADER_BYTES + size_t(capacity) * AUD_PROFILER_DSP_RECORD_BYTES,
                                            __FILE__, __LINE__, 0);
                if (!grown)
                    return AudResNoMemory;
                module->records = static_cast<uint8_t*>(grown);
                module->recordCapacity = capacity;
            }
            // A record is 45 bytes: the id at 0, the name at 4, the input count at 36, the active
            // flag at 40 and the tree depth at 41.
            uint8_t* record = recordAt(module->recordCount++);
            AudPutLe32(record, dsp->id);
            memset(record + 4, 0, AUD_DSP_NAME_CHARS);
            // Copies at most one character less than the field holds, so the cleared field keeps a
            // terminating zero.
            memcpy(record + 4, dsp->description.desc.name, strnlen(dsp->description.desc.name, AUD_DSP_NAME_CHARS - 1));
            AudPutLe32(record + 36, uint32_t(dsp->numInputs));
            record[40] = (dsp->flags & AUD_DSP_ACTIVE) ? 1 : 0;
            AudPutLe32(record + 41, uint32_t(dsp->treeDepth));
            if (again)
                continue;
            // From the last input to the first, so that input 0 is recorded next.
            for (AudLink* link = dsp->inputs.prev; link != &dsp->inputs; link = link->prev) {
                if (depth == module->stackCapacity && !Grow(&module->stack, &module->stackCapacity))
                    return AudResNoMemory;
                module->stack[depth++] = AudLinkData<AudDspConnection>(link)->input;
            }
        }
    }
    // Ten records, for example, make 12 + 10 * 45 = 462 bytes.
    uint32_t length = AUD_PROFILER_HEADER_BYTES + uint32_t(module->recordCount) * AUD_PROFILER_DSP_RECORD_BYTES;
    WriteHeader(module->records, length, AUD_PROFILER_PACKET_DSP, 0);
    AudResult result = SendPacket(module->records);
    module->recordCount = 0;
    return result == AudResNetWouldBlock ? AudResOk : result;
}

// Create also calls this for a profiler whose set-up failed part way, so the lists and the
// listening socket must have their starting values before the first step that can fail.
void Release(Profiler* profiler) {
    AudNetClose(profiler->listening);
    while (!AudLinkIsEmpty(&profiler->clients))
        ReleaseClient(AudLinkData<Client>(profiler->clients.next));
    AudMemFree(profiler->dsp.stack, __FILE__, __LINE__, 0);
    AudMemFree(profiler->dsp.records, __FILE__, __LINE__, 0);
    AudCritSectDelete(profiler->lock);
    AudNetShutdown();
    AudMemFree(profiler, __FILE__, __LINE__, 0);
}

AudResult Create(uint16_t port, Profiler** out) {
    Profiler* profiler = static_cast<Profiler*>(AudMemCalloc(sizeof(Profiler), __FILE__, __LINE__, 0));
    if (!profiler)
        return AudResNoMemory;
    profiler->listening = AUD_SOCKET_INVALID;
    AudLinkInit(&profiler->clients);
    AudLinkInit(&profiler->modules);
    AudResult result = AudNetInit();
    if (result == AudResOk)
        result = AudNetListen(port ? port : AUD_PROFILER_DEFAULT_PORT, &profiler->listening);
    if (result == AudResOk)
        result = AudCritSectCreate(&profiler->lock, false);
    profiler->dsp.stackCapacity = 32;
    profiler->dsp.recordCapacity = 300;
    profiler->dsp.stack = static_cast<AudDsp**>(AudMemAlloc(sizeof(AudDsp*) * 32, __FILE__, __LINE__, 0));
    profiler->dsp.records = static_cast<uint8_t*>(
        AudMemAlloc(AUD_PROFILER_HEADER_BYTES + 300 * AUD_PROFILER_DSP_RECORD_BYTES, __FILE__, __LINE__, 0));
    if (result == AudResOk && (!profiler->dsp.stack || !profiler->dsp.records))
        result = AudResNoMemory;
    if (result != AudResOk) {
        Release(profiler);
        return result;
    }
    profiler->startTime = NowMs();
    Module* modules[] = {&profiler->dsp.base, &profiler->cpu};
    profiler->dsp.base.update = DspUpdate;
    profiler->cpu.update = CpuUpdate;
    // The DSP module comes first, so its packet is queued ahead of the CPU packet within a tick.
    // Both intervals are still 0 from the zeroed allocation, so both modules run every tick.
    for (Module* module : modules) {
        AudLinkInit(&module->link, module);
        AudLinkInsertBefore(&module->link, &profiler->modules);
    }
    *out = profiler;
    return AudResOk;
}

}  // namespace

// Only the port of the system that creates the server counts; later systems join the running one.
// Create writes the pointer on success alone, so after a failed start it is still null and another
// call tries again.
AudResult IAudProfilerStart(AudSystem* system) {
    if (!s_profiler) {
        AudResult result = Create(system->profilePort, &s_profiler);
        if (result != AudResOk)
            return result;
    }
    s_profiler->systems++;
    return AudResOk;
}

void IAudProfilerStop(AudSystem*) {
    if (!s_profiler || --s_profiler->systems > 0)
        return;
    Release(s_profiler);
    s_profiler = nullptr;
}

AudResult IAudProfilerUpdate(AudSystem* system, uint32_t elapsedMs) {
    Profiler* profiler = s_profiler;
    if (!profiler)
        return AudResNotInitialized;
    // Time adds up over calls: frames of 16 ms reach 64 on the fourth call, which runs one tick of
    // 64 ms. The 14 ms beyond the limit are not carried over.
    profiler->accumulator += elapsedMs;
    if (profiler->accumulator < TICK_MS)
        return AudResOk;
    uint32_t tick = profiler->accumulator;
    profiler->accumulator = 0;
    AudSocket accepted = AUD_SOCKET_INVALID;
    // Takes at most one connection per tick. A failed accept just means that no client is added.
    if (AudNetAccept(profiler->listening, &accepted) == AudResOk) {
        AudResult result = AddClient(profiler, accepted);
        if (result != AudResOk)
            return result;
    }
    for (AudLink* link = profiler->modules.next; link != &profiler->modules; link = link->next) {
        Module* module = AudLinkData<Module>(link);
        if (module->interval)
            module->accumulated += tick;
        // With an interval of 100 and ticks of 50, a module is skipped at 50 and at 100 and runs
        // at 150.
        if (module->interval && module->interval >= module->accumulated)
            continue;
        module->accumulated = 0;
        AudResult result = module->update(module, system, tick);
        if (result != AudResOk)
            return result;
    }
    CAudScopedLock guard(profiler->lock);
    for (AudLink* link = profiler->clients.next; link != &profiler->clients;) {
        Client* client = AudLinkData<Client>(link);
        // Taken before the client may be released, since the link is part of the memory that is
        // freed.
        link = link->next;
        if (!client->closed)
            ReadRequests(client, {ReceiveSocket, SystemClock, SleepMs, client});
        if (!client->closed) {
            // A client that cannot take what it is sent is dropped; the game's update goes on.
            AudResult result = Flush(client);
            if (result != AudResOk && result != AudResNetWouldBlock)
                client->closed = true;
        }
        if (client->closed)
            ReleaseClient(client);
    }
    return AudResOk;
}

namespace {

// A client's bytes as a test hands them in, on a clock that moves only when the reader pauses.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool stallAtEnd;  // bytes that run out read as a peer that went quiet, else as one that closed
    uint32_t clock;
    uint32_t msPerPause;
};

// Succeeds only when the full count is delivered. A short read still hands over the bytes it has,
// along with the result that says why it stopped.
AudResult ReceiveBytes(void* from, void* buffer, uint32_t count, uint32_t* got) {
    Bytes* bytes = static_cast<Bytes*>(from);
    size_t left = bytes->size - bytes->at;
    uint32_t take = uint32_t(left < count ? left : count);
    memcpy(buffer, bytes->data + bytes->at, take);
    bytes->at += take;
    *got = take;
    if (take == count)
        return AudResOk;
    return bytes->stallAtEnd ? AudResNetWouldBlock : AudResFileEnd;
}

uint32_t BytesClock(void* from) {
    return static_cast<Bytes*>(from)->clock;
}

void BytesPause(void* from) {
    Bytes* bytes = static_cast<Bytes*>(from);
    bytes->clock += bytes->msPerPause;
}

// Reads `bytes` as the requests of a client with no subscriptions; the count it holds afterwards.
int32_t ReadAsClient(Bytes* bytes) {
    // Has no socket, buffer or place in a list, which is enough because ReadRequests touches only
    // the closed flag and the subscriptions.
    Client client;
    memset(&client, 0, sizeof(client));
    for (Subscription& entry : client.subscriptions)
        entry.type = FREE_ENTRY;
    ReadRequests(&client, {ReceiveBytes, BytesClock, BytesPause, bytes});
    int32_t active = 0;
    for (const Subscription& entry : client.subscriptions)
        active += entry.type != FREE_ENTRY;
    return active;
}

}  // namespace

// The source reports its end as a close, so the reader does not pause and the clock can stand
// still. A request refused for its length leaves whatever follows its header unread, which makes
// the result false if there are such bytes.
bool AudProfilerTestReadRequests(const uint8_t* data, size_t size, int32_t* subscriptions) {
    Bytes bytes = {data, size, 0, false, 0, 0};
    int32_t active = ReadAsClient(&bytes);
    if (subscriptions)
        *subscriptions = active;
    return bytes.at == size;
}

// The header promises 12 payload bytes that do not come. With 15 ms per pause the clock reads 195
// after 13 pauses, still below 200, so one more pause follows and the result is 210. `msPerPause`
// must be above 0, as the wait ends only when the clock moves.
uint32_t AudProfilerTestStalledPayloadWait(uint32_t msPerPause) {
    uint8_t header[AUD_PROFILER_HEADER_BYTES];
    WriteHeader(header, AUD_PROFILER_HEADER_BYTES + 12, AUD_PROFILER_PACKET_SUBSCRIBE, 0);
    Bytes bytes = {header, sizeof(header), 0, true, 0, msPerPause};
    ReadAsClient(&bytes);
    return bytes.clock;
}
