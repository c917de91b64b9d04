// The world map frame: the scale it opens at, zooming in on a click and out on a hold, panning,
// the location tags and travel from them, the current challenge's pointers and the inset.
#include "ui/game/map/gmmapworld_test.h"

#include <cmath>

#include "client/char/cli/chcliui.h"
#include "client/guild/guildcliint.h"
#include "client/guild/guildcliui.h"
#include "engine/controls/ctlbtn.h"
#include "ui/game/map/gmmapctllocationtag.h"
#include "ui/game/map/gmmapinfo.h"

namespace {

// A world larger than 2048 map units (4096 square) and one that is not (1984 square from 64).
const uint32_t WORLD_ZOOMABLE = 2;
const uint32_t WORLD_SMALL = 5;
// Places of the zoomable world's map list.
const uint32_t PLACE_A = 377, PLACE_B = 378, PLACE_C = 379, PLACE_D = 380, PLACE_E = 381, PLACE_F = 382;
const uint32_t PLACE_LATE = 383;
const uint32_t PLACE_SUCCESSOR = 390;
const uint32_t MAP_TYPE_GUILD_HALL = 4;
const uint32_t MAP_TYPE_NONE = 14;
const uint32_t MAP_FLAG_HIDDEN = 0x20;
const uint32_t MAP_FLAG_REPLACED = 0x8000000;
const uint32_t BUTTON_PRIMARY = 0, BUTTON_MIDDLE = 2;
const uint32_t HELD_PRIMARY = 1;
const float STEP = 0.05f;

void ExpectNearMap(Vec2 got, Vec2 expected, const char* what) {
    EXPECT_NEAR(got.x, expected.x, 1e-2f) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-2f) << what;
}

uint32_t Note(uint32_t code, uint32_t notification) {
    return code << 16 | notification;
}

// The choice of the mission dialog another part of the interface may put up as child 3.
struct MissionChoice {
    uint32_t mission;
    int32_t territory;
    int32_t language;
    uint32_t district;
};
MissionChoice s_choice;

uint32_t MissionDialogProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t MSG_DESTINATION = 80;
    if (hdr->msgId == MSG_DESTINATION) {
        *static_cast<MissionChoice*>(result) = s_choice;
        return 1;
    }
    return FrameDefProc(hdr, data, result);
}

// The current map lies below the zoomable world's picture, with its place on it at (600, 3000).
class GmMapWorldInsetTest : public GmMapWorldTest {
protected:
    void SetUp() override {
        GmMapWorldTest::SetUp();
        ConstMissionClientData& here = m_records[WINDOW_TEST_MAP];
        for (uint32_t which = 0; which < 2; ++which) {
            here.compass[which][0] = 100;
            here.compass[which][1] = 4200;
            here.compass[which][2] = 200;
            here.compass[which][3] = 4300;
        }
        here.x = 600;
        here.y = 3000;
        ConstMissionTestSetClientData(m_records.data());
        EnterMap(MISSION_MAP_GAME, 0);
    }
    void ExpectInset(bool open, const char* what) {
        EXPECT_EQ(Child(GM_MAP_WORLD_CHILD_INSET) != 0, open) << what;
        EXPECT_EQ(FrameIsShown(Child(GM_MAP_WORLD_CHILD_MARKER)), !open) << what;
        EXPECT_EQ(PrefGetFlag(GM_MAP_WORLD_PREF_INSET), open ? 1u : 0u) << what;
    }
};

}  // namespace

