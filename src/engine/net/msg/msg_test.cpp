/*
 * Checks the message layer from table validation and registration through encoding, the key
 * exchange, decoding, log text and a socket that fails. CBytes builds little-endian records and
 * wire streams, TestChannel registers one definition for both directions, and TestConn takes a
 * socketless connection past its handshake while keeping the server's matching cipher. Bytes to
 * decode pass through that cipher into MsgConnReceive and end in RecordMessage, which copies the
 * record into the vector a test has hung on s_received. Encoded bytes are read back in clear from
 * the connection's send buffer. A channel must be registered before a TestConn is built on it.
 */
#include "engine/net/msg/msg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/msg/msg_test.h"
#include "engine/net/msg/msgint.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "testkit/peer.h"
#include "testkit/sync.h"

namespace {

// --- Building records and streams ---

class CBytes {
public:
    CBytes& U8(uint32_t v) { return Le(v, 1); }
    CBytes& U16(uint32_t v) { return Le(v, 2); }
    CBytes& U32(uint32_t v) { return Le(v, 4); }
    // Takes a std::string so that zero bytes inside it survive. A plain literal converts only up
    // to its first zero, so streams with zero bytes are put together from U8, U16 and U32 instead.
    CBytes& Raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    CBytes& Zero(size_t count) { return Raw(std::string(count, '\0')); }
    // Fills exactly `slotChars` UTF-16 units, with zeros after the text, as a record stores a
    // string. A longer text is cut, and one of exactly `slotChars` characters leaves no
    // terminator; the test of broken records relies on that to present an overlong string.
    CBytes& Wide(const std::wstring& text, size_t slotChars) {
        for (size_t i = 0; i < slotChars; ++i)
            U16(i < text.size() ? text[i] : 0);
        return *this;
    }
    // Returns a reference into the builder. On a temporary builder it is valid only to the end of
    // the full expression, so callers copy it into a string or use it at once.
    const std::string& Str() const { return m_bytes; }

private:
    // Appends the low `width` bytes of `v`, least significant first: Le(0xABCD, 2) adds 0xCD and
    // then 0xAB. Higher bits are dropped without notice.
    CBytes& Le(uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            m_bytes += char(v >> (8 * i));
        return *this;
    }
    std::string m_bytes;
};

// The server's key material of every test connection; with no parameter block the client's key
// is zero, so the ciphers are keyed with these bytes themselves.
const uint8_t SERVER_KEY[MSG_KEY_BYTES] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                                           0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05};

// What one connection's handshake handler was told, in call order, and what it is to answer.
// Setting `answer` to 0 before the key record is fed makes the handler refuse the connection.
struct HandshakeLog {
    std::vector<uint32_t> codes;
    int answer = 1;
};

// `param` is whatever the receive call passed, so a receive that may end the handshake must pass a
// HandshakeLog. Later receives may pass null, because this handler has then done its work.
int RecordHandshake(void* param, uint32_t code) {
    HandshakeLog* log = static_cast<HandshakeLog*>(param);
    log->codes.push_back(code);
    return log->answer;
}

// What the receive handlers of a test channel saw, as record bytes.
std::vector<std::string>* s_received = nullptr;
// How many bytes RecordMessage copies. A handler is not told the size of its record, so a test
// sets this before feeding anything, and to no more than the definition's record holds. It keeps
// its value from one test to the next.
size_t s_recordBytes = 0;
// Shared by every test in the file, so a test that sets it to 0 must put it back to 1, or the
// handlers of later tests would fail their connections.
int s_handlerAnswer = 1;

// Copies the record because it is valid only during the call. While s_received is null the record
// is not touched, which lets tests that collect nothing leave s_recordBytes alone.
int RecordMessage(const void* record, void*) {
    if (s_received)
        s_received->push_back(std::string(static_cast<const char*>(record), s_recordBytes));
    return s_handlerAnswer;
}

// A connection of test channel `channel` without a socket, past its handshake, and the server's
// cipher that encrypts what the test feeds it.
struct TestConn {
    // Plays the server's side of the handshake: creates the connection, feeds it the key record
    // and keys `server` with the same bytes, so that the server's stream starts where the
    // connection's receive cipher does.
    TestConn(uint32_t channel) {
        conn = MsgConnCreate(nullptr, channel, RecordHandshake, 0, nullptr, 0, nullptr);
        EXPECT_TRUE(conn);
        // Type byte 1, then a length that counts the two header bytes as well: 2 + 20 key bytes =
        // 22 = 0x16.
        std::string record = std::string("\x01\x16", 2) + std::string(reinterpret_cast<const char*>(SERVER_KEY), 20);
        EXPECT_EQ(MsgConnReceive(conn, record.data(), uint32_t(record.size()), &log), 1u);
        IMsgKeyInit(&server, MSG_KEY_BYTES, SERVER_KEY);
    }
    ~TestConn() { MsgConnDestroy(conn, 0, 0); }

    // Encrypts `plain` as the server would and hands it over in one receive.
    uint32_t Feed(const std::string& plain) {
        std::string cipher = Encrypt(plain);
        return MsgConnReceive(conn, cipher.data(), uint32_t(cipher.size()), nullptr);
    }
    // Moves the server cipher on by plain.size() bytes. What it returns must therefore reach the
    // connection completely and in order, though it may be split over several receives; bytes left
    // out or swapped would put the two streams out of step and spoil the decoding of everything
    // after them.
    std::string Encrypt(const std::string& plain) {
        std::string cipher(plain.size(), '\0');
        ICryptRc4Apply(&server, &cipher[0], plain.data(), uint32_t(plain.size()));
        return cipher;
    }
    // The bytes encoded so far and not yet sent, in clear.
    std::string Pending() const { return std::string(reinterpret_cast<const char*>(conn->sendBuffer), conn->sendBytes); }

    MsgConn* conn = nullptr;
    HandshakeLog log;
    // Must stay in step with the connection's receive cipher, so only bytes that will be delivered
    // may go through it.
    ICryptRc4 server = {};
};

// Registers send and receive tables of one definition on `channel` for the test's lifetime.
struct TestChannel {
    // The channel keeps the pointer to the definition words and does not copy them, so `fields`
    // must outlive this object. The one definition serves both directions, which lets a test use
    // the same layout for sending and receiving. Tests with larger send fields register by hand on
    // an id with bit 7 set.
    TestChannel(uint32_t id, const uint32_t* fields, uint32_t count) : channel(id) {
        send = {fields, count};
        recv = {fields, count, RecordMessage};
        MsgChannelRegister(channel, nullptr, &send, 1, &recv, 1);
    }
    ~TestChannel() { MsgChannelUnregister(channel, nullptr); }
    uint32_t channel;
    MsgSendDef send;
    MsgRecvDef recv;
};

// The id word as the client sends it.
std::string SentId(uint32_t id) {
    // Id 9 becomes 0x8009, on the wire 09 80. The mask keeps the id to 15 bits, so that bit 15
    // means the sender alone.
    return CBytes().U16((id & 0x7FFF) | 0x8000).Str();
}

}  // namespace

// --- Definitions and registration ---

