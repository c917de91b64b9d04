// Items dropped on the world: a stack asks how many, a single item asks first while the player
// trades or has just traded, and what the answers drop; an item dragged over a gadget; the drops,
// the hand-over and the trade request as the loopback game server reads them.
#include <gtest/gtest.h>

#include <string>

#include "base/rtl/time.h"
#include "client/agentview/avgadget.h"
#include "client/gadget/gadgetcli.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/trade/tradecliui.h"
#include "engine/controls/ctldlgmsg.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmitemsplit.h"
#include "ui/game/gmview_test.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmviewtrade.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

const uint32_t DROP_SINGLE_ITEM = 900;
const uint32_t DROP_STACK_ITEM = 901;
const uint32_t DROP_STACK_QUANTITY = 5;
const uint32_t DROP_CHOSEN_QUANTITY = 3;
const uint32_t DROP_KIND_ITEM = 5;
const int32_t DROP_EFFECT = 5;
// Another player's character to trade with.
const AgentId DROP_PARTNER_AGENT = 8;
const uint32_t DROP_PARTNER_PLAYER = 32;

const uint32_t DRAG_KIND_GIVE = 15;
const int32_t GIVE_EFFECT = 15;
const uint32_t GADGET_TAKES_ITEMS = 0x4;
const uint32_t GADGET_OTHER_FLAG = 0x2;
// A gadget that takes items, one that does not, an item on the ground and an agent without a view.
const AgentId GIVE_TAKER = 20;
const AgentId GIVE_REFUSER = 21;
const AgentId GIVE_GROUND_ITEM = 22;
const AgentId GIVE_GONE = 23;

// A gadget at (x, y) whose definition has `flags` and no model.
struct GiveGadget : AvTest {
    static void Add(AgentId agent, uint32_t flags, float x, float y) {
        CreateArgs args;
        args.agent = agent;
        args.x = x;
        args.y = y;
        Create(args);
        const GadgetDef def = {0, flags, 100, nullptr};
        ManagerAddView(MemNewObject<CGadgetView>(__FILE__, __LINE__, agent, 7u, &def));
    }
};

// Dragging an item over the world at `point`: the effect the view answers.
int32_t DragGiveOverWorld(uint32_t view, Vec2 point, uint32_t item) {
    int32_t effect = -1;
    GmViewDragQuery(view, {point.x, point.y, DRAG_KIND_GIVE, &item, &effect, 0, 0});
    return effect;
}

