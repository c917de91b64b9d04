// The file-server wire format of fcint.h: the greeting, the packets both ways, reading a stream of
// received bytes into packets, the handlers of the server's packet types, acknowledgements and
// the window adapted to the measured round trip.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/net/filecli/fcint.h"

namespace {

// Round-trip targets by window-table entry.
const uint32_t ROUND_TRIP_TARGET_MS[2] = {10000, 500};
// Halving never leaves a window between FC_WINDOW_MIN and this floor: 2048 becomes 1024, but 1500
// would become 750 and is set to FC_WINDOW_MIN instead.
const uint32_t WINDOW_HALVED_FLOOR = 1024;
const uint32_t WINDOW_CHANGE_WORD = 4;

// Minimum lengths of the packet types the server may send; 0 marks a type the client refuses.
const uint32_t MIN_LENGTH[FC_PACKET_TYPES] = {0, 8, 32, 0, 0, 20, 5, 0, 0, 4, 0, 0, 0, 0, 0, 8};

// Low byte first, so the bytes 0x34 0x12 give 0x1234. Reading byte by byte also works at odd
// addresses, which packets inside a stream often have.
uint32_t GetWord16(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}

// Writes sequence, type, a 16-bit length and then the words. The length counts the header too, and
// is returned so that callers can append a second packet behind this one. `out` must have room for
// all of it.
uint32_t MakePacket(uint8_t* out, uint8_t sequence, uint8_t type, const uint32_t* words, uint32_t wordCount) {
    uint32_t length = FC_PACKET_HEADER_BYTES + 4 * wordCount;
    out[0] = sequence;
    out[1] = type;
    out[2] = uint8_t(length);
    out[3] = uint8_t(length >> 8);
    for (uint32_t i = 0; i < wordCount; ++i)
        IFcPutWord(out + FC_PACKET_HEADER_BYTES + 4 * i, words[i]);
    return length;
}

// The buffer holds the header and two words, so `wordCount` must not exceed 2. The packet is
// filled while the arguments are evaluated, before IFcSrvWrite reads it.
void SendPacket(FcServer* server, uint8_t type, const uint32_t* words, uint32_t wordCount) {
    uint8_t packet[FC_PACKET_HEADER_BYTES + 8];
    IFcSrvWrite(server, packet, MakePacket(packet, server->clientSeq, type, words, wordCount));
}

// The client measures a round trip from advancing its sequence until the server echoes it; it
// advances only once the previous one was echoed.
void AdvanceSequence(FcServer* server) {
    if (server->clientSeq != server->serverSeq)
        return;
    ++server->clientSeq;
    // AdaptWindow measures from this moment once IFcSrvRead sees the server step to the same
    // sequence.
    server->seqTime = IFcClock();
}

// Appends the acknowledgement of what arrived since the last one to `out`; answers its length.
uint32_t MakeAck(FcServer* server, uint8_t* out) {
    // The counter is passed by address and copied into the packet here, so it may be cleared only
    // afterwards.
    uint32_t length = MakePacket(out, server->clientSeq, FC_PACKET_ACK, &server->bytesSinceAck, 1);
    server->bytesSinceAck = 0;
    return length;
}

void SendAck(FcServer* server) {
    uint8_t packet[FC_PACKET_HEADER_BYTES + 4];
    IFcSrvWrite(server, packet, MakeAck(server, packet));
}

// Runs when the server has echoed a new sequence. The streaks belong to the server, not to a
// window entry, so they carry over when the window index changes.
void AdaptWindow(FcServer* server) {
    FcSrvState& state = IFcSrvState();
    uint32_t index = state.windowIndex;
    FcWindowState window = {server->window[index], server->fastStreak, server->slowStreak};
    bool changed = IFcWindowAdapt(&window, IFcClock() - server->seqTime, ROUND_TRIP_TARGET_MS[index]);
    server->window[index] = window.window;
    server->fastStreak = window.fastStreak;
    server->slowStreak = window.slowStreak;
    // A server that is not current keeps its adapted window unsent; Take sends it if the server is
    // chosen.
    if (changed && server == state.s_currSrv)
        IFcSrvSendWindow(server);
}

// Stores what the server offers and makes it eligible as the current one. True means the packet
// was good, not that this server was chosen.
bool OnServerInfo(FcServer* server, const uint8_t* packet) {
    // The word at 28 wins when it is not zero, otherwise the one at 12 counts. The minimum length
    // of 32 for this type covers both.
    uint32_t programFileId = IFcGetWord(packet + 28) ? IFcGetWord(packet + 28) : IFcGetWord(packet + 12);
    uint32_t manifestId = IFcGetWord(packet + 8);
    // Ids are positive as signed numbers; a server that names no manifest cannot serve.
    if (!programFileId || !manifestId || (programFileId & FC_SAVED_BIT) || (manifestId & FC_SAVED_BIT)) {
        LogMsg(2, "Fc: server information with ids %#x and %#x refused", unsigned(programFileId),
               unsigned(manifestId));
        return false;
    }
    server->value = IFcGetWord(packet + 4);
    server->manifestId = manifestId;
    server->programFileId = programFileId;
    // Measured from the start of the connect attempt, so it includes the time to connect as well
    // as the server's answer.
    server->rtt = IFcClock() - server->lastAttempt;
    // IFcSrvSelect considers only servers with this flag and may pass the ids on at once, so the
    // fields and the flag are set before the call.
    server->flags |= FC_SERVER_READY;
    IFcSrvSelect();
    return true;
}

// Opens the transfer of one file. Only one can be under way, so a header that comes while a buffer
// exists is refused, as are sizes of zero or above FC_MAX_FILE_BYTES.
bool OnFileHeader(const uint8_t* packet) {
    FcIncoming& incoming = IFcSrvState().incoming;
    uint32_t outputBytes = IFcGetWord(packet + 8);
    uint32_t compressedBytes = IFcGetWord(packet + 12);
    if (incoming.buffer || !outputBytes || !compressedBytes || outputBytes > FC_MAX_FILE_BYTES ||
        compressedBytes > FC_MAX_FILE_BYTES) {
        LogMsg(2, "Fc: file header for %#x refused (%u, %u bytes)", unsigned(IFcGetWord(packet + 4)),
               unsigned(outputBytes), unsigned(compressedBytes));
        return false;
    }
    incoming.fileId = IFcGetWord(packet + 4);
    incoming.outputBytes = outputBytes;
    incoming.compressedBytes = compressedBytes;
    incoming.crc = IFcGetWord(packet + 16);
    incoming.received = 0;
    // Holds the compressed bytes. OnFileData gives the buffer away when the file is complete;
    // IFcSrvDropIncoming frees it if the transfer ends early.
    incoming.buffer = static_cast<uint8_t*>(MemAlloc(compressedBytes, 0, __FILE__, __LINE__));
    return true;
}

// Appends to the file under way, hands it on when its last byte is in, and decides whether an
// acknowledgement is due now.
bool OnFileData(FcServer* server, const uint8_t* packet, uint32_t length) {
    FcSrvState& state = IFcSrvState();
    FcIncoming& incoming = state.incoming;
    uint32_t bytes = length - FC_PACKET_HEADER_BYTES;
    // `received` never exceeds `compressedBytes`, so the subtraction cannot wrap. With 900 of 1000
    // bytes in, a packet may bring at most 100.
    if (!incoming.buffer || bytes > incoming.compressedBytes - incoming.received) {
        LogMsg(2, "Fc: file data without a header or past the file's end");
        return false;
    }
    MemCopy(incoming.buffer + incoming.received, packet + FC_PACKET_HEADER_BYTES, bytes);
    incoming.received += bytes;
    server->bytesSinceAck += bytes;
    state.totalReceived += bytes;
    bool complete = incoming.received == incoming.compressedBytes;
    if (complete) {
        // The record is copied out and emptied before the lock opens, so that IFcSrvDropIncoming
        // on another thread cannot free the buffer while IFcFileComplete works on it.
        FcIncoming file = incoming;
        incoming = {};
        bool taken;
        {
            CScopedUnlock unlock(&state.lock);
            taken = IFcFileComplete(file.fileId, file.crc, file.outputBytes, file.compressedBytes, file.buffer);
        }
        // A refused file counts as a broken stream: the false goes up through IFcSrvRead, and its
        // caller marks the server lost.
        if (!taken)
            return false;
    }
    // The end of the last requested file is acknowledged at once. Otherwise bytes gather until
    // they reach the window: with a window of 8192 and 1460 new bytes per packet, the sixth packet
    // (8760) triggers it. `requestsOutstanding` is read after IFcFileComplete, which may have
    // changed it.
    if (!complete || state.requestsOutstanding) {
        if (server->bytesSinceAck < server->window[state.windowIndex])
            return true;
        // Advancing first lets the acknowledgement carry the new sequence, whose echo ends the
        // round trip.
        AdvanceSequence(server);
    }
    SendAck(server);
    return true;
}

bool Dispatch(FcServer* server, const uint8_t* packet, uint32_t length) {
    FcSrvState& state = IFcSrvState();
    uint8_t type = packet[1];
    // The range test must come first, as it guards the table index. A packet longer than its
    // minimum passes; type 5 is refused at 19 bytes and accepted at 20.
    if (type >= FC_PACKET_TYPES || !MIN_LENGTH[type] || length < MIN_LENGTH[type]) {
        LogMsg(2, "Fc: packet of type %u and %u bytes refused", unsigned(type), unsigned(length));
        return false;
    }
    if (type == FC_PACKET_ACCEPTED)
        return true;
    // Handled before the test for the current server, because this packet is what makes a server
    // eligible to become current.
    if (type == FC_PACKET_SERVER_INFO)
        return OnServerInfo(server, packet);
    // The rest is about the transfer, which only the current server runs.
    if (server != state.s_currSrv) {
        LogMsg(2, "Fc: packet of type %u from a server that is not current refused", unsigned(type));
        return false;
    }
    switch (type) {
    case FC_PACKET_FILE_HEADER: return OnFileHeader(packet);
    case FC_PACKET_FILE_DATA: return OnFileData(server, packet, length);
    case FC_PACKET_IDLE: return true;
    case FC_PACKET_FLUSH: {
        // The answer is delivered with the server lock open; it is taken again when the block
        // ends.
        CScopedUnlock unlock(&state.lock);
        IFcFlushAnswer(IFcGetWord(packet + 4));
        return true;
    }
    default: return false;
    }
}

}  // namespace