TEST(MsgChannelTest, DefinitionSizesCountEveryFieldAndAGroupOnceMoreThanItsRepeats) {
    // Small integers take a whole 4-byte slot in the record, whatever their width on the wire. For
    // the u32 with a group of 11: 4 for the id, 4 for the integer, 4 for the repeat count and (11
    // + 1) x 8 for the two u8 slots make 108. For the group of two u32: 4 + 4 + 3 x 4 = 20.
    const struct {
        std::vector<uint32_t> def;
        uint32_t bytes;
    } cases[] = {
        {{7}, 4},
        {{7, MSG_U8, MSG_U16, MSG_U32, MSG_W32_1, MSG_F32_2}, 24},
        {{7, MSG_V2_1, MSG_V3}, 24},
        {{7, MSG_B(24), MSG_B9(20)}, 48},
        {{7, MSG_S(20)}, 44},
        {{7, MSG_U8_ARRAY(92), MSG_B(16)}, 116},
        {{7, 0x082B, 0x0006}, 40},  // u32[0-8]: a 4-byte count and room for 32 bytes
        {{7, MSG_U32, MSG_STRUCT(11), MSG_U8, MSG_U8}, 108},
        {{7, MSG_STRUCT(2), MSG_U32}, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MsgDefValidate(c.def.data(), uint32_t(c.def.size()), MSG_FIELD_LIMIT_LARGE), c.bytes)
            << TestHex(c.def.data(), c.def.size() * 4);
}

// The catalogue tests compare definitions with the catalogue through these tokens, so every
// descriptor word of the notation must come back as its own token and no other word as one.
TEST(MsgChannelTest, DefinitionsReadBackAsTheCataloguesFieldTokens) {
    // A counted array is two words but one token: MSG_U16_ARRAY(8) expands to 0x81B and 0x006 and
    // must read back as u16[0-8]. The brace of a group closes at the end of the definition,
    // because a group takes in all the fields after it.
    const struct {
        std::vector<uint32_t> def;
        const char* tokens;
    } cases[] = {
        {{7}, "none"},
        {{7, MSG_U8, MSG_U16, MSG_U32, MSG_W32_1, MSG_W32_5}, "u8 u16 u32 w32.1 w32.5"},
        {{7, MSG_F32, MSG_F32_2, MSG_V2, MSG_V2_1, MSG_V3}, "f32 f32.2 v2 v2.1 v3"},
        {{7, MSG_B(16), MSG_B9(20), MSG_S(256)}, "b[16] b9[20] s[256]"},
        {{7, MSG_U8_ARRAY(64), MSG_U16_ARRAY(8), MSG_U32_ARRAY(128)}, "u8[0-64] u16[0-8] u32[0-128]"},
        {{7, MSG_U32, MSG_STRUCT(11), MSG_U8, MSG_U8}, "u32 {0-11: u8 u8}"},
        {{7, 0x304, 0x0B0B}, "?0x304 ?0xb0b"},  // a 3-byte integer; a count without its array
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldTokens(c.def.data(), uint32_t(c.def.size())), c.tokens)
            << TestHex(c.def.data(), c.def.size() * 4);
}

// Lookup goes by word 0 of a definition, not by its place in the table, so the tables here are out
// of order, leave gaps and give the two directions different ids.
TEST(MsgChannelTest, TablesInAnyOrderLandAtTheIdsTheirDefinitionsName) {
    static const uint32_t d1[] = {1, MSG_U32};
    // A message with no fields is still defined: its count is 1 for the id word, while a count of
    // 0 marks an undefined id.
    static const uint32_t d0[] = {0};
    static const uint32_t d7[] = {7, MSG_S(8)};
    static const uint32_t d2[] = {2, MSG_U8};
    const MsgSendDef sends[] = {MSG_SEND_DEF(d1), MSG_SEND_DEF(d0), MSG_SEND_DEF(d7), MSG_SEND_DEF(d2)};
    const MsgRecvDef recvs[] = {MSG_RECV_DEF(d7, RecordMessage), MSG_RECV_DEF(d1, RecordMessage)};
    MsgChannelRegister(0x41, nullptr, sends, 4, recvs, 2);
    // A second module adds ids of its own to the same channel.
    static const uint32_t d5[] = {5, MSG_U16};
    const MsgRecvDef more[] = {MSG_RECV_DEF(d5, RecordMessage)};
    MsgChannelRegister(0x41, nullptr, nullptr, 0, more, 1);

    uint32_t largest = 0;
    // Takes a reference of its own and reports the largest record, here that of definition 7: 4
    // bytes of id and 8 characters of 2 bytes, 20 in all.
    MsgChannel* channel = IMsgChannelAcquire(0x41, nullptr, &largest);
    ASSERT_TRUE(channel);
    EXPECT_EQ(largest, 4u + 16u);
    for (uint32_t id : {0u, 1u, 2u, 7u})
        EXPECT_EQ(IMsgChannelGetSendDef(channel, id)->fields[0], id);
    EXPECT_EQ(IMsgChannelGetRecvDef(channel, 1)->fields, d1);
    EXPECT_EQ(IMsgChannelGetRecvDef(channel, 5)->fields, d5);
    EXPECT_EQ(IMsgChannelGetRecvDef(channel, 7)->fields, d7);
    // Ids 0 and 2 are defined for sending only, 6 is a gap, 8 lies just past the largest id and
    // 500 far beyond it. Each must give null, for the decoder looks up ids taken straight from the
    // wire.
    for (uint32_t id : {0u, 2u, 6u, 8u, 500u})
        EXPECT_EQ(IMsgChannelGetRecvDef(channel, id), nullptr) << id;
    IMsgChannelRelease(channel);
    MsgChannelUnregister(0x41, nullptr);

    // Starts at 1 so that the 0 expected below proves that a failed acquire writes the size too.
    uint32_t none = 1;
    EXPECT_EQ(IMsgChannelAcquire(0x41, nullptr, &none), nullptr);
    EXPECT_EQ(none, 0u);
}

// The expected texts are the wording of the assertions themselves, so changing a condition or
// renaming a variable in the validator or the registration means changing the text here as well.
TEST(MsgChannelTest, BrokenTablesAreFatal) {
    static const uint32_t twice[] = {3, MSG_U32};
    const MsgSendDef doubled[] = {MSG_SEND_DEF(twice), MSG_SEND_DEF(twice)};
    EXPECT_ASSERTION(MsgChannelRegister(0x42, nullptr, doubled, 2, nullptr, 0), "!dst->count");
    const MsgRecvDef noHandler[] = {MSG_RECV_DEF(twice, nullptr)};
    EXPECT_ASSERTION(MsgChannelRegister(0x42, nullptr, nullptr, 0, noHandler, 1), "src->dispatch");
    // A count of 0 is how the table marks an id without a definition, so an entry that carries it
    // cannot be registered.
    const MsgSendDef empty[] = {{twice, 0}};
    EXPECT_ASSERTION(MsgChannelRegister(0x42, nullptr, empty, 1, nullptr, 0), "msgs[i].count");

    // Each definition breaks one rule, in this order: an integer of 5 bytes, 513 raw bytes, a
    // string of 3 characters whose 6 bytes are no multiple of 4, a string with shift 0 instead of
    // 1, a count followed by something other than its array, a count at the very end, an array
    // without a count, 129 repeats, a second group inside a group, a group without fields, and
    // type 13, which does not exist.
    const struct {
        std::vector<uint32_t> def;
        uint32_t limit;
        const char* text;
    } cases[] = {
        {{1, 0x0504}, MSG_FIELD_LIMIT_LARGE, "cmdBytes <= sizeof(dword)"},
        {{1, 0x20105}, MSG_FIELD_LIMIT_SMALL, "cmdBytes && (cmdBytes <= maxFieldBytes)"},
        {{1, MSG_S(3)}, MSG_FIELD_LIMIT_LARGE, "! (strChars & (sizeof(dword) / sizeof(wchar) - 1))"},
        {{1, 0x0407}, MSG_FIELD_LIMIT_LARGE, "1 << MSG_FIELD_INDEX_GET(cmds[i]) == sizeof(wchar)"},
        {{1, 0x0A0B, MSG_U32}, MSG_FIELD_LIMIT_LARGE, "!lastFieldMaxVarBytes"},
        {{1, 0x0A0B}, MSG_FIELD_LIMIT_LARGE, "!lastFieldMaxVarBytes"},
        {{1, 0x0006}, MSG_FIELD_LIMIT_LARGE, "lastFieldMaxVarBytes && (lastFieldMaxVarBytes <= maxFieldBytes)"},
        {{1, MSG_STRUCT(129), MSG_U8}, MSG_FIELD_LIMIT_LARGE,
         "structMaxCount && (structMaxCount <= MSG_FIELD_MAX_STRUCT_COUNT)"},
        {{1, MSG_STRUCT(2), MSG_U8, MSG_STRUCT(2), MSG_U8}, MSG_FIELD_LIMIT_LARGE, "!structCmdStartBytes"},
        {{1, MSG_STRUCT(2)}, MSG_FIELD_LIMIT_LARGE, "structItemBytes"},
        {{1, 0x000D}, MSG_FIELD_LIMIT_LARGE, "No valid case for switch variable 'cmds[i]'"},
    };
    for (const auto& c : cases)
        EXPECT_ASSERTION(MsgDefValidate(c.def.data(), uint32_t(c.def.size()), c.limit), c.text);

    // 4096 bytes fit a receive field; a send field of the same size needs bit 7 of the channel id.
    static const uint32_t big[] = {1, MSG_B(4096)};
    const MsgRecvDef bigRecv[] = {MSG_RECV_DEF(big, RecordMessage)};
    MsgChannelRegister(0x43, nullptr, nullptr, 0, bigRecv, 1);
    MsgChannelUnregister(0x43, nullptr);
    const MsgSendDef bigSend[] = {MSG_SEND_DEF(big)};
    // 0xC3 is 0x43 with bit 7 set, so the two registrations of this send table differ in that bit
    // alone: this one passes and the one on 0x43 is fatal.
    MsgChannelRegister(0xC3, nullptr, bigSend, 1, nullptr, 0);
    MsgChannelUnregister(0xC3, nullptr);
    EXPECT_ASSERTION(MsgChannelRegister(0x43, nullptr, bigSend, 1, nullptr, 0), "cmdBytes && (cmdBytes <= maxFieldBytes)");

    // A record over 8192 bytes, through its group.
    static const uint32_t huge[] = {1, MSG_STRUCT(128), MSG_B(64)};
    // The 64-byte field and the 128 repeats are each within their own limits; only the sum is too
    // large: 4 for the id, 4 for the repeat count and 129 x 64 = 8256 make 8264 bytes.
    const MsgRecvDef hugeRecv[] = {MSG_RECV_DEF(huge, RecordMessage)};
    EXPECT_ASSERTION(MsgChannelRegister(0x44, nullptr, nullptr, 0, hugeRecv, 1), "bytes <= MSG_MAX_BUFFER_SIZE");
}

TEST(MsgChannelTest, RegisteringAfterAConnectionHoldsTheChannelIsFatal) {
    static const uint32_t d[] = {1, MSG_U32};
    TestChannel channel(0x45, d, uint32_t(std::size(d)));
    // The connection holds a reference to the channel besides the channel list's own, so the count
    // is no longer the 1 that registration demands.
    TestConn conn(0x45);
    static const uint32_t later[] = {2, MSG_U32};
    const MsgSendDef more[] = {MSG_SEND_DEF(later)};
    EXPECT_ASSERTION(MsgChannelRegister(0x45, nullptr, more, 1, nullptr, 0), "channel->GetRefCount() == 1");
    EXPECT_EQ(MsgConnCreate(nullptr, 0x46, RecordHandshake, 0, nullptr, 0, nullptr), nullptr);
}

// --- Encoding ---

TEST(MsgEncodeTest, EachFieldTypeHasItsWireForm) {
    // Records hold the room of the definition, the wire only what is used. The u32 array has room
    // for 8 elements, so its record carries 20 zero bytes after the three values while the wire
    // stops after them. The group of two has room for three repeats, 4 + 3 x 8 bytes; the extra
    // repeat that MsgDefValidate counts is not part of a record to be sent. A string's wire length
    // leaves out the terminator.
    const struct {
        const char* name;
        std::vector<uint32_t> def;
        std::string record;  // after the id word
        std::string wire;    // after the id word
    } cases[] = {
        {"u8 keeps the low byte", {9, MSG_U8}, CBytes().U32(0x1FF).Str(), CBytes().U8(0xFF).Str()},
        {"u16", {9, MSG_U16}, CBytes().U32(0xABCD).Str(), CBytes().U16(0xABCD).Str()},
        {"u32 and w32", {9, MSG_U32, MSG_W32_5}, CBytes().U32(0x11223344).U32(5).Str(),
         CBytes().U32(0x11223344).U32(5).Str()},
        {"three-byte integer", {9, 0x0308}, CBytes().U32(0xAABBCCDD).Str(), CBytes().U8(0xDD).U8(0xCC).U8(0xBB).Str()},
        {"f32, v2, v3", {9, MSG_F32, MSG_V2, MSG_V3}, CBytes().U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).Str(),
         CBytes().U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).Str()},
        {"raw bytes", {9, MSG_B(3), MSG_B9(1)}, "abcd", "abcd"},
        {"string", {9, 0x0404, 0x0217}, CBytes().U32(7).Wide(L"A", 2).Str(), CBytes().U32(7).U16(1).U16('A').Str()},
        {"empty string", {9, MSG_S(4)}, CBytes().Wide(L"", 4).Str(), CBytes().U16(0).Str()},
        {"u16 array", {9, MSG_U16_ARRAY(4)}, CBytes().U32(3).U16(1).U16(2).U16(3).U16(0).Str(),
         CBytes().U16(3).U16(1).U16(2).U16(3).Str()},
        {"u32 array in a record of 32 bytes", {9, 0x082B, 0x0006},
         CBytes().U32(3).U32(10).U32(11).U32(12).Zero(20).Str(), CBytes().U16(3).U32(10).U32(11).U32(12).Str()},
        {"group of two", {9, MSG_STRUCT(3), MSG_U8, MSG_U16},
         CBytes().U32(2).U32(1).U32(2).U32(3).U32(4).Zero(8).Str(), CBytes().U8(2).U8(1).U16(2).U8(3).U16(4).Str()},
        {"group of none", {9, MSG_STRUCT(3), MSG_U32}, CBytes().U32(0).Zero(12).Str(), CBytes().U8(0).Str()},
    };
    for (const auto& c : cases) {
        // The same channel id is registered anew for each case. That works because the connection,
        // declared second, is destroyed first and the channel then unregistered before the next
        // round.
        TestChannel channel(0x50, c.def.data(), uint32_t(c.def.size()));
        TestConn conn(0x50);
        std::string record = CBytes().U32(9).Str() + c.record;
        // These messages are far smaller than the send buffer and no flush is asked for, so the
        // encoded bytes are still there in clear for Pending to read.
        EXPECT_TRUE(MsgSend(conn.conn, uint32_t(record.size()), record.data())) << c.name;
        EXPECT_EQ(TestHex(conn.Pending()), TestHex(SentId(9) + c.wire)) << c.name;
    }
}

