// The item name composer: names and description lines read back as trees of text ids and their
// parameters, and seeded modifier streams that must compose to well-formed coded strings.
#include "client/item/itemname.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "client/item/itemcli.h"
#include "client/item/itemtree_test.h"
#include "engine/const/constchar.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"
#include "engine/text/text.h"

namespace {

std::string Id(uint32_t text) {
    return std::to_string(text);
}

// Reads back as [900] where the base name is a parameter and as bare 900 where it is the whole
// name.
const uint32_t BASE_TEXT = 900;

// Packs the id from bit 20, high from bit 8 and low from bit 0: Word(573, 8, 4) is 0x23D00804. A
// high value above 0x7FF would run into the group-end bit.
uint32_t Word(uint32_t id, uint32_t high, uint32_t low) {
    return id << 20 | high << 8 | low;
}
// An attribute modifier: inscription, prefix or suffix.
enum AttributeKind { SUFFIX, PREFIX, INSCRIPTION };
// The attribute starts at bit 1; bit 0 marks a prefix, bit 17 an inscription, and a suffix has
// neither. AttributeWord(12, PREFIX) is 0x700019.
uint32_t AttributeWord(uint32_t attribute, AttributeKind kind) {
    return 7u << 20 | (kind == INSCRIPTION ? 0x20000 : 0) | attribute << 1 | (kind == PREFIX ? 1 : 0);
}
// Bit 19, just below the id. It repeats GROUP_END_BIT, which is local to itemname.cpp, so the two
// must change together.
const uint32_t GROUP_END = 0x80000;

struct Composed {
    std::string quantity;
    std::string single;
    std::string full;
};

// One composer serves a whole test, so a second Compose in the same test also shows that nothing
// of the first is left over.
class ItemNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        // The wstring owns its copy, so the base name outlasts the TextFlushTempBuffers at the end
        // of each Compose.
        m_baseName = TextEncode(BASE_TEXT);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    Composed Compose(std::vector<uint32_t> modifiers, uint32_t type = 2, uint32_t quantity = 1,
                     uint32_t displayFlags = 0, uint32_t itemFlags = 0, uint32_t rangeLevel = 0, uint32_t value = 0,
                     uint32_t goldNote = 0) {
        ItemNameInput input = {
            m_baseName.c_str(),         quantity,        type, rangeLevel, displayFlags, itemFlags, value, goldNote,
            uint32_t(modifiers.size()), modifiers.data()};
        const wchar_t* quantityForm = nullptr;
        const wchar_t* singleForm = nullptr;
        const wchar_t* fullText = nullptr;
        m_composer.Compose(input, &quantityForm, &singleForm, &fullText);
        // The trees are copied out before the flush, and before another Compose reuses the
        // composer's buffers.
        Composed out = {Tree(quantityForm), Tree(singleForm), Tree(fullText)};
        TextFlushTempBuffers();
        return out;
    }

    CItemName m_composer;
    std::wstring m_baseName;

private:
    PropContext* m_context = nullptr;
};

std::string Attr(uint32_t attribute) {
    return Id(ConstItemGetAttribute(attribute));
}

}  // namespace

