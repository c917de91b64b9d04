// The template load dialog over the account client's template files under Wine: which button the
// selection shows, what loading puts onto the character and prints, files spoiled on disk, the
// party lock and a hero taken away; and seeded mutations of template files loaded, laid out and
// drawn.
#include "ui/game/templates/templatesload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/party/partycliint.h"
#include "engine/frame/frtimer.h"
#include "testkit/fuzz.h"
#include "ui/game/templates/templates_test.h"

namespace {

const uint32_t TEXT_LOADED = 50524;
const uint32_t TEXT_FAILED_INVALID = 54096;
const uint32_t TEXT_FAILED_FILE = 54097;

class TemplatesLoadTest : public TemplatesFolderTest {
protected:
    void Open(uint32_t type, uint32_t target) {
        TemplatesLoadOpen open = {type, target};
        m_dialog = FrameCreate(0, 0, 0, TemplatesLoadProc, &open, nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    uint32_t List() const { return Child(TEMPLATES_LOAD_CHILD_LIST); }
    // The button in the shared place: "load", "load (off)", "open <caption id>".
    std::string Shown() const {
        const uint32_t load = Child(TEMPLATES_LOAD_CHILD_LOAD), open = Child(TEMPLATES_LOAD_CHILD_OPEN_FOLDER);
        EXPECT_NE(FrameIsShown(load), FrameIsShown(open)) << "exactly one of them";
        if (FrameIsShown(load))
            return FrameIsEnabled(load) ? "load" : "load (off)";
        EXPECT_FALSE(FrameIsEnabled(load));
        return "open";
    }
};

}  // namespace

// Nothing, a folder, a template the warrior can take and one of a monk: the button in the shared
// place follows, and a refusal gives the load button its reason.
TEST_F(TemplatesLoadTest, TheSelectionChoosesTheButtonAndRefusalsExplainThemselves) {
    SaveSkill(L"Axe", WARRIOR);
    SaveSkill(L"Healer", MONK);
    SaveSkill(L"Sub\\Inner", WARRIOR);
    Relist(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Open(ACCOUNT_TEMPLATE_TYPE_SKILL, AGENT);
    const struct {
        uint32_t id, isTemplate;
        const char* shown;
        bool tip;
    } cases[] = {
        {0, 1, "open", false},
        {DirOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub"), 0, "open", false},
        {IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"", L"Axe"), 1, "load", false},
        {IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"", L"Healer"), 1, "load (off)", true},
    };
    for (const auto& c : cases) {
        Select(List(), c.id, c.isTemplate);
        EXPECT_EQ(Shown(), c.shown) << c.id;
        EXPECT_EQ(FrameHasTooltip(Child(TEMPLATES_LOAD_CHILD_LOAD)), c.tip) << c.id;
    }
    // A folder opens; inside it the parent row leads up.
    Select(List(), DirOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub"), 0);
    Click(Child(TEMPLATES_LOAD_CHILD_OPEN_FOLDER));
    Select(List(), IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"Sub\\", L"Inner"), 1);
    EXPECT_EQ(Shown(), "load");
    Select(List(), 0, 0);
    EXPECT_EQ(Shown(), "open");
}

// Loading puts the build onto the character, prints the line naming the character, the type and the
// template, and closes the dialog; an activated row loads as the button does.
TEST_F(TemplatesLoadTest, LoadingAppliesPrintsAndCloses) {
    SaveSkill(L"Axe", WARRIOR);
    for (bool byRow : {false, true}) {
        s_applied.clear();
        s_lines.clear();
        Open(ACCOUNT_TEMPLATE_TYPE_SKILL, AGENT);
        const uint32_t id = IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"", L"Axe");
        Select(List(), id, 1);
        if (byRow)
            FrameNotify(List(), TEMPLATES_LIST_NOTIFY_ACTIVATED, id, nullptr);
        else
            Click(Child(TEMPLATES_LOAD_CHILD_LOAD));
        EXPECT_EQ(s_applied, (std::vector<std::string>{"attributes 5", "skills 5"})) << byRow;
        ASSERT_EQ(s_lines.size(), 1u);
        EXPECT_EQ(s_lines[0], std::wstring(TextEncodeArgs(TEXT_LOADED, TEXT_PARAM_SEG1, CharCliAgentGetName(AGENT), TEXT_PARAM_SEG2,
                                                          TextEncode(TemplatesGetTypeText(0, ACCOUNT_TEMPLATE_TYPE_SKILL)),
                                                          TEXT_PARAM_STR1, L"Axe", TEXT_PARAM_END)));
        EXPECT_FALSE(FrameIsValid(m_dialog)) << "closed";
        m_dialog = 0;
    }
}

// A skill template the character matches is still refused while the party's membership is locked,
// and a press then loads nothing.
TEST_F(TemplatesLoadTest, ALockedPartyRefusesSkillTemplates) {
    SaveSkill(L"Axe", WARRIOR);
    Open(ACCOUNT_TEMPLATE_TYPE_SKILL, AGENT);
    Select(List(), IdOf(ACCOUNT_TEMPLATE_TYPE_SKILL, L"", L"Axe"), 1);
    EXPECT_EQ(Shown(), "load");
    IPartyLockMembership();
    uint32_t locked = 1;
    FrameBroadcast(UI_MSG_PARTY_MEMBERSHIP_LOCK, &locked, 0);
    EXPECT_EQ(Shown(), "load (off)");
    FrameSendMessage(Child(TEMPLATES_LOAD_CHILD_LOAD), CTLBTN_MSG_PRESS, nullptr, nullptr);
    Click(Child(TEMPLATES_LOAD_CHILD_LOAD));
    EXPECT_TRUE(s_applied.empty());
    EXPECT_TRUE(s_lines.empty());
    EXPECT_TRUE(FrameIsValid(m_dialog));
}

// Equipment files spoiled or removed on disk after the list read the folder: the hero (whom equipment
// templates always suit in an outpost) is offered them, and loading prints the store's error
// instead of applying anything.
TEST_F(TemplatesLoadTest, SpoiledFilesPrintTheStoresError) {
    const struct {
        const char* spoil;
        uint32_t textId;
    } cases[] = {
        {"printf '!!' > Bad.txt", TEXT_FAILED_INVALID},
        {"rm Bad.txt", TEXT_FAILED_FILE},
    };
    for (const auto& c : cases) {
        AccountTemplateDataEquip data = {};
        uint32_t error = 0;
        ASSERT_EQ(AccountCliTemplateSaveEquip(ACCOUNT_TEMPLATE_STORE_LOCAL, L"Bad", data, &error), 1u);
        s_lines.clear();
        // The list reads the folder when it opens.
        Open(ACCOUNT_TEMPLATE_TYPE_EQUIP, HERO);
        const LinuxResult spoiled = LinuxRun({}, "cd " + LinuxQuote(LinuxPathOf(Folder(ACCOUNT_TEMPLATE_TYPE_EQUIP))) + " && " + c.spoil);
        ASSERT_EQ(spoiled.exitCode, 0) << spoiled.err;
        Select(List(), IdOf(ACCOUNT_TEMPLATE_TYPE_EQUIP, L"", L"Bad"), 1);
        EXPECT_EQ(Shown(), "load") << c.spoil;
        Click(Child(TEMPLATES_LOAD_CHILD_LOAD));
        EXPECT_TRUE(s_applied.empty()) << c.spoil;
        ASSERT_EQ(s_lines.size(), 1u) << c.spoil;
        EXPECT_EQ(s_lines[0], Line(c.textId, ACCOUNT_TEMPLATE_TYPE_EQUIP, L"Bad")) << c.spoil;
        m_dialog = 0;
    }
}

// A hero taken out of the party leaves the dialog without a character: a warning names it and
// nothing can be loaded any more.
TEST_F(TemplatesLoadTest, AHeroTakenAwayEndsLoading) {
    AccountTemplateDataEquip data = {};
    uint32_t error = 0;
    ASSERT_EQ(AccountCliTemplateSaveEquip(ACCOUNT_TEMPLATE_STORE_LOCAL, L"Set", data, &error), 1u);
    Open(ACCOUNT_TEMPLATE_TYPE_EQUIP, HERO);
    Select(List(), IdOf(ACCOUNT_TEMPLATE_TYPE_EQUIP, L"", L"Set"), 1);
    EXPECT_EQ(Shown(), "load");
    EXPECT_EQ(Child(TEMPLATES_LOAD_CHILD_WARNING), 0u);
    GmItemTestReceive(CharMsgGetTables(), {116, AGENT});
    EXPECT_EQ(Shown(), "load") << "another agent";
    GmItemTestReceive(CharMsgGetTables(), {116, HERO});
    ASSERT_NE(Child(TEMPLATES_LOAD_CHILD_WARNING), 0u);
    EXPECT_TRUE(FrameIsShown(Child(TEMPLATES_LOAD_CHILD_WARNING)));
    EXPECT_EQ(Shown(), "load (off)");
    Click(Child(TEMPLATES_LOAD_CHILD_LOAD));
    EXPECT_TRUE(s_applied.empty());
    LayOutAndDraw(m_dialog);
}

// Mutated template files of either type, read by the store when the load dialog previews and
// tests them for the warrior and the hero, then laid out and drawn. Nothing may crash, hang or
// assert.
TEST_F(TemplatesLoadTest, MutatedTemplateFilesAreShownAndRefusedSafely) {
    AccountTemplateDataSkill skill = Skill(WARRIOR);
    skill.attribCount = 1;
    skill.attrib[0] = 17;
    skill.attribValue[0] = 12;
    skill.skill[0] = 5;
    TArray<wchar_t> skillCode;
    AccountCliTemplateEncodeSkill(skill, &skillCode);
    AccountTemplateDataEquip equip = {};
    equip.count = 1;
    equip.items[0] = {2, 1, 1, {3, 0, 0}, 0};
    TArray<wchar_t> equipCode;
    uint32_t error = 0;
    ASSERT_TRUE(AccountCliTemplateEncodeEquip(equip, &equipCode, &error));
    const auto narrow = [](const TArray<wchar_t>& code) { return std::string(code.Ptr(), code.Ptr() + code.Count() - 1); };
    const std::string skillFile = narrow(skillCode), equipFile = narrow(equipCode);
    TestFuzz({skillFile, equipFile}, 0x5A7E, 60, [&](const uint8_t* bytes, size_t count) {
        for (uint32_t type : {ACCOUNT_TEMPLATE_TYPE_SKILL, ACCOUNT_TEMPLATE_TYPE_EQUIP}) {
            const std::wstring path = Folder(type) + L"\\Fuzzed.txt";
            FILE* file = _wfopen(path.c_str(), L"wb");
            ASSERT_NE(file, nullptr);
            fwrite(bytes, 1, count, file);
            fclose(file);
            Relist(type);
            for (uint32_t target : {AGENT, HERO}) {
                Open(type, target);
                const uint32_t id = IdOf(type, L"", L"Fuzzed");
                Select(List(), id, 1);
                LayOutAndDraw(m_dialog);
                Click(Child(TEMPLATES_LOAD_CHILD_LOAD));
                if (FrameIsValid(m_dialog))
                    FrameDestroy(m_dialog);
                m_dialog = 0;
            }
        }
    });
}