TEST(MsgEncodeTest, WordListsCodeAsRecordsDo) {
    static const uint32_t def[] = {300, MSG_U8, MSG_B(2), MSG_S(8), MSG_U16_ARRAY(4), MSG_STRUCT(3), MSG_U32};
    TestChannel channel(0x51, def, uint32_t(std::size(def)));
    TestConn conn(0x51);
    const uint16_t elements[] = {7, 8};
    // Nine words: the id, the u8, the addresses of the bytes and of the string, the element count
    // with the address of the elements, and the repeat count 2 with one word per repeat. Given
    // only eight, the second repeat has no value, which is the fatal case below.
    const uintptr_t words[] = {300, 0x41, uintptr_t("xy"), uintptr_t(L"hi"), 2, uintptr_t(elements), 2, 5, 6};
    EXPECT_TRUE(MsgSendArgs(conn.conn, words, 9));
    EXPECT_EQ(TestHex(conn.Pending()),
              TestHex(SentId(300) + CBytes().U8(0x41).Raw("xy").U16(2).U16('h').U16('i').U16(2).U16(7).U16(8).U8(2)
                                        .U32(5).U32(6).Str()));
    EXPECT_ASSERTION(MsgSendArgs(conn.conn, words, 8), "MsgDefErr: 300");
}

