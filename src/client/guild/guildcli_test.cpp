// The guild client through its receive entries: guild records and their registry, the alliance,
// territories, members with their updates, invitations, the own guild and what it drops of a
// server's mistakes; each with the UI messages it posts.
#include "client/guild/guildcli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/comm/commcli.h"
#include "client/guild/guildcliint.h"
#include "client/guild/guildmsg.h"
#include "engine/const/constmission.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"

namespace {

// How a payload is written: its number of words, or one of the forms below.
const int GUILD_UI_ENTRY = -1;   // an alliance entry: its guild index and rank
// The forms are negative so that they can't be mistaken for a word count, which is 0 or more.
const int GUILD_UI_MEMBER = -2;  // a member view: its index, name and rank
const int GUILD_UI_UPDATE = -3;  // a member view, then the status before the update
const int GUILD_UI_RECORD = -4;  // {guild, record}: the guild and the record's name
const int GUILD_UI_INVITE = -5;  // an invitation: its slot and kind
const int GUILD_UI_CHAT = -6;    // a chat line: its channel
// Serves twice: SetUp subscribes the listener to each key, and GuildListenProc picks the payload's
// form by it. A message missing here is not recorded, so an expectation of silence covers only
// these ids.
const std::map<uint32_t, int> GUILD_UI_WORDS = {
    {0x1000007E, GUILD_UI_CHAT},
    {0x100000C6, GUILD_UI_ENTRY},
    {0x100000C7, 1},
    {0x100000C8, 0},
    {0x100000CA, 0},
    {0x100000CB, 0},
    {0x100000CC, 0},
    {0x100000CD, 1},
    {0x100000CE, GUILD_UI_RECORD},
    {0x100000CF, GUILD_UI_RECORD},
    {0x100000D0, 1},
    {0x100000D2, 2},
    {0x100000D3, GUILD_UI_INVITE},
    {0x100000D4, 1},
    {0x100000D5, 2},
    {0x100000D6, GUILD_UI_MEMBER},
    {0x100000D7, 1},
    {0x100000D8, GUILD_UI_UPDATE},
    {0x100000D9, 1},
    {0x100000DB, 1},
    {0x100000DC, 1},
    {0x100000DD, 2},
};

// The frame procedure is a free function, so the running fixture lends it its list through this
// pointer. It is null outside a test.
std::vector<std::string>* s_guildHeard = nullptr;

// Each character is cut to a char, which is enough for the ASCII names used here.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

// Turns each guild UI message into one line of text, so that a test can compare content and order
// at once. Message 0x100000CF for guild 5 named Five becomes "CF 5 Five".
uint32_t GuildListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    auto words = GUILD_UI_WORDS.find(hdr->msgId);
    if (words == GUILD_UI_WORDS.end() || !s_guildHeard)
        return FrameDefProc(hdr, data, result);
    char text[16];
    // The mask leaves the low twelve bits: 0x100000CF gives 0xCF, printed as "CF".
    std::snprintf(text, sizeof(text), "%X", unsigned(hdr->msgId & 0xFFF));
    std::string line = text;
    switch (words->second) {
    case GUILD_UI_ENTRY: {
        const GuildCliAllianceEntry* entry = static_cast<const GuildCliAllianceEntry*>(data);
        line += " " + std::to_string(entry->guildIndex) + " r" + std::to_string(entry->allianceRank);
        break;
    }
    case GUILD_UI_MEMBER: {
        const GuildCliMemberView* member = static_cast<const GuildCliMemberView*>(data);
        line += " " + std::to_string(member->index) + " " + Narrow(member->name) + " r" + std::to_string(member->rank);
        break;
    }
    // The payload is a GuildCliUiMemberUpdated: a pointer to the member as it is now, then two
    // words of its former status. The words are read from just behind the pointer, so after[1] is
    // the former online status.
    case GUILD_UI_UPDATE: {
        const GuildCliMemberView* member = *static_cast<const GuildCliMemberView* const*>(data);
        const uint32_t* after = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + sizeof(void*));
        line += " " + Narrow(member->name) + " " + Narrow(member->characterName) + " r" + std::to_string(member->rank) +
                " was " + std::to_string(after[1]);
        break;
    }
    case GUILD_UI_RECORD: {
        const GuildCliUiRecord* record = static_cast<const GuildCliUiRecord*>(data);
        line += " " + std::to_string(record->guild) + " " + Narrow(record->record->name);
        break;
    }
    case GUILD_UI_INVITE: {
        const GuildCliInvite* invite = static_cast<const GuildCliInvite*>(data);
        line += " " + std::to_string(invite->slot) + " k" + std::to_string(invite->kind);
        break;
    }
    case GUILD_UI_CHAT:
        line += " " + std::to_string(static_cast<const CommChatPrint*>(data)->commType);
        break;
    default:
        for (int i = 0; i < words->second; ++i)
            line += " " + std::to_string(static_cast<const uint32_t*>(data)[i]);
    }
    // The payload is valid only during the broadcast, so the text is built and stored before
    // returning.
    s_guildHeard->push_back(line);
    return 0;
}