void DropAddItems() {
    InvTestCreateInventory();
    InvTestAddItem({DROP_SINGLE_ITEM, 24, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddItem({DROP_STACK_ITEM, 24, DROP_STACK_QUANTITY, 0, ITEM_FORMULAS, 0, 0});
}

void DropItemOnWorld(uint32_t view, uint32_t item) {
    int32_t effect = DROP_EFFECT;
    FrameMsgDropTarget drop = {0, 0, DROP_KIND_ITEM, &item, &effect, 0, 0};
    GmViewDrop(view, drop);
}

class GmViewDropTest : public GmViewEnteredTest {
protected:
    void SetUp() override {
        GmViewEnteredTest::SetUp();
        DropAddItems();
        const CharCliClassInfo info = {};
        AddChar(DROP_PARTNER_AGENT, 52, 50)->m_playerId = DROP_PARTNER_PLAYER;
        CharCliPlayerSet(DROP_PARTNER_PLAYER, DROP_PARTNER_AGENT, &info, L"Brannoc Vale");
    }
    void TearDown() override {
        for (uint32_t code : {GM_VIEW_CHILD_ITEM_DROP_CONFIRM, GM_VIEW_CHILD_ITEM_DROP_SPLIT}) {
            if (uint32_t open = FrameGetChild(m_view, code))
                FrameDestroy(open);
        }
        GmDialogShow(m_view, DLG_TRADE, false, nullptr);
        ItemCliReset();
        CharCliPlayerRemove(DROP_PARTNER_PLAYER);
        GmViewEnteredTest::TearDown();
    }
    uint32_t Confirm() const { return FrameGetChild(m_view, GM_VIEW_CHILD_ITEM_DROP_CONFIRM); }
    uint32_t Split() const { return FrameGetChild(m_view, GM_VIEW_CHILD_ITEM_DROP_SPLIT); }
};

}  // namespace

// A stack asks how many in a dialog of its own, which a second drop opens afresh; an item the
// inventory does not hold asks nothing.
TEST_F(GmViewDropTest, AStackAsksHowManyToDrop) {
    DropItemOnWorld(m_view, DROP_STACK_ITEM);
    const uint32_t first = Split();
    ASSERT_NE(first, 0u);
    DropItemOnWorld(m_view, DROP_STACK_ITEM);
    EXPECT_NE(Split(), 0u);
    EXPECT_FALSE(FrameIsValid(first));
    FrameDestroy(Split());
    DropItemOnWorld(m_view, 777);
    EXPECT_EQ(Split(), 0u);
    EXPECT_EQ(Confirm(), 0u);
}

// A single item drops at once unless a trade is under way or ended less than a minute ago: then
// the player confirms first, and the box keeps the item.
TEST_F(GmViewDropTest, ASingleItemAsksFirstWhileTradingAndForAMinuteAfter) {
    const auto dropAsks = [this] {
        DropItemOnWorld(m_view, DROP_SINGLE_ITEM);
        const uint32_t box = Confirm();
        if (box) {
            EXPECT_EQ(FrameGetUserData(box), DROP_SINGLE_ITEM);
            FrameDestroy(box);
        }
        EXPECT_EQ(Split(), 0u);
        return box != 0;
    };
    EXPECT_FALSE(dropAsks()) << "no trade since the map was entered";
    GmViewTradeEnded();
    EXPECT_TRUE(dropAsks()) << "a trade just ended";
    EventTestAdvance(GM_VIEW_TRADE_CALM_MS - 1);
    EXPECT_TRUE(dropAsks()) << "still within the minute";
    EventTestAdvance(1);
    EXPECT_FALSE(dropAsks()) << "a minute after the trade";
    uint32_t started[] = {0, DROP_PARTNER_AGENT};
    FrameBroadcast(UI_MSG_TRADE_STARTED, started, 0);
    ASSERT_NE(GmDialogGetFrame(m_view, DLG_TRADE), 0u);
    EXPECT_TRUE(dropAsks()) << "a trade under way";
}

// A bag item dragged from its tab may go to the world of a game map while it provides a bag; its
// drop is an item's.
TEST_F(GmViewDropTest, ABagItemThatProvidesABagMayBeDroppedOnTheWorld) {
    const uint32_t ITEM_TYPE_BAG = 3, PROVIDING = 60, LOOSE = 61, DRAG_KIND_BAG_ITEM = 6;
    InvTestAddItem({PROVIDING, ITEM_TYPE_BAG, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddItem({LOOSE, ITEM_TYPE_BAG, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, 40, 12, PROVIDING);
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t mapKind = mission->mapKind;
    const struct {
        uint32_t item, mapKind;
        int32_t effect;
    } cases[] = {
        {PROVIDING, MISSION_MAP_GAME, DROP_EFFECT},
        {LOOSE, MISSION_MAP_GAME, 0},
        {PROVIDING, MISSION_MAP_OUTPOST, 0},
        {777, MISSION_MAP_GAME, 0},
    };
    for (const auto& c : cases) {
        mission->mapKind = c.mapKind;
        uint32_t item = c.item;
        int32_t effect = -1;
        GmViewDragQuery(m_view, {10, 20, DRAG_KIND_BAG_ITEM, &item, &effect, 0, 0});
        EXPECT_EQ(effect, c.effect) << c.item << " on map kind " << c.mapKind;
    }
    mission->mapKind = mapKind;
    // Dropped soon after a trade, it asks first, as an item does.
    GmViewTradeEnded();
    uint32_t item = PROVIDING;
    int32_t effect = DROP_EFFECT;
    GmViewDrop(m_view, {0, 0, DRAG_KIND_BAG_ITEM, &item, &effect, 0, 0});
    ASSERT_NE(Confirm(), 0u);
    EXPECT_EQ(FrameGetUserData(Confirm()), PROVIDING);
}

// The trade window's end of a trade is the time the view remembers.
TEST_F(GmViewDropTest, TheTradeWindowsEndStartsTheMinute) {
    uint32_t started[] = {0, DROP_PARTNER_AGENT};
    FrameBroadcast(UI_MSG_TRADE_STARTED, started, 0);
    const uint32_t trade = GmDialogGetFrame(m_view, DLG_TRADE);
    ASSERT_NE(trade, 0u);
    EventTestAdvance(GM_VIEW_TRADE_CALM_MS);
    const uint32_t ENDED = 6;
    FrameNotify(trade, ENDED, 0, nullptr);
    GmDialogShow(m_view, DLG_TRADE, false, nullptr);
    EXPECT_NE(GmViewTradeDropWarning(m_view), 0u);
    EventTestAdvance(GM_VIEW_TRADE_CALM_MS);
    EXPECT_EQ(GmViewTradeDropWarning(m_view), 0u);
}

// An item dragged over the world is offered to what the point hovers only when that is a gadget
// whose definition takes items; the drag is the view's pointer, a new point lets the hover pick.
TEST_F(GmViewDropTest, AnItemDraggedOverTheWorldIsOfferedOnlyToAGadgetThatTakesItems) {
    GiveGadget::Add(GIVE_TAKER, GADGET_TAKES_ITEMS | GADGET_OTHER_FLAG, 60, 60);
    GiveGadget::Add(GIVE_REFUSER, GADGET_OTHER_FLAG, 70, 60);
    AddView(GIVE_GROUND_ITEM, 80, 60, AV_KIND_ITEM);
    const struct {
        AgentId hovered;
        int32_t effect;
    } cases[] = {{0, 0}, {GIVE_TAKER, GIVE_EFFECT}, {GIVE_REFUSER, 0}, {GIVE_GROUND_ITEM, 0}, {GIVE_GONE, 0}};
    for (const auto& c : cases) {
        AvSelectSetHighlight(c.hovered);
        EXPECT_EQ(DragGiveOverWorld(m_view, {10, 20}, DROP_SINGLE_ITEM), c.effect) << "hovering " << c.hovered;
    }
    GmViewState* state = IGmViewGet();
    state->flags &= ~(GM_VIEW_MOUSE_MOVED | GM_VIEW_MOUSE_OVER | GM_VIEW_DRAG_OVER);
    DragGiveOverWorld(m_view, {10, 20}, DROP_SINGLE_ITEM);
    EXPECT_EQ(state->flags & (GM_VIEW_MOUSE_MOVED | GM_VIEW_MOUSE_OVER | GM_VIEW_DRAG_OVER),
              GM_VIEW_MOUSE_OVER | GM_VIEW_DRAG_OVER)
        << "the same point";
    DragGiveOverWorld(m_view, {11, 20}, DROP_SINGLE_ITEM);
    EXPECT_NE(state->flags & GM_VIEW_MOUSE_MOVED, 0u) << "a new point";
    EXPECT_EQ(state->mousePoint.x, 11);
    AvSelectSetHighlight(0);
}

namespace {

// The drops' answers and a trade request inside the program that a run against the loopback game
// server starts, on a game map with the player's character alive.
class GmViewDropWire : public VnWireWorld<GmItemWindowTest> {
public:
    void Act() override {
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
        DropAddItems();
        const uint32_t view = FrameCreate(0, 0, 6, FrameDefProc, nullptr, L"GmView");
        IGmViewGet()->lastTradeMs = TimeGetMs() - GM_VIEW_TRADE_CALM_MS;
        DropItemOnWorld(view, DROP_SINGLE_ITEM);
        GmItemSplitChosen chosen = {DROP_STACK_ITEM, DROP_CHOSEN_QUANTITY};
        GmViewDropNotify({0, GM_VIEW_CHILD_ITEM_DROP_SPLIT, GM_ITEM_SPLIT_NOTIFY_CHOSEN, uintptr_t(&chosen), 0, 0});
        const uint32_t box = FrameCreate(view, 0, GM_VIEW_CHILD_ITEM_DROP_CONFIRM, FrameDefProc, nullptr, nullptr);
        FrameSetUserData(box, DROP_SINGLE_ITEM);
        for (uint32_t answer : {DLGMSG_NOTIFY_BUTTON_4, DLGMSG_NOTIFY_BUTTON_6})
            GmViewDropNotify({box, GM_VIEW_CHILD_ITEM_DROP_CONFIRM, answer, 0, 0, 0});
        CharCliRequestTrade(VN_WIRE_AGENT);
        CharCliGiveItem(DROP_SINGLE_ITEM, GIVE_TAKER);
        FrameDestroy(view);
        ItemCliReset();
        IMissionCliGetContext()->mapKind = MISSION_MAPS;
    }
};

}  // namespace

// A single item goes with count 1, a stack's part with the count chosen, both as the game-map
// request; the confirmation drops only on its yes.
TEST(GmViewDropWireTest, DropsReachTheGameServerAsTheGameMapRequest) {
    VnWireExpect<GmViewDropWire>(42, 42, "42 [900, 1]|42 [901, 3]|42 [900, 1]|");
}

// The trade request goes as the view's one-agent action.
TEST(GmViewDropWireTest, ATradeRequestReachesTheGameServerWithItsAgent) {
    VnWireExpect<GmViewDropWire>(71, 71, "71 [3]|");
}

// The hand-over goes as the view's agent-and-value action: the gadget, then the item.
TEST(GmViewDropWireTest, AnItemHandedToAGadgetReachesTheGameServer) {
    VnWireExpect<GmViewDropWire>(80, 80, "80 [20, 900]|");
}