TEST(MsgEncodeTest, RecordsThatBreakTheirDefinitionAreFatal) {
    static const uint32_t def[] = {12, MSG_U32, MSG_S(4), MSG_U8_ARRAY(2), MSG_STRUCT(2), MSG_U8};
    TestChannel channel(0x52, def, uint32_t(std::size(def)));
    TestConn conn(0x52);
    // Lays the record out without padding: 4 for the id, 4 for the integer, 8 for the string, 4 +
    // 2 for the array, 4 for the repeat count and 2 x 4 for the repeats, 34 bytes. The repeat
    // count thus sits unaligned at offset 22. The counts may claim more than the room holds while
    // the size stays right, so that the check on the count is what fails and not the one on the
    // size.
    auto record = [](uint32_t count, const std::wstring& text, uint32_t repeats) {
        return CBytes().U32(12).U32(1).Wide(text, 4).U32(count).Zero(2).U32(repeats).U32(0).U32(0).Str();
    };
    std::string good = record(2, L"abc", 1);
    EXPECT_TRUE(MsgSend(conn.conn, uint32_t(good.size()), good.data()));
    // Four characters fill the slot and leave no terminator; the length must stay below 4.
    std::string longText = record(1, L"abcd", 1);
    EXPECT_ASSERTION(MsgSend(conn.conn, uint32_t(longText.size()), longText.data()), "strLen < MSG_FIELD_COUNT_GET(*cmd)");
    std::string manyElements = record(3, L"", 1);
    EXPECT_ASSERTION(MsgSend(conn.conn, uint32_t(manyElements.size()), manyElements.data()), "varBytes <= maxVarBytes");
    std::string manyRepeats = record(0, L"", 3);
    EXPECT_ASSERTION(MsgSend(conn.conn, uint32_t(manyRepeats.size()), manyRepeats.data()),
                     "structCount <= MSG_FIELD_COUNT_GET(*cmd)");
    // Only one repeat is in use, yet the size must cover the room for both, so 30 bytes are
    // refused as firmly as the 38 below.
    EXPECT_ASSERTION(MsgSend(conn.conn, uint32_t(good.size() - 4), good.data()), "MsgDefErr: 12");
    std::string longer = good + "pad!";
    EXPECT_ASSERTION(MsgSend(conn.conn, uint32_t(longer.size()), longer.data()), "MsgDefErr: 12");
    const uint32_t undefined = 13;
    EXPECT_ASSERTION(MsgSend(conn.conn, 4, &undefined), "messageId < channel->m_sendMsgs.Count()");
}

TEST(MsgEncodeTest, MessagesWaitForEncryptionAndFillTheBufferInPieces) {
    static const uint32_t def[] = {2, MSG_B(3000)};
    const MsgSendDef send[] = {MSG_SEND_DEF(def)};
    MsgChannelRegister(0xD3, nullptr, send, 1, nullptr, 0);
    std::string record = CBytes().U32(2).Raw(std::string(3000, 'z')).Str();

    // No server key record has arrived yet. The message is dropped, not kept for later: the answer
    // is false and the send buffer stays empty.
    MsgConn* early = MsgConnCreate(nullptr, 0xD3, RecordHandshake, 0, nullptr, 0, nullptr);
    EXPECT_FALSE(MsgSend(early, uint32_t(record.size()), record.data()));
    EXPECT_EQ(early->sendBytes, 0u);
    MsgConnDestroy(early, 0, 0);

    TestConn conn(0xD3);
    MsgQueue* queue = MsgQueueCreate(16);
    // The connection has to join the group before the message is encoded, for only bytes written
    // from then on count for the group's timer and flush.
    MsgConnSetQueue(conn.conn, queue);
    EXPECT_TRUE(std::isinf(MsgQueueGetTimeLeft(queue)));
    EXPECT_TRUE(MsgSend(conn.conn, uint32_t(record.size()), record.data()));
    // 3002 bytes: two full buffers went out, 82 wait.
    EXPECT_EQ(conn.conn->sendBytes, 3002u - 2 * MSG_SEND_BUFFER_BYTES);
    // A new group's first flush is due at once, so the time left is already 0 or less although the
    // interval is 16 ms.
    EXPECT_LE(MsgQueueGetTimeLeft(queue), 0.0f);
    MsgQueueFlush(queue);
    EXPECT_EQ(conn.conn->sendBytes, 0u);
    EXPECT_TRUE(std::isinf(MsgQueueGetTimeLeft(queue)));
    // 100000 ms are 100 seconds. The bound of 90 below leaves ten seconds of slack for a slow
    // machine.
    MsgQueueSetInterval(queue, 100000);
    EXPECT_TRUE(MsgSend(conn.conn, uint32_t(record.size()), record.data()));
    EXPECT_GT(MsgQueueGetTimeLeft(queue), 90.0f);
    // The connection is still in the group and holds bytes. Destroying the group takes it out
    // first, so the connection can end later without it; it likewise outlives the unregistering of
    // its channel, which it keeps until its own end.
    MsgQueueDestroy(queue);
    MsgChannelUnregister(0xD3, nullptr);
}