using GuildGuid = std::vector<uint8_t>;

// Counts up from the seed, so Guid(1) holds 1 to 16 and Guid(2) holds 2 to 17. Different seeds
// differ in all sixteen bytes.
GuildGuid Guid(uint8_t seed) {
    GuildGuid guid(GUILD_GUID_BYTES);
    for (uint32_t i = 0; i < GUILD_GUID_BYTES; ++i)
        guid[i] = uint8_t(seed + i);
    return guid;
}

// A record under construction: words, guids, texts of a fixed number of characters.
class CRecord {
public:
    // The message id is the first word, where Receive looks for it.
    explicit CRecord(uint32_t id) { m_words.push_back(id); }
    CRecord& W(uint32_t value) {
        m_words.push_back(value);
        return *this;
    }
    // Packs four bytes to a word, lowest first, so that a little-endian machine reads the same
    // bytes back. Guid(1) starts with the word 0x04030201.
    CRecord& G(const GuildGuid& guid) {
        for (uint32_t i = 0; i < GUILD_GUID_BYTES; i += 4)
            W(guid[i] | guid[i + 1] << 8 | guid[i + 2] << 16 | uint32_t(guid[i + 3]) << 24);
        return *this;
    }
    // Writes a text field of fixed size, two 16-bit characters to a word. At most chars - 1
    // characters are copied and the rest stay zero, so the field always ends in a terminator:
    // "TAGSIX" in six characters becomes "TAGSI".
    CRecord& S(const std::wstring& text, uint32_t chars) {
        std::vector<uint16_t> units(chars);
        for (size_t i = 0; i < text.size() && i + 1 < chars; ++i)
            units[i] = uint16_t(text[i]);
        // An odd length is filled up with a zero in the upper half of its last word.
        for (uint32_t i = 0; i < chars; i += 2)
            W(units[i] | uint32_t(i + 1 < chars ? units[i + 1] : 0) << 16);
        return *this;
    }
    const std::vector<uint32_t>& Words() const { return m_words; }

private:
    std::vector<uint32_t> m_words;
};

