// The storage menu: the actions it offers for its type and character, the ones shown disabled
// while their dialog is open or loading is not possible, what choosing one asks of the in-game
// view, and the refills that follow the dialogs opening and closing.
#include "ui/game/templates/templatesstoragemenu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/controls/ctlframelist.h"
#include "engine/frame/frameint.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/templates/templates.h"
#include "ui/uictldropmenu.h"

namespace {

const uint32_t MENU_AGENT = 5;

// Plays the in-game view: answers which dialogs are open and notes what it is asked to open.
std::set<uint32_t> s_openDialogs;
std::vector<std::string> s_menuAsked;

uint32_t ViewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case UI_MSG_TEMPLATES_DIALOG_IS_SHOWN: {
        const auto& query = *static_cast<const TemplatesShownQuery*>(data);
        *query.shown = s_openDialogs.count(query.dialog) ? 1 : 0;
        return 0;
    }
    case UI_MSG_TEMPLATES_LOAD_OPEN: {
        const auto& open = *static_cast<const TemplatesLoadOpen*>(data);
        s_menuAsked.push_back("load " + std::to_string(open.type) + " " + std::to_string(open.targetAgent));
        return 0;
    }
    case UI_MSG_TEMPLATES_SAVE_OPEN: {
        const auto& open = *static_cast<const TemplatesSaveOpen*>(data);
        s_menuAsked.push_back("save " + std::to_string(open.type) + " " + std::to_string(open.sourceAgent));
        return 0;
    }
    case UI_MSG_TEMPLATES_MANAGE_OPEN:
        s_menuAsked.push_back("manage " + std::to_string(*static_cast<const uint32_t*>(data)));
        return 0;
    case UI_MSG_TEMPLATES_CODE_OPEN: {
        const auto& open = *static_cast<const TemplatesCodeOpen*>(data);
        s_menuAsked.push_back("code " + std::to_string(open.templateType) + " " + std::to_string(open.sourceAgent) +
                              (open.code[0] ? " with code" : ""));
        return 0;
    }
    default:
        return FrameDefProc(hdr, data, result);
    }
}

class TemplatesStorageMenuTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        s_openDialogs.clear();
        s_menuAsked.clear();
        MissionCliSetMapInfo(0, 300, MISSION_MAP_OUTPOST, 1, 0, 0);
        m_view = FrameCreate(0, 0, 0, ViewProc, nullptr, nullptr);
        for (uint32_t msgId : {UI_MSG_TEMPLATES_DIALOG_IS_SHOWN, UI_MSG_TEMPLATES_LOAD_OPEN, UI_MSG_TEMPLATES_SAVE_OPEN,
                               UI_MSG_TEMPLATES_MANAGE_OPEN, UI_MSG_TEMPLATES_CODE_OPEN})
            FrameSubscribe(m_view, msgId);
        m_menu = FrameCreate(0, 0, 0, TemplatesStorageMenuProc, nullptr, nullptr);
        FrameSetRect(m_menu, Vec2{100, 100}, Vec2{24, 24});
        IFrameLayoutPass();
    }
    void TearDown() override {
        FrameDestroy(m_menu);
        FrameDestroy(m_view);
        AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
        AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_EQUIP);
        GmItemWindowTest::TearDown();
    }

    void Set(uint32_t type, uint32_t agent) {
        FrameSendMessage(m_menu, TEMPLATES_STORAGE_MENU_MSG_SET_TYPE, reinterpret_cast<void*>(uintptr_t(type)),
                         nullptr);
        FrameSendMessage(m_menu, TEMPLATES_STORAGE_MENU_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(agent)),
                         nullptr);
    }
    uint32_t Drop() const { return FrameGetChild(m_menu, TEMPLATES_STORAGE_MENU_CHILD_DROP); }
    uint32_t List() const { return FrameGetChild(Drop(), UI_CTL_DROP_MENU_CHILD_LIST); }
    // A press on a later frame than the one that closed the list opens it.
    void Open() {
        IFrameSend(IFrameGet(Drop()), FRAME_MSG_UPDATE, nullptr, nullptr);
        FrameMsgMouse mouse = {0, 0, 5, 5, 1, 1, 0};
        IFrameSend(IFrameGet(FrameGetChild(Drop(), UI_CTL_DROP_MENU_CHILD_BUTTON)), FRAME_MSG_MOUSE_DOWN, &mouse,
                   nullptr);
        ASSERT_TRUE(List());
    }
    // The entries of the open list as "action" or "action off" when disabled, in order.
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (uint32_t code = 0;; ++code) {
            uint32_t entry = 0;
            FrameSendMessage(List(), CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void*>(uintptr_t(code)),
                             &entry);
            if (!entry)
                return out;
            out.push_back(std::to_string(code) + (FrameIsEnabled(entry) ? "" : " off"));
        }
    }
    void Choose(uint32_t code) {
        uint32_t entry = 0;
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void*>(uintptr_t(code)), &entry);
        ASSERT_TRUE(entry);
        FrameMsgMouse release = {0, 0, 5, 5, 1, 0, 0};
        IFrameSend(IFrameGet(entry), FRAME_MSG_MOUSE_UP, &release, nullptr);
    }

    uint32_t m_view = 0;
    uint32_t m_menu = 0;
};

}  // namespace

