// The template manage dialog over the account client's template files under Wine: its pages,
// deleting (never a folder) and renaming inside the folder shown, the lines printed, and a rename
// dialog outliving its template.
#include "ui/game/templates/templatesmanage.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctlpage.h"
#include "ui/game/templates/templates_test.h"

namespace {

const uint32_t TEXT_DELETED = 54102;
const uint32_t TEXT_RENAMED = 63269;
const uint32_t TEXT_RENAME_FAILED = 63270;

class TemplatesManageTest : public TemplatesFolderTest {
protected:
    void Open(uint32_t type) { m_dialog = FrameCreate(0, 0, 0, TemplatesManageProc, &type, nullptr); }
    uint32_t Pages() const { return FrameGetChild(m_dialog, TEMPLATES_MANAGE_CHILD_PAGES); }
    uint32_t Page(uint32_t type) const { return CtlPageGetPageFrame(Pages(), type); }
    uint32_t Child(uint32_t code, uint32_t type = ACCOUNT_TEMPLATE_TYPE_SKILL) const {
        return FrameGetChild(Page(type), code);
    }
    uint32_t List() const { return Child(TEMPLATES_MANAGE_PAGE_CHILD_LIST); }
    // Delete as "delete" or "open" (whichever has the place), then rename as "rename" or "-".
    std::string Buttons() const {
        const uint32_t del = Child(TEMPLATES_MANAGE_PAGE_CHILD_DELETE), open = Child(TEMPLATES_MANAGE_PAGE_CHILD_OPEN_FOLDER);
        EXPECT_NE(FrameIsShown(del), FrameIsShown(open)) << "exactly one of them";
        std::string state = FrameIsShown(del) && FrameIsEnabled(del) ? "delete" : "open";
        if (!FrameIsShown(del)) {
            EXPECT_FALSE(FrameIsEnabled(del));
        }
        return state + (FrameIsEnabled(Child(TEMPLATES_MANAGE_PAGE_CHILD_RENAME)) ? " rename" : " -");
    }
    uint32_t RenameDialog() const { return Child(TEMPLATES_MANAGE_PAGE_CHILD_RENAME_DIALOG); }
};

}  // namespace

// The requested type's page shows first (no type: skills); a page's close closes the dialog.
TEST_F(TemplatesManageTest, ThePageOfTheTypeShowsAndClosingEndsTheDialog) {
    const struct {
        uint32_t requested, shown;
    } cases[] = {
        {ACCOUNT_TEMPLATE_TYPE_SKILL, ACCOUNT_TEMPLATE_TYPE_SKILL},
        {ACCOUNT_TEMPLATE_TYPE_EQUIP, ACCOUNT_TEMPLATE_TYPE_EQUIP},
        {ACCOUNT_TEMPLATE_TYPES, ACCOUNT_TEMPLATE_TYPE_SKILL},
    };
    for (const auto& c : cases) {
        Open(c.requested);
        EXPECT_EQ(CtlPageGetCurrent(Pages()), int32_t(c.shown)) << c.requested;
        LayOutAndDraw(m_dialog);
        Click(Child(TEMPLATES_MANAGE_PAGE_CHILD_CLOSE, c.shown));
        EXPECT_FALSE(FrameIsValid(m_dialog)) << c.requested;
        m_dialog = 0;
    }
}