class GuildCliTest : public ::testing::Test {
protected:
    // The guild state is a property of the context, so a fresh context gives each test an empty
    // guild client. It must be current before the frames are made and before a message is
    // received.
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(1, 1000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, GuildListenProc, nullptr, nullptr);
        for (const auto& entry : GUILD_UI_WORDS)
            FrameSubscribe(m_listener, entry.first);
        s_guildHeard = &m_heard;
    }
    // Undoes SetUp in reverse. Recording stops first, so that a message posted while frames are
    // destroyed takes the default path, and the context goes last because the frames are torn down
    // while it is current.
    void TearDown() override {
        s_guildHeard = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Hands a record straight to the dispatch entry with its id, as if already unpacked. This
    // skips the wire format, so a test can send values that a narrow field could not carry.
    static void Receive(const CRecord& record) {
        std::vector<uint32_t> words = record.Words();
        // Pads with zeros, so a test may leave out trailing fields and the handler still reads
        // defined words.
        words.resize(1024);
        const MsgTables* tables = GuildMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                // Handlers return 1 for dropped messages too; the tests tell a drop by the log.
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }
    // Message 287: a guild record of `level`, faction and points, and the flags byte.
    static void Record(uint32_t guild, const GuildGuid& guid, const std::wstring& name, uint32_t level,
                       uint32_t faction = 1, uint32_t points = 0, uint32_t flags = 0, const std::wstring& tag = L"TG") {
        CRecord record(287);
        record.W(guild).G(guid).S(name, GUILD_NAME_CHARS).S(tag, GUILD_TAG_CHARS).W(level);
        // The emblem's seven words are 1 to 7, so the word at index i must read i + 1.
        for (uint32_t word = 1; word <= 7; ++word)
            record.W(word);
        Receive(record.W(faction).W(points).W(flags));
    }
    // Message 288 with the status words 7, 8, 9 and territory 3.
    static void FullRecord(uint32_t guild, const GuildGuid& guid, const std::wstring& name, uint32_t level) {
        CRecord record(288);
        record.W(guild).G(guid).S(name, GUILD_NAME_CHARS).S(L"FT", GUILD_TAG_CHARS).W(level).W(3);
        for (uint32_t word = 1; word <= 7; ++word)
            record.W(word);
        Receive(record.W(1).W(100).W(7).W(8).W(9).W(0));
    }
    // The guid sent here is Guid(200) whatever the guild, and so differs from the guid in the
    // guild's record.
    static void OwnGuild(uint32_t guild, uint32_t rank) { Receive(CRecord(279).W(guild).G(Guid(200)).W(rank)); }
    static void Alliance(uint32_t guild, const GuildGuid& guid, uint32_t rank) {
        Receive(CRecord(277).W(guild).G(guid).W(rank).W(50));
    }
    // The rank is the last word. The 1 before it is the online status, which a later update
    // reports as "was 1".
    static void Member(const std::wstring& name, uint32_t rank, const std::wstring& character = L"") {
        CRecord record(294);
        record.S(name, GUILD_MEMBER_NAME_CHARS)
            .S(character, GUILD_MEMBER_NAME_CHARS)
            .S(L"third", GUILD_MEMBER_NAME_CHARS);
        Receive(record.S(L"", GUILD_TEXT_CHARS).W(0).W(5).W(6).W(1).W(rank));
    }
    // The kind is the last word: 0 alliance, 1 guest, 2 member.
    static void Invite(const GuildGuid& guid, uint32_t kind) {
        CRecord record(290);
        record.G(guid)
            .S(L"Inviting", GUILD_NAME_CHARS)
            .S(L"IN", GUILD_TAG_CHARS)
            .S(L"someone", GUILD_MEMBER_NAME_CHARS);
        Receive(record.W(1).W(2).W(kind));
    }
    // Takes the lines and leaves the list empty, so each call returns only what was posted since
    // the one before. A bare call discards the messages of a test's preparation.
    std::vector<std::string> Heard() {
        std::vector<std::string> heard;
        heard.swap(m_heard);
        return heard;
    }
    // Counts log lines with the warning's ending, which shows that a message was refused and not
    // merely without effect.
    static size_t Dropped(const CTestLogCapture& capture) {
        size_t count = 0;
        for (const std::wstring& line : capture.Lines())
            count += line.find(L"; ignored") != std::wstring::npos;
        return count;
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    std::vector<std::string> m_heard;
};

using Lines = std::vector<std::string>;

TEST_F(GuildCliTest, RecordsAnswerTheirFieldsAndTheirDefaultsWithoutOne) {
    // The record itself carries "TAGSI", because the field keeps room for its terminator; the
    // client then cuts that to four characters.
    Record(5, Guid(1), L"Five", 19, 1, 0, 0, L"TAGSIX");
    EXPECT_EQ(Heard(), Lines{"CF 5 Five"});
    EXPECT_STREQ(GuildCliGuildGetName(5), L"Five");
    EXPECT_STREQ(GuildCliGuildGetTag(5), L"TAGS") << "a tag keeps four characters";
    EXPECT_EQ(GuildCliGuildGetEmblem(5), nullptr) << "level 19";
    // Sending the same guild again with level 20 crosses the limit for the emblem.
    Record(5, Guid(1), L"Five", 20);
    ASSERT_NE(GuildCliGuildGetEmblem(5), nullptr);
    EXPECT_EQ(GuildCliGuildGetEmblem(5)->words[5], 6u);
    EXPECT_EQ(GuildCliGuildGetName(6), nullptr);
    EXPECT_EQ(GuildCliGuildGetTerritory(6), GUILD_TERRITORY_NONE);
    uint32_t faction = 0, points = 1;
    GuildCliGuildGetFaction(6, &faction, &points);
    EXPECT_EQ(faction, GUILD_FACTION_NONE);
    EXPECT_EQ(points, 0u);
    EXPECT_EQ(GuildCliFindGuildByGuid(Guid(1).data())->guildIndex, 5u);
}

TEST_F(GuildCliTest, ARecordForAnotherGuildClearsWhatBelongedToTheOld) {
    FullRecord(5, Guid(1), L"Full", 50);
    EXPECT_EQ(GuildCliGuildGetStatusA(5), 9u);
    EXPECT_EQ(GuildCliGuildGetTerritory(5), 3u);
    // The last argument is the message's own flags byte, whose bits are not numbered like
    // GUILD_FLAG_...: a 1 here is what GuildCliGuildTestFlag4 answers.
    Record(5, Guid(1), L"Same", 50, 1, 0, 1);
    EXPECT_EQ(GuildCliGuildGetStatusA(5), 9u) << "the same guild keeps them";
    EXPECT_EQ(GuildCliGuildGetStatusC(5), 0u) << "every record clears status C";
    EXPECT_EQ(GuildCliGuildTestFlag4(5), 1u);
    // The index stays 5 but the guid changes, so the client must treat it as another guild and
    // take the record out from under its old key.
    Record(5, Guid(2), L"Other", 50);
    EXPECT_EQ(GuildCliGuildGetStatusA(5), 0u);
    EXPECT_EQ(GuildCliGuildGetStatusB(5), 0u);
    EXPECT_EQ(GuildCliGuildGetTerritory(5), GUILD_TERRITORY_NONE);
    EXPECT_EQ(GuildCliGuildTestFlag4(5), 0u);
    // The record is found by its new key only.
    EXPECT_EQ(GuildCliFindGuildByGuid(Guid(1).data()), nullptr);
    ASSERT_NE(GuildCliFindGuildByGuid(Guid(2).data()), nullptr);
    EXPECT_STREQ(GuildCliFindGuildByGuid(Guid(2).data())->name, L"Other");
}

// Repeating a record must neither lose it nor leave the registry in a state where a search fails
// to end. The lookup of Guid(4), which was never sent, has to walk to the end and find nothing.
TEST_F(GuildCliTest, ARecordSentAThousandTimesStaysFindable) {
    for (uint32_t i = 0; i < 1000; ++i) {
        Record(5, Guid(1), L"Again", 1);
        FullRecord(6, Guid(2), L"Full", 1);
    }
    Record(7, Guid(3), L"Last", 1);
    for (uint8_t seed : {1, 2, 3})
        EXPECT_NE(GuildCliFindGuildByGuid(Guid(seed).data()), nullptr) << int(seed);
    EXPECT_EQ(GuildCliFindGuildByGuid(Guid(4).data()), nullptr);
}

TEST_F(GuildCliTest, TheOwnGuildsHallAndTheHallGuild) {
    // Flags 2 in the message marks the guild of the current hall map. Level 39 is one below what
    // the hall's own map needs.
    Record(5, Guid(1), L"Own", 39, 1, 0, 2);
    EXPECT_EQ(GuildCliGetHallGuild(), 5u);
    OwnGuild(5, 4);
    Receive(CRecord(301).W(300));
    EXPECT_EQ(GuildCliGetHallMap(), MISSIONS) << "below level 40";
    // Only the level changes; the map 300 was already stored and now shows.
    Receive(CRecord(293).W(5).W(40));
    EXPECT_EQ(GuildCliGetHallMap(), 300u);
    EXPECT_EQ(GuildCliGetPlayerGuild(), 5u);
    EXPECT_EQ(GuildCliGetPlayerRank(), 4u);
    // Index 0 stands for the own guild, here 5.
    EXPECT_STREQ(GuildCliGuildGetName(0), L"Own");
    Heard();
    // The level is told for any guild, the status words for the own guild only.
    Record(6, Guid(2), L"Other", 1);
    Heard();
    // Each message goes first to guild 6 with 11, then to the own guild with 12. Only 293, the
    // level, is heard for both, which gives five lines from eight messages.
    for (uint32_t id : {285u, 292u, 293u, 303u}) {
        Receive(CRecord(id).W(6).W(11));
        Receive(CRecord(id).W(5).W(12));
    }
    EXPECT_EQ(Heard(), (Lines{"D0 12", "DB 12", "D5 6 11", "D5 5 12", "DC 12"}));
}

TEST_F(GuildCliTest, ReleasingTheGuildsKeepsTheAllianceEntriesWithoutTheirRecords) {
    Record(5, Guid(1), L"Own", 1);
    Record(6, Guid(2), L"Ally", 1);
    OwnGuild(5, 5);
    Alliance(6, Guid(2), 1);
    // The own guild's index is cleared with the records, but its alliance entry stays allocated
    // with index 0.
    GuildCliReleaseGuilds();
    EXPECT_EQ(GuildCliGetPlayerGuild(), 0u);
    EXPECT_EQ(GuildCliGuildGetName(6), nullptr);
    EXPECT_EQ(GuildCliFindGuildByGuid(Guid(2).data()), nullptr);
    ASSERT_NE(IGuildCliGetContext()->ownEntry, nullptr);
    EXPECT_EQ(IGuildCliGetContext()->ownEntry->guildIndex, 0u);
    // This pointer is kept across the next record on purpose: the entry must be updated in place,
    // not replaced.
    const GuildCliAllianceEntry* first = GuildCliAllianceNext(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->guildIndex, 0u);
    // A record arriving again takes its entry back.
    Record(9, Guid(2), L"Ally", 1);
    EXPECT_EQ(first->guildIndex, 9u);
    EXPECT_EQ(GuildCliGuildIsAllianceMember(9), 1u);
}

TEST_F(GuildCliTest, TheAllianceLeaderAndItsFaction) {
    Record(5, Guid(1), L"Own", 1, 2, 100);
    Record(6, Guid(2), L"Lead", 1, 3, 10);
    Record(7, Guid(3), L"Low", 1, 3, 20);
    Record(8, Guid(4), L"Other", 1, 2, 40);
    Record(9, Guid(5), L"Counted", 1, 3, 80);
    OwnGuild(5, 5);
    uint32_t faction = 0, points = 0;
    // Without any alliance entries the answer is the own guild's: faction 2 with 100 points.
    GuildCliGetAllianceFaction(&faction, &points);
    EXPECT_EQ(faction, 2u);
    EXPECT_EQ(points, 100u);
    EXPECT_EQ(GuildCliGetAllianceLeader(), 5u);
    EXPECT_EQ(GuildCliIsAllianceLeader(), 1u);
    Heard();
    // One guild for each case: 7 has the leader's faction but rank 1, 8 has rank 2 but another
    // faction, and 9 has both.
    Alliance(7, Guid(3), 1);
    Alliance(8, Guid(4), 2);
    Alliance(9, Guid(5), 2);
    Alliance(6, Guid(2), 3);
    // The arrival of a leader of rank 3 hides the own entry, so "C7 5" comes before "C6 6 r3".
    EXPECT_EQ(Heard(), (Lines{"C6 7 r1", "C6 8 r2", "C6 9 r2", "C7 5", "C6 6 r3"}));
    EXPECT_EQ(GuildCliGetAllianceLeader(), 6u);
    EXPECT_EQ(GuildCliIsAllianceLeader(), 0u);
    GuildCliGetAllianceFaction(&faction, &points);
    EXPECT_EQ(faction, 3u);
    // Guild 6 gives 10 and guild 9 gives 80. The 20 of guild 7 and the 40 of guild 8 don't count.
    EXPECT_EQ(points, 90u) << "the leader and rank 2 of its faction; not rank 1, not another faction";
    Receive(CRecord(278).G(Guid(2)));
    EXPECT_EQ(Heard(), (Lines{"C7 6", "C6 5 r3"})) << "the own entry shows again";
    EXPECT_EQ(GuildCliGetAllianceLeader(), 5u);
    // The own guild leaving its alliance empties the list but keeps the own entry.
    Receive(CRecord(278).G(Guid(1)));
    EXPECT_EQ(Heard(), (Lines{"C8", "C6 5 r3"}));
    EXPECT_EQ(GuildCliAllianceNext(nullptr)->guildIndex, 5u);
    EXPECT_EQ(GuildCliAllianceNext(GuildCliAllianceNext(nullptr)), nullptr);
    CTestLogCapture capture;
    // Guild 99 has no record, which is logged with its index and rank.
    Alliance(99, Guid(9), 1);
    EXPECT_TRUE(capture.Has(L"Guild: 99 Rank: 1"));
}

TEST_F(GuildCliTest, TerritoryBatchesAreSortedAndAnEmptyBatchKeepsThePrevious) {
    // The keys are sent out of order, so finding them depends on the sort at the end of the batch.
    // Only key 10 is on side 1.
    for (uint32_t key : {30u, 10u, 20u}) {
        CRecord record(281);
        record.W(key).W(1).W(key == 10 ? 1 : 0).W(2).S(L"Holder", GUILD_NAME_CHARS).S(L"HOLDER", GUILD_TAG_CHARS);
        for (uint32_t word = 1; word <= 7; ++word)
            record.W(word);
        Receive(record);
    }
    // Message 281 adds one territory and 282 closes the batch, which is the only moment the
    // windows are told.
    Receive(CRecord(282).W(4).W(5));
    EXPECT_EQ(Heard(), Lines{"CB"});
    ASSERT_NE(GuildCliTerritoryFind(20), nullptr);
    EXPECT_STREQ(GuildCliTerritoryFind(20)->tag, L"HOLD");
    EXPECT_EQ(GuildCliTerritoryFind(15), nullptr);
    EXPECT_EQ(GuildCliTerritoryGetByte(), 5u);
    EXPECT_EQ(IGuildCliGetContext()->sideCounts[1], 1u);
    // No territory came since the last 282, so the three stay.
    Receive(CRecord(282).W(4).W(6));
    EXPECT_NE(GuildCliTerritoryFind(30), nullptr);
    CTestLogCapture capture;
    Receive(CRecord(281).W(40).W(1).W(2));  // no side 2
    EXPECT_EQ(Dropped(capture), 1u);
    EXPECT_NE(GuildCliTerritoryFind(30), nullptr);
}

TEST_F(GuildCliTest, FreedMemberIndexesAreReusedLastFreedFirst) {
    for (const wchar_t* name : {L"m1", L"m2", L"m3", L"m4", L"m5"})
        Member(name, 1);
    // Index 3 is freed first and 5 second, so the next member takes 5 and the one after it takes
    // 3.
    Receive(CRecord(295).S(L"m3", GUILD_MEMBER_NAME_CHARS));
    Receive(CRecord(295).S(L"m5", GUILD_MEMBER_NAME_CHARS));
    Heard();
    Member(L"a", 3);
    Member(L"b", 4);
    EXPECT_EQ(Heard(), (Lines{"D6 5 a r3", "D6 3 b r4"}));
    EXPECT_EQ(GuildCliCountRanks3To5(), 2u);
    EXPECT_STREQ(GuildCliGetMember(5)->characterName, L"a") << "without a character name, the name";
    // The same name again replaces the member.
    Member(L"a", 1, L"Alt");
    EXPECT_EQ(Heard(), (Lines{"D7 5", "D6 5 a r1"}));
    EXPECT_STREQ(GuildCliGetMember(5)->characterName, L"Alt");
    EXPECT_EQ(GuildCliCountRanks3To5(), 1u);
}

TEST_F(GuildCliTest, MemberUpdatesCollectTheirPartsUntilTheirMemberIsNamed) {
    Member(L"m", 1);
    Heard();
    uint32_t statusTime = GuildCliGetMember(1)->statusTime;
    // Messages 296 and 300 each hold one part of an update, and 297 names the member it is for.
    // The second name overwrites the first before anything is applied.
    Receive(CRecord(296).S(L"First", GUILD_MEMBER_NAME_CHARS));
    Receive(CRecord(296).S(L"Second", GUILD_MEMBER_NAME_CHARS));
    Receive(CRecord(300).W(3));
    Receive(CRecord(297).S(L"nobody", GUILD_MEMBER_NAME_CHARS));  // keeps the parts
    Receive(CRecord(297).S(L"m", GUILD_MEMBER_NAME_CHARS));
    EXPECT_EQ(Heard(), (Lines{"D8 m Second r3 was 1"}));
    EXPECT_EQ(GuildCliGetMember(1)->statusTime, statusTime) << "a rank alone leaves the status time";
    EXPECT_EQ(GuildCliCountRanks3To5(), 1u);
    CTestLogCapture capture;
    // The parts were used up by the update above, so naming the member again has nothing to apply
    // and is refused.
    Receive(CRecord(297).S(L"m", GUILD_MEMBER_NAME_CHARS));  // no parts
    // Ranks end at GUILD_RANKS - 1, so this value is the first one out of range, for an update and
    // for a new member alike.
    Receive(CRecord(300).W(GUILD_RANKS));
    Member(L"x", GUILD_RANKS);
    EXPECT_EQ(Dropped(capture), 3u);
    EXPECT_EQ(Heard(), Lines{});
}

TEST_F(GuildCliTest, InvitationsByKindAndTheOwnGuildDroppingMemberInvitations) {
    Record(5, Guid(1), L"Own", 1);
    Invite(Guid(10), 2);
    Invite(Guid(11), 1);
    Invite(Guid(12), 2);
    EXPECT_EQ(Heard(), (Lines{"CF 5 Own", "D3 1 k2", "D3 2 k1", "D3 3 k2"}));
    // An invitation is withdrawn only when guid and kind both match; this one is of kind 1 and
    // stays.
    Receive(CRecord(291).G(Guid(11)).W(2));  // another kind
    EXPECT_EQ(GuildCliGetInviteCount(1), 1u);
    // Joining a guild removes the invitations of kind 2, in slots 1 and 3. The guest invitation
    // keeps its slot 2, as the later "D4 2" shows.
    OwnGuild(5, 3);
    EXPECT_EQ(GuildCliGetInviteCount(2), 0u);
    EXPECT_EQ(GuildCliGetInvite(1), nullptr);
    Lines heard = Heard();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "D4 1"), 0) << "dropped silently";
    Receive(CRecord(291).G(Guid(11)).W(1));
    EXPECT_EQ(Heard(), Lines{"D4 2"});
    CTestLogCapture capture;
    // Kinds run from 0 to 2, so 3 is refused and takes no slot.
    Invite(Guid(13), 3);
    EXPECT_EQ(Dropped(capture), 1u);
    uint32_t cursor = 0;
    EXPECT_EQ(GuildCliNextInvite(&cursor), nullptr);
}

