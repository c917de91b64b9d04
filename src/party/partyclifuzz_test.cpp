// Mutated streams of party messages on a game connection without a socket: decoded by the message
// layer, handled by the party client, then read back as the interface reads it. Nothing may
// crash, hang or assert.
#include <gtest/gtest.h>

#include <string>

#include "base/crypt/rc4.h"
#include "base/rtl/prop.h"
#include "net/msg/msgint.h"
#include "party/partycli.h"
#include "party/partycliint.h"
#include "party/partymsg.h"
#include "testkit/fuzz.h"

namespace {

// Fixed, so that a run can be repeated; the connection and the server's side of the cipher must
// both start from these same bytes.
const uint8_t PARTY_FUZZ_KEY[MSG_KEY_BYTES] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2, 3, 5, 3};

// A server message on the wire, field by field.
class CPartyWire {
public:
    // The id goes first, as two bytes, so a message without fields is the constructor call alone.
    explicit CPartyWire(uint16_t id) { U16(id); }
    CPartyWire& U8(uint32_t value) { return Raw(value, 1); }
    CPartyWire& U16(uint32_t value) { return Raw(value, 2); }
    CPartyWire& U32(uint32_t value) { return Raw(value, 4); }
    // The number of units comes first, then the units at two bytes each, with no terminator:
    // "Wait" takes 2 + 8 bytes and an empty text two zero bytes.
    CPartyWire& Text(const std::wstring& text) {
        U16(uint32_t(text.size()));
        for (wchar_t unit : text)
            U16(unit);
        return *this;
    }
    // Lets a finished chain of fields be appended to a string directly.
    operator std::string() const { return m_bytes; }

private:
    // Writes the low byte first: 465 is 0x1D1 and becomes D1 01. Bits above the field's width are
    // dropped.
    CPartyWire& Raw(uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            m_bytes += char(value >> (8 * i));
        return *this;
    }
    std::string m_bytes;
};

// Two parties built, the own one led, invitations both ways, members changed and removed.
std::string PartyFuzzSample() {
    std::string s;
    // Each party is filled between its 465 and 466: party 2 gets players 20 and 21, hero 102 under
    // player 20 and henchman 202; party 3 gets 30, 31, 103 and 203.
    for (uint32_t party : {2u, 3u}) {
        s += CPartyWire(465).U16(party);
        s += CPartyWire(458).U16(party).U16(party * 10).U8(1);
        s += CPartyWire(458).U16(party).U16(party * 10 + 1).U8(2);
        s += CPartyWire(449).U16(party).U16(party * 10).U16(100 + party).U8(4).U8(1);
        s += CPartyWire(446).U16(party).U16(200 + party).Text(L"Henchman").U8(1).U8(2);
        s += CPartyWire(466).U16(party);
    }
    s += CPartyWire(433).U16(2).U8(1);
    s += CPartyWire(452).U16(3);
    s += CPartyWire(461).U16(2).U16(21);
    s += CPartyWire(464).U16(2).U16(20).U8(1);
    s += CPartyWire(460).U16(3).U16(30);
    s += CPartyWire(473).U16(3).U8(5);
    // The removals decide the counts that the first test expects: henchman 202 leaves party 2,
    // hero 103 leaves party 3 and player 21 leaves party 2, where player 20 remains.
    s += CPartyWire(447).U16(2).U16(202);
    s += CPartyWire(450).U16(3).U16(30).U16(103);
    s += CPartyWire(463).U16(2).U16(21);
    s += CPartyWire(454).U16(3);
    // Invites party 3 once more after the removal above, so its player 31 is still invited when
    // the stream ends.
    s += CPartyWire(451).U16(3);
    s += CPartyWire(448).U16(3);
    s += CPartyWire(440);
    s += CPartyWire(434).U8(3).U8(1).Text(L"Battle").U32(7).U8(8).U32(0);
    s += CPartyWire(436).U8(4).U8(6).Text(L"Entered").U32(7).U8(8).U32(9);
    s += CPartyWire(437);
    s += CPartyWire(438).U8(4);
    // Two counted lists in one message: 2 announces the missions 7 and 300, then 1 announces a
    // single triple of 1, 2 and 3.
    s += CPartyWire(470).U16(2).U16(7).U16(300).U8(1).U32(1).U32(2).U32(3);
    s += CPartyWire(472).U8(1).U8(1).Text(L"Wait");
    s += CPartyWire(442).U16(5).U8(1).Text(L"Text");
    s += CPartyWire(481).U8(3);
    s += CPartyWire(482).Text(L"Answer");
    s += CPartyWire(483).U8(1);
    s += CPartyWire(484).U8(2);
    s += CPartyWire(441);
    s += CPartyWire(472).U8(0).U8(0).Text(L"");
    // Takes back the lead that message 433 gave, so the stream ends with the player not leading.
    s += CPartyWire(457).U8(0);
    return s;
}

