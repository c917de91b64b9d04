// The character client's record: account name data, monster classes and players through the
// receive entries of their messages, the checks at those entries, and the reset.
#include "client/char/cli/chcliapi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/agent/agenttimer.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/mission/missioncli.h"
#include "engine/net/msg/msg_test.h"
#include "testkit/death.h"
#include "testkit/guard.h"
#include "testkit/logcapture.h"

namespace {

// Each test runs in a property context of its own, made current before the body and destroyed
// after it. Tests that check for absent data, such as the account before message 48, count on
// starting without another test's state.
class CharCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        // Buffs take their start from the context's clock, as in the event context that pumps messages.
        TimeSetContextTime(1, 1000);
    }
    void TearDown() override {
        // The context stops being the current one before it is destroyed, so the current pointer
        // is not left naming a dead context.
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

// A message record, field slot by field slot.
class CRecord {
public:
    // The id is the first word of the record, which is where Receive reads it back to pick the
    // entry.
    explicit CRecord(uint32_t id) { Word(id); }
    CRecord& Word(uint32_t value) {
        m_bytes.append(reinterpret_cast<const char*>(&value), 4);
        return *this;
    }
    // The field has a fixed width of `chars` 16-bit units, whatever the size of wchar_t: short
    // text is padded with zeros and long text is cut. "Imp" in 8 units is three letters and five
    // zeros, 16 bytes. Text that fills the field gets no terminator.
    CRecord& Text(const std::wstring& text, size_t chars) {
        for (size_t i = 0; i < chars; ++i) {
            uint16_t unit = i < text.size() ? uint16_t(text[i]) : 0;
            m_bytes.append(reinterpret_cast<const char*>(&unit), 2);
        }
        return *this;
    }
    // The entry gets this pointer without a length, so a record must carry every field its entry
    // reads. Appending to the record may move the bytes and make the pointer stale.
    const void* Data() const { return m_bytes.data(); }

private:
    std::string m_bytes;
};

// Hands `record` to the receive entry of its id, as the message connection does.
void Receive(const CRecord& record) {
    uint32_t id;
    std::memcpy(&id, record.Data(), 4);
    const MsgTables* tables = CharMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == id) {
            // An entry returns 1 for a message it ignores as well. A refusal therefore passes
            // here, and the tests see it through the log or the unchanged state.
            EXPECT_EQ(tables->recvDefs[i].dispatch(record.Data(), nullptr), 1) << id;
            return;
        }
    }
    ADD_FAILURE() << "no receive entry " << id;
}

// Builds message 88: player id, agent, appearance word, three further words, then a name of 32
// units. The values 6 and 0x40 are fixed here because the class information test looks for them
// again.
CRecord Player(uint32_t player, uint32_t agent, uint32_t appearance, const wchar_t* name) {
    CRecord record(88);
    record.Word(player).Word(agent).Word(appearance).Word(6).Word(0x40).Word(0);
    record.Text(name, 32);
    return record;
}

// Null stands for an account that has not been described yet, so the tests use the result both as
// data and as a presence check.
const CharCliAcctNameData* AcctNameData() {
    return CharCliGetAccountInfo();
}

// Matches a part of a line, so the end of a message may be left out. It searches everything
// captured so far: a warning from an earlier step of the same test also counts, unless the text
// searched for tells them apart.
bool Warned(const CTestLogCapture& log, const wchar_t* what) {
    for (const std::wstring& line : log.Lines()) {
        if (line.find(what) != std::wstring::npos)
            return true;
    }
    return false;
}

}  // namespace

TEST_F(CharCliTest, AccountWordsAndNameChangeApart) {
    Receive(CRecord(48).Text(L"Kest", 32).Word(1).Word(2).Word(3).Word(4).Word(5).Word(6));
    Receive(CRecord(50).Word(11).Word(12).Word(13).Word(14).Word(15).Word(16));
    EXPECT_EQ(std::wstring(AcctNameData()->name), L"Kest");
    EXPECT_EQ(AcctNameData()->words[5], 16u);
    // Message 48 brings the name and the six words together, while 50 replaces the words and 49
    // the name. After this rename words[0] must still be the 11 that message 50 set.
    Receive(CRecord(49).Text(L"Ravel", 32));
    EXPECT_EQ(std::wstring(AcctNameData()->name), L"Ravel");
    EXPECT_EQ(AcctNameData()->words[0], 11u);
}

