// The skill capture dialog in the in-game view: what an offer shows, the capture button's state,
// a skill learned elsewhere, the end of the capture, the offers the view refuses, and the answers
// the loopback game server reads.
#include "ui/game/dialog/gmskcapture.h"

#include <string>
#include <vector>

#include "engine/const/constchar.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/gmskdialogs_test.h"

namespace {

const uint32_t CAPTURE_OFFER_MSG = 0x10000052;
const uint32_t CAPTURE_OVER_MSG = 0x10000053;
const uint32_t CAPTURE_BOSSES[] = {40, 41};

class GmSkillCaptureTest : public SkDialogTest {
protected:
    uint32_t Offer(const std::vector<uint32_t>& skills, uint32_t bosses = 2) {
        const GmSkillCaptureCreate offer = {bosses, CAPTURE_BOSSES, uint32_t(skills.size()), skills.data()};
        FrameBroadcast(CAPTURE_OFFER_MSG, const_cast<GmSkillCaptureCreate*>(&offer), 0);
        return Dialog(DLG_SKILL_CAPTURE);
    }
    static uint32_t Child(uint32_t dialog, uint32_t code) { return FrameGetChild(dialog, code); }
    static bool CanCapture(uint32_t dialog) { return FrameIsEnabled(Child(dialog, GM_SK_CAPTURE_CHILD_CAPTURE)); }
};

}  // namespace

// The result line says whether anything is new; only a skill the character lacks may be captured.
TEST_F(GmSkillCaptureTest, TheResultLineAndTheButtonFollowWhatIsKnown) {
    const struct {
        std::vector<uint32_t> known;
        std::vector<uint32_t> offered;
        uint32_t result;
        uint32_t selected;
        bool canCapture;
    } cases[] = {
        {{}, {SK_TEST_PLAIN, SK_TEST_ELITE}, 865, SK_TEST_ELITE, true},
        {{SK_TEST_PLAIN}, {SK_TEST_PLAIN, SK_TEST_ELITE}, 865, SK_TEST_PLAIN, false},
        {{SK_TEST_PLAIN, SK_TEST_ELITE}, {SK_TEST_PLAIN, SK_TEST_ELITE}, 866, SK_TEST_ELITE, false},
        {{}, {}, 867, 0, false},
    };
    for (const auto& c : cases) {
        Know(c.known);
        const uint32_t dialog = Offer(c.offered);
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(FrameGetChild(m_view, 61), dialog);
        EXPECT_EQ(MlText(Child(dialog, GM_SK_CAPTURE_CHILD_RESULT)), TextEncode(c.result)) << c.result;
        const uint32_t list = Child(dialog, GM_SK_CAPTURE_CHILD_SKILLS);
        GmCtlSkListEntry opened = {};
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &opened);
        EXPECT_EQ(CanCapture(dialog), opened.skillId && !(opened.flags & 1)) << c.result;
        for (uint32_t skill : c.offered)
            EXPECT_TRUE(Lists(list, skill)) << skill;
        if (c.selected) {
            const GmCtlSkListEntry selection = Select(list, c.selected);
            EXPECT_EQ(selection.flags, c.canCapture ? 0u : 3u) << c.selected;
        }
        EXPECT_EQ(CanCapture(dialog), c.canCapture) << c.result << " " << c.selected;
        GmDialogShow(m_view, DLG_SKILL_CAPTURE, false, nullptr);
    }
}

// The boss list names each boss; the skill list's heading names the player's professions, the
// secondary only where there is one apart from the primary.
TEST_F(GmSkillCaptureTest, TheHeadingNamesThePlayersProfessions) {
    const wchar_t* const two = TextEncodeArgs(868, TEXT_PARAM_ID1, ConstCharGetProfessionName(5), TEXT_PARAM_ID2,
                                              ConstCharGetProfessionName(3), TEXT_PARAM_END);
    const std::wstring both = two;
    const struct {
        uint32_t primary, secondary;
        std::wstring heading;
        const wchar_t* logged;
    } cases[] = {
        {5, 3, both, nullptr},
        {5, 0, TextEncodeArgs(869, TEXT_PARAM_ID1, ConstCharGetProfessionName(5), TEXT_PARAM_END), nullptr},
        {5, 5, TextEncodeArgs(869, TEXT_PARAM_ID1, ConstCharGetProfessionName(5), TEXT_PARAM_END),
         L"GmSkillCapture: a secondary profession equal to the primary 5 is left out"},
        {5, 11, TextEncodeArgs(869, TEXT_PARAM_ID1, ConstCharGetProfessionName(5), TEXT_PARAM_END),
         L"GmSkillCapture: profession 11 is no profession and is taken as none"},
        {40, 0, TextEncodeArgs(869, TEXT_PARAM_ID1, ConstCharGetProfessionName(0), TEXT_PARAM_END),
         L"GmSkillCapture: profession 40 is no profession and is taken as none"},
    };
    for (const auto& c : cases) {
        SetProfessions(c.primary, c.secondary);
        CTestLogCapture log;
        const uint32_t dialog = Offer({SK_TEST_PLAIN});
        EXPECT_EQ(Header(Child(dialog, GM_SK_CAPTURE_CHILD_SKILLS)), c.heading) << c.primary << " " << c.secondary;
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged)) << c.primary << " " << c.secondary;
        }
        const uint32_t bosses = Child(dialog, GM_SK_CAPTURE_CHILD_BOSSES);
        for (uint32_t boss = 0; boss < 2; ++boss)
            EXPECT_EQ(MlText(CtlFrameListGetItemFrameId(bosses, boss)), CharCliAgentGetName(CAPTURE_BOSSES[boss]));
    }
}

