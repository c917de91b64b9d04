// Received messages as log text, and the warnings of a message ignored for a value out of range
// or a name that does not decode (msg.h).
#include <cstdarg>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"

namespace {

// The longest run of hexadecimal bytes or array elements shown before "...": a log line holds
// about a thousand characters.
const uint32_t FORMAT_MAX_ITEMS = 64;

// Text written into a caller's buffer, cut at its end; no heap, so that a log line costs nothing
// but time.
class CText {
public:
    CText(wchar_t* buffer, size_t chars) : m_buffer(buffer), m_chars(chars) {
        if (chars)
            buffer[0] = 0;
    }
    void Add(const wchar_t* format, ...) {
        if (m_length + 1 >= m_chars)
            return;
        va_list args;
        va_start(args, format);
        int written = StrPrintfV(m_buffer + m_length, m_chars - m_length, format, args);
        va_end(args);
        if (written > 0)
            m_length += size_t(written);
    }

private:
    wchar_t* m_buffer;
    size_t m_chars;
    size_t m_length = 0;
};

float ReadFloat(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

const MsgRecvDef* FindDef(const MsgTables* tables, uint32_t messageId) {
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == messageId)
            return &tables->recvDefs[i];
    }
    return nullptr;
}

void AppendElements(CText* text, const uint8_t* at, uint32_t count, uint32_t width) {
    text->Add(L" [");
    for (uint32_t i = 0; i < count && i < FORMAT_MAX_ITEMS; ++i) {
        uint32_t value = 0;
        std::memcpy(&value, at + i * width, width);
        text->Add(i ? L" %u" : L"%u", value);
    }
    text->Add(count > FORMAT_MAX_ITEMS ? L" ...]" : L"]");
}

void AppendBytes(CText* text, const uint8_t* at, uint32_t count) {
    text->Add(L" ");
    for (uint32_t i = 0; i < count && i < FORMAT_MAX_ITEMS; ++i)
        text->Add(L"%02x", at[i]);
    if (count > FORMAT_MAX_ITEMS)
        text->Add(L"...");
}

// A server's string could otherwise start a forged log line or stir a terminal that shows the log:
// control characters (C0, DEL, C1 and the Unicode line and paragraph separators) become escapes, and
// so do the backslash and the quote, so that an escape in the log always means one. Other
// characters, non-ASCII included, stay as they are.
void AppendStringUnit(CText* text, uint16_t unit) {
    switch (unit) {
    case L'\n': text->Add(L"\\n"); return;
    case L'\r': text->Add(L"\\r"); return;
    case L'\t': text->Add(L"\\t"); return;
    case L'\\': text->Add(L"\\\\"); return;
    case L'"': text->Add(L"\\\""); return;
    default: break;
    }
    if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0))
        text->Add(L"\\x%02x", unit);
    else if (unit == 0x2028 || unit == 0x2029)
        text->Add(L"\\u%04x", unit);
    else
        text->Add(L"%c", wchar_t(unit));
}

void AppendString(CText* text, const uint8_t* at, uint32_t chars) {
    text->Add(L" \"");
    for (uint32_t i = 0; i < chars; ++i) {
        uint16_t unit = uint16_t(at[2 * i] | (at[2 * i + 1] << 8));
        if (!unit)
            break;
        AppendStringUnit(text, unit);
    }
    text->Add(L"\"");
}

}  // namespace

void MsgRecordFormat(const MsgTables* tables, const void* record, wchar_t* buffer, size_t chars) {
    ASSERT(tables);
    ASSERT(record);
    ASSERT(buffer || !chars);
    CText out(buffer, chars);
    CText* text = &out;
    const uint8_t* pos = static_cast<const uint8_t*>(record);
    uint32_t messageId = IMsgReadWord(pos);
    pos += 4;
    const MsgRecvDef* def = FindDef(tables, messageId);
    text->Add(def ? L"%u:" : L"%u: ?", messageId);
    if (!def)
        return;
    const uint32_t* end = def->fields + def->count;
    const uint32_t* groupStart = nullptr;
    uint32_t repeatsLeft = 0;
    uint32_t arrayCount = 0;
    uint32_t arrayShift = 0;
    uint32_t arrayMax = 0;
    for (const uint32_t* desc = def->fields + 1;; ++desc) {
        if (desc == end) {
            if (repeatsLeft <= 1)
                break;
            --repeatsLeft;
            text->Add(L" )");
            desc = groupStart;
            text->Add(L" (");
        }
        uint32_t count = MSG_FIELD_COUNT_GET(*desc);
        switch (MSG_FIELD_TYPE_GET(*desc)) {
        case MSG_FIELD_WORD:
        case MSG_FIELD_INT:
        case MSG_FIELD_INT_B:
            text->Add(L" %u", IMsgReadWord(pos));
            pos += 4;
            break;
        case MSG_FIELD_FLOAT:
            text->Add(L" %g", double(ReadFloat(pos)));
            pos += 4;
            break;
        case MSG_FIELD_VEC2:
            text->Add(L" (%g %g)", double(ReadFloat(pos)), double(ReadFloat(pos + 4)));
            pos += 8;
            break;
        case MSG_FIELD_VEC3:
            text->Add(L" (%g %g %g)", double(ReadFloat(pos)), double(ReadFloat(pos + 4)),
                           double(ReadFloat(pos + 8)));
            pos += 12;
            break;
        case MSG_FIELD_BYTES:
        case MSG_FIELD_BYTES_B:
            AppendBytes(text, pos, count);
            pos += count;
            break;
        case MSG_FIELD_COUNT:
            arrayMax = count;
            arrayShift = MSG_FIELD_INDEX_GET(*desc);
            arrayCount = IMsgReadWord(pos);
            if (arrayCount > arrayMax)
                arrayCount = arrayMax;
            pos += 4;
            break;
        case MSG_FIELD_ARRAY:
        case MSG_FIELD_ARRAY_B:
            AppendElements(text, pos, arrayCount, 1u << arrayShift);
            pos += arrayMax << arrayShift;
            break;
        case MSG_FIELD_STRING:
            AppendString(text, pos, count);
            pos += count * 2;
            break;
        case MSG_FIELD_STRUCT:
            repeatsLeft = IMsgReadWord(pos);
            if (repeatsLeft > count)
                repeatsLeft = count;
            pos += 4;
            text->Add(L" %u", repeatsLeft);
            if (!repeatsLeft)
                return;
            groupStart = desc + 1;
            text->Add(L" (");
            break;
        default:
            ASSERT_NO_SWITCH_CASE(MsgField);
        }
    }
    if (groupStart)
        text->Add(L" )");
}

void MsgLogInterim(const char* who, const MsgTables* tables, const void* record) {
    wchar_t text[LOG_MESSAGE_CHARS];
    MsgRecordFormat(tables, record, text, LOG_MESSAGE_CHARS);
    LogMsgUnicode(0, L"%hs (interim) %s", who, text);
}

int MsgWarnIgnored(uint32_t messageId, const char* what, double value) {
    LogMsg(2, "Game message %u: %s %.10g out of range; ignored", messageId, what, value);
    return 1;
}

bool MsgRefusesCodedName(uint32_t messageId, const wchar_t* name) {
    return *name && !TextValidateCoded(name) && MsgWarnIgnored(messageId, "coded name", 0);
}

uint32_t IMsgReadWord(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}
