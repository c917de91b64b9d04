// The template rules over the character, item and mission clients as the game server fills them:
// who may take a skill or equipment template where, what applying sends, an agent's build read
// back as a template, the entries the codec refuses, and the refusal texts.
#include "ui/game/templates/templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclimsg.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/gmitem_test.h"

namespace {

// Checks the template rules against a small world made by feeding messages to the client modules:
// a warrior controlled by the local player and a ranger hero, each with an inventory. The apply
// functions send through a table of recorders, which turn each request into a line in s_rulesSent,
// so a test compares lines of text. The fixture installs the recorders and a writable copy of the
// skill table and takes both away again. Both are global state, and a test that needs the world
// calls Build or Rebuild before anything else.
const uint32_t RULES_PLAYER = 21;
const uint32_t RULES_AGENT = 5;
const uint32_t RULES_HERO = 50;
const uint32_t RULES_PLAYER_INVENTORY = 7;
const uint32_t RULES_HERO_INVENTORY = 9;
const uint32_t RULES_WORN = 20;
// Build adds this bit to the class flags of the player's message, which makes the character one of
// player-versus-player play.
const uint32_t PLAYER_CLASS_PVP = 0x800;
// Build leaves this slot of the player's character free and puts RULES_WORN into the next one, so
// the pair covers a free slot and one that must be left alone.
const uint32_t ARMOR_SLOT = 2;
const uint32_t ARMOR_SLOT_WORN = 3;
const uint32_t WEAPON_SLOT = 0;
const uint32_t WARRIOR = 1, RANGER = 2, MONK = 3;

// Global because the request table holds plain functions, which have no object to write to. SetUp
// clears it.
std::vector<std::string> s_rulesSent;

void HeardSecondary(uint32_t agent, uint32_t profession) {
    s_rulesSent.push_back("secondary " + std::to_string(agent) + " " + std::to_string(profession));
}
// Writes one id=level pair for each attribute, as in "attributes 50 23=12 25=9"; a count of 0
// leaves only "attributes 50".
void HeardAttributes(uint32_t agent, uint32_t count, const uint32_t* ids, const uint32_t* levels) {
    std::string line = "attributes " + std::to_string(agent);
    for (uint32_t i = 0; i < count; ++i)
        line += " " + std::to_string(ids[i]) + "=" + std::to_string(levels[i]);
    s_rulesSent.push_back(line);
}
uint32_t HeardSkills(uint32_t agent, uint32_t count, const uint32_t* skills) {
    std::string line = "skills " + std::to_string(agent);
    for (uint32_t i = 0; i < count; ++i)
        line += " " + std::to_string(skills[i]);
    s_rulesSent.push_back(line);
    // The table's type asks for a result, which TemplatesSkillsApply does not look at.
    return 1;
}
// The line gives the number of upgrades but not their ids. Its last number is the value the rules
// pass for no bag slot, 255.
void HeardEquip(uint32_t inventory, uint32_t pvpItem, uint32_t unlockCount, const uint32_t*, uint32_t color,
                uint32_t slot, uint32_t value) {
    s_rulesSent.push_back("equip " + std::to_string(inventory) + " item " + std::to_string(pvpItem) + " unlocks " +
                          std::to_string(unlockCount) + " color " + std::to_string(color) + " slot " +
                          std::to_string(slot) + " " + std::to_string(value));
}
// The order must be that of the struct's fields: secondary, attributes, skills, equipment.
const TemplatesRequests RULES_RECORDER = {HeardSecondary, HeardAttributes, HeardSkills, HeardEquip};

// The first PvP item of the generated tables that belongs to `profession`.
uint32_t PvpItemOf(uint32_t profession) {
    // Starts at 1 because 0 is the answer for nothing found, and in a template entry it means no
    // item. Word 4 is the one the rules read the item's profession from.
    for (uint32_t index = 1; index < ITEM_PVP_ITEM_COUNT; ++index) {
        const ConstItemPvp* record = ConstItemPvpGetItem(index);
        if (record->data[0] && record->data[4] == profession)
            return index;
    }
    return 0;
}
// An unlock belonging to a profession other than `profession` and than any.
uint32_t PvpUnlockNotOf(uint32_t profession) {
    // Index 0 again stands for nothing found. Upgrades for any profession are left out because the
    // rules never refuse them.
    for (uint32_t index = 1; index < ITEM_PVP_UNLOCK_COUNT; ++index) {
        const uint32_t owner = ConstItemPvpGetUnlock(index)->data[6];
        if (owner != profession && owner != TEMPLATES_PROFESSION_ANY)
            return index;
    }
    return 0;
}

// A template with a single entry. An unlock of 0 means no upgrade, so OneEntry(2, 0, 7) has one
// upgrade with id 7, and OneEntry(2, 1) has item 1 and none.
AccountTemplateDataEquip OneEntry(uint32_t slot, uint32_t pvpItem, uint32_t unlock = 0) {
    AccountTemplateDataEquip data = {};
    data.count = 1;
    data.items[0].equipSlot = slot;
    data.items[0].pvpItemIndex = pvpItem;
    data.items[0].unlockCount = unlock ? 1 : 0;
    data.items[0].unlockId[0] = unlock;
    return data;
}

// Everything but the professions is zero: no attributes and eight empty skill slots.
AccountTemplateDataSkill SkillTemplate(uint32_t primary, uint32_t secondary) {
    AccountTemplateDataSkill data = {};
    data.profPrimary = primary;
    data.profSecondary = secondary;
    return data;
}

// Each test starts with an empty record and the skill table as generated, whatever an earlier test
// wrote into its own copy.
class TemplatesRulesTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        s_rulesSent.clear();
        TemplatesTestSetRequests(&RULES_RECORDER);
        const ConstSkill* generated = ConstSkillGet(0);
        // Copied so that a test can change single skills without touching the generated table.
        m_skills.assign(generated, generated + CONST_SKILLS);
        ConstSkillTestSetSkills(m_skills.data());
    }
    void TearDown() override {
        // The skill table must let go of m_skills before the vector dies with the fixture. The
        // base is torn down last, the reverse of SetUp.
        ConstSkillTestSetSkills(nullptr);
        TemplatesTestSetRequests(nullptr);
        GmItemWindowTest::TearDown();
    }

    // The local player controlling RULES_AGENT, a warrior, with an active ranger hero, in a map of
    // `mapKind`; `classFlags` are the player's.
    static void Build(uint32_t classFlags = 0, uint32_t mapKind = MISSION_MAP_OUTPOST, uint32_t observer = 0) {
        const MsgTables* chars = CharMsgGetTables();
        // The name is packed two 16-bit characters to a word: K in the low half and e in the high
        // half make 0x0065004B.
        GmItemTestReceive(chars, {88, RULES_PLAYER, RULES_AGENT, 0, 6, 0x40 | classFlags, 0, 'K' | ('e' << 16), 0});
        MissionCliSetMapInfo(RULES_PLAYER, 300, mapKind, 1, 0, observer);
        GmItemTestReceive(chars, {114, 4, 3, 1, 2, 10, 20, 0, 0});
        GmItemTestReceive(chars, {113, 4, RULES_HERO, RULES_HERO_INVENTORY, 0});
        // Neither agent gets a secondary profession, so a test that names one starts from a locked
        // state.
        CharCliProfessionSet(RULES_AGENT, WARRIOR, 0);
        CharCliProfessionSet(RULES_HERO, RANGER, 0);
        const MsgTables* items = ItemMsgGetTables();
        GmItemTestReceive(items, {323, RULES_PLAYER_INVENTORY, 0});
        GmItemTestReceive(items, {323, RULES_HERO_INVENTORY, 1});
        // The character wears an item of no player-versus-player kind in ARMOR_SLOT_WORN.
        GmItemTestAdd(RULES_WORN, 2, 1);
        // Both messages carry 102, and the second puts the item added above into the slot.
        GmItemTestReceive(items, {318, RULES_PLAYER_INVENTORY, 2, 0, 102, 9, 0});
        GmItemTestReceive(items, {317, RULES_PLAYER_INVENTORY, RULES_WORN, 102, ARMOR_SLOT_WORN});
    }

    // A world of its own for each case of a table.
    void Rebuild(uint32_t classFlags, uint32_t mapKind, uint32_t observer = 0) {
        // Keeps the calls paired: the framework has run SetUp once and will run TearDown once more
        // after the last case. The record of requests is emptied on the way.
        TearDown();
        SetUp();
        Build(classFlags, mapKind, observer);
    }

    // The global skill table points into this buffer, so the vector must not grow or be reassigned
    // between SetUp and TearDown.
    std::vector<ConstSkill> m_skills;
};

}  // namespace

