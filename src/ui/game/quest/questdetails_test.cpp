// The quest log's details pages: a quest's objectives, caption and description from the
// character client, a quest whose details come later, and the current mission's objectives as
// they are added, completed and renamed.
#include "ui/game/quest/questdetails.h"

#include "client/char/cli/chcliui.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtext.h"
#include "testkit/logcapture.h"
#include "ui/game/quest/questpage_test.h"

namespace {

const uint32_t NO_MAP = 877;
const uint32_t CAPTION_MAP = 12;

class QuestDetailsTest : public QuestPageTest {
protected:
    static uint32_t Objectives(uint32_t page) { return FrameGetChild(page, QUEST_CHALLENGE_PAGE_CHILD_OBJECTIVES); }
    static uint32_t Caption(uint32_t page) { return FrameGetChild(page, QUEST_CHALLENGE_PAGE_CHILD_CAPTION); }
    static std::wstring CaptionText(uint32_t page) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(Caption(page), &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    static std::wstring Description(uint32_t page) {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(page, QUEST_CHALLENGE_PAGE_CHILD_DESCRIPTION), &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    uint32_t ChallengePage(uint32_t id) {
        const QuestTag tag = {QUEST_TYPE_CHALLENGE, id};
        return MakePage(QuestChallengePageProc, &tag);
    }
    static uint32_t MissionList(uint32_t page) {
        return CtlViewGetPageFrame(FrameGetChild(page, QUEST_MISSION_PAGE_CHILD_VIEW));
    }
};

}  // namespace

// The quest's objectives text gives one line per marker, the completed one with the other
// bullet image, each line's words as they stand.
TEST_F(QuestDetailsTest, ObjectivesBecomeLinesOpenAndCompleted) {
    AddDetailed(40, L"", NO_MAP, QuestLiteral(L"Walk north."), QuestLiteral(L"{s}Find the key{sc}Open the door"));
    const uint32_t page = ChallengePage(40);
    DeliverObjectives(page, L"{s}Find the key{sc}Open the door");
    const std::vector<QuestShownLine> lines = Lines(Objectives(page));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].coded, QuestLiteral(L"Find the key"));
    EXPECT_EQ(lines[1].coded, QuestLiteral(L"Open the door"));
    EXPECT_TRUE(lines[0].bullet && lines[1].bullet);
    EXPECT_NE(lines[0].bulletImage, lines[1].bulletImage);
    EXPECT_EQ(Description(page), QuestLiteral(L"Walk north."));
    QuestTag tag = QUEST_TAG_NONE;
    FrameSendMessage(page, QUEST_PAGE_MSG_GET_TAG, &tag, nullptr);
    EXPECT_TRUE(QuestTagEqual(tag, {QUEST_TYPE_CHALLENGE, 40}));
}

// The caption line names the map and the caption, one of them, or is hidden; a map id beyond the
// map table is logged and left out.
TEST_F(QuestDetailsTest, TheCaptionLineNamesWhatItHas) {
    const std::wstring caption = QuestLiteral(L"Ruins");
    const std::wstring map = TextEncode(ConstMissionGetClientData(CAPTION_MAP)->name);
    const struct {
        bool withCaption;
        uint32_t map;
        std::wstring shown;  // empty: hidden
        bool logged;
    } cases[] = {
        {true, CAPTION_MAP, TextEncodeArgs(1127, TEXT_PARAM_SEG1, caption.c_str(), TEXT_PARAM_SEG2, map.c_str(), TEXT_PARAM_END), false},
        {false, CAPTION_MAP, TextEncodeArgs(1126, TEXT_PARAM_SEG1, map.c_str(), TEXT_PARAM_END), false},
        {true, NO_MAP, TextEncodeArgs(1126, TEXT_PARAM_SEG1, caption.c_str(), TEXT_PARAM_END), false},
        {true, 878, TextEncodeArgs(1126, TEXT_PARAM_SEG1, caption.c_str(), TEXT_PARAM_END), true},
        {false, NO_MAP, L"", false},
        {false, 0xFFFF, L"", true},
    };
    uint32_t id = 50;
    for (const auto& c : cases) {
        CTestLogCapture log;
        AddDetailed(id, c.withCaption ? caption : L"", c.map, QuestLiteral(L"d"), L"");
        const uint32_t page = ChallengePage(id);
        EXPECT_EQ(FrameIsShown(Caption(page)), !c.shown.empty()) << id;
        if (!c.shown.empty()) {
            EXPECT_EQ(CaptionText(page), c.shown) << id;
        }
        EXPECT_EQ(QuestLogged(log, L"is not a map"), c.logged) << id;
        FrameDestroy(page);
        ++id;
    }
}

// A quest without a description shows text 1 and says so in the log.
TEST_F(QuestDetailsTest, AMissingDescriptionShowsTextOneAndIsLogged) {
    CTestLogCapture log;
    AddDetailed(41, L"", NO_MAP, L"", L"");
    const uint32_t page = ChallengePage(41);
    EXPECT_EQ(Description(page), TextEncode(1));
    EXPECT_TRUE(QuestLogged(log, L"No description text found for challenge 41"));
    EXPECT_TRUE(Lines(Objectives(page)).empty());
}