// A large world opens on the whole world while the player has no place on it, else zoomed in on
// the player; a world of at most 2048 units always opens zoomed in.
TEST_F(GmMapWorldTest, TheFrameOpensAtTheScaleItsWorldAndThePlayerAsk) {
    EnterMap(MISSION_MAP_GAME, 0);
    const struct {
        uint32_t world;
        uint32_t state;
        bool zoomable;
        MathRect rect;
    } cases[] = {
        // Whole world: the world's height fills the frame's 768 pixels, 4096 / 768 units a pixel.
        {WORLD_ZOOMABLE, GM_MAP_WORLD_WHOLE, true, {2048 - 2730.6667f, 0, 2048 + 2730.6667f, 4096}},
        // Zoomed in on the world's middle, a pixel a unit.
        {WORLD_SMALL, GM_MAP_WORLD_ZOOMED_IN, false, {1056 - 512, 1056 - 384, 1056 + 512, 1056 + 384}},
    };
    for (const auto& c : cases) {
        OpenWorld(c.world);
        EXPECT_EQ(m_world->state, c.state) << c.world;
        EXPECT_EQ(m_world->zoomable, c.zoomable) << c.world;
        const MathRect r = GmMapWorldCameraGetRect(&m_world->camera);
        EXPECT_NEAR(r.x1, c.rect.x1, 0.01f) << c.world;
        EXPECT_NEAR(r.y1, c.rect.y1, 0.01f) << c.world;
        EXPECT_NEAR(r.x2, c.rect.x2, 0.01f) << c.world;
        EXPECT_NEAR(r.y2, c.rect.y2, 0.01f) << c.world;
        // The map point under a pixel and back.
        const Vec2 map = GmMapWorldPixelsToMap(m_world, Vec2{100, 700});
        ExpectNearMap(GmMapWorldMapToPixels(m_world, map), Vec2{100, 700}, "round trip");
        FrameDestroy(m_map);
    }
}

// A click on the whole world zooms in over 0.4 s, centred on the clicked point, clamped so that
// the zoomed-in view stays inside the world.
TEST_F(GmMapWorldTest, AClickOnTheWholeWorldZoomsInOnTheClampedPoint) {
    EnterMap(MISSION_MAP_GAME, 0);
    const struct {
        Vec2 pixel;
        Vec2 centre;
    } cases[] = {
        {{512, 384}, {2048, 2048}},
        {{0, 768}, {512, 384}},     // the upper left corner
        {{1024, 0}, {3584, 3712}},  // the lower right corner
        {{700, 300}, {2048 + 188 * 5.3333333f, 2048 + 84 * 5.3333333f}},
    };
    for (const auto& c : cases) {
        OpenWorld(WORLD_ZOOMABLE);
        ASSERT_EQ(m_world->state, GM_MAP_WORLD_WHOLE);
        MouseAt(FRAME_MSG_MOUSE_DOWN, c.pixel, BUTTON_PRIMARY, HELD_PRIMARY);
        EXPECT_EQ(m_world->state, GM_MAP_WORLD_ZOOMING_IN);
        ExpectNearMap(Centre(), c.centre, "centre");
        Steps(7, STEP);
        EXPECT_EQ(m_world->state, GM_MAP_WORLD_ZOOMING_IN);
        EXPECT_GT(m_world->camera.blend, 0.5f);
        EXPECT_LT(m_world->camera.blend, 1.0f);
        Steps(2, STEP);
        EXPECT_EQ(m_world->state, GM_MAP_WORLD_ZOOMED_IN);
        EXPECT_EQ(m_world->camera.blend, 1.0f);
        EXPECT_EQ(m_world->view.detailAmount, 1.0f);
        const MathRect r = GmMapWorldCameraGetRect(&m_world->camera);
        EXPECT_NEAR(r.x1, c.centre.x - 512, 0.01f);
        EXPECT_NEAR(r.y2, c.centre.y + 384, 0.01f);
        FrameDestroy(m_map);
    }
}