// Quantity 3 picks the texts with n1, while the form for one picks 2353 for the same affixes.
// These attributes add no line, hence the null full text.
TEST_F(ItemNameTest, PrefixAndSuffixAttributesNameTheItemWithItsQuantity) {
    const uint32_t suffix = 6, prefix = 12;
    Composed plain = Compose({AttributeWord(suffix, SUFFIX), AttributeWord(prefix, PREFIX)}, 2, 3);
    EXPECT_EQ(plain.quantity, "2359{n1=3 c10=[900] c11=[" + Attr(suffix) + "] c12=[" + Attr(prefix) + "]}");
    EXPECT_EQ(plain.single, "2353{c10=[900] c11=[" + Attr(suffix) + "] c12=[" + Attr(prefix) + "]}");
    EXPECT_EQ(plain.full, "null");
    // A colour word first names the colour as the prefix and picks the other texts.
    Composed coloured = Compose({Word(589, 2, 0), AttributeWord(suffix, SUFFIX), AttributeWord(prefix, PREFIX)}, 2, 3);
    const std::string colour = Id(ConstItemGetColorValue(2));
    // The colour word fills the prefix first, so the prefix attribute after it adds nothing and
    // c12 holds only the colour.
    EXPECT_EQ(coloured.quantity, "2360{n1=3 c10=[900] c11=[" + Attr(suffix) + "] c12=[8{c10=[" + colour + "]}]}");
    EXPECT_EQ(coloured.single, "2354{c10=[900] c11=[" + Attr(suffix) + "] c12=[8{c10=[" + colour + "]}]}");
    // One of a kind, or with the quantity texts always, or neither affix.
    EXPECT_EQ(Compose({AttributeWord(suffix, SUFFIX)}, 2, 2).quantity,
              "2358{n1=2 c10=[900] c11=[" + Attr(suffix) + "]}");
    EXPECT_EQ(Compose({AttributeWord(prefix, PREFIX)}, 2, 1, ITEM_NAME_ALWAYS_QUANTITY).single,
              "2361{n1=1 c10=[900] c11=[" + Attr(prefix) + "]}");
    EXPECT_EQ(Compose({}, 2, 5).quantity, "2357{n1=5 c10=[900]}");
    EXPECT_EQ(Compose({}, 2, 5).single, "900");
}

// Attribute 18 finds the suffix taken, 24 finds the prefix taken although it stands in the next
// group, and the inscription of attribute 0 comes after that of 30.
TEST_F(ItemNameTest, OnlyTheFirstInscriptionPrefixAndSuffixCount) {
    Composed c = Compose({AttributeWord(6, SUFFIX), AttributeWord(12, PREFIX), AttributeWord(18, SUFFIX) | GROUP_END,
                          AttributeWord(24, PREFIX), AttributeWord(30, INSCRIPTION), AttributeWord(0, INSCRIPTION)});
    EXPECT_EQ(c.single, "2353{c10=[900] c11=[" + Attr(6) + "] c12=[" + Attr(12) + "]}");
    EXPECT_EQ(c.full, "56261{c10=[" + Attr(30) + "]}");
    // An inscribed item of type 8 is named by its inscription.
    EXPECT_EQ(Compose({AttributeWord(30, INSCRIPTION)}, 8, 2).quantity, "56261{c10=[" + Attr(30) + "]}");
}

TEST_F(ItemNameTest, AttributeWordsLeaveTheirCarryForTheWordAfterThem) {
    // A prefix attribute without a text of its own lets modifier 577 name its attribute as the
    // prefix; after any other word the carry is gone.
    const uint32_t attrib = 2;
    const uint32_t untitled = 1;
    const std::string name = Id(ConstAttribGetName(attrib));
    Composed c = Compose({AttributeWord(untitled, PREFIX), Word(577, attrib, 5)});
    EXPECT_EQ(c.single, "2355{c10=[900] c11=[" + name + "]}");
    EXPECT_EQ(c.full, "2436{c10=[" + name + "] n1=1} ~ 2472{c10=[2497{n1=5}]}");
    // Here the 580 word in between drops the carry; in the last case the attribute comes too late
    // to leave one. Both names stay bare.
    EXPECT_EQ(Compose({AttributeWord(untitled, PREFIX), Word(580, 1, 0), Word(577, attrib, 5)}).single, "900");
    EXPECT_EQ(Compose({Word(577, attrib, 5), AttributeWord(untitled, PREFIX)}).single, "900");
}

