// The quest log window: its groups and their order, the first selection, what a quest's update,
// removal and choice do, the remembered collapsed groups, the abandon button and question, and the
// requests the loopback game server reads.
#include "ui/game/quest/questlog.h"

#include <limits>
#include <vector>

#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/quest/questgroup.h"
#include "ui/game/quest/questlistint.h"
#include "ui/game/quest/questpage_test.h"
#include "ui/uictlgroupheader.h"

namespace {

const uint32_t LOG_CODE = 901;
const float NO_MARKER = std::numeric_limits<float>::infinity();

uint32_t Code(uint32_t id) {
    return QUEST_ITEM_CODE_CHALLENGE_FIRST + id;
}

uint32_t LogGroups(uint32_t log) {
    return FrameGetChild(CtlViewGetPageFrame(FrameGetChild(log, QUEST_LOG_CHILD_LIST)), QUEST_LIST_CHILD_GROUPS);
}

uint32_t LogEntry(uint32_t log, uint32_t groupCode, uint32_t code) {
    const uint32_t group = CtlFrameListGetItemFrameId(LogGroups(log), groupCode);
    return CtlFrameListGetItemFrameId(FrameGetChild(group, QUEST_GROUP_CHILD_ENTRIES), code);
}

void PressEntry(uint32_t entry) {
    FrameMsgMouse mouse = {0, 0, 1, 1, 1, 1, 0};
    IFrameSend(IFrameGet(entry), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
}

uint32_t NamedGroup(const wchar_t* name) {
    return StrHash(QuestLiteral(name).c_str());
}

class QuestLogTest : public QuestPageTest {
protected:
    void SetUp() override {
        QuestPageTest::SetUp();
        SetMapKind(MISSION_MAP_OUTPOST);
    }
    void TearDown() override {
        if (m_log)
            FrameDestroy(m_log);
        QuestPageTest::TearDown();
    }
    static void SetMapKind(uint32_t kind) { IMissionCliGetContext()->mapKind = kind; }

    uint32_t Open() {
        m_log = FrameCreate(m_view, 0, LOG_CODE, GmQuestLogProc, nullptr, nullptr);
        FrameSetRect(m_log, Vec2{0, 0}, Vec2{400, 600});
        Layout();
        return m_log;
    }
    void Close() {
        FrameDestroy(m_log);
        m_log = 0;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_log, code); }
    uint32_t List() const { return CtlViewGetPageFrame(Child(QUEST_LOG_CHILD_LIST)); }
    uint32_t Groups() const { return LogGroups(m_log); }
    uint32_t Group(uint32_t code) const { return CtlFrameListGetItemFrameId(Groups(), code); }
    // The group codes in their order.
    std::vector<uint32_t> GroupOrder() const {
        std::vector<uint32_t> codes;
        uint32_t frame = 0, code = 0;
        CtlFrameListGetItemRelative(Groups(), CTL_FRAMELIST_FIRST, 0, &frame, &code);
        while (frame) {
            codes.push_back(code);
            CtlFrameListGetItemRelative(Groups(), CTL_FRAMELIST_NEXT, code, &frame, &code);
        }
        return codes;
    }
    static uint32_t Entries(uint32_t group) { return FrameGetChild(group, QUEST_GROUP_CHILD_ENTRIES); }
    static std::vector<uint32_t> EntryOrder(uint32_t group) {
        std::vector<uint32_t> codes;
        uint32_t frame = 0, code = 0;
        CtlFrameListGetItemRelative(Entries(group), CTL_FRAMELIST_FIRST, 0, &frame, &code);
        while (frame) {
            codes.push_back(code);
            CtlFrameListGetItemRelative(Entries(group), CTL_FRAMELIST_NEXT, code, &frame, &code);
        }
        return codes;
    }
    uint32_t Entry(uint32_t groupCode, uint32_t code) const { return LogEntry(m_log, groupCode, code); }
    QuestTag Selected() const {
        QuestTag tag = QUEST_TAG_NONE;
        FrameSendMessage(List(), QUEST_LIST_MSG_GET_SELECTED, &tag, nullptr);
        return tag;
    }
    QuestTag Shown() const {
        QuestTag tag = QUEST_TAG_NONE;
        if (const uint32_t page = CtlViewGetPageFrame(Child(QUEST_LOG_CHILD_DETAILS)))
            FrameSendMessage(page, QUEST_PAGE_MSG_GET_TAG, &tag, nullptr);
        return tag;
    }
    static void Press(uint32_t entry) { PressEntry(entry); }
    static void DeliverDecoded(uint32_t text, const wchar_t* decoded) {
        FrameMsgTextDecoded record = {0, decoded};
        IFrameSend(IFrameGet(text), FRAME_MSG_TEXT_DECODED, &record, nullptr);
    }
    static void MakeCurrent(uint32_t id, float x) {
        const CharCliMsgPoint point = {x, x, 0, 0};
        CharCliChallengeMakeCurrent(id, &point, CHAR_CHALLENGE_NO_MAP);
    }

    uint32_t m_log = 0;
};

bool TagIs(const QuestTag& tag, uint32_t type, uint32_t id) {
    return QuestTagEqual(tag, {type, id});
}

}  // namespace

