// The location tags: the images each kind of place shows in either look and track, the completion
// marks, the name and its colour, clicks, the images kept across looks, the pulse against the
// test's clock, and server data of every shape laid out and drawn.
#include "ui/game/map/gmmapctllocationtag.h"

#include <random>
#include <vector>

#include "client/char/cli/chcliui.h"
#include "client/guild/guildcliui.h"
#include "client/party/partycliint.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/map/gmmaphelpers.h"
#include "ui/game/map/gmmaptravel_test.h"

// Tokens compare and print by their fields (found by argument lookup).
bool operator==(const GmMapImageToken& a, const GmMapImageToken& b) {
    return a.imageTokenType == b.imageTokenType && a.imageListIndex == b.imageListIndex &&
           a.imageIndex == b.imageIndex && a.pulse == b.pulse;
}

std::ostream& operator<<(std::ostream& out, const GmMapImageToken& t) {
    return out << "{" << t.imageTokenType << "," << t.imageListIndex << "," << t.imageIndex << "," << t.pulse << "}";
}

namespace {

const uint32_t TAG_CODE = 3;
const uint32_t N = 0;  // not hovered
const uint32_t P = 1;  // pulses
const uint32_t L = IMAGE_TOKEN_TYPE_IMAGE_LIST;

// Completion flags of the character client's pairs: the first and the second set, pair B.
const uint32_t DONE_FIRST = 1;
const uint32_t DONE_SECOND = 2;
const uint32_t ALT_PAIR = 4;

// The party's mode, which picks the alternative track, as the server's message sets it.
void SetPartyMode(uint32_t on) {
    IPartySetFlag(PARTY_FLAG_MODE, on != 0);
}

std::vector<GmMapImageToken> Tokens(uint32_t map, uint32_t look, bool hover = false) {
    TArray<GmMapImageToken> set;
    GmMapLocationIconBuildSet(map, look, hover, &set);
    return std::vector<GmMapImageToken>(set.begin(), set.end());
}

class GmMapLocationTagTest : public GmMapTravelTest {
protected:
    void TearDown() override {
        SetPartyMode(0);
        GmMapTravelTest::TearDown();
    }
    uint32_t Open(uint32_t map) {
        m_tag = FrameCreate(m_parent, 0, TAG_CODE, GmMapLocationTagProc, &map, nullptr);
        FrameSetRect(m_tag, Vec2{200, 200}, Vec2{160, 160});
        Draw();
        return m_tag;
    }
    uint32_t Icon() const { return FrameGetChild(m_tag, GM_MAP_LOCATION_TAG_CHILD_ICON); }
    uint32_t Name() const { return FrameGetChild(m_tag, GM_MAP_LOCATION_TAG_CHILD_NAME); }
    std::vector<uint32_t> Images() const {
        std::vector<uint32_t> images;
        for (uint32_t i = 0; i < CHILD_IMAGE_TERM - CHILD_IMAGE_FIRST; ++i) {
            if (const uint32_t image = FrameGetChild(Icon(), CHILD_IMAGE_FIRST + i))
                images.push_back(image);
        }
        return images;
    }
    void SetLook(uint32_t look) {
        FrameSendMessage(m_tag, GM_MAP_LOCATION_MSG_SET_LOOK, reinterpret_cast<void*>(uintptr_t(look)), nullptr);
        Draw();
    }
    // Completion `flags` of map `map` in the normal or the alternative track.
    static void Complete(uint32_t map, uint32_t flags) { CharCliMissionCompleteSetPair(map, flags); }

