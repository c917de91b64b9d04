// The template code dialog over the character and party clients as the game server fills them: the
// build of a character shown as a code the account codec reads back, typed codes turning the
// buttons on and off, and what save, link and apply hand on.
#include "ui/game/templates/templatescode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/account/accttemplate.h"
#include "client/char/cli/chcliapi.h"
#include "client/party/partycliint.h"
#include "client/party/partycliui.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "ui/game/gmchat.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templates_test.h"

namespace {

const uint32_t CODE_PLAYER = 21;
const uint32_t CODE_AGENT = 5;
const uint32_t CODE_HERO = 50;
const uint32_t CODE_HERO_INVENTORY = 9;
const uint32_t CODE_WARRIOR = 1, CODE_MONK = 3;

std::vector<std::wstring> s_chatInserted;
std::vector<TemplatesSaveOpen> s_saveAsked;
std::vector<std::string> s_applied;

uint32_t ListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case UI_MSG_CHAT_INSERT_TEXT: s_chatInserted.emplace_back(static_cast<const wchar_t*>(data)); return 0;
    case UI_MSG_TEMPLATES_SAVE_OPEN: s_saveAsked.push_back(*static_cast<const TemplatesSaveOpen*>(data)); return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

void CodeHeardSecondary(uint32_t agent, uint32_t profession) {
    s_applied.push_back("secondary " + std::to_string(agent) + " " + std::to_string(profession));
}
void CodeHeardAttributes(uint32_t agent, uint32_t, const uint32_t*, const uint32_t*) {
    s_applied.push_back("attributes " + std::to_string(agent));
}
uint32_t CodeHeardSkills(uint32_t agent, uint32_t, const uint32_t*) {
    s_applied.push_back("skills " + std::to_string(agent));
    return 1;
}
void CodeHeardEquip(uint32_t, uint32_t, uint32_t, const uint32_t*, uint32_t, uint32_t, uint32_t) {
    s_applied.push_back("equip");
}
const TemplatesRequests CODE_RECORDER = {CodeHeardSecondary, CodeHeardAttributes, CodeHeardSkills, CodeHeardEquip};

std::wstring SkillCode(uint32_t primary) {
    AccountTemplateDataSkill data = {};
    data.profPrimary = primary;
    TArray<wchar_t> code;
    AccountCliTemplateEncodeSkill(data, &code);
    return code.Ptr();
}

class TemplatesCodeTest : public TemplatesDeviceTest {
protected:
    void SetUp() override {
        TemplatesDeviceTest::SetUp();
        s_chatInserted.clear();
        s_saveAsked.clear();
        s_applied.clear();
        TemplatesTestSetRequests(&CODE_RECORDER);
        // The local player controls CODE_AGENT, a warrior, in an outpost.
        GmItemTestBuildPlayerAndHero(CODE_PLAYER, CODE_AGENT, CODE_HERO, CODE_HERO_INVENTORY);
        CharCliProfessionSet(CODE_AGENT, CODE_WARRIOR, 0);
        m_listener = FrameCreate(0, 0, 0, ListenerProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_CHAT_INSERT_TEXT);
        FrameSubscribe(m_listener, UI_MSG_TEMPLATES_SAVE_OPEN);
    }
    void TearDown() override {
        if (m_dialog)
            FrameDestroy(m_dialog);
        FrameDestroy(m_listener);
        ConstSkillTestSetSkills(nullptr);
        TemplatesTestSetRequests(nullptr);
        TemplatesDeviceTest::TearDown();
    }

