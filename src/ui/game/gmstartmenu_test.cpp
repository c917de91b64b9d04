// The start menu: which items show and may be chosen where, the floating icons' places in the
// window preferences, where the popup opens, choosing by a drag from the button, and the mission
// and party state a server sets, fuzzed through the menu.
#include "ui/game/gmstartmenu.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/party/partycli.h"
#include "client/party/partymsg.h"
#include "client/pref/pref_test.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmclick_test.h"
#include "ui/game/gmstartmenuint.h"

namespace {

// The index of the one map record the tests rewrite. It must stay below MISSIONS, both to lie
// inside m_maps and because a map id of MISSIONS or more counts as no map.
const uint32_t MENU_TEST_MAP = 1;
// The child code of the icons under m_parent. The fuzz test adds the item to it, giving codes 114
// to 130, which stay clear of the button's code 110.
const uint32_t MENU_TEST_ICON_CODE = 114;

// What the button's or the icons' parent heard: notification and value.
std::vector<std::pair<uint32_t, uint32_t>> s_menuHeard;

// A chosen item arrives as the value itself, while a drop arrives as the address of a
// StartMenuDrop, so the item is copied out while the notification is being handled. Other
// notifications leave no record, and each message still goes on to the default procedure.
uint32_t MenuTestParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == START_MENU_NOTIFY_CHOSEN)
            s_menuHeard.emplace_back(note.notifyId, uint32_t(note.value));
        else if (note.notifyId == START_MENU_NOTIFY_DROPPED)
            s_menuHeard.emplace_back(note.notifyId, reinterpret_cast<const StartMenuDrop*>(note.value)->item);
    }
    return FrameDefProc(hdr, data, result);
}

