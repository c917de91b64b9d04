// The buffs agents maintain and carry, through the receive entries of messages 62 to 67.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "testkit/logcapture.h"

namespace {

// The expected warnings spell these ids out as "agent 7" and "agent 8", so a change here must be
// made there too.
const uint32_t BUFF_TEST_AGENT = 7;
const uint32_t BUFF_TEST_CASTER = 8;

// Each test gets a context of its own, so buffs left by one test do not show up in the next.
class CharBuffTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        // Buffs take their start from the context's clock, as in the event context that pumps messages.
        TimeSetContextTime(1, 1000);
    }
    void TearDown() override {
        // The context is deselected before it is destroyed, so the current one never points at
        // freed memory.
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Sends a message the way the network layer would: the first word picks the receive entry from
    // the client's own table, so the registration is tested along with the handler. The vector is
    // taken by value because it is padded here.
    static void BuffTestReceive(std::vector<uint32_t> words) {
        // Entries read a fixed record, so a short message such as {63, 8, 5} is filled up with
        // zeros; otherwise the handler could read past the vector.
        words.resize(8);
        const MsgTables* tables = CharMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        // Without this a message that lost its table entry would go unnoticed in tests that expect
        // nothing to change.
        ADD_FAILURE() << "no receive entry " << words[0];
    }

    // Message 65: a timed buff of `seconds` on the test agent.
    static void AddTimed(uint32_t buffId, float seconds, uint32_t skill = 100) {
        uint32_t bits;
        // The message carries the float's bits, so they are copied unchanged; a cast would turn
        // 4.0 into the integer 4.
        std::memcpy(&bits, &seconds, sizeof(bits));
        BuffTestReceive({65, BUFF_TEST_AGENT, skill, 1, buffId, bits});
    }

    // Collects the ids through the public enumerator, so the tests see the same order as its
    // callers.
    static std::vector<uint32_t> TargetIds() {
        std::vector<uint32_t> ids;
        uint32_t iterator = 0;
        while (const CharCliBuffTarget* target = CharCliBuffTargetEnum(BUFF_TEST_AGENT, &iterator))
            ids.push_back(target->buffId);
        return ids;
    }

    static uint32_t Bits(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    PropContext* m_context = nullptr;
};

// Counts lines that contain the text, not occurrences: a line adds 1 at most.
size_t BuffTestCount(const CTestLogCapture& log, const wchar_t* what) {
    size_t count = 0;
    for (const std::wstring& line : log.Lines())
        count += line.find(what) != std::wstring::npos;
    return count;
}

}  // namespace

TEST_F(CharBuffTest, BuffsAreKeptInBuffIdOrderOnEachSide) {
    // The ids arrive out of order, and each skill is 200 plus its buff id, so a record that got
    // separated from its id would show.
    for (uint32_t buffId : {9u, 3u, 5u})
        BuffTestReceive({64, BUFF_TEST_AGENT, BUFF_TEST_CASTER, 200 + buffId, 2, buffId});
    EXPECT_EQ(TargetIds(), (std::vector<uint32_t>{3, 5, 9}));
    // The caster maintains them: message 62 names the agent they lie on first.
    for (uint32_t buffId : {9u, 3u, 5u})
        BuffTestReceive({62, BUFF_TEST_AGENT, BUFF_TEST_CASTER, 200 + buffId, 2, buffId});
    uint32_t iterator = 0;
    const CharCliBuffSource* source = CharCliBuffSourceEnum(BUFF_TEST_CASTER, &iterator);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->buffId, 3u);
    EXPECT_EQ(source->skill, 203u);
    EXPECT_EQ(source->other, BUFF_TEST_AGENT);
    // Message 63 names the maintaining agent, 67 the carrying one. The sources are now 3 and 9.
    BuffTestReceive({63, BUFF_TEST_CASTER, 5});
    BuffTestReceive({67, BUFF_TEST_AGENT, 3});
    EXPECT_EQ(TargetIds(), (std::vector<uint32_t>{5, 9}));
    // The iterator stood at 1 after the first read. With 5 gone, index 1 holds 9, and the next
    // call finds the end.
    EXPECT_EQ(CharCliBuffSourceEnum(BUFF_TEST_CASTER, &iterator)->buffId, 9u);
    EXPECT_FALSE(CharCliBuffSourceEnum(BUFF_TEST_CASTER, &iterator));
}

TEST_F(CharBuffTest, ADuplicateBuffIdIsLoggedOnceAndKeepsOneRecord) {
    CTestLogCapture log;
    AddTimed(7, 4.0f, 100);
    // Skill and duration differ from the first add, so the check on skill 100 below proves that
    // the old record was kept and not overwritten.
    AddTimed(7, 8.0f, 101);
    EXPECT_EQ(BuffTestCount(log, L"BuffTargetAdd (agent 7, skill 101, buffId 7): BuffId exists on agent already"), 1u);
    EXPECT_EQ(TargetIds(), (std::vector<uint32_t>{7}));
    uint32_t iterator = 0;
    EXPECT_EQ(CharCliBuffTargetEnum(BUFF_TEST_AGENT, &iterator)->skill, 100u);
    // Buff 7 is already on agent 7 as a target, yet the first of these is accepted: sources are a
    // separate list, under agent 8. Only the second is a duplicate.
    BuffTestReceive({62, BUFF_TEST_AGENT, BUFF_TEST_CASTER, 100, 1, 7});
    BuffTestReceive({62, BUFF_TEST_AGENT, BUFF_TEST_CASTER, 100, 1, 7});
    EXPECT_EQ(BuffTestCount(log, L"BuffSourceAdd (agent 8, skill 100): BuffId exists on agent already"), 1u);
}

