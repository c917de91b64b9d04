// The two encoders of msg.h: a message given as its record (MsgSend) or as a list of words
// (MsgSendArgs), both coded by the channel's send definition into the connection's send buffer.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/net/msg/msgint.h"

namespace {

// A send record or word list that does not match its definition is our own programming error.
[[noreturn]] void DefError(uint32_t messageId, const char* file, uint32_t line) {
    static char s_text[32];
    StrPrintfA(s_text, sizeof(s_text), "MsgDefErr: %u", messageId);
    AssertFail(s_text, file, line);
}

#define MSG_DEF_CHECK(condition, messageId) ((condition) ? (void)0 : DefError(messageId, __FILE__, __LINE__))

void WriteLe(MsgConn* conn, uint32_t value, uint32_t bytes) {
    uint8_t out[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    MsgConnWrite(conn, bytes, out);
}

// The message as its record: fields are read at their record slots.
class CRecordSource {
public:
    CRecordSource(const uint8_t* record, uint32_t bytes) : m_pos(record + 4), m_end(record + bytes) {}

    bool Empty() const { return m_pos >= m_end; }
    bool Exact() const { return m_pos == m_end; }
    // A field of `bytes` record bytes must lie within the record.
    bool Has(uint64_t bytes) const { return uint64_t(m_end - m_pos) >= bytes; }

    uint32_t Word() {
        uint32_t value = IMsgReadWord(m_pos);
        m_pos += 4;
        return value;
    }
    const uint8_t* Bytes(uint32_t used, uint32_t reserved) {
        (void)used;
        const uint8_t* at = m_pos;
        m_pos += reserved;
        return at;
    }
    const wchar_t* String(uint32_t reserved) { return reinterpret_cast<const wchar_t*>(Bytes(0, reserved)); }
    static bool Strings() { return false; }

    // A group's record reserves room for every repeat: after the repeats that were sent the
    // position moves over the rest.
    const uint8_t* Mark() const { return m_pos; }
    void SkipRepeats(const uint8_t* groupStart, uint32_t sent, uint32_t maxRepeats) {
        if (!sent) {
            m_pos = m_end;
            return;
        }
        uint64_t itemBytes = uint64_t(m_pos - groupStart) / sent;
        uint64_t total = itemBytes * maxRepeats;
        m_pos = uint64_t(m_end - groupStart) >= total ? groupStart + total : m_end + 1;
    }

private:
    const uint8_t* m_pos;
    const uint8_t* m_end;
};

// The message as words: one per value, the address of the bytes for byte fields and strings.
class CArgsSource {
public:
    CArgsSource(const uintptr_t* words, uint32_t count) : m_pos(words + 1), m_end(words + count) {}

    bool Empty() const { return m_pos >= m_end; }
    bool Exact() const { return m_pos == m_end; }
    bool Has(uint64_t) const { return !Empty(); }

    uint32_t Word() { return uint32_t(*m_pos++); }
    const uint8_t* Bytes(uint32_t, uint32_t) { return reinterpret_cast<const uint8_t*>(*m_pos++); }
    const wchar_t* String(uint32_t) { return reinterpret_cast<const wchar_t*>(*m_pos++); }
    static bool Strings() { return true; }

    const uint8_t* Mark() const { return nullptr; }
    void SkipRepeats(const uint8_t*, uint32_t sent, uint32_t) {
        if (!sent)
            m_pos = m_end;
    }

private:
    const uintptr_t* m_pos;
    const uintptr_t* m_end;
};

// Codes the fields after the id of the send definition `def` from `source`.
template <class Source>
void Encode(MsgConn* conn, const MsgSendDef* def, Source* source) {
    uint32_t messageId = def->fields[0];
    const uint32_t* end = def->fields + def->count;
    const uint32_t* groupStart = nullptr;  // the first field of the group
    const uint8_t* groupRecord = nullptr;
    uint32_t groupRepeats = 0;
    uint32_t repeatsLeft = 0;  // including the one being coded
    uint32_t groupMax = 0;
    uint32_t varCount = 0;  // of the last count field
    uint32_t varShift = 0;
    uint32_t varMax = 0;

    const uint32_t* desc = def->fields + 1;
    for (;;) {
        if (desc == end) {
            if (repeatsLeft <= 1)
                break;
            --repeatsLeft;
            desc = groupStart;
        }
        uint32_t fieldCount = MSG_FIELD_COUNT_GET(*desc);
        MSG_DEF_CHECK(!source->Empty(), messageId);
        switch (MSG_FIELD_TYPE_GET(*desc)) {
        case MSG_FIELD_WORD:
        case MSG_FIELD_FLOAT:
            MSG_DEF_CHECK(source->Has(4), messageId);
            WriteLe(conn, source->Word(), 4);
            break;
        case MSG_FIELD_VEC2:
        case MSG_FIELD_VEC3: {
            uint32_t words = MSG_FIELD_TYPE_GET(*desc) == MSG_FIELD_VEC2 ? 2 : 3;
            MSG_DEF_CHECK(source->Has(4 * words), messageId);
            for (uint32_t i = 0; i < words; ++i) {
                MSG_DEF_CHECK(!source->Empty(), messageId);
                WriteLe(conn, source->Word(), 4);
            }
            break;
        }
        case MSG_FIELD_INT:
        case MSG_FIELD_INT_B:
            MSG_DEF_CHECK(source->Has(4), messageId);
            WriteLe(conn, source->Word(), fieldCount);
            break;
        case MSG_FIELD_BYTES:
        case MSG_FIELD_BYTES_B:
            MSG_DEF_CHECK(source->Has(fieldCount), messageId);
            MsgConnWrite(conn, fieldCount, source->Bytes(fieldCount, fieldCount));
            break;
        case MSG_FIELD_COUNT:
            MSG_DEF_CHECK(source->Has(4), messageId);
            varCount = source->Word();
            varShift = MSG_FIELD_INDEX_GET(*desc);
            varMax = fieldCount;
            if (Source::Strings())
                ASSERT_MSG(varCount <= varMax, "*msg <= MSG_FIELD_COUNT_GET(*cmd)");
            else
                ASSERT_MSG(varCount <= varMax, "varBytes <= maxVarBytes");
            WriteLe(conn, varCount, 2);
            break;
        case MSG_FIELD_ARRAY:
        case MSG_FIELD_ARRAY_B:
            MSG_DEF_CHECK(source->Has(varMax << varShift), messageId);
            MsgConnWrite(conn, varCount << varShift, source->Bytes(varCount << varShift, varMax << varShift));
            break;
        case MSG_FIELD_STRING: {
            MSG_DEF_CHECK(source->Has(uint64_t(fieldCount) * 2), messageId);
            const wchar_t* text = source->String(fieldCount * 2);
            ASSERT_MSG(text, "data");
            // A record's string ends within its slot; the scan stops at the slot's end either way.
            size_t strLen = 0;
            while (strLen < fieldCount && text[strLen])
                ++strLen;
            ASSERT_MSG(strLen < fieldCount, "strLen < MSG_FIELD_COUNT_GET(*cmd)");
            WriteLe(conn, uint32_t(strLen), 2);
            MsgConnWrite(conn, uint32_t(strLen * 2), text);
            break;
        }
        case MSG_FIELD_STRUCT:
            MSG_DEF_CHECK(source->Has(4), messageId);
            groupRepeats = source->Word();
            groupMax = fieldCount;
            ASSERT_MSG(groupRepeats <= groupMax, "structCount <= MSG_FIELD_COUNT_GET(*cmd)");
            WriteLe(conn, groupRepeats, 1);
            groupStart = desc + 1;
            groupRecord = source->Mark();
            repeatsLeft = groupRepeats;
            if (!groupRepeats) {
                source->SkipRepeats(groupRecord, 0, groupMax);
                MSG_DEF_CHECK(source->Exact(), messageId);
                return;
            }
            break;
        default:
            ASSERT_NO_SWITCH_CASE(*cmd);
        }
        ++desc;
    }
    if (groupStart)
        source->SkipRepeats(groupRecord, groupRepeats, groupMax);
    MSG_DEF_CHECK(source->Exact(), messageId);
}

// Finds the send definition of the id word and starts the message, or answers null when the
// message must be dropped.
const MsgSendDef* Begin(MsgConn* conn, uint32_t messageId) {
    if (conn->mode != MSGCONN_MODE_ENCRYPTED || conn->sendFailed)
        return nullptr;
    const MsgSendDef* def = IMsgChannelGetSendDef(conn->channel, messageId);
    WriteLe(conn, (messageId & 0x7FFF) | 0x8000, 2);
    return def;
}

bool End(MsgConn* conn) {
    IMsgQueueJoin(conn);
    return !conn->sendFailed;
}

}  // namespace

bool MsgSend(MsgConn* conn, uint32_t bytes, const void* record) {
    ASSERT(conn);
    ASSERT_MSG(record, "data");
    ASSERT_MSG(bytes >= sizeof(uint32_t), "bytes >= sizeof(dword)");
    const uint8_t* data = static_cast<const uint8_t*>(record);
    const MsgSendDef* def = Begin(conn, IMsgReadWord(data));
    if (!def)
        return false;
    CRecordSource source(data, bytes);
    Encode(conn, def, &source);
    return End(conn);
}

bool MsgSendArgs(MsgConn* conn, const uintptr_t* words, uint32_t count) {
    ASSERT(conn);
    ASSERT(words);
    ASSERT_MSG(count, "count");
    const MsgSendDef* def = Begin(conn, uint32_t(words[0]));
    if (!def)
        return false;
    CArgsSource source(words, count);
    Encode(conn, def, &source);
    return End(conn);
}

#undef MSG_DEF_CHECK