// --- Skills ---

TEST_F(TemplatesRulesTest, ASkillTemplateOfAnotherPrimaryIsRefusedAndTheTextNamesBoth) {
    // The agent is a warrior, so the first template fits and the second, for a monk, differs in
    // the primary profession alone.
    Build();
    uint32_t flags = 0;
    EXPECT_TRUE(TemplatesSkillsCanApply(RULES_AGENT, SkillTemplate(WARRIOR, 0), &flags));
    EXPECT_EQ(flags, 0u);
    EXPECT_FALSE(TemplatesSkillsCanApply(RULES_AGENT, SkillTemplate(MONK, 0), &flags));
    EXPECT_EQ(flags, TEMPLATES_REFUSED_PROFESSION);

    TArray<wchar_t> text;
    TemplatesGetApplyErrorText(RULES_AGENT, flags, MONK, 0, &text);
    TArray<wchar_t> expected;
    TArray<wchar_t> monk, warrior;
    TextEncodeTo(&monk, ConstCharGetProfessionName(MONK));
    TextEncodeTo(&warrior, ConstCharGetProfessionName(WARRIOR));
    // The expected text takes the template's profession first, the agent's own second and the
    // agent's name third.
    TextEncodeArgsTo(&expected, 47356, TEXT_PARAM_SEG1, monk.Ptr(), TEXT_PARAM_SEG2, warrior.Ptr(), TEXT_PARAM_SEG3,
                     CharCliAgentGetName(RULES_AGENT), TEXT_PARAM_END);
    // Fatal on purpose, so that an empty text stops the test before its pointer is read as a
    // string.
    ASSERT_GT(text.Count(), 0u);
    EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(expected.Ptr()));
}