TEST_F(CharBuffTest, RemovalsTellAMissingStateFromAMissingBuff) {
    const struct {
        std::vector<uint32_t> words;
        const wchar_t* warning;
    } cases[] = {
        {{63, BUFF_TEST_CASTER, 4}, L"BuffSourceRemove (agent 8, buffId 4): No BuffState exists for agent"},
        {{67, BUFF_TEST_CASTER, 4}, L"BuffTargetRemove (agent 8, buffId 4): No BuffState exists for agent"},
        {{66, BUFF_TEST_CASTER, 1, 4, 0}, L"BuffTargetExtendTimed (agent 8, buffId 4): No BuffState exists for agent"},
        // The agent has a state with a target buff only.
        {{63, BUFF_TEST_AGENT, 4}, L"BuffSourceRemove (agent 7, buffId 4): BuffId is not on agent"},
        {{67, BUFF_TEST_AGENT, 4}, L"BuffTargetRemove (agent 7, buffId 4): BuffId is not on agent"},
        {{66, BUFF_TEST_AGENT, 1, 4, 0}, L"BuffTargetExtendTimed (agent 7, buffId 4): BuffId not found for agent"},
    };
    // Gives agent 7 a state that holds buff 2 but not 4, while agent 8 has none. That is what
    // splits the cases into their two halves.
    AddTimed(2, 1.0f);
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the warnings of earlier messages out of the count.
        CTestLogCapture log;
        BuffTestReceive(c.words);
        EXPECT_EQ(BuffTestCount(log, c.warning), 1u) << c.words[0];
    }
    // An emptied state stays: its agent's next removal names the buff, not the state.
    BuffTestReceive({67, BUFF_TEST_AGENT, 2});
    // The capture starts after the removal that empties the list, so it sees only the second one.
    CTestLogCapture log;
    BuffTestReceive({67, BUFF_TEST_AGENT, 2});
    EXPECT_EQ(BuffTestCount(log, L"BuffTargetRemove (agent 7, buffId 2): BuffId is not on agent"), 1u);
}

TEST_F(CharBuffTest, ExtendingRestartsATimedBuffInItsPlace) {
    AddTimed(3, 2.0f);
    AddTimed(5, 2.0f);
    AddTimed(9, 2.0f);
    // Read before the message goes out, so the new start cannot lie earlier.
    uint32_t before = TimeGetMs();
    BuffTestReceive({66, BUFF_TEST_AGENT, 4, 5, Bits(12.5f)});
    EXPECT_EQ(TargetIds(), (std::vector<uint32_t>{3, 5, 9}));
    // The iterator is an index, so starting at 1 goes straight to buff 5.
    uint32_t iterator = 1;
    const CharCliBuffTarget* target = CharCliBuffTargetEnum(BUFF_TEST_AGENT, &iterator);
    EXPECT_EQ(target->duration, 12.5f);
    EXPECT_EQ(target->sourceAgent, 0u);
    EXPECT_GE(target->startTime - before, 0u);
    // In unsigned arithmetic a start earlier than `before` would wrap to a huge number, so this
    // bound rejects that case as well.
    EXPECT_LE(target->startTime - before, 1000u);
}

TEST_F(CharBuffTest, AServerExtendingAMaintainedBuffOrSendingNoDurationIsIgnored) {
    BuffTestReceive({64, BUFF_TEST_AGENT, BUFF_TEST_CASTER, 300, 2, 4});
    CTestLogCapture log;
    BuffTestReceive({66, BUFF_TEST_AGENT, 1, 4, Bits(3.0f)});
    // 0x7FC00000 is a NaN. Together with the -1 on the next line it accounts for the two duration
    // warnings expected below.
    BuffTestReceive({65, BUFF_TEST_AGENT, 300, 1, 6, 0x7FC00000});
    BuffTestReceive({65, BUFF_TEST_AGENT, 300, 1, 6, Bits(-1.0f)});
    // Here the bad agent is the source, 0x10000 or 65536, which shows that the second agent is
    // checked too.
    BuffTestReceive({64, BUFF_TEST_AGENT, 0x10000, 300, 2, 8});
    EXPECT_EQ(BuffTestCount(log, L"Game message 66: maintained buff 4"), 1u);
    EXPECT_EQ(BuffTestCount(log, L"Game message 65: duration"), 2u);
    EXPECT_EQ(BuffTestCount(log, L"Game message 64: agent 65536"), 1u);
    uint32_t iterator = 0;
    const CharCliBuffTarget* target = CharCliBuffTargetEnum(BUFF_TEST_AGENT, &iterator);
    EXPECT_EQ(target->sourceAgent, BUFF_TEST_CASTER);
    // Still 0 and not 3: the refused extension left the maintained buff alone.
    EXPECT_EQ(target->duration, 0.0f);
    EXPECT_EQ(TargetIds(), (std::vector<uint32_t>{4}));
    // Removing the agent takes its buffs.
    BuffTestReceive({247, BUFF_TEST_AGENT});
    // The earlier read moved the iterator to 1, where the enumeration would end even if buff 4
    // were still there.
    iterator = 0;
    EXPECT_FALSE(CharCliBuffTargetEnum(BUFF_TEST_AGENT, &iterator));
}
