// The template summary: a skill build's professions, attributes and skills, an equipment set's
// items and upgrades, the button that opens the shown build's code, and the code dialog's preview.
#include "ui/game/templates/templatessummary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "engine/const/constchar.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmchat.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templates_test.h"
#include "ui/game/templates/templatescode.h"
#include "ui/game/templates/templatesint.h"

namespace templatessummarytest {

// These tests drive the summary through real frame messages and then read back its child frames:
// their coded text, whether they are shown, and whether they have tooltips. The fixture builds a
// player and a hero for the preview to be judged against, and a listener frame that records
// requests to open a template's code. A test makes either a bare summary or a code dialog that
// holds one, sends it data, and compares the result with text put together by the same encoding
// calls. The recorded requests live in globals, so set-up must clear them before a test runs.
const uint32_t SUMMARY_PLAYER = 21;
const uint32_t SUMMARY_AGENT = 5;
const uint32_t SUMMARY_HERO = 50;
const uint32_t SUMMARY_HERO_INVENTORY = 9;
const uint32_t SUMMARY_WARRIOR = 1, SUMMARY_MONK = 3;

// Holds the message structs as received, with their raw text pointers; the text itself is kept in
// s_codes.
std::vector<TemplatesCodeOpen> s_codeOpened;
std::vector<std::wstring> s_codes;

// Stands in for whoever opens the code dialog: it takes the open request, records it and returns
// 0, and passes other messages on to the default handler.
uint32_t ListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_TEMPLATES_CODE_OPEN)
        return FrameDefProc(hdr, data, result);
    s_codeOpened.push_back(*static_cast<const TemplatesCodeOpen*>(data));
    // The code is copied while the message is being handled, so a test can read it later without
    // relying on the sender's buffer.
    s_codes.emplace_back(s_codeOpened.back().code);
    return 0;
}

// Reads the coded text a control holds. The two text classes have separate getters, so multiLine
// must match the class of the frame: true for the attributes and professions lines, false for the
// title.
std::wstring Coded(uint32_t frame, bool multiLine) {
    TArray<wchar_t> coded;
    if (multiLine)
        CtlTextMlGetCodedText(frame, &coded);
    else
        CtlTextGetCodedText(frame, &coded);
    // An empty array gives an empty string, so a control without text compares as a mismatch
    // instead of handing a null pointer to the string.
    return coded.Count() ? coded.Ptr() : L"";
}

// Builds the expected text with TemplatesAppendMarked, so the tests check which profession is in
// warning colour without spelling out the markup.
std::wstring Marked(const wchar_t* coded, bool warn) {
    TArray<wchar_t> line;
    TemplatesAppendMarked(&line, coded, warn);
    return line.Ptr();
}

// Returns an owned string, so two names can be held side by side while the professions line is put
// together.
std::wstring Profession(uint32_t profession) {
    return TextEncode(ConstCharGetProfessionName(profession));
}

// The first PvP item the codec takes in `slot`, with as many upgrades as it takes.
AccountTemplateEquipItem ValidItem(uint32_t slot) {
    // The search starts at 1 because index 0 stands for an entry without an item. Each try is a
    // set of one item with its other fields zero, and the first one that
    // TemplatesEquipmentDropInvalid returns false for is used, as the call left it.
    for (uint32_t index = 1; index < ITEM_PVP_ITEM_COUNT; ++index) {
        AccountTemplateDataEquip data = {};
        data.count = 1;
        data.items[0] = {slot, index, 0, {}, 0};
        if (!TemplatesEquipmentDropInvalid(&data))
            return data.items[0];
    }
    // With no match the index stays 0; the caller has to check for that before using the item.
    return {};
}

// Owns up to three frames, with 0 meaning not created. A test creates m_summary through Make or
// m_dialog by itself, and TearDown destroys what was made.
class TemplatesSummaryTest : public TemplatesDeviceTest {
protected:
    void SetUp() override {
        TemplatesDeviceTest::SetUp();
        s_codeOpened.clear();
        s_codes.clear();
        GmItemTestBuildPlayerAndHero(SUMMARY_PLAYER, SUMMARY_AGENT, SUMMARY_HERO, SUMMARY_HERO_INVENTORY);
        // The player's agent is a warrior without a secondary profession; a test that previews for
        // the hero sets the hero's profession itself.
        CharCliProfessionSet(SUMMARY_AGENT, SUMMARY_WARRIOR, 0);
        m_listener = FrameCreate(0, 0, 0, ListenerProc, nullptr, nullptr);
        // Without the subscription the listener would not hear the code button, since it is not a
        // parent of the summary.
        FrameSubscribe(m_listener, UI_MSG_TEMPLATES_CODE_OPEN);
    }
    void TearDown() override {
        // The frames go before the base class tears down the device they were created on, and the
        // listener goes last so that it outlives the frames it listens to.
        for (uint32_t frame : {m_summary, m_dialog, m_listener})
            if (frame)
                FrameDestroy(frame);
        TemplatesDeviceTest::TearDown();
    }
    void Make(uint32_t style) {
        m_summary = FrameCreate(0, style, 0, TemplatesSummaryProc, nullptr, nullptr);
        // Gives the summary a fixed area of 320 by 240, as there is no parent to lay it out.
        FrameSetRect(m_summary, Vec2{0, 0}, Vec2{320, 240});
    }
    // FrameSendMessage takes a mutable pointer, hence the cast. For the agent and stored template
    // messages the pointer is the id itself, not an address.
    void Send(uint32_t msgId, const void* data) const {
        FrameSendMessage(m_summary, msgId, const_cast<void*>(data), nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_summary, code); }