// Fixture that puts the player in a made-up map and hangs the button and the icons under one
// parent frame. The rules under test read the global mission context and the map table, so a test
// changes the surroundings through Where and then asks the menu again; nothing has to be rebuilt
// for that.
class GmStartMenuTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        PrefTestInitializeOnce();
        // The mission constants keep pointing into this vector, which is why a later Where takes
        // effect without setting the data again. Resizing it after this point would leave them
        // with a stale address.
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        ConstMissionTestSetClientData(m_maps.data());
        Where(MISSION_MAP_OUTPOST, 0, 0, 0);
        s_menuHeard.clear();
        // The parent fills the screen, so a point on the screen and a point in the parent are the
        // same numbers in the tests below.
        m_parent = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, MenuTestParentProc, nullptr, nullptr);
        IFrameLayoutPass();
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        MissionCliContext* mission = IMissionCliGetContext();
        mission->playerFlags = 0;
        // MISSIONS is the first id that is no map, so the shared context is left as if the player
        // were between maps. The map table is detached afterwards, before the vector that holds it
        // goes away.
        mission->mapId = MISSIONS;
        mission->mapKind = MISSION_MAPS;
        ConstMissionTestSetClientData(nullptr);
        GmCamTest::TearDown();
    }
    // The player stands in a map of `kind` with map `flags` and map type `type`, with player flags.
    void Where(uint32_t kind, uint32_t flags, uint32_t type, uint32_t playerFlags) {
        // Two different things are called kind here: the record's `kind` field receives the map
        // type, which the rule about type 4 reads, while `mapKind` of the mission context tells an
        // outpost from a game map.
        m_maps[MENU_TEST_MAP].flags = flags;
        m_maps[MENU_TEST_MAP].kind = type;
        MissionCliContext* mission = IMissionCliGetContext();
        mission->mapId = MENU_TEST_MAP;
        mission->mapKind = kind;
        mission->playerFlags = playerFlags;
    }
    // Puts the player in a party by playing four server messages through the party client's own
    // receive table, so the state comes about through its real handlers. The messages are
    // dispatched in the order listed.
    static void JoinParty() {
        for (std::vector<uint32_t> words : {std::vector<uint32_t>{465, 3}, {458, 3, 10, 7}, {466, 3}, {433, 3, 1}}) {
            // The first word is the message id. Growing the buffer to 512 words fills the rest
            // with zeros, so a handler that reads past the few words given here finds zeros and
            // not the end of the vector.
            words.resize(512);
            const MsgTables* tables = PartyMsgGetTables();
            for (uint32_t i = 0; i < tables->recvCount; ++i) {
                // A receive definition is recognised by its first field, which holds the message
                // id; an id that matches no definition is passed over silently. Callers that
                // depend on the party therefore check the party id afterwards.
                if (tables->recvDefs[i].fields[0] == words[0])
                    tables->recvDefs[i].dispatch(words.data(), nullptr);
            }
        }
    }
    // The start button at `position` of the screen.
    uint32_t Button(Vec2 position) {
        // The size of 84 by 21 set below is what the popup test counts with. The layout pass has
        // to follow, since the tests read rectangles and send points that depend on the button's
        // final place.
        m_button = FrameCreate(m_parent, 0, 110, GmStartButtonProc, nullptr, nullptr);
        FrameSetRect(m_button, position, Vec2{84, 21});
        IFrameLayoutPass();
        return m_button;
    }
    // The popup is the button's child with code 0, and a result of 0 means that it is closed.
    uint32_t Popup() const { return FrameGetChild(m_button, 0); }
    // Sends the message straight to the button's frame, past the input handlers, with the point in
    // the button's own coordinates. A press that began on the button is thus continued on it even
    // when the point lies over the popup.
    void Mouse(uint32_t msgId, Vec2 point, uint32_t buttonState) {
        FrameMsgMouse mouse = {0, 0, point.x, point.y, 1, buttonState, 0};
        IFrameSend(IFrameGet(m_button), msgId, &mouse, nullptr);
    }
    // The centre of the popup's entry of `item` in the button's coordinates.
    Vec2 EntryCentre(uint32_t item) const {
        // An entry's child code in the popup is its item number. The popup must be open, the item
        // visible and a layout pass done, or there is no entry or no settled size to take the
        // centre of.
        uint32_t entry = FrameGetChild(Popup(), item);
        Vec2 size, point;
        FrameGetRects(entry, nullptr, &size, nullptr, nullptr);
        FrameConvertPoint(&point, entry, Vec2{size.x / 2, size.y / 2}, m_button);
        return point;
    }
    static PrefWindow Stored(uint32_t item) {
        PrefWindow window;
        PrefGetWindow(GmStartMenuGetWindowPref(item), &window);
        return window;
    }

    std::vector<ConstMissionClientData> m_maps;
    uint32_t m_parent = 0;
    uint32_t m_button = 0;
};

}  // namespace