// Nothing or a folder selected: no deleting, no renaming; a template: its file goes and the line
// names the type and the template.
TEST_F(TemplatesManageTest, OnlyTemplatesAreDeleted) {
    SaveSkill(L"Axe", WARRIOR);
    SaveSkill(L"Sub\\Inner", WARRIOR);
    Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Open(ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_EQ(Buttons(), "open -");
    Select(List(), DirOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub"), 0);
    EXPECT_EQ(Buttons(), "open -");
    Click(Child(TEMPLATES_MANAGE_PAGE_CHILD_DELETE));
    EXPECT_EQ(Files(ACCOUNT_TEMPLATE_TYPE_SKILL), "Axe.txt\nSub/Inner.txt\n");
    Select(List(), IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"", L"Axe"), 1);
    EXPECT_EQ(Buttons(), "delete rename");
    Click(Child(TEMPLATES_MANAGE_PAGE_CHILD_DELETE));
    EXPECT_EQ(Files(ACCOUNT_TEMPLATE_TYPE_SKILL), "Sub/Inner.txt\n");
    ASSERT_EQ(s_lines.size(), 1u);
    EXPECT_EQ(s_lines[0], Line(TEXT_DELETED, ACCOUNT_TEMPLATE_TYPE_SKILL, L"Axe"));
    EXPECT_EQ(Buttons(), "open -");
}

// A rename inside a folder: the button waits for a name; the file moves to the new name in the
// same folder, whatever the name tries; a name taken already is refused and both files stay.
TEST_F(TemplatesManageTest, RenamingStaysInTheFolderShown) {
    SaveSkill(L"Sub\\Axe", WARRIOR);
    SaveSkill(L"Sub\\Taken", WARRIOR);
    Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Open(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Select(List(), DirOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub"), 0);
    Click(Child(TEMPLATES_MANAGE_PAGE_CHILD_OPEN_FOLDER));
    const struct {
        const wchar_t* from;
        const wchar_t* typed;
        const char* files;
        uint32_t textId;
        const wchar_t* newName;
    } cases[] = {
        {L"Axe", L"..\\..\\Hammer", "Sub/Hammer.txt\nSub/Taken.txt\n", TEXT_RENAMED, L"Sub\\Hammer"},
        {L"Hammer", L"taken", "Sub/Hammer.txt\nSub/Taken.txt\n", TEXT_RENAME_FAILED, nullptr},
    };
    for (const auto& c : cases) {
        s_lines.clear();
        Select(List(), IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub\\", c.from), 1);
        Click(Child(TEMPLATES_MANAGE_PAGE_CHILD_RENAME));
        const uint32_t dialog = RenameDialog();
        ASSERT_NE(dialog, 0u);
        const uint32_t rename = FrameGetChild(dialog, TEMPLATES_RENAME_CHILD_RENAME);
        EXPECT_FALSE(FrameIsEnabled(rename));
        Type(FrameGetChild(dialog, TEMPLATES_RENAME_CHILD_NAME), c.typed);
        EXPECT_TRUE(FrameIsEnabled(rename));
        LayOutAndDraw(m_dialog);
        Click(rename);
        EXPECT_FALSE(FrameIsValid(dialog)) << "closed either way";
        EXPECT_EQ(Files(ACCOUNT_TEMPLATE_TYPE_SKILL), c.files);
        ASSERT_EQ(s_lines.size(), 1u);
        EXPECT_EQ(s_lines[0], Line(c.textId, ACCOUNT_TEMPLATE_TYPE_SKILL, c.from, c.newName));
    }
}

// The templates listed anew (a refresh here or in another template dialog) take the rename
// dialog's template away: the dialog goes with it instead of renaming whatever takes its id.
TEST_F(TemplatesManageTest, ARenameDialogGoesWithItsTemplate) {
    SaveSkill(L"Axe", WARRIOR);
    Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Open(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Select(List(), IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"", L"Axe"), 1);
    Click(Child(TEMPLATES_MANAGE_PAGE_CHILD_RENAME));
    const uint32_t dialog = RenameDialog();
    ASSERT_NE(dialog, 0u);
    Type(FrameGetChild(dialog, TEMPLATES_RENAME_CHILD_NAME), L"Hammer");
    Click(Child(TEMPLATES_MANAGE_PAGE_CHILD_REFRESH));
    EXPECT_FALSE(FrameIsValid(dialog));
    EXPECT_EQ(Files(ACCOUNT_TEMPLATE_TYPE_SKILL), "Axe.txt\n");
}