// The skipped prefix word takes Word(580, 7, 0) with it, but Word(580, 8, 0) is shown. The suffix
// word ends its own group, so the skip does not reach Word(580, 9, 0) in the next one. Text 2
// between the lines is the line break.
TEST_F(ItemNameTest, SkippedAttributesTakeTheWordAfterThemAlong) {
    Composed c = Compose({AttributeWord(6, PREFIX), Word(580, 7, 0), Word(580, 8, 0) | GROUP_END,
                          AttributeWord(12, SUFFIX) | GROUP_END, Word(580, 9, 0)},
                         2, 1, ITEM_NAME_SKIP_ATTRIBUTES);
    EXPECT_EQ(c.single, "900");
    EXPECT_EQ(c.full, "2464{n1=8} ~ 2 ~ 2464{n1=9}");
}

// The bounds are 4 and 8: level 10 of 20 gives 6, level 20 gives 8, and level 0 shows both bounds
// through text 2440.
TEST_F(ItemNameTest, RangeLevelsPickAValueBetweenTheBounds) {
    EXPECT_EQ(Compose({Word(573, 8, 4)}, 2, 1, 0, 0, 10).full, "2438{c10=[2372] n1=6} ~ 2472{c10=[51163]}");
    EXPECT_EQ(Compose({Word(573, 8, 4)}, 2, 1, 0, 0, 0).full, "2440{c10=[2372] n1=4 n2=8} ~ 2472{c10=[51163]}");
    EXPECT_EQ(Compose({Word(573, 8, 4)}, 2, 1, 0, 0, 20).full, "2438{c10=[2372] n1=8} ~ 2472{c10=[51163]}");
}

TEST_F(ItemNameTest, OfRepeatedWordsOnlyTheLastIsShown) {
    for (uint32_t id : {556u, 572u, 584u}) {
        Composed c = Compose({Word(id, 3, 1) | GROUP_END, Word(id, 5, 2)});
        Composed last = Compose({Word(id, 5, 2)});
        EXPECT_EQ(c.full, last.full) << id;
        // Without this check two empty descriptions would pass as equal.
        EXPECT_NE(c.full, "null") << id;
    }
}

TEST_F(ItemNameTest, TheRequirementOfGroupFortyFiveNamesEachOfItsAttributes) {
    const uint32_t requirement = Word(633, 45, 9);
    // High 45 becomes the restriction and low 9 the rank, which each of the five expected lines
    // repeats as n1=9 in its tail.
    Composed c = Compose({requirement | GROUP_END, Word(636, 3, 0)});
    std::string expected;
    for (uint32_t text : {2104, 2078, 2092, 2098, 2146}) {
        expected += expected.empty() ? "" : " ~ 2 ~ ";
        expected += "2436{c10=[2071] n1=3} ~ 2472{c10=[2473{c10=[" + Id(text) + "] n1=9}]}";
    }
    EXPECT_EQ(c.full, expected);
    // Another attribute: one line with the requirement.
    const std::string name = Id(ConstAttribGetName(5));
    // As a signed ten-bit number 0x3FD is 1021 - 1024 = -3, in keeping with the expected n1=3
    // under text 2430 instead of 2436.
    EXPECT_EQ(Compose({Word(633, 5, 9) | GROUP_END, Word(636, 0x3FD, 0)}).full,
              "2430{c10=[2071] n1=3} ~ 2472{c10=[2473{c10=[" + name + "] n1=9}]}");
    // Without a requirement the word has nothing to name.
    EXPECT_EQ(Compose({Word(636, 3, 0)}).full, "null");
}

TEST_F(ItemNameTest, ASkillWordWaitsForItsRankWord) {
    const uint32_t skillId = 10;
    const ConstSkill* skill = ConstSkillGet(skillId);
    // Word 600 names the skill but adds no line where it stands; the line comes at word 601, after
    // the 580 line, although 601 is in a later group.
    Composed c = Compose({Word(600, 0, skillId), Word(580, 1, 0) | GROUP_END, Word(601, 0, 1)});
    // The first argument comes to (30 - 14) / 2 = 8. The parameters are read from the skill's
    // record, so the expected number follows the constants.
    const int32_t number =
        ConstSkillCalcValue((15 * 2 - 14) / 2, int32_t(skill->param[0][0]), int32_t(skill->param[0][1]));
    std::string tail;
    // 0x10000 is tested first, so a skill with both bits set is expected to show tail 2481 alone.
    if (skill->flags & 0x10000)
        tail = " ~ 2472{c10=[8{c10=[2481]}]}";
    else if (skill->flags & 0x20000)
        tail = " ~ 2472{c10=[8{c10=[2482]}]}";
    EXPECT_EQ(c.full,
              "2464{n1=1} ~ 2 ~ 8{c10=[" + Id(skill->description) + "{n1=" + std::to_string(number) + "}]}" + tail);
}