// Each quest sits in the group its flags choose, the mission's objectives in the first; the groups
// go by sort class.
TEST_F(QuestLogTest, QuestsOpenInTheirGroupsInClassOrder) {
    AddQuest(1, 0, L"Ruins");
    AddQuest(2, QUEST_FLAG_NAMED_GROUP, L"Hunt");
    AddQuest(3, QUEST_FLAG_CLASS_ONE_GROUP);
    AddQuest(4, QUEST_FLAG_MISSION_GROUP);
    CharCliQuestAdd(7, 0x1, QuestLiteral(L"Reach the gate").c_str());
    Open();
    const std::vector<uint32_t> expected = {QUEST_CLASS_MISSION, QUEST_CLASS_ONE, NamedGroup(L"Hunt"),
                                            NamedGroup(L"Ruins")};
    EXPECT_EQ(GroupOrder(), expected);
    EXPECT_EQ(EntryOrder(Group(QUEST_CLASS_MISSION)).size(), 2u);
    EXPECT_NE(Entry(QUEST_CLASS_MISSION, QUEST_ITEM_CODE_MISSION), 0u);
    EXPECT_NE(Entry(QUEST_CLASS_MISSION, Code(4)), 0u);
    EXPECT_NE(Entry(QUEST_CLASS_ONE, Code(3)), 0u);
    EXPECT_NE(Entry(NamedGroup(L"Hunt"), Code(2)), 0u);
    EXPECT_NE(Entry(NamedGroup(L"Ruins"), Code(1)), 0u);
}

