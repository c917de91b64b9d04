// The in-game view as the Game frame makes it on entering a map: its children, the per-frame work
// it drives and its end when the map is left.
#include "ui/game/gmview_test.h"

#include <cwctype>
#include <string>
#include <vector>

#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frbutton_test.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmgoldsplit.h"
#include "ui/game/gmitem_test.h"

namespace {

// Who has which child: the players' heads-up panels, the observers' panels, and what everyone has
// (interim panels included).
const struct {
    uint32_t code;
    bool player;
    bool observer;
} VIEW_CHILDREN[] = {
    {1, true, true},   {11, true, false},  {12, true, true},   {13, true, false},  {14, true, true},
    {15, true, true},  {75, true, false},  {76, false, false}, {77, true, true},   {79, true, false},
    {84, true, false}, {85, true, true},   {86, false, true},  {88, false, true},  {92, true, false},
    {93, true, false}, {94, true, true},   {95, true, false},  {96, true, true},   {101, true, false},
    {102, true, true}, {103, true, false}, {104, true, false}, {108, true, false}, {109, true, false},
    {110, true, true}, {111, true, true},  {112, true, false}, {113, true, false},
};

}  // namespace

// Entering a map makes one "GmView" over the whole Game frame with the heads-up children of the
// player or the observer; leaving the map ends it and forgets its size.
TEST_F(GmViewTest, EnteringAMapMakesTheViewWithItsChildrenLeavingEndsIt) {
    for (bool observer : {false, true}) {
        if (observer)
            IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_OBSERVER;
        EnterMap();
        const uint32_t view = View();
        ASSERT_NE(view, 0u) << observer;
        EXPECT_EQ(IFrameChildByName(IFrameGet(m_game), L"GmView"), IFrameGet(view));
        for (const auto& child : VIEW_CHILDREN) {
            const bool expected = observer ? child.observer : child.player;
            EXPECT_EQ(FrameGetChild(view, child.code) != 0, expected) << child.code << " observer " << observer;
        }
        // The trade button waits to be offered.
        if (!observer) {
            EXPECT_FALSE(FrameIsVisible(FrameGetChild(view, 112)));
        }
        IFrameLayoutPass();
        EXPECT_GT(GmViewGetSize().x, 0.0f);
        LeaveMap();
        EXPECT_EQ(View(), 0u) << observer;
        EXPECT_EQ(GmViewGetSize().x, 0.0f);
        EXPECT_EQ(GmViewGetSize().y, 0.0f);
    }
}

// An outpost entered before the server sent the player's inventory still makes the view: there is
// no auxiliary bag to open.
TEST_F(GmViewTest, AnOutpostWithoutTheInventoryYetMakesTheView) {
    ASSERT_FALSE(ItemCliHasPlayerInventory());
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t mapId = mission->mapId;
    const uint32_t mapKind = mission->mapKind;
    mission->mapId = OUTPOST_MAP;
    mission->mapKind = MISSION_MAP_OUTPOST;
    EnterMap();
    EXPECT_NE(View(), 0u);
    LeaveMap();
    mission->mapId = mapId;
    mission->mapKind = mapKind;
}

// Each frame the camera gives the view its eye and target and the view looks through them, a
// walking key walks on the time message, and the render message runs the world's render.
TEST_F(GmViewTest, ThePerFrameMessagesRunCameraFrustumWalkingAndRender) {
    EnterMap();
    const uint32_t view = View();
    ASSERT_NE(view, 0u);
    IFrameLayoutPass();
    const uint32_t renders = IGmViewGet()->renderTick;
    BeginFrame(50);
    const GmViewState* state = IGmViewGet();
    EXPECT_NE(state->eye.x - state->target.x, 0.0f);
    // The target lies straight ahead of the view.
    GrVec3 target = {state->target.x, state->target.y, state->target.z};
    GrTransformPoints(GR_TRANSFORM_VIEW, 0, 1, &target);
    EXPECT_NEAR(target.x, 0.0f, 1e-2f);
    EXPECT_NEAR(target.y, 0.0f, 1e-2f);
    EXPECT_GT(target.z, 0.0f);
    EndFrame(50);
    EXPECT_EQ(IGmViewGet()->renderTick, renders + 1);

    FrameMsgKey forward = {GM_WALK_KEY_FORWARD, 0, 0};
    IFrameSend(IFrameGet(view), FRAME_MSG_KEY_DOWN, &forward, nullptr);
    GmWalkRequestLog::Requests().clear();
    BeginFrame(50);
    EndFrame(50);
    EXPECT_FALSE(GmWalkRequestLog::Take(GM_WALK_REQUEST_DIRECTION).empty());
    IFrameSend(IFrameGet(view), FRAME_MSG_KEY_UP, &forward, nullptr);
}

