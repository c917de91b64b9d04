// The non-player line in its queue on a clock the test steps: how long it stays by its given time
// or its line, that a newer line waiting cuts a long one short, where its texts stand, what the
// chat records of it and the sound it plays, and a malformed text from the server.
#include "ui/game/dialog/gmagentdialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "client/agentview/avsound_test.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "ui/game/gmhudtext_test.h"

namespace {

const uint32_t SPEAKER = 0x51;
const uint32_t LEFT = 0;

// The chat lines published, as the chat log would take them.
struct ChatRecord {
    uint32_t channel;
    std::wstring text, name;
    uint32_t agent, quiet;
};
std::vector<ChatRecord> s_chat;

uint32_t ChatListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CHAT_SERVER_MESSAGE) {
        const CharCliChatServerMessageLine& line = *static_cast<const CharCliChatServerMessageLine*>(data);
        s_chat.push_back({line.channel, line.text ? line.text : L"(null)", line.name ? line.name : L"(null)",
                          line.agent, line.quiet});
    }
    return FrameDefProc(hdr, data, result);
}

class GmAgentDialogueTest : public GmHudTextTest {
protected:
    uint32_t Add(const wchar_t* line, uint32_t displayMs, const wchar_t* name = nullptr) {
        m_lines[m_count] = {SPEAKER, name ? name : Literal(L"Ferra"), line, displayMs, 1};
        return GmHudTextTest::Add(GmAgentDialogueProc, &m_lines[m_count++]);
    }

    // Until the text control has its text decoded (a few seconds at most).
    static void WaitDecoded(uint32_t text) {
        TArray<wchar_t> decoded;
        for (int i = 0; i < 4000 && (CtlTextMlGetDecodedText(text, &decoded), decoded.Count() <= 1); ++i) {
            TextUpdate(32);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            IFrameContentPass(0.0001f);
        }
    }

    CharCliGameDialogLine m_lines[4] = {};
    int m_count = 0;
};

// Its given time, or 1 s and 0.075 s a character to read, then 1 s more while nothing waits.
TEST_F(GmAgentDialogueTest, ALineStaysItsTimeOrItsReadingTimeAndASecond) {
    const struct {
        uint32_t characters, displayMs;
        float seconds;
    } cases[] = {{40, 0, 5}, {10, 0, 2.75f}, {40, 3000, 4}, {0, 0, 2}};
    for (const auto& c : cases) {
        const uint32_t line = Add(c.characters ? Literal(std::wstring(c.characters, L'l')) : nullptr, c.displayMs);
        ASSERT_TRUE(line);
        EXPECT_EQ(FrameGetChild(line, GM_AGENT_DIALOGUE_CHILD_LINE) != 0, c.characters != 0);
        EXPECT_TRUE(FrameGetChild(line, GM_AGENT_DIALOGUE_CHILD_NAME));
        EXPECT_NEAR(ShownFor(line), c.seconds, 0.15f) << c.characters << " " << c.displayMs;
        Step(1.05f);
        Step(0);
        EXPECT_FALSE(Alive(line)) << c.characters << " " << c.displayMs << ": gone after its fade";
        m_count = 0;
    }
}

// A line of 10 s that a newer line comes to wait behind ends 4 s after its start, at once when
// the newer one comes later than that.
TEST_F(GmAgentDialogueTest, ALongLineIsHurriedToFourSecondsByANewerOne) {
    const struct {
        float waitBeforeNewer, seconds;
    } cases[] = {{1, 4}, {3.5f, 4}, {4.5f, 4.5f}};
    for (const auto& c : cases) {
        const uint32_t line = Add(Literal(L"long"), 10000);
        ASSERT_TRUE(line);
        Step(c.waitBeforeNewer);
        TimeAdvance(uint32_t(c.waitBeforeNewer * 1000));
        m_lines[1] = {SPEAKER, Literal(L"Ferra"), Literal(L"next"), 1000, 1};
        UiPlacementItem item = {0, 0, GmAgentDialogueProc, &m_lines[1]};
        uint32_t newer = 0;
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &item, &newer);
        float seconds = c.waitBeforeNewer;
        while (Alive(line) && FrameGetOpacity(line) >= 1 && seconds < 20) {
            Step(0.1f);
            seconds += 0.1f;
        }
        EXPECT_NEAR(seconds, c.seconds, 0.15f) << c.waitBeforeNewer;
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
        Step(0);
        m_count = 0;
    }
}