// Holding the button 0.2 s zooms a large world out over 0.4 s, even when the mouse moved two
// pixels; three pixels start panning instead, and the pan follows the mouse until the release. A
// small world never leaves its one scale.
TEST_F(GmMapWorldTest, AHoldZoomsOutAMoveOfThreePixelsPans) {
    EnterMap(MISSION_MAP_GAME, 0);
    const struct {
        uint32_t world;
        float move;
        uint32_t afterHold;
        uint32_t settled;
    } cases[] = {
        {WORLD_ZOOMABLE, 2, GM_MAP_WORLD_ZOOMING_OUT, GM_MAP_WORLD_WHOLE},
        {WORLD_ZOOMABLE, 3, GM_MAP_WORLD_PANNING, GM_MAP_WORLD_PANNING},
        {WORLD_SMALL, 2, GM_MAP_WORLD_ZOOMED_IN, GM_MAP_WORLD_ZOOMED_IN},
    };
    for (const auto& c : cases) {
        OpenWorld(c.world);
        if (m_world->state == GM_MAP_WORLD_WHOLE) {
            MouseAt(FRAME_MSG_MOUSE_DOWN, Vec2{512, 384}, BUTTON_PRIMARY, HELD_PRIMARY);
            MouseAt(FRAME_MSG_MOUSE_UP, Vec2{512, 384}, BUTTON_PRIMARY, 0);
            Steps(9, STEP);
        }
        ASSERT_EQ(m_world->state, GM_MAP_WORLD_ZOOMED_IN);
        const Vec2 press = {500, 400};
        MouseAt(FRAME_MSG_MOUSE_MOVE, press, BUTTON_PRIMARY, 0);
        MouseAt(FRAME_MSG_MOUSE_DOWN, press, BUTTON_PRIMARY, HELD_PRIMARY);
        MouseAt(FRAME_MSG_MOUSE_MOVE, Vec2{press.x + c.move, press.y}, BUTTON_PRIMARY, HELD_PRIMARY);
        IFrameTimersTick(0.2f);
        EXPECT_EQ(m_world->state, c.afterHold) << c.world << " " << c.move;
        Steps(9, STEP);
        EXPECT_EQ(m_world->state, c.settled) << c.world << " " << c.move;
        if (c.settled == GM_MAP_WORLD_WHOLE) {
            EXPECT_EQ(m_world->camera.blend, 0.0f);
        }
        if (c.settled == GM_MAP_WORLD_PANNING) {
            const Vec2 before = Centre();
            MouseAt(FRAME_MSG_MOUSE_MOVE, Vec2{press.x + c.move + 100, press.y - 50}, BUTTON_PRIMARY, HELD_PRIMARY);
            // The map moves with the mouse, right and down the frame: the centre goes left and up
            // the map (map y grows downward, frame y upward).
            ExpectNearMap(Centre(), Vec2{before.x - 100, before.y - 50}, "pan");
            MouseAt(FRAME_MSG_MOUSE_UP, Vec2{press.x + c.move + 100, press.y - 50}, BUTTON_PRIMARY, 0);
            EXPECT_EQ(m_world->state, GM_MAP_WORLD_ZOOMED_IN);
        }
        FrameDestroy(m_map);
    }
}

// The middle button pans at once and closes the travel dialog.
TEST_F(GmMapWorldTest, TheMiddleButtonPansAtOnceAndClosesTheTravelDialog) {
    EnterMap(MISSION_MAP_GAME, 0);
    MakePlace(PLACE_A, WORLD_ZOOMABLE, 2100, 2100);
    OpenWorld(WORLD_SMALL);
    GmMapWorldOpenTravelDialog(m_world, PLACE_A);
    ASSERT_NE(Child(GM_MAP_WORLD_CHILD_TRAVEL), 0u);
    MouseAt(FRAME_MSG_MOUSE_DOWN, Vec2{300, 300}, BUTTON_MIDDLE, 4);
    EXPECT_EQ(m_world->state, GM_MAP_WORLD_PANNING);
    EXPECT_EQ(Child(GM_MAP_WORLD_CHILD_TRAVEL), 0u);
    MouseAt(FRAME_MSG_MOUSE_UP, Vec2{300, 300}, BUTTON_MIDDLE, 0);
    EXPECT_EQ(m_world->state, GM_MAP_WORLD_ZOOMED_IN);
}