// Visibility and availability are separate answers, and the rows pin down both. Item 13 in an
// outpost is hidden and yet available, while item 0 for an observer is shown but may not be
// chosen.
TEST_F(GmStartMenuTest, ItemsShowAndMayBeChosenAsTheMapAndThePlayerAllow) {
    const uint32_t observer = PLAYER_FLAG_OBSERVER;
    const struct {
        const char* where;
        // In order: the kind of map in the mission context, the record's flags, the record's type
        // and the player's flags, as Where takes them.
        uint32_t kind, mapFlags, mapType, playerFlags;
        uint32_t item;
        bool visible, available;
    } cases[] = {
        {"outpost", MISSION_MAP_OUTPOST, 0, 0, 0, 13, false, true},
        {"outpost", MISSION_MAP_OUTPOST, 0, 0, 0, 14, true, true},
        {"game map", MISSION_MAP_GAME, 0, 0, 0, 13, true, true},
        {"game map", MISSION_MAP_GAME, 0, 0, 0, 14, false, true},
        {"observer", MISSION_MAP_GAME, 0, 0, observer, 10, false, false},
        {"observer", MISSION_MAP_GAME, 0, 0, observer, 11, true, true},
        {"observer", MISSION_MAP_GAME, 0, 0, observer, 0, true, false},
        {"observer", MISSION_MAP_GAME, 0, 0, observer, 1, true, false},
        {"observer", MISSION_MAP_GAME, 0, 0, observer, 2, true, false},
        {"observer", MISSION_MAP_GAME, 0, 0, observer, 7, true, false},
        {"observer", MISSION_MAP_GAME, 0, 0, observer, 15, true, false},
        {"player", MISSION_MAP_GAME, 0, 0, 0, 10, true, false},
        {"player", MISSION_MAP_OUTPOST, 0, 0, 0, 10, true, true},
        {"player", MISSION_MAP_GAME, 0, 0, 0, 11, false, true},
        {"map type 4", MISSION_MAP_OUTPOST, 0, 4, 0, 9, true, false},
        {"map type 3", MISSION_MAP_OUTPOST, 0, 3, 0, 9, true, true},
        {"no scores", MISSION_MAP_OUTPOST, 0, 0, 0, 16, true, false},
        {"scored game map", MISSION_MAP_GAME, 0x40000, 0, 0, 16, true, true},
        {"game map without score flag", MISSION_MAP_GAME, 0, 0, 0, 16, true, false},
    };
    for (const auto& c : cases) {
        // Each row sets all four inputs anew, so no row depends on what the one before it left
        // behind.
        Where(c.kind, c.mapFlags, c.mapType, c.playerFlags);
        EXPECT_EQ(GmStartMenuIsItemVisible(c.item), uint32_t(c.visible)) << c.where << " item " << c.item;
        EXPECT_EQ(GmStartMenuIsItemAvailable(c.item), uint32_t(c.available)) << c.where << " item " << c.item;
    }
}

// Item 14 is visible and available in an outpost from the start, so the first and second checks
// differ by the party alone. The last one moves to a game map with the party kept, where the
// item's visibility rule turns it off again.
TEST_F(GmStartMenuTest, ThePartySearchIsEnabledOnlyInAParty) {
    Where(MISSION_MAP_OUTPOST, 0, 0, 0);
    EXPECT_EQ(GmStartMenuIsItemEnabled(14), 0u);
    JoinParty();
    // Shows that the messages really made a party; otherwise the next check would fail without
    // telling whether the menu or the setup was at fault.
    ASSERT_NE(PartyCliGetPlayerPartyId(), 0u);
    EXPECT_EQ(GmStartMenuIsItemEnabled(14), 1u);
    Where(MISSION_MAP_GAME, 0, 0, 0);
    EXPECT_EQ(GmStartMenuIsItemEnabled(14), 0u) << "hidden in a game map";
}

// The occurrence is carried from call to call. For action 191 it goes from 0 to 1 with item 13 and
// to 2 with item 14, and the third call finds nothing. Action 999 stands in no row, so its first
// call already comes back empty.
TEST_F(GmStartMenuTest, KeyActionsFindTheirItemsInTurn) {
    const struct {
        uint32_t action;
        std::vector<uint32_t> items;
    } cases[] = {{191, {13, 14}}, {194, {10, 11}}, {140, {8}}, {999, {}}};
    for (const auto& c : cases) {
        uint32_t occurrence = 0;
        for (uint32_t item : c.items)
            EXPECT_EQ(GmStartMenuFindItemByAction(c.action, &occurrence), item) << c.action;
        EXPECT_EQ(GmStartMenuFindItemByAction(c.action, &occurrence), START_MENU_ITEM_NONE) << c.action;
    }
    // Items 10 and 11 share preference 45, and items 13 and 14 share 47, so each pair keeps one
    // icon place between them. No item uses 48.
    const uint32_t prefs[START_MENU_ITEMS] = {35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46, 47, 47, 49, 50};
    for (uint32_t item = 0; item < START_MENU_ITEMS; ++item)
        EXPECT_EQ(GmStartMenuGetWindowPref(item), prefs[item]) << item;
}

