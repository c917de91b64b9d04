// The quest completion panel in the in-game view: made by the first completion, its notes and
// rewards, their times, its end, and the server data it leaves out.
#include "ui/game/gmquestcomplete.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "client/comm/commcli.h"
#include "client/party/partycliint.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/gmcinematic.h"
#include "ui/game/gmview_test.h"

namespace {

const uint32_t CHILD_QUEST_COMPLETE = 8;
const wchar_t NOTES[] = L"\x108\x107The bridge stands again\x1";

class GmQuestCompleteTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        EnterMap();
        ASSERT_NE(View(), 0u);
    }
    void TearDown() override {
        IMissionCliGetContext()->mapId = MISSIONS;
        LeaveMap();
        GmViewTest::TearDown();
    }
    // The player is on the first map whose record has map kind `kind`.
    static void UseMapOfKind(uint32_t kind) {
        for (uint32_t map = 0; map < MISSIONS; ++map) {
            if (ConstMissionGetClientData(map)->world == kind) {
                IMissionCliGetContext()->mapId = map;
                return;
            }
        }
        FAIL() << "no map of kind " << kind;
    }
    uint32_t Panel() const { return FrameGetChild(View(), CHILD_QUEST_COMPLETE); }
    uint32_t PanelChild(uint32_t code) const { return Panel() ? FrameGetChild(Panel(), code) : 0; }
    std::wstring RewardsText() const {
        TArray<wchar_t> coded;
        if (uint32_t rewards = PanelChild(GM_QUEST_COMPLETE_CHILD_REWARDS))
            FrameSendMessage(rewards, CTLTEXTML_MSG_GET_CODED_TEXT, nullptr, &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    // Runs the timers and fades of `seconds` in steps of a tenth of a second.
    static void Run(float seconds) {
        for (uint32_t ms = 0; ms < uint32_t(seconds * 1000); ms += 100) {
            IFrameTimersTick(0.1f);
            IFrameContentPass(0.1f);
        }
    }
    static void SetPartyMode(bool on) {
        uint32_t& flags = IPartyCliGetContext()->partyFlags;
        flags = on ? flags | PARTY_FLAG_MODE : flags & ~PARTY_FLAG_MODE;
    }
    static void Complete(uint32_t msgId, const wchar_t* notes, const GmQuestReward* rewards, uint32_t count,
                         uint32_t held = 0, uint32_t gained = 0) {
        GmQuestCompleteMsg msg = {notes, count, rewards, held, gained};
        FrameBroadcast(msgId, &msg, 0);
    }
};

std::wstring Encoded(const wchar_t* coded) {
    return coded;
}

bool LogHas(const CTestLogCapture& log, const wchar_t* text) {
    for (const std::wstring& line : log.Lines()) {
        if (line.find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

// The first completion makes the panel with its notes and rewards; the simple reward reads as its
// numbers allow.
TEST_F(GmQuestCompleteTest, ASimpleRewardShowsTheTextItsNumbersAllow) {
    const struct {
        uint32_t p, a, b;
        std::wstring expected;
    } cases[] = {
        {5, 0, 0, Encoded(TextEncodeArgs(1237, TEXT_PARAM_NUM1, 5, TEXT_PARAM_END))},
        {0, 0, 0, Encoded(TextEncode(3))},
        {5, 6, 0, Encoded(TextEncodeArgs(61802, TEXT_PARAM_NUM1, 5, TEXT_PARAM_NUM2, 6, TEXT_PARAM_END))},
        {5, 0, 7, Encoded(TextEncodeArgs(64899, TEXT_PARAM_NUM1, 5, TEXT_PARAM_NUM2, 7, TEXT_PARAM_END))},
        {5, 6, 7,
         Encoded(TextEncodeArgs(61803, TEXT_PARAM_NUM1, 5, TEXT_PARAM_NUM2, 6, TEXT_PARAM_NUM3, 7, TEXT_PARAM_END))},
    };
    for (const auto& c : cases) {
        const GmQuestReward reward = {GM_QUEST_REWARD_SIMPLE, {c.p, c.a, c.b}, {}};
        Complete(UI_MSG_QUEST_COMPLETE_MISSION, NOTES, &reward, 1);
        ASSERT_NE(Panel(), 0u);
        EXPECT_NE(PanelChild(GM_QUEST_COMPLETE_CHILD_NOTES), 0u);
        EXPECT_EQ(RewardsText(), c.expected) << c.p << " " << c.a << " " << c.b;
    }
}

// The notes and rewards fade after 7 seconds; once they are gone the panel ends within a second.
TEST_F(GmQuestCompleteTest, ThePanelEndsOnceItsTextsHaveFaded) {
    const GmQuestReward reward = {GM_QUEST_REWARD_SIMPLE, {5, 0, 0}, {}};
    Complete(UI_MSG_QUEST_COMPLETE, NOTES, &reward, 1);
    ASSERT_NE(Panel(), 0u);
    Run(6.5f);
    EXPECT_NE(PanelChild(GM_QUEST_COMPLETE_CHILD_NOTES), 0u);
    EXPECT_NE(PanelChild(GM_QUEST_COMPLETE_CHILD_REWARDS), 0u);
    Run(2.5f);
    EXPECT_EQ(PanelChild(GM_QUEST_COMPLETE_CHILD_NOTES), 0u);
    EXPECT_EQ(PanelChild(GM_QUEST_COMPLETE_CHILD_REWARDS), 0u);
    Run(1.2f);
    EXPECT_EQ(Panel(), 0u);
}

// A second completion replaces the first's texts and starts their 7 seconds again.
TEST_F(GmQuestCompleteTest, ASecondCompletionRestartsTheTextsTime) {
    const GmQuestReward first = {GM_QUEST_REWARD_SIMPLE, {5, 0, 0}, {}};
    const GmQuestReward second = {GM_QUEST_REWARD_SIMPLE, {9, 0, 0}, {}};
    Complete(UI_MSG_QUEST_COMPLETE_MISSION, NOTES, &first, 1);
    const uint32_t panel = Panel();
    Run(5);
    Complete(UI_MSG_QUEST_COMPLETE_MISSION, NOTES, &second, 1);
    EXPECT_EQ(Panel(), panel);
    EXPECT_EQ(RewardsText(), Encoded(TextEncodeArgs(1237, TEXT_PARAM_NUM1, 9, TEXT_PARAM_END)));
    Run(5);
    EXPECT_NE(PanelChild(GM_QUEST_COMPLETE_CHILD_NOTES), 0u);
    EXPECT_NE(PanelChild(GM_QUEST_COMPLETE_CHILD_REWARDS), 0u);
}

uint32_t s_questLines;

uint32_t CountQuestLinesProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CHAT_PRINT && static_cast<const CommChatPrint*>(data)->commType == 10)
        ++s_questLines;
    return FrameDefProc(hdr, data, result);
}

// The notes and the reward go to the chat once per completion, also when the panel is already up
// and hears the message beside the view.
TEST_F(GmQuestCompleteTest, EachCompletionIsWrittenToTheChatOnce) {
    const uint32_t counter = FrameCreate(0, FRAME_STYLE_HIDDEN, 9, CountQuestLinesProc, nullptr, nullptr);
    FrameSubscribe(counter, UI_MSG_CHAT_PRINT);
    s_questLines = 0;
    const GmQuestReward reward = {GM_QUEST_REWARD_SIMPLE, {5, 0, 0}, {}};
    Complete(UI_MSG_QUEST_COMPLETE_MISSION, NOTES, &reward, 1);
    EXPECT_EQ(s_questLines, 2u);
    Complete(UI_MSG_QUEST_COMPLETE_MISSION, NOTES, &reward, 1);
    EXPECT_EQ(s_questLines, 4u);
    // The unlogged completion keeps its reward out of the chat.
    Complete(UI_MSG_QUEST_COMPLETE, NOTES, &reward, 1);
    EXPECT_EQ(s_questLines, 5u);
    FrameDestroy(counter);
}

// The notes hang 70 units under the upper letterbox bar and the rewards stand 60 over the lower
// one, both centred.
TEST_F(GmQuestCompleteTest, TheTextsKeepClearOfTheLetterboxBars) {
    const GmQuestReward reward = {GM_QUEST_REWARD_SIMPLE, {5, 6, 7}, {}};
    Complete(UI_MSG_QUEST_COMPLETE_MISSION, NOTES, &reward, 1);
    IFrameLayoutPass();
    const float bar = GmCinematicGetBarHeight(FrameGetRootSize());
    ASSERT_GT(bar, 0);
    Vec2 position, size, client;
    FrameGetRects(PanelChild(GM_QUEST_COMPLETE_CHILD_NOTES), &position, &size, &client, nullptr);
    ASSERT_GT(size.y, 0);
    EXPECT_NEAR(position.y + size.y, client.y - bar - 70, 0.5f);
    EXPECT_NEAR(position.x + size.x / 2, client.x / 2, 0.5f);
    FrameGetRects(PanelChild(GM_QUEST_COMPLETE_CHILD_REWARDS), &position, &size, &client, nullptr);
    ASSERT_GT(size.y, 0);
    EXPECT_NEAR(position.y, bar + 60, 0.5f);
    EXPECT_NEAR(position.x + size.x / 2, client.x / 2, 0.5f);
}

// Medal rewards list each medal under their title.
TEST_F(GmQuestCompleteTest, MedalRewardsAreListedUnderTheirTitle) {
    const GmQuestReward medals[2] = {{1, {10, 20, 30}, {}}, {3, {1, 2, 3}, {}}};
    Complete(UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, NOTES, medals, 2, 2);
    const std::wstring shown = RewardsText();
    const std::wstring title = TextEncode(33631);
    ASSERT_GE(shown.size(), title.size());
    EXPECT_EQ(shown.substr(0, title.size()), title);
    EXPECT_GT(shown.size(), title.size());
}

// The trophy follows the message, the map's kind, the party's mode and the medal or flags. No
// trophy is downloaded here, so each choice shows in the line that says it has no sequence.
TEST_F(GmQuestCompleteTest, TheTrophyFollowsTheMapKindPartyModeAndFlags) {
    const uint32_t P = COMPLETION_FLAG_PRIMARY;
    const uint32_t S = COMPLETION_FLAG_SECONDARY;
    const struct {
        uint32_t msgId;
        uint32_t mapKind;
        bool partyMode;
        uint32_t medalOrHeld, gained;
        const wchar_t* line;
    } cases[] = {
        {UI_MSG_QUEST_COMPLETE, 0, 0, 0, 0, L"trophy 301094 has no sequence 35E6AE29"},
        {UI_MSG_QUEST_COMPLETE_MISSION, 0, 0, 0, 0, L"trophy 301107 has no sequence 35E6AE29"},
        {UI_MSG_LOCATION_BIT_SET, 0, 0, 0, 0, L"trophy 293044 has no sequence D08981E2"},
        {UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 2, 0, 1, 0, L"trophy 175190 has no sequence 31E4DA33"},
        {UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 4, 0, 3, 0, L"trophy 229493 has no sequence 3000A470"},
        {UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 5, 1, 1, 0, L"trophy 293044 has no sequence EED59343"},
        {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 1, P, S, L"trophy 293044 has no sequence 36375250"},
        {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 1, 1, 0, S, L"trophy 293044 has no sequence EFFC3528"},
        {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 0, S, P, L"trophy 9179 has no sequence CB8A2E7F"},
        {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 0, 0, P, L"trophy 9179 has no sequence EED59343"},
        {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 0, P, S, L"trophy 9179 has no sequence B23844D1"},
        {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 0, 0, S, L"trophy 9179 has no sequence EFFC3528"},
    };
    for (const auto& c : cases) {
        UseMapOfKind(c.mapKind);
        SetPartyMode(c.partyMode);
        CTestLogCapture log;
        Complete(c.msgId, NOTES, nullptr, 0, c.medalOrHeld, c.gained);
        EXPECT_TRUE(LogHas(log, c.line)) << c.line;
    }
    SetPartyMode(false);
}

// Server data that has no trophy or no reading is logged and left out; the rest shows.
TEST_F(GmQuestCompleteTest, MalformedServerDataIsLeftOut) {
    const GmQuestReward simple = {GM_QUEST_REWARD_SIMPLE, {5, 0, 0}, {}};
    const GmQuestReward simpleAmongMedals[2] = {{1, {1, 2, 3}, {}}, simple};
    const GmQuestReward unknownKind = {9, {1, 2, 3}, {}};
    const wchar_t malformed[] = {0x0108, 0x0107, 0};  // a literal without its end
    const struct {
        uint32_t msgId;
        uint32_t mapKind;
        const wchar_t* notes;
        const GmQuestReward* rewards;
        uint32_t count;
        uint32_t medalOrHeld, gained;
        const wchar_t* line;
        bool notesShown, rewardsShown;
    } cases[] = {
        {UI_MSG_QUEST_COMPLETE_MISSION, 0, NOTES, simpleAmongMedals, 2, 0, 0, L"a simple reward among 2", true, false},
        {UI_MSG_QUEST_COMPLETE_MISSION, 0, NOTES, &unknownKind, 1, 0, 0, L"reward kind 9", true, false},
        {UI_MSG_QUEST_COMPLETE_MISSION, 0, malformed, &simple, 1, 0, 0, L"malformed completion notes", false, true},
        {UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 2, NOTES, &simple, 1, 0, 0, L"medal 0 has no trophy", true, true},
        {UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 2, NOTES, &simple, 1, 4, 0, L"medal 4 has no trophy", true, true},
        {UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 0, NOTES, &simple, 1, 1, 0, L"map kind 0 has no medal", true, true},
        {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 2, NOTES, &simple, 1, 0, 1, L"map kind 2 has no completion", true,
         true},
        {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, NOTES, &simple, 1, 3, 0, L"no completion flag gained", true, true},
        {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, NOTES, &simple, 1, 0, 0xFFFFFFFC, L"no completion flag gained",
         true, true},
    };
    for (const auto& c : cases) {
        UseMapOfKind(c.mapKind);
        CTestLogCapture log;
        Complete(c.msgId, c.notes, c.rewards, c.count, c.medalOrHeld, c.gained);
        EXPECT_TRUE(LogHas(log, c.line)) << c.line;
        ASSERT_NE(Panel(), 0u);
        EXPECT_EQ(PanelChild(GM_QUEST_COMPLETE_CHILD_NOTES) != 0, c.notesShown) << c.line;
        EXPECT_EQ(PanelChild(GM_QUEST_COMPLETE_CHILD_REWARDS) != 0, c.rewardsShown) << c.line;
    }
}

// Mutated messages on mutated maps, each followed by the panel's timers and layout: nothing
// crashes, hangs or asserts.
TEST_F(GmQuestCompleteTest, FuzzedCompletionsRunSafely) {
    struct Completion {
        uint32_t message;  // modulo the five messages
        uint32_t map;
        uint32_t partyMode;
        uint32_t count;
        uint32_t medalOrHeld, gained;
        GmQuestReward rewards[3];
    };
    const Completion samples[] = {
        {1, 0, 0, 1, 0, 0, {{GM_QUEST_REWARD_SIMPLE, {5, 6, 7}, {}}}},
        {2, 0, 0, 3, 2, 0, {{1, {1, 2, 3}, {}}, {2, {4, 5, 6}, {}}, {3, {7, 8, 9}, {}}}},
        {3, 0, 1, 1, 1, 2, {{GM_QUEST_REWARD_SIMPLE, {0, 1, 0}, {}}}},
    };
    std::vector<std::string> inputs;
    for (const Completion& sample : samples)
        inputs.emplace_back(reinterpret_cast<const char*>(&sample), sizeof(sample));
    TestFuzz(inputs, 167, 80, [&](const uint8_t* data, size_t bytes) {
        Completion c = {};
        std::memcpy(&c, data, std::min(bytes, sizeof(c)));
        IMissionCliGetContext()->mapId = c.map % (MISSIONS + 1);
        SetPartyMode(c.partyMode & 1);
        // The posters hand over as many rewards as they hold.
        Complete(UI_MSG_QUEST_COMPLETE + c.message % 5, NOTES, c.rewards, c.count % 4, c.medalOrHeld, c.gained);
        IFrameLayoutPass();
        Run(0.5f);
    });
    SetPartyMode(false);
}

}  // namespace
