// Template codes: the known codes, random records against an independent packer in Python,
// decoding with the tables' checks, and every truncation and character change of valid codes.
#include "client/account/accttemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "client/account/accountcli.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"
#include "testkit/linux.h"

namespace {

// Tests the template codec through the AccountCliTemplate functions, with a few direct calls to
// the codec where a code must be altered bit by bit. Small helpers convert between narrow strings
// and wide codes and check the reported error on the way, so the tests can compare plain strings.
// Random records are drawn from the same constant tables the decoder consults, and their codes are
// compared with those of a Python script fed with width and value pairs. Each random test seeds
// its own generator, so its records repeat from run to run.
std::string Narrow(const TArray<wchar_t>& code) {
    std::string out;
    for (wchar_t ch : code) {
        if (ch)
            out += char(ch);
    }
    return out;
}

std::string EncodeSkill(const AccountTemplateDataSkill& data) {
    TArray<wchar_t> code;
    AccountCliTemplateEncodeSkill(data, &code);
    EXPECT_EQ(code.Top(), L'\0');
    return Narrow(code);
}

std::string EncodeEquip(const AccountTemplateDataEquip& data) {
    TArray<wchar_t> code;
    // 7 is no value of AccountTemplateError, so an error that was never written would show up in
    // the comparison below.
    uint32_t error = 7;
    EXPECT_TRUE(AccountCliTemplateEncodeEquip(data, &code, &error));
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NONE);
    return Narrow(code);
}

// Widens character by character, which is enough because the texts used here are all ASCII.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// With no record given the result goes to a scratch one, for tests that ask only whether a code is
// valid. Each call also checks that the error agrees with the answer.
bool DecodesSkill(const std::string& code, AccountTemplateDataSkill* data = nullptr) {
    AccountTemplateDataSkill scratch = {};
    uint32_t error = 7;
    const bool ok = AccountCliTemplateDecodeSkill(Wide(code).c_str(), data ? data : &scratch, &error);
    EXPECT_EQ(error, ok ? ACCOUNT_TEMPLATE_ERROR_NONE : ACCOUNT_TEMPLATE_ERROR_INVALID) << code;
    return ok;
}

bool DecodesEquip(const std::string& code, AccountTemplateDataEquip* data = nullptr) {
    AccountTemplateDataEquip scratch = {};
    // A null error pointer goes in here, which TemplateDecodeEquip itself would assert on, so
    // these calls also exercise the wrapper without an error to fill.
    return AccountCliTemplateDecodeEquip(Wide(code).c_str(), data ? data : &scratch, nullptr);
}

uint32_t Kind(const std::string& code) {
    return AccountCliTemplateCodeGetType(Wide(code).c_str());
}

// Attributes and skills a template of `primary` and `secondary` may hold, from the tables.
struct Choices {
    std::vector<uint32_t> attributes;
    std::vector<uint32_t> skills;
};

// Repeats the rules of ReadSkillBody with literal numbers, since the codec's own constants sit in
// an unnamed namespace. If the decoder's rules change, this has to change with them, or the random
// templates stop being valid.
Choices ChoicesFor(uint32_t primary, uint32_t secondary) {
    Choices choices;
    for (uint32_t attribute = 0; attribute < CONST_ATTRIBUTES; ++attribute) {
        const uint32_t profession = ConstAttribGetProfession(attribute);
        if (profession == 11 || (profession != primary && profession != secondary))
            continue;
        // A primary attribute of the secondary profession is left out, as the decoder refuses it.
        if (ConstAttribIsPrimary(attribute) && profession != primary)
            continue;
        choices.attributes.push_back(attribute);
    }
    // Starts at 1 because 0 means an empty slot, not a skill to choose.
    for (uint32_t id = 1; id < CONST_SKILLS; ++id) {
        const ConstSkill* skill = ConstSkillGet(id);
        if ((skill->value4 & 0xFF) == 1 &&
            (skill->profession == 0 || skill->profession == primary || skill->profession == secondary))
            choices.skills.push_back(id);
    }
    return choices;
}

