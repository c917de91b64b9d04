// The weapon bar against the loopback game server, which reads the request by its own field
// list: a click on the second slot asks for set 1.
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

const uint32_t WEAPON_WIRE_SET_SWITCH = 48;
const uint32_t WEAPON_WIRE_PREF_FIRST_SET = 13;

// The bar in a frame world of its own inside the program the run starts; the program's context is
// current again afterwards.
class WeaponWireWorld : public GmItemWindowTest {
public:
    void TestBody() override {}
    void Run() {
        PropContext* program = PropContextGet();
        PropContextSet(nullptr);
        SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        for (uint32_t set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set)
            PrefSetFlag(WEAPON_WIRE_PREF_FIRST_SET + set, 1);
        const uint32_t bar = FrameCreate(0, 0, 113, GmWeaponBarProc, nullptr, L"WeaponBar");
        FrameMsgMouse press = {0, 0, 20, 20, 1, 1, 0};
        IFrameSend(IFrameGet(FrameGetChild(bar, GM_WEAPON_SLOT_CODE + 1)), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
        FrameDestroy(bar);
        TearDown();
        PropContextSet(program);
    }
};

void WeaponWireNoTables() {}

void WeaponWireScript() {
    static WeaponWireWorld s_world;
    s_world.Run();
}

}  // namespace

TEST(GmWeaponBarWireTest, AClickOnTheSecondSlotAsksForSetOne) {
    EXPECT_EXIT(TestGameRequestsRun({WeaponWireNoTables, WeaponWireScript, WEAPON_WIRE_SET_SWITCH,
                                     WEAPON_WIRE_SET_SWITCH}),
                ::testing::ExitedWithCode(0), TestLiteralPattern("trace: 48 [1]|\n"));
}