TEST_F(GuildCliTest, ClearingTheOwnGuildKeepsInvitationsAndClearingAllDoesNot) {
    Record(5, Guid(1), L"Own", 1);
    OwnGuild(5, 5);
    Invite(Guid(10), 1);
    Member(L"m", 1);
    Receive(CRecord(306).W(5));
    // A smaller value does not replace the 5 already there.
    Receive(CRecord(306).W(3));
    EXPECT_EQ(GuildCliGetTravelValue(), 5u);
    Heard();
    // Message 280 clears the own guild with its members but leaves invitations, the travel value
    // and the guild records.
    Receive(CRecord(280));
    EXPECT_EQ(Heard(), (Lines{"C8", "CA"}));
    EXPECT_EQ(GuildCliGetPlayerGuild(), 0u);
    EXPECT_EQ(GuildCliGetMember(1), nullptr);
    EXPECT_EQ(GuildCliGetInviteCount(1), 1u);
    EXPECT_EQ(GuildCliGetTravelValue(), 5u);
    EXPECT_STREQ(GuildCliGuildGetName(5), L"Own") << "records stay";
    // Message 304 clears everything, including what 280 left.
    Receive(CRecord(304));
    EXPECT_EQ(GuildCliGetInviteCount(1), 0u);
    EXPECT_EQ(GuildCliGetTravelValue(), 0u);
    Receive(CRecord(306).W(4));
    // Zero is the exception among the lower values: it resets the 4.
    Receive(CRecord(306).W(0));
    EXPECT_EQ(GuildCliGetTravelValue(), 0u);
}