TEST_F(CharCliTest, AccountDataTwiceOrChangedBeforeItExistsIsIgnoredWithAWarning) {
    CTestLogCapture log;
    Receive(CRecord(49).Text(L"Early", 32));
    Receive(CRecord(50).Word(1).Word(2).Word(3).Word(4).Word(5).Word(6));
    EXPECT_FALSE(AcctNameData());
    EXPECT_TRUE(Warned(log, L"Game message 49"));
    EXPECT_TRUE(Warned(log, L"Game message 50"));
    Receive(CRecord(48).Text(L"First", 32).Word(1).Word(2).Word(3).Word(4).Word(5).Word(6));
    // The first description stands: a second message 48 is refused whole, so the name stays
    // "First".
    Receive(CRecord(48).Text(L"Second", 32).Word(1).Word(2).Word(3).Word(4).Word(5).Word(6));
    EXPECT_EQ(std::wstring(AcctNameData()->name), L"First");
    EXPECT_TRUE(Warned(log, L"Game message 48"));
}

TEST_F(CharCliTest, APlayerRecordTakesItsClassInformationFromTheAppearanceBits) {
    // Profession 7 in bits 20-23.
    Receive(Player(21, 0, 0x00700000, L"Kest Ravel"));
    // A player's class id is its player id added to the player base. The lookup by player id
    // further down must give the same address, not merely equal contents.
    const CharCliClassInfo* info = CharCliClassGetInfo(CHAR_CLASS_PLAYER_BASE + 21);
    EXPECT_EQ(info->word[3], 0x00700000u);
    EXPECT_EQ(info->word[4], 0x48u);  // the class flags and the player message's bit
    EXPECT_EQ(info->word[5], 7u);
    EXPECT_EQ(info->word[6], 6u);
    EXPECT_EQ(CharCliPlayerGetAgent(21), 0u);
    EXPECT_EQ(std::wstring(CharCliPlayerGetPlainName(21)), L"Kest Ravel");
    EXPECT_EQ(CharCliPlayerGetInfo(21), info);
    // A player the server has not described reads as zeros.
    const CharCliClassInfo* unknown = CharCliPlayerGetInfo(40);
    for (uint32_t word : unknown->word)
        EXPECT_EQ(word, 0u);
    // Looking up an undescribed player gives a record of zeros instead of null, and both ways of
    // looking it up give the same one.
    EXPECT_EQ(CharCliClassFindInfo(CHAR_CLASS_PLAYER_BASE + 40), unknown);
}