// An icon keeps to the screen edge or centre it was dropped nearest, through its preference.
TEST_F(GmStartMenuTest, AFloatingIconIsStoredAtTheNearestEdgeOrCentre) {
    const Vec2 screen = FrameGetRootSize();
    const struct {
        Vec2 point;
        // 0x1 marks a saved place, 0x4 is left, 0x10 right, 0x20 bottom and 0x8 top; an axis with
        // neither of its bits set is held to the centre. The point (10, 20) gives left and bottom
        // because y grows upward, and a point 10 short of the middle at height 40 gives bottom
        // alone.
        uint32_t flags;
    } cases[] = {
        {{10, 20}, 0x1 | 0x4 | 0x20},          {{screen.x - 30, screen.y - 30}, 0x1 | 0x10 | 0x8},
        {{screen.x / 2 - 10, 40}, 0x1 | 0x20}, {{30, screen.y / 2 + 5}, 0x1 | 0x4},
        {{screen.x / 2, screen.y / 2}, 0x1},
    };
    for (const auto& c : cases) {
        // Each round saves under the same child code and so replaces the icon of the round before,
        // as well as its stored place.
        uint32_t icon = GmStartMenuSaveFloatingIcon(4, m_parent, MENU_TEST_ICON_CODE, c.point);
        // The new icon's rectangle is settled by the layout pass, so reading it earlier would not
        // show where the anchors put it.
        IFrameLayoutPass();
        Vec2 placed;
        FrameGetRects(icon, &placed, nullptr, nullptr, nullptr);
        EXPECT_EQ(Stored(4).flags, c.flags) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(placed.x, c.point.x, 0.5f);
        EXPECT_NEAR(placed.y, c.point.y, 0.5f);
        // Made again from the preference, it stands where it was dropped.
        icon = GmStartMenuCreateFloatingIcon(4, m_parent, MENU_TEST_ICON_CODE);
        IFrameLayoutPass();
        FrameGetRects(icon, &placed, nullptr, nullptr, nullptr);
        EXPECT_NEAR(placed.x, c.point.x, 0.5f) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(placed.y, c.point.y, 0.5f) << c.point.x << "," << c.point.y;
        EXPECT_EQ(GmStartMenuHasFloatingIcon(4), 1u);
    }
    GmStartMenuRemoveFloatingIcon(4, m_parent, MENU_TEST_ICON_CODE);
    EXPECT_EQ(FrameGetChild(m_parent, MENU_TEST_ICON_CODE), 0u);
    const PrefWindow removed = Stored(4);
    // 3 is the saved flag 0x1 together with 0x2, which says that the player keeps no icon.
    EXPECT_EQ(removed.flags, 3u);
    EXPECT_EQ(removed.x1 + removed.x2 + removed.y1 + removed.y2, 0.0f);
    EXPECT_EQ(GmStartMenuHasFloatingIcon(4), 0u);
}

// Sends the button the query a drag makes before it drops. The button answers through `effect`,
// which begins at 0, the value that stands for no removal.
TEST_F(GmStartMenuTest, AnIconDroppedOnTheButtonIsTakenForRemoval) {
    Button(Vec2{10, 10});
    int32_t effect = 0;
    uint32_t item = 4;
    FrameMsgDropTarget target = {5, 5, START_MENU_DRAG_ICON, &item, &effect, 0, 0};
    IFrameSend(IFrameGet(m_button), FRAME_MSG_DROP_QUERY, &target, nullptr);
    EXPECT_EQ(effect, START_MENU_ICON_DROP_REMOVE);
    // Cleared so that the answer to the first query cannot pass for an answer to the second.
    effect = 0;
    target.dataWord = START_MENU_DRAG_ENTRY;
    IFrameSend(IFrameGet(m_button), FRAME_MSG_DROP_QUERY, &target, nullptr);
    EXPECT_EQ(effect, 0) << "an entry is no icon to remove";
}