TEST(MsgEncodeTest, TheSendBufferKeepsNoClearTextOnceSentOrFilled) {
    static const uint32_t def[] = {3, MSG_B(1000)};
    const MsgSendDef send[] = {MSG_SEND_DEF(def)};
    MsgChannelRegister(0xD4, nullptr, send, 1, nullptr, 0);
    std::string record = CBytes().U32(3).Raw(std::string(1000, 'p')).Str();
    TestConn conn(0xD4);
    // Counts over the whole buffer, not just the pending bytes, so that text left behind past
    // sendBytes would show. The id goes out as 03 80, neither of them a 'p', so in clear the count
    // is that of the payload.
    auto clearText = [&] {
        const uint8_t* buffer = conn.conn->sendBuffer;
        return size_t(std::count(buffer, buffer + MSG_SEND_BUFFER_BYTES, uint8_t('p')));
    };
    EXPECT_TRUE(MsgSend(conn.conn, uint32_t(record.size()), record.data()));
    EXPECT_EQ(clearText(), 1000u);
    EXPECT_TRUE(MsgConnFlush(conn.conn));
    EXPECT_EQ(clearText(), 0u);
    // The second message fills the buffer, which goes out at once; its rest waits.
    EXPECT_TRUE(MsgSend(conn.conn, uint32_t(record.size()), record.data()));
    EXPECT_TRUE(MsgSend(conn.conn, uint32_t(record.size()), record.data()));
    // Two messages of 1002 bytes are 2004; a full buffer of 1460 has gone, and the 544 left are
    // payload only, since both ids were in the part that was sent. A higher count would mean
    // remains of the first buffer.
    EXPECT_EQ(clearText(), size_t(2 * 1002 - MSG_SEND_BUFFER_BYTES));
    MsgChannelUnregister(0xD4, nullptr);
}

// --- Handshake and ciphers ---

TEST(MsgHandshakeTest, ServerRecordsOutsideTheRulesFailTheConnection) {
    static const uint32_t def[] = {1, MSG_U32};
    TestChannel channel(0x53, def, uint32_t(std::size(def)));
    const std::string key = std::string(reinterpret_cast<const char*>(SERVER_KEY), 20);
    // The length byte counts its own two header bytes, so a key record is 22 long and a refusal 6:
    // type, length and a u32 code. A refusal reaches the handler with its code and still ends the
    // connection. A handshake record must also arrive whole: unlike an encrypted message, one cut
    // short is not kept for the next call but fails the connection.
    const struct {
        const char* name;
        std::string bytes;
        uint32_t result;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"key record", "\x01\x16" + key, 1, {0}},
        {"key record of 21 bytes", "\x01\x15" + key.substr(0, 19), 0, {}},
        {"key record of 23 bytes", "\x01\x17" + key + "x", 0, {}},
        {"key record cut short", "\x01\x16" + key.substr(0, 10), 0, {}},
        {"refusal code", CBytes().U8(2).U8(6).U32(77).Str(), 0, {77}},
        {"refusal code too short", CBytes().U8(2).U8(5).U16(77).U8(0).Str(), 0, {}},
        {"client's own record type", CBytes().U8(0).U8(2).Str(), 0, {}},
        {"unknown type", CBytes().U8(3).U8(2).Str(), 0, {}},
        {"length 0", CBytes().U8(1).U8(0).Str(), 0, {}},
        {"one byte", CBytes().U8(1).Str(), 0, {}},
    };
    for (const auto& c : cases) {
        HandshakeLog log;
        // Created by hand, because TestConn would already have completed the handshake with a good
        // key record.
        MsgConn* conn = MsgConnCreate(nullptr, 0x53, RecordHandshake, 0, nullptr, 0, nullptr);
        EXPECT_EQ(MsgConnReceive(conn, c.bytes.data(), uint32_t(c.bytes.size()), &log), c.result) << c.name;
        EXPECT_EQ(log.codes, c.codes) << c.name;
        // A failed connection takes nothing more.
        if (!c.result) {
            EXPECT_EQ(MsgConnReceive(conn, "\x01\x16", 2, &log), 0u) << c.name;
        }
        MsgConnDestroy(conn, 0, 0);
    }

    // The handler may refuse the encryption.
    HandshakeLog refusing;
    // The handler is called with code 0, encryption established, and its answer of 0 alone turns a
    // valid key record into a failed connection.
    refusing.answer = 0;
    MsgConn* conn = MsgConnCreate(nullptr, 0x53, RecordHandshake, 0, nullptr, 0, nullptr);
    std::string record = "\x01\x16" + key;
    EXPECT_EQ(MsgConnReceive(conn, record.data(), uint32_t(record.size()), &refusing), 0u);
    MsgConnDestroy(conn, 0, 0);
}

TEST(MsgHandshakeTest, BytesAfterTheKeyRecordAreTheFirstEncryptedOnes) {
    static const uint32_t def[] = {4, MSG_U32};
    TestChannel channel(0x54, def, uint32_t(std::size(def)));
    std::vector<std::string> received;
    s_received = &received;
    s_recordBytes = 8;
    HandshakeLog log;
    MsgConn* conn = MsgConnCreate(nullptr, 0x54, RecordHandshake, 0, nullptr, 0, nullptr);
    ICryptRc4 server;
    IMsgKeyInit(&server, MSG_KEY_BYTES, SERVER_KEY);
    std::string plain = CBytes().U16(4).U32(0xFEEDBEEF).Str();
    std::string cipher(plain.size(), '\0');
    ICryptRc4Apply(&server, &cipher[0], plain.data(), uint32_t(plain.size()));
    // One block of 28 bytes: the 22 of the key record in clear, then 6 encrypted ones. The receive
    // must change to decrypting in the middle of the block, and must start the cipher at its first
    // byte there.
    std::string block = "\x01\x16" + std::string(reinterpret_cast<const char*>(SERVER_KEY), 20) + cipher;
    EXPECT_EQ(MsgConnReceive(conn, block.data(), uint32_t(block.size()), &log), 1u);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(TestHex(received[0]), TestHex(CBytes().U32(4).U32(0xFEEDBEEF).Str()));
    MsgConnDestroy(conn, 0, 0);
    s_received = nullptr;
}