    uint32_t m_tag = 0;
};

// What each kind of place shows: map ids, worlds and icon types picked to reach every rule.
TEST_F(GmMapLocationTagTest, EachKindOfPlaceShowsItsImages) {
    const uint32_t H = 1;
    const struct {
        const char* what;
        uint32_t map;
        uint32_t world;
        uint32_t kind;
        uint32_t flags;
        uint32_t completion;  // DONE_* of the played track
        bool alt;
        uint32_t look;
        bool hover;
        std::vector<GmMapImageToken> tokens;
    } cases[] = {
        {"zoomed mission, variant by id", 17, 0, 5, 0, DONE_FIRST, false, 1, false, {{L, 1, 2, N}}},
        {"zoomed mission still to do", 17, 0, 5, 0, 0, false, 1, false, {{L, 1, 2, N}, {L, 2, 2, P}}},
        {"zoomed town", 23, 1, 1, 0, 0, false, 1, false, {{L, 1, 13, N}}},
        {"zoomed unknown type", 23, 1, 3, 0, 0, false, 1, false, {}},
        {"unknown type", 23, 1, 3, 0, 0, false, 0, false, {{IMAGE_TOKEN_TYPE_PLACEHOLDER, 0, 0, N}}},
        {"unknown type hovered", 23, 1, 3, 0, 0, false, 0, true, {{IMAGE_TOKEN_TYPE_PLACEHOLDER, 0, H, N}}},
        {"port", 23, 1, 5, GM_MAP_FLAG_PORT, 0, false, 0, false, {{L, 3, 0, N}}},
        {"port zoomed hovered", 23, 1, 5, GM_MAP_FLAG_PORT, 0, false, 1, true, {{L, 4, H, N}}},
        {"town", 23, 0, 1, 0, 0, false, 0, true, {{L, 11, H, N}}},
        {"guild hall", 23, 3, 4, 0, 0, false, 0, false, {{L, 0, 0, N}}},
        {"mission, second set only: world 0 counts the first",
         23, 0, 5, 0, DONE_SECOND, false, 0, false, {{L, 10, 0, N}, {L, 7, 0, N}, {L, 8, 0, P}}},
        {"mission done", 23, 1, 5, 0, DONE_FIRST | DONE_SECOND, false, 0, false,
         {{L, 10, 0, N}, {L, 9, 0, N}, {L, 7, 0, N}}},
        {"mission done, alternative track", 23, 1, 5, 0, DONE_FIRST | DONE_SECOND, true, 0, false,
         {{L, 53, 0, N}, {L, 52, 0, N}, {L, 55, 0, N}}},
        {"world 2 mission done thrice", 23, 2, 5, 0, DONE_FIRST | DONE_SECOND, false, 0, false,
         {{L, 16, 0, N}, {L, 18, 0, N}, {L, 19, 0, N}, {L, 20, 0, N}}},
        {"world 2 mission done thrice, alternative track", 23, 2, 5, 0, DONE_FIRST | DONE_SECOND, true, 0, false,
         {{L, 52, 0, N}, {L, 53, 0, N}, {L, 54, 0, N}, {L, 55, 0, N}}},
        {"world 2 mission to do", 23, 2, 6, 0, 0, false, 0, false, {{L, 16, 0, N}, {L, 17, 0, P}}},
        {"world 2 mission to do, alternative track", 23, 2, 6, 0, 0, true, 0, false,
         {{L, 51, 0, P}, {L, 50, 0, N}}},
        {"world 4 mission once", 23, 4, 5, 0, DONE_SECOND, false, 0, false, {{L, 30, 0, N}, {L, 31, 0, N}}},
        {"world 4 mission to do", 23, 4, 5, 0, 0, false, 0, false, {{L, 30, 0, N}, {L, 24, 0, P}}},
        {"world 5 mission twice", 23, 5, 5, 0, DONE_FIRST, false, 0, false,
         {{L, 39, 0, N}, {L, 40, 0, N}, {L, 41, 0, N}}},
        {"world 5 type 18", 23, 5, 18, 0, 0, false, 0, false, {{IMAGE_TOKEN_TYPE_PLACEHOLDER, 0, 0, N}}},
        {"type 17 done", 23, 1, 17, 0, DONE_FIRST, false, 0, false, {{L, 47, 1, N}}},
        {"type 18, alternative track", 23, 1, 18, 0, 0, true, 0, false, {{L, 57, 0, N}}},
        {"type 2, alternative track, not reachable", 23, 1, 2, 0, 0, true, 0, false, {{L, 49, 1, N}}},
        {"world 7", 23, 7, 5, 0, 0, false, 0, false, {{IMAGE_TOKEN_TYPE_PLACEHOLDER, 0, 0, N}}},
        {"fortress", 374, 1, 5, 0x8000000, 0, false, 0, true, {{L, 25, 0, N}, {L, 26, H, N}}},
        {"fortress zoomed", 383, 1, 5, 0x8000000, 0, false, 1, false, {{L, 27, 0, N}, {L, 28, 0, N}}},
        {"hall zoomed", 757, 1, 5, 0x8000000, 0, false, 1, false, {{L, 46, 0, N}}},
        {"other stand-in", 24, 1, 5, 0x8000000, 0, false, 0, false, {{IMAGE_TOKEN_TYPE_PLACEHOLDER, 0, 0, N}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeMap(c.map, c.world, c.kind, c.flags);
        Map(c.map).successor = c.flags & 0x8000000 ? TRAVEL_TEST_HERE : MISSIONS;
        Publish();
        Complete(c.map, c.alt ? c.completion | ALT_PAIR : c.completion);
        Complete(c.map, c.alt ? 0 : ALT_PAIR);
        SetPartyMode(c.alt ? 1 : 0);
        EXPECT_EQ(Tokens(c.map, c.look, c.hover), c.tokens);
    }
}

// In the faction world a held place shows the holding side's fill and emblem over its kind.
TEST_F(GmMapLocationTagTest, AHeldPlaceOfTheFactionWorldShowsItsFill) {
    const uint32_t map = 30;
    MakeMap(map, 2, 9, 0);
    Map(map).small[3] = 1;
    Publish();
    const std::vector<GmMapImageToken> held = {{L, 15, 0, N},
                                               {IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND, 58, 0, N},
                                               {IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM, 58, 0, N}};
    EXPECT_EQ(Tokens(map, 0), held);
    Map(map).small[3] = GM_MAP_FACTION_NONE;
    Publish();
    EXPECT_EQ(Tokens(map, 0), std::vector<GmMapImageToken>({{L, 15, 0, N}}));
}

// A tag with a name and an icon: the name in its style, green on the current quest's map, hidden
// in the zoomed-out look; the icon's images kept where they stay the same across looks.
TEST_F(GmMapLocationTagTest, TheTagShowsItsNameAndKeepsUnchangedImages) {
    const uint32_t map = 31;
    MakeMap(map, 2, 5, 0);
    Complete(map, DONE_FIRST | DONE_SECOND);
    Open(map);
    ASSERT_NE(Name(), 0u);
    ASSERT_NE(Icon(), 0u);
    uint32_t color = 1;
    CtlTextGetColor(Name(), &color);
    EXPECT_EQ(color, 0u);
    const std::vector<uint32_t> normal = Images();
    EXPECT_EQ(normal.size(), Tokens(map, 0).size());
    uint32_t asked = MISSIONS;
    FrameSendMessage(m_tag, GM_MAP_LOCATION_MSG_GET_MISSION, nullptr, &asked);
    EXPECT_EQ(asked, map);

    SetLook(GM_MAP_LOCATION_LOOK_ZOOMED_OUT);
    EXPECT_FALSE(FrameIsShown(Name()));
    EXPECT_EQ(Images().size(), Tokens(map, 1).size());
    SetLook(GM_MAP_LOCATION_LOOK_NORMAL);
    EXPECT_TRUE(FrameIsShown(Name()));
    const std::vector<uint32_t> again = Images();
    ASSERT_EQ(again.size(), normal.size());
    // The zoomed-out look has one image: its child took the other image in place, and the marks
    // came back as new children.
    EXPECT_EQ(again[0], normal[0]);
    EXPECT_NE(again[1], normal[1]);

    const CharCliMsgPoint point = {1, 1, 0, 0};
    CharCliChallengeAddUnplaced(9, 0, L"", L"", L"", map);
    CharCliChallengeMakeCurrent(9, &point, map);
    FrameBroadcast(UI_MSG_CHALLENGE_CURRENT_SET, nullptr, 9);
    CtlTextGetColor(Name(), &color);
    EXPECT_EQ(color, 0xFF00FF00u);
}

// A press opens the dialog, a double press travels at once; the tag passes both on.
TEST_F(GmMapLocationTagTest, ClicksReachTheParent) {
    const uint32_t map = 32;
    MakeMap(map, 1, 1, 0);
    Open(map);
    ASSERT_NE(Icon(), 0u);
    for (uint32_t doubleClick : {0u, 1u}) {
        FrameMsgMouse mouse = {0, doubleClick, 1, 1, 1, 1, 0};
        IFrameSend(IFrameGet(Icon()), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
    ASSERT_EQ(TravelTestNotes().size(), 2u);
    EXPECT_EQ(TravelTestNotes()[0].childCode, TAG_CODE);
    EXPECT_EQ(TravelTestNotes()[0].notifyId, GM_MAP_LOCATION_NOTIFY_OPEN);
    EXPECT_EQ(TravelTestNotes()[1].notifyId, GM_MAP_LOCATION_NOTIFY_TRAVEL);
}

// A mission still to be done pulses from 0.2 up to 0.5 and back within 1.3 s, its first rise
// within the first 1.3 s; once done it stops at full opacity.
TEST_F(GmMapLocationTagTest, AMissionStillToDoPulsesWithTheClock) {
    const uint32_t map = 33;
    MakeMap(map, 4, 5, 0);
    Open(map);
    const std::vector<uint32_t> images = Images();
    ASSERT_EQ(images.size(), 2u);
    const uint32_t pulse = images[1];
    EXPECT_FLOAT_EQ(FrameGetOpacity(pulse), 0.2f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(images[0]), 1.0f);
    float highest = 0, lowestAfterHigh = 1;
    for (uint32_t step = 0; step < 260; ++step) {
        IFrameTimersTick(0.01f);
        Draw(10);
        const float opacity = FrameGetOpacity(pulse);
        EXPECT_GE(opacity, 0.2f - 1e-4f);
        EXPECT_LE(opacity, 0.5f + 1e-4f);
        if (step < 150)
            highest = std::max(highest, opacity);
        else
            lowestAfterHigh = std::min(lowestAfterHigh, opacity);
    }
    EXPECT_NEAR(highest, 0.5f, 0.02f);
    EXPECT_LT(lowestAfterHigh, 0.3f);

    Complete(map, DONE_SECOND);
    FrameBroadcast(UI_MSG_PARTY_MODE_CHANGED, nullptr, 0);
    Draw();
    ASSERT_EQ(Images().size(), 2u);
    EXPECT_EQ(Tokens(map, 0)[1], (GmMapImageToken{L, 31, 0, N}));
    EXPECT_FLOAT_EQ(FrameGetOpacity(Images()[1]), 1.0f);
}

// The icon comes and goes with the travel flags; a place without a location shows only its name.
TEST_F(GmMapLocationTagTest, TheIconFollowsTheTravelFlags) {
    const uint32_t map = 34;
    MakeMap(map, 1, 2, 0);  // a tag only
    Open(map);
    EXPECT_NE(Name(), 0u);
    EXPECT_EQ(Icon(), 0u);
    FrameDestroy(m_tag);
    Map(map).flags = 0x10000000;
    Publish();
    SetPartyMode(1);
    Open(map);
    EXPECT_NE(Icon(), 0u);
    SetPartyMode(0);
    FrameBroadcast(UI_MSG_PARTY_MODE_CHANGED, nullptr, 0);
    EXPECT_EQ(Icon(), 0u);
}

// Map records, completion, party mode, guild holdings and notices of any shape: the tags are made,
// switched, laid out, drawn and ended without a fault.
TEST_F(GmMapLocationTagTest, ServerDataOfAnyShapeIsShownSafely) {
    std::mt19937 random(1133);
    const uint32_t flagBits[] = {GM_MAP_FLAG_PORT, 0x8000000, 0x10000000, 0x100, 0x40000};
    for (uint32_t round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const uint32_t standIns[] = {17, 374, 383, 756, 757, 758};
        const uint32_t map = random() % 2 ? 40 + random() % 8 : standIns[random() % 6];
        uint32_t flags = 0;
        for (uint32_t bit : flagBits)
            flags |= random() % 3 ? 0 : bit;
        MakeMap(map, random() % (WORLDS + 1), random() % 22, flags);
        Map(map).successor = flags & 0x8000000 ? TRAVEL_TEST_HERE : MISSIONS;
        Map(map).small[2] = random() % 2;
        Map(map).small[3] = random() % 6;
        Map(map).small[6] = random() % 2 ? 1440 : random() % MISSIONS;
        Publish();
        Complete(map, random() % 8);
        if (random() % 2)
            CharCliMissionCompleteSetBit(random() % MISSIONS, 0);
        SetPartyMode(random() % 2);
        if (random() % 2) {
            GuildCliTerritory territory = {map, random() % 256, random() % 2, uint32_t(random()), {}, {}, {}};
            for (uint32_t& word : territory.emblem.words)
                word = random();
            IGuildTerritoryAdd(territory);
            IGuildTerritoryEnd(0, 0);
        }
        Open(map);
        const uint32_t notices[] = {UI_MSG_GUILD_TERRITORIES_READY, UI_MSG_PARTY_MODE_CHANGED, UI_MSG_CHALLENGE_REMOVED,
                                    UI_MSG_CHALLENGE_CLEARED, UI_MSG_QUEST_COMPLETE_MISSION_MEDAL};
        for (uint32_t i = random() % 6; i; --i) {
            FrameBroadcast(notices[random() % 5], nullptr, random() % 2 ? Map(map).small[6] : random());
            SetLook(random() % 2);
            IFrameTimersTick(float(random() % 1500) / 1000);
        }
        const uint32_t look = random() % 2;
        SetLook(look);
        if (Icon()) {
            FrameMsgMouse mouse = {0, uint32_t(random() % 2), 1, 1, 1, 1, 0};
            IFrameSend(IFrameGet(Icon()), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
            // The icon shows what its map's records ask for now.
            EXPECT_EQ(Images().size(), Tokens(map, look).size());
        }
        Draw();
        FrameDestroy(m_tag);
    }
}

}  // namespace
