// The mission's clock, status text, team announcements and feats through their receive entries.
#include "client/mission/missionstatus.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionmsg_test.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"

namespace {

// The size of the text field that WithText writes; the words after the text begin at word 62 of
// the record.
const uint32_t STATUS_TEXT_WORDS = 61;

std::vector<std::string>* s_statusPosts = nullptr;

// Makes posted text printable: null gives an empty string and a unit of 128 or more becomes '?',
// so encoded text ids cannot be compared exactly.
std::string StatusNarrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text)
        out += char(*text < 128 ? *text : '?');
    return out;
}

uint32_t StatusProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!s_statusPosts)
        return FrameDefProc(hdr, data, result);
    char line[96];
    switch (hdr->msgId) {
    case UI_MSG_TEXT_LINE: {
        // Repeats the layout of TextLine in missionstatus.cpp, which is local to that file. The
        // two must be changed together, or the fields are misread.
        struct Line {
            const wchar_t* text;
            const wchar_t* second;
            uint32_t value;
            float minusOne;
            uint32_t colour;
        };
        const Line* text = static_cast<const Line*>(data);
        std::snprintf(line, sizeof(line), "line %s %08X", text->second ? "two" : "one", unsigned(text->colour));
        // The text goes last after a space, so an empty one leaves a line ending in a space, as in
        // "line one FFFF0000 ".
        s_statusPosts->push_back(line + std::string(" ") + StatusNarrow(text->text));
        return 0;
    }
    case UI_MSG_FEAT_GROUP_READY:
        std::snprintf(line, sizeof(line), "ready %u %u", static_cast<const uint32_t*>(data)[0],
                      static_cast<const uint32_t*>(data)[1]);
        break;
    case UI_MSG_MISSION_CLOCK_CLEARED:
        std::snprintf(line, sizeof(line), "clock removed");
        break;
    case UI_MSG_MISSION_CLOCK_SET:
        std::snprintf(line, sizeof(line), "clock %u %u", static_cast<const uint32_t*>(data)[0],
                      static_cast<const uint32_t*>(data)[1]);
        break;
    case UI_MSG_MISSION_TEXT_FLUSH:
        // The text is copied during the call, because the sender empties the same buffer once the
        // post is done.
        s_statusPosts->push_back("flush " + StatusNarrow(static_cast<const wchar_t*>(data)));
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
    s_statusPosts->push_back(line);
    return 0;
}

class MissionStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        // Starts late enough that a clock sent with 59000 ms already elapsed gets a start above
        // zero.
        TimeSetContextTime(1, 100000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, StatusProc, nullptr, nullptr);
        for (uint32_t id : {UI_MSG_TEXT_LINE, UI_MSG_FEAT_GROUP_READY, UI_MSG_MISSION_CLOCK_CLEARED,
                            UI_MSG_MISSION_CLOCK_SET, UI_MSG_MISSION_TEXT_FLUSH})
            FrameSubscribe(m_listener, id);
        s_statusPosts = &m_posts;
    }
    void TearDown() override {
        // From here StatusProc passes everything on, so destroying the frames adds no posts.
        s_statusPosts = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void Receive(std::vector<uint32_t> words) { MissionTestReceive(std::move(words)); }
    static std::vector<uint32_t> WithText(uint32_t id, const char* text, std::vector<uint32_t> after) {
        std::vector<uint32_t> words = {id};
        std::vector<uint32_t> units((STATUS_TEXT_WORDS));
        // Two 16-bit units go into each word, the first in the low half: "ab" becomes 0x00620061.
        // The field holds 122 units, and one must stay zero as the terminator, so a text may have
        // 121 characters.
        for (size_t i = 0; text[i]; ++i)
            units[i / 2] |= uint32_t(uint8_t(text[i])) << (16 * (i % 2));
        words.insert(words.end(), units.begin(), units.end());
        words.insert(words.end(), after.begin(), after.end());
        return words;
    }
    static uint32_t ClockMs() {
        // Starts with a value that no clock in these tests shows, so an answer that was not
        // written would be noticed.
        uint32_t ms = 7;
        MissionCliClockGet(&ms);
        return ms;
    }
    std::vector<std::string> Posts() {
        std::vector<std::string> posts;
        // Swapping empties the fixture's list, so a later call returns only newer posts.
        posts.swap(m_posts);
        return posts;
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    std::vector<std::string> m_posts;
};

TEST_F(MissionStatusTest, ACountDownClockShowsWhatIsLeftAndStopsAtZero) {
    uint32_t ms = 7;
    EXPECT_EQ(MissionCliClockGet(&ms), 0u);
    EXPECT_EQ(ms, 0u);
    // After the caption come flags, elapsed and limit. 59000 of 60000 ms are used up, which leaves
    // 1000.
    Receive(WithText(0x17F, "Clock", {1, 59000, 60000}));
    EXPECT_EQ(ClockMs(), 1000u);
    TimeAdvance(1000);
    EXPECT_EQ(ClockMs(), 0u);
    TimeAdvance(5000);
    EXPECT_EQ(ClockMs(), 0u);
    // This replaces the clock that has run out. The limit of 0 makes it count up, and flags 2 are
    // posted as "clock 0 1".
    Receive(WithText(0x17F, "Again", {2, 0, 0}));
    TimeAdvance(2000);
    EXPECT_EQ(ClockMs(), 2000u) << "counting up";
    Receive({0x17E, 5000});  // more elapsed than shown: nothing
    EXPECT_EQ(ClockMs(), 2000u);
    // Less elapsed than the 2000 shown means a later start, so the clock goes back to 500 and is
    // posted again.
    Receive({0x17E, 500});
    EXPECT_EQ(ClockMs(), 500u) << "moved back";
    // Stops at 700, which the 3000 ms that follow do not change.
    Receive({0x180, 700});
    TimeAdvance(3000);
    EXPECT_EQ(ClockMs(), 700u) << "stopped";
    Receive({0x17D});
    Receive({0x17D});
    // The two "clock 0 1" are the second clock's start and the one adjustment that was taken. The
    // stop, the refused adjustment and the second removal posted nothing.
    EXPECT_EQ(Posts(),
              (std::vector<std::string>{"clock 1 0", "clock removed", "clock 0 1", "clock 0 1", "clock removed"}));
}

TEST_F(MissionStatusTest, StatusTextIsCollectedUntilFlushed) {
    Receive(WithText(0x1AE, "ab", {}));
    Receive(WithText(0x1AE, "cd", {}));
    Receive({0x17A});
    // The flush emptied the buffer, so this piece stands alone in the next line.
    Receive(WithText(0x1AE, "e", {}));
    Receive({0x179, 1});
    // Nothing was collected since the last flush; an empty line is still posted, red for the value
    // 0.
    Receive({0x179, 0});
    EXPECT_EQ(Posts(), (std::vector<std::string>{"flush abcd", "line one FF00FF00 e", "line one FFFF0000 "}));
}

TEST_F(MissionStatusTest, FeatGroupsAnswerFromTheTableForAMinute) {
    std::vector<uint32_t> entry = WithText(0x191, "", {});
    // Group 5, sub-group 2, index 3 and number 99, with the name from word 6 on. The lookups below
    // use the same three keys, and index 4 is missing.
    entry = {0x191, 5, 1, 2, 3, 99, 'N'};
    entry.resize(6 + 32);
    entry.push_back(0);
    Receive(entry);
    ASSERT_NE(MissionCliFeatGetEntry(5, 2, 3), nullptr);
    EXPECT_EQ(MissionCliFeatGetEntry(5, 2, 3)->number, 99u);
    EXPECT_STREQ(MissionCliFeatGetEntry(5, 2, 3)->name, L"N");
    EXPECT_EQ(MissionCliFeatGetEntry(5, 2, 4), nullptr);
    // Completing the group posts the first "ready 5 2" and starts the minute.
    Receive({0x192, 5, 2});
    TimeAdvance(59000);
    // At 59000 ms the group is still fresh and is announced at once, which is the second post. At
    // 60000 it no longer is, so the next request posts nothing.
    MissionCliFeatRequest(5, 2);
    TimeAdvance(1000);
    MissionCliFeatRequest(5, 2);
    EXPECT_EQ(Posts(), (std::vector<std::string>{"ready 5 2", "ready 5 2"})) << "the second asked the server";
    Receive({0x192, 5, 2});
    EXPECT_EQ(MissionCliFeatGetEntry(5, 2, 3), nullptr) << "a second completion empties the group";
}

TEST_F(MissionStatusTest, AnnouncementsNeedAMapAndTheirTeam) {
    CTestLogCapture capture;
    // Without a map the announcement is refused with a log line, the first of the two counted in
    // this test.
    Receive({0x18F, 7, 0});
    EXPECT_EQ(capture.Lines().size(), 1u) << "no map";
    Receive({408, 12, 300, 1, 4, 2, 0});
    Receive({0x18F, 7, 0});
    // Party 0 is never the own team, and kind 0 has a line for the own team only.
    Receive({0x18F, 0, 0});   // the own team's only: nothing
    Receive({0x18F, 13, 0});  // no such kind
    // Party 9 is not received yet, so this is dropped silently and leaves the log count alone.
    Receive({0x18F, 2, 9});   // not a team party: nothing
    // Team 100 with colour 12. The party is now found, so the second announcement gets as far as
    // the colour check and is logged there.
    std::vector<uint32_t> party = {0x1AC, 9, 100, 0, 12, 5, 'P'};
    party.resize(16);
    Receive(party);
    Receive({0x18F, 2, 9});
    EXPECT_EQ(capture.Lines().size(), 2u) << "the colour beyond the seven team colours";
    std::vector<std::string> posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    // Kind 7 on a map is the only one shown, on one line in white. The first 18 characters end
    // before the encoded text, which is not compared.
    EXPECT_EQ(posts[0].substr(0, 18), "line one FFFFFFFF ");
}

}  // namespace