// A valid skill template of random professions, attributes and skills.
AccountTemplateDataSkill RandomSkill(std::mt19937& random) {
    AccountTemplateDataSkill data = {};
    // Draws again when a pair of professions offers no attribute or no skill, since the modulo
    // below needs lists that aren't empty.
    for (;;) {
        data.profPrimary = 1 + random() % 10;
        data.profSecondary = random() % 11;
        Choices choices = ChoicesFor(data.profPrimary, data.profSecondary);
        if (choices.attributes.empty() || choices.skills.empty())
            continue;
        // 0 to 11: the writer asserts that the count stays below the array size of 12.
        data.attribCount = random() % 12;
        // The same attribute can be drawn twice; the codec doesn't compare entries, so the
        // template stays valid.
        for (uint32_t i = 0; i < data.attribCount; ++i) {
            data.attrib[i] = choices.attributes[random() % choices.attributes.size()];
            data.attribValue[i] = random() % 13;
        }
        for (uint32_t& skill : data.skill)
            skill = random() % 4 ? choices.skills[random() % choices.skills.size()] : 0;
        return data;
    }
}

// The moduli cover the full range of each field: up to 7 items, slots 0 to 7 and up to 3 unlocks.
// Two items may get the same slot, which the codec allows.
AccountTemplateDataEquip RandomEquip(std::mt19937& random) {
    AccountTemplateDataEquip data = {};
    data.count = random() % 8;
    for (uint32_t i = 0; i < data.count; ++i) {
        AccountTemplateEquipItem& item = data.items[i];
        item.equipSlot = random() % 8;
        item.pvpItemIndex = random() % ITEM_PVP_ITEM_COUNT;
        item.unlockCount = random() % 4;
        for (uint32_t u = 0; u < item.unlockCount; ++u)
            item.unlockId[u] = random() % ITEM_PVP_UNLOCK_COUNT;
        // Colour 1 is drawn again because TemplateEquipItemIsValid refuses it.
        do
            item.dyeColor = random() % ITEM_COLORS;
        while (item.dyeColor == 1);
    }
    return data;
}

// Each record as (width, value) fields, one record a line, for the packer.
std::string SkillFields(const AccountTemplateDataSkill& d) {
    // The widths the format gives, chosen here from the values.
    auto bits = [](uint32_t v) {
        uint32_t n = 0;
        for (; v; v >>= 1)
            ++n;
        return n;
    };
    // The maxima start at 1 as in TemplateWriteSkill. A template whose largest attribute is 17
    // gets a = 1 and five-bit attribute fields; with no skill id above 255, s is 0 and skills take
    // eight bits.
    uint32_t maxAttrib = 1, maxSkill = 1;
    for (uint32_t i = 0; i < d.attribCount; ++i)
        maxAttrib = std::max(maxAttrib, d.attrib[i]);
    for (uint32_t s : d.skill)
        maxSkill = std::max(maxSkill, s);
    const uint32_t a = bits(maxAttrib) >= 5 ? bits(maxAttrib) - 4 : 0;
    const uint32_t s = bits(maxSkill) >= 9 ? bits(maxSkill) - 8 : 0;
    // The pair `2 0` is the profession selector, fixed at 0 because professions up to 10 fit in
    // four bits. One attribute 17 at rank 12 goes on as `4 1 4 1 5 17 4 12`: count, selector,
    // attribute, rank.
    std::string out = "4 14 4 0 2 0 4 " + std::to_string(d.profPrimary) + " 4 " + std::to_string(d.profSecondary) +
                      " 4 " + std::to_string(d.attribCount) + " 4 " + std::to_string(a);
    for (uint32_t i = 0; i < d.attribCount; ++i)
        out +=
            " " + std::to_string(4 + a) + " " + std::to_string(d.attrib[i]) + " 4 " + std::to_string(d.attribValue[i]);
    out += " 4 " + std::to_string(s);
    for (uint32_t skill : d.skill)
        out += " " + std::to_string(8 + s) + " " + std::to_string(skill);
    return out;
}

std::string EquipFields(const AccountTemplateDataEquip& d) {
    // Both widths are fixed at 9 here, while the codec computes them from the table sizes. That
    // agrees for counts from 255 to 510; a table growing beyond that needs this string and the 9s
    // below changed.
    std::string out = "4 15 4 0 4 9 4 9 3 " + std::to_string(d.count);
    for (uint32_t i = 0; i < d.count; ++i) {
        const AccountTemplateEquipItem& item = d.items[i];
        out += " 3 " + std::to_string(item.equipSlot) + " 9 " + std::to_string(item.pvpItemIndex) + " 2 " +
               std::to_string(item.unlockCount) + " 4 " + std::to_string(item.dyeColor);
        for (uint32_t u = 0; u < item.unlockCount; ++u)
            out += " 9 " + std::to_string(item.unlockId[u]);
    }
    return out;
}