TEST(MsgHandshakeTest, BothCiphersStartAlikeAndAdvanceApart) {
    static const uint32_t def[] = {1, MSG_B(10)};
    TestChannel channel(0x55, def, uint32_t(std::size(def)));
    TestConn conn(0x55);
    // Both directions are keyed alike at the start, but each has a state of its own: what is sent
    // must not move the receiving side.
    EXPECT_EQ(0, std::memcmp(&conn.conn->sendCipher, &conn.conn->recvCipher, sizeof(ICryptRc4)));
    std::string record = CBytes().U32(1).Raw("0123456789").Str();
    ASSERT_TRUE(MsgSend(conn.conn, uint32_t(record.size()), record.data()));
    ASSERT_TRUE(MsgConnFlush(conn.conn));
    // Moves a copy of the untouched receive cipher on by 12 bytes, the 2 of the id and the 10 of
    // the field, which must give the state of the send cipher. RC4 advances by the number of bytes
    // and not by their content, so what `skip` holds does not matter.
    ICryptRc4 advanced = conn.conn->recvCipher;
    uint8_t skip[12];
    ICryptRc4Apply(&advanced, skip, skip, sizeof(skip));
    EXPECT_EQ(0, std::memcmp(&conn.conn->sendCipher, &advanced, sizeof(ICryptRc4)));
}

TEST(MsgHandshakeTest, TheCipherIsRc4UnderTheMixedKey) {
    uint8_t mixed[MSG_KEY_BYTES];
    // The cipher is not keyed with the 20 key bytes directly but with what IMsgKeyMix makes of
    // them, so the reference must be given the mixed key.
    IMsgKeyMix(MSG_KEY_BYTES, SERVER_KEY, mixed);
    ICryptRc4 cipher;
    IMsgKeyInit(&cipher, MSG_KEY_BYTES, SERVER_KEY);
    std::string plain = "The quick brown fox jumps over the lazy dog, twice over: the quick brown fox.";
    std::string ours(plain.size(), '\0');
    ICryptRc4Apply(&cipher, &ours[0], plain.data(), uint32_t(plain.size()));
    LinuxResult reference =
        LinuxRun({"python3", "python3-cryptography"},
                 "/usr/bin/python3 -c " +
                     LinuxQuote("import sys\n"
                                "try:\n"
                                "    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4\n"
                                "except ImportError:\n"
                                "    from cryptography.hazmat.primitives.ciphers.algorithms import ARC4\n"
                                "from cryptography.hazmat.primitives.ciphers import Cipher\n"
                                "e = Cipher(ARC4(bytes.fromhex(sys.argv[1])), mode=None).encryptor()\n"
                                "print(e.update(sys.stdin.buffer.read()).hex())") +
                     " " + TestHex(mixed, sizeof(mixed)),
                 plain);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    // The reference prints two hexadecimal digits per byte and then a line end, which the cut to
    // twice the text's length removes.
    EXPECT_EQ(TestHex(ours), reference.out.substr(0, ours.size() * 2));
}

TEST(MsgHandshakeTest, KeyExchangeValuesEqualPythonsPow) {
    // A fresh group from openssl, a server key and the client exponent, all chosen by Python.
    LinuxResult group = LinuxRun(
        {"openssl", "python3"},
        "openssl dhparam 512 2>/dev/null | openssl dhparam -noout -text 2>/dev/null >params.txt && /usr/bin/python3 "
        "-c " +
            LinuxQuote("import re, secrets\n"
                       "t = open('params.txt').read()\n"
                       "p = int(''.join(re.findall(r'[0-9a-f]{2}', t.split('P:')[1].split('G:')[0])), 16)\n"
                       "g = int(re.search(r'G: *(\\d+)', t).group(1))\n"
                       "y = secrets.randbits(500)\n"
                       "x = secrets.randbits(512)\n"
                       "Y = pow(g, y, p)\n"
                       "block = (1).to_bytes(4, 'little') + g.to_bytes(4, 'little') + p.to_bytes(64, 'little') + "
                       "Y.to_bytes(64, 'little')\n"
                       "a = pow(g, x, p)\n"
                       "s = pow(Y, x, p)\n"
                       "print(block.hex(), x.to_bytes(64, 'little').hex(), a.to_bytes((a.bit_length() + 31) // 32 * 4, "
                       "'little').hex(), s.to_bytes(64, 'little')[:20].hex())"));
    ASSERT_EQ(group.exitCode, 0) << group.err;
    // Sized for hexadecimal text with its terminator: 272 digits for the block of 136 bytes, 128
    // for the exponent, at most 128 for the public value and 40 for the key. Each width in the
    // scan is one less than its array, so a longer answer cannot overrun it.
    char block[300], exponent[200], publicHex[200], keyHex[60];
    ASSERT_EQ(std::sscanf(group.out.c_str(), "%299s %199s %199s %59s", block, exponent, publicHex, keyHex), 4);
    std::string params = TestUnhex(block);
    std::string x = TestUnhex(exponent);
    ASSERT_EQ(params.size(), MSG_DH_PARAMS_BYTES);

    Bignum number;
    BignumInitBytes(&number, uint32_t(x.size()), x.data());
    uint8_t publicValue[MSG_DH_VALUE_BYTES];
    uint32_t publicBytes = 0;
    uint8_t key[MSG_KEY_BYTES];
    // The public value is given in whole 32-bit words without leading zero words, so it can be
    // shorter than 64 bytes: one of 480 bits takes 60. The Python side rounds in the same way. The
    // key is the first 20 bytes of the little-endian shared value, its low 160 bits.
    IMsgDhValues(uint32_t(params.size()), params.data(), &number, publicValue, &publicBytes, key);
    BignumDestruct(&number);
    EXPECT_EQ(TestHex(publicValue, publicBytes), publicHex);
    EXPECT_EQ(TestHex(key, sizeof(key)), keyHex);

    // A block of the wrong size or version yields no values, and the client's record is {0, 2}.
    for (uint32_t bytes : {135u, 136u}) {
        // Only one thing is wrong at a time: with 135 the contents are right and the size is
        // short, with 136 the size is right and the first byte makes the version 2.
        std::string wrong = params;
        if (bytes == 136)
            wrong[0] = 2;
        Bignum any;
        BignumInitValue(&any, 12345);
        IMsgDhValues(bytes, wrong.data(), &any, publicValue, &publicBytes, key);
        BignumDestruct(&any);
        EXPECT_EQ(publicBytes, 0u);
        EXPECT_EQ(TestHex(key, sizeof(key)), std::string(40, '0'));
    }

    // The same seed gives the same exponent; another seed another one.
    uint8_t seed[MSG_KEY_BYTES] = {1, 2, 3};
    Bignum e1, e2, e3;
    BignumConstruct(&e1);
    BignumConstruct(&e2);
    BignumConstruct(&e3);
    IMsgDhExponent(seed, &e1);
    IMsgDhExponent(seed, &e2);
    // A change in a single seed byte must be enough to change the exponent.
    seed[0] = 9;
    IMsgDhExponent(seed, &e3);
    EXPECT_EQ(BignumCompare(&e1, &e2), 0);
    EXPECT_NE(BignumCompare(&e1, &e3), 0);
    EXPECT_EQ(e1.count, 16u);
    BignumDestruct(&e1);
    BignumDestruct(&e2);
    BignumDestruct(&e3);
}

// --- Decoding ---