// The interface's forms of the appearance word and the experience curve, at the curve's seams and
// the 32-bit edge a server's experience may reach.
TEST_F(CharCliTest, AppearanceWordsAndExperienceStepsAsTheInterfaceReadsThem) {
    // The values are masked to the width of their field. Field 3 is four bits at bit 20, so 15
    // becomes 0x00F00000, while 16 loses its only set bit and gives 0 instead of spilling into bit
    // 24.
    EXPECT_EQ(CharCliAppearancePack(3, 15), 0x00F00000u);
    EXPECT_EQ(CharCliAppearancePack(3, 16), 0u);
    // All ones going in show the mask of a field: 0x1E is four bits starting at bit 1, and the 3
    // unpacked on the next line is a field two bits wide.
    EXPECT_EQ(CharCliAppearancePack(5, 0xFFFFFFFF), 0x1Eu);
    EXPECT_EQ(CharCliAppearanceUnpack(4, 0xFFFFFFFF), 3u);
    EXPECT_EQ(CharCliAppearanceUnpack(2, 0x3F000000), 63u);
    // The low end belongs to the level and the high end opens the next one, so 1999 is still in 0
    // to 2000 and 2000 starts the step to 4600. From 182600 on the steps are 15000 wide: 182600 +
    // 286318 * 15000 = 4294952600, and one step more would pass 32 bits, so the last high end is
    // held at 0xFFFFFFFF.
    const struct {
        uint32_t experience, low, high;
    } cases[] = {{0, 0, 2000},
                 {1999, 0, 2000},
                 {2000, 2000, 4600},
                 {182599, 168000, 182600},
                 {182600, 182600, 197600},
                 {0xFFFFFFFF, 4294952600u, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        // Both start at 1, a value no case expects, so an output left unwritten is noticed even
        // where the answer is 0.
        uint32_t low = 1, high = 1;
        CharCliExperienceToLevel(c.experience, &low, &high);
        EXPECT_EQ(low, c.low) << c.experience;
        EXPECT_EQ(high, c.high) << c.experience;
    }
}

TEST_F(CharCliTest, AProfessionBeyondTheProfessionsIsKeptAsZero) {
    CTestLogCapture log;
    // Bits 20-23 of 0x00C00000 hold 12. Only the profession is replaced by 0; the rest of the
    // record is taken, as the agent 5 below shows.
    Receive(Player(21, 5, 0x00C00000, L"Kest"));
    EXPECT_EQ(CharCliClassGetInfo(CHAR_CLASS_PLAYER_BASE + 21)->word[5], 0u);
    EXPECT_EQ(CharCliPlayerGetAgent(21), 5u);
    EXPECT_TRUE(Warned(log, L"Game message 88: profession 12"));
}

TEST_F(CharCliTest, PlayerIdsWithBaseBitsAgentsOutOfRangeAndControlCharactersAreIgnored) {
    CTestLogCapture log;
    // The id has a bit set above the player number; the warning prints it in decimal, 268435457.
    Receive(Player(0x10000001, 5, 0, L"Kest"));
    Receive(Player(21, 0x10000, 0, L"Kest"));
    // The escape ends after 01 because "s" is not a hexadecimal digit, so the name holds the
    // control character 1 between "Ke" and "st".
    Receive(Player(22, 5, 0, L"Ke\x01st"));
    Receive(CRecord(87).Word(0x30000000).Text(L"Kest", 32));
    Receive(CRecord(89).Word(0xF0000000));
    Receive(CRecord(61).Word(0));
    // A refused record leaves nothing behind: one bad agent or name character is enough for the
    // player to get no name at all.
    EXPECT_EQ(std::wstring(CharCliPlayerGetPlainName(21)), L"");
    EXPECT_EQ(std::wstring(CharCliPlayerGetPlainName(22)), L"");
    EXPECT_TRUE(Warned(log, L"Game message 88: player id 268435457"));
    EXPECT_TRUE(Warned(log, L"Game message 88: agent 65536"));
    EXPECT_TRUE(Warned(log, L"Game message 88: name character 1"));
    EXPECT_TRUE(Warned(log, L"Game message 87: player id"));
    EXPECT_TRUE(Warned(log, L"Game message 89: player id"));
    EXPECT_TRUE(Warned(log, L"Game message 61: agent 0"));
}

TEST_F(CharCliTest, ARemovedPlayerKeepsItsNames) {
    Receive(Player(21, 5, 0, L"Kest"));
    // Removal clears the agent but not the names, so text that still mentions the player can be
    // shown after it has left.
    Receive(CRecord(89).Word(21));
    EXPECT_EQ(CharCliPlayerGetAgent(21), 0u);
    EXPECT_EQ(std::wstring(CharCliPlayerGetPlainName(21)), L"Kest");
    // A player never seen is an empty record.
    Receive(CRecord(89).Word(4000));
    EXPECT_EQ(std::wstring(CharCliPlayerGetPlainName(4000)), L"");
}

TEST_F(CharCliTest, MonsterClassesTakeTheirWordsAndComposites) {
    CRecord monster(85);
    monster.Word(3).Word(10).Word(11).Word(12).Word(13).Word(14).Word(15).Word(16).Text(L"Imp", 8);
    Receive(monster);
    // Message 86 carries the class, a count and eight slots. The count of 3 takes 7, 8 and 9; the
    // zeros fill the rest of the fixed-width field and must not be stored.
    Receive(CRecord(86).Word(3).Word(3).Word(7).Word(8).Word(9).Word(0).Word(0).Word(0).Word(0).Word(0));
    const CharCliClassInfo* info = CharCliClassGetInfo(CHAR_CLASS_MONSTER_BASE + 3);
    // The seventh value of message 85, 16, goes to word 7. Word 6 stays 0, as the message has no
    // value for it.
    const uint32_t expected[8] = {10, 11, 12, 13, 14, 15, 0, 16};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(info->word[i], expected[i]) << i;
    EXPECT_EQ(ICharCliGetContext()->monsterArray[3].composite.Count(), 3u);
    // Class 0x10000 is past the table's end.
    CTestLogCapture log;
    CRecord far(85);
    far.Word(0x10000).Word(1).Word(1).Word(1).Word(1).Word(1).Word(1).Word(1).Text(L"X", 8);
    Receive(far);
    EXPECT_TRUE(Warned(log, L"Game message 85: monster class 65536"));
    // Class 3 made the table four entries long, and the refused class 65536 must not have grown
    // it.
    EXPECT_EQ(ICharCliGetContext()->monsterArray.Count(), 4u);
}

TEST_F(CharCliTest, TheControlledAgentIsThatOfTheLocalPlayersRecord) {
    EXPECT_EQ(CharCliAgentGetControlled(), 0u);
    Receive(Player(21, 5, 0, L"Kest"));
    // The controlled agent is looked up through two sources: the mission client names the local
    // player, 21, and that player's record names agent 5. Until both are known the answer is 0.
    MissionCliSetMapInfo(21, 300, MISSION_MAP_OUTPOST, 1, 0, 0);
    EXPECT_EQ(CharCliAgentGetControlled(), 5u);
}

TEST_F(CharCliTest, TheResetForgetsPlayersMonstersAndTheAccount) {
    Receive(CRecord(48).Text(L"Kest", 32).Word(1).Word(2).Word(3).Word(4).Word(5).Word(6));
    Receive(Player(21, 5, 0, L"Kest"));
    // The flag is set first so that the zero expected after the reset shows a change.
    Receive(CRecord(90).Word(CHAR_CLIENT_FLAG_SYNTH));
    CharCliContextReset();
    EXPECT_FALSE(AcctNameData());
    EXPECT_EQ(ICharCliGetContext()->clientFlags, 0u);
    EXPECT_EQ(ICharCliGetContext()->monsterArray.Count(), 0u);
    EXPECT_EQ(std::wstring(CharCliPlayerGetPlainName(21)), L"");
    // A class id whose base bits match no known kind is an error of the caller and asserts, unlike
    // an unknown player id, which reads as zeros.
    EXPECT_ASSERTION(CharCliClassGetInfo(0x40000000), "No valid case for switch variable 'baseClass'");
}

// --- Agent values ---

namespace {

// Message 161 and its like carry floats in 32-bit words. Copying the bytes keeps the exact
// pattern, NaN included, where a conversion would turn 0.25 into 0.
uint32_t Bits(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits;
}

// The agent must already have pools, which a value for it or for a higher agent gives it. The
// reference points into the array, so it should not be held across a message that may grow it.
const CharPool& Pool(uint32_t agent, uint32_t pool) {
    return ICharCliGetContext()->agentPools[agent].pool[pool];
}

}  // namespace

TEST_F(CharCliTest, PoolValuesSetTheirMaximumFractionAndFullness) {
    // In message 158 type 42 sets the maximum of pool 2. A new pool is full, so its distance below
    // the maximum is 0 and the value rises to 200 with it.
    Receive(CRecord(158).Word(42).Word(5).Word(200));
    EXPECT_EQ(Pool(5, 2).max, 200.0f);
    EXPECT_EQ(Pool(5, 2).value, 200.0f);  // the value keeps its distance below the maximum
    // Fractions and rates arrive relative to the maximum: 0.25 of 200 is a value of 50, and the
    // -0.5 below is a rate of -100. Type 32 then fills the pool and stops its rate.
    Receive(CRecord(161).Word(34).Word(5).Word(Bits(0.25f)));
    EXPECT_EQ(Pool(5, 2).value, 50.0f);
    Receive(CRecord(161).Word(44).Word(5).Word(Bits(-0.5f)));
    EXPECT_EQ(Pool(5, 2).rate, -100.0f);
    Receive(CRecord(158).Word(32).Word(5).Word(0));
    EXPECT_EQ(Pool(5, 2).value, 200.0f);
    EXPECT_EQ(Pool(5, 2).rate, 0.0f);
    // Agents below the one named got full pools.
    EXPECT_EQ(Pool(4, 0).value, 1.0f);
}

TEST_F(CharCliTest, EquipmentValuesFillTheSlotTheSourceFieldNames) {
    // For types 14 and 15 of message 159 the word after the agent is an equipment slot and not a
    // source agent. The value goes to the item for 14 and to its parameter for 15.
    Receive(CRecord(159).Word(14).Word(5).Word(2).Word(77));
    Receive(CRecord(159).Word(15).Word(5).Word(4).Word(88));
    Receive(CRecord(158).Word(0).Word(5).Word(0x1234));
    EXPECT_EQ(CharCliAgentGetEquipment(5, 2), 77u);
    EXPECT_EQ(CharCliAgentGetEquipmentParam(5, 4), 88u);
    EXPECT_EQ(CharCliAgentGetAppearance(5), 0x1234u);
    CTestLogCapture log;
    Receive(CRecord(159).Word(14).Word(5).Word(5).Word(1));
    EXPECT_TRUE(Warned(log, L"Game message 159: equipment slot 5"));
    // Other types may name any source agent.
    Receive(CRecord(159).Word(9).Word(5).Word(300).Word(1));
    // The slot number is part of the text searched for, since the capture still holds the warning
    // about slot 5.
    EXPECT_FALSE(Warned(log, L"Game message 159: equipment slot 300"));
}

TEST_F(CharCliTest, StagedArgumentsAreClearedByTheValueThatUsesThem) {
    Receive(CRecord(158).Word(23).Word(5).Word(7));
    Receive(CRecord(158).Word(27).Word(5).Word(9));
    EXPECT_EQ(ICharCliGetContext()->agentValueArgs[0], 7u);
    EXPECT_EQ(ICharCliGetContext()->agentValueArgs[4], 9u);
    // Types 23 and 27 only stage arguments. Type 22 uses them and clears the whole set, so nothing
    // left over is taken by a later value.
    Receive(CRecord(158).Word(22).Word(5).Word(1));
    for (uint32_t arg : ICharCliGetContext()->agentValueArgs)
        EXPECT_EQ(arg, 0u);
    // A float type 16 takes the type-10 value once.
    Receive(CRecord(158).Word(10).Word(5).Word(3));
    EXPECT_EQ(ICharCliGetContext()->agentValue10, 3u);
    Receive(CRecord(161).Word(16).Word(5).Word(Bits(0.5f)));
    EXPECT_EQ(ICharCliGetContext()->agentValue10, 0u);
}

TEST_F(CharCliTest, WithTheSynthFlagValuesChangePoolsButNoRecords) {
    Receive(CRecord(90).Word(CHAR_CLIENT_FLAG_SYNTH));
    Receive(CRecord(158).Word(41).Word(5).Word(100));
    Receive(CRecord(158).Word(0).Word(5).Word(0x1234));
    EXPECT_EQ(Pool(5, 0).max, 100.0f);
    // Type 0 would otherwise store an appearance in the agent's record. With the flag set not even
    // an empty record is made, while the pools still follow their values.
    EXPECT_EQ(ICharCliGetContext()->agentArray.Count(), 0u);
}

TEST_F(CharCliTest, DeathEmptiesThePoolsAndStopsThem) {
    Receive(CRecord(158).Word(41).Word(5).Word(100));
    // A rate other than zero is set first, so that the zero rates after death show that it was
    // stopped.
    Receive(CRecord(161).Word(43).Word(5).Word(Bits(0.1f)));
    Receive(CRecord(239).Word(5).Word(0x10));
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Pool(5, i).value, 0.0f) << i;
        EXPECT_EQ(Pool(5, i).rate, 0.0f) << i;
    }
    // A dead agent's maximum changes without moving the value.
    Receive(CRecord(158).Word(41).Word(5).Word(150));
    // The rule of the kept distance would have given 150 - 100 = 50, bringing a dead agent back
    // above zero.
    EXPECT_EQ(Pool(5, 0).value, 0.0f);
}