// A quest whose details have not arrived shows an empty page; it fills when they come, and the
// details of another quest leave it alone.
TEST_F(QuestDetailsTest, APageFillsWhenItsDetailsArrive) {
    AddQuest(42, 0);
    AddQuest(43, 0);
    const uint32_t page = ChallengePage(42);
    EXPECT_TRUE(Lines(Objectives(page)).empty());
    EXPECT_FALSE(FrameIsShown(Caption(page)));
    EXPECT_EQ(Description(page), L"");
    CharCliChallengeSetDetails(43, QuestLiteral(L"other").c_str(), QuestLiteral(L"{s}Other").c_str());
    EXPECT_TRUE(Lines(Objectives(page)).empty());
    CharCliChallengeSetDetails(42, QuestLiteral(L"Go.").c_str(), QuestLiteral(L"{s}One{s}Two{s}Three").c_str());
    DeliverObjectives(page, L"{s}One{s}Two{s}Three");
    EXPECT_EQ(Lines(Objectives(page)).size(), 3u);
    EXPECT_EQ(Description(page), QuestLiteral(L"Go."));
    EXPECT_FALSE(FrameIsShown(Caption(page)));
    // A new objectives text replaces the lines; an empty one clears them.
    DeliverObjectives(page, L"{sc}One");
    EXPECT_EQ(Lines(Objectives(page)).size(), 1u);
    CharCliChallengeSetDetail2(42, L"");
    EXPECT_TRUE(Lines(Objectives(page)).empty());
}

// The page's parts stack from the top: the objectives, a font height, the description.
TEST_F(QuestDetailsTest, TheObjectivesStandAboveTheDescription) {
    AddDetailed(44, L"", NO_MAP, QuestLiteral(L"Walk north."), QuestLiteral(L"{s}Find the key{sc}Open the door"));
    const uint32_t page = ChallengePage(44);
    DeliverObjectives(page, L"{s}Find the key{sc}Open the door");
    Layout();
    Vec2 listPos = {}, listSize = {}, textPos = {}, textSize = {};
    FrameGetRects(Objectives(page), &listPos, &listSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(page, QUEST_CHALLENGE_PAGE_CHILD_DESCRIPTION), &textPos, &textSize, nullptr, nullptr);
    EXPECT_GT(listSize.y, 0.0f);
    EXPECT_GT(listSize.x, 0.0f);
    const float gap = FrameGetFontHeight(page);
    // Frames stand on their lower left corners.
    EXPECT_FLOAT_EQ(textPos.y + textSize.y + gap, listPos.y);
}

// The mission's objectives: a line each, without a bullet where bit 0 is clear; lines complete and
// change their words as the character client says.
TEST_F(QuestDetailsTest, MissionObjectivesFollowTheCharacterClient) {
    CharCliQuestAdd(7, 0x1, QuestLiteral(L"Reach the gate").c_str());
    CharCliQuestAdd(8, 0x0, QuestLiteral(L"Stay hidden").c_str());
    const uint32_t page = MakePage(QuestMissionPageProc, nullptr);
    const uint32_t list = MissionList(page);
    std::vector<QuestShownLine> lines = Lines(list);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].bullet);
    EXPECT_FALSE(lines[1].bullet);
    const uint32_t openImage = lines[0].bulletImage;
    CharCliQuestAdd(9, 0x3, QuestLiteral(L"Already done").c_str());
    CharCliQuestSetDone(7);
    CharCliQuestRename(8, QuestLiteral(L"Stay out of sight").c_str());
    lines = Lines(list);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].bulletImage, openImage);
    EXPECT_EQ(lines[1].coded, QuestLiteral(L"Stay out of sight"));
    EXPECT_NE(lines[2].bulletImage, openImage);
    QuestTag tag = QUEST_TAG_NONE;
    FrameSendMessage(page, QUEST_PAGE_MSG_GET_TAG, &tag, nullptr);
    EXPECT_EQ(tag.questType, QUEST_TYPE_MISSION);
}

// An objective without words is logged and left out; a renaming to no words keeps the old ones.
TEST_F(QuestDetailsTest, AnEmptyMissionObjectiveIsLoggedAndSkipped) {
    CTestLogCapture log;
    CharCliQuestAdd(7, 0x1, L"");
    CharCliQuestAdd(8, 0x1, QuestLiteral(L"Reach the gate").c_str());
    const uint32_t page = MakePage(QuestMissionPageProc, nullptr);
    CharCliQuestAdd(9, 0x1, L"");
    CharCliQuestRename(8, L"");
    const std::vector<QuestShownLine> lines = Lines(MissionList(page));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].coded, QuestLiteral(L"Reach the gate"));
    EXPECT_TRUE(QuestLogged(log, L"Quest objective 7 has no text"));
    EXPECT_TRUE(QuestLogged(log, L"Quest objective 9 has no text"));
    EXPECT_TRUE(QuestLogged(log, L"Quest objective 8 has no text; the old one stays"));
}

// A '<' of the quest's words arrives quoted for the markup; its line shows it as it stands, and a
// line of characters no literal carries is logged and left out.
TEST_F(QuestDetailsTest, ObjectiveWordsStandAsWritten) {
    AddDetailed(45, L"", NO_MAP, QuestLiteral(L"d"), QuestLiteral(L"x"));
    const uint32_t page = ChallengePage(45);
    CTestLogCapture log;
    DeliverObjectives(page, L"{s}Pay <quote=1><5{sc}\x01 bad{s}Go");
    const std::vector<QuestShownLine> lines = Lines(Objectives(page));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].coded, QuestLiteral(L"Pay <5"));
    EXPECT_EQ(lines[1].coded, QuestLiteral(L"Go"));
    EXPECT_TRUE(QuestLogged(log, L"Quest 45: an objective holds character 1; left out"));
}