// Groups of one class go by their decoded headings, entries guide quests first, then by decoded
// name; each moves when its text is decoded anew.
TEST_F(QuestLogTest, GroupsAndEntriesFollowTheirDecodedTexts) {
    AddQuest(1, 0, L"Alpha", L"Boar");
    AddQuest(2, 0, L"Beta");
    AddQuest(3, 0, L"Alpha", L"Adder");
    AddQuest(4, QUEST_FLAG_GUIDE, L"Alpha", L"Zebra");
    Open();
    const uint32_t alpha = NamedGroup(L"Alpha"), beta = NamedGroup(L"Beta");
    const uint32_t header[] = {FrameGetChild(Group(alpha), QUEST_GROUP_CHILD_HEADER),
                               FrameGetChild(Group(beta), QUEST_GROUP_CHILD_HEADER)};
    DeliverDecoded(FrameGetChild(header[0], UI_CTL_GROUP_HEADER_CHILD_NAME), L"Quests in Ruins");
    DeliverDecoded(FrameGetChild(header[1], UI_CTL_GROUP_HEADER_CHILD_NAME), L"Quests in Caves");
    EXPECT_EQ(GroupOrder(), (std::vector<uint32_t>{beta, alpha}));
    DeliverDecoded(FrameGetChild(header[1], UI_CTL_GROUP_HEADER_CHILD_NAME), L"Quests in Tombs");
    EXPECT_EQ(GroupOrder(), (std::vector<uint32_t>{alpha, beta}));

    const uint32_t group = Group(alpha);
    for (uint32_t id : {1u, 3u, 4u}) {
        const wchar_t* name = id == 1 ? L"Boar" : id == 3 ? L"Adder" : L"Zebra";
        DeliverDecoded(FrameGetChild(Entry(alpha, Code(id)), QUEST_ENTRY_CHILD_NAME), name);
    }
    EXPECT_EQ(EntryOrder(group), (std::vector<uint32_t>{Code(4), Code(3), Code(1)}));
    DeliverDecoded(FrameGetChild(Entry(alpha, Code(3)), QUEST_ENTRY_CHILD_NAME), L"Crow");
    EXPECT_EQ(EntryOrder(group), (std::vector<uint32_t>{Code(4), Code(1), Code(3)}));
}

// The log opens on the current quest when it has a marker or nothing else is there, else on the
// mission's objectives, else on nothing.
TEST_F(QuestLogTest, TheFirstSelectionFollowsTheCurrentQuestAndItsMarker) {
    const struct {
        bool current;
        float marker;
        bool mission;
        QuestTag expected;
    } cases[] = {
        {true, 5, true, {QUEST_TYPE_CHALLENGE, 2}},
        {true, NO_MARKER, false, {QUEST_TYPE_CHALLENGE, 2}},
        {true, NO_MARKER, true, QUEST_TAG_MISSION},
        {false, 0, true, QUEST_TAG_MISSION},
        {false, 0, false, QUEST_TAG_NONE},
    };
    for (const auto& c : cases) {
        AddQuest(1, 0);
        AddQuest(2, 0);
        if (c.current)
            MakeCurrent(2, c.marker);
        if (c.mission)
            CharCliQuestAdd(7, 0x1, QuestLiteral(L"Reach the gate").c_str());
        Open();
        EXPECT_TRUE(QuestTagEqual(Selected(), c.expected)) << c.current << " " << c.marker << " " << c.mission;
        EXPECT_TRUE(QuestTagEqual(Shown(), c.expected));
        Close();
        CharCliChallengeRemove(1);
        CharCliChallengeRemove(2);
        ICharCliClearTexts(ICharCliGetContext(), true);
    }
}

// An updated quest is selected and shown; a removed one leaves the list, and its group with it
// when it was the last.
TEST_F(QuestLogTest, AnUpdateSelectsTheQuestAndTheLastRemovalTakesTheGroup) {
    AddQuest(1, 0, L"Ruins");
    AddQuest(2, 0, L"Caves");
    Open();
    EXPECT_TRUE(QuestTagEqual(Selected(), QUEST_TAG_NONE));
    AddQuest(3, 0, L"Ruins");
    EXPECT_TRUE(TagIs(Selected(), QUEST_TYPE_CHALLENGE, 3));
    EXPECT_TRUE(TagIs(Shown(), QUEST_TYPE_CHALLENGE, 3));
    AddQuest(2, 0, L"Caves");
    EXPECT_TRUE(TagIs(Selected(), QUEST_TYPE_CHALLENGE, 2));
    EXPECT_EQ(EntryOrder(Group(NamedGroup(L"Ruins"))).size(), 2u);

    CharCliChallengeRemove(2);
    EXPECT_EQ(Group(NamedGroup(L"Caves")), 0u);
    EXPECT_TRUE(QuestTagEqual(Selected(), QUEST_TAG_NONE));
    EXPECT_TRUE(QuestTagEqual(Shown(), QUEST_TAG_NONE));
    CharCliChallengeRemove(1);
    EXPECT_NE(Group(NamedGroup(L"Ruins")), 0u);
    CharCliChallengeRemove(3);
    EXPECT_TRUE(GroupOrder().empty());
}