// A round trip up to the target is fast, one of at least twice the target is slow, and those
// between clear both streaks. With a target of 500, 500 is fast, 501 to 999 neutral and 1000 slow.
// FC_WINDOW_STEPS results of one kind in a row double or halve the window.
bool IFcWindowAdapt(FcWindowState* state, uint32_t rttMs, uint32_t targetMs) {
    uint32_t window = state->window;
    if (rttMs < 2 * targetMs) {
        if (rttMs > targetMs || state->slowStreak) {
            state->fastStreak = state->slowStreak = 0;
            return false;
        }
        if (++state->fastStreak < FC_WINDOW_STEPS)
            return false;
        window = window * 2 > FC_WINDOW_MAX ? FC_WINDOW_MAX : window * 2;
    } else {
        // A slow result after fast ones only clears the streak and is not itself counted; a fast
        // one after slow ones is treated alike above.
        if (state->fastStreak) {
            state->fastStreak = state->slowStreak = 0;
            return false;
        }
        if (++state->slowStreak < FC_WINDOW_STEPS)
            return false;
        window = window / 2 < WINDOW_HALVED_FLOOR ? FC_WINDOW_MIN : window / 2;
    }
    state->fastStreak = state->slowStreak = 0;
    // At either bound the window may stay as it was; the streaks start over, but the caller is
    // told that there is nothing to send.
    bool changed = window != state->window;
    state->window = window;
    return changed;
}