TEST_F(CharCliTest, FractionsAboveOneAreTakenAsOneAndNaNOrZeroMaximaAreRefused) {
    CTestLogCapture log;
    Receive(CRecord(158).Word(41).Word(5).Word(100));
    // A fraction of 2.0 is taken as 1.0, so the value stops at 100 instead of reaching 200.
    Receive(CRecord(156).Word(5).Word(Bits(2.0f)).Word(Bits(0.0f)));
    EXPECT_EQ(Pool(5, 1).value, 100.0f);
    // NaN compares false with every number, so a limit check alone would let it through into the
    // pool. It is refused and the value stays as it was.
    Receive(CRecord(156).Word(5).Word(Bits(NAN)).Word(Bits(0.0f)));
    Receive(CRecord(161).Word(33).Word(5).Word(Bits(NAN)));
    EXPECT_EQ(Pool(5, 1).value, 100.0f);
    EXPECT_TRUE(Warned(log, L"Game message 156: fraction nan"));
    EXPECT_TRUE(Warned(log, L"Game message 161: fraction nan"));
    Receive(CRecord(161).Word(33).Word(5).Word(Bits(1.5f)));
    EXPECT_EQ(Pool(5, 0).value, 100.0f);
    Receive(CRecord(158).Word(42).Word(5).Word(0));
    EXPECT_TRUE(Warned(log, L"Game message 158: pool maximum 0"));
    Receive(CRecord(53).Word(5).Word(Bits(-1.0f)).Word(Bits(1.0f)));
    Receive(CRecord(53).Word(5).Word(Bits(1.0f)).Word(Bits(NAN)));
    EXPECT_TRUE(Warned(log, L"Game message 53: base -1"));
    EXPECT_TRUE(Warned(log, L"Game message 53: modifier nan"));
}

