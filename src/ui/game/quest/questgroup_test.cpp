// The quest log's groups: where each kind of quest goes and under which heading, the order of
// groups and entries, the entries' codes, and the expanded states the log remembers.
#include "ui/game/quest/questgroup.h"

#include <string>

#include "engine/const/constmission.h"
#include "ui/game/gmcontext.h"
#include "ui/game/quest/questpage_test.h"

namespace {

class QuestGroupTest : public QuestPageTest {
protected:
    void SetUp() override {
        QuestPageTest::SetUp();
        m_mapId = IMissionCliGetContext()->mapId;
        IMissionCliGetContext()->mapId = OUTPOST_MAP;
    }
    void TearDown() override {
        IMissionCliGetContext()->mapId = m_mapId;
        QuestPageTest::TearDown();
    }
    uint32_t m_mapId = 0;
};

}  // namespace

// Each flag puts a quest into its group, with that group's heading and sort class; the named
// kinds share the group of their name.
TEST_F(QuestGroupTest, FlagsChooseTheGroupAndItsHeading) {
    const std::wstring name = QuestLiteral(L"Ascalon");
    const std::wstring other = QuestLiteral(L"Kryta");
    const std::wstring map = TextEncode(ConstMissionGetClientData(OUTPOST_MAP)->name);
    const std::wstring mission = TextEncodeArgs(1123, TEXT_PARAM_SEG1, map.c_str(), TEXT_PARAM_END);
    const struct {
        uint32_t flags;
        const std::wstring* group;
        uint32_t code;
        uint32_t sortClass;
        std::wstring heading;
    } cases[] = {
        {0x10, &name, 0, 0, mission},
        {0x10 | 0x20 | 0x40, &name, 0, 0, mission},
        {0x20, &name, 1, 1, TextEncode(1124)},
        {0x20 | 0x40, &other, 1, 1, TextEncode(1124)},
        {0x40, &name, StrHash(name.c_str()), 2, TextEncodeArgs(71288, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_END)},
        {0x0, &name, StrHash(name.c_str()), 3, TextEncodeArgs(1125, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_END)},
        {0x4 | 0x8, &other, StrHash(other.c_str()), 3, TextEncodeArgs(1125, TEXT_PARAM_SEG1, other.c_str(), TEXT_PARAM_END)},
    };
    for (const auto& c : cases) {
        const QuestGroup group = QuestGroupOfChallenge(5, c.flags, c.group->c_str());
        EXPECT_EQ(group.code, c.code) << c.flags;
        EXPECT_EQ(group.sortClass, c.sortClass) << c.flags;
        EXPECT_EQ(std::wstring(group.heading), c.heading) << c.flags;
    }
    const QuestGroup own = QuestGroupOfMission();
    EXPECT_EQ(own.code, 0u);
    EXPECT_EQ(std::wstring(own.heading), mission);
    // Away from any map the heading names none.
    IMissionCliGetContext()->mapId = MISSIONS;
    EXPECT_EQ(std::wstring(QuestGroupOfMission().heading), TextEncodeArgs(1123, TEXT_PARAM_SEG1, TextEncode(1), TEXT_PARAM_END));
}

// A group name that is no coded text is logged; the quest goes to the group without a name.
TEST_F(QuestGroupTest, AMalformedGroupNameIsLogged) {
    CTestLogCapture log;
    const QuestGroup group = QuestGroupOfChallenge(9, 0, L"\x01\x02");
    EXPECT_EQ(group.code, StrHash(L""));
    EXPECT_EQ(std::wstring(group.heading), TextEncodeArgs(1125, TEXT_PARAM_SEG1, TextEncode(1), TEXT_PARAM_END));
    EXPECT_TRUE(QuestLogged(log, L"Quest 9: malformed group text"));
}

TEST_F(QuestGroupTest, GroupsSortByClassThenHeading) {
    const struct {
        uint32_t classA;
        const wchar_t* headingA;
        uint32_t classB;
        const wchar_t* headingB;
        bool after;
    } cases[] = {
        {1, L"A", 0, L"Z", true}, {0, L"Z", 1, L"A", false}, {3, L"Ascalon", 3, L"Kryta", false},
        {3, L"Kryta", 3, L"Ascalon", true}, {2, L"Same", 2, L"Same", false}, {2, L"Z", 3, L"A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuestGroupAfter(c.classA, c.headingA, c.classB, c.headingB), c.after) << c.headingA << c.headingB;
}

TEST_F(QuestGroupTest, GuideQuestsComeFirstThenNames) {
    const struct {
        bool guideA;
        const wchar_t* nameA;
        bool guideB;
        const wchar_t* nameB;
        bool after;
    } cases[] = {
        {false, L"A", true, L"Z", true}, {true, L"Z", false, L"A", false}, {false, L"B", false, L"A", true},
        {true, L"A", true, L"B", false}, {false, L"A", false, L"A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuestEntryAfter(c.guideA, c.nameA, c.guideB, c.nameB), c.after) << c.nameA << c.nameB;
}

// Challenge ids from 0x80000000 on have no code: logged and left out.
TEST_F(QuestGroupTest, EntryCodesAndIdsPastThem) {
    uint32_t code = 7;
    EXPECT_TRUE(QuestEntryCode(QUEST_TAG_MISSION, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(QuestEntryCode({QUEST_TYPE_CHALLENGE, 0}, &code));
    EXPECT_EQ(code, 0x80000000u);
    EXPECT_TRUE(QuestEntryCode({QUEST_TYPE_CHALLENGE, 0x7FFFFFFF}, &code));
    EXPECT_EQ(code, 0xFFFFFFFFu);
    CTestLogCapture log;
    EXPECT_FALSE(QuestEntryCode({QUEST_TYPE_CHALLENGE, 0x80000000}, &code));
    EXPECT_TRUE(QuestLogged(log, L"Quest 2147483648: the id is past the quest log's codes"));
}

// A collapsed group stays collapsed under its heading; other headings start expanded; the state
// outlives a new account's sign-in.
TEST_F(QuestGroupTest, ExpandedStatesAreRememberedByHeading) {
    const std::wstring ascalon = TextEncodeArgs(1125, TEXT_PARAM_SEG1, QuestLiteral(L"Ascalon").c_str(), TEXT_PARAM_END);
    const std::wstring kryta = TextEncodeArgs(1125, TEXT_PARAM_SEG1, QuestLiteral(L"Kryta").c_str(), TEXT_PARAM_END);
    EXPECT_TRUE(QuestGroupIsExpanded(ascalon.c_str()));
    QuestGroupSetExpanded(ascalon.c_str(), false);
    EXPECT_FALSE(QuestGroupIsExpanded(ascalon.c_str()));
    EXPECT_TRUE(QuestGroupIsExpanded(kryta.c_str()));
    GmContextReset();
    EXPECT_FALSE(QuestGroupIsExpanded(ascalon.c_str()));
    QuestGroupSetExpanded(ascalon.c_str(), true);
    EXPECT_TRUE(QuestGroupIsExpanded(ascalon.c_str()));
}