void IFcSrvWrite(FcServer* server, const void* bytes, uint32_t count) {
    if (server->test)
        server->test->write(server->test->param, bytes, count);
    else if (server->socket)
        ExeSocketSend(server->socket, bytes, count);
}

// Uses the fixed first sequence rather than a server's own, because a socket's greeting is built
// before IFcSrvResetConnection has run. `out` must take FC_GREETING_BYTES.
void IFcSrvMakeGreeting(uint8_t* out) {
    out[0] = 1;
    IFcPutWord(out + 1, 0);
    const uint32_t hello[3] = {FC_PROGRAM_ID, 0, 0};
    MakePacket(out + 5, FC_FIRST_SEQUENCE, FC_PACKET_HELLO, hello, 3);
}

// Runs for each new connection, since a server record outlives its connections. Equal sequences
// mean that nothing awaits an echo, so the first AdvanceSequence may step.
void IFcSrvResetConnection(FcServer* server) {
    uint32_t now = IFcClock();
    server->lastReceive = now;
    server->keepAlive = now;
    server->bytesSinceAck = 0;
    server->fastStreak = server->slowStreak = 0;
    server->clientSeq = server->serverSeq = FC_FIRST_SEQUENCE;
    server->seqTime = now;
    // Equal to the first window entry, so with index 0 no window packet goes out until the window
    // has been adapted.
    server->windowSent = FC_WINDOW_MAX / 2;
    server->window[0] = FC_WINDOW_MAX / 2;
    server->window[1] = FC_WINDOW_MIN;
    server->reassemblyPos = server->reassemblyEnd = 0;
}

void IFcSrvSendWindow(FcServer* server) {
    uint32_t window = server->window[IFcSrvState().windowIndex];
    if (window == server->windowSent)
        return;
    const uint32_t words[2] = {WINDOW_CHANGE_WORD, window};
    SendPacket(server, FC_PACKET_WINDOW, words, 2);
    server->windowSent = window;
}

void IFcSrvSendKeepAlive(FcServer* server) {
    SendPacket(server, FC_PACKET_KEEP_ALIVE, nullptr, 0);
    server->keepAlive = IFcClock();
}

// Emptying the whole record lets OnFileHeader accept a file from the next server. The caller holds
// the server lock.
void IFcSrvDropIncoming() {
    FcIncoming& incoming = IFcSrvState().incoming;
    MemFree(incoming.buffer);
    incoming = {};
}