    uint32_t m_listener = 0;
    uint32_t m_summary = 0;
    uint32_t m_dialog = 0;
};

}  // namespace templatessummarytest

using namespace templatessummarytest;

// The professions line names both professions, the one the agent cannot take in warning colour;
// the attributes go highest first; eight empty slots show eight images without tooltips.
TEST_F(TemplatesSummaryTest, ASkillBuildShowsItsProfessionsAttributesAndSkills) {
    // A hero has every secondary profession to hand.
    CharCliProfessionSet(SUMMARY_HERO, SUMMARY_WARRIOR, 0);
    Make(0);
    // The agent is set before the build, so the warning colours are worked out for the hero and
    // not for the player.
    Send(TEMPLATES_SUMMARY_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(SUMMARY_HERO)));
    AccountTemplateDataSkill data = {};
    data.profPrimary = SUMMARY_MONK;
    data.profSecondary = SUMMARY_WARRIOR;
    data.attribCount = 3;
    // The values are out of order on purpose: attribute 16 with 12 must come first, then 17 with
    // 8, then 15 with 3.
    const uint32_t attributes[] = {15, 16, 17}, values[] = {3, 12, 8};
    for (uint32_t i = 0; i < 3; ++i) {
        data.attrib[i] = attributes[i];
        data.attribValue[i] = values[i];
    }
    Send(TEMPLATES_SUMMARY_MSG_SET_SKILL, &data);
    const uint32_t preview = Child(TEMPLATES_SUMMARY_CHILD_SKILLS);
    ASSERT_NE(preview, 0u);
    EXPECT_EQ(Child(TEMPLATES_SUMMARY_CHILD_EQUIP), 0u);

    // The hero's primary is warrior, so a monk primary is out of reach and is marked, while
    // warrior as the secondary is not.
    const std::wstring first = Marked(Profession(SUMMARY_MONK).c_str(), true);
    const std::wstring second = Marked(Profession(SUMMARY_WARRIOR).c_str(), false);
    EXPECT_EQ(Coded(FrameGetChild(preview, TEMPLATES_SKILL_CHILD_PROFESSIONS), true),
              TextEncodeArgs(767, TEXT_PARAM_SEG1, first.c_str(), TEXT_PARAM_SEG2, second.c_str(), TEXT_PARAM_END));

    TArray<wchar_t> expected;
    // These are indices into the arrays in descending order of value: 12, 8, 3. Index 1 comes
    // first, so testing for it leaves out the separator, text 9, before the first entry.
    for (uint32_t i : {1u, 2u, 0u}) {
        if (i != 1)
            TextAppendTo(&expected, 9);
        TextAppendArgsTo(&expected, 47348, TEXT_PARAM_NUM1, values[i], TEXT_PARAM_SEG1,
                         TextEncode(ConstAttribGetName(attributes[i])), TEXT_PARAM_END);
    }
    const uint32_t attributeLine = FrameGetChild(preview, TEMPLATES_SKILL_CHILD_ATTRIBUTES);
    EXPECT_TRUE(FrameIsShown(attributeLine));
    EXPECT_EQ(Coded(attributeLine, true), expected.Ptr());
    for (uint32_t slot = 0; slot < ACCOUNT_TEMPLATE_SKILLS; ++slot) {
        const uint32_t image = FrameGetChild(preview, TEMPLATES_SKILL_CHILD_SKILL_FIRST + slot);
        // An empty slot still has its image frame; what it lacks is the tooltip.
        ASSERT_NE(image, 0u);
        EXPECT_FALSE(FrameHasTooltip(image));
    }
    EXPECT_EQ(Child(TEMPLATES_SUMMARY_CHILD_CODE_BUTTON), 0u);
}