// Packs each line's (width, value) pairs least significant bit first and writes them in the
// Base64 alphabet six bits a character, as a reference written apart from the codec.
const char* PACKER =
    "import sys\n"
    "A = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'\n"
    "for line in sys.stdin:\n"
    "    f = [int(x) for x in line.split()]\n"
    "    bits = []\n"
    "    for w, v in zip(f[0::2], f[1::2]):\n"
    "        bits += [(v >> i) & 1 for i in range(w)]\n"
    "    bits += [0] * (-len(bits) % 8)\n"
    "    nbytes = len(bits) // 8\n"
    "    chars = -(-nbytes * 8 // 6)\n"
    "    bits += [0] * (chars * 6 - len(bits))\n"
    "    print(''.join(A[sum(b << i for i, b in enumerate(bits[6 * c:6 * c + 6]))] for c in range(chars)))\n";

}  // namespace

TEST(AccountTemplateTest, TheKnownCodes) {
    AccountTemplateDataSkill empty = {};
    empty.profPrimary = 1;
    // The fields take 94 bits, padded to 12 bytes and so 16 characters. `O` is 14, the type; `Q`
    // is 16, whose fifth bit is the lowest bit of primary profession 1.
    EXPECT_EQ(EncodeSkill(empty), "OQAAAAAAAAAAAAAA");
    AccountTemplateDataSkill one = empty;
    one.attribCount = 1;
    one.attrib[0] = 17;
    one.attribValue[0] = 12;
    one.skill[0] = 1;
    // Attribute 17 needs five bits and its rank four, so the code grows from 94 to 103 bits: 13
    // bytes, 18 characters.
    EXPECT_EQ(EncodeSkill(one), "OQAREZIAAAAAAAAAAA");
    AccountTemplateDataEquip equip = {};
    equip.count = 1;
    // Slot 2, item index 5, one unlock with id 7, colour 3. The header and widths take 19 bits and
    // the item 27, in all 46: 6 bytes, 8 characters.
    equip.items[0] = {2, 5, 1, {7, 0, 0}, 3};
    EXPECT_EQ(EncodeEquip(equip), "PkZUBaOA");

    AccountTemplateDataSkill skill = {};
    ASSERT_TRUE(DecodesSkill("OQAAAAAAAAAAAAAA", &skill));
    EXPECT_EQ(skill.profPrimary, 1u);
    EXPECT_EQ(skill.attribCount, 0u);
    AccountTemplateDataEquip decoded = {};
    ASSERT_TRUE(DecodesEquip("PkZUBaOA", &decoded));
    EXPECT_EQ(decoded.count, 1u);
    EXPECT_EQ(decoded.items[0].pvpItemIndex, 5u);
    EXPECT_EQ(decoded.items[0].unlockId[0], 7u);
    EXPECT_EQ(decoded.items[0].dyeColor, 3u);
    EXPECT_EQ(Kind("OQAAAAAAAAAAAAAA"), TEMPLATE_CODE_KIND_SKILL);
    EXPECT_EQ(Kind("PkZUBaOA"), TEMPLATE_CODE_KIND_EQUIP);
}

TEST(AccountTemplateTest, RandomRecordsEqualAnIndependentPackerAndComeBack) {
    std::mt19937 random(140);
    std::vector<std::string> codes;
    std::string fields;
    std::vector<AccountTemplateDataSkill> skills;
    std::vector<AccountTemplateDataEquip> equips;
    // Codes are stored in turn, skill at 2 * i and equipment at 2 * i + 1; the field lines and the
    // lookups further down depend on that order.
    for (int i = 0; i < 200; ++i) {
        skills.push_back(RandomSkill(random));
        equips.push_back(RandomEquip(random));
        codes.push_back(EncodeSkill(skills.back()));
        codes.push_back(EncodeEquip(equips.back()));
        fields += SkillFields(skills.back()) + "\n" + EquipFields(equips.back()) + "\n";
    }
    LinuxResult packed = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(PACKER), fields);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    std::string expected;
    for (const std::string& code : codes)
        expected += code + "\n";
    // The script prints one code a line in the order of its input, so one comparison covers all
    // 400.
    EXPECT_EQ(packed.out, expected);
    for (size_t i = 0; i < skills.size(); ++i) {
        AccountTemplateDataSkill skill = {};
        ASSERT_TRUE(DecodesSkill(codes[2 * i], &skill)) << codes[2 * i];
        // Comparing the codes instead of the records checks every field that is written and leaves
        // out array entries beyond the counts.
        EXPECT_EQ(EncodeSkill(skill), codes[2 * i]);
        AccountTemplateDataEquip equip = {};
        ASSERT_TRUE(DecodesEquip(codes[2 * i + 1], &equip)) << codes[2 * i + 1];
        EXPECT_EQ(EncodeEquip(equip), codes[2 * i + 1]);
        EXPECT_EQ(Kind(codes[2 * i]), TEMPLATE_CODE_KIND_SKILL);
        EXPECT_EQ(Kind(codes[2 * i + 1]), TEMPLATE_CODE_KIND_EQUIP);
    }
}

