// The core actions: the default action and the menu each kind of target gets, the panel's menu of
// targets in the world, its empty menu, and targets that left the world before the player chose.
#include "ui/game/gmcoreaction.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/logcapture.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmcoreactionint.h"
#include "ui/game/gmitem_test.h"
#include "ui/uictldropmenu.h"

namespace {

struct CoreMenuCase {
    const char* what;
    CoreActionFacts facts;
    uint32_t kind;
    std::vector<uint32_t> codes;
};

// Facts: kind, relation, dead, player id, class flag, outpost, usable weapon.
const CoreMenuCase CORE_MENU_CASES[] = {
    {"enemy with a weapon", {219, 3, false, 0, false, false, true}, 0, {24, 25, 3}},
    {"enemy without one", {219, 3, false, 0, false, false, false}, 1, {25, 3}},
    {"hostile player with a weapon", {219, 2, false, 77, false, false, true}, 0, {24, 25, 28, 3}},
    {"gadget", {512, 0, false, 0, false, false, false}, 5, {29, 25, 3}},
    {"item", {1024, 0, false, 0, false, false, false}, 3, {27, 25, 3}},
    {"dead friendly player", {219, 1, true, 77, false, false, false}, 1, {25, 28, 3}},
    {"relation 6", {219, 6, false, 0, false, false, false}, 2, {26, 25, 3}},
    {"class flag in an outpost", {219, 1, false, 0, true, true, false}, 2, {26, 25, 3}},
    {"class flag on a game map", {219, 1, false, 0, true, false, false}, 1, {25, 3}},
    {"relation past the meaningful ones", {219, 7, false, 0, false, false, false}, 6, {25, 3}},
    {"an agent of no kind", {0, 0, false, 0, false, false, false}, 6, {25, 3}},
};

TEST(GmCoreActionRules, EachTargetGetsItsDefaultFirstThenTheDisplayOrder) {
    for (const CoreMenuCase& c : CORE_MENU_CASES) {
        EXPECT_EQ(IGmCoreActionKindOf(c.facts), c.kind) << c.what;
        uint32_t codes[CORE_ACTIONS];
        const uint32_t count = IGmCoreActionListOf(c.facts, codes);
        EXPECT_EQ(std::vector<uint32_t>(codes, codes + count), c.codes) << c.what;
    }
}

// What the panel's menu was given: the value and whether the entry was disabled.
std::vector<std::pair<uintptr_t, bool>> s_coreMenuEntries;

uint32_t CoreMenuRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_CTL_DROP_MENU_MSG_ADD || hdr->msgId == UI_CTL_DROP_MENU_MSG_ADD_DISABLED) {
        // Kept from the menu, whose list exists only while it is open.
        s_coreMenuEntries.emplace_back(static_cast<const UiCtlDropMenuAdd*>(data)->value,
                                       hdr->msgId == UI_CTL_DROP_MENU_MSG_ADD_DISABLED);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class GmCoreActionTest : public GmItemWindowTest {};

// What the menu of a panel showing `agent` offers when it opens.
std::vector<std::pair<uintptr_t, bool>> CoreMenuOf(AgentId agent) {
    const uint32_t panel = FrameCreate(0, 0, 0, GmCoreActionProc, nullptr, nullptr);
    const uint32_t menu = FrameGetChild(panel, 0);
    FramePushClass(menu, CoreMenuRecorderProc, 0);
    FrameSendMessage(panel, GM_CORE_ACTION_MSG_SET_AGENT, &agent, nullptr);
    s_coreMenuEntries.clear();
    FrameNotifyRecord fill = {menu, 0, UI_CTL_DROP_MENU_NOTIFY_FILL, 0, 0, 0};
    IFrameSend(IFrameGet(panel), FRAME_MSG_NOTIFY, &fill, nullptr);
    FrameDestroy(panel);
    return s_coreMenuEntries;
}

class GmCoreActionWorldTest : public GmCamTest {};

// Targets standing in the agent world get their default action and their menu, every entry
// enabled: a gadget is used (5), an item picked up (3).
TEST_F(GmCoreActionWorldTest, TargetsInTheWorldGetTheirDefaultAndTheirMenu) {
    const struct {
        AgentId agent;
        uint32_t kind, action;
        std::vector<std::pair<uintptr_t, bool>> menu;
    } cases[] = {
        {31, AV_KIND_GADGET, 5, {{29, false}, {25, false}, {3, false}}},
        {32, AV_KIND_ITEM, 3, {{27, false}, {25, false}, {3, false}}},
    };
    for (const auto& c : cases) {
        AddView(c.agent, 50, 50, c.kind);
        EXPECT_EQ(GmCoreActionGetKind(c.agent), c.action) << c.agent;
        EXPECT_EQ(CoreMenuOf(c.agent), c.menu) << c.agent;
    }
}

// A target that left the world (or never was in it) is logged, not asserted, and the menu offers
// its one disabled placeholder.
TEST_F(GmCoreActionTest, ATargetNotInTheWorldGivesTheEmptyMenu) {
    const uint32_t panel = FrameCreate(0, 0, 0, GmCoreActionProc, nullptr, nullptr);
    const uint32_t menu = FrameGetChild(panel, 0);
    ASSERT_NE(menu, 0u);
    FramePushClass(menu, CoreMenuRecorderProc, 0);
    CTestLogCapture log;
    const uint32_t gone = 4321;
    FrameSendMessage(panel, GM_CORE_ACTION_MSG_SET_AGENT, const_cast<uint32_t*>(&gone), nullptr);
    EXPECT_EQ(log.Count(L"GmCoreActionProc: agent 4321 is not in the world (AvValidate)"), 1u);
    EXPECT_EQ(GmCoreActionGetKind(gone), WORLD_ACTIONS);
    GmCoreActionPerform(0, gone, 1);
    EXPECT_EQ(log.Count(L"GmCoreAction: agent 4321 is not in the world (AvValidate)"), 2u);
    s_coreMenuEntries.clear();
    FrameNotifyRecord fill = {menu, 0, UI_CTL_DROP_MENU_NOTIFY_FILL, 0, 0, 0};
    IFrameSend(IFrameGet(panel), FRAME_MSG_NOTIFY, &fill, nullptr);
    ASSERT_EQ(s_coreMenuEntries.size(), 1u);
    EXPECT_EQ(s_coreMenuEntries[0].first, CORE_ACTION_PLACEHOLDER);
    EXPECT_TRUE(s_coreMenuEntries[0].second);
    // A name longer than the panel keeps is refused with a log line, never asserted.
    const wchar_t* longName = L"A name of far more than nineteen characters";
    FrameSendMessage(panel, GM_CORE_ACTION_MSG_SET_NAME, const_cast<wchar_t*>(longName), nullptr);
    EXPECT_EQ(log.Count(L"GmCoreActionProc: target name of 43 characters ignored"), 1u);
    FrameDestroy(panel);
}

}  // namespace
