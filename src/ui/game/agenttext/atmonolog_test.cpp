// Tests of the monologue bubbles of atmonolog.h.
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame/frcontent.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/agenttext/at_test.h"
#include "ui/game/agenttext/atmonolog.h"

namespace {

// Cleans at filter level 0 and returns the text up to its terminator, for comparing as a string.
std::wstring Clean(const std::wstring& text, bool shorten) {
    TArray<wchar_t> out;
    AtMonologClean(text.c_str(), 0, shorten, &out);
    return out.Ptr();
}

TEST(AtMonologCleanTest, LinkDataParagraphMarksAndLengthAreCleaned) {
    const std::wstring thirtyOne(31, L'a');
    // 31 and 32 units lie on either side of AT_MONOLOG_SHORT_CHARS: the first stays whole, the
    // second is cut.
    const std::wstring thirtyTwo(32, L'b');
    // A pair at units 28 and 29: the cut keeps the character whole by ending before it.
    const std::wstring pairAtCut = std::wstring(27, L'c') + L"\xD83D\xDE00" + std::wstring(5, L'c');
    // Here the pair sits at units 27 and 28, so it just fits and the cut keeps all 28 units.
    const std::wstring pairBeforeCut = std::wstring(26, L'd') + L"\xD83D\xDE00" + std::wstring(5, L'd');
    const struct {
        std::wstring text;
        bool shorten;
        std::wstring shown;
    } cases[] = {
        {L"[Name;12] <p>word", false, L"[Name] word"},
        {L"[A;1] and [B;22] <p><p>x<p>", false, L"[A] and [B] x"},
        {L"[;12] then [B;2]", false, L"[;12] then [B;2]"},
        {L"[A;] then [B;2]", false, L"[A;] then [B;2]"},
        {L"[A] [B;2]", false, L"[A] [B]"},
        {L"<b><p>", false, L"<b><p>"},
        {L"a [b;c", false, L"a [b;c"},
        {thirtyOne, true, thirtyOne},
        {thirtyTwo, true, std::wstring(28, L'b') + L"..."},
        {thirtyTwo, false, thirtyTwo},
        {pairAtCut, true, std::wstring(27, L'c') + L"..."},
        {pairBeforeCut, true, std::wstring(26, L'd') + L"\xD83D\xDE00..."},
    };
    // The text is narrowed to char only to label a failure; the comparison uses the wide strings.
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, Clean(c.text, c.shorten)) << std::string(c.text.begin(), c.text.end());
}

class AtMonologTest : public AtTest {
protected:
    // As in the game view, the agent is also the bubble id. The bubble is created with shortening
    // on.
    uint32_t AddBubble(AgentId agent, uint32_t displayMs) {
        AtMonologInfo info = {agent, TextEncode(1), displayMs, 1};
        return FrameCreate(m_view, 0, AT_MONOLOG_CHILD_BASE + agent, AtMonologProc, &info, nullptr);
    }
};

TEST_F(AtMonologTest, ABubbleWithoutItsTextIsStillWideEnoughForItsTail) {
    // No decoded text has reached the bubble here, so the measured size comes from the minimum and
    // the margins alone.
    const uint32_t bubble = AddBubble(1, 0);
    Vec2 size;
    FrameMeasure(&size, bubble, {0, 0});
    // 8 inside and the margins of 4 on either side: the tail's range 4..16 - 12 is not empty.
    EXPECT_FLOAT_EQ(16, size.x);
    // 2 for the allowance around the empty text, 10 for the tail's margin below and 4 for the
    // margin above.
    EXPECT_FLOAT_EQ(2 + 10 + 4, size.y);
}