// A quest chosen by the player becomes the current one and is shown; the mission's entry clears
// the current quest.
TEST_F(QuestLogTest, ChoosingAnEntryShowsItAndMakesItCurrent) {
    AddQuest(1, 0);
    AddQuest(2, 0);
    CharCliQuestAdd(7, 0x1, QuestLiteral(L"Reach the gate").c_str());
    Open();
    Press(Entry(NamedGroup(L"Ruins"), Code(1)));
    uint32_t current = 0;
    EXPECT_EQ(CharCliChallengeGetCurrent(&current, nullptr, nullptr), 1u);
    EXPECT_EQ(current, 1u);
    EXPECT_TRUE(TagIs(Selected(), QUEST_TYPE_CHALLENGE, 1));
    EXPECT_TRUE(TagIs(Shown(), QUEST_TYPE_CHALLENGE, 1));
    Press(Entry(QUEST_CLASS_MISSION, QUEST_ITEM_CODE_MISSION));
    EXPECT_EQ(CharCliChallengeGetCurrent(&current, nullptr, nullptr), 0u);
    EXPECT_TRUE(QuestTagEqual(Selected(), QUEST_TAG_MISSION));
    EXPECT_TRUE(QuestTagEqual(Shown(), QUEST_TAG_MISSION));
    // One selection across the groups.
    QuestTag inRuins = QUEST_TAG_NONE;
    FrameSendMessage(Group(NamedGroup(L"Ruins")), QUEST_GROUP_MSG_GET_SELECTED, &inRuins, nullptr);
    EXPECT_TRUE(QuestTagEqual(inRuins, QUEST_TAG_NONE));
}

// A group the player collapsed stays collapsed when the log opens again.
TEST_F(QuestLogTest, ACollapsedGroupStaysCollapsedAfterReopening) {
    AddQuest(1, 0, L"Ruins");
    AddQuest(2, 0, L"Caves");
    Open();
    const uint32_t header = FrameGetChild(Group(NamedGroup(L"Ruins")), QUEST_GROUP_CHILD_HEADER);
    FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, nullptr, nullptr);
    FrameNotify(header, UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 0, nullptr);
    EXPECT_FALSE(FrameIsShown(Entries(Group(NamedGroup(L"Ruins")))));
    Close();
    Open();
    EXPECT_FALSE(FrameIsShown(Entries(Group(NamedGroup(L"Ruins")))));
    EXPECT_TRUE(FrameIsShown(Entries(Group(NamedGroup(L"Caves")))));
    uint32_t open = 1;
    FrameSendMessage(FrameGetChild(Group(NamedGroup(L"Ruins")), QUEST_GROUP_CHILD_HEADER),
                     UI_CTL_GROUP_HEADER_MSG_IS_OPEN, &open, nullptr);
    EXPECT_EQ(open, 0u);
}

// The abandon button shows for a quest outside the mission's group and is enabled in an outpost
// for a quest that may be abandoned.
TEST_F(QuestLogTest, TheAbandonButtonFollowsTheQuestAndTheMap) {
    const struct {
        uint32_t flags;
        uint32_t mapKind;
        bool shown;
        bool enabled;
    } cases[] = {
        {0, MISSION_MAP_OUTPOST, true, true},
        {QUEST_FLAG_NO_ABANDON, MISSION_MAP_OUTPOST, true, false},
        {0, MISSION_MAP_OUTPOST + 1, true, false},
        {QUEST_FLAG_MISSION_GROUP, MISSION_MAP_OUTPOST, false, true},
    };
    uint32_t id = 10;
    for (const auto& c : cases) {
        SetMapKind(c.mapKind);
        Open();
        AddQuest(++id, c.flags);
        const uint32_t abandon = Child(QUEST_LOG_CHILD_ABANDON);
        EXPECT_EQ(FrameIsShown(abandon), c.shown) << id;
        EXPECT_EQ(FrameIsEnabled(abandon), c.enabled) << id;
        Close();
    }
    Open();
    EXPECT_FALSE(FrameIsShown(Child(QUEST_LOG_CHILD_ABANDON)));
}