// Learning an offered skill elsewhere marks it known in the open dialog and takes the capture
// away; a skill that is not offered changes nothing.
TEST_F(GmSkillCaptureTest, ASkillLearnedElsewhereShowsAsKnown) {
    Know({});
    const uint32_t dialog = Offer({SK_TEST_PLAIN, SK_TEST_ELITE});
    const uint32_t list = Child(dialog, GM_SK_CAPTURE_CHILD_SKILLS);
    Select(list, SK_TEST_PLAIN);
    EXPECT_TRUE(CanCapture(dialog));
    CharCliSkillAddCopies(SK_TEST_OTHER, 1);
    EXPECT_FALSE(Lists(list, SK_TEST_OTHER));
    EXPECT_TRUE(CanCapture(dialog));
    CharCliSkillAddCopies(SK_TEST_PLAIN, 1);
    EXPECT_EQ(Select(list, SK_TEST_PLAIN).flags, 3u);
    EXPECT_FALSE(CanCapture(dialog));
    EXPECT_EQ(Select(list, SK_TEST_ELITE).flags, 0u);
    EXPECT_TRUE(CanCapture(dialog));
}

// The server's word that the capture is over closes the dialog; a new offer replaces an open one.
TEST_F(GmSkillCaptureTest, TheEndOfTheCaptureClosesAndANewOfferReplaces) {
    const uint32_t first = Offer({SK_TEST_PLAIN});
    const uint32_t second = Offer({SK_TEST_ELITE});
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_FALSE(Lists(Child(second, GM_SK_CAPTURE_CHILD_SKILLS), SK_TEST_PLAIN));
    EXPECT_TRUE(Lists(Child(second, GM_SK_CAPTURE_CHILD_SKILLS), SK_TEST_ELITE));
    FrameBroadcast(CAPTURE_OVER_MSG, nullptr, 0);
    EXPECT_EQ(Dialog(DLG_SKILL_CAPTURE), 0u);
    EXPECT_FALSE(FrameIsValid(second));
}

// An offer without a boss opens nothing; boss and skill ids that name none are left out of an
// offer.
TEST_F(GmSkillCaptureTest, OffersTheViewRefusesAndSkillsLeftOut) {
    {
        CTestLogCapture log;
        EXPECT_EQ(Offer({SK_TEST_PLAIN}, 0), 0u);
        EXPECT_TRUE(log.Has(L"GmView: a skill capture offer without bosses is ignored"));
    }
    CTestLogCapture log;
    const uint32_t bosses[] = {0x10000, 40};
    const std::vector<uint32_t> skills = {0, CONST_SKILLS, 0xFFFFFFFF, SK_TEST_PLAIN};
    const GmSkillCaptureCreate offer = {2, bosses, uint32_t(skills.size()), skills.data()};
    FrameBroadcast(CAPTURE_OFFER_MSG, const_cast<GmSkillCaptureCreate*>(&offer), 0);
    const uint32_t dialog = Dialog(DLG_SKILL_CAPTURE);
    EXPECT_TRUE(log.Has(L"GmSkillCapture: boss 65536 is no agent and is left out"));
    EXPECT_EQ(CtlFrameListGetItemFrameId(Child(dialog, GM_SK_CAPTURE_CHILD_BOSSES), 0), 0u);
    EXPECT_NE(CtlFrameListGetItemFrameId(Child(dialog, GM_SK_CAPTURE_CHILD_BOSSES), 1), 0u);
    ASSERT_NE(dialog, 0u);
    for (uint32_t skill : {0u, CONST_SKILLS, 0xFFFFFFFFu})
        EXPECT_TRUE(log.Has(L"GmSkillCapture: skill " + std::to_wstring(skill) + L" is no skill and is left out"));
    EXPECT_TRUE(Lists(Child(dialog, GM_SK_CAPTURE_CHILD_SKILLS), SK_TEST_PLAIN));
    EXPECT_EQ(MlText(Child(dialog, GM_SK_CAPTURE_CHILD_RESULT)), TextEncode(865));
}