TEST_F(CharCliTest, KeyValuesAndDisplayEntriesKeepOneEntryPerAgent) {
    Receive(CRecord(146).Word(9).Word(1));
    // A second key value for the same agent replaces the first, so two agents leave two entries.
    Receive(CRecord(146).Word(9).Word(2));
    Receive(CRecord(146).Word(4).Word(3));
    EXPECT_EQ(ICharCliGetContext()->idPairArray.Count(), 2u);
    EXPECT_EQ(CharCliAgentGetKeyValue(9), 2u);
    Receive(CRecord(247).Word(9));
    EXPECT_EQ(CharCliAgentGetKeyValue(9), 0u);
    EXPECT_EQ(CharCliAgentGetKeyValue(4), 3u);
    // The entries arrive as 30, 10, 20 and are kept sorted by agent. A repeated agent 20 changes
    // nothing: its first words stay, the opposite of the key values above, where the last one
    // wins.
    Receive(CRecord(169).Word(30).Word(1).Word(2));
    Receive(CRecord(169).Word(10).Word(1).Word(2));
    Receive(CRecord(169).Word(20).Word(1).Word(2));
    Receive(CRecord(169).Word(20).Word(5).Word(5));
    const auto& display = ICharCliGetContext()->agentDisplayArray;
    ASSERT_EQ(display.Count(), 3u);
    EXPECT_EQ(display[0].agent, 10u);
    EXPECT_EQ(display[1].agent, 20u);
    EXPECT_EQ(display[1].a, 1u);
    EXPECT_EQ(display[2].agent, 30u);
    Receive(CRecord(61).Word(20));
    EXPECT_FALSE(CharCliAgentHasDisplayEntry(20));
    EXPECT_TRUE(CharCliAgentHasDisplayEntry(30));
}

