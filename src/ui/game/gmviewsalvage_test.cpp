// The view's salvage flow: what the server's salvage prompt opens or answers for each kind of
// item and kit, and the requests that the answers send, as the loopback game server reads them.
#include "ui/game/gmviewsalvage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/item/itemmsg.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmview_test.h"
#include "ui/game/inventory/inv_test.h"

namespace {

const uint32_t SALVAGE_FLOW_TARGET = 90, SALVAGE_FLOW_KIT = 91, SALVAGE_FLOW_ASKING_KIT = 92;
const uint32_t SALVAGE_FLOW_PART = 93;
const uint32_t SALVAGE_FLOW_REMEMBER = 0x10000100, SALVAGE_FLOW_PROMPT = 0x100000FB;
const uint32_t SALVAGE_FLOW_WINDOW = GM_DIALOG_FIRST_CODE + DLG_SALVAGE;
const uint32_t SALVAGE_FLOW_FORMULA = 12;

// The salvaged item with its `flags` and formula, the two kits and a component.
void SalvageFlowBuildItems(uint32_t flags, uint32_t formula) {
    InvTestCreateInventory();
    InvTestAddItem({SALVAGE_FLOW_TARGET, 24, 1, flags, formula, 0, 0});
    InvTestAddItem({SALVAGE_FLOW_KIT, 29, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_TOOL, 2});
    InvTestAddItem({SALVAGE_FLOW_ASKING_KIT, 29, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_TOOL, 3});
    InvTestAddItem({SALVAGE_FLOW_PART, 8, 1, 0, ITEM_FORMULAS, 0, 0});
}

// The inventory slot announces the drop {target, kit}, then the server prompts {item, value,
// components}.
void SalvageFlowPrompt(uint32_t kit, uint32_t item) {
    std::vector<uint32_t> remembered = {SALVAGE_FLOW_TARGET, kit};
    FrameBroadcast(SALVAGE_FLOW_REMEMBER, remembered.data(), 0);
    std::vector<uint32_t> prompt = {item, 1, SALVAGE_FLOW_PART, 0, 0};
    FrameBroadcast(SALVAGE_FLOW_PROMPT, prompt.data(), 0);
}

class GmViewSalvageTest : public GmViewEnteredTest {
protected:
    void TearDown() override {
        CloseAll();
        ItemCliReset();
        GmViewEnteredTest::TearDown();
    }
    // Which of the salvage window and the two questions are open.
    std::vector<uint32_t> Open() const {
        std::vector<uint32_t> open;
        for (uint32_t code :
             {SALVAGE_FLOW_WINDOW, GM_VIEW_CHILD_SALVAGE_CONFIRM, GM_VIEW_CHILD_SALVAGE_CONFIRM_SPECIAL}) {
            if (FrameGetChild(m_view, code))
                open.push_back(code);
        }
        return open;
    }
    void CloseAll() const {
        for (uint32_t code : Open())
            FrameDestroy(FrameGetChild(m_view, code));
    }
};

TEST_F(GmViewSalvageTest, ThePromptOpensTheWindowAsksOrAnswersByItemAndKit) {
    const std::vector<uint32_t> none;
    const struct {
        const char* name;
        uint32_t kit, flags, formula;
        std::vector<uint32_t> open;
    } cases[] = {
        {"no formula: cannot be salvaged", SALVAGE_FLOW_KIT, 0, ITEM_FORMULAS, none},
        {"a plain item is salvaged at once", SALVAGE_FLOW_KIT, 0, SALVAGE_FLOW_FORMULA, none},
        {"salvaged anyway without a formula", SALVAGE_FLOW_KIT, 0x4000000, ITEM_FORMULAS, {SALVAGE_FLOW_WINDOW}},
        {"an item with parts to choose", SALVAGE_FLOW_KIT, 0x20000, SALVAGE_FLOW_FORMULA, {SALVAGE_FLOW_WINDOW}},
        {"the special salvage asks", SALVAGE_FLOW_KIT, 0x800000, SALVAGE_FLOW_FORMULA,
         {GM_VIEW_CHILD_SALVAGE_CONFIRM_SPECIAL}},
        {"the asking kit asks for such items", SALVAGE_FLOW_ASKING_KIT, 0x400000, SALVAGE_FLOW_FORMULA,
         {GM_VIEW_CHILD_SALVAGE_CONFIRM}},
        {"the asking kit takes a plain item at once", SALVAGE_FLOW_ASKING_KIT, 0x800000, SALVAGE_FLOW_FORMULA, none},
    };
    for (const auto& c : cases) {
        SalvageFlowBuildItems(c.flags, c.formula);
        SalvageFlowPrompt(c.kit, SALVAGE_FLOW_TARGET);
        EXPECT_EQ(Open(), c.open) << c.name;
        CloseAll();
        ItemCliReset();
    }
    // An item the client does not know is no item to ask about.
    SalvageFlowBuildItems(0x20000, SALVAGE_FLOW_FORMULA);
    SalvageFlowPrompt(SALVAGE_FLOW_KIT, 700);
    EXPECT_EQ(Open(), none);
}

// The flow inside the program that a run against the loopback game server starts; its questions
// and answers need no view.
class GmViewSalvagePeerWorld : public InvPeerWorld<GmItemWindowTest> {
public:
    void Body() override {
        SalvageFlowBuildItems(0, ITEM_FORMULAS);
        GmViewSalvageRemember(0, SALVAGE_FLOW_REMEMBER, std::vector<uint32_t>{SALVAGE_FLOW_TARGET, SALVAGE_FLOW_KIT}.data());
        std::vector<uint32_t> prompt = {SALVAGE_FLOW_TARGET, 1, 0, 0, 0};
        GmViewSalvagePrompt(0, SALVAGE_FLOW_PROMPT, prompt.data());
        ItemCliReset();
        SalvageFlowBuildItems(0, SALVAGE_FLOW_FORMULA);
        GmViewSalvagePrompt(0, SALVAGE_FLOW_PROMPT, prompt.data());
        const struct {
            uint32_t code, notifyId;
        } answers[] = {
            {GM_VIEW_CHILD_SALVAGE_CONFIRM, DLGMSG_NOTIFY_BUTTON_6},
            {GM_VIEW_CHILD_SALVAGE_CONFIRM, DLGMSG_NOTIFY_BUTTON_4},
            {GM_VIEW_CHILD_SALVAGE_CONFIRM_SPECIAL, DLGMSG_NOTIFY_BUTTON_6},
            {GM_VIEW_CHILD_SALVAGE_CONFIRM_SPECIAL, DLGMSG_NOTIFY_BUTTON_4},
            {GM_VIEW_CHILD_SALVAGE_CONFIRM + 5, DLGMSG_NOTIFY_BUTTON_6},
        };
        for (const auto& answer : answers) {
            const FrameNotifyRecord note = {0, answer.code, answer.notifyId, 0, 0, 0};
            GmViewSalvageNotify(note);
        }
        GmViewSalvageAcknowledge(0, 0x100000FE, nullptr);
        ItemCliReset();
    }
};

void SalvageFlowPeerScript() {
    static GmViewSalvagePeerWorld s_world;
    s_world.Run();
}

// Cancel 118, the special acceptance 119, acceptance 120.
TEST(GmViewSalvagePeerTest, TheAnswersReachTheGameServer) {
    const TestGameRequestRun run = {ItemMsgRegister, SalvageFlowPeerScript, 118, 120};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "118 []|120 []|120 []|118 []|119 []|118 []|119 []|\n"));
}

}  // namespace