namespace {

// One message of every field type, as the server sends it and as the handler must see it.
const uint32_t s_allFields[] = {
    300, MSG_U8, MSG_U16, MSG_U32, MSG_F32, MSG_V2, MSG_V3, 0x0308, MSG_B(3), MSG_S(6), MSG_U16_ARRAY(4),
    MSG_STRUCT(3), MSG_U8, MSG_S(4)};

// 60 bytes in all. The group comes last, as it takes in the rest of the definition: two repeats,
// the first with the string "a", the second with an empty one that is just its length 0.
std::string AllFieldsWire() {
    return CBytes().U16(300).U8(0xF1).U16(0xF2F3).U32(0xF4F5F6F7).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6)
        .U8(0x0A).U8(0x0B).U8(0x0C).Raw("xyz").U16(2).U16('h').U16('i').U16(2).U16(0x77).U16(0x88).U8(2)
        .U8(0xE1).U16(1).U16('a').U8(0xE2).U16(0).Str();
}

// What the handler must see, 111 bytes. The three-byte integer 0A 0B 0C widens to 0x000C0B0A, and
// because nothing is padded, all that follows the three raw bytes is unaligned. The unused space
// is compared too: the tails of the strings, the two spare array elements and the third repeat
// must all be zero.
std::string AllFieldsRecord() {
    return CBytes().U32(300).U32(0xF1).U32(0xF2F3).U32(0xF4F5F6F7).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6)
        .U32(0x0C0B0A).Raw("xyz").Wide(L"hi", 6).U32(2).U16(0x77).U16(0x88).Zero(4).U32(2).U32(0xE1).Wide(L"a", 4)
        .U32(0xE2).Wide(L"", 4).Zero(12).Str();
}

}  // namespace

TEST(MsgDecodeTest, AMessageArrivesWholeFromEverySplitPoint) {
    TestChannel channel(0x56, s_allFields, uint32_t(std::size(s_allFields)));
    std::vector<std::string> received;
    s_received = &received;
    std::string expected = AllFieldsRecord();
    s_recordBytes = expected.size();
    // The record area holds one repeat more than the record uses.
    ASSERT_EQ(MsgDefValidate(s_allFields, uint32_t(std::size(s_allFields)), 4096), expected.size() + 12);
    std::string wire = AllFieldsWire() + AllFieldsWire();
    // Runs from 0 to 120 inclusive, so the first and last rounds contain an empty receive, which
    // must also answer 1. In between, the cut falls inside ids, integers, counts, strings and
    // repeats.
    for (size_t split = 0; split <= wire.size(); ++split) {
        received.clear();
        // A new connection per split, because the cipher states and any half-read message must
        // start afresh.
        TestConn conn(0x56);
        std::string cipher = conn.Encrypt(wire);
        EXPECT_EQ(MsgConnReceive(conn.conn, cipher.data(), uint32_t(split), nullptr), 1u);
        EXPECT_EQ(MsgConnReceive(conn.conn, cipher.data() + split, uint32_t(wire.size() - split), nullptr), 1u);
        ASSERT_EQ(received.size(), 2u) << split;
        EXPECT_EQ(TestHex(received[0]), TestHex(expected)) << split;
        EXPECT_EQ(TestHex(received[1]), TestHex(expected)) << split;
    }
    // Byte by byte, too.
    received.clear();
    TestConn conn(0x56);
    std::string cipher = conn.Encrypt(wire);
    for (char byte : cipher)
        EXPECT_EQ(MsgConnReceive(conn.conn, &byte, 1, nullptr), 1u);
    EXPECT_EQ(received.size(), 2u);
    s_received = nullptr;
}

TEST(MsgDecodeTest, CountsAndLengthsBeyondTheirFieldsFailTheConnection) {
    static const uint32_t def[] = {5, MSG_U32, MSG_S(2), MSG_U8_ARRAY(2), MSG_STRUCT(2), MSG_U8};
    TestChannel channel(0x57, def, uint32_t(std::size(def)));
    std::vector<std::string> received;
    s_received = &received;
    // Only the id is copied; these cases look at the number of messages and not at their contents.
    s_recordBytes = 4;
    // The string field of 2 characters takes one at most, for its terminator needs the other. In
    // the second case a repeat count of 0 ends the message, and the two bytes after it are already
    // the id of the next one, which stays half-read without failing. Id 4 lies below the largest
    // id but has no definition, and bit 15 is not stripped from a received id, so 0x8005 is
    // unknown and not 5.
    const struct {
        const char* name;
        std::string wire;
        uint32_t result;
        size_t messages;
    } cases[] = {
        {"within every field", CBytes().U16(5).U32(1).U16(1).U16('a').U16(2).U8(1).U8(2).U8(2).U8(3).U8(4).Str(), 1, 1},
        {"no repeats end the message", CBytes().U16(5).U32(1).U16(0).U16(0).U8(0).U16(5).Str(), 1, 1},
        {"a message cut short waits", CBytes().U16(5).U32(1).U16(1).Str(), 1, 0},
        {"string of the field's size", CBytes().U16(5).U32(1).U16(2).U16('a').U16('b').Str(), 0, 0},
        {"element count beyond", CBytes().U16(5).U32(1).U16(0).U16(3).Str(), 0, 0},
        {"repeat count beyond", CBytes().U16(5).U32(1).U16(0).U16(0).U8(3).Str(), 0, 0},
        {"id beyond the table", CBytes().U16(6).Str(), 0, 0},
        {"empty id below the largest", CBytes().U16(4).Str(), 0, 0},
        {"id with bit 15 set", CBytes().U16(0x8005).Str(), 0, 0},
    };
    for (const auto& c : cases) {
        received.clear();
        CTestLogCapture capture;
        TestConn conn(0x57);
        EXPECT_EQ(conn.Feed(c.wire), c.result) << c.name;
        EXPECT_EQ(received.size(), c.messages) << c.name;
        // A dropped connection leaves exactly one line in the log; a message that is merely
        // incomplete leaves none.
        EXPECT_EQ(capture.Lines().size(), c.result ? 0u : 1u) << c.name;
    }

    // A handler's refusal fails the connection, and nothing more is taken.
    received.clear();
    s_handlerAnswer = 0;
    TestConn conn(0x57);
    std::string two = CBytes().U16(5).U32(1).U16(0).U16(0).U8(0).Str();
    // Two messages in one receive: the refusal of the first must keep the second from its handler.
    EXPECT_EQ(conn.Feed(two + two), 0u);
    EXPECT_EQ(received.size(), 1u);
    // With the handler willing again, the 0 below can only come from the connection, which
    // remembers that it has failed.
    s_handlerAnswer = 1;
    EXPECT_EQ(conn.Feed(two), 0u);
    EXPECT_EQ(received.size(), 1u);
    s_received = nullptr;
}