// --- Every receive entry over drawn records ---

namespace {

// Values that the entries meet: small ones that name existing records, ids at and past the
// tables' ends, NaN and 1.0 as floats, and anything at all.
uint32_t DrawValue(std::mt19937& random, uint32_t bound) {
    static const uint32_t s_extremes[] = {0, 1, 5, 0xFFFF, 0x10000, 0x0FFFFFFF, 0x10000000, 0x30000001,
                                          0x7FC00000, 0x3F800000, 0xBF800000, 0xFFFFFFFF};
    switch (random() % 4) {
    // The bound itself can be drawn: 16 gives 0 to 16. Without a bound the range is 0 to 69. The
    // other cases ignore the bound, so values beyond it come up too.
    case 0: return bound ? random() % (bound + 1) : random() % 70;
    case 1: return s_extremes[random() % std::size(s_extremes)];
    case 2: return 1 + random() % 40;
    default: return uint32_t(random());
    }
}

}  // namespace

TEST_F(CharCliTest, EveryReceiveEntryTakesDrawnRecordsWithoutHarm) {
    // The fixed seed makes the generator give the same sequence on each run, so a failing step can
    // be reached again.
    std::mt19937 random(0x5917);
    const MsgTables* tables = CharMsgGetTables();
    CTestLogCapture log;
    std::string record;
    uint32_t dispatched = 0;
    for (uint32_t step = 0; step < 8000; ++step) {
        const MsgRecvDef& def = tables->recvDefs[random() % tables->recvCount];
        if (!MsgTestDrawRecord(def, [&random](uint32_t bound) { return DrawValue(random, bound); }, &record))
            continue;
        // The record ends at an inaccessible page: an entry that reads past it faults.
        uint8_t* guarded = TestGuardedAlloc(record.size());
        std::memcpy(guarded, record.data(), record.size());
        EXPECT_EQ(def.dispatch(guarded, nullptr), 1) << def.fields[0];
        TestGuardedFree(guarded);
        ++dispatched;
        if (step % 2000 == 1999)
            CharCliContextReset();
    }
    // Steps whose record could not be drawn are skipped. This floor keeps the test from passing
    // with few entries called.
    EXPECT_GT(dispatched, 6000u);
    // Nothing the server named grew a table past its bound.
    EXPECT_LE(ICharCliGetContext()->agentArray.Count(), CHAR_AGENTS_MAX);
    EXPECT_LE(ICharCliGetContext()->agentPools.Count(), CHAR_AGENTS_MAX);
    EXPECT_LE(ICharCliGetContext()->monsterArray.Count(), CHAR_MONSTER_CLASSES_MAX);
    const CharCliContext* context = ICharCliGetContext();
    EXPECT_LE(context->attribTable.Count(), CHAR_AGENTS_MAX);
    EXPECT_LE(context->buffTable.Count(), CHAR_AGENTS_MAX);
    EXPECT_LE(context->skillBarArray.Count(), CHAR_AGENTS_MAX);
    EXPECT_LE(context->markerArray.Count(), CHAR_MARKERS_MAX);
    EXPECT_LE(context->titleArray.Count(), CHAR_TITLES_MAX);
    EXPECT_LE(context->titleTierArray.Count(), CHAR_TITLE_TIERS_MAX);
    EXPECT_LE(context->idTextArray.Count(), CHAR_QUESTS_MAX);
    EXPECT_LE(context->accumText.Count(), CHAR_ACCUM_TEXT_MAX);
    EXPECT_LE(context->accumIntList[0].Count(), CHAR_ACCUM_LIST_MAX);
    // The bits are packed 32 to a word, so the limit in cells is divided by 32 to compare with a
    // count of words.
    EXPECT_LE(context->mapBits.Count(), CHAR_MAP_CELLS_MAX / 32);
    EXPECT_LE(context->challengeBits.Count(), CHAR_CHALLENGE_BITS_MAX / 32);
}