// A view draws the world from the lists its last render left; a view made after an ended game
// (its device, map and agents gone) draws before its first render and must find none of them.
TEST_F(GmViewTest, AViewAfterAnEndedGameDrawsNothingOfItBeforeItsFirstRender) {
    EnterMap();
    IFrameLayoutPass();
    BeginFrame(50);
    EndFrame(50);
    TearDown();
    SetUp();
    EnterMap();
    ASSERT_NE(View(), 0u);
    IFrameLayoutPass();
    IFrameContentPass(0);
    IFrameCacheRender(0);
    GrDeviceEndFrame(m_device);
}

// The error popup's timer fades it out over a second and a half, then it goes.
TEST_F(GmViewTest, TheErrorPopupFadesOutOnItsTimer) {
    EnterMap();
    const uint32_t view = View();
    ASSERT_NE(view, 0u);
    const uint32_t error = FrameCreate(view, 0, 4, FrameDefProc, nullptr, L"TxtError");
    FrameSetTimer(view, 0, 0.5f);
    IFrameTimersTick(0.5f);
    IFrameContentPass(1.0f);
    EXPECT_EQ(FrameGetChild(view, 4), error);
    IFrameContentPass(0.6f);
    IFrameContentPass(0);
    EXPECT_EQ(FrameGetChild(view, 4), 0u);
}