// The popup opens toward the larger part of the screen and overlaps the button by 15 units.
TEST_F(GmStartMenuTest, ThePopupOpensAwayFromTheNearerScreenEdge) {
    const Vec2 screen = FrameGetRootSize();
    const struct {
        Vec2 position;
        // Whether the popup stands above the button, and whether their left edges line up instead
        // of their right ones. The offsets 94 and 31 are the button's 84 and 21 plus 10, so each
        // position leaves a gap of 10 to its two nearest edges.
        bool above, fromLeft;
    } cases[] = {
        {{10, 10}, true, true},
        {{screen.x - 94, 10}, true, false},
        {{10, screen.y - 31}, false, true},
        {{screen.x - 94, screen.y - 31}, false, false},
    };
    for (const auto& c : cases) {
        Button(c.position);
        GmStartMenuToggle(m_button);
        ASSERT_NE(Popup(), 0u);
        IFrameLayoutPass();
        Vec2 at, size;
        FrameGetRects(Popup(), &at, &size, nullptr, nullptr);
        EXPECT_GE(size.x, 180.0f);
        // Relative to the button's window, whose client area lies within its margins.
        const MathRect margins = FrameGetNonClientMargins(m_button);
        // Above the button, the popup's bottom lies at 21 - 15 = 6. Below it, the popup's top lies
        // at 15, so a popup 300 high would start at 15 - 300 = -285. Adding the margin turns the
        // client-relative place into one measured from the button's window.
        EXPECT_FLOAT_EQ(at.y + margins.y1, c.above ? 21 - 15 : 15 - size.y) << c.position.x << "," << c.position.y;
        // When it opens from the right, both right edges meet: a popup 180 wide would start at 84
        // - 180 = -96.
        EXPECT_FLOAT_EQ(at.x + margins.x1, c.fromLeft ? 0 : 84 - size.x) << c.position.x << "," << c.position.y;
        EXPECT_LT(size.x, 400.0f) << "as wide as its entries";
        GmStartMenuToggle(m_button);
        EXPECT_EQ(Popup(), 0u);
        // The next case makes its button under the same child code 110, so this one has to go
        // first.
        FrameDestroy(m_button);
    }
}