    void Open(uint32_t source, const wchar_t* code, const wchar_t* name, uint32_t type = ACCOUNT_TEMPLATE_TYPE_SKILL) {
        TemplatesCodeOpen open = {source, type, code, name};
        m_dialog = FrameCreate(0, 0, 0, TemplatesCodeProc, &open, nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    void Click(uint32_t code) const { FrameNotify(Child(code), CTLBTN_NOTIFY_CLICK, 0, nullptr); }
    // The text as the player leaves it in an edit, with the notification the edit sends then.
    void Type(uint32_t code, const std::wstring& text) const {
        CtlEditSetText(Child(code), text.c_str());
        FrameNotify(Child(code), CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    std::wstring EditText(uint32_t code) const {
        wchar_t text[512] = {};
        CtlEditGetText(Child(code), text, 512);
        return text;
    }
    // Apply, save and link, each as 1 when enabled.
    std::string Buttons() const {
        std::string state;
        for (uint32_t code : {TEMPLATES_CODE_CHILD_APPLY, TEMPLATES_CODE_CHILD_SAVE, TEMPLATES_CODE_CHILD_LINK})
            state += FrameIsEnabled(Child(code)) ? '1' : '0';
        return state;
    }

    std::vector<ConstSkill> m_skills;
    uint32_t m_listener = 0;
    uint32_t m_dialog = 0;
};

}  // namespace

TEST_F(TemplatesCodeTest, ACharactersBuildIsShownAsACodeTheAccountCodecReadsBack) {
    Open(CODE_AGENT, L"", nullptr);
    AccountTemplateDataSkill expected = {};
    TemplatesSkillsFromAgent(CODE_AGENT, &expected);
    AccountTemplateDataSkill decoded = {};
    uint32_t error = 0;
    ASSERT_TRUE(AccountCliTemplateDecodeSkill(EditText(TEMPLATES_CODE_CHILD_CODE).c_str(), &decoded, &error));
    EXPECT_EQ(decoded.profPrimary, CODE_WARRIOR);
    EXPECT_EQ(0, std::memcmp(&decoded, &expected, sizeof(expected)));
}

// Each edit is judged at once: garbage turns apply, save and link off, a good code back on, and a
// code for another profession can be kept and linked but not applied. Link waits for a name.
TEST_F(TemplatesCodeTest, EveryEditOfTheCodeTurnsTheButtonsOnAndOff) {
    Open(0, L"", L"Mine");
    struct {
        std::wstring code;
        const char* buttons;
    } cases[] = {
        {SkillCode(CODE_WARRIOR), "111"},
        {L"!!not a code!!", "000"},
        {SkillCode(CODE_WARRIOR).substr(0, 3), "000"},
        {SkillCode(CODE_WARRIOR), "111"},
        {SkillCode(CODE_MONK), "011"},
        {L"", "000"},
    };
    for (const auto& c : cases) {
        Type(TEMPLATES_CODE_CHILD_CODE, c.code);
        EXPECT_EQ(Buttons(), c.buttons) << std::string(c.code.begin(), c.code.end());
    }
    Type(TEMPLATES_CODE_CHILD_CODE, SkillCode(CODE_WARRIOR));
    Type(TEMPLATES_CODE_CHILD_NAME, L"");
    EXPECT_EQ(Buttons(), "110");
}

TEST_F(TemplatesCodeTest, LinkSendsTheNameAndTheCodeInBracketsAndSaveTheDecodedBuild) {
    const std::wstring code = SkillCode(CODE_WARRIOR);
    Open(0, code.c_str(), L"Axe build");
    Click(TEMPLATES_CODE_CHILD_LINK);
    ASSERT_EQ(s_chatInserted.size(), 1u);
    EXPECT_EQ(s_chatInserted[0], L"[Axe build;" + code + L"]");
    Click(TEMPLATES_CODE_CHILD_SAVE);
    ASSERT_EQ(s_saveAsked.size(), 1u);
    EXPECT_EQ(s_saveAsked[0].type, ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_EQ(s_saveAsked[0].sourceAgent, 0u);
    EXPECT_EQ(s_saveAsked[0].skill.profPrimary, CODE_WARRIOR);

    // A code that does not decode leaves nothing to hand on, whatever is clicked.
    Type(TEMPLATES_CODE_CHILD_CODE, L"garbage");
    for (uint32_t button : {TEMPLATES_CODE_CHILD_LINK, TEMPLATES_CODE_CHILD_SAVE, TEMPLATES_CODE_CHILD_APPLY})
        Click(button);
    EXPECT_EQ(s_chatInserted.size(), 1u);
    EXPECT_EQ(s_saveAsked.size(), 1u);
    EXPECT_TRUE(s_applied.empty());
}

// A skill build goes on only while the party's membership is not locked; the lock's message
// re-judges the buttons.
TEST_F(TemplatesCodeTest, ApplyPutsTheBuildOnTheControlledCharacterUnlessThePartyIsLocked) {
    Open(0, SkillCode(CODE_WARRIOR).c_str(), L"Axe build");
    IPartyLockMembership();
    EXPECT_EQ(Buttons(), "011");
    Click(TEMPLATES_CODE_CHILD_APPLY);
    EXPECT_TRUE(s_applied.empty());
    IPartyUnlockMembership();
    EXPECT_EQ(Buttons(), "111");
    Click(TEMPLATES_CODE_CHILD_APPLY);
    EXPECT_NE(std::find(s_applied.begin(), s_applied.end(), "skills " + std::to_string(CODE_AGENT)), s_applied.end());
}

// The bar's alias of a skill travels in a link as the id builds store.
TEST_F(TemplatesCodeTest, ALinkCarriesTheSkillsAsBuildsStoreThem) {
    // The alias and its build id made skills any profession may put in a template.
    const ConstSkill* generated = ConstSkillGet(0);
    m_skills.assign(generated, generated + CONST_SKILLS);
    for (uint32_t skill : {3068u, 411u}) {
        m_skills[skill].value4 = 1;
        m_skills[skill].profession = 0;
    }
    ConstSkillTestSetSkills(m_skills.data());
    AccountTemplateDataSkill data = {};
    data.profPrimary = CODE_WARRIOR;
    data.skill[2] = 3068;
    TArray<wchar_t> code;
    AccountCliTemplateEncodeSkill(data, &code);
    Open(0, code.Ptr(), L"Alias");
    Click(TEMPLATES_CODE_CHILD_LINK);
    ASSERT_EQ(s_chatInserted.size(), 1u);
    const std::wstring& link = s_chatInserted[0];
    ASSERT_EQ(link.rfind(L"[Alias;", 0), 0u);
    const std::wstring linked = link.substr(7, link.size() - 8);
    AccountTemplateDataSkill decoded = {};
    uint32_t error = 0;
    ASSERT_TRUE(AccountCliTemplateDecodeSkill(linked.c_str(), &decoded, &error));
    EXPECT_EQ(decoded.skill[2], 411u);
}

// A character's equipment comes with its description; until then nothing can be handed on.
TEST_F(TemplatesCodeTest, ACharactersEquipmentOffersNothingBeforeItsDescription) {
    Open(CODE_AGENT, L"", nullptr, ACCOUNT_TEMPLATE_TYPE_EQUIP);
    EXPECT_EQ(Buttons(), "000");
    EXPECT_EQ(EditText(TEMPLATES_CODE_CHILD_CODE), L"");
    for (uint32_t button : {TEMPLATES_CODE_CHILD_LINK, TEMPLATES_CODE_CHILD_SAVE, TEMPLATES_CODE_CHILD_APPLY})
        Click(button);
    EXPECT_TRUE(s_chatInserted.empty());
    EXPECT_TRUE(s_saveAsked.empty());
    EXPECT_TRUE(s_applied.empty());
}

// A character's equipment is asked of the game server and shown as its code once described,
// without the two slots no template keeps; a party lock and a name typed on the way leave the
// dialog waiting for it. Save hands on the described build.
TEST_F(TemplatesCodeTest, ACharactersEquipmentIsShownAsCodeOnceTheServerDescribesIt) {
    GmItemTestReceive(ItemMsgGetTables(), {323, CODE_HERO_INVENTORY, 1});
    Open(CODE_HERO, L"", nullptr, ACCOUNT_TEMPLATE_TYPE_EQUIP);
    uint32_t locked = 1;
    FrameBroadcast(UI_MSG_PARTY_MEMBERSHIP_LOCK, &locked, 0);
    Type(TEMPLATES_CODE_CHILD_NAME, L"Hero kit");
    EXPECT_EQ(Buttons(), "000");
    GmItemTestReceive(ItemMsgGetTables(), {347, CODE_HERO_INVENTORY, 2, /**/ 7, 2, 0, 0, 0, 0, 0,
                                           /**/ 2, 1, 1, 3, 0, 0, 0});
    AccountTemplateDataEquip shown = {};
    uint32_t error = 0;
    ASSERT_TRUE(AccountCliTemplateDecodeEquip(EditText(TEMPLATES_CODE_CHILD_CODE).c_str(), &shown, &error));
    ASSERT_EQ(shown.count, 1u);
    EXPECT_EQ(shown.items[0].equipSlot, 2u);
    EXPECT_EQ(shown.items[0].pvpItemIndex, 1u);
    EXPECT_EQ(shown.items[0].unlockId[0], 3u);
    EXPECT_EQ(Buttons().substr(1), "11");
    CtlBtnPress(Child(TEMPLATES_CODE_CHILD_SAVE));
    ASSERT_EQ(s_saveAsked.size(), 1u);
    EXPECT_EQ(0, std::memcmp(&s_saveAsked[0].equip, &shown, sizeof(shown)));
}

// An equipment code read back is what save hands on, and link carries the same code.
TEST_F(TemplatesCodeTest, AnEquipmentCodeIsSavedAsItDecodesAndLinkedAsItWasTyped) {
    AccountTemplateDataEquip data = {};
    data.count = 1;
    for (uint32_t index = 1; index < ITEM_PVP_ITEM_COUNT && !TemplateEquipItemIsValid(data.items[0]); ++index)
        data.items[0].pvpItemIndex = index;
    ASSERT_TRUE(TemplateEquipItemIsValid(data.items[0]));
    TArray<wchar_t> code;
    uint32_t error = 0;
    ASSERT_TRUE(AccountCliTemplateEncodeEquip(data, &code, &error));
    Open(0, code.Ptr(), L"Kit", ACCOUNT_TEMPLATE_TYPE_EQUIP);
    EXPECT_EQ(Buttons().substr(1), "11");
    Click(TEMPLATES_CODE_CHILD_SAVE);
    ASSERT_EQ(s_saveAsked.size(), 1u);
    EXPECT_EQ(s_saveAsked[0].type, ACCOUNT_TEMPLATE_TYPE_EQUIP);
    EXPECT_EQ(0, std::memcmp(&s_saveAsked[0].equip, &data, sizeof(data)));
    Click(TEMPLATES_CODE_CHILD_LINK);
    ASSERT_EQ(s_chatInserted.size(), 1u);
    EXPECT_EQ(s_chatInserted[0], L"[Kit;" + std::wstring(code.Ptr()) + L"]");
}