// A place gets a tag when it has a location, is no guild hall of another guild, needs no port, and
// its travel flags show it; a place made visible later gets its tag when the guild data changes.
TEST_F(GmMapWorldTest, PlacesTheCharacterMaySeeGetTags) {
    EnterMap(MISSION_MAP_GAME, 0);
    MakePlace(PLACE_A, WORLD_ZOOMABLE, 500, 500);
    MakePlace(PLACE_B, WORLD_ZOOMABLE, 0, 0);
    MakePlace(PLACE_C, WORLD_ZOOMABLE, 700, 500, MAP_TYPE_GUILD_HALL);
    MakePlace(PLACE_D, WORLD_ZOOMABLE, 900, 500, 0, GM_MAP_FLAG_PORT);
    MakePlace(PLACE_E, WORLD_ZOOMABLE, 1100, 500, MAP_TYPE_NONE);
    MakePlace(PLACE_F, WORLD_ZOOMABLE, 1300, 500, 0, MAP_FLAG_HIDDEN);
    OpenWorld(WORLD_ZOOMABLE);
    Step(STEP);
    const struct {
        uint32_t mission;
        bool tagged;
    } cases[] = {{PLACE_A, true}, {PLACE_B, false}, {PLACE_C, false}, {PLACE_D, false}, {PLACE_E, false},
                 {PLACE_F, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Tag(c.mission) != 0, c.tagged) << c.mission;
    // The tag stands centred on its place, in the whole world's look, taking input.
    Vec2 position, size;
    IFrameLayoutPass();
    FrameGetRects(Tag(PLACE_A), &position, &size, nullptr, nullptr);
    const Vec2 pixel = GmMapWorldMapToPixels(m_world, Vec2{500, 500});
    ExpectNearMap(Vec2{position.x + size.x / 2, position.y + size.y / 2}, pixel, "tag centre");
    EXPECT_TRUE(FrameIsEnabled(Tag(PLACE_A)));
    MakePlace(PLACE_LATE, WORLD_ZOOMABLE, 1500, 500);
    EXPECT_EQ(Tag(PLACE_LATE), 0u);
    FrameBroadcast(UI_MSG_GUILD_CHANGED, nullptr, 0);
    EXPECT_NE(Tag(PLACE_LATE), 0u);
    // While zooming the tags take no input.
    MouseAt(FRAME_MSG_MOUSE_DOWN, Vec2{512, 384}, BUTTON_PRIMARY, HELD_PRIMARY);
    EXPECT_FALSE(FrameIsEnabled(Tag(PLACE_A)));
}

// Of the guild halls only the own guild's is tagged, and only once the guild is great enough to
// have one; the tag follows the hall's message.
TEST_F(GmMapWorldTest, OnlyTheOwnGuildsHallIsTagged) {
    EnterMap(MISSION_MAP_GAME, 0);
    MakePlace(PLACE_C, WORLD_ZOOMABLE, 700, 500, MAP_TYPE_GUILD_HALL);
    OpenWorld(WORLD_ZOOMABLE);
    const uint8_t guid[16] = {1};
    const struct {
        uint32_t level;
        uint32_t hall;
        bool tagged;
    } cases[] = {
        {GUILD_LEVEL_HALL - 1, PLACE_C, false},
        {GUILD_LEVEL_HALL, PLACE_C, true},
        {GUILD_LEVEL_HALL, PLACE_A, false},
    };
    for (const auto& c : cases) {
        IGuildStore(GuildRecordFields{5, guid, L"Own", L"OWN", c.level, {}, 0, 0, 0, false, 0, 0, 0, 0});
        IGuildCliGetContext()->ownGuild = 5;
        IGuildCliGetContext()->hallMap = c.hall;
        FrameBroadcast(UI_MSG_GUILD_HALL_CHANGED, nullptr, 0);
        EXPECT_EQ(Tag(PLACE_C) != 0, c.tagged) << c.level << " " << c.hall;
    }
    IGuildClearOwn(IGuildCliGetContext());
    IGuildEmptyRegistry();
}

// Each guild message renews the tags; message 70 switches the mouse input on and off; the frame
// takes whatever size it is offered.
TEST_F(GmMapWorldTest, GuildMessagesRenewTheTagsAndTheViewSwitchesTheInput) {
    EnterMap(MISSION_MAP_GAME, 0);
    OpenWorld(WORLD_ZOOMABLE);
    const uint32_t messages[] = {UI_MSG_GUILD_PLAYER_GUILD, UI_MSG_GUILD_CHANGED, UI_MSG_GUILD_HALL_CHANGED};
    uint32_t mission = PLACE_A;
    for (uint32_t msgId : messages) {
        MakePlace(mission, WORLD_ZOOMABLE, 400 + mission, 500);
        EXPECT_EQ(Tag(mission), 0u) << std::hex << msgId;
        FrameBroadcast(msgId, nullptr, 0);
        EXPECT_NE(Tag(mission), 0u) << std::hex << msgId;
        ++mission;
    }
    const uint32_t INPUT = FRAME_MOUSE_LEFT | FRAME_MOUSE_RIGHT | FRAME_MOUSE_HOVER;
    FrameSendMessage(m_map, GM_MAP_WORLD_MSG_INTERACTIVE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    EXPECT_EQ(IFrameGet(m_map)->mouse.flags & INPUT, INPUT);
    FrameSendMessage(m_map, GM_MAP_WORLD_MSG_INTERACTIVE, nullptr, nullptr);
    EXPECT_EQ(IFrameGet(m_map)->mouse.flags & INPUT, 0u);
    Vec2 size;
    FrameMeasure(&size, m_map, Vec2{300, 200});
    ExpectNearMap(size, Vec2{300, 200}, "measured");
}

// A press on a tag's icon opens the travel dialog beside the place; its Travel asks the interface
// shell for that map with the dialog's district, and 0.5 s later the map asks to be closed.
TEST_F(GmMapWorldTest, ATagOpensTheTravelDialogWhoseTravelIsRequested) {
    EnterMap(MISSION_MAP_OUTPOST, 0);
    // In the view's upper right quarter: zoomed in on the middle it shows 1536..2560 x 1664..2432.
    const Vec2 place = {2200, 1900};
    MakePlace(PLACE_A, WORLD_ZOOMABLE, uint32_t(place.x), uint32_t(place.y));
    OpenWorld(WORLD_ZOOMABLE);
    ZoomInOnTheMiddle();
    ASSERT_NE(Tag(PLACE_A), 0u);
    const uint32_t icon = FrameGetChild(Tag(PLACE_A), GM_MAP_LOCATION_TAG_CHILD_ICON);
    ASSERT_NE(icon, 0u);
    FrameMsgMouse press = {0, 0, 0, 0, 1, 1, 0};
    IFrameSend(IFrameGet(icon), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    const uint32_t dialog = Child(GM_MAP_WORLD_CHILD_TRAVEL);
    ASSERT_NE(dialog, 0u);
    GmMapTravelDestination destination = {};
    FrameSendMessage(dialog, GM_MAP_INFO_MSG_GET_DESTINATION, nullptr, &destination);
    EXPECT_EQ(destination.mission, PLACE_A);
    // Beside the place: the place lies right of the middle and above it, so the dialog is left of
    // it and below.
    Step(STEP);
    Vec2 position, size;
    FrameGetRects(dialog, &position, &size, nullptr, nullptr);
    const Vec2 pixel = GmMapWorldMapToPixels(m_world, place);
    EXPECT_GT(pixel.x, WORLD_TEST_SIZE.x / 2);
    EXPECT_GT(pixel.y, WORLD_TEST_SIZE.y / 2);
    EXPECT_NEAR(position.x + size.x, pixel.x - 28, 0.5f);
    EXPECT_NEAR(position.y + size.y, pixel.y - 28, 0.5f);

    FrameNotify(dialog, GM_MAP_INFO_NOTIFY_TRAVEL, 0, nullptr);
    ASSERT_EQ(WorldHeard().travels.size(), 1u);
    EXPECT_EQ(WorldHeard().travels[0].map, PLACE_A);
    EXPECT_EQ(WorldHeard().travels[0].district, uint32_t(destination.district));
    EXPECT_EQ(WorldHeard().travels[0].territory, int32_t(destination.territory));
    EXPECT_EQ(Child(GM_MAP_WORLD_CHILD_TRAVEL), 0u);
    IFrameTimersTick(0.45f);
    EXPECT_TRUE(WorldHeard().notes.empty());
    IFrameTimersTick(0.05f);
    EXPECT_EQ(WorldHeard().notes, (std::vector<uint32_t>{Note(WORLD_TEST_CODE, GM_MAP_WORLD_NOTIFY_CLOSE)}));
}

// The same through the mouse events as the window gives them: a click on the tag's icon opens the
// dialog, which outlasts the time a held press takes to zoom out, and a click on its Travel
// button asks for the journey to the place.
TEST_F(GmMapWorldTest, ClicksOnATagAndOnTravelAskForTheJourney) {
    EnterMap(MISSION_MAP_OUTPOST, 0);
    MakePlace(PLACE_A, WORLD_ZOOMABLE, 2200, 1900);
    OpenWorld(WORLD_ZOOMABLE);
    ZoomInOnTheMiddle();
    ASSERT_NE(Tag(PLACE_A), 0u);
    ClickOn(FrameGetChild(Tag(PLACE_A), GM_MAP_LOCATION_TAG_CHILD_ICON));
    const uint32_t dialog = Child(GM_MAP_WORLD_CHILD_TRAVEL);
    ASSERT_NE(dialog, 0u);
    Steps(4, STEP);
    IFrameTimersTick(0.3f);
    Steps(4, STEP);
    ASSERT_TRUE(FrameIsValid(dialog));
    ClickOn(FrameGetChild(dialog, GM_MAP_INFO_CHILD_TRAVEL));
    ASSERT_EQ(WorldHeard().travels.size(), 1u);
    EXPECT_EQ(WorldHeard().travels[0].map, PLACE_A);
}

// A double press on a tag travels at once to the place, or to its successor; the mission dialog's
// choice is travelled to as chosen: a guild hall by the guild's key, a map reached by ship never.
TEST_F(GmMapWorldTest, DirectTravelAndTheMissionDialogsChoiceAreRequested) {
    EnterMap(MISSION_MAP_OUTPOST, 0);
    MakePlace(PLACE_A, WORLD_ZOOMABLE, 1900, 2000);
    MakePlace(PLACE_SUCCESSOR, WORLD_ZOOMABLE, 2300, 2000);
    MakePlace(PLACE_B, WORLD_ZOOMABLE, 2100, 2100, 0, MAP_FLAG_REPLACED);
    m_records[PLACE_B].successor = PLACE_SUCCESSOR;
    ConstMissionTestSetClientData(m_records.data());
    OpenWorld(WORLD_ZOOMABLE);
    ZoomInOnTheMiddle();
    for (uint32_t mission : {PLACE_A, PLACE_B}) {
        const uint32_t icon = FrameGetChild(Tag(mission), GM_MAP_LOCATION_TAG_CHILD_ICON);
        ASSERT_NE(icon, 0u) << mission;
        FrameMsgMouse press = {0, 1, 0, 0, 1, 1, 0};
        IFrameSend(IFrameGet(icon), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    }
    ASSERT_EQ(WorldHeard().travels.size(), 2u);
    EXPECT_EQ(WorldHeard().travels[0].map, PLACE_A);
    EXPECT_EQ(WorldHeard().travels[0].district, 0u);
    EXPECT_EQ(WorldHeard().travels[1].map, PLACE_SUCCESSOR);

    MakePlace(PLACE_C, WORLD_ZOOMABLE, 700, 500, MAP_TYPE_GUILD_HALL);
    MakePlace(PLACE_D, WORLD_ZOOMABLE, 900, 500, 0, GM_MAP_FLAG_PORT);
    const uint32_t dialog = FrameCreate(m_map, 0, GM_MAP_WORLD_CHILD_MISSION_DIALOG, MissionDialogProc, nullptr, nullptr);
    const struct {
        MissionChoice choice;
        size_t travels;
        uint32_t guildHall;
    } cases[] = {
        {{PLACE_A, 2, 3, 4}, 3, 0},
        {{PLACE_C, 0, 0, 0}, 3, 1},
        {{PLACE_D, 0, 0, 0}, 3, 1},
    };
    for (const auto& c : cases) {
        s_choice = c.choice;
        FrameNotify(dialog, 11, 0, nullptr);
        EXPECT_EQ(WorldHeard().travels.size(), c.travels) << c.choice.mission;
        EXPECT_EQ(WorldHeard().guildHallTravels, c.guildHall) << c.choice.mission;
    }
    const UiMsgTravelToMap& chosen = WorldHeard().travels[2];
    EXPECT_EQ(chosen.map, PLACE_A);
    EXPECT_EQ(chosen.territory, 2);
    EXPECT_EQ(chosen.language, 3);
    EXPECT_EQ(chosen.district, 4u);
}

// The close button asks the parent to close the map; the leave button of a guild hall asks the
// interface shell to leave it.
TEST_F(GmMapWorldTest, TheButtonsCloseTheMapAndLeaveTheGuildHall) {
    EnterMap(MISSION_MAP_OUTPOST, 0);
    m_records[WINDOW_TEST_MAP].kind = MAP_TYPE_GUILD_HALL;
    ConstMissionTestSetClientData(m_records.data());
    OpenWorld(WORLD_SMALL);
    ASSERT_NE(Child(GM_MAP_WORLD_CHILD_LEAVE_GUILD_HALL), 0u);
    FrameSendMessage(Child(GM_MAP_WORLD_CHILD_LEAVE_GUILD_HALL), CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_EQ(WorldHeard().leaveGuildHall, 1u);
    FrameSendMessage(Child(GM_MAP_WORLD_CHILD_CLOSE), CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_EQ(WorldHeard().notes, (std::vector<uint32_t>{Note(WORLD_TEST_CODE, GM_MAP_WORLD_NOTIFY_CLOSE)}));
}

// The challenge messages aim the pointers: a challenge in the current map or in none marks its
// place with pointer B; one in another map turns pointer A toward its place and marks that map's
// location with B. A message of another challenge than the current one is ignored; removing the
// pointed challenge or clearing the current one hides them.
TEST_F(GmMapWorldTest, ChallengeMessagesAimThePointers) {
    EnterMap(MISSION_MAP_GAME, 0);
    MakePlace(PLACE_A, WORLD_ZOOMABLE, 500, 500);
    OpenWorld(WORLD_ZOOMABLE);
    const Vec2 unset = {INFINITY, INFINITY};
    // World (4800, 3840) of the current map is map (370, 360).
    const Vec2 here = {370, 360};
    const struct {
        uint32_t mission;
        Vec2 location;
        Vec2 a, b;
    } cases[] = {
        {MISSIONS, {4800, 3840}, unset, here},
        {WINDOW_TEST_MAP, {4800, 3840}, unset, here},
        {PLACE_A, {4800, 3840}, here, {500, 465}},
        {2000, {4800, 3840}, unset, here},
        {MISSIONS, unset, unset, unset},
        {PLACE_A, unset, unset, {500, 465}},
    };
    // Each message that places the current challenge in turn.
    const uint32_t messages[] = {UI_MSG_CHALLENGE_CURRENT_SET, UI_MSG_CHALLENGE_CURRENT_MOVED, UI_MSG_CHALLENGE_UPDATED};
    uint32_t id = 20;
    for (const auto& c : cases) {
        const GmMapChallengeNotice notice = {++id, c.location.x, c.location.y, 0, 0, c.mission, 2};
        FrameBroadcast(messages[id % 3], const_cast<GmMapChallengeNotice*>(&notice), 0);
        EXPECT_EQ(m_world->view.pointerIndex, int32_t(id)) << c.mission;
        for (uint32_t p = 0; p < 2; ++p) {
            const Vec2 got = m_world->view.pointerTarget[p], expected = p ? c.b : c.a;
            if (std::isinf(expected.x)) {
                EXPECT_TRUE(std::isinf(got.x)) << c.mission << " pointer " << p;
            } else {
                ExpectNearMap(got, expected, p ? "pointer B" : "pointer A");
            }
        }
    }
    FrameBroadcast(UI_MSG_CHALLENGE_REMOVED, nullptr, id + 1);
    EXPECT_EQ(m_world->view.pointerIndex, int32_t(id));
    FrameBroadcast(UI_MSG_CHALLENGE_REMOVED, nullptr, id);
    EXPECT_EQ(m_world->view.pointerIndex, -1);
    const CharCliMsgPoint point = {4800, 3840, 0, 0};
    CharCliChallengeAddUnplaced(9, 0, L"", L"", L"", MISSIONS);
    CharCliChallengeMakeCurrent(9, &point, MISSIONS);
    FrameBroadcast(UI_MSG_CHALLENGE_CLEARED, nullptr, 0);
    GmMapChallengeNotice other = {5, 100, 100, 0, 0, MISSIONS, 2};
    FrameBroadcast(UI_MSG_CHALLENGE_UPDATED, &other, 0);
    EXPECT_EQ(m_world->view.pointerIndex, -1);
    other.id = 9;
    FrameBroadcast(UI_MSG_CHALLENGE_UPDATED, &other, 0);
    EXPECT_EQ(m_world->view.pointerIndex, 9);
    FrameBroadcast(UI_MSG_CHALLENGE_CLEARED, nullptr, 0);
    EXPECT_EQ(m_world->view.pointerIndex, -1);
    EXPECT_TRUE(std::isinf(m_world->view.pointerTarget[GM_MAP_POINTER_B].x));
}

// A map below the world's picture opens zoomed in on its place, with the inset button; the inset's
// key opens the inset beside the place, hiding the arrow, and closes it again, the preference
// following; the preference opens it with the map.
TEST_F(GmMapWorldInsetTest, TheInsetOpensBesideThePlaceAndItsPreferenceFollows) {
    OpenWorld(WORLD_ZOOMABLE);
    EXPECT_EQ(m_world->state, GM_MAP_WORLD_ZOOMED_IN);
    EXPECT_TRUE(m_world->separateMissionMap);
    ExpectNearMap(Centre(), Vec2{600, 3000}, "centre");
    ASSERT_NE(Child(GM_MAP_WORLD_CHILD_INSET_BUTTON), 0u);
    ExpectInset(false, "at first");
    Key(GM_MAP_WORLD_KEY_INSET);
    ExpectInset(true, "opened");
    // The map's 100 x 80 units right of the place and above it (the place lies in the lower half).
    const MathRect rect = GmMapWorldGetInsetRect(m_world);
    EXPECT_EQ(rect.x1, 628.0f);
    EXPECT_EQ(rect.y1, 3000.0f - 80 - 28);
    Step(STEP);
    Vec2 position, size;
    FrameGetRects(Child(GM_MAP_WORLD_CHILD_INSET), &position, &size, nullptr, nullptr);
    ExpectNearMap(position, GmMapWorldMapToPixels(m_world, Vec2{rect.x1, rect.y2}), "inset corner");
    ExpectNearMap(size, Vec2{100, 80}, "inset size");
    FrameSendMessage(Child(GM_MAP_WORLD_CHILD_INSET_BUTTON), CTLBTN_MSG_PRESS, nullptr, nullptr);
    ExpectInset(false, "closed by the button");
    Key(GM_MAP_WORLD_KEY_INSET);
    ExpectInset(true, "opened again");
    FrameDestroy(m_map);
    OpenWorld(WORLD_ZOOMABLE);
    ExpectInset(true, "opened with the map");
    Key(GM_MAP_WORLD_KEY_INSET);
    ExpectInset(false, "toggled twice");
}

// The arrow's picture points up (to the top middle of its texture). Turned for a heading, the
// arrow's frame point toward that heading (screen y grows down, the map's north up) shows the tip,
// the opposite point the tail, and the middle stays; a camera looking straight down, or a
// direction that is no number, leaves it pointing north.
TEST(GmMapWorldArrowTest, TheArrowTurnsItsPictureToTheCamerasHeading) {
    const float HALF_SQRT2 = std::sqrt(0.5f);
    const struct {
        const char* name;
        Vec3 view;
        Vec2 heading;
    } cases[] = {
        {"north", {0, 1, -0.5f}, {0, 1}},
        {"east", {2, 0, -1}, {1, 0}},
        {"south", {0, -0.25f, -3}, {0, -1}},
        {"west", {-1, 0, 0}, {-1, 0}},
        {"north-east, not of unit length", {3, 3, -5}, {HALF_SQRT2, HALF_SQRT2}},
        {"south-west", {-0.1f, -0.1f, -1}, {-HALF_SQRT2, -HALF_SQRT2}},
        {"straight down", {0, 0, -1}, {0, 1}},
        {"no number", {NAN, 1, -1}, {0, 1}},
        {"too long to square", {1e30f, 1e30f, 0}, {0, 1}},
    };
    for (const auto& c : cases) {
        const CtlImgPartTransform t = GmMapWorldArrowRotation(c.view);
        EXPECT_EQ(t.part, 0u) << c.name;
        const auto texel = [&](Vec2 uv) {
            return Vec2{t.axes[0][0] * uv.x + t.axes[0][1] * uv.y + t.axes[0][3],
                        t.axes[1][0] * uv.x + t.axes[1][1] * uv.y + t.axes[1][3]};
        };
        const auto expectTexel = [&](Vec2 uv, Vec2 expected, const char* what) {
            const Vec2 got = texel(uv);
            EXPECT_NEAR(got.x, expected.x, 2e-3f) << c.name << ": " << what;
            EXPECT_NEAR(got.y, expected.y, 2e-3f) << c.name << ": " << what;
        };
        const Vec2 toward = {0.5f + 0.5f * c.heading.x, 0.5f - 0.5f * c.heading.y};
        const Vec2 away = {0.5f - 0.5f * c.heading.x, 0.5f + 0.5f * c.heading.y};
        expectTexel(Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.5f}, "middle");
        expectTexel(toward, Vec2{0.5f, 0}, "tip");
        expectTexel(away, Vec2{0.5f, 1}, "tail");
        EXPECT_EQ(t.axes[2][2], 1.0f) << c.name;
    }
}