// Reads back what the stream left, as the interface would.
void PartyReadBack() {
    // The range takes in the sample's parties 2 and 3 as well as ids that no message built, which
    // the getters must bear too.
    for (uint32_t party = 0; party < 8; ++party) {
        // The walk has no count to go by; it ends at the first index that yields no member.
        for (uint32_t i = 0; const PartyCliMember* member = PartyCliPartyGetMember(party, i); ++i) {
            if (member->kind == PARTY_MEMBER_PLAYER)
                PartyCliPartyGetPlayerToggle(party, member->id);
            PartyCliPartyFindMemberByAgent(party, member->id);
        }
        for (uint32_t i = 0; i < PartyCliPartyGetHenchmanCount(party); ++i)
            PartyCliPartyGetHenchman(party, i)->name[PARTY_NAME_CHARS - 1];
        PartyCliPartyGetExtraCount(party);
    }
    TArray<uint32_t> ids;
    PartyCliGetInvitesIn(&ids);
    PartyCliGetInvitesOut(&ids);
    for (uint32_t party : ids)
        PartyCliPartyGetPlayerCount(party);
    PartyCliIsPlayerInvited(30);
    for (uint32_t i = 0; PartyCliGetTargetPlayer(i); ++i) {
    }
    // The call itself moves the cursor on, and a null battle ends the loop.
    for (uint32_t cursor = 0; const PartyCliBattle* battle = PartyCliBattleNextVisible(&cursor);)
        PartyCliBattleGet(battle->battleId);
    PartyCliRequestMissionList();
}

void RegisterPartyTablesOnce() {
    // The initialiser of a function's static runs once, however many inputs and tests of the
    // process come through here.
    static const bool s_registered = [] {
        PartyMsgRegister();
        return true;
    }();
    (void)s_registered;
}

// Plays one input from connection to teardown. The property context and the connection are new for
// each input, so one stream's records do not reach the next through them.
void FeedPartyStream(const uint8_t* data, size_t bytes) {
    RegisterPartyTablesOnce();
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    MsgConn* conn = MsgConnCreate(
        nullptr, MSG_CHANNEL_GAME, [](void*, uint32_t) { return 1; }, 0, nullptr, 0, nullptr);
    // The opening, two bytes and the 20 key bytes, must arrive before the stream, which the
    // connection decrypts with that key.
    std::string key = std::string("\x01\x16", 2) + std::string(reinterpret_cast<const char*>(PARTY_FUZZ_KEY), 20);
    MsgConnReceive(conn, key.data(), uint32_t(key.size()), nullptr);
    ICryptRc4 server = {};
    IMsgKeyInit(&server, MSG_KEY_BYTES, PARTY_FUZZ_KEY);
    std::string cipher(bytes, '\0');
    // RC4 undoes itself under the same key, so enciphering the input here makes the connection
    // decode exactly the mutated bytes. Fed in plain, they would turn to noise and hardly reach
    // the party handlers.
    ICryptRc4Apply(&server, &cipher[0], data, uint32_t(bytes));
    MsgConnReceive(conn, cipher.data(), uint32_t(cipher.size()), nullptr);
    // Targets of the players the stream left, then what the interface reads.
    for (uint32_t player = 20; player < 32; ++player)
        PartyCliSetPlayerTarget(player, player & 1);
    // Runs while the context is still current and before the reset, so it sees what the stream
    // left.
    PartyReadBack();
    PartyCliReset();
    MsgConnDestroy(conn, 0, 0);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

}  // namespace

// Proves that the unmutated sample is accepted to its end. If a message in it were refused, the
// mutations would start from a stream that stops early and reach less code.
TEST(PartyCliFuzzTest, TheSampleStreamAppliesWhole) {
    std::string sample = PartyFuzzSample();
    RegisterPartyTablesOnce();
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    MsgConn* conn = MsgConnCreate(
        nullptr, MSG_CHANNEL_GAME, [](void*, uint32_t) { return 1; }, 0, nullptr, 0, nullptr);
    std::string key = std::string("\x01\x16", 2) + std::string(reinterpret_cast<const char*>(PARTY_FUZZ_KEY), 20);
    MsgConnReceive(conn, key.data(), uint32_t(key.size()), nullptr);
    ICryptRc4 server = {};
    IMsgKeyInit(&server, MSG_KEY_BYTES, PARTY_FUZZ_KEY);
    std::string cipher(sample.size(), '\0');
    ICryptRc4Apply(&server, &cipher[0], sample.data(), uint32_t(sample.size()));
    EXPECT_EQ(MsgConnReceive(conn, cipher.data(), uint32_t(cipher.size()), nullptr), 1u);
    EXPECT_EQ(PartyCliGetPlayerPartyId(), 2u);
    EXPECT_EQ(PartyCliIsLeader(), 0u);
    // Id 0 answers for the own party 2 here: its one player is 20, whereas party 3 still has two.
    EXPECT_EQ(PartyCliPartyGetPlayerCount(0), 1u);
    EXPECT_EQ(PartyCliPartyGetHenchmanCount(0), 0u);
    EXPECT_EQ(PartyCliPartyGetHeroCount(3), 0u);
    EXPECT_EQ(PartyCliPartyGetExtraCount(3), 5u);
    EXPECT_EQ(PartyCliIsPlayerInvited(31), 1u);
    EXPECT_EQ(PartyCliIsMembershipLocked(), 0u);
    EXPECT_EQ(PartyCliBattleGet(3), nullptr) << "the list closed";
    EXPECT_EQ(PartyCliIsEngaged(), 0u);
    const PartyCliContext* party = IPartyCliGetContext();
    EXPECT_EQ(party->missions.Count(), 2u);
    EXPECT_EQ(party->missions[1], 300u);
    EXPECT_EQ(party->missionTriples.Count(), 1u);
    MsgConnDestroy(conn, 0, 0);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

// The sample is the only seed; the feeding function has no expectations, so just surviving the
// streams counts.
TEST(PartyCliFuzzTest, MutatedPartyMessageStreamsDoNoHarm) {
    TestFuzz({PartyFuzzSample()}, 0x50, 1500, FeedPartyStream);
}