// Observers and players outside an outpost are refused; an observer with that flag alone.
TEST_F(TemplatesRulesTest, SkillTemplatesGoOnOnlyInAnOutpostAndNeverForAnObserver) {
    struct {
        uint32_t mapKind;
        uint32_t observer;
        uint32_t primary;
        uint32_t flags;
    } cases[] = {
        {MISSION_MAP_OUTPOST, 0, WARRIOR, 0},
        {MISSION_MAP_GAME, 0, WARRIOR, TEMPLATES_REFUSED_NOT_HERE},
        {MISSION_MAP_GAME, 0, MONK, TEMPLATES_REFUSED_NOT_HERE | TEMPLATES_REFUSED_PROFESSION},
        {MISSION_MAP_OUTPOST, 1, MONK, TEMPLATES_REFUSED_NOT_HERE},
    };
    // In the last case the monk template does not fit the warrior, yet only the place is flagged,
    // because an observer is refused before professions are compared.
    for (const auto& c : cases) {
        Rebuild(0, c.mapKind, c.observer);
        // Preset to a value no case expects, which shows that the function writes the flags even
        // when they are 0.
        uint32_t flags = 0xFFFF;
        EXPECT_EQ(TemplatesSkillsCanApply(RULES_AGENT, SkillTemplate(c.primary, 0), &flags), c.flags == 0);
        EXPECT_EQ(flags, c.flags) << c.mapKind << " " << c.observer << " " << c.primary;
        TArray<wchar_t> text;
        // Only the flag for the place is passed on, and a refusal for that reason alone has no
        // text.
        TemplatesGetApplyErrorText(RULES_AGENT, flags & TEMPLATES_REFUSED_NOT_HERE, c.primary, 0, &text);
        EXPECT_EQ(text.Count(), 0u);
    }
}