TEST_F(GuildCliTest, NamesTheWindowsCannotCarryDropTheirMessages) {
    Member(L"m", 3);
    Heard();
    CTestLogCapture capture;
    const std::wstring tab = L"a\tb";
    CRecord badName(294);
    badName.S(tab, GUILD_MEMBER_NAME_CHARS).S(L"", GUILD_MEMBER_NAME_CHARS).S(L"", GUILD_MEMBER_NAME_CHARS);
    // The other fields are valid, so the tab in the name is the only reason for refusing the
    // message. The same holds for the invitation and the guild record below.
    Receive(badName.S(L"", GUILD_TEXT_CHARS).W(0).W(5).W(6).W(1).W(3));
    Receive(CRecord(296).S(tab, GUILD_MEMBER_NAME_CHARS));
    CRecord invite(290);
    invite.G(Guid(10)).S(L"Inviting", GUILD_NAME_CHARS).S(L"IN", GUILD_TAG_CHARS).S(tab, GUILD_MEMBER_NAME_CHARS);
    Receive(invite.W(1).W(2).W(2));
    Record(6, Guid(6), tab, 1);
    EXPECT_EQ(Dropped(capture), 4u);
    EXPECT_EQ(Heard(), Lines{});
    uint32_t cursor = 0;
    EXPECT_EQ(GuildCliNextInvite(&cursor), nullptr);
    EXPECT_EQ(GuildCliGuildGetName(6), nullptr);
}

