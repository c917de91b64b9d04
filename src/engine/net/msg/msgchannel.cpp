// The channel list and the registration and size checks of message tables (msg.h).
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/lock.h"
#include "base/rtl/priqueue.h"
#include "engine/net/msg/msgint.h"

namespace {

// The channel list and its lock, ready before the first registration: tables are registered by
// static initialisers in whatever order they run.
struct ChannelList {
    // The list is told where the link sits inside a channel, so the links are part of the channel
    // itself and a channel can leave with `link.Unlink()` alone.
    ChannelList() : channels(PriqLinkOffset(&MsgChannel::link)) { OsCritSectInit(&lock); }
    // Guards the list and the reference counts, which are plain integers, and is held while tables
    // are filled.
    OsCritSect lock;
    TList<MsgChannel> channels;
};

// A function's static is built on the first call, so a registering initialiser finds list and lock
// constructed even when it runs before those of this file.
ChannelList& Channels() {
    static ChannelList s_list;
    return s_list;
}

// The caller holds the lock. Id and owner key must both match, so one id under two keys, or under
// a key and null, names separate channels.
MsgChannel* Find(uint32_t channelId, const void* ownerKey) {
    ChannelList& list = Channels();
    for (MsgChannel* channel = list.channels.Head(); channel; channel = list.channels.Next(channel)) {
        if (channel->channelId == channelId && channel->ownerKey == ownerKey)
            return channel;
    }
    return nullptr;
}

// By the time the count reaches 0 the channel has left the list, since the list's own reference is
// dropped only after unlinking.
void Free(MsgChannel* channel) {
    ASSERT_MSG(!channel->refCount, "!m_refCount");
    MemDeleteObject(channel);
}

// The caller holds the lock. A registered channel with one user counts 2: unregistering leaves 1,
// and the user's release brings 0 and frees it.
void Release(MsgChannel* channel) {
    ASSERT(channel->refCount);
    if (!--channel->refCount)
        Free(channel);
}

// The channel of `channelId`, made with the list's reference when it is new. Every registration
// must come before a connection holds the channel.
MsgChannel* Get(uint32_t channelId, const void* ownerKey) {
    MsgChannel* channel = Find(channelId, ownerKey);
    if (!channel) {
        channel = MemNewObject<MsgChannel>(__FILE__, __LINE__);
        channel->channelId = channelId;
        channel->ownerKey = ownerKey;
        channel->refCount = 1;
        channel->largestRecv = 0;
        Channels().channels.Link(channel);
    }
    // A count of 1 is the list's reference alone. With a user on the channel, growing its tables
    // could move definitions that the user still points to.
    ASSERT_MSG(channel->refCount == 1, "channel->GetRefCount() == 1");
    return channel;
}

// Bit 7 of a channel id asks for the larger limit on the side that is otherwise small.
uint32_t FieldLimit(uint32_t channelId, const void* ownerKey, bool send) {
    // With an owner key the small side is receiving, without one it is sending. Sending on id 0x05
    // with no key gets the small limit, on 0x85 the large one.
    bool smallSide = ownerKey ? !send : send;
    if (!smallSide || (channelId & 0x80))
        return MSG_FIELD_LIMIT_LARGE;
    return MSG_FIELD_LIMIT_SMALL;
}

// The largest id of a table's definitions.
template <class Def>
uint32_t LargestId(const Def* defs, uint32_t count) {
    // The first word of a definition is its message id, which is also its index in the channel's
    // table.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_MSG(defs[i].count, "msgs[i].count");
        ASSERT_MSG(defs[i].fields, "cmds");
        if (defs[i].fields[0] > largest)
            largest = defs[i].fields[0];
    }
    return largest;
}

// Makes `largestId` a valid index and never shrinks the table. The new entries are zeroed because
// a count of 0 marks an id without a definition: going from 3 entries to id 7 sets 8 and clears 3
// to 7.
template <class Def>
void GrowTo(TArray<Def>* table, uint32_t largestId) {
    uint32_t old = table->Count();
    if (old > largestId)
        return;
    table->SetCount(largestId + 1);
    table->ZeroRange(old, largestId + 1 - old);
}

void SetSendDefs(MsgChannel* channel, const MsgSendDef* defs, uint32_t count) {
    GrowTo(&channel->sendMsgs, LargestId(defs, count));
    uint32_t limit = FieldLimit(channel->channelId, channel->ownerKey, true);
    for (uint32_t i = 0; i < count; ++i) {
        MsgSendDef* dst = &channel->sendMsgs[defs[i].fields[0]];
        // A count already set means the id was registered before, in this table or an earlier one
        // for the same channel.
        ASSERT_MSG(!dst->count, "!dst->count");
        *dst = defs[i];
        uint32_t bytes = MsgDefValidate(defs[i].fields, defs[i].count, limit);
        ASSERT_MSG(bytes <= MSG_MAX_BUFFER_SIZE, "bytes <= MSG_MAX_BUFFER_SIZE");
    }
}