// The panels over the world that have nothing to show yet take no clicks: a click on the chat's
// state button under them reaches it and opens the window.
TEST_F(GmViewTest, AClickOnTheChatsStateButtonReachesItThroughThePanelsOverTheWorld) {
    EnterMap();
    const uint32_t chat = FrameGetChild(View(), 12);
    ASSERT_NE(chat, 0u);
    FrameSetRect(chat, Vec2{0, 0}, Vec2{400, 200});
    const uint32_t button = FrameGetChild(chat, 0);
    FrameSetRect(button, Vec2{0, 0}, Vec2{40, 32});
    // The status bars and the start button take clicks; the placement of the heads-up panels puts
    // them clear of the chat.
    for (uint32_t panel : {108u, 109u, 110u})
        FrameSetRect(FrameGetChild(View(), panel), Vec2{0, 400}, Vec2{400, 30});
    IFrameLayoutPass();
    FrameCacheInvalidate();
    const MathRect& rect = IFrameGet(button)->rect.window;
    ASSERT_GT(rect.x2, rect.x1);
    const auto isClosed = [chat] {
        uint32_t closed = 0;
        FrameSendMessage(chat, GM_CHAT_MSG_IS_CLOSED, nullptr, &closed);
        return closed != 0;
    };
    // Closed, the window shows the button alone: the lines and tabs that forms place elsewhere
    // stay out of the way.
    FrameSendMessage(chat, GM_CHAT_MSG_CLOSE, nullptr, nullptr);
    ASSERT_TRUE(isClosed());
    Click({(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2});
    EXPECT_FALSE(isClosed());
}

// The heads-up skill bar shows the controlled character's bar: a slot with a skill has its
// tooltip, an empty one none.
TEST_F(GmViewTest, TheSkillBarShowsTheControlledCharactersSkills) {
    const uint32_t skills[] = {1, 2};
    const uint32_t copies[] = {0, 0};
    CharCliSkillbarServerSet(VIEW_AGENT, 2, skills, copies, 1);
    EnterMap();
    const uint32_t bar = FrameGetChild(View(), 101);
    ASSERT_NE(bar, 0u);
    EXPECT_TRUE(FrameHasTooltip(FrameGetChild(bar, 0)));
    EXPECT_TRUE(FrameHasTooltip(FrameGetChild(bar, 1)));
    EXPECT_FALSE(FrameHasTooltip(FrameGetChild(bar, 2)));
    CharCliAgentRemove(VIEW_AGENT);
}

namespace {

// Key `key` pressed, its character `typed` and its release, as the window's input brings them.
void PressKey(uint32_t key, wchar_t typed) {
    const EventKey event = {key, 0, 0};
    const EventKey character = {uint32_t(typed), 0, 0};
    const EventHdr hdr = {EVENT_MODE_SOURCE, 0, sizeof(event), nullptr, nullptr};
    IFrameOnKeyDown(&hdr, &event);
    IFrameOnChar(&hdr, &character);
    IFrameOnKeyUp(&hdr, &event);
}

std::wstring LineText(uint32_t line) {
    std::wstring text(CtlEditGetTextLength(line) + 1, L'\0');
    CtlEditGetText(line, text.data(), uint32_t(text.size()));
    text.resize(text.size() - 1);
    return text;
}

}  // namespace

// The player opens the full chat over the world and clicks into its message line: what is typed
// then goes into the line, its letters bound to keys of the world's (R opens the line with "/")
// included.
TEST_F(GmViewTest, AClickIntoTheChatsMessageLineTakesTheLettersTypedAfterIt) {
    EnterMap();
    const uint32_t chat = FrameGetChild(View(), 12);
    ASSERT_NE(chat, 0u);
    FrameSendMessage(chat, GM_CHAT_MSG_CLOSE, nullptr, nullptr);
    FrameSendMessage(chat, GM_CHAT_MSG_OPEN_FULL, nullptr, nullptr);
    FrameSetRect(chat, Vec2{0, 300}, Vec2{400, 200});
    for (uint32_t statusBar : {108u, 109u})
        FrameSetRect(FrameGetChild(View(), statusBar), Vec2{0, 700}, Vec2{400, 30});
    // Without the window's forms its children lie on one another: the line goes where the form
    // puts it, clear of them.
    const uint32_t message = FrameGetChild(chat, 1);
    ASSERT_TRUE(FrameIsVisible(message));
    FrameSetRect(message, Vec2{0, 150}, Vec2{400, 28});
    IFrameLayoutPass();
    FrameCacheInvalidate();
    const MathRect& rect = IFrameGet(message)->rect.window;
    ASSERT_GT(rect.x2, rect.x1);
    Click({(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2});
    EXPECT_TRUE(FrameHasFocus(message));
    for (wchar_t c : std::wstring(L"from"))
        PressKey(uint32_t(std::towupper(c)), c);
    EXPECT_EQ(LineText(message), L"from");
}

// Laid out by the program's forms, the heads-up panels stand clear of the full chat window: a
// click in the middle of its message line focuses the line.
TEST_F(GmViewTest, TheProgramsFormsLeaveTheFullChatsMessageLineToAClick) {
    GmTestLoadProgramForms();
    EnterMap();
    const uint32_t chat = FrameGetChild(View(), 12);
    ASSERT_NE(chat, 0u);
    FrameSendMessage(chat, GM_CHAT_MSG_CLOSE, nullptr, nullptr);
    FrameSendMessage(chat, GM_CHAT_MSG_OPEN_FULL, nullptr, nullptr);
    IFrameLayoutPass();
    FrameCacheInvalidate();
    const uint32_t message = FrameGetChild(chat, 1);
    ASSERT_TRUE(FrameIsVisible(message));
    const MathRect& rect = IFrameGet(message)->rect.window;
    ASSERT_GT(rect.x2, rect.x1);
    Click({(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2});
    EXPECT_TRUE(FrameHasFocus(message)) << rect.x1 << "," << rect.y1 << " " << rect.x2 << "," << rect.y2;
}

// Gold dropped on the world: at most one carried goes at once; more asks for the amount in a
// dialog of the view's own, which a second drop opens afresh and OK closes.
TEST_F(GmViewTest, DroppingMoreThanOneGoldAsksForTheAmountFirst) {
    EnterMap();
    const uint32_t view = View();
    ASSERT_NE(view, 0u);
    GmItemTestReceive(ItemMsgGetTables(), {323, VIEW_AGENT, 0});
    const auto carry = [](uint32_t gold) {
        GmItemTestReceive(ItemMsgGetTables(), {334, VIEW_AGENT, uint32_t(ItemCliGetGold())});
        GmItemTestReceive(ItemMsgGetTables(), {319, VIEW_AGENT, gold});
    };
    const auto dropGold = [view] {
        int32_t effect = 5;
        FrameMsgDropTarget drop = {0, 0, 3, nullptr, &effect, 0, 0};
        IFrameSend(IFrameGet(view), FRAME_MSG_DROP, &drop, nullptr);
    };
    for (uint32_t gold : {0u, 1u}) {
        carry(gold);
        dropGold();
        EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_GOLD_DROP), 0u) << gold;
    }
    carry(2500);
    dropGold();
    const uint32_t first = FrameGetChild(view, GM_VIEW_CHILD_GOLD_DROP);
    ASSERT_NE(first, 0u);
    dropGold();
    const uint32_t dialog = FrameGetChild(view, GM_VIEW_CHILD_GOLD_DROP);
    ASSERT_NE(dialog, 0u);
    EXPECT_FALSE(FrameIsValid(first));
    FrameNotify(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_MAX), 6, 0, nullptr);
    FrameNotify(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_OK), 6, 0, nullptr);
    EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_GOLD_DROP), 0u);
    ItemCliReset();
}