// Text 2461 comes from LeadingLines in block 0 and 2462 from ClosingLines in block 2, with the
// modifier skipped. For type 2 the same display flags add no line, and the modifier shows.
TEST_F(ItemNameTest, TypeSeventeenKeepsItsLeadingAndClosingLinesOnly) {
    Composed c = Compose({Word(580, 7, 0)}, 17, 1, ITEM_NAME_KIND_LINE | ITEM_NAME_TYPE_LINE);
    EXPECT_EQ(c.full, "2461 ~ 2 ~ 2462");
    EXPECT_EQ(Compose({Word(580, 7, 0)}, 2, 1, ITEM_NAME_KIND_LINE | ITEM_NAME_TYPE_LINE).full, "2464{n1=7}");
}

TEST_F(ItemNameTest, OwnColourLinesAndColouredNamesReadTheItemFlags) {
    const uint32_t flags = 0x20000 | 0x400000;
    Composed c = Compose({Word(555, 0, 4)}, 2, 1, ITEM_NAME_COLORED, flags);
    EXPECT_EQ(c.full, "2370{c10=[2466{n1=4}]}");
    EXPECT_EQ(c.single, "2368{c10=[900]}");
    // Without coloured output the line is bare; the own colour still marks the name, whose
    // wrapper only coloured output shows.
    EXPECT_EQ(Compose({Word(555, 0, 4)}, 2, 1, 0, 0).full, "2466{n1=4}");
    EXPECT_EQ(Compose({Word(555, 0, 4)}, 2, 1, ITEM_NAME_COLORED, 0).single, "2367{c10=[900]}");
    EXPECT_EQ(Compose({Word(580, 1, 0)}, 2, 1, ITEM_NAME_COLORED, 0).single, "2365{c10=[900]}");
}

TEST_F(ItemNameTest, AGoldNoteAddsItsLineAndMarksBothNames) {
    Composed c = Compose({}, 2, 2, ITEM_NAME_GOLD_NOTE, 0, 0, 0, 1500);
    EXPECT_EQ(c.full, "2442{c10=[71728] c11=[2500{n1=1 n2=500}]}");
    EXPECT_EQ(c.quantity, "2357{n1=2 c10=[900]} ~ 71729");
    EXPECT_EQ(c.single, "900 ~ 71729");
    EXPECT_EQ(Compose({}, 2, 2, ITEM_NAME_COLORED | ITEM_NAME_GOLD_NOTE, 0, 0, 0, 1500).full,
              "71727{c10=[2442{c10=[71728] c11=[2500{n1=1 n2=500}]}]}");
}

TEST_F(ItemNameTest, TypeTwentyCountsItsValue) {
    EXPECT_EQ(Compose({}, 20, 1, 0, 0, 0, 250).quantity, "2357{n1=250 c10=[900]}");
}

TEST_F(ItemNameTest, BlocksAreJoinedInOrderWithLineBreaks) {
    // Modifier 611 writes block 2, 580 block 0 and 555 block 1; each block keeps its own lines.
    Composed c = Compose(
        {Word(611, 1, 0) | GROUP_END, Word(555, 0, 4) | GROUP_END, Word(580, 1, 0) | GROUP_END, Word(580, 2, 0)});
    EXPECT_EQ(c.full, "2464{n1=1} ~ 2 ~ 2464{n1=2} ~ 2 ~ 2466{n1=4} ~ 2 ~ 2444");
}

