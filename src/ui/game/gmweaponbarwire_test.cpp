// The weapon bar against the loopback game server, which reads the requests by its own field
// lists: a click on the second slot asks for set 1; a weapon dropped on the third slot is assigned
// to set 2 and asks for it.
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/pref/pref_test.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmweaponbar.h"
#include "ui/game/gmweaponbarint.h"

namespace {

const uint32_t WEAPON_WIRE_SET_ASSIGN = 35;
const uint32_t WEAPON_WIRE_SET_SWITCH = 48;
// A weapon of the item tables, which a slot takes.
const uint32_t WEAPON_WIRE_ITEM = 40;
const uint32_t WEAPON_WIRE_ITEM_TYPE = 2;
const uint32_t WEAPON_WIRE_PREF_FIRST_SET = 13;

// The bar in a frame world of its own inside the program the run starts; the program's context is
// current again afterwards.
class WeaponWireWorld : public GmItemWindowTest {
public:
    void TestBody() override {}
    // Runs `act` on the bar.
    void Run(void (*act)(uint32_t bar)) {
        PropContext* program = PropContextGet();
        PropContextSet(nullptr);
        SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        for (uint32_t set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set)
            PrefSetFlag(WEAPON_WIRE_PREF_FIRST_SET + set, 1);
        const uint32_t bar = FrameCreate(0, 0, 113, GmWeaponBarProc, nullptr, L"WeaponBar");
        act(bar);
        FrameDestroy(bar);
        TearDown();
        PropContextSet(program);
    }
};

void WeaponWireNoTables() {}

void WeaponWireClickScript() {
    static WeaponWireWorld s_world;
    s_world.Run([](uint32_t bar) {
        FrameMsgMouse press = {0, 0, 20, 20, 1, 1, 0};
        IFrameSend(IFrameGet(FrameGetChild(bar, GM_WEAPON_SLOT_CODE + 1)), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    });
}

void WeaponWireDropScript() {
    static WeaponWireWorld s_world;
    s_world.Run([](uint32_t bar) {
        GmItemTestReceive(ItemMsgGetTables(), {323, 7, 0});
        GmItemTestAdd(WEAPON_WIRE_ITEM, WEAPON_WIRE_ITEM_TYPE, 1);
        uint32_t item = WEAPON_WIRE_ITEM;
        int32_t effect = 0;
        FrameMsgDropTarget drop = {10, 10, 5, &item, &effect, 0, 0};
        IFrameSend(IFrameGet(FrameGetChild(bar, GM_WEAPON_SLOT_CODE + 2)), FRAME_MSG_DROP, &drop, nullptr);
    });
}

}  // namespace

TEST(GmWeaponBarWireTest, AClickOnTheSecondSlotAsksForSetOne) {
    EXPECT_EXIT(TestGameRequestsRun(
                    {WeaponWireNoTables, WeaponWireClickScript, WEAPON_WIRE_SET_SWITCH, WEAPON_WIRE_SET_SWITCH}),
                ::testing::ExitedWithCode(0), TestLiteralPattern("trace: 48 [1]|\n"));
}

TEST(GmWeaponBarWireTest, AWeaponDroppedOnTheThirdSlotIsAssignedToSetTwoWhichItAsksFor) {
    EXPECT_EXIT(
        TestGameRequestsRun({WeaponWireNoTables, WeaponWireDropScript, WEAPON_WIRE_SET_ASSIGN, WEAPON_WIRE_SET_SWITCH}),
        ::testing::ExitedWithCode(0), TestLiteralPattern("trace: 35 [0, 2, 40]|48 [2]|\n"));
}