// The buttons sit in the lower right corner, the bosses left of the skills, which take the most room.
TEST_F(GmSkillCaptureTest, TheLayoutPutsTheButtonsLowerRightAndTheBossesBesideTheSkills) {
    const uint32_t dialog = Offer({SK_TEST_PLAIN});
    FrameSetRect(dialog, Vec2{10, 10}, Vec2{700, 500});
    Layout();
    Vec2 size = {}, capture = {}, captureSize = {}, decline = {}, declineSize = {}, bosses = {}, bossesSize = {},
         skills = {}, skillsSize = {}, result = {};
    FrameGetRects(dialog, nullptr, &size, nullptr, nullptr);
    FrameGetRects(Child(dialog, GM_SK_CAPTURE_CHILD_CAPTURE), &capture, &captureSize, nullptr, nullptr);
    FrameGetRects(Child(dialog, GM_SK_CAPTURE_CHILD_DECLINE), &decline, &declineSize, nullptr, nullptr);
    FrameGetRects(Child(dialog, GM_SK_CAPTURE_CHILD_BOSSES), &bosses, &bossesSize, nullptr, nullptr);
    FrameGetRects(Child(dialog, GM_SK_CAPTURE_CHILD_SKILLS), &skills, &skillsSize, nullptr, nullptr);
    FrameGetRects(Child(dialog, GM_SK_CAPTURE_CHILD_RESULT), &result, nullptr, nullptr, nullptr);
    EXPECT_GE(captureSize.x, 120);
    EXPECT_GE(declineSize.x, 120);
    EXPECT_LE(capture.x + captureSize.x, decline.x);
    EXPECT_GT(capture.x, size.x / 3);
    EXPECT_GT(result.y, capture.y + captureSize.y - 1);
    EXPECT_LE(bosses.x + bossesSize.x, skills.x);
    EXPECT_GT(skillsSize.x, bossesSize.x);
    EXPECT_GT(skills.y, result.y);
    EXPECT_GT(skillsSize.y, 100);
}

namespace {

const uint32_t CAPTURE_WIRE_BOSS = 40;
const uint32_t CAPTURE_WIRE_SKILLS[] = {SK_TEST_PLAIN, SK_TEST_ELITE};

uint32_t CaptureWireOffer() {
    const GmSkillCaptureCreate offer = {1, &CAPTURE_WIRE_BOSS, 2, CAPTURE_WIRE_SKILLS};
    return FrameCreate(0, FRAME_STYLE_POPUP, 1, GmSkillCaptureProc, const_cast<GmSkillCaptureCreate*>(&offer),
                       L"DlgSkillCapture");
}

// The dialog on a frame root of its own inside the program the run starts: a capture, a decline
// and a close.
void CaptureWireRun() {
    DlgRunOnOwnRoot(L"skcapturewire.dat", [] {
        SkDialogWireDevice();
        uint32_t dialog = CaptureWireOffer();
        FrameSendMessage(FrameGetChild(dialog, GM_SK_CAPTURE_CHILD_SKILLS), GM_CTL_SK_LIST_MSG_SELECT,
                         reinterpret_cast<void*>(uintptr_t(SK_TEST_ELITE)), nullptr);
        CtlBtnPress(FrameGetChild(dialog, GM_SK_CAPTURE_CHILD_CAPTURE));
        EXPECT_FALSE(FrameIsValid(dialog));
        dialog = CaptureWireOffer();
        CtlBtnPress(FrameGetChild(dialog, GM_SK_CAPTURE_CHILD_DECLINE));
        EXPECT_FALSE(FrameIsValid(dialog));
        dialog = CaptureWireOffer();
        FrameClose(dialog);
        EXPECT_FALSE(FrameIsValid(dialog));
        // The end of the capture closes it without an answer.
        dialog = CaptureWireOffer();
        FrameBroadcast(CAPTURE_OVER_MSG, nullptr, 0);
        EXPECT_FALSE(FrameIsValid(dialog));
    });
}

void CaptureWireNoTables() {}

}  // namespace

// The capture carries the chosen skill; declining, and closing the window, decline once each.
TEST(GmSkillCaptureWireTest, CaptureAndDeclineReachTheServer) {
    EXPECT_EXIT(TestGameRequestsRun({CaptureWireNoTables, CaptureWireRun, 88, 89}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 89 [11]|88 []|88 []|\n"));
}
