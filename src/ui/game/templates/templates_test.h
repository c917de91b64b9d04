// For the template dialogs' tests: the item window world with a device on the graphics core's
// recording back end, which the summary's skill images draw through, and the scratch template
// folders the load, save and manage dialogs work on.
#pragma once

#include <string>
#include <vector>

#include "base/os/win32/osapp.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/comm/commcli.h"
#include "client/item/itemmsg.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/text/text.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templateslist.h"

class TemplatesDeviceTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        m_device = m_ddi.CreateDevice();
    }
    void TearDown() override {
        GmItemWindowTest::TearDown();
        HandleClose(m_device);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

// The world of the load, save and manage dialogs' tests: both types' template folders emptied in
// the scratch data folder (set once for the program), the local player controlling a warrior in an
// outpost with an activated hero, the requests that applying sends and the chat lines recorded.
class TemplatesFolderTest : public TemplatesDeviceTest {
protected:
    static constexpr uint32_t PLAYER = 21;
    static constexpr uint32_t AGENT = 5;
    static constexpr uint32_t HERO = 50;
    static constexpr uint32_t HERO_INVENTORY = 9;
    static constexpr uint32_t WARRIOR = 1;
    static constexpr uint32_t MONK = 3;

    void SetUp() override {
        static const std::wstring dataDir = TestScratchFolder() + L"templatesuser";
        OsSetDataDir(dataDir.c_str());
        TemplatesDeviceTest::SetUp();
        // A fresh context has yet to be given its clock; item images read the game's preferences
        // when they draw, which are read once from the archive with the clock set.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        for (uint32_t type : {ACCOUNT_TEMPLATE_TYPE_SKILL, ACCOUNT_TEMPLATE_TYPE_EQUIP}) {
            PathCreateDirectory(Folder(type).c_str(), PATH_DIR_ALL);
            const LinuxResult emptied = LinuxRun({}, "find " + LinuxQuote(LinuxPathOf(Folder(type))) + " -mindepth 1 -delete");
            ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
        }
        s_lines.clear();
        s_applied.clear();
        TemplatesTestSetRequests(&RECORDER);
        GmItemTestBuildPlayerAndHero(PLAYER, AGENT, HERO, HERO_INVENTORY);
        GmItemTestReceive(ItemMsgGetTables(), {323, HERO_INVENTORY, 1});
        CharCliProfessionSet(AGENT, WARRIOR, 0);
        m_chat = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, ChatProc, nullptr, nullptr);
        FrameSubscribe(m_chat, UI_MSG_CHAT_PRINT);
    }
    void TearDown() override {
        if (m_dialog && FrameIsValid(m_dialog))
            FrameDestroy(m_dialog);
        FrameDestroy(m_chat);
        for (uint32_t type : {ACCOUNT_TEMPLATE_TYPE_SKILL, ACCOUNT_TEMPLATE_TYPE_EQUIP})
            AccountCliTemplateUnload(type);
        TemplatesTestSetRequests(nullptr);
        TemplatesDeviceTest::TearDown();
    }

    static std::wstring Folder(uint32_t type) {
        wchar_t folder[MAX_PATH];
        AccountCliTemplateGetFolder(type, 0, folder);
        return folder;
    }
    // The files under the type's folder, relative, '/' between folders, sorted, one a line.
    static std::string Files(uint32_t type) {
        const LinuxResult found =
            LinuxRun({}, "cd " + LinuxQuote(LinuxPathOf(Folder(type))) + " && find . -type f | cut -c3- | LC_ALL=C sort");
        EXPECT_EQ(found.exitCode, 0) << found.err;
        return found.out;
    }
    static AccountTemplateDataSkill Skill(uint32_t primary) {
        AccountTemplateDataSkill data = {};
        data.profPrimary = primary;
        return data;
    }
    static void SaveSkill(const wchar_t* name, uint32_t primary) {
        uint32_t error = 0;
        EXPECT_EQ(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, name, Skill(primary), &error), 1u);
    }
    // The id of the stored template `name` of `type` in folder `filter` ("" for the top), 0 when none.
    static uint32_t IdOf(uint32_t type, const wchar_t* filter, const std::wstring& name) {
        uint32_t id = 0;
        while (AccountCliTemplateEnum(type, filter, &id) && name != AccountCliTemplateGetName(id)) {
        }
        return id;
    }
    static uint32_t DirOf(uint32_t type, const std::wstring& path) {
        uint32_t id = 0;
        while (AccountCliTemplateDirEnum(type, L"", &id) && path != AccountCliTemplateDirGetPath(id)) {
        }
        return id;
    }
    // Lists the type anew, as a dialog's refresh does, so that files changed on disk are read again.
    static void Relist(uint32_t type) {
        AccountCliTemplateUnload(type);
        AccountCliTemplateLoad(type);
    }

    static void Click(uint32_t button) { FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, nullptr); }
    static void Select(uint32_t list, uint32_t id, uint32_t isTemplate) {
        TemplatesListSelection selection = {id, isTemplate};
        FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, &selection, nullptr);
    }
    // The text as the player leaves it in an edit, with the notification the edit sends then.
    static void Type(uint32_t edit, const std::wstring& text) {
        CtlEditSetText(edit, text.c_str());
        FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    static std::wstring EditText(uint32_t edit) {
        wchar_t text[512] = {};
        CtlEditGetText(edit, text, 512);
        return text;
    }
    // Lays the frame out at a size and has every frame's content drawn.
    static void LayOutAndDraw(uint32_t frame) {
        FrameSetRect(frame, Vec2{0, 0}, Vec2{700, 500});
        IFrameLayoutPass();
        IFrameContentPass(0.0001f);
    }
    // The chat line `textId` with a type and then `args` as literal texts, as the dialogs print them.
    static std::wstring Line(uint32_t textId, uint32_t type, const wchar_t* first = nullptr, const wchar_t* second = nullptr) {
        const uint32_t typeText = TemplatesGetTypeText(ACCOUNT_TEMPLATE_STORE_LOCAL, type);
        if (second)
            return TextEncodeArgs(textId, TEXT_PARAM_SEG1, TextEncode(typeText), TEXT_PARAM_STR1, first, TEXT_PARAM_STR2, second,
                                  TEXT_PARAM_END);
        if (first)
            return TextEncodeArgs(textId, TEXT_PARAM_SEG1, TextEncode(typeText), TEXT_PARAM_STR1, first, TEXT_PARAM_END);
        return TextEncodeArgs(textId, TEXT_PARAM_SEG1, TextEncode(typeText), TEXT_PARAM_END);
    }

    static inline std::vector<std::wstring> s_lines;
    static inline std::vector<std::string> s_applied;
    uint32_t m_chat = 0;
    uint32_t m_dialog = 0;  // the dialog under test, destroyed at the end unless it closed itself

private:
    static uint32_t ChatProc(const FrameMsgHdr* hdr, void* data, void* result) {
        const auto* print = static_cast<const CommChatPrint*>(data);
        if (hdr->msgId == UI_MSG_CHAT_PRINT && print->commType == 10)
            s_lines.emplace_back(print->text);
        return FrameDefProc(hdr, data, result);
    }
    static void HeardSecondary(uint32_t agent, uint32_t profession) {
        s_applied.push_back("secondary " + std::to_string(agent) + " " + std::to_string(profession));
    }
    static void HeardAttributes(uint32_t agent, uint32_t, const uint32_t*, const uint32_t*) {
        s_applied.push_back("attributes " + std::to_string(agent));
    }
    static uint32_t HeardSkills(uint32_t agent, uint32_t, const uint32_t*) {
        s_applied.push_back("skills " + std::to_string(agent));
        return 1;
    }
    static void HeardEquip(uint32_t inventory, uint32_t item, uint32_t, const uint32_t*, uint32_t, uint32_t slot, uint32_t) {
        s_applied.push_back("equip " + std::to_string(inventory) + " " + std::to_string(item) + " " + std::to_string(slot));
    }
    static constexpr TemplatesRequests RECORDER = {HeardSecondary, HeardAttributes, HeardSkills, HeardEquip};
};