TEST_F(GuildCliTest, TheMessageOfTheDayGoesToTheChatUnlessEmpty) {
    Receive(CRecord(302).S(L"Hello", GUILD_MOTD_CHARS).S(L"Author", GUILD_MEMBER_NAME_CHARS));
    // The message itself is posted as a chat line on channel 10.
    EXPECT_EQ(Heard(), Lines{"7E 10"});
    EXPECT_STREQ(GuildCliGetMotdAuthor(), L"Author");
    Receive(CRecord(302).S(L"", GUILD_MOTD_CHARS).S(L"Author", GUILD_MEMBER_NAME_CHARS));
    EXPECT_EQ(Heard(), Lines{});
    EXPECT_STREQ(GuildCliGetMotdAuthor(), L"") << "an empty message has an empty author";
    // A control character cannot be the literal of the chat line's coded text.
    CTestLogCapture capture;
    // The first message has the control character in its text, the second in its author; either
    // one drops the whole message.
    Receive(CRecord(302).S(L"Bad\x01", GUILD_MOTD_CHARS).S(L"Author", GUILD_MEMBER_NAME_CHARS));
    Receive(CRecord(302).S(L"Fine", GUILD_MOTD_CHARS).S(L"\x09", GUILD_MEMBER_NAME_CHARS));
    EXPECT_EQ(Dropped(capture), 2u);
    EXPECT_EQ(Heard(), Lines{});
}