// Handles as many packets as `data` holds. A short packet that is still incomplete is not
// consumed, so the caller must offer its bytes again with more behind them. False means the stream
// cannot be continued.
bool IFcSrvRead(FcServer* server, const uint8_t* data, uint32_t bytes, uint32_t* consumed) {
    uint32_t now = IFcClock();
    server->lastReceive = now;
    server->keepAlive = now;
    uint32_t at = 0;
    *consumed = 0;
    while (at < bytes) {
        // A nonzero end means that a long packet is being gathered. If 2000 bytes are missing and
        // 4000 are offered, 2000 are taken and the loop goes on with the rest.
        if (server->reassemblyEnd) {
            uint32_t missing = server->reassemblyEnd - server->reassemblyPos;
            uint32_t take = bytes - at < missing ? bytes - at : missing;
            MemCopy(server->reassembly + server->reassemblyPos, data + at, take);
            server->reassemblyPos += take;
            at += take;
            *consumed = at;
            if (server->reassemblyPos < server->reassemblyEnd)
                break;
            uint32_t length = server->reassemblyEnd;
            // Cleared before Dispatch, so the next bytes are read as a new header.
            server->reassemblyPos = server->reassemblyEnd = 0;
            if (!Dispatch(server, server->reassembly, length))
                return false;
            continue;
        }
        if (bytes - at < FC_PACKET_HEADER_BYTES)
            break;
        uint8_t sequence = data[at];
        // The cast makes 255 step to 0. The step is recorded even if the packet turns out
        // incomplete; when it is offered again its sequence is equal, and the round trip is not
        // measured twice.
        if (sequence == uint8_t(server->serverSeq + 1)) {
            server->serverSeq = sequence;
            AdaptWindow(server);
        } else if (sequence != server->serverSeq) {
            LogMsg(2, "Fc: packet with sequence %#x where %#x was due", unsigned(sequence), unsigned(server->serverSeq));
            return false;
        }
        uint32_t length = GetWord16(data + at + 2);
        // The upper limit is also the size of the reassembly buffer, so a gathered packet fits.
        if (length < FC_PACKET_HEADER_BYTES || length > FC_PACKET_MAX_BYTES) {
            LogMsg(2, "Fc: packet of %u bytes refused", unsigned(length));
            return false;
        }
        // Nothing is consumed yet: the next pass copies from the same place, so the gathered
        // packet includes its header, as Dispatch expects. The buffer is reused until the
        // connection closes.
        if (length > FC_PACKET_IN_PLACE_BYTES) {
            if (!server->reassembly)
                server->reassembly = static_cast<uint8_t*>(MemAlloc(FC_PACKET_MAX_BYTES, 0, __FILE__, __LINE__));
            server->reassemblyEnd = length;
            continue;
        }
        if (bytes - at < length)
            break;
        if (!Dispatch(server, data + at, length))
            return false;
        at += length;
        *consumed = at;
    }
    return true;
}

// False means only that there is no current server; true does not tell that the requests arrived.
bool IFcSrvSendRequests(const FcWireRequest* entries, uint32_t count) {
    ASSERT(count && count <= FC_REQUESTS_PER_BATCH);
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    FcServer* server = state.s_currSrv;
    if (!server)
        return false;
    // Room for an acknowledgement with its one word and a request packet with two words per entry,
    // sent in one write.
    uint8_t packet[2 * FC_PACKET_HEADER_BYTES + 4 + 8 * FC_REQUESTS_PER_BATCH];
    uint32_t length = 0;
    // Before both packets are built, so that they carry the same, possibly new, sequence.
    AdvanceSequence(server);
    if (server->bytesSinceAck)
        length = MakeAck(server, packet);
    uint32_t words[2 * FC_REQUESTS_PER_BATCH];
    for (uint32_t i = 0; i < count; ++i) {
        words[2 * i] = entries[i].fileId;
        words[2 * i + 1] = entries[i].deltaBaseId;
    }
    length += MakePacket(packet + length, server->clientSeq, FC_PACKET_REQUEST, words, 2 * count);
    IFcSrvWrite(server, packet, length);
    return true;
}

// The server's answer comes back as a packet of the same type, which Dispatch passes to
// IFcFlushAnswer.
void IFcSrvSendFlush() {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    if (state.s_currSrv)
        SendPacket(state.s_currSrv, FC_PACKET_FLUSH, nullptr, 0);
}

// `index` must be 0 or 1, the entries of the window table. Without a current server it is only
// remembered, and Take sends the window later.
void IFcSrvSetWindowIndex(uint32_t index) {
    FcSrvState& state = IFcSrvState();
    CScopedLock lock(&state.lock);
    state.windowIndex = index;
    if (state.s_currSrv)
        IFcSrvSendWindow(state.s_currSrv);
}