TEST_F(GmAgentDialogueTest, ADoubleClickOnTheLinePutsItAway) {
    const struct {
        uint32_t button, doubleClick, over;
        bool gone;
    } cases[] = {{LEFT, 1, 1, true}, {LEFT, 0, 1, false}, {1, 1, 1, false}, {LEFT, 1, 0, false}};
    for (const auto& c : cases) {
        const uint32_t line = Add(Literal(L"hello"), 3000);
        FrameMsgMouse mouse = {c.button, c.doubleClick, 10, 10, c.over, 1, 0};
        IFrameSend(IFrameGet(line), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        Step(0);
        EXPECT_EQ(!Alive(line), c.gone) << c.button << " " << c.doubleClick << " " << c.over;
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
        Step(0);
        m_count = 0;
    }
}

TEST_F(GmAgentDialogueTest, AMalformedTextIsLeftOut) {
    const wchar_t bad[] = {0x0101, 0x0001, 0};
    const uint32_t line = Add(bad, 2000, bad);
    ASSERT_TRUE(line);
    EXPECT_FALSE(FrameGetChild(line, GM_AGENT_DIALOGUE_CHILD_NAME));
    EXPECT_FALSE(FrameGetChild(line, GM_AGENT_DIALOGUE_CHILD_LINE));
    EXPECT_NEAR(ShownFor(line), 3, 0.15f);
}

// The chat records a line once, as it shows, without a speech balloon: the texts as shown, so a
// malformed name goes as none and a malformed line not at all.
TEST_F(GmAgentDialogueTest, AShownLineIsRecordedQuietlyInTheChat) {
    const wchar_t bad[] = {0x0101, 0x0001, 0};
    const uint32_t listener = FrameCreate(0, 0, 0, ChatListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_CHAT_SERVER_MESSAGE);
    const std::wstring name = Literal(L"Ferra");
    const std::wstring line = Literal(L"The gate is shut");
    const struct {
        const wchar_t* name;
        const wchar_t* line;
        std::vector<std::wstring> recorded;  // line, then name
    } cases[] = {{name.c_str(), line.c_str(), {line, name}},
                 {bad, line.c_str(), {line, L""}},
                 {name.c_str(), bad, {}}};
    for (const auto& c : cases) {
        s_chat.clear();
        const uint32_t shown = Add(c.line, 2000, c.name);
        ASSERT_TRUE(shown);
        // A second line waits behind it: not recorded before it shows.
        m_lines[1] = {SPEAKER, name.c_str(), line.c_str(), 1000, 1};
        UiPlacementItem item = {0, 0, GmAgentDialogueProc, &m_lines[1]};
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &item, nullptr);
        Step(0.5f);
        ASSERT_EQ(s_chat.size(), c.recorded.empty() ? 0u : 1u);
        if (!c.recorded.empty()) {
            EXPECT_EQ(s_chat[0].channel, 11u);
            EXPECT_EQ(s_chat[0].text, c.recorded[0]);
            EXPECT_EQ(s_chat[0].name, c.recorded[1]);
            EXPECT_EQ(s_chat[0].agent, SPEAKER);
            EXPECT_EQ(s_chat[0].quiet, 1u);
        }
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
        Step(0);
        m_count = 0;
    }
    FrameDestroy(listener);
}