TEST(AccountTemplateTest, TheEndOfACodeAndItsHeader) {
    const std::string code = "OQAAAAAAAAAAAAAA";
    ASSERT_TRUE(DecodesSkill(code));
    EXPECT_TRUE(DecodesSkill(code + "="));
    EXPECT_TRUE(DecodesSkill(code + "  and more"));
    // The last character's bits fall into the padded last byte; without two the fields reach
    // past the end.
    EXPECT_TRUE(DecodesSkill(code.substr(0, code.size() - 1)));
    // 14 characters hold 84 bits, padded to 11 bytes or 88 bits, short of the 94 that the fields
    // need.
    EXPECT_FALSE(DecodesSkill(code.substr(0, code.size() - 2)));
    EXPECT_FALSE(DecodesSkill(""));
    // Decoding stops at the first character outside the alphabet, so a leading `=` hides the whole
    // code.
    EXPECT_FALSE(DecodesSkill("=OQAAAAAAAAAAAAAA"));
    EXPECT_EQ(Kind(""), TEMPLATE_CODE_KIND_INVALID);
    // The other kind's type, or version 1, fails.
    EXPECT_FALSE(DecodesEquip("OQAAAAAAAAAAAAAA"));
    EXPECT_FALSE(DecodesSkill("PkZUBaOA"));
    // `R` is 17, and its lowest bit falls in the version field, so the version is no longer 0.
    EXPECT_FALSE(DecodesSkill("ORAAAAAAAAAAAAAA"));
    EXPECT_EQ(Kind("ORAAAAAAAAAAAAAA"), TEMPLATE_CODE_KIND_INVALID);
    // Untyped: the body follows the first four bits, which are 0 for a skill template and 1
    // for an equipment template; the kind-specific decoders read either.
    const std::string untypedSkill = "ABAAAAAAAAAAAAA";
    // After four zero bits the body starts in the middle of the first character, and `B` sets the
    // lowest bit of the primary profession. The fields take 90 bits, exactly 15 characters.
    EXPECT_EQ(Kind(untypedSkill), TEMPLATE_CODE_KIND_SKILL);
    EXPECT_TRUE(DecodesSkill(untypedSkill));
    // `B` gives the first four bits the value 1. All that follows is zero: both widths and the
    // count, 15 bits in all, so this is a valid template without items.
    const std::string untypedEquip = "BAAAA";
    EXPECT_EQ(Kind(untypedEquip), TEMPLATE_CODE_KIND_EQUIP);
    EXPECT_TRUE(DecodesEquip(untypedEquip));
}