// --- Timers ---

namespace {

class CTestTimer : public AgentTimer {
public:
    CTestTimer() : AgentTimer(1) {}
    // The handler has nothing to do because the test reads only the timer's link and target time.
    void OnTimer(uint32_t) override {}
};

}  // namespace

TEST_F(CharCliTest, ATimerIsSetToTheEarliestSelectedTime) {
    CTestTimer timer;
    const uint32_t times[] = {100, 50, 90};
    // The second argument selects times by bit: 5 is binary 101, so 100 and 90 take part and the
    // earlier 50 is passed over. With 7 all three count and 50 wins.
    AgentTimerSetEarliest(&timer, 5, 3, times);
    EXPECT_TRUE(timer.IsLinked());
    EXPECT_EQ(timer.GetTargetMs(), 90u);
    AgentTimerSetEarliest(&timer, 7, 3, times);
    EXPECT_EQ(timer.GetTargetMs(), 50u);
    // Times past the clock's wrap stay after those before it.
    const uint32_t wrapped[] = {0xFFFFFFF0u, 5};
    // As plain numbers 5 is the smaller, but the clock reaches 5 only 21 ms after 0xFFFFFFF0, so
    // the larger number is the earlier time.
    AgentTimerSetEarliest(&timer, 3, 2, wrapped);
    EXPECT_EQ(timer.GetTargetMs(), 0xFFFFFFF0u);
    // Selecting no time takes the timer out of its list, although the calls before had set it.
    AgentTimerSetEarliest(&timer, 0, 3, times);
    EXPECT_FALSE(timer.IsLinked());
}

// --- Receive entries that unpack their fields ---

TEST_F(CharCliTest, ThePlayersCodedNameResolvesPlayerIdsWithoutMakingRecords) {
    Receive(Player(21, 5, 0, L"Kest"));
    ASSERT_TRUE(CharCliPlayerGetName(21));
    EXPECT_EQ(CharCliPlayerGetName(22), nullptr);
    // The low bits are 0x15, which is 21, a player that exists. The higher bits must make the
    // lookup fail instead of being dropped.
    EXPECT_EQ(CharCliPlayerGetName(0x30000015), nullptr);
    const auto& players = ICharCliGetContext()->playerTable;
    ASSERT_TRUE(players.Head());
    // One entry with none after it: the failed lookups of 22 and 0x30000015 have not added
    // records.
    EXPECT_FALSE(players.Next(players.Head()));
}