void SetRecvDefs(MsgChannel* channel, const MsgRecvDef* defs, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_MSG(defs[i].dispatch, "src->dispatch");
    GrowTo(&channel->recvMsgs, LargestId(defs, count));
    uint32_t limit = FieldLimit(channel->channelId, channel->ownerKey, false);
    for (uint32_t i = 0; i < count; ++i) {
        MsgRecvDef* dst = &channel->recvMsgs[defs[i].fields[0]];
        ASSERT_MSG(!dst->count, "!dst->count");
        *dst = defs[i];
        uint32_t bytes = MsgDefValidate(defs[i].fields, defs[i].count, limit);
        ASSERT_MSG(bytes <= MSG_MAX_BUFFER_SIZE, "bytes <= MSG_MAX_BUFFER_SIZE");
        // Kept as the maximum over all registrations of the channel; `IMsgChannelAcquire` hands it
        // out with the channel.
        if (bytes > channel->largestRecv)
            channel->largestRecv = bytes;
    }
}

}  // namespace

// May be called repeatedly for one channel, each call adding ids to its tables. Either side may be
// empty, with a null pointer.
void MsgChannelRegister(uint32_t channelId, const void* ownerKey, const MsgSendDef* sendDefs, uint32_t sendCount,
                        const MsgRecvDef* recvDefs, uint32_t recvCount) {
    ASSERT(sendDefs || !sendCount);
    ASSERT(recvDefs || !recvCount);
    CScopedLock lock(&Channels().lock);
    MsgChannel* channel = Get(channelId, ownerKey);
    if (sendCount)
        SetSendDefs(channel, sendDefs, sendCount);
    if (recvCount)
        SetRecvDefs(channel, recvDefs, recvCount);
}

void MsgTablesRegister(uint32_t channelId, const MsgTables* tables) {
    MsgChannelRegister(channelId, nullptr, tables->sendDefs, tables->sendCount, tables->recvDefs, tables->recvCount);
}

// New lookups stop finding the channel at once, while users that acquired it keep it until their
// release. An unknown channel is ignored.
void MsgChannelUnregister(uint32_t channelId, const void* ownerKey) {
    CScopedLock lock(&Channels().lock);
    MsgChannel* channel = Find(channelId, ownerKey);
    if (!channel)
        return;
    // Must come before the release, which may free the channel and its link.
    channel->link.Unlink();
    Release(channel);
}

void MsgChannelShutdown() {
    ChannelList& list = Channels();
    CScopedLock lock(&list.lock);
    // Takes the head afresh each round, as the channel just released may be gone.
    while (MsgChannel* channel = list.channels.Head()) {
        channel->link.Unlink();
        Release(channel);
    }
}

// Each channel returned carries a reference to be given back through `IMsgChannelRelease`. An
// unknown channel yields null and a size of 0.
MsgChannel* IMsgChannelAcquire(uint32_t channelId, const void* ownerKey, uint32_t* largestRecv) {
    ASSERT(largestRecv);
    CScopedLock lock(&Channels().lock);
    MsgChannel* channel = Find(channelId, ownerKey);
    *largestRecv = channel ? channel->largestRecv : 0;
    if (channel)
        ++channel->refCount;
    return channel;
}

void IMsgChannelRelease(MsgChannel* channel) {
    ASSERT(channel);
    CScopedLock lock(&Channels().lock);
    Release(channel);
}

// An undefined id is a caller's error here and asserts, unlike in the receiving lookup. No lock is
// taken: the caller's reference keeps the channel alive, and `Get` asserts against registering
// into a channel in use.
const MsgSendDef* IMsgChannelGetSendDef(const MsgChannel* channel, uint32_t messageId) {
    ASSERT(channel);
    ASSERT_MSG(messageId < channel->sendMsgs.Count(), "messageId < channel->m_sendMsgs.Count()");
    const MsgSendDef* sendMsg = &channel->sendMsgs[messageId];
    ASSERT_MSG(sendMsg->count, "sendMsg->count");
    return sendMsg;
}

const MsgRecvDef* IMsgChannelGetRecvDef(const MsgChannel* channel, uint32_t messageId) {
    ASSERT(channel);
    if (messageId >= channel->recvMsgs.Count())
        return nullptr;
    const MsgRecvDef* recvMsg = &channel->recvMsgs[messageId];
    // A gap between registered ids lies inside the table but has a count of 0, so it is reported
    // like an id past the end.
    return recvMsg->count ? recvMsg : nullptr;
}