TEST(AccountTemplateTest, TheTablesDecideWhatASkillTemplateMayHold) {
    std::mt19937 random(141);
    AccountTemplateDataSkill base = RandomSkill(random);
    ASSERT_TRUE(DecodesSkill(EncodeSkill(base)));
    const Choices own = ChoicesFor(base.profPrimary, base.profSecondary);
    // An attribute of no profession of the template, a rank of 13, a skill of a third profession.
    for (uint32_t attribute = 0; attribute < CONST_ATTRIBUTES; ++attribute) {
        if (std::find(own.attributes.begin(), own.attributes.end(), attribute) != own.attributes.end())
            continue;
        // The writer asserts ranges only, so it encodes an attribute of the wrong profession
        // without complaint; the refusal has to come from the decoder.
        AccountTemplateDataSkill data = base;
        data.attribCount = 1;
        data.attrib[0] = attribute;
        EXPECT_FALSE(DecodesSkill(EncodeSkill(data))) << attribute;
    }
    // Without attributes the template stays valid, so in the cases built on it a refusal can come
    // only from what each one adds.
    AccountTemplateDataSkill rank = base;
    rank.attribCount = 0;
    // Steps of 7 take a sample of the ids: 1, 8, 15 and so on.
    for (uint32_t id = 1; id < CONST_SKILLS; id += 7) {
        if (std::find(own.skills.begin(), own.skills.end(), id) != own.skills.end())
            continue;
        AccountTemplateDataSkill data = rank;
        data.skill[3] = id;
        EXPECT_FALSE(DecodesSkill(EncodeSkill(data))) << id;
    }
    if (!own.attributes.empty()) {
        AccountTemplateDataSkill data = rank;
        data.attribCount = 1;
        data.attrib[0] = own.attributes[0];
        data.attribValue[0] = 12;
        std::string code = EncodeSkill(data);
        // Shows that rank 12 is accepted, so the failure below is due to the changed rank alone.
        EXPECT_TRUE(DecodesSkill(code));
        // Rank 13 fits the same four bits: the fifth character carries the rank's low bits.
        TArray<uint8_t> bytes;
        TemplateTextToBits(Wide(code).c_str(), &bytes);
        CBitReader reader;
        BitReaderInitArray(&reader, bytes);
        TArray<uint8_t> changed;
        CBitWriter writer;
        BitWriterInit(&writer, &changed);
        // Copy the bits up to the rank, then 13 in its place, then the rest.
        const uint32_t before = 8 + 2 + 4 + 4 + 4 + 4 + (data.attrib[0] >= 16 ? data.attrib[0] >= 32 ? 6 : 5 : 4);
        // Header, selector, two professions, count and attribute selector take 26 bits, and the
        // attribute 4 to 6 more. Attribute 17 takes five, which puts the rank at bits 31 to 34.
        for (uint32_t i = 0; i < before; ++i)
            BitWrite(&writer, 1, BitRead(&reader, 1));
        // The old rank is read and dropped so that reader and writer stay in step. The new one is
        // written by hand because TemplateWriteSkill asserts that ranks don't exceed 12.
        BitRead(&reader, 4);
        BitWrite(&writer, 4, 13);
        while (!BitReaderAtEnd(reader))
            BitWrite(&writer, 1, BitRead(&reader, 1));
        BitWriterFlush(&writer);
        CBitReader changedReader;
        BitReaderInitArray(&changedReader, changed);
        TArray<wchar_t> text;
        TemplateBitsToText(&changedReader, &text);
        EXPECT_FALSE(DecodesSkill(Narrow(text)));
    }
}

TEST(AccountTemplateTest, AnUnusedSecondaryProfessionIsCleared) {
    for (uint32_t secondary = 1; secondary <= 10; ++secondary) {
        // With both professions equal to 1, the template's own attribute would count as use of the
        // secondary one.
        if (secondary == 1)
            continue;
        AccountTemplateDataSkill data = {};
        data.profPrimary = 1;
        data.profSecondary = secondary;
        // A secondary profession of 0 limits these choices to profession 1 and skills of no
        // profession, so none of them can count as use of professions 2 to 10.
        const Choices own = ChoicesFor(1, 0);
        const Choices second = ChoicesFor(1, secondary);
        data.attribCount = own.attributes.empty() ? 0 : 1;
        if (data.attribCount)
            data.attrib[0] = own.attributes[0];
        data.skill[0] = own.skills.empty() ? 0 : own.skills[0];
        EXPECT_EQ(AccountCliTemplateUsesSecondary(data), 0u);
        AccountTemplateDataSkill cleared = data;
        AccountCliTemplateClearUnusedSecondary(&cleared);
        EXPECT_EQ(cleared.profSecondary, 0u);
        // A skill of the secondary profession keeps it.
        for (uint32_t id : second.skills) {
            // The list also holds skills of profession 1 and of none, so the first one that really
            // belongs to the secondary profession has to be looked for.
            if (ConstSkillGet(id)->profession == secondary) {
                // The last slot is used, with the unrelated skill still in slot 0, so the search
                // must cover more than the first slot.
                data.skill[7] = id;
                EXPECT_EQ(AccountCliTemplateUsesSecondary(data), 1u);
                AccountCliTemplateClearUnusedSecondary(&data);
                EXPECT_EQ(data.profSecondary, secondary);
                break;
            }
        }
    }
}

