// The template save dialog over the account client's template files under Wine: a build saved
// lands as a file the store reads back equal, typed names select templates to overwrite and
// folders to open, names the store refuses or that reach outside the folder, and equipment that
// waits for the game server's description of a hero.
#include "ui/game/templates/templatessave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/game/templates/templates_test.h"

namespace {

const uint32_t TEXT_SAVED = 50529;
const uint32_t TEXT_FAILED = 54104;

class TemplatesSaveTest : public TemplatesFolderTest {
protected:
    void Open(uint32_t type, uint32_t source, const AccountTemplateDataSkill& skill = {}) {
        TemplatesSaveOpen open = {};
        open.type = type;
        open.sourceAgent = source;
        open.skill = skill;
        m_dialog = FrameCreate(0, 0, 0, TemplatesSaveProc, &open, nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    uint32_t List() const { return Child(TEMPLATES_SAVE_CHILD_LIST); }
    uint32_t Name() const { return Child(TEMPLATES_SAVE_CHILD_NAME); }
    // The button in the shared place: "save", "save (off)" or "open".
    std::string Shown() const {
        const uint32_t save = Child(TEMPLATES_SAVE_CHILD_SAVE), open = Child(TEMPLATES_SAVE_CHILD_OPEN_FOLDER);
        EXPECT_NE(FrameIsShown(save), FrameIsShown(open)) << "exactly one of them";
        if (FrameIsShown(save))
            return FrameIsEnabled(save) ? "save" : "save (off)";
        return "open";
    }
    TemplatesListSelection Selection() const {
        TemplatesListSelection selection = {99, 99};
        FrameSendMessage(List(), TEMPLATES_LIST_MSG_GET_SELECTION, nullptr, &selection);
        return selection;
    }
    // Enter in the name field, as the player saves.
    void Enter() const { FrameNotify(Name(), CTLEDIT_NOTIFY_ENTER, 0, nullptr); }
};

bool SameSkill(const AccountTemplateDataSkill& a, const AccountTemplateDataSkill& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

}  // namespace

// The warrior's build saved under a typed name in a folder: one file there, which the store,
// listing the folder anew, reads back as the build; the line names the type and the full name.
TEST_F(TemplatesSaveTest, ABuildSavedLandsAsAFileReadBackEqual) {
    SaveSkill(L"Sub\\Old", MONK);
    Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Open(ACCOUNT_TEMPLATE_TYPE_SKILL, AGENT);
    EXPECT_EQ(Shown(), "save (off)") << "no name yet";
    Select(List(), DirOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub"), 0);
    EXPECT_EQ(Shown(), "open");
    Enter();
    Type(Name(), L"Axe build");
    EXPECT_EQ(Shown(), "save");
    Enter();
    EXPECT_FALSE(FrameIsValid(m_dialog)) << "closed";
    m_dialog = 0;
    ASSERT_EQ(s_lines.size(), 1u);
    EXPECT_EQ(s_lines[0], Line(TEXT_SAVED, ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub\\Axe build"));
    EXPECT_EQ(Files(ACCOUNT_TEMPLATE_TYPE_SKILL), "Sub/Axe build.txt\nSub/Old.txt\n");
    Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
    AccountTemplateDataSkill expected = {}, read = {};
    TemplatesSkillsFromAgent(AGENT, &expected);
    uint32_t error = 0;
    ASSERT_EQ(AccountCliTemplateGetSkill(IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub\\", L"Axe build"), &read, &error), 1u);
    EXPECT_TRUE(SameSkill(read, expected));
}

// Typing the name of a stored template in another case selects it; saving overwrites its file,
// which keeps its name. A name matching nothing clears the selection again.
TEST_F(TemplatesSaveTest, TypingAStoredNameSelectsItAndSavingOverwritesIt) {
    SaveSkill(L"Axe", MONK);
    Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Open(ACCOUNT_TEMPLATE_TYPE_SKILL, 0, Skill(WARRIOR));
    const uint32_t id = IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"", L"Axe");
    Type(Name(), L"aXE");
    EXPECT_EQ(Selection().id, id);
    EXPECT_EQ(EditText(Name()), L"aXE") << "the name stays as typed";
    Type(Name(), L"aX");
    EXPECT_EQ(Selection().id, 0u);
    Type(Name(), L"AXE");
    Click(Child(TEMPLATES_SAVE_CHILD_SAVE));
    EXPECT_EQ(Files(ACCOUNT_TEMPLATE_TYPE_SKILL), "Axe.txt\n");
    Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
    AccountTemplateDataSkill read = {};
    uint32_t error = 0;
    ASSERT_EQ(AccountCliTemplateGetSkill(IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"", L"Axe"), &read, &error), 1u);
    EXPECT_EQ(read.profPrimary, WARRIOR);
    m_dialog = 0;
}

// A folder name with a backslash selects that folder and empties the field, ".." with one the
// parent row; a template picked in the list puts its name into the field.
TEST_F(TemplatesSaveTest, TypedFolderNamesSelectFolders) {
    SaveSkill(L"Sub\\Deep\\x", WARRIOR);
    SaveSkill(L"Sub\\Inner", WARRIOR);
    Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Open(ACCOUNT_TEMPLATE_TYPE_SKILL, AGENT);
    Type(Name(), L"sUB\\");
    EXPECT_EQ(Selection().id, DirOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub"));
    EXPECT_EQ(Selection().isTemplate, 0u);
    EXPECT_EQ(EditText(Name()), L"");
    EXPECT_EQ(Shown(), "open");
    Enter();
    Type(Name(), L"nowhere\\");
    EXPECT_EQ(EditText(Name()), L"nowhere\\") << "no such folder: nothing happens";
    Type(Name(), L"..\\");
    EXPECT_EQ(Selection().id, 0u);
    EXPECT_EQ(Selection().isTemplate, 0u);
    EXPECT_EQ(EditText(Name()), L"");
    Select(List(), IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub\\", L"Inner"), 1);
    EXPECT_EQ(EditText(Name()), L"Inner");
    EXPECT_EQ(Shown(), "save");
}

// Names from the player: blank ones leave saving off; names the store's filter leaves nothing of
// print the failure and save nothing; anything else lands inside the folder shown.
TEST_F(TemplatesSaveTest, BadNamesNeverLeaveTheFolder) {
    const struct {
        const wchar_t* typed;
        const char* files;  // after the save in the folder "Sub" shown, which holds "keep"
        bool saved;
    } cases[] = {
        {L"..\\..\\..\\escaped", "Sub/escaped.txt\nSub/keep.txt\n", true},
        {L"C:\\Windows\\x", "Sub/C/Windows/x.txt\nSub/keep.txt\n", true},
        {L"\\\\server\\share", "Sub/keep.txt\nSub/server/share.txt\n", true},
        {L"CON", "Sub/keep.txt\n", false},
        {L"...", "Sub/keep.txt\n", false},
        {L" ", "Sub/keep.txt\n", false},
    };
    for (const auto& c : cases) {
        SaveSkill(L"Sub\\keep", WARRIOR);
        Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
        s_lines.clear();
        Open(ACCOUNT_TEMPLATE_TYPE_SKILL, AGENT);
        Select(List(), DirOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub"), 0);
        Click(Child(TEMPLATES_SAVE_CHILD_OPEN_FOLDER));
        Type(Name(), c.typed);
        Click(Child(TEMPLATES_SAVE_CHILD_SAVE));
        EXPECT_EQ(Files(ACCOUNT_TEMPLATE_TYPE_SKILL), c.files);
        ASSERT_EQ(s_lines.size(), 1u);
        if (!c.saved) {
            EXPECT_EQ(s_lines[0], Line(TEXT_FAILED, ACCOUNT_TEMPLATE_TYPE_SKILL));
        }
        const LinuxResult emptied =
            LinuxRun({}, "find " + LinuxQuote(LinuxPathOf(Folder(ACCOUNT_TEMPLATE_TYPE_SKILL))) + " -mindepth 1 -delete");
        ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
        m_dialog = 0;
    }
    Open(ACCOUNT_TEMPLATE_TYPE_SKILL, AGENT);
    Type(Name(), L"");
    EXPECT_EQ(Shown(), "save (off)");
    Click(Child(TEMPLATES_SAVE_CHILD_SAVE));
    EXPECT_TRUE(FrameIsValid(m_dialog)) << "an empty name saves nothing";
}

// A hero's equipment waits for the game server's description; it arrives with a piece the tables
// do not hold (PvP item 500) and the two slots no template keeps, which are left out of the file.
TEST_F(TemplatesSaveTest, AHerosEquipmentIsSavedOnceDescribed) {
    Open(ACCOUNT_TEMPLATE_TYPE_EQUIP, HERO);
    Type(Name(), L"Hero set");
    EXPECT_EQ(Shown(), "save (off)") << "waiting";
    GmItemTestReceive(ItemMsgGetTables(), {347, HERO_INVENTORY, 4, /**/ 2, 1, 1, 3, 0, 0, 0, /**/ 3, 500, 0, 0, 0, 0, 0,
                                           /**/ 7, 2, 0, 0, 0, 0, 0, /**/ 8, 3, 0, 0, 0, 0, 0});
    EXPECT_EQ(Shown(), "save");
    Click(Child(TEMPLATES_SAVE_CHILD_SAVE));
    m_dialog = 0;
    EXPECT_EQ(Files(ACCOUNT_TEMPLATE_TYPE_EQUIP), "Hero set.txt\n");
    Relist(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    AccountTemplateDataEquip read = {};
    uint32_t error = 0;
    ASSERT_EQ(AccountCliTemplateGetEquip(IdOf(ACCOUNT_TEMPLATE_TYPE_EQUIP, L"", L"Hero set"), &read, &error), 1u);
    ASSERT_EQ(read.count, 1u);
    EXPECT_EQ(read.items[0].equipSlot, 2u);
    EXPECT_EQ(read.items[0].pvpItemIndex, 1u);
    EXPECT_EQ(read.items[0].unlockId[0], 3u);
}

// A hero taken away before its equipment was described leaves the dialog waiting, with a warning
// naming it; a description arriving later is not taken.
TEST_F(TemplatesSaveTest, AHeroTakenAwayWhileWaitingFreezesTheDialog) {
    Open(ACCOUNT_TEMPLATE_TYPE_EQUIP, HERO);
    Type(Name(), L"Hero set");
    GmItemTestReceive(CharMsgGetTables(), {116, HERO});
    ASSERT_NE(Child(TEMPLATES_SAVE_CHILD_WARNING), 0u);
    EXPECT_TRUE(FrameIsShown(Child(TEMPLATES_SAVE_CHILD_WARNING)));
    EXPECT_EQ(Shown(), "save (off)");
    GmItemTestReceive(ItemMsgGetTables(), {347, HERO_INVENTORY, 1, 2, 1, 1, 3, 0, 0, 0});
    EXPECT_EQ(Shown(), "save (off)");
    LayOutAndDraw(m_dialog);
}
