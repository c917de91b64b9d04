// The error texts of uierror.h.
#include "ui/uierror.h"

#include <cstring>

#include "base/os/win32/exe/exelookup.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uiint.h"

namespace {

// Texts that frame others.
const uint32_t UI_TEXT_TERRITORY_HINT = 17;
const uint32_t UI_TEXT_WITH_ADDRESS = 1241;  // {10 = message, 11 = address}
const uint32_t UI_TEXT_WITH_ADDRESSES = 38864;
const uint32_t UI_TEXT_TERRITORY = 1295;     // {10 = territory, 11 = hint}
const uint32_t UI_TEXT_TERRITORY_AT = 1296;  // {10 = territory, 11 = address, 12 = hint}
const uint32_t UI_TEXT_UNKNOWN = 1272;

// One row of the table used when a context has no message of its own for a code. Codes without a
// row get the unknown-error text.
struct GenericText {
    uint32_t code;
    uint32_t text;
    uint32_t nested;  // {10 = this text}; 0 for none
};

const GenericText UI_GENERIC_TEXTS[] = {
    {3, 1262, 0},     {4, 1262, 0},     {5, 1258, 0},     {6, 1255, 0},      {7, 1257, 0},     {9, 1283, 0},
    {10, 1262, 0},    {11, 1265, 0},    {12, 1256, 0},    {13, 1262, 0},     {15, 1262, 0},    {16, 1262, 0},
    {17, 1279, 0},    {19, 1262, 0},    {20, 1262, 0},    {24, 1262, 0},     {26, 1264, 0},    {34, 1302, 0},
    {35, 1282, 0},    {40, 1262, 0},    {41, 1266, 0},    {42, 1262, 0},     {43, 1267, 0},    {44, 1268, 0},
    {45, 1271, 0},    {46, 1262, 0},    {47, 1281, 0},    {48, 1262, 0},     {49, 1263, 0},    {50, 1262, 0},
    {56, 1262, 0},    {57, 1262, 0},    {58, 1253, 0},    {72, 1262, 0},     {93, 1284, 0},    {94, 1299, 0},
    {95, 1300, 0},    {102, 1244, 0},   {103, 1243, 0},   {104, 1246, 0},    {105, 1247, 0},   {107, 1254, 0},
    {109, 1262, 0},   {116, 1288, 0},   {119, 1250, 0},   {120, 1248, 0},    {121, 1249, 0},   {122, 1251, 0},
    {125, 1297, 0},   {126, 1298, 0},   {127, 1262, 0},   {128, 81872, 81862}, {133, 1245, 0}, {140, 1306, 0},
    {141, 1305, 0},   {164, 1259, 0},   {165, 1260, 0},   {167, 31413, 31412}, {180, 61773, 0}, {181, 41983, 0},
    {186, 47358, 0},  {207, 59815, 0},  {223, 81475, 0},  {241, 1262, 0},    {247, 99707, 0},
};

// A run of consecutive portal sub-codes with consecutive texts.
struct SubCodeRun {
    // Both ends are inclusive and the text ids run in step with the codes: 1003 in the run from
    // 1001 with text 39379 gives 39381. Inserting a code in the middle of a run would shift the
    // texts after it, so an exception needs a run of its own.
    uint32_t first;
    uint32_t last;
    uint32_t text;
};

const SubCodeRun UI_PORTAL_SUB_CODES[] = {
    {1001, 1008, 39379}, {1009, 1021, 39388}, {1022, 1022, 38529}, {1023, 1032, 39401}, {1036, 1049, 39411},
    {1051, 1071, 39425}, {1072, 1072, 40463}, {1073, 1078, 39446}, {1079, 1080, 38534}, {1081, 1082, 39452},
    {1083, 1087, 39372}, {1088, 1089, 39454}, {1090, 1090, 39377}, {1091, 1092, 39456}, {1093, 1093, 39378},
    {1094, 1110, 39458}, {1111, 1111, 39387}, {1112, 1125, 39475}, {1126, 1126, 40833}, {1129, 1129, 78168},
    {1131, 1131, 38529}, {1132, 1132, 77601}, {1133, 1133, 77643}, {1175, 1175, 58887}, {1187, 1187, 68153},
    {1188, 1188, 77602}, {1189, 1189, 81086}, {1190, 1203, 81326}, {1204, 1204, 81088}, {1205, 1238, 81340},
    {1239, 1240, 81089}, {1241, 1252, 81374}, {1253, 1253, 81091}, {1254, 1255, 81386}, {1256, 1257, 81092},
    {1258, 1288, 81388}, {1289, 1289, 81094}, {1290, 1296, 81419}, {1297, 1297, 81095}, {1298, 1322, 81426},
    {1323, 1323, 81096}, {1324, 1338, 81451}, {1339, 1339, 81087}, {1340, 1346, 81466},
};

// Portal codes whose sub-code names the cause.
const uint32_t UI_PORTAL_CODE_SUB_A = 175;
const uint32_t UI_PORTAL_CODE_SUB_B = 179;
// Joins code and sub-code into one reported number: 175 with 1003 becomes 1751003.
const uint32_t UI_PORTAL_CODE_SCALE = 10000;

// A row of the ban tables, where the key is the kind of ban.
struct CodeText {
    uint32_t key;
    uint32_t text;
};

// Permanent bans by kind; other kinds 1310.
const CodeText UI_BAN_PERMANENT[] = {
    {4, 1315},  {5, 1309},  {6, 1308},  {7, 1307},    {16, 1311},   {17, 1312},   {18, 1313},
    {19, 1314}, {20, 81870}, {26, 81875}, {27, 81874}, {29, 88053}, {30, 88053},
};
const uint32_t UI_BAN_PERMANENT_OTHER = 1310;

// Bans of some hours by kind, the hours as number 1; other kinds 1323.
const CodeText UI_BAN_HOURS[] = {
    {1, 1319},  {2, 1321},  {4, 1322},  {5, 1318},  {6, 1317},  {7, 1316},  {10, 1320}, {12, 1324}, {13, 1325},
    {14, 1326}, {15, 1327}, {16, 1328}, {17, 1329}, {18, 1330}, {19, 1331}, {21, 1333}, {22, 1334}, {28, 85985},
    {29, 88053}, {30, 88053},
};
const uint32_t UI_BAN_HOURS_OTHER = 1323;
// Kind 25 nests its hours text in another.
const uint32_t UI_BAN_KIND_NESTED = 25;
// The outer text takes the inner one as its nested part and the hours as number 1.
const uint32_t UI_BAN_NESTED_TEXT = 79423;
const uint32_t UI_BAN_NESTED_INNER = 81877;
const uint32_t UI_BAN_NONE = 1271;
// More hours than a year: the ban does not end.
const uint64_t UI_BAN_PERMANENT_HOURS = 8759;

// Login records: where their fields lie.
const uint32_t UI_LOGIN_ADDRESS = 172;
const uint32_t UI_LOGIN_TERRITORY = 196;
const uint32_t UI_LOGIN_DETAIL = 200;
const uint32_t UI_LOGIN_BAN_MINUTES = 280;
const uint32_t UI_LOGIN_BAN_KIND = 284;
// The error code fills the first four bytes of a record and its parameter follows: characters in
// some contexts, a 32-bit sub-code in the portal ones.
const uint32_t UI_RECORD_PARAM = 4;
// A text parameter holds at most this many characters: the login record's room before its address.
const uint32_t UI_PARAM_CHARS = (UI_LOGIN_ADDRESS - UI_RECORD_PARAM) / 2;
const uint32_t UI_NAME_CHARS = 20;

// Returns null for a key without a row; the callers then use the table's fallback text.
template <size_t N>
const CodeText* Find(const CodeText (&table)[N], uint32_t key) {
    for (const CodeText& entry : table) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

// The fields of a record as far as it reaches; beyond its end everything reads as zero.
class ErrorRecord {
public:
    // Keeps the pointer without copying, so the caller's record must outlive this object.
    ErrorRecord(const void* data, uint32_t bytes) : m_data(static_cast<const uint8_t*>(data)), m_bytes(bytes) {}

    void Read(uint32_t offset, void* out, uint32_t size) const {
        // Cleared first, so a field cut by the record's end keeps zeros in its missing bytes. With
        // 174 bytes, a four-byte read at 172 copies two and leaves two zero. The offset test comes
        // before the subtraction, which therefore cannot wrap.
        std::memset(out, 0, size);
        if (m_data && offset < m_bytes)
            std::memcpy(out, m_data + offset, size < m_bytes - offset ? size : m_bytes - offset);
    }
    uint32_t U32(uint32_t offset) const {
        uint32_t value;
        Read(offset, &value, sizeof(value));
        return value;
    }
    uint16_t U16(uint32_t offset) const {
        uint16_t value;
        Read(offset, &value, sizeof(value));
        return value;
    }
    // A string of at most `chars` units, cut at the record's end and before the first unit that
    // a coded text's literal cannot carry.
    void Text(uint32_t offset, uint32_t chars, wchar_t* out) const {
        // `out` needs room for `chars` + 1 units, since a string that fills its field gets its
        // terminator at `out[chars]`. Past the record's end the units read as zero, which ends the
        // string.
        uint32_t i = 0;
        for (; i < chars; ++i) {
            out[i] = wchar_t(U16(offset + 2 * i));
            if (out[i] < STRING_CHAR_FIRST)
                break;
        }
        out[i] = 0;
    }

private:
    const uint8_t* m_data;
    uint32_t m_bytes;
};

// An address counts as absent when each of its bytes is zero, which is also what a record too
// short to hold one yields.
bool IsZero(const ExeSockAddr& addr) {
    static const ExeSockAddr zero = {};
    return std::memcmp(&addr, &zero, sizeof(addr)) == 0;
}

// The address as text 8, so that it can be a nested parameter.
const wchar_t* AddressText(const ExeSockAddr& addr) {
    wchar_t text[64];
    ExeAddrToString(&addr, text, sizeof(text) / sizeof(text[0]), EXE_ADDR_FORMAT_WITH_PORT);
    return IUiLiteralText(text);
}

// The parameter goes in as plain characters; Nested is the counterpart for an already coded text,
// which must go in as a segment.
const wchar_t* WithParam(uint32_t text, const wchar_t* param) {
    return TextEncodeArgs(text, TEXT_PARAM_STR1, param, TEXT_PARAM_END);
}

const wchar_t* Nested(uint32_t text, uint32_t inner) {
    return TextEncodeArgs(text, TEXT_PARAM_SEG1, TextEncode(inner), TEXT_PARAM_END);
}

// Names the territory and closes with the hint. The address is put between them when there is one,
// which takes a different text with three slots.
const wchar_t* TerritoryText(int32_t territory, const ExeSockAddr* addr) {
    const wchar_t* name = TextEncode(UiGetTerritoryText(territory));
    const wchar_t* hint = TextEncode(UI_TEXT_TERRITORY_HINT);
    if (!addr || IsZero(*addr))
        return TextEncodeArgs(UI_TEXT_TERRITORY, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2, hint, TEXT_PARAM_END);
    return TextEncodeArgs(UI_TEXT_TERRITORY_AT, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2, AddressText(*addr),
                          TEXT_PARAM_SEG3, hint, TEXT_PARAM_END);
}

// Picks the text by length first and by kind second: none, permanent, or a number of hours.
const wchar_t* BanText(uint32_t minutes, uint32_t kind) {
    if (!minutes)
        return TextEncode(UI_BAN_NONE);
    // Counted in 64 bits: the longest bans are near 2^32 minutes.
    uint64_t hours = (uint64_t(minutes) + 59) / 60;
    // 525540 minutes are 8759 hours and still shown as hours; one minute more rounds up to 8760
    // and counts as permanent.
    if (hours > UI_BAN_PERMANENT_HOURS) {
        const CodeText* entry = Find(UI_BAN_PERMANENT, kind);
        return TextEncode(entry ? entry->text : UI_BAN_PERMANENT_OTHER);
    }
    uint32_t h = uint32_t(hours);
    // Tested after the permanent case, so a permanent ban of this kind gets the permanent fallback
    // text.
    if (kind == UI_BAN_KIND_NESTED) {
        return TextEncodeArgs(UI_BAN_NESTED_TEXT, TEXT_PARAM_SEG1, TextEncode(UI_BAN_NESTED_INNER), TEXT_PARAM_NUM1, h,
                              TEXT_PARAM_END);
    }
    const CodeText* entry = Find(UI_BAN_HOURS, kind);
    return TextEncodeArgs(entry ? entry->text : UI_BAN_HOURS_OTHER, TEXT_PARAM_NUM1, h, TEXT_PARAM_END);
}

// `*reported` is changed only when a known sub-code names the cause; otherwise the plain code the
// caller stored there stays.
const wchar_t* PortalText(uint32_t code, const ErrorRecord& record, uint32_t* reported) {
    if (code == 173)
        return TextEncode(40825);
    if (code == 174)
        return TextEncode(41252);
    if (code != UI_PORTAL_CODE_SUB_A && code != UI_PORTAL_CODE_SUB_B)
        return UiErrorGetGenericText(code);
    uint32_t sub = record.U32(UI_RECORD_PARAM);
    for (const SubCodeRun& run : UI_PORTAL_SUB_CODES) {
        if (sub >= run.first && sub <= run.last) {
            *reported = code * UI_PORTAL_CODE_SCALE + sub;
            // A sub-code's place in its run is its place among the texts: 1025 lies 2 past 1023,
            // so its text is 39401 + 2 = 39403.
            return TextEncode(run.text + (sub - run.first));
        }
    }
    // A sub-code that falls between the runs, such as 1034, leaves the choice to the main code.
    return UiErrorGetGenericText(code);
}

// The message of step one: by context and code. `*named` is set when the message names the
// server address itself.
const wchar_t* MessageText(uint32_t context, uint32_t code, const ErrorRecord& record, uint32_t* reported,
                           bool* named) {
    // Read for every context before the switch, though only some codes use it. The extra unit
    // holds the terminator.
    wchar_t param[UI_PARAM_CHARS + 1];
    record.Text(UI_RECORD_PARAM, UI_PARAM_CHARS, param);
    switch (context) {
    case UI_ERROR_CONTEXT_ACCOUNT_CREATE:
    case UI_ERROR_CONTEXT_ACCOUNT_CREATE_NAME: {
        if (context == UI_ERROR_CONTEXT_ACCOUNT_CREATE_NAME && code == 70)
            return TextEncode(1252);
        // Leaving the switch by a break leads to the generic table at the end, here as in the
        // cases below.
        if (code != 22)
            break;
        wchar_t name[UI_NAME_CHARS + 1];
        // The two contexts have records of different layout, so the same name lies at a different
        // offset in each.
        record.Text(context == UI_ERROR_CONTEXT_ACCOUNT_CREATE ? 24 : 132, UI_NAME_CHARS, name);
        return WithParam(1270, name);
    }
    case UI_ERROR_CONTEXT_LOGIN:
        switch (code) {
        case 8: {
            ExeSockAddr addr;
            record.Read(UI_LOGIN_ADDRESS, &addr, sizeof(addr));
            *named = true;
            // This text already contains the address, which is why `*named` is set: the caller
            // would otherwise append it a second time.
            return TerritoryText(int32_t(record.U32(UI_LOGIN_TERRITORY)), &addr);
        }
        case 18: return TextEncode(1280);
        case 21: return WithParam(1277, param);
        case 32: return TextEncode(1261);
        // At login this code comes with a length and a kind, so it gets a ban text of its own;
        // elsewhere the generic table gives it the text that BanText uses for zero minutes.
        case 45: return BanText(record.U32(UI_LOGIN_BAN_MINUTES), record.U32(UI_LOGIN_BAN_KIND));
        case 128: return Nested(81872, 81862);
        case 224: return TextEncode(81871);
        case 225: return Nested(81873, 81864);
        case 226: return TextEncode(82873);
        case 227: return TextEncode(89055);
        case 244: return WithParam(99708, param);
        case 249: return TextEncode(1272);
        default: break;
        }
        break;
    case UI_ERROR_CONTEXT_ACCOUNT_EDIT:
        if (code == 21)
            return WithParam(1277, param);
        if (code == 67)
            return WithParam(1278, param);
        if (code == 68)
            return TextEncode(1269);
        break;
    case UI_ERROR_CONTEXT_TRAVEL:
        // A non-zero field at offset 12 selects the second wording.
        if (code == 19)
            return TextEncode(record.U32(12) ? 1290 : 1289);
        if (code == 33)
            return TextEncode(1291);
        break;
    case UI_ERROR_CONTEXT_ACCOUNT_EDIT_ADDRESS:
        if (code == 8) {
            ExeSockAddr addr;
            record.Read(60, &addr, sizeof(addr));
            *named = true;
            // Here the territory comes from the game client and not from the record, unlike at
            // login.
            return TerritoryText(GcGetHomeTerritory(), &addr);
        }
        break;
    // Has two codes of its own and otherwise behaves exactly like the plain parameter context,
    // hence the fall through.
    case UI_ERROR_CONTEXT_PARAM_EX:
        if (code == 232)
            return TextEncode(88054);
        if (code == 235)
            return WithParam(87738, param);
        [[fallthrough]];
    case UI_ERROR_CONTEXT_PARAM: return UiErrorGetParamText(code, param);
    case UI_ERROR_CONTEXT_PORTAL:
    case UI_ERROR_CONTEXT_PORTAL_2:
    case UI_ERROR_CONTEXT_PORTAL_3:
        *named = true;
        // Portal messages are kept free of addresses, generic ones included. Without `*named`,
        // code 7 would still get the game server's address added.
        return PortalText(code, record, reported);
    default: break;
    }
    return UiErrorGetGenericText(code);
}

// Where the context's record keeps the server address; 0 for none.
uint32_t AddressOffset(uint32_t context) {
    switch (context) {
    case UI_ERROR_CONTEXT_ACCOUNT_CREATE: return 152;
    case UI_ERROR_CONTEXT_LOGIN: return UI_LOGIN_ADDRESS;
    case UI_ERROR_CONTEXT_ADDRESS: return 4;
    case UI_ERROR_CONTEXT_TRAVEL: return 56;
    case UI_ERROR_CONTEXT_SERVER: return 12;
    case UI_ERROR_CONTEXT_ACCOUNT_EDIT_ADDRESS: return 60;
    // Offset 0 holds the error code, so it can stand for no address without hiding a real one.
    default: return 0;
    }
}

// The login's detail line after an empty line: "[a:b:c:d]" with the first and last words signed.
const wchar_t* AppendDetail(const wchar_t* message, const ErrorRecord& record) {
    // A zero first word means no detail, and so does a record that ends before it; the message is
    // then returned unchanged.
    uint16_t first = record.U16(UI_LOGIN_DETAIL);
    if (!first)
        return message;
    wchar_t detail[64];
    StrPrintf(detail, sizeof(detail) / sizeof(detail[0]), L"\n\n[%d:%u:%u:%d]", int(first),
                  unsigned(record.U16(UI_LOGIN_DETAIL + 2)), unsigned(record.U16(UI_LOGIN_DETAIL + 4)),
                  int(int16_t(record.U16(UI_LOGIN_DETAIL + 6))));
    return TextConcatCoded(message, WithParam(UI_TEXT_LITERAL, detail));
}

// Wraps the message with up to two addresses: `a` from the record, and for code 7 `b`, the game
// server known to the mission client.
const wchar_t* AppendAddresses(const wchar_t* message, uint32_t context, uint32_t code, const ErrorRecord& record) {
    ExeSockAddr a = {};
    if (uint32_t offset = AddressOffset(context))
        record.Read(offset, &a, sizeof(a));
    ExeSockAddr b = {};
    if (code == 7) {
        uint32_t block[sizeof(ExeSockAddr) / sizeof(uint32_t)];
        MissionCliGetServerBlock(block);
        std::memcpy(&b, block, sizeof(b));
        // When both sources give the same address, one is dropped so that it is not shown twice.
        if (!IsZero(a) && !std::memcmp(&a, &b, sizeof(a)))
            b = ExeSockAddr{};
    }
    if (!IsZero(a) && !IsZero(b)) {
        return TextEncodeArgs(UI_TEXT_WITH_ADDRESSES, TEXT_PARAM_SEG1, message, TEXT_PARAM_SEG2, AddressText(a),
                              TEXT_PARAM_SEG3, AddressText(b), TEXT_PARAM_END);
    }
    if (IsZero(a) && IsZero(b))
        return message;
    // Exactly one address is left at this point, and it may be either.
    return TextEncodeArgs(UI_TEXT_WITH_ADDRESS, TEXT_PARAM_SEG1, message, TEXT_PARAM_SEG2,
                          AddressText(IsZero(a) ? b : a), TEXT_PARAM_END);
}

}  // namespace

// Finds the message for the context, adds the login detail, and then adds addresses unless the
// message names one itself. A null or empty record reads as code 0, which has no row, and gives
// the unknown-error text.
const wchar_t* UiErrorGetText(uint32_t context, const void* record, uint32_t bytes, uint32_t* code) {
    ASSERT_MSG(code, "errorCode");
    ErrorRecord fields(record, bytes);
    // The plain code is kept apart from `*code`, because a portal message may replace the latter
    // with the joined number while the steps below still need the original.
    uint32_t error = fields.U32(0);
    *code = error;
    bool named = false;
    const wchar_t* message = MessageText(context, error, fields, code, &named);
    // Before the addresses, so that the address text encloses the message together with its
    // detail.
    if (context == UI_ERROR_CONTEXT_LOGIN)
        message = AppendDetail(message, fields);
    return named ? message : AppendAddresses(message, context, error, fields);
}

// Three codes have a slot for the parameter; for the others it is dropped and the generic text is
// used.
const wchar_t* UiErrorGetParamText(uint32_t code, const wchar_t* param) {
    switch (code) {
    case 25: return WithParam(1273, param);
    case 29: return WithParam(1274, param);
    case 31: return WithParam(1275, param);
    default: return UiErrorGetGenericText(code);
    }
}

const wchar_t* UiErrorGetGenericText(uint32_t code) {
    for (const GenericText& entry : UI_GENERIC_TEXTS) {
        if (entry.code == code)
            return entry.nested ? Nested(entry.text, entry.nested) : TextEncode(entry.text);
    }
    return TextEncode(UI_TEXT_UNKNOWN);
}

// Keeps the leading characters that a coded text's literal can carry and drops everything from the
// first other unit on. The terminator is such a unit, so the scan stops at the end of the string
// at the latest.
std::wstring IUiLiteralPart(const wchar_t* text) {
    const wchar_t* end = text;
    while (*end >= STRING_CHAR_FIRST)
        ++end;
    return std::wstring(text, end);
}

const wchar_t* IUiLiteralText(const wchar_t* text) {
    // The cut copy is a temporary that lives until the end of this statement, so its pointer is
    // good for the call.
    return TextEncodeArgs(UI_TEXT_LITERAL, TEXT_PARAM_STR1, IUiLiteralPart(text).c_str(), TEXT_PARAM_END);
}

// Does no cutting: the caller must pass characters that a literal can carry, or use
// IUiLiteralText.
const wchar_t* IUiLiteralArg(const wchar_t* text) {
    return TextEncodeArgs(UI_TEXT_LITERAL, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
}

// The cast is there because message data is passed as a non-const pointer.
void IUiSendText(uint32_t box, uint32_t msgId, uint32_t text) {
    FrameSendMessage(box, msgId, const_cast<wchar_t*>(TextEncode(text)), nullptr);
}
