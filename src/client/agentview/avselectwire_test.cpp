// The selection's reports against the loopback game server, which reads them by its own field
// list: each change of the current or second target reports both, and an unchanged selection
// reports nothing.

#include "base/rtl/prop.h"
#include "client/agentview/avselect.h"
#include "client/agentview/avview_test.h"
#include "engine/net/gamelib/gcpeer_test.h"

namespace {

const uint32_t SELECT_WIRE_REPORT = 191;

// The views' world inside the program the run starts: the archive opened outside any property
// context and the views in one of their own, as the fixture makes them; the program's context is
// current again afterwards.
class SelectWireWorld : public AvTest {
public:
    void TestBody() override {}
    void Run() {
        PropContext* program = PropContextGet();
        PropContextSet(nullptr);
        SetUp();
        AddView(2, 50, 50);
        AddView(3, 250, 50);
        SelectSetTargets(2, 0);
        SelectSetTargets(2, 3);
        SelectSetTargets(2, 3);
        SelectSetTargets(0, 3);
        SelectSetTargets(0, 0);
        TearDown();
        PropContextSet(program);
    }
};

void SelectWireNoTables() {}

void SelectWireScript() {
    static SelectWireWorld s_world;
    s_world.Run();
}

}  // namespace

TEST(AvSelectWireTest, TheServerHearsTheCurrentAndSecondTargetAtEachChange) {
    EXPECT_EXIT(TestGameRequestsRun({SelectWireNoTables, SelectWireScript, SELECT_WIRE_REPORT, SELECT_WIRE_REPORT}),
                ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 191 [2, 0]|191 [2, 3]|191 [3, 0]|191 [0, 0]|\n"));
}