// Every truncation and every single-character change of valid codes decodes cleanly, and what
// decodes encodes again to a code that decodes.
TEST(AccountTemplateTest, TruncatedAndChangedCodesDecodeCleanly) {
    std::mt19937 random(142);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= ";
    for (int round = 0; round < 20; ++round) {
        const std::string codes[] = {EncodeSkill(RandomSkill(random)), EncodeEquip(RandomEquip(random))};
        for (const std::string& code : codes) {
            std::vector<std::string> variants;
            // Starts with the empty text and stops one character short of the whole code.
            for (size_t n = 0; n < code.size(); ++n)
                variants.push_back(code.substr(0, n));
            for (size_t i = 0; i < code.size(); ++i) {
                std::string changed = code;
                // The draw can return the character already there, which leaves the code valid, or
                // `=` or a space, which cuts it off at that place.
                changed[i] = alphabet[random() % alphabet.size()];
                variants.push_back(changed);
            }
            for (const std::string& variant : variants) {
                AccountTemplateDataSkill skill = {};
                if (DecodesSkill(variant, &skill)) {
                    // The writer asserts its ranges, so encoding again also shows that the decoder
                    // lets through nothing the writer would stop at.
                    EXPECT_TRUE(DecodesSkill(EncodeSkill(skill))) << variant;
                }
                // Both decoders get every variant, whatever it was made from: a new first
                // character can turn a code into the other kind or an untyped one.
                AccountTemplateDataEquip equip = {};
                if (DecodesEquip(variant, &equip)) {
                    EXPECT_TRUE(DecodesEquip(EncodeEquip(equip))) << variant;
                }
                // Only has to return; which kind a damaged code gives is not fixed here.
                Kind(variant);
            }
        }
    }
}

// Equipment descriptions from the server become templates only when they keep the decoder's rules.
TEST(AccountTemplateTest, EquipmentThatBreaksTheRulesEncodesToNothing) {
    std::mt19937 random(143);
    const AccountTemplateDataEquip base = RandomEquip(random);
    AccountTemplateDataEquip one = {};
    // A valid record of one item, so that each case below fails by the single rule it breaks.
    one.count = 1;
    one.items[0] = {2, 5, 1, {7, 0, 0}, 3};
    // Each lambda captures nothing and so converts to a plain function pointer. The literals 340
    // and 390 must lie past the ends of the item and unlock tables; if those grow, the two cases
    // have to move.
    const struct {
        void (*breakIt)(AccountTemplateDataEquip*);
        const char* what;
    } cases[] = {
        {[](AccountTemplateDataEquip* d) { d->count = 8; }, "count"},
        {[](AccountTemplateDataEquip* d) { d->items[0].equipSlot = 8; }, "slot 8"},
        {[](AccountTemplateDataEquip* d) { d->items[0].pvpItemIndex = 340; }, "item index"},
        {[](AccountTemplateDataEquip* d) { d->items[0].unlockCount = 4; }, "upgrades"},
        {[](AccountTemplateDataEquip* d) { d->items[0].unlockId[0] = 390; }, "unlock id"},
        {[](AccountTemplateDataEquip* d) { d->items[0].dyeColor = 1; }, "colour 1"},
        {[](AccountTemplateDataEquip* d) { d->items[0].dyeColor = 14; }, "colour 14"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one broken field from carrying over to the next.
        AccountTemplateDataEquip data = one;
        c.breakIt(&data);
        TArray<wchar_t> code;
        uint32_t error = 7;
        EXPECT_FALSE(AccountCliTemplateEncodeEquip(data, &code, &error)) << c.what;
        EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_INVALID) << c.what;
        // Narrow skips the terminator, so an empty result means that the code holds no characters
        // besides it.
        EXPECT_EQ(Narrow(code), "") << c.what;
    }
    EXPECT_TRUE(DecodesEquip(EncodeEquip(base)));
}

// Seeded random texts of the alphabet and a few other characters: every decoder answers.
TEST(AccountTemplateTest, RandomTextsDecodeCleanly) {
    std::mt19937 random(144);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \x7f";
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 39, so empty texts and ones too short for a full body come up as
        // well as longer ones.
        std::string text(random() % 40, 'A');
        for (char& ch : text)
            ch = alphabet[random() % alphabet.size()];
        // Typed headers half of the time, so that bodies are read.
        if (text.size() > 1 && random() % 2)
            text[0] = random() % 2 ? 'O' : 'P';
        AccountTemplateDataSkill skill = {};
        AccountTemplateDataEquip equip = {};
        uint32_t error;
        // The answers are ignored, since a random text may happen to be valid; the test asks only
        // that each call comes back.
        AccountCliTemplateDecodeSkill(Wide(text).c_str(), &skill, &error);
        AccountCliTemplateDecodeEquip(Wide(text).c_str(), &equip, &error);
        // TEMPLATE_CODE_KIND_INVALID is the largest of the three kinds, so this accepts any of
        // them and nothing else.
        EXPECT_LE(Kind(text), TEMPLATE_CODE_KIND_INVALID);
    }
}