// The button asks first; the question goes with its quest.
TEST_F(QuestLogTest, TheAbandonQuestionGoesWithItsQuest) {
    AddQuest(1, 0);
    Open();
    AddQuest(2, 0);
    CtlBtnPress(Child(QUEST_LOG_CHILD_ABANDON));
    const uint32_t confirm = Child(QUEST_LOG_CHILD_CONFIRM);
    ASSERT_NE(confirm, 0u);
    QuestTag asked = QUEST_TAG_NONE;
    FrameSendMessage(confirm, QUEST_CONFIRM_MSG_GET_TAG, &asked, nullptr);
    EXPECT_TRUE(TagIs(asked, QUEST_TYPE_CHALLENGE, 2));
    CharCliChallengeRemove(1);
    EXPECT_EQ(Child(QUEST_LOG_CHILD_CONFIRM), confirm);
    CharCliChallengeRemove(2);
    EXPECT_EQ(Child(QUEST_LOG_CHILD_CONFIRM), 0u);
}

namespace {

// The log on a frame root of its own inside the program the run starts, in an outpost: it opens
// on two held quests and the mission's objective, the player chooses the second quest, then the
// mission, then the second quest again and abandons it after the question.
void QuestWireRun() {
    DlgRunOnOwnRoot(L"questwire.dat", [] {
        IMissionCliGetContext()->mapKind = MISSION_MAP_OUTPOST;
        // The groups' remembered states live with the game context, which this world lacks.
        QuestGroupsCreate();
        for (uint32_t id : {1u, 2u}) {
            CharCliChallengeAddUnplaced(id, 0, QuestLiteral(L"Ruins").c_str(), QuestLiteral(L"Key").c_str(), L"",
                                        CHAR_CHALLENGE_NO_MAP);
        }
        CharCliQuestAdd(7, 0x1, QuestLiteral(L"Reach the gate").c_str());
        const uint32_t log = FrameCreate(0, FRAME_STYLE_POPUP, LOG_CODE, GmQuestLogProc, nullptr, L"QuestLog");
        FrameSetRect(log, Vec2{0, 0}, Vec2{400, 600});
        IFrameLayoutPass();
        PressEntry(LogEntry(log, NamedGroup(L"Ruins"), Code(2)));
        PressEntry(LogEntry(log, QUEST_CLASS_MISSION, QUEST_ITEM_CODE_MISSION));
        PressEntry(LogEntry(log, NamedGroup(L"Ruins"), Code(2)));
        CtlBtnPress(FrameGetChild(log, QUEST_LOG_CHILD_ABANDON));
        FrameNotify(FrameGetChild(log, QUEST_LOG_CHILD_CONFIRM), DLGMSG_NOTIFY_BUTTON_5, 0, nullptr);
        FrameDestroy(log);
        QuestGroupsDestroy();
    });
}

}  // namespace

// What the player chooses reaches the server: a quest made current (without a position to show),
// the current quest cleared for the mission's objectives, and the abandoned quest; each time the
// details page shows a quest whose details have not come, it asks for them.
TEST(QuestLogWireTest, ChoicesAndTheAbandonedQuestReachTheServer) {
    EXPECT_EXIT(TestGameRequestsRun({[] {}, QuestWireRun, 15, 18}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 16 [2]|18 [2, 1]|17 []|16 [2]|18 [2, 1]|15 [2]|\n"));
}