// The player's own character needs the secondary profession unlocked; a hero does not.
TEST_F(TemplatesRulesTest, TheCharactersSecondaryMustBeUnlockedAHerosNot) {
    // The primary matches and the map is an outpost, which leaves the locked secondary as the only
    // possible reason.
    Build();
    uint32_t flags = 0;
    EXPECT_FALSE(TemplatesSkillsCanApply(RULES_AGENT, SkillTemplate(WARRIOR, MONK), &flags));
    EXPECT_EQ(flags, TEMPLATES_REFUSED_SECONDARY_LOCKED);
    TArray<wchar_t> text, monk, expected;
    TemplatesGetApplyErrorText(RULES_AGENT, flags, WARRIOR, MONK, &text);
    TextEncodeTo(&monk, ConstCharGetProfessionName(MONK));
    TextEncodeArgsTo(&expected, 47352, TEXT_PARAM_SEG1, monk.Ptr(), TEXT_PARAM_END);
    EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(expected.Ptr()));

    // Sets bit 3, the value 8, which is the bit SecondaryUnlocked shifts down for a monk.
    CharCliProfessionSetSecondaryBits(RULES_AGENT, 1u << MONK);
    EXPECT_TRUE(TemplatesSkillsCanApply(RULES_AGENT, SkillTemplate(WARRIOR, MONK), nullptr));
    // The hero was given no such bit and is accepted all the same, since it is not the controlled
    // agent.
    EXPECT_TRUE(TemplatesSkillsCanApply(RULES_HERO, SkillTemplate(RANGER, MONK), nullptr));
}

// The lines are compared in the order the requests went out. The template is for a ranger because
// the hero is one, and another primary would hit the assertion in TemplatesSkillsApply.
TEST_F(TemplatesRulesTest, ApplyingASkillTemplateSendsSecondaryAttributesAndBar) {
    Build();
    AccountTemplateDataSkill data = SkillTemplate(RANGER, MONK);
    data.attribCount = 2;
    data.attrib[0] = 23, data.attribValue[0] = 12;
    data.attrib[1] = 25, data.attribValue[1] = 9;
    for (uint32_t slot = 0; slot < ACCOUNT_TEMPLATE_SKILLS; ++slot)
        data.skill[slot] = 100 + slot;
    TemplatesSkillsApply(RULES_HERO, data);
    EXPECT_EQ(s_rulesSent, (std::vector<std::string>{"secondary 50 3", "attributes 50 23=12 25=9",
                                                     "skills 50 100 101 102 103 104 105 106 107"}));
    // Without a secondary the first line is missing, but the attributes and the bar are still
    // sent, with no pairs and eight zeros.
    s_rulesSent.clear();
    TemplatesSkillsApply(RULES_HERO, SkillTemplate(RANGER, 0));
    EXPECT_EQ(s_rulesSent, (std::vector<std::string>{"attributes 50", "skills 50 0 0 0 0 0 0 0 0"}));
}

// --- An agent's build ---