// Without a portrait (a speaker the world does not show) the texts take the whole width, the name
// at the top and a font height above the line, on either side's queue; the window asks for the
// wider text and both heights.
TEST_F(GmAgentDialogueTest, WithoutAPortraitTheNameStandsAFontHeightAboveTheLine) {
    for (const uint32_t style : {0u, GM_AGENT_DIALOGUE_STYLE_PORTRAIT_RIGHT}) {
        m_lines[0] = {SPEAKER, Literal(L"Ferra"), Literal(L"A line far wider than the name"), 3000, 1};
        UiPlacementItem item = {style, 0, GmAgentDialogueProc, &m_lines[0]};
        uint32_t dialogue = 0;
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &item, &dialogue);
        ASSERT_TRUE(dialogue);
        EXPECT_FALSE(FrameGetChild(dialogue, GM_AGENT_DIALOGUE_CHILD_PORTRAIT));
        const uint32_t name = FrameGetChild(dialogue, GM_AGENT_DIALOGUE_CHILD_NAME);
        const uint32_t line = FrameGetChild(dialogue, GM_AGENT_DIALOGUE_CHILD_LINE);
        WaitDecoded(name);
        WaitDecoded(line);
        Step(0);
        Vec2 namePlace, nameSize, client, linePlace, lineSize;
        FrameGetRects(name, &namePlace, &nameSize, &client, nullptr);
        FrameGetRects(line, &linePlace, &lineSize, nullptr, nullptr);
        const float font = FrameGetFontHeight(dialogue);
        ASSERT_GT(nameSize.y, 0);
        ASSERT_GT(lineSize.y, 0);
        EXPECT_NEAR(namePlace.y + nameSize.y, client.y, 0.5f) << style;
        EXPECT_NEAR(namePlace.y - (linePlace.y + lineSize.y), font, 0.5f) << style;
        EXPECT_EQ(namePlace.x, 0) << style;
        EXPECT_EQ(linePlace.x, 0) << style;
        EXPECT_NEAR(lineSize.x, client.x, 0.5f) << style;

        Vec2 wanted, nameWanted, lineWanted;
        FrameMeasure(&wanted, dialogue, Vec2{0, 0});
        FrameMeasure(&nameWanted, name, Vec2{0, 0});
        FrameMeasure(&lineWanted, line, Vec2{0, 0});
        ASSERT_GT(lineWanted.x, nameWanted.x);
        const MathRect margins = FrameGetNonClientMargins(dialogue);
        EXPECT_NEAR(wanted.x - margins.x1 - margins.x2, lineWanted.x, 0.5f) << style;
        EXPECT_NEAR(wanted.y - margins.y1 - margins.y2, nameWanted.y + font + lineWanted.y, 0.5f) << style;
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
        Step(0);
    }
}

// Each line plays its sound as it shows, not while it waits behind another.
TEST_F(GmAgentDialogueTest, ALinePlaysItsSoundAsItShows) {
    const uint32_t SOUND = 175322;
    CAvSoundStandIn sound;
    sound.Add(SOUND, 200, false);
    const uint32_t first = Add(Literal(L"first"), 1000);
    ASSERT_TRUE(first);
    m_lines[1] = {SPEAKER, Literal(L"Ferra"), Literal(L"second"), 1000, 1};
    UiPlacementItem item = {0, 0, GmAgentDialogueProc, &m_lines[1]};
    uint32_t second = 0;
    FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &item, &second);
    sound.Advance(0);
    EXPECT_EQ(sound.Played(), std::vector<uint32_t>{SOUND});
    for (int i = 0; i < 60 && Alive(first); ++i)
        Step(0.1f);
    ASSERT_FALSE(Alive(first));
    for (int i = 0; i < 20 && FrameGetOpacity(second) == 0; ++i)
        Step(0.1f);
    sound.Advance(0);
    EXPECT_EQ(sound.Played(), (std::vector<uint32_t>{SOUND, SOUND}));
    FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
    Step(0);
}

}  // namespace