// An observer in a game map gives a list that differs between items 10 and 11, which share a key
// action and a preference: the first is hidden and the second shown.
TEST_F(GmStartMenuTest, ThePopupListsTheVisibleItemsFromTheBottomUp) {
    Where(MISSION_MAP_GAME, 0, 0, PLAYER_FLAG_OBSERVER);
    Button(Vec2{10, 10});
    GmStartMenuToggle(m_button);
    IFrameLayoutPass();
    // The list follows visibility alone. Item 0, which an observer may not choose, must still have
    // its entry.
    for (uint32_t item = 0; item < START_MENU_ITEMS; ++item)
        EXPECT_EQ(FrameGetChild(Popup(), item) != 0, GmStartMenuIsItemVisible(item) == 1) << item;
    EXPECT_EQ(FrameGetChild(Popup(), 10), 0u);
    EXPECT_NE(FrameGetChild(Popup(), 11), 0u);
    Vec2 lowest, highest;
    // The entries do not stand in the order of their numbers: item 3 sits at the very bottom, at
    // height 0, and item 1 somewhere above it.
    FrameGetRects(FrameGetChild(Popup(), 3), &lowest, nullptr, nullptr, nullptr);
    FrameGetRects(FrameGetChild(Popup(), 1), &highest, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(lowest.y, 0);
    EXPECT_GT(highest.y, lowest.y);
}

TEST_F(GmStartMenuTest, APressAndADragOntoAnEntryChooseIt) {
    Button(Vec2{10, 10});
    const Vec2 press = {20, 10};
    // The popup opens on the press, not on the release, which is what lets one movement of the
    // mouse open the list and choose from it.
    Mouse(FRAME_MSG_MOUSE_DOWN, press, 1);
    ASSERT_NE(Popup(), 0u);
    IFrameLayoutPass();
    // Less than 4 units from the press the mouse only pressed the button.
    Mouse(FRAME_MSG_MOUSE_MOVE, Vec2{press.x + 3, press.y}, 1);
    Mouse(FRAME_MSG_MOUSE_UP, Vec2{press.x + 3, press.y}, 0);
    EXPECT_TRUE(s_menuHeard.empty());
    ASSERT_NE(Popup(), 0u);
    // The short click left the popup open, so this press closes it and the following one opens a
    // fresh popup for the drag.
    Mouse(FRAME_MSG_MOUSE_DOWN, press, 1);
    ASSERT_EQ(Popup(), 0u) << "a second press closes the popup";
    Mouse(FRAME_MSG_MOUSE_DOWN, press, 1);
    // The reopened popup has new entries, which need a layout pass before the centre of one can be
    // computed.
    IFrameLayoutPass();
    const Vec2 friends = EntryCentre(4);
    // The move is what makes the entry the hovered one, and the release then chooses it. Both go
    // to the button, where the press began.
    Mouse(FRAME_MSG_MOUSE_MOVE, friends, 1);
    Mouse(FRAME_MSG_MOUSE_UP, friends, 0);
    EXPECT_EQ(s_menuHeard, (std::vector<std::pair<uint32_t, uint32_t>>{{START_MENU_NOTIFY_CHOSEN, 4}}));
    EXPECT_EQ(Popup(), 0u) << "choosing closes the popup";
}

namespace {

// The middle of `frame`'s window on the screen.
Vec2 ScreenMiddle(uint32_t frame) {
    const MathRect& rect = IFrameGet(frame)->rect.window;
    return {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
}

// The mouse's event `id` at `point` of the screen with `buttons` held, as the window brings it.
void MouseEvent(uint32_t id, EventHandler handler, Vec2 point, uint32_t buttons) {
    const Vec2 root = FrameGetRootSize();
    // The event carries the point as a fraction of the screen, so the middle of the screen is 0.5
    // by 0.5 whatever its size.
    const EventMouse event = {0, 0, point.x / root.x, point.y / root.y, buttons, 0};
    const EventHdr hdr = {EVENT_MODE_SOURCE, id, sizeof(event), nullptr, nullptr};
    handler(&hdr, &event);
}

}  // namespace

// The button's face shows it on exactly while its popup is open: a press opens it, a second
// press closes it, and a press dragged onto an entry chooses the entry and closes it too.
TEST_F(GmStartMenuTest, TheButtonIsOnExactlyWhileItsPopupIsOpen) {
    Button(Vec2{10, 10});
    const Vec2 button = ScreenMiddle(m_button);
    // Compares the popup with the button's checked state in one place, so that neither can change
    // without the other going unnoticed.
    auto expectOpen = [this](bool open, const char* what) {
        EXPECT_EQ(Popup() != 0, open) << what;
        EXPECT_EQ(CtlBtnIsChecked(m_button), open) << what;
    };
    GmTestClickAt(button);
    expectOpen(true, "a press opens the popup");
    GmTestClickAt(button);
    expectOpen(false, "a second press closes it");
    GmTestClickAt(button);
    expectOpen(true, "a third opens it again");
    // The fourth click closes the popup again, so the press that starts the drag below finds it
    // closed and opens it.
    GmTestClickAt(button);
    MouseEvent(EVENT_MOUSE_MOVE, IFrameOnMouseMove, button, 0);
    MouseEvent(EVENT_BUTTON_DOWN, IFrameOnButtonDown, button, 1);
    // Entry 4 has no usable window rectangle until the popup just opened has been laid out.
    IFrameLayoutPass();
    const Vec2 friends = ScreenMiddle(FrameGetChild(Popup(), 4));
    MouseEvent(EVENT_MOUSE_MOVE, IFrameOnMouseMove, friends, 1);
    MouseEvent(EVENT_BUTTON_UP, IFrameOnButtonUp, friends, 0);
    EXPECT_EQ(s_menuHeard, (std::vector<std::pair<uint32_t, uint32_t>>{{START_MENU_NOTIFY_CHOSEN, 4}}));
    expectOpen(false, "choosing an entry closes it");
    // After a choice the button must be off as well, so that this click opens the popup.
    GmTestClickAt(button);
    expectOpen(true, "the next press opens it");
}

// Item 7 is shown to an observer but may not be chosen by one, so the release over its entry must
// notify nobody and still close the popup.
TEST_F(GmStartMenuTest, ChoosingAnItemThatIsNotAvailableOnlyClosesThePopup) {
    Where(MISSION_MAP_GAME, 0, 0, PLAYER_FLAG_OBSERVER);
    Button(Vec2{10, 10});
    Mouse(FRAME_MSG_MOUSE_DOWN, Vec2{20, 10}, 1);
    IFrameLayoutPass();
    const Vec2 inventory = EntryCentre(7);
    Mouse(FRAME_MSG_MOUSE_MOVE, inventory, 1);
    Mouse(FRAME_MSG_MOUSE_UP, inventory, 0);
    EXPECT_TRUE(s_menuHeard.empty());
    EXPECT_EQ(Popup(), 0u);
}

// The map, player and party state the servers set decide what the menu shows: any of it makes a
// popup whose every entry can be hovered and chosen.
TEST_F(GmStartMenuTest, FuzzedMissionAndPartyStateMakesAWorkingMenu) {
    // Sixteen bytes fill the four words below exactly: map kind, map flags, map type and player
    // flags.
    std::string sample(16, '\0');
    Button(Vec2{10, 10});
    TestFuzz({sample}, 147, 10, [&](const uint8_t* data, size_t bytes) {
        uint32_t words[4] = {};
        // Shorter input leaves the remaining words zero, and longer input is cut off at 16 bytes,
        // so no length reads or writes out of bounds.
        std::memcpy(words, data, std::min(bytes, sizeof(words)));
        // The remainder runs from 0 to MISSION_MAPS inclusive, so the kind that TearDown uses for
        // no map is tried as well.
        Where(words[0] % (MISSION_MAPS + 1), words[1], words[2], words[3]);
        if (GmStartMenuIsItemVisible(0) && (words[3] & 0x100))
            JoinParty();
        GmStartMenuToggle(m_button);
        IFrameLayoutPass();
        for (uint32_t item = 0; item < START_MENU_ITEMS; ++item) {
            // Hidden items have no entry, and asking for the centre of one would measure a frame
            // that does not exist.
            if (!Popup() || !FrameGetChild(Popup(), item))
                continue;
            const Vec2 centre = EntryCentre(item);
            Mouse(FRAME_MSG_MOUSE_MOVE, centre, 1);
        }
        // Leaves the popup closed, so that the toggle at the start of the next round opens one
        // built from that round's state.
        if (Popup())
            GmStartMenuToggle(m_button);
        // The test comes before the decrement, so the body sees items 16 down to 0 and the
        // unsigned counter never wraps inside it.
        for (uint32_t item = START_MENU_ITEMS; item-- > 0;) {
            if (GmStartMenuIsItemEnabled(item) && GmStartMenuHasFloatingIcon(item))
                GmStartMenuCreateFloatingIcon(item, m_parent, MENU_TEST_ICON_CODE + item);
        }
        // The frame ends as the program's does, which lets go of the texts it encoded.
        TextFlushTempBuffers();
    });
}