// Skill 3068 reads as 411, a skill standing in for a linked one as that one; an agent with more
// attributes than a template carries keeps the first eleven it has ranks in.
TEST_F(TemplatesRulesTest, AnAgentsBuildReadsAsATemplateTheCodecTakes) {
    Build();
    const uint32_t STAND_IN = 1200, LINKED = 1201;
    // The link and the flag together make the first skill stand in for the second, so the template
    // should name 1201 where the bar holds 1200.
    m_skills[STAND_IN].related = LINKED;
    m_skills[STAND_IN].flags |= 0x400000;
    // Sets one profession for all the skills used, so the professions of the generated table have
    // no part in the result.
    for (uint32_t skill : {STAND_IN, LINKED, 3068u, 411u, 300u})
        m_skills[skill].profession = 0;
    const uint32_t bar[8] = {3068, STAND_IN, 300, 0, 0, 0, 0, 0};
    const uint32_t copies[8] = {};
    CharCliSkillbarServerSet(RULES_HERO, 8, bar, copies, 1);
    std::vector<uint32_t> ids, bases, values;
    for (uint32_t attribute = 0; attribute < CHAR_ATTRIBS; ++attribute) {
        ids.push_back(attribute);
        // Attributes 0 and 1 get rank 0 and the others 1 + attribute % 12, so attribute 2 has rank
        // 3 and attribute 12 has rank 1. The first eleven with ranks are therefore 2 to 12.
        bases.push_back(attribute < 2 ? 0 : 1 + attribute % 12);
        values.push_back(bases.back());
    }
    CharCliAttribCreate(RULES_HERO, 0, 0);
    CharCliAttribSetEntries(RULES_HERO, CHAR_ATTRIBS, ids.data(), bases.data(), values.data());

    AccountTemplateDataSkill data;
    TemplatesSkillsFromAgent(RULES_HERO, &data);
    EXPECT_EQ(data.profPrimary, RANGER);
    // One below the constant is also the most that TemplatesSkillsApply takes.
    EXPECT_EQ(data.attribCount, ACCOUNT_TEMPLATE_ATTRIBS - 1);
    EXPECT_EQ(data.attrib[0], 2u) << "rank 0 is passed over";
    EXPECT_EQ(data.attribValue[0], 3u);
    EXPECT_EQ(data.attrib[10], 12u);
    EXPECT_EQ(data.skill[0], 411u);
    EXPECT_EQ(data.skill[1], LINKED);
    EXPECT_EQ(data.skill[2], 300u);
    EXPECT_EQ(data.skill[3], 0u);
    TArray<wchar_t> code;
    // Encoding the result shows that the codec accepts the template; a count of 1 would be no more
    // than a terminator.
    AccountCliTemplateEncodeSkill(data, &code);
    EXPECT_GT(code.Count(), 1u);
}

// --- Equipment ---

// A hero takes equipment in an outpost; the player's own character only when it is made for
// player-versus-player play; nobody outside an outpost.
TEST_F(TemplatesRulesTest, EquipmentGoesOnHeroesAndPlayerVersusPlayerCharacters) {
    // The second case is refused with no flag at all, so the answer and the flags are given
    // separately.
    struct {
        uint32_t classFlags;
        uint32_t mapKind;
        uint32_t agent;
        bool allowed;
        uint32_t flags;
    } cases[] = {
        {0, MISSION_MAP_OUTPOST, RULES_HERO, true, 0},
        {0, MISSION_MAP_OUTPOST, RULES_AGENT, false, 0},
        {PLAYER_CLASS_PVP, MISSION_MAP_OUTPOST, RULES_AGENT, true, 0},
        {PLAYER_CLASS_PVP, MISSION_MAP_GAME, RULES_AGENT, false, TEMPLATES_REFUSED_NOT_HERE},
    };
    for (const auto& c : cases) {
        Rebuild(c.classFlags, c.mapKind);
        uint32_t flags = 0xFFFF, profession = 0;
        // The entry is for a weapon slot and names no item, so no profession can enter into the
        // result.
        EXPECT_EQ(TemplatesEquipmentCanApply(c.agent, OneEntry(WEAPON_SLOT, 0), &flags, &profession), c.allowed)
            << c.classFlags << " " << c.mapKind << " " << c.agent;
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(profession, TEMPLATES_PROFESSION_ANY);
    }
}