TEST_F(AtMonologTest, AGivenDisplayTimeKeepsTheBubbleThenItFadesAndGoes) {
    AddAgentAt(1, {0, 0, 98});
    const uint32_t bubble = AddBubble(1, 2500);
    // 2.4 of the 2.5 seconds: the timer has not fired, so the content pass must leave the opacity
    // at 1.
    IFrameTimersTick(2.4f);
    IFrameContentPass(0.5f);
    EXPECT_FLOAT_EQ(1, FrameGetOpacity(bubble));
    // Now at 2.6 seconds the timer has fired, and half a second of the one second fade leaves the
    // bubble valid but partly transparent.
    IFrameTimersTick(0.2f);
    IFrameContentPass(0.5f);
    EXPECT_TRUE(FrameIsValid(bubble));
    EXPECT_LT(FrameGetOpacity(bubble), 1.0f);
    // The pass that ends the fade queues the frame; the next one destroys it.
    IFrameContentPass(0.6f);
    IFrameContentPass(0.1f);
    EXPECT_FALSE(FrameIsValid(bubble));
}

// Bubble records and texts as a server may send them: the record drives a bubble through its
// life, the text goes through the cleaning and is laid out as the bubble shows it.
TEST_F(AtMonologTest, MutatedRecordsAndTextsNeverCrashTheBubbles) {
    const std::wstring texts[] = {L"[Name;12] <p>hello [x;y] <p><p>", L"\xD83D\xDE00[;]<p>" + std::wstring(40, L'w'),
                                  L"[a;b][c;d]<p"};
    std::vector<std::string> samples;
    for (const std::wstring& text : texts) {
        // Agent 1, 1500 ms and shortening on: the three fields that the callback takes from the
        // front of each input.
        const uint32_t record[3] = {1, 1500, 1};
        std::string sample(reinterpret_cast<const char*>(record), sizeof(record));
        // Each unit is stored as two bytes, low byte first, which is the order the callback puts
        // them together in.
        for (wchar_t unit : text) {
            sample.push_back(char(unit & 0xFF));
            sample.push_back(char(unit >> 8));
        }
        samples.push_back(sample);
    }
    AddAgentAt(1, {0, 0, 98});
    TestFuzz(samples, 0xB0B1, 100, [this](const uint8_t* data, size_t bytes) {
        uint32_t record[3] = {};
        // Inputs shorter than the record leave the remaining fields 0, and the loop below then
        // finds no text.
        std::memcpy(record, data, std::min(bytes, sizeof(record)));
        std::wstring text;
        // The bound needs two bytes per unit, so an odd last byte is dropped.
        for (size_t i = sizeof(record); i + 1 < bytes; i += 2)
            text.push_back(wchar_t(data[i] | (data[i + 1] << 8)));
        // Ends the text at its first zero unit, which is where AtMonologClean stops reading as
        // well.
        text = text.c_str();
        // The bubble itself gets a fixed coded text; the mutated one goes to AtMonologClean below.
        // The remainder keeps the display time under 100 seconds.
        AtMonologInfo info = {record[0], TextEncode(1), record[1] % 100000, record[2]};
        const uint32_t bubble = FrameCreate(m_view, 0, AT_MONOLOG_CHILD_BASE, AtMonologProc, &info, nullptr);
        AtAvoidUpdate();
        IFrameLayoutPass();
        for (uint32_t level = 0; level < 4; ++level) {
            for (bool shorten : {false, true}) {
                TArray<wchar_t> shown;
                AtMonologClean(text.c_str(), level, shorten, &shown);
                // Even an empty result counts its terminator, and the index on the next line
                // relies on that.
                ASSERT_GT(shown.Count(), 0u);
                ASSERT_EQ(0, shown[shown.Count() - 1]);
                if (shorten) {
                    // The limit applies to the text with its dots but without the terminator,
                    // hence the 1 taken off.
                    ASSERT_LE(shown.Count() - 1, AT_MONOLOG_SHORT_CHARS);
                }
                Vec2 size;
                const FrameTextLayout layout = {0xFFFFFFFF, {0, 0, 256, 1000}, 0, FRAME_TEXT_STYLE_DEFAULT, 0, 0};
                FrameMeasureText(&size, bubble, shown.Ptr(), layout, nullptr);
            }
        }
        // Each round uses the same child code, so the bubble has to go before the next input
        // creates its own.
        FrameDestroy(bubble);
    });
}

}  // namespace