// Adds up the largest record a definition can produce, starting with 4 bytes for the id, and
// asserts that the fields are well formed. An id, a one-byte integer, a count of 10 with index 1
// and its array give 4 + 4 + 4 + 20 = 32.
uint32_t MsgDefValidate(const uint32_t* fields, uint32_t count, uint32_t maxFieldBytes) {
    ASSERT_MSG(count, "count");
    ASSERT_MSG(fields, "cmds");
    uint32_t bytes = sizeof(uint32_t);
    uint32_t lastFieldMaxVarBytes = 0;  // the elements a count (type 11) announced, still to come
    uint32_t structCmdStartBytes = 0;   // the size where the group's fields begin, 0 without one
    uint32_t structMaxCount = 0;
    for (uint32_t i = 1; i < count; ++i) {
        uint32_t desc = fields[i];
        uint32_t fieldCount = MSG_FIELD_COUNT_GET(desc);
        uint32_t type = MSG_FIELD_TYPE_GET(desc);
        // A count must be followed directly by its array, so any other field met while elements
        // are pending asserts.
        if (type != MSG_FIELD_ARRAY && type != MSG_FIELD_ARRAY_B)
            ASSERT_MSG(!lastFieldMaxVarBytes, "!lastFieldMaxVarBytes");
        switch (type) {
        case MSG_FIELD_WORD:
        case MSG_FIELD_FLOAT:
            bytes += 4;
            break;
        case MSG_FIELD_VEC2:
            bytes += 8;
            break;
        case MSG_FIELD_VEC3:
            bytes += 12;
            break;
        case MSG_FIELD_INT:
        case MSG_FIELD_INT_B:
            ASSERT_MSG(fieldCount && (fieldCount <= maxFieldBytes), "cmdBytes && (cmdBytes <= maxFieldBytes)");
            ASSERT_MSG(fieldCount <= sizeof(uint32_t), "cmdBytes <= sizeof(dword)");
            // An integer takes a whole word in the record, even when its width is 1 byte.
            bytes += 4;
            break;
        case MSG_FIELD_BYTES:
        case MSG_FIELD_BYTES_B:
            ASSERT_MSG(fieldCount && (fieldCount <= maxFieldBytes), "cmdBytes && (cmdBytes <= maxFieldBytes)");
            bytes += fieldCount;
            break;
        case MSG_FIELD_COUNT: {
            // The index is the element size as a shift: 10 elements with index 1 are 20 bytes.
            // Widening first keeps high bits from being lost before the limit check.
            uint64_t varBytes = uint64_t(fieldCount) << MSG_FIELD_INDEX_GET(desc);
            ASSERT_MSG(varBytes && (varBytes <= maxFieldBytes),
                       "currFieldMaxVarBytes && (currFieldMaxVarBytes <= maxFieldBytes)");
            bytes += 4;
            lastFieldMaxVarBytes = uint32_t(varBytes);
            break;
        }
        case MSG_FIELD_ARRAY:
        case MSG_FIELD_ARRAY_B:
            ASSERT_MSG(lastFieldMaxVarBytes && (lastFieldMaxVarBytes <= maxFieldBytes),
                       "lastFieldMaxVarBytes && (lastFieldMaxVarBytes <= maxFieldBytes)");
            bytes += lastFieldMaxVarBytes;
            // Marks the count as used up, so that a second array without its own count asserts.
            lastFieldMaxVarBytes = 0;
            break;
        case MSG_FIELD_STRING:
            ASSERT_MSG(fieldCount && (fieldCount <= maxFieldBytes / sizeof(wchar_t)),
                       "strChars && (strChars <= maxFieldBytes / sizeof(wchar))");
            // With 2-byte characters the mask is 1, so the length must be even and the text fills
            // whole words: 6 passes, 5 does not.
            ASSERT_MSG(!(fieldCount & (sizeof(uint32_t) / sizeof(wchar_t) - 1)),
                       "! (strChars & (sizeof(dword) / sizeof(wchar) - 1))");
            ASSERT_MSG(1u << MSG_FIELD_INDEX_GET(desc) == sizeof(wchar_t),
                       "1 << MSG_FIELD_INDEX_GET(cmds[i]) == sizeof(wchar)");
            bytes += fieldCount * 2;
            break;
        case MSG_FIELD_STRUCT:
            ASSERT_MSG(!structCmdStartBytes, "!structCmdStartBytes");
            ASSERT_MSG(fieldCount && (fieldCount <= MSG_FIELD_MAX_STRUCT_COUNT),
                       "structMaxCount && (structMaxCount <= MSG_FIELD_MAX_STRUCT_COUNT)");
            bytes += 4;
            // Taken after the group's own count word, so that word is not part of an item. It
            // cannot be 0 here, which lets 0 mean that no group was seen.
            structCmdStartBytes = bytes;
            structMaxCount = fieldCount;
            break;
        default:
            ASSERT_NO_SWITCH_CASE(cmds[i]);
        }
    }
    // Catches a count that ends the definition without its array.
    ASSERT_MSG(!lastFieldMaxVarBytes, "!lastFieldMaxVarBytes");
    if (structCmdStartBytes) {
        // A group runs to the end of the definition, so all that was added since its start is one
        // item.
        uint32_t structItemBytes = bytes - structCmdStartBytes;
        ASSERT_MSG(structItemBytes, "structItemBytes");
        // Computed in 64 bits and capped, so a huge group cannot wrap round to a small size.
        uint64_t total = uint64_t(bytes) + uint64_t(structItemBytes) * structMaxCount;
        bytes = total < UINT32_MAX ? uint32_t(total) : UINT32_MAX;
    }
    return bytes;
}