// Armour of another profession, by its item or by its upgrades, is refused and reported.
TEST_F(TemplatesRulesTest, ArmourOfAnotherProfessionIsRefusedAndNamed) {
    // The character must be one of player-versus-player play, or it is refused before the armour
    // is looked at.
    Build(PLAYER_CLASS_PVP);
    const uint32_t monkItem = PvpItemOf(MONK), warriorItem = PvpItemOf(WARRIOR), unlock = PvpUnlockNotOf(WARRIOR);
    // A 0 here means that the tables hold no fitting record, and the checks below would then run
    // on entries without an item or upgrade.
    ASSERT_TRUE(monkItem && warriorItem && unlock);
    uint32_t flags = 0, profession = 0;
    EXPECT_FALSE(TemplatesEquipmentCanApply(RULES_AGENT, OneEntry(ARMOR_SLOT, monkItem), &flags, &profession));
    EXPECT_EQ(flags, TEMPLATES_REFUSED_PROFESSION);
    EXPECT_EQ(profession, MONK);
    // With item 0 the rules turn to the upgrades, so the profession reported is that of the
    // upgrade's record.
    EXPECT_FALSE(TemplatesEquipmentCanApply(RULES_AGENT, OneEntry(ARMOR_SLOT, 0, unlock), &flags, &profession));
    EXPECT_EQ(flags, TEMPLATES_REFUSED_PROFESSION);
    EXPECT_EQ(profession, ConstItemPvpGetUnlock(unlock)->data[6]);
    EXPECT_TRUE(TemplatesEquipmentCanApply(RULES_AGENT, OneEntry(ARMOR_SLOT, warriorItem), &flags, &profession));
    EXPECT_EQ(profession, WARRIOR);
    // A weapon's profession is no armour's.
    EXPECT_TRUE(TemplatesEquipmentCanApply(RULES_AGENT, OneEntry(WEAPON_SLOT, monkItem), &flags, &profession));
    EXPECT_EQ(profession, TEMPLATES_PROFESSION_ANY);
}

// Entries naming items, upgrades or slots the tables do not hold are passed over, not looked up.
TEST_F(TemplatesRulesTest, EntriesTheCodecRefusesArePassedOver) {
    Build(PLAYER_CLASS_PVP);
    // An item index, an upgrade id and two slots that are not valid. Slot 40 would also shift a
    // 32-bit value too far if the slot were used before the entry is checked.
    const AccountTemplateDataEquip bad[] = {
        OneEntry(ARMOR_SLOT, 500),
        OneEntry(ARMOR_SLOT, 0, 5000),
        OneEntry(40, 1),
        OneEntry(8, 1),
    };
    for (const AccountTemplateDataEquip& data : bad) {
        uint32_t flags = 0xFFFF, profession = 0;
        // An entry that is passed over does not count against the template, so the answer is yes.
        // That also lets TemplatesEquipmentApply get past its own assertion, after which it sends
        // nothing.
        EXPECT_TRUE(TemplatesEquipmentCanApply(RULES_AGENT, data, &flags, &profession));
        EXPECT_EQ(profession, TEMPLATES_PROFESSION_ANY);
        TemplatesEquipmentApply(RULES_AGENT, data);
    }
    EXPECT_TRUE(s_rulesSent.empty());
}

