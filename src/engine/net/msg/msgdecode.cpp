// The resumable decoder behind MsgConnReceive (msg.h): it unpacks the decrypted bytes into the
// connection's message record field by field, stops wherever a block ends and goes on with the
// next block, and hands each complete message to its handler. Every count and length from the
// server is checked against its field before it is used.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/net/msg/msgint.h"

namespace {

enum FieldResult {
    FIELD_DONE,          // the field is complete
    FIELD_MORE,          // the block ended inside the field
    FIELD_FAILED,        // the field breaks its descriptor: the connection fails
    FIELD_MESSAGE_DONE,  // a group of no repeats completed the message
};

// Reads a little-endian value of `bytes` bytes. False when the block ends first; the bytes read so
// far stay in the rack for the next block.
bool ReadValue(MsgConn* mc, uint32_t bytes, uint32_t* value) {
    while (mc->bitCount < bytes * 8) {
        if (mc->readData == mc->readEnd)
            return false;
        mc->rack |= uint32_t(*mc->readData++) << mc->bitCount;
        mc->bitCount += 8;
    }
    *value = mc->rack;
    mc->rack = 0;
    mc->bitCount = 0;
    return true;
}

void StoreWord(MsgConn* mc, uint32_t value) {
    std::memcpy(mc->recordPos, &value, sizeof(value));
    mc->recordPos += sizeof(value);
}

// Copies bytes of the current field until `recvFieldOffset` reaches `bytes`; false when the block
// ends first.
bool ReadBytes(MsgConn* mc, uint32_t bytes) {
    uint32_t want = bytes - mc->recvFieldOffset;
    uint32_t have = uint32_t(mc->readEnd - mc->readData);
    uint32_t take = want < have ? want : have;
    std::memcpy(mc->recordPos + mc->recvFieldOffset, mc->readData, take);
    mc->readData += take;
    mc->recvFieldOffset += take;
    return mc->recvFieldOffset == bytes;
}

uint32_t MessageId(const MsgConn* mc) {
    return mc->recvDef ? mc->recvDef->fields[0] : 0;
}

FieldResult Refuse(const MsgConn* mc, const char* what, uint32_t value, uint32_t limit) {
    LogMsg(2, "Message %u of channel %u refused: %s %u beyond %u; closing the connection", MessageId(mc),
           mc->channelId, what, value, limit);
    return FIELD_FAILED;
}

FieldResult ReadField(MsgConn* mc) {
    uint32_t desc = *mc->nextDesc;
    uint32_t count = MSG_FIELD_COUNT_GET(desc);
    uint32_t shift = MSG_FIELD_INDEX_GET(desc);
    uint32_t value = 0;
    switch (MSG_FIELD_TYPE_GET(desc)) {
    case MSG_FIELD_WORD:
    case MSG_FIELD_FLOAT:
        if (!ReadValue(mc, 4, &value))
            return FIELD_MORE;
        StoreWord(mc, value);
        return FIELD_DONE;
    case MSG_FIELD_VEC2:
    case MSG_FIELD_VEC3:
        if (!mc->recvFieldOffset)
            mc->recvFieldOffset = MSG_FIELD_TYPE_GET(desc) == MSG_FIELD_VEC2 ? 2 : 3;
        while (mc->recvFieldOffset) {
            if (!ReadValue(mc, 4, &value))
                return FIELD_MORE;
            StoreWord(mc, value);
            --mc->recvFieldOffset;
        }
        return FIELD_DONE;
    case MSG_FIELD_INT:
    case MSG_FIELD_INT_B:
        if (!ReadValue(mc, count, &value))
            return FIELD_MORE;
        StoreWord(mc, value);
        return FIELD_DONE;
    case MSG_FIELD_BYTES:
    case MSG_FIELD_BYTES_B:
        if (!ReadBytes(mc, count))
            return FIELD_MORE;
        mc->recordPos += count;
        mc->recvFieldOffset = 0;
        return FIELD_DONE;
    case MSG_FIELD_COUNT:
        ASSERT_MSG(!mc->recvFieldBytes, "!mc->recvFieldBytes");
        if (!ReadValue(mc, 2, &value))
            return FIELD_MORE;
        if (value > count)
            return Refuse(mc, "element count", value, count);
        StoreWord(mc, value);
        mc->recvFieldBytes = value << shift;
        mc->recvFieldMaxBytes = count << shift;
        return FIELD_DONE;
    case MSG_FIELD_ARRAY:
    case MSG_FIELD_ARRAY_B:
        if (!ReadBytes(mc, mc->recvFieldBytes))
            return FIELD_MORE;
        mc->recordPos += mc->recvFieldMaxBytes;
        mc->recvFieldOffset = 0;
        mc->recvFieldBytes = 0;
        mc->recvFieldMaxBytes = 0;
        return FIELD_DONE;
    case MSG_FIELD_STRING:
        if (!mc->recvFieldMaxBytes) {
            if (!ReadValue(mc, 2, &value))
                return FIELD_MORE;
            if (value >= count)
                return Refuse(mc, "string length", value, count - 1);
            mc->recvFieldBytes = value * 2;
            mc->recvFieldMaxBytes = count << shift;
        }
        if (!ReadBytes(mc, mc->recvFieldBytes))
            return FIELD_MORE;
        ASSERT_MSG(mc->recvFieldOffset + sizeof(wchar_t) <= mc->recvFieldMaxBytes,
                   "mc->recvFieldOffset + sizeof(wchar) <= mc->recvFieldMaxBytes");
        mc->recordPos[mc->recvFieldOffset] = 0;
        mc->recordPos[mc->recvFieldOffset + 1] = 0;
        mc->recordPos += mc->recvFieldMaxBytes;
        mc->recvFieldOffset = 0;
        mc->recvFieldBytes = 0;
        mc->recvFieldMaxBytes = 0;
        return FIELD_DONE;
    case MSG_FIELD_STRUCT:
        if (!ReadValue(mc, 1, &value))
            return FIELD_MORE;
        if (value > count)
            return Refuse(mc, "repeat count", value, count);
        StoreWord(mc, value);
        mc->structStart = mc->nextDesc + 1;
        if (!value)
            return FIELD_MESSAGE_DONE;
        mc->recvStructCount = value - 1;
        return FIELD_DONE;
    default:
        ASSERT_NO_SWITCH_CASE(MsgField);
    }
}

// Starts the message whose id the block holds; false when the channel has no such message.
bool BeginMessage(MsgConn* mc, uint32_t id) {
    const MsgRecvDef* def = IMsgChannelGetRecvDef(mc->channel, id);
    if (!def) {
        LogMsg(2, "Message %u of channel %u refused: no such message; closing the connection", id, mc->channelId);
        return false;
    }
    ASSERT_MSG(!mc->recvFieldOffset, "!mc->recvFieldOffset");
    ASSERT_MSG(!mc->recvFieldBytes, "!mc->recvFieldBytes");
    ASSERT_MSG(!mc->recvFieldMaxBytes, "!mc->recvFieldMaxBytes");
    ASSERT_MSG(!mc->recvStructCount, "!mc->recvStructCount");
    mc->recvDef = def;
    mc->recordPos = mc->record;
    StoreWord(mc, id);
    mc->nextDesc = def->fields + 1;
    return true;
}

}  // namespace

bool IMsgConnDispatch(MsgConn* mc, void* param) {
    for (;;) {
        if (!mc->recvDef) {
            uint32_t id = 0;
            if (!ReadValue(mc, 2, &id))
                return true;
            if (!BeginMessage(mc, id))
                return false;
        }
        const uint32_t* end = mc->recvDef->fields + mc->recvDef->count;
        while (mc->nextDesc < end) {
            FieldResult result = ReadField(mc);
            if (result == FIELD_MORE)
                return true;
            if (result == FIELD_FAILED)
                return false;
            if (result == FIELD_MESSAGE_DONE)
                break;
            if (++mc->nextDesc == end && mc->recvStructCount) {
                --mc->recvStructCount;
                mc->nextDesc = mc->structStart;
            }
        }
        const MsgRecvDef* def = mc->recvDef;
        mc->recvDef = nullptr;
        if (!def->dispatch(mc->record, param)) {
            LogMsg(2, "Message %u of channel %u refused by its handler; closing the connection", def->fields[0],
                   mc->channelId);
            return false;
        }
    }
}