// A skill gets its tooltip; a build without attributes hides the line; no primary reads text 3.
TEST_F(TemplatesSummaryTest, SkillsGetTooltipsAndAnEmptyBuildShowsNoProfession) {
    Make(0);
    AccountTemplateDataSkill data = {};
    // Skill 1 goes in the third slot, so its image is child FIRST + 2, and the neighbour at FIRST
    // + 3 shows that an empty slot gets no tooltip. Professions and attributes stay zero.
    data.skill[2] = 1;
    Send(TEMPLATES_SUMMARY_MSG_SET_SKILL, &data);
    const uint32_t preview = Child(TEMPLATES_SUMMARY_CHILD_SKILLS);
    EXPECT_TRUE(FrameHasTooltip(FrameGetChild(preview, TEMPLATES_SKILL_CHILD_SKILL_FIRST + 2)));
    EXPECT_FALSE(FrameHasTooltip(FrameGetChild(preview, TEMPLATES_SKILL_CHILD_SKILL_FIRST + 3)));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(preview, TEMPLATES_SKILL_CHILD_ATTRIBUTES)));
    EXPECT_EQ(Coded(FrameGetChild(preview, TEMPLATES_SKILL_CHILD_PROFESSIONS), true), TextEncode(3));
    // A skill past the table is logged and shown as an empty slot.
    data.skill[2] = CONST_SKILLS;
    // Sends changed data to the same summary: slot 2 had a tooltip before, so this also checks
    // that the old one is taken away.
    Send(TEMPLATES_SUMMARY_MSG_SET_SKILL, &data);
    EXPECT_FALSE(FrameHasTooltip(FrameGetChild(preview, TEMPLATES_SKILL_CHILD_SKILL_FIRST + 2)));
}

// Each item shows with its upgrades; the hidden slots, entries without an item and entries past
// the count show nothing; the profession line goes with an armour of any profession.
TEST_F(TemplatesSummaryTest, AnEquipmentSetShowsItsItemsAndUpgrades) {
    Make(0);
    AccountTemplateDataEquip data = {};
    data.count = 3;
    data.items[0] = ValidItem(0);
    ASSERT_NE(data.items[0].pvpItemIndex, 0u);
    // The next entries are copies of the valid item with one thing changed, so each is hidden for
    // a single reason: entry 1 for its slot 7, entry 2 for its item index 0. Entry 3 is left valid
    // but lies past the count of 3.
    data.items[1] = data.items[0];
    data.items[1].equipSlot = 7;
    data.items[2] = data.items[0];
    data.items[2].pvpItemIndex = 0;
    data.items[3] = data.items[0];
    Send(TEMPLATES_SUMMARY_MSG_SET_EQUIP, &data);
    const uint32_t preview = Child(TEMPLATES_SUMMARY_CHILD_EQUIP);
    ASSERT_NE(preview, 0u);
    EXPECT_EQ(Child(TEMPLATES_SUMMARY_CHILD_SKILLS), 0u);
    const uint32_t first = FrameGetChild(preview, TEMPLATES_EQUIP_CHILD_ITEM_FIRST);
    EXPECT_TRUE(FrameIsShown(first));
    uint32_t item = 0;
    // Asks the image which item it shows, which proves that the entry's item index reached it and
    // not just that a frame is visible.
    FrameSendMessage(first, GM_ITEM_IMAGE_MSG_GET_ITEM, nullptr, &item);
    EXPECT_EQ(item, data.items[0].pvpItemIndex);
    // Entry j has its image at child 1 + j, so this covers children 2 and up, including entries
    // that were never filled in.
    for (uint32_t entry = 1; entry < ACCOUNT_TEMPLATE_EQUIP_ITEMS; ++entry)
        EXPECT_FALSE(FrameIsShown(FrameGetChild(preview, TEMPLATES_EQUIP_CHILD_ITEM_FIRST + entry))) << entry;
    // The upgrade images of entry 0 are 10 apart, starting at child 11, then 21. They stay hidden
    // because ValidItem asks for an item without upgrades.
    for (uint32_t upgrade = 0; upgrade < ACCOUNT_TEMPLATE_UPGRADES; ++upgrade)
        EXPECT_FALSE(FrameIsShown(FrameGetChild(preview, TEMPLATES_EQUIP_CHILD_UPGRADE_FIRST + 10 * upgrade)));
}