TEST_F(GuildCliTest, MessagesForUnknownGuildsAreLoggedAndDropped) {
    Record(5, Guid(1), L"Known", 1);
    Heard();
    CTestLogCapture capture;
    OwnGuild(9, 1);
    // The guild is known and only the rank is out of range, yet neither is stored: both still read
    // 0 at the end.
    OwnGuild(5, GUILD_RANKS);
    for (uint32_t id : {285u, 289u, 292u, 293u, 303u})
        Receive(CRecord(id).W(9).W(1).W(1));
    Receive(CRecord(284).W(GUILD_RANKS));
    // Two from message 279, five from the loop and one from 284.
    EXPECT_EQ(Dropped(capture), 8u);
    EXPECT_EQ(GuildCliGetPlayerGuild(), 0u);
    EXPECT_EQ(GuildCliGetPlayerRank(), 0u);
    EXPECT_EQ(Heard(), Lines{});
}

// Factions beyond the four and none never reach the faction tables: a record takes none and keeps
// the rest, a faction message is dropped.
TEST_F(GuildCliTest, FactionsBeyondNoneAreLoggedAndNeverStored) {
    CTestLogCapture capture;
    // The cases run in order on one guild, so the refused ones expect the 3 and 45 left by the
    // second. GUILD_FACTION_NONE itself is accepted.
    struct {
        CRecord message;
        uint32_t faction, points;
    } const cases[] = {
        {CRecord(289).W(5).W(GUILD_FACTION_NONE).W(40), GUILD_FACTION_NONE, 40},
        {CRecord(289).W(5).W(3).W(45), 3, 45},
        {CRecord(289).W(5).W(GUILD_FACTION_NONE + 1).W(60), 3, 45},
        {CRecord(289).W(5).W(255).W(60), 3, 45},
    };
    // Faction 200 is stored as none, while the name and the 30 points of the same record are kept.
    Record(5, Guid(1), L"Five", 20, 200, 30);
    uint32_t faction = 0, points = 0;
    GuildCliGuildGetFaction(5, &faction, &points);
    EXPECT_EQ(faction, GUILD_FACTION_NONE);
    EXPECT_EQ(points, 30u);
    EXPECT_STREQ(GuildCliGuildGetName(5), L"Five");
    for (const auto& c : cases) {
        Receive(c.message);
        GuildCliGuildGetFaction(5, &faction, &points);
        EXPECT_EQ(faction, c.faction);
        EXPECT_EQ(points, c.points);
    }
    // The record's faction 200, then the messages with 5 and 255.
    EXPECT_EQ(Dropped(capture), 3u);
}

TEST_F(GuildCliTest, RequestsRefusedHereAnswerTheirTransactionAtOnce) {
    Record(5, Guid(1), L"Own", 1);
    OwnGuild(5, 4);
    Heard();
    GuildCliInviteAlliance(L"Ally", 1);
    GuildCliRequest183(6, 2);
    // There are no invitations, so any slot answers with result 17.
    GuildCliAcceptInvite(1, 3);
    GuildCliDeclineInvite(0, 4);
    GuildCliLeaveAlliance(5);  // the own guild leads: silently nothing
    // This request passes the checks here, so no result is heard until the server sends one.
    GuildCliInviteGuest(L"Guest", 6);
    EXPECT_EQ(Heard(), (Lines{"DD 1 25", "DD 2 25", "DD 3 17", "DD 4 17"}));
    // The server's result names the transaction first and the code second, and is passed on in
    // that order.
    Receive(CRecord(305).W(7).W(3));
    EXPECT_EQ(Heard(), Lines{"DD 7 3"});
}

}  // namespace