// An equipment description naming PvP item 500 keeps its other entries, and they encode.
TEST_F(TemplatesRulesTest, DroppingInvalidEntriesKeepsTheRestInOrder) {
    AccountTemplateDataEquip data = {};
    // Entries 1 and 3 are the ones refused. Entry 2 carries an upgrade and a colour, so that its
    // move to index 1 can be followed.
    data.count = 4;
    data.items[0] = {ARMOR_SLOT, 1, 0, {}, 0};
    data.items[1] = {ARMOR_SLOT_WORN, 500, 0, {}, 0};
    data.items[2] = {4, 2, 1, {7, 0, 0}, 3};
    data.items[3] = {5, 3, 0, {}, 1};
    // Catches the warnings, one for each entry dropped.
    CTestLogCapture log;
    EXPECT_EQ(TemplatesEquipmentDropInvalid(&data), 2u);
    EXPECT_EQ(log.Lines().size(), 2u);
    ASSERT_EQ(data.count, 2u);
    EXPECT_EQ(data.items[0].pvpItemIndex, 1u);
    EXPECT_EQ(data.items[1].pvpItemIndex, 2u);
    EXPECT_EQ(data.items[1].unlockId[0], 7u);
    // Entry 2 has moved down, and its old place must be cleared.
    EXPECT_EQ(data.items[2].pvpItemIndex, 0u);
    TArray<wchar_t> code;
    uint32_t error = 0;
    // The remaining entries go through the codec and back, which shows that the count and the
    // moved upgrade hold together.
    EXPECT_TRUE(AccountCliTemplateEncodeEquip(data, &code, &error));
    AccountTemplateDataEquip decoded = {};
    ASSERT_TRUE(AccountCliTemplateDecodeEquip(code.Ptr(), &decoded, &error));
    EXPECT_EQ(decoded.count, 2u);
    EXPECT_EQ(decoded.items[1].unlockId[0], 7u);
}

// Applying asks for each entry whose slot is free or holds a player-versus-player item; the
// player's character leaves a slot alone when the entry names upgrades only and nothing is worn.
TEST_F(TemplatesRulesTest, ApplyingEquipmentAsksForFreeSlotsOnly) {
    Build(PLAYER_CLASS_PVP);
    const uint32_t item = PvpItemOf(WARRIOR);
    AccountTemplateDataEquip data = {};
    // For the player's character only entry 0 is sent: entry 1 meets a worn item that is not of
    // the player-versus-player kind, and entry 2 names no item for an empty slot.
    data.count = 3;
    data.items[0] = {ARMOR_SLOT, item, 0, {}, 4};
    data.items[1] = {ARMOR_SLOT_WORN, item, 0, {}, 0};
    data.items[2] = {WEAPON_SLOT, 0, 0, {}, 0};
    TemplatesEquipmentApply(RULES_AGENT, data);
    EXPECT_EQ(s_rulesSent,
              (std::vector<std::string>{"equip 7 item " + std::to_string(item) + " unlocks 0 color 4 slot 2 255"}));
    // A hero takes every entry, one without an item too.
    s_rulesSent.clear();
    // The armour is changed to a ranger's because the hero is one; the warrior's pieces would be
    // refused and hit the assertion.
    data.items[0].pvpItemIndex = data.items[1].pvpItemIndex = PvpItemOf(RANGER);
    TemplatesEquipmentApply(RULES_HERO, data);
    // Fatal on a wrong count, so that index 2 is not read past the end.
    ASSERT_EQ(s_rulesSent.size(), 3u);
    EXPECT_EQ(s_rulesSent[2], "equip 9 item 0 unlocks 0 color 0 slot 0 255");
}

// No world is built, since the text id is asked for by store and type, without an agent.
TEST_F(TemplatesRulesTest, TypeTextsNameSkillsAndEquipment) {
    EXPECT_EQ(TemplatesGetTypeText(ACCOUNT_TEMPLATE_STORE_LOCAL, ACCOUNT_TEMPLATE_TYPE_SKILL), 54246u);
    EXPECT_EQ(TemplatesGetTypeText(ACCOUNT_TEMPLATE_STORE_LOCAL, ACCOUNT_TEMPLATE_TYPE_EQUIP), 54245u);
}