// The code button exists while a build is shown and opens the build's code, which the codec reads
// back; the title goes with it.
TEST_F(TemplatesSummaryTest, TheCodeButtonOpensTheShownBuildsCode) {
    Make(TEMPLATES_SUMMARY_STYLE_CODE_BUTTON);
    EXPECT_EQ(Child(TEMPLATES_SUMMARY_CHILD_CODE_BUTTON), 0u);
    AccountTemplateDataSkill data = {};
    data.profPrimary = SUMMARY_WARRIOR;
    // A summary of style 0 gives skill 1 a tooltip; with the code button style the same skill is
    // expected to have none.
    data.skill[0] = 1;
    // The name is sent before the build and must still be there when the build arrives, since the
    // title is checked after both.
    Send(TEMPLATES_SUMMARY_MSG_SET_NAME, L"Axe build");
    Send(TEMPLATES_SUMMARY_MSG_SET_SKILL, &data);
    const uint32_t button = Child(TEMPLATES_SUMMARY_CHILD_CODE_BUTTON);
    ASSERT_NE(button, 0u);
    EXPECT_EQ(Coded(Child(TEMPLATES_SUMMARY_CHILD_TITLE), false),
              TextEncodeArgs(8, TEXT_PARAM_STR1, L"Axe build", TEXT_PARAM_END));
    // Without the style the skills get no tooltips.
    EXPECT_FALSE(FrameHasTooltip(FrameGetChild(Child(TEMPLATES_SUMMARY_CHILD_SKILLS), TEMPLATES_SKILL_CHILD_SKILL_FIRST)));
    // Raises the click as the button itself would. The summary then encodes the shown build and
    // sends the open request, which the listener records.
    FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, nullptr);
    // Must stop the test on failure, as the lines below read the first record.
    ASSERT_EQ(s_codes.size(), 1u);
    EXPECT_EQ(s_codeOpened[0].templateType, ACCOUNT_TEMPLATE_TYPE_SKILL);
    AccountTemplateDataSkill decoded = {};
    uint32_t error = 0;
    // Decoding the code and comparing fields checks the content without fixing the code's exact
    // text.
    ASSERT_TRUE(AccountCliTemplateDecodeSkill(s_codes[0].c_str(), &decoded, &error));
    EXPECT_EQ(decoded.profPrimary, SUMMARY_WARRIOR);
    EXPECT_EQ(decoded.skill[0], 1u);
    // A null pointer is template id 0, meaning none. It replaces the data sent before, so both the
    // preview and the button have to go.
    Send(TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, nullptr);
    EXPECT_EQ(Child(TEMPLATES_SUMMARY_CHILD_CODE_BUTTON), 0u);
    EXPECT_EQ(Child(TEMPLATES_SUMMARY_CHILD_SKILLS), 0u);
}

// The code dialog previews what its code decodes to, and nothing for garbage.
TEST_F(TemplatesSummaryTest, TheCodeDialogPreviewsItsCode) {
    AccountTemplateDataSkill data = {};
    data.profPrimary = SUMMARY_WARRIOR;
    TArray<wchar_t> code;
    AccountCliTemplateEncodeSkill(data, &code);
    // Agent 0 means the code is given directly and not taken from a character; the last field is
    // the name that the title shows.
    TemplatesCodeOpen open = {0, ACCOUNT_TEMPLATE_TYPE_SKILL, code.Ptr(), L"Mine"};
    m_dialog = FrameCreate(0, 0, 0, TemplatesCodeProc, &open, nullptr);
    const uint32_t summary = FrameGetChild(m_dialog, TEMPLATES_CODE_CHILD_SUMMARY);
    ASSERT_NE(summary, 0u);
    EXPECT_NE(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILLS), 0u);
    EXPECT_EQ(Coded(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_TITLE), false),
              TextEncodeArgs(8, TEXT_PARAM_STR1, L"Mine", TEXT_PARAM_END));
    CtlEditSetText(FrameGetChild(m_dialog, TEMPLATES_CODE_CHILD_CODE), L"!!not a code!!");
    // The test sends the change notice itself after setting the text, so that the dialog decodes
    // the new contents.
    FrameNotify(FrameGetChild(m_dialog, TEMPLATES_CODE_CHILD_CODE), CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    // The summary frame remains; it is its skill preview that goes when the text no longer
    // decodes.
    EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILLS), 0u);
}

// Opened for a character, the preview is titled with the character's name and shows its build.
TEST_F(TemplatesSummaryTest, TheCodeDialogForACharacterTitlesThePreview) {
    // With an agent and neither code nor name, the dialog has to take both the build and the title
    // from the character.
    TemplatesCodeOpen open = {SUMMARY_AGENT, ACCOUNT_TEMPLATE_TYPE_SKILL, nullptr, nullptr};
    m_dialog = FrameCreate(0, 0, 0, TemplatesCodeProc, &open, nullptr);
    const uint32_t summary = FrameGetChild(m_dialog, TEMPLATES_CODE_CHILD_SUMMARY);
    EXPECT_NE(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILLS), 0u);
    const wchar_t* name = CharCliAgentGetName(SUMMARY_AGENT);
    ASSERT_NE(name, nullptr);
    // The title uses text 58904 around the character's name, not text 8, which goes with a
    // template's name.
    EXPECT_EQ(Coded(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_TITLE), false),
              TextEncodeArgs(58904, TEXT_PARAM_STR1, name, TEXT_PARAM_END));
}