TEST(MsgDecodeFuzzTest, MutatedStreamsNeverCrash) {
    TestChannel channel(0x58, s_allFields, uint32_t(std::size(s_allFields)));
    // The second sample ends 17 bytes into another message, between the two words of its 2-vector,
    // so that mutations also start from a stream that stops half-way.
    std::vector<std::string> samples = {AllFieldsWire(), AllFieldsWire() + AllFieldsWire().substr(0, 17)};
    TestFuzz(samples, 0x6D5A, 3000, [](const uint8_t* data, size_t bytes) {
        TestConn conn(0x58);
        // The server's cipher turns the mutated clear text into what the wire would carry.
        std::string cipher = conn.Encrypt(std::string(reinterpret_cast<const char*>(data), bytes));
        size_t half = cipher.size() / 2;
        // Cutting the stream in two makes mutated messages resume in the middle as well. A refused
        // first half ends the run, and either answer is fine: the test asks only that nothing
        // crashes.
        if (MsgConnReceive(conn.conn, cipher.data(), uint32_t(half), nullptr))
            MsgConnReceive(conn.conn, cipher.data() + half, uint32_t(cipher.size() - half), nullptr);
    });
}

// --- Received messages in logs ---

TEST(MsgFormatTest, AServersStringReachesTheLogWithItsControlCharactersEscaped) {
    static const uint32_t def[] = {7, MSG_S(32)};
    const MsgRecvDef recv[] = {MSG_RECV_DEF(def, RecordMessage)};
    // A table built on the spot is enough, as formatting looks up the id in the given tables and
    // needs no registered channel.
    const MsgTables tables = {nullptr, 0, recv, 1};
    // Line feed, carriage return and tab get their short escapes, other control characters two
    // hexadecimal digits, so 0x1b becomes the four characters \x1b. That covers 0x7f and 0x85 as
    // well, while 0xa0 and above pass unchanged except for the line and paragraph separators
    // 0x2028 and 0x2029. Backslashes and quotes are escaped so that text which looks like an
    // escape cannot be taken for one.
    const struct {
        std::wstring text;
        std::wstring logged;
    } cases[] = {
        {L"plain text", L"7: \"plain text\""},
        {L"two\nlines\r", L"7: \"two\\nlines\\r\""},
        {L"tab\there", L"7: \"tab\\there\""},
        {L"\x1b[31mred\x07", L"7: \"\\x1b[31mred\\x07\""},
        {L"\x7f and \x85", L"7: \"\\x7f and \\x85\""},
        {L"\\n is text, \"quoted\"", L"7: \"\\\\n is text, \\\"quoted\\\"\""},
        {L"line\u2028para\u2029", L"7: \"line\\u2028para\\u2029\""},
        {L"Gr\u00fc\u00dfe \u65e5\u672c \u00a0\u00ff", L"7: \"Gr\u00fc\u00dfe \u65e5\u672c \u00a0\u00ff\""},
    };
    for (const auto& c : cases) {
        std::string record = CBytes().U32(7).Wide(c.text, 32).Str();
        wchar_t text[256];
        MsgRecordFormat(&tables, record.data(), text, std::size(text));
        EXPECT_EQ(std::wstring(text), c.logged);
    }
}

// --- Traffic ---

TEST(MsgPerfTest, BadCountersAreFatal) {
    // MSG_PERF_COUNTERS is the number of counters, 2, and so the first index that is out of range.
    EXPECT_ASSERTION(MsgPerfAdd(MSG_PERF_COUNTERS, 1), "counter < arrsize(s_tables)");
    EXPECT_ASSERTION(MsgPerfGetRate(MSG_PERF_COUNTERS), "counter < arrsize(s_tables)");
}

// --- A socket that refuses bytes ---

namespace {

// Records one connection's socket until the peer has closed it.
struct ClosedSocket {
    // Set when the connection attempt fails or the socket closes. The test reads `socket` only
    // after waiting for this, and a `socket` still null by then means that no connection was made.
    CTestEvent closed;
    HExeSocket socket = nullptr;
};

int NotifyUntilClosed(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord) {
    // The state's address comes only with the connect record. It is stored in the socket's user
    // word here, before the word is read below, so that the data and close notifications can find
    // it.
    if (code == EXE_SOCKET_FAILED || code == EXE_SOCKET_CONNECTED)
        *userWord = static_cast<ExeSocketConnectRecord*>(record)->connectParam;
    ClosedSocket* state = reinterpret_cast<ClosedSocket*>(*userWord);
    if (code == EXE_SOCKET_CONNECTED)
        state->socket = socket;
    // Reports the echoed byte as consumed, since the test has no use for it.
    if (code == EXE_SOCKET_DATA)
        static_cast<ExeSocketDataRecord*>(record)->consumed = static_cast<ExeSocketDataRecord*>(record)->bytes;
    // A failed connect sets the event too, so that the test fails at its check of the socket
    // instead of waiting out the full 20 seconds.
    if (code == EXE_SOCKET_FAILED || code == EXE_SOCKET_CLOSED)
        state->closed.Set();
    return 1;
}

}  // namespace

TEST(MsgSendTest, ASocketThatRefusesBytesFailsTheSendAndIsReportedOnce) {
    static const uint32_t def[] = {1, MSG_U32};
    TestChannel channel(0x59, def, uint32_t(std::size(def)));
    // The echo peer closes once it has echoed the one initial byte.
    TestPeer peer = TestPeerStart({"python3"}, KV_SOURCE_ROOT, "sockpeer.py", "--mode echo --bytes 1 --seconds 20");
    ASSERT_NE(peer.port, 0u);
    ClosedSocket state;
    ExeSockAddr address = {};
    ASSERT_TRUE(ExeAddrParse(&address, L"127.0.0.1", peer.port));
    uint32_t connectionId = 0;
    // Sends the one initial byte "x", whose echo is what makes the peer close.
    ExeSocketConnect(&connectionId, &address, NotifyUntilClosed, reinterpret_cast<uintptr_t>(&state), "x", 1, nullptr);
    ASSERT_TRUE(state.closed.Wait(20000));
    ASSERT_TRUE(state.socket);

    // Begins after the connect and the close, so that the count at the end covers the message
    // connection alone.
    CTestLogCapture capture;
    HandshakeLog log;
    MsgConn* conn = MsgConnCreate(state.socket, 0x59, RecordHandshake, 0, nullptr, 0, nullptr);
    // The server's key record is handed over directly, which completes the handshake although the
    // socket is already closed.
    std::string key = "\x01\x16" + std::string(reinterpret_cast<const char*>(SERVER_KEY), 20);
    ASSERT_EQ(MsgConnReceive(conn, key.data(), uint32_t(key.size()), &log), 1u);
    std::string record = CBytes().U32(1).U32(5).Str();
    // True, because the 6 bytes are merely queued; the socket's failure shows when the flush tries
    // to send them. From then on the connection knows, and the next send is refused at once.
    EXPECT_TRUE(MsgSend(conn, uint32_t(record.size()), record.data()));
    EXPECT_FALSE(MsgConnFlush(conn));
    EXPECT_FALSE(MsgSend(conn, uint32_t(record.size()), record.data()));
    EXPECT_FALSE(MsgConnFlush(conn));
    // Three calls have answered false, but the failure is logged when it is found and not again
    // for the calls after it.
    EXPECT_EQ(capture.Lines().size(), 1u);
    MsgConnDestroy(conn, 1, 0);
}