// The world map key opens the world map of the map entered over the view: it fades in for 0.3 s,
// then the heads-up panels hide and the view is the map's. The key again fades it out and shows the
// panels; the map's own close button closes it the same way.
TEST_F(GmViewEnteredTest, TheWorldMapKeyOpensAndClosesTheWorldMap) {
    const uint32_t KEY_WORLD_MAP = 140;
    const uint32_t PANEL = 12;  // the chat, a heads-up panel the map hides
    const uint32_t MAP_CLOSE_BUTTON = 0;
    std::vector<ConstMissionClientData> maps(MISSIONS);
    for (uint32_t map = 0; map < MISSIONS; ++map)
        maps[map] = *ConstMissionGetClientData(map);
    // The map entered to play lies on a world with a world map and no places of its own.
    maps[OUTPOST_MAP].world = 6;
    ConstMissionTestSetClientData(maps.data());
    IMissionCliGetContext()->participantMapId = OUTPOST_MAP;
    FrameMsgKey key = {KEY_WORLD_MAP, 0, 0};
    for (bool byButton : {false, true}) {
        IFrameSend(IFrameGet(m_view), FRAME_MSG_KEY_DOWN, &key, nullptr);
        const uint32_t map = FrameGetChild(m_view, GM_VIEW_CHILD_WORLD_MAP);
        ASSERT_NE(map, 0u) << byButton;
        IFrameTimersTick(0.2f);
        EXPECT_FALSE(IGmViewGet()->flags & GM_VIEW_WORLD_MAP_OPEN) << byButton;
        EXPECT_TRUE(FrameIsShown(FrameGetChild(m_view, PANEL))) << byButton;
        IFrameTimersTick(0.15f);
        EXPECT_TRUE(IGmViewGet()->flags & GM_VIEW_WORLD_MAP_OPEN) << byButton;
        EXPECT_FALSE(FrameIsShown(FrameGetChild(m_view, PANEL))) << byButton;
        if (byButton)
            FrameSendMessage(FrameGetChild(map, MAP_CLOSE_BUTTON), CTLBTN_MSG_PRESS, nullptr, nullptr);
        else
            IFrameSend(IFrameGet(m_view), FRAME_MSG_KEY_DOWN, &key, nullptr);
        EXPECT_FALSE(IGmViewGet()->flags & GM_VIEW_WORLD_MAP_OPEN) << byButton;
        EXPECT_TRUE(FrameIsShown(FrameGetChild(m_view, PANEL))) << byButton;
        EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_WORLD_MAP), map) << "fading out";
        IFrameContentPass(0.3f);
        IFrameContentPass(0);
        EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_WORLD_MAP), 0u) << byButton;
    }
    IMissionCliGetContext()->participantMapId = MISSIONS;
    ConstMissionTestSetClientData(nullptr);
}

// The middle or the right button pressed on the world turns on mouse look and keeps the mouse for
// that button, unless the other one is held already; the left button does neither.
TEST_F(GmViewTest, TheMiddleOrRightButtonOnTheWorldKeepsTheMouseForMouseLook) {
    EnterMap();
    ASSERT_NE(View(), 0u);
    const Vec2 root = FrameGetRootSize();
    const Vec2 middle = {root.x / 2, root.y / 2};
    IFrameLayoutPass();
    FrameCacheInvalidate();
    for (const FrameTestLookCase& c : FRAME_TEST_LOOK_CASES) {
        const std::vector<uint32_t> looking = FrameTestPlayLookCase(
            c, middle, [&c] { EXPECT_EQ(GmCamIsModeSet(GM_CAM_MODE_MOUSE_LOOK), c.first != 0) << c.first; });
        EXPECT_EQ(looking, c.looking) << c.first << " then " << c.second;
        EXPECT_FALSE(GmCamIsModeSet(GM_CAM_MODE_MOUSE_LOOK)) << c.first;
    }
}