// With a type and a character: load, save, manage and code; without a character manage and
// code; without a type manage alone.
TEST_F(TemplatesStorageMenuTest, TheActionsFollowTypeAndCharacter) {
    const struct {
        uint32_t type;
        uint32_t agent;
        std::vector<std::string> entries;
    } cases[] = {
        {ACCOUNT_TEMPLATE_TYPE_SKILL, MENU_AGENT, {"0", "1", "2", "3"}},
        {ACCOUNT_TEMPLATE_TYPE_EQUIP, 0, {"0", "1"}},
        {ACCOUNT_TEMPLATE_TYPES, MENU_AGENT, {"0"}},
    };
    for (const auto& c : cases) {
        Set(c.type, c.agent);
        Open();
        EXPECT_EQ(Entries(), c.entries) << c.type << " " << c.agent;
        Choose(0);
    }
    EXPECT_TRUE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_SKILL));
    EXPECT_EQ(s_menuAsked, (std::vector<std::string>{"load 0 5", "manage 1", "manage 2"}));
}

// The load entry of the open load dialog's type is disabled, and so is loading outside an
// outpost; opening a dialog of the menu's type refills the open list.
TEST_F(TemplatesStorageMenuTest, ActionsWhoseDialogIsOpenAreDisabled) {
    Set(ACCOUNT_TEMPLATE_TYPE_SKILL, MENU_AGENT);
    s_openDialogs = {TEMPLATES_DIALOG_LOAD_SKILL, TEMPLATES_DIALOG_CODE_EQUIP};
    Open();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"0 off", "1", "2", "3 off"}));

    s_openDialogs = {TEMPLATES_DIALOG_SAVE_SKILL};
    TemplatesLoadOpen opened = {ACCOUNT_TEMPLATE_TYPE_EQUIP, MENU_AGENT};
    FrameBroadcast(UI_MSG_TEMPLATES_LOAD_OPEN, &opened, 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"0 off", "1", "2", "3 off"})) << "another type's dialog";
    opened.type = ACCOUNT_TEMPLATE_TYPE_SKILL;
    FrameBroadcast(UI_MSG_TEMPLATES_LOAD_OPEN, &opened, 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"0", "1 off", "2", "3"}));

    s_openDialogs.clear();
    MissionCliSetMapInfo(0, 300, MISSION_MAP_GAME, 1, 0, 0);
    uint32_t closed = TEMPLATES_DIALOG_SAVE_SKILL;
    FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_CLOSE, &closed, 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"0 off", "1", "2", "3"}));
}

TEST_F(TemplatesStorageMenuTest, ChoosingAnActionAsksTheViewForItsDialog) {
    Set(ACCOUNT_TEMPLATE_TYPE_EQUIP, MENU_AGENT);
    for (uint32_t code : {1u, 2u, 3u}) {
        Open();
        Choose(code);
    }
    EXPECT_EQ(s_menuAsked, (std::vector<std::string>{"save 1 5", "manage 1", "code 1 5"}));
}

// The menu's button and every entry show the storage art's icons of 23 x 23: the entries' own
// icon beside their text, the menu's on its button.
TEST_F(TemplatesStorageMenuTest, TheButtonAndTheEntriesShowIconsOf23By23) {
    Set(ACCOUNT_TEMPLATE_TYPE_SKILL, MENU_AGENT);
    uint32_t button = 0;
    FrameSendMessage(Drop(), UI_CTL_DROP_MENU_MSG_GET_BUTTON, &button, nullptr);
    ASSERT_TRUE(button);
    Vec2 size = {};
    FrameMeasure(&size, button, Vec2{100, 100});
    EXPECT_EQ(size.x, 23.0f);
    EXPECT_EQ(size.y, 23.0f);
    Open();
    for (uint32_t code = TEMPLATES_STORAGE_CODE; code <= TEMPLATES_STORAGE_SAVE; ++code) {
        uint32_t entry = 0;
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void*>(uintptr_t(code)), &entry);
        ASSERT_TRUE(entry) << code;
        const uint32_t icon = FrameGetChild(entry, 0);
        ASSERT_TRUE(icon) << "entry " << code << " has no icon";
        Vec2 iconSize = {};
        FrameMeasure(&iconSize, icon, Vec2{100, 100});
        EXPECT_EQ(iconSize.x, 23.0f) << code;
    }
    Choose(0);
}