// Each word is composed by itself, so a failure names the word at fault. A "null" full text rules
// out a line, and a bare "900" rules out an affix.
TEST_F(ItemNameTest, WordsPastTheirTablesAddNothing) {
    const std::vector<uint32_t> words = {Word(1, 60, 1),   Word(14, 51, 1),        Word(8, 12, 0),   Word(589, 14, 0),
                                         Word(603, 46, 0), Word(609, 5, 0),        Word(615, 0, 8),  Word(632, 0, 355),
                                         Word(578, 60, 0), Word(582, 0x3FF, 0xFF), Word(629, 0, 14), Word(631, 10, 1),
                                         Word(645, 10, 0), Word(635, 1, 0),        Word(641, 1, 0),  Word(637, 1, 0)};
    for (uint32_t word : words) {
        Composed c = Compose({word}, 5);
        EXPECT_EQ(c.full, "null") << std::hex << word;
        EXPECT_EQ(c.single, "900") << std::hex << word;
    }
}

// Seeded modifier lists of every id the composer knows and a few it does not, with values of
// every size, flags and display flags at random: each composition is well-formed coded text.
TEST_F(ItemNameTest, SeededModifierListsComposeToCodedText) {
    // The fixed seed lets a failing round come up again on the next run.
    std::mt19937 random(49);
    // 595 and 633 are also in the range added below, so they are drawn twice as often as the
    // others.
    std::vector<uint32_t> ids = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 595, 633};
    for (uint32_t id = 513; id <= 650; ++id)
        ids.push_back(id);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint32_t> words(random() % 12);
        for (uint32_t& word : words) {
            // Bit 19 is among the random low twenty, so about half the words end a group.
            word = ids[random() % ids.size()] << 20 | (random() & 0xFFFFF);
            // The ids reach 650 and fit bits 20 to 29; this sometimes sets the two bits above them
            // as well.
            if (random() % 8 == 0)
                word |= random() & 0xC0000000;
        }
        // Quantity may be 0 and types run to 49, past those the composer has cases for, while the
        // range level keeps to its limits of 0 to 20.
        ItemNameInput input = {m_baseName.c_str(),      uint32_t(random() % 300),
                               uint32_t(random() % 50), uint32_t(random() % 21),
                               uint32_t(random()),      uint32_t(random()),
                               uint32_t(random()),      uint32_t(random() % 4 ? 0 : random()),
                               uint32_t(words.size()),  words.data()};
        const wchar_t* forms[3] = {};
        m_composer.Compose(input, &forms[0], &forms[1], &forms[2]);
        for (const wchar_t* form : forms)
            ASSERT_TRUE(!form || TextValidateCoded(form)) << round;
        // Only the full text may be null; both names must come out whatever the input.
        ASSERT_TRUE(forms[0] && forms[1]) << round;
        TextFlushTempBuffers();
    }
}

TEST_F(ItemNameTest, PvpItemsAndUnlocksAreNamedFromTheirConstantRecords) {
    const wchar_t* name = nullptr;
    const wchar_t* full = nullptr;
    const uint32_t words[] = {Word(580, 7, 0)};
    ItemCliGetPvpUnlockName(2, 0, 1, words, &name, &full);
    EXPECT_EQ(Tree(name), std::to_string(ConstItemPvpGetUnlock(2)->data[1]));
    EXPECT_EQ(Tree(full), "2464{n1=7}");
    // An empty list given as a null pointer must still compose, without a line.
    ItemCliGetPvpUnlockName(2, 0, 0, nullptr, &name, &full);
    EXPECT_EQ(Tree(full), "null");
    ItemCliGetPvpItemName(1, 0, &name, nullptr);
    // Searches for the record's text id inside the tree rather than comparing the whole, as other
    // texts may surround it.
    EXPECT_NE(Tree(name).find(std::to_string(ConstItemPvpGetItem(1)->data[1])), std::string::npos) << Tree(name);
}
