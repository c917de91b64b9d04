// The view's upgrade flow: when the server's offer opens the upgrade window, and the requests
// that the drop and the server's prompt send, as the loopback game server reads them.
#include "ui/game/gmviewupgrade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/item/itemmsg.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmview_test.h"
#include "ui/game/inventory/inv_test.h"

namespace {

const uint32_t UPGRADE_FLOW_TARGET = 80, UPGRADE_FLOW_RESULT = 81, UPGRADE_FLOW_COMPONENT = 82;
const uint32_t UPGRADE_FLOW_LOOSE = 83;  // known, but in no bag
const uint32_t UPGRADE_FLOW_UNKNOWN = 900;
const uint32_t UPGRADE_FLOW_KIND = 2;
const uint32_t UPGRADE_FLOW_BAG = 101;
const uint32_t UPGRADE_FLOW_REQUEST = 0x100001A1, UPGRADE_FLOW_PROMPT = 0x10000106, UPGRADE_FLOW_OFFER = 0x10000107;
const uint32_t UPGRADE_FLOW_WINDOW = GM_DIALOG_FIRST_CODE + DLG_INV_UPGRADE;

// The target and the component lie in a backpack; the result and a loose item are only known.
void UpgradeFlowBuildItems() {
    InvTestCreateInventory();
    InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 0, UPGRADE_FLOW_BAG, 5, 0);
    for (uint32_t item : {UPGRADE_FLOW_TARGET, UPGRADE_FLOW_RESULT, UPGRADE_FLOW_COMPONENT, UPGRADE_FLOW_LOOSE})
        InvTestAddItem({item, item == UPGRADE_FLOW_COMPONENT ? 8u : 24u, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestPlace(UPGRADE_FLOW_TARGET, UPGRADE_FLOW_BAG, 0);
    InvTestPlace(UPGRADE_FLOW_COMPONENT, UPGRADE_FLOW_BAG, 1);
}

std::vector<uint32_t> UpgradeFlowRequest(uint32_t target) {
    return {0, UPGRADE_FLOW_KIND, target, UPGRADE_FLOW_COMPONENT};
}

std::vector<uint32_t> UpgradeFlowPrompt(uint32_t upgrade) {
    return {INV_TEST_INVENTORY, upgrade, 0, 0, 0};
}

std::vector<uint32_t> UpgradeFlowOffer(uint32_t result) {
    return {1, result};
}

class GmViewUpgradeTest : public GmViewEnteredTest {
protected:
    void TearDown() override {
        Close();
        ItemCliReset();
        GmViewEnteredTest::TearDown();
    }
    bool IsOpen() const { return FrameGetChild(m_view, UPGRADE_FLOW_WINDOW) != 0; }
    void Close() const {
        if (uint32_t window = FrameGetChild(m_view, UPGRADE_FLOW_WINDOW))
            FrameDestroy(window);
    }
};

TEST_F(GmViewUpgradeTest, TheOfferOpensTheWindowOnlyForADropUnderWayAndAKnownResult) {
    const struct {
        const char* name;
        uint32_t target, result;
        bool open;
    } cases[] = {
        {"a drop on a held item, a known result", UPGRADE_FLOW_TARGET, UPGRADE_FLOW_RESULT, true},
        {"a result the client does not know", UPGRADE_FLOW_TARGET, UPGRADE_FLOW_UNKNOWN, false},
        {"a target the client does not know", UPGRADE_FLOW_UNKNOWN, UPGRADE_FLOW_RESULT, false},
        {"a target in no inventory", UPGRADE_FLOW_LOOSE, UPGRADE_FLOW_RESULT, false},
    };
    for (const auto& c : cases) {
        UpgradeFlowBuildItems();
        FrameBroadcast(UPGRADE_FLOW_REQUEST, UpgradeFlowRequest(c.target).data(), 0);
        FrameBroadcast(UPGRADE_FLOW_PROMPT, UpgradeFlowPrompt(UPGRADE_FLOW_COMPONENT).data(), 0);
        FrameBroadcast(UPGRADE_FLOW_OFFER, UpgradeFlowOffer(c.result).data(), 0);
        EXPECT_EQ(IsOpen(), c.open) << c.name;
        Close();
        // The offer ends the drop: the same offer again opens nothing.
        FrameBroadcast(UPGRADE_FLOW_OFFER, UpgradeFlowOffer(c.result).data(), 0);
        EXPECT_FALSE(IsOpen()) << c.name;
        ItemCliReset();
    }
}

// The flow inside the program that a run against the loopback game server starts; it needs no view.
class GmViewUpgradePeerWorld : public InvPeerWorld<GmItemWindowTest> {
public:
    void Body() override {
        UpgradeFlowBuildItems();
        // Nothing under way: the prompt is ignored.
        GmViewUpgradePrompt(0, UPGRADE_FLOW_PROMPT, UpgradeFlowPrompt(UPGRADE_FLOW_COMPONENT).data());
        GmViewUpgradeRequest(0, UPGRADE_FLOW_REQUEST, UpgradeFlowRequest(UPGRADE_FLOW_LOOSE).data());
        GmViewUpgradeRequest(0, UPGRADE_FLOW_REQUEST, UpgradeFlowRequest(UPGRADE_FLOW_TARGET).data());
        GmViewUpgradePrompt(0, UPGRADE_FLOW_PROMPT, UpgradeFlowPrompt(UPGRADE_FLOW_UNKNOWN).data());
        GmViewUpgradePrompt(0, UPGRADE_FLOW_PROMPT, UpgradeFlowPrompt(UPGRADE_FLOW_COMPONENT).data());
        // An offer of an unknown result leaves nothing to accept: the server hears the cancel.
        GmViewUpgradeOffer(0, UPGRADE_FLOW_OFFER, UpgradeFlowOffer(UPGRADE_FLOW_UNKNOWN).data());
        ItemCliReset();
    }
};

void UpgradeFlowPeerScript() {
    static GmViewUpgradePeerWorld s_world;
    s_world.Run();
}

// Apply 125 {kind, upgrade}, target 126 {inventory, target}, cancel 128.
TEST(GmViewUpgradePeerTest, TheDropAndThePromptReachTheGameServer) {
    const TestGameRequestRun run = {ItemMsgRegister, UpgradeFlowPeerScript, 125, 128};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "126 [7, 80]|125 [2, 82]|128 []|\n"));
}

}  // namespace
