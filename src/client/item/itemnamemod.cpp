// What each modifier word adds to an item's description and name (itemname.h): lines of the
// description blocks, texts of the tail after a line, the name's prefix, suffix and inscription.
// The words come from the server, so every value that selects a name is checked first: a word
// whose value lies past its table adds no line.
#include "client/item/itemcli.h"
#include "client/item/itemname.h"
#include "client/item/itemnameint.h"
#include "engine/const/constchar.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"

namespace {

// Turns an item's modifier words into description lines, tail texts and parts of its name.
// DescribeGroup walks the words in order: attribute words go to DescribeAttribute, which leaves
// carry bits for the next word described, and the others go through Describe, whose Selects check
// comes before any name is looked up. Describe handles the small ids itself and splits the rest at
// id 600 between DescribeLow and DescribeHigh. Some words draw nothing and only set m_kind,
// m_kindValue or m_damageType for a later word, so the order of the words matters. A line and its
// tail may be issued in either order before the Flush that closes them.
const uint32_t S10 = TEXT_PARAM_SEG1;
const uint32_t S11 = TEXT_PARAM_SEG2;
const uint32_t N1 = TEXT_PARAM_NUM1;
const uint32_t N2 = TEXT_PARAM_NUM2;
const uint32_t END = TEXT_PARAM_END;

const uint32_t WORD_HIDDEN = 0x40000;
// In an attribute word the index fills bits 1 to 16, so bit 17 (inscription) and bit 0 (prefix)
// lie outside it. A word with neither bit set is a suffix, and bit 17 wins when both are set.
const uint32_t ATTRIB_INSCRIPTION = 0x20000;
const uint32_t ATTRIB_PREFIX = 0x1;
const uint32_t CARRY_INSCRIPTION = 1;
const uint32_t CARRY_SUFFIX = 2;
const uint32_t CARRY_PREFIX = 4;
// The value 9 stands for no condition. Selects lets it through for ids 631 and 645, and
// DescribeHigh then leaves the line out.
const uint32_t CONDITION_NONE = 9;
const uint32_t ATTRIB_GROUP_FIRST = 45;
const uint32_t ATTRIB_GROUP_LAST = 50;
const uint32_t SKILL_FLAG_NAME_A = 0x10000;
const uint32_t SKILL_FLAG_NAME_B = 0x20000;
const uint32_t SKILL_RANK_HELD = 255;

const TextId NONE = LANG_TEXT_NONE;

// The attribute texts of the attribute groups 45..50.
const TextId s_attribGroup[][6] = {
    {2104, 2078, 2092, 2098, 2146, NONE}, {2078, 2080, 2082, 2084, NONE, NONE}, {2092, 2086, 2090, 2088, NONE, NONE},
    {2098, 2094, 2096, 2100, 2102, NONE}, {2104, 2106, 2110, 2108, NONE, NONE}, {2144, 2148, 2150, 2146, NONE, NONE},
};
const TextId s_rankText[] = {2394, 2395, 2396};
// Read in two ways: id 611 indexes it with its high value, id 615 with its low value plus 2.
// Moving or removing an entry changes both.
const TextId s_values611[] = {NONE, 2444, 2445, 2446, 2448, 2449, 2450, 2447, 74690, 74699};
const TextId s_values606[] = {2446, 2448, 2449, 2450, 2447, 74690, 74699, NONE, 84431, 84432};
const TextId s_values609[] = {69416, 69417, 69418, 69419, 69420};

// N is deduced from the array, so the bound follows the table when entries are added. An entry
// that is itself NONE looks the same to callers as an index past the end.
template <size_t N>
TextId TableText(const TextId (&table)[N], uint32_t index) {
    return index < N ? table[index] : NONE;
}

const wchar_t* Coded(TextId text) {
    return TextEncode(text);
}

// The lookups of server values: NONE past their tables.
TextId AttribName(uint32_t attribute) {
    return attribute < ITEM_NAME_ATTRIB_NONE ? ConstAttribGetName(attribute) : NONE;
}
TextId DamageName(uint32_t damage) {
    return damage < CHAR_DAMAGE_TYPES ? ConstCharGetDamageName(damage) : NONE;
}
TextId KindName(uint32_t kind) {
    return kind < CHAR_KINDS ? ConstCharGetKind(kind) : NONE;
}
TextId ConditionName(uint32_t condition) {
    return condition < CHAR_CONDITIONS ? ConstCharGetCondition(condition) : NONE;
}
// Null for a number past the skill table. SkillLine tests for that; ids 578, 582 and 583
// dereference the result directly and rely on Selects having checked the number.
const ConstSkill* Skill(uint32_t skill) {
    return skill < CONST_SKILLS ? ConstSkillGet(skill) : nullptr;
}

// The magnitude of a signed value and the text that shows its sign.
uint32_t Magnitude(int32_t value) {
    // Negating in 64 bits keeps the lowest int32_t defined: -2147483648 gives 2147483648.
    return value < 0 ? uint32_t(-int64_t(value)) : uint32_t(value);
}
// Zero takes the same text as a positive value. The number itself is passed separately as a
// Magnitude, because the sign is in the text.
TextId BySign(int32_t value) {
    return value >= 0 ? 2436 : 2430;
}

// The search starts after `word`, so a word never finds itself, and it runs to `end`, which the
// caller may set beyond the current group. Terminator words are stepped over and do not stop it.
// Ids 556, 572 and 584 use it to draw only their last occurrence; 600 and 644 use it to look for a
// partner word.
const uint32_t* FindLater(const uint32_t* word, const uint32_t* end, uint32_t id) {
    for (const uint32_t* later = word + 1; later < end; ++later) {
        if (*later < ITEM_CODE_TERMINATOR && ItemModifierId(*later) == id)
            return later;
    }
    return nullptr;
}

}  // namespace

// `group` and `count` bound the words described, while `end` only bounds the look-ahead of
// FindLater. The carry collects the kinds of the attribute words met since the last described
// word. The closing Flush ends whatever line or tail the last word left open.
void CItemName::DescribeGroup(const uint32_t* group, uint32_t count, const uint32_t* end) {
    uint32_t carry = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t word = group[i];
        // Skipped words leave the carry alone, so an attribute word followed by a hidden word
        // still applies to the next visible one.
        if (word >= ITEM_CODE_TERMINATOR || (word & WORD_HIDDEN))
            continue;
        const uint32_t id = ItemModifierId(word);
        if (id == 7 || id == 595) {
            // The extra step drops the word right after the attribute word as well, since that is
            // the one the attribute would have applied to.
            if (m_flags & NAME_SKIP_ATTRIBUTES)
                ++i;
            else
                DescribeAttribute(word, &carry);
            continue;
        }
        Describe(group + i, group, end, carry);
        // The carry serves one word only. Without the reset, every later word in the group would
        // also try to add to the prefix or suffix.
        carry = 0;
    }
    Flush();
}

// The carry bit is set before the check for an earlier attribute of the same kind, so the next
// word learns its kind even when the text is ignored. The first attribute of each kind wins: its
// flag is set even when the index lies past the table and no text was added, and later ones then
// change nothing.
void CItemName::DescribeAttribute(uint32_t word, uint32_t* carry) {
    const uint32_t attribute = word >> 1 & 0xFFFF;
    const TextId text = attribute < ITEM_ATTRIBUTES ? ConstItemGetAttribute(attribute) : NONE;
    if (word & ATTRIB_INSCRIPTION) {
        *carry |= CARRY_INSCRIPTION;
        if (m_flags & NAME_INSCRIPTION)
            return;
        m_inscription = text;
        // Item type 8 gets no inscription line here, but m_inscription is set for it all the same.
        // The Flush keeps the line apart from the text of the word that follows.
        if (m_itemType != 8 && text != NONE) {
            Line(1, 2, 56261, S10, Coded(text), END);
            Flush();
        }
        m_flags |= NAME_INSCRIPTION;
    } else if (word & ATTRIB_PREFIX) {
        *carry |= CARRY_PREFIX;
        if (m_flags & NAME_PREFIX_TAKEN)
            return;
        if (text != NONE)
            Prefix(text);
        m_flags |= NAME_PREFIX_TAKEN;
    } else {
        *carry |= CARRY_SUFFIX;
        if (m_flags & NAME_SUFFIX_TAKEN)
            return;
        if (text != NONE)
            Suffix(text);
        m_flags |= NAME_SUFFIX_TAKEN;
    }
}

// --- Shorthands of the rules ---

// Callers have checked the restriction (Selects).
void CItemName::Requirement() {
    Tail(2473, S10, Coded(AttribName(m_attribRestrict)), N1, m_attribRank, END);
    m_flags |= NAME_TAIL_REQUIREMENT;
}

void CItemName::AttributeValue(uint32_t value) {
    Tail(2439, S10, Coded(2376), N1, value, END);
}

void CItemName::AttributeLine(uint32_t attribute, TextId text) {
    Line(1, 2, 2433, S10, Coded(text), S11, Coded(AttribName(attribute)), END);
}

// Adds the skill's name to the prefix when the carry asks for it, then one flushed line with the
// skill's description at the given rank. The skill number is checked here because Selects does not
// check it for ids 600, 601 and 638; an unknown skill adds neither prefix nor line.
void CItemName::SkillLine(uint32_t skillId, uint32_t rank, uint32_t carry) {
    const ConstSkill* skill = Skill(skillId);
    if (!skill)
        return;
    if (carry & CARRY_PREFIX) {
        const wchar_t* name = Coded(skill->name);
        // Only ranks 1 to 3 have a rank text, so rank 2 joins the name with s_rankText[1], which
        // is 2395. At any other rank the name stands alone.
        if (rank >= 1 && rank <= 3)
            name = TextEncodeArgs(2443, S10, name, S11, Coded(s_rankText[rank - 1]), END);
        PrefixCoded(name);
    }
    if (skill->flags & SKILL_FLAG_NAME_A)
        Tail(ITEM_NAME_TEXT_CODED, S10, Coded(2481), END);
    else if (skill->flags & SKILL_FLAG_NAME_B)
        Tail(ITEM_NAME_TEXT_CODED, S10, Coded(2482), END);
    // Ranks past any real one are held where the value's arithmetic cannot overflow.
    const uint32_t held = rank < SKILL_RANK_HELD ? rank : SKILL_RANK_HELD;
    // Turns a rank into the attribute rank the value is worked out for, dropping the half: rank 1
    // gives 0, rank 2 gives 16 / 2 = 8, rank 3 gives 31 / 2 = 15, and the held maximum of 255
    // gives 1905. Rank 0 is handled apart because 15 * 0 - 14 would wrap in unsigned arithmetic.
    const int32_t attribRank = held ? int32_t((15 * held - 14) / 2) : 0;
    const int32_t number = ConstSkillCalcValue(attribRank, int32_t(skill->param[0][0]), int32_t(skill->param[0][1]));
    Line(1, 2, ITEM_NAME_TEXT_CODED, S10, TextEncodeArgs(skill->description, N1, number, END), END);
    Flush();
}

// Shows a number that depends on the item type. Types 4, 13 and 16 show it once as it is, type 7
// three times as large and type 19 twice as large; other types list all three. A number of 5
// therefore shows 5, 15 or 10.
void CItemName::RangeLine(uint32_t block, uint32_t colour, TextId text, const wchar_t* coded, uint32_t number) {
    switch (m_itemType) {
    case 4:
    case 13:
    case 16:
        Line(block, colour, text, S10, coded, N1, number, END);
        Flush();
        return;
    case 7:
        Line(block, colour, text, S10, coded, N1, 3 * number, END);
        Flush();
        return;
    case 19:
        Line(block, colour, text, S10, coded, N1, 2 * number, END);
        Flush();
        return;
    default:
        break;
    }
    const TextId ranges[] = {51815, 51816, 51817};
    for (uint32_t i = 0; i < 3; ++i) {
        // For a number of 5 the three lines read 15, 10 and 5, with tails 51815, 51816 and 51817
        // in that order. Each is flushed so that a tail stays with its own line.
        Line(block, colour, text, S10, coded, N1, (3 - i) * number, END);
        Tail(ranges[i], END);
        Flush();
    }
}

// Draws one damage range with its requirement tail, naming the damage type when an earlier word
// 587 set one. It flushes after itself because id 634 calls it several times in a row. It reads
// NAME_DAMAGE_SUFFIX but leaves it set, so that all lines of one word get the same colour; the
// caller clears it afterwards.
void CItemName::DamageLine(uint32_t low, uint32_t high, TextId attributeText) {
    if (m_damageType == ITEM_NAME_DAMAGE_NONE)
        Line(0, 1, 2440, S10, Coded(2382), N1, low, N2, high, END);
    else
        Line(0, (m_flags & NAME_DAMAGE_SUFFIX) ? 2 : 1, 2441, S10, Coded(2382), S11, Coded(DamageName(m_damageType)),
             N1, low, N2, high, END);
    Tail(2473, S10, Coded(attributeText), N1, m_attribRank, END);
    m_flags |= NAME_TAIL_REQUIREMENT;
    Flush();
}

// Repeats the same line `count` times and varies only the number in its tail. A null `tailCoded`
// means that the tail text takes the number alone.
void CItemName::ListLines(TextId text, const wchar_t* coded, uint32_t number, TextId tailText, const wchar_t* tailCoded,
                          const uint32_t* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        Line(1, 2, text, S10, coded, N1, number, END);
        if (tailCoded)
            Tail(tailText, S10, tailCoded, N1, values[i], END);
        else
            Tail(tailText, N1, values[i], END);
        Flush();
    }
}

// --- The modifier table ---

// Whether the word's values select names that exist; a word that fails adds nothing.
bool CItemName::Selects(uint32_t id, uint32_t word) const {
    // The describing code looks up names, indexes tables and dereferences skills for these ids
    // without checking again. A new id that does so needs a case here, because the default lets
    // every value through.
    const uint32_t d = ItemModifierHighOf(word);
    const uint32_t lo = ItemModifierLowOf(word);
    const uint32_t e = ItemModifierValueOf(word);
    switch (id) {
    case 1:
    case 14:
    case 542:
    case 543:
    case 577:
        return d < ITEM_NAME_ATTRIB_NONE;
    case 8:
    case 532:
        return d < CHAR_KINDS;
    case 529:
    case 587:
        return d < CHAR_DAMAGE_TYPES;
    case 578:
        // Also tests state left by an earlier word: m_kindValue is the attribute that id 579
        // stored.
        return e < CONST_SKILLS && m_kindValue < ITEM_NAME_ATTRIB_NONE;
    case 582:
    case 583:
        return e < CONST_SKILLS;
    case 589:
        return d < ITEM_COLORS;
    case 603:
        return d < ITEM_TYPES;
    case 609:
        return d < sizeof(s_values609) / sizeof(s_values609[0]);
    case 615:
        // The table has 10 entries and is read at lo + 2, so the largest low value accepted is 7.
        return lo + 2 < sizeof(s_values611) / sizeof(s_values611[0]);
    case 629:
    case 646:
        return lo < CHAR_DAMAGE_TYPES;
    case 631:
        return lo <= CONDITION_NONE && d <= CONDITION_NONE;
    case 632:
        return e < ITEM_DESCRIPTIONS;
    case 634:
    case 635:
    case 636:
    case 637:
    case 641:
        // These ids need an attribute that has a name, so 51 (none) is refused. The next group
        // accepts 51 because it has separate texts for an item without an attribute.
        return m_attribRestrict < ITEM_NAME_ATTRIB_NONE;
    case 640:
    case 642:
    case 643:
        return m_attribRestrict <= ITEM_NAME_ATTRIB_NONE;
    case 645:
        return d <= CONDITION_NONE;
    default:
        return true;
    }
}

// Runs the check first, then unpacks the word's values once for all the rules. Most ids handled
// here add only a tail text and return without a Flush, which leaves that text open for the line
// of a following word.
void CItemName::Describe(const uint32_t* word, const uint32_t* group, const uint32_t* end, uint32_t carry) {
    const uint32_t id = ItemModifierId(*word);
    if (!Selects(id, *word))
        return;
    const uint32_t d = ItemModifierHighOf(*word);
    // Reads the high value as a signed number of 10 bits: 0x3FB is 1019, and 1019 - 1024 gives -5,
    // while 5 stays 5. Rules with a signed value use `v`, the others use `d`.
    const int32_t v = (d & 0x200) ? int32_t(d) - 0x400 : int32_t(d);
    const uint32_t lo = ItemModifierLowOf(*word);
    const uint32_t e = ItemModifierValueOf(*word);
    switch (id) {
    case 1:
        Tail(2473, S10, Coded(AttribName(d)), N1, lo, END);
        m_flags |= NAME_TAIL_REQUIREMENT;
        return;
    case 3:
        Tail(2477, END);
        return;
    case 4:
        Tail(2480, END);
        return;
    case 5:
        // Id 5 is not checked by Selects; a damage type past the table falls back to text 3, so
        // the tail is still shown.
        Tail(2476, S10, Coded(d < CHAR_DAMAGE_TYPES ? DamageName(d) : 3), END);
        return;
    case 6:
        // The top bit of the word chooses between a requirement in the tail and a line of its own
        // in block 2.
        if (*word & 0x80000000) {
            Tail(2473, S10, Coded(2390), N1, d, END);
            m_flags |= NAME_TAIL_REQUIREMENT;
        } else {
            Line(2, 0, 2474, S10, Coded(2389), N1, d, END);
        }
        return;
    case 8:
        Tail(2479, S10, Coded(KindName(d)), END);
        // Kept for ids 546 and 548, which may turn it into a prefix.
        m_kind = d;
        return;
    case 9:
        Tail(2484, END);
        return;
    case 10:
        Tail(2496, END);
        return;
    case 12:
        Tail(2489, END);
        return;
    case 13:
        Tail(2495, END);
        return;
    case 17:
        Tail(2490, END);
        return;
    case 18:
        Tail(52062, END);
        return;
    case 19:
        Tail(52064, END);
        return;
    case 11:
    case 20:
        // A type without a noun adds nothing and must not set the requirement flag either.
        if (ItemNameTypeNoun(d) != NONE) {
            Tail(id == 11 ? 52124 : 52125, S10, Coded(ItemNameTypeNoun(d)), END);
            m_flags |= NAME_TAIL_REQUIREMENT;
        }
        return;
    case 14:
        Tail(2483, S10, Coded(AttribName(d)), N1, lo, END);
        m_flags |= NAME_TAIL_REQUIREMENT;
        return;
    case 15:
        Tail(27726, N1, d, END);
        return;
    case 16:
        Tail(31874, N1, d, END);
        return;
    default:
        break;
    }
    // Ids listed in neither function reach its default case and add nothing.
    if (id < 600)
        DescribeLow(word, group, end, carry, d, v, lo, e);
    else
        DescribeHigh(word, end, carry, d, v, lo, e);
}

void CItemName::DescribeLow(const uint32_t* word, const uint32_t* group, const uint32_t* end, uint32_t carry,
                            uint32_t d, int32_t v, uint32_t lo, uint32_t e) {
    const uint32_t id = ItemModifierId(*word);
    switch (id) {
    case 513:
    case 514:
        Tail(id == 513 ? 2484 : 2485, END);
        Line(1, 2, 2430, S10, Coded(2372), N1, lo, END);
        return;
    case 515:
    case 516:
        Line(1, 2, 2431, S10, Coded(id == 515 ? 2374 : 2375), N1, 100 - d, END);
        return;
    case 517:
    case 518:
        Line(1, 2, 2431, S10, Coded(id == 517 ? 2379 : 2380), N1, lo, END);
        return;
    case 519:
        AttributeValue(d);
        Line(1, 2, 2430, S10, Coded(56143), N1, lo, END);
        return;
    case 520:
    case 521:
    case 522: {
        const TextId tails[] = {2487, 2488, 2490};
        Tail(tails[id - 520], END);
        Line(1, 2, 2430, S10, Coded(56143), N1, lo, END);
        return;
    }
    case 523:
    case 524:
    case 525:
    case 526: {
        const TextId texts[] = {2383, 2385, 2386, 2387};
        Line(1, 2, 2430, S10, Coded(texts[id - 523]), N1, lo, END);
        return;
    }
    case 527:
    case 558:
    case 563:
    case 565: {
        const TextId text = id == 527 ? 2372 : id == 558 ? 2072 : id == 563 ? 2069 : 2070;
        Line(1, 2, BySign(v), S10, Coded(text), N1, Magnitude(v), END);
        return;
    }
    case 528:
    case 557:
        Line(1, 2, 2436, S10, Coded(id == 528 ? 2372 : 2383), N1, lo, END);
        return;
    case 529:
        Tail(2476, S10, Coded(DamageName(d)), END);
        Line(1, 2, 2436, S10, Coded(2372), N1, lo, END);
        return;
    case 530:
    case 531:
    case 533:
    case 534:
    case 535:
    case 536:
    case 537:
    case 540: {
        // The chain of comparisons depends on the case labels above: 532, 538 and 539 have rules
        // of their own, so `id <= 534` means only 533 and 534 here, and the last branch only 540.
        const TextId tail = id <= 531   ? 2477
                            : id <= 534 ? 2480
                            : id == 535 ? 2484
                            : id == 536 ? 2485
                            : id == 537 ? 2487
                                        : 2488;
        Tail(tail, END);
        Line(1, 2, 2436, S10, Coded(2372), N1, lo, END);
        return;
    }
    case 532:
        Tail(2479, S10, Coded(KindName(d)), END);
        Line(1, 2, 2436, S10, Coded(2372), N1, lo, END);
        return;
    case 538:
    case 539:
        Tail(id == 538 ? 2492 : 2491, S10, Coded(2386), N1, d, END);
        Line(1, 2, 2436, S10, Coded(2372), N1, lo, END);
        return;
    case 541:
        Line(1, 2, 2437, S10, Coded(2374), N1, d, END);
        return;
    case 542:
    case 543:
        if (carry & CARRY_PREFIX) {
            // Low values 1 to 3 pick a rank text, so 3 picks s_rankText[2], which is 2396. Others
            // would index outside the table and use the plain attribute name.
            if (lo >= 1 && lo <= 3)
                PrefixCoded(TextEncodeArgs(2443, S10, Coded(AttribName(d)), S11, Coded(s_rankText[lo - 1]), END));
            else
                PrefixCoded(Coded(AttribName(d)));
        }
        Tail(id == 542 ? 2482 : 2481, END);
        Line(1, 2, 2436, S10, Coded(AttribName(d)), N1, lo, END);
        return;
    case 544:
        AttributeValue(d);
        Line(1, 2, 2432, S10, Coded(2375), END);
        return;
    case 545:
    case 569:
        AttributeValue(d);
        // Selects does not check the low value for these ids. When it names no attribute the line
        // is left out, but the tail has already been added.
        if (lo < ITEM_NAME_ATTRIB_NONE)
            AttributeLine(lo, id == 545 ? 2375 : 2392);
        return;
    case 546:
    case 548:
        // Looks two words back because the attribute word that set the carry normally stands
        // between: id 8, attribute, this word. The distance is tested first so that word[-2] stays
        // inside the group. m_kind is checked again because ids 579 and 600 store other numbers in
        // it.
        if ((carry & CARRY_PREFIX) && word - group >= 2 && ItemModifierId(word[-2]) == 8 && m_kind < CHAR_KINDS)
            Prefix(ConstCharGetKindSlaying(m_kind));
        if (id == 546)
            Line(1, 2, BySign(v), S10, Coded(2382), N1, Magnitude(v), END);
        else
            Line(1, 2, v >= 0 ? 2437 : 2431, S10, Coded(2382), N1, Magnitude(v), END);
        return;
    case 547:
        Line(1, 2, 2437, S10, Coded(2380), N1, lo, END);
        return;
    case 549:
    case 550:
    case 553:
    case 554: {
        const TextId tail = id == 549 ? 2478 : id == 550 ? 2487 : id == 553 ? 2488 : 2490;
        Tail(tail, END);
        Line(1, 2, 2437, S10, Coded(2380), N1, lo, END);
        return;
    }
    case 551:
    case 552:
        Tail(id == 551 ? 2492 : 2491, S10, Coded(2386), N1, d, END);
        Line(1, 2, 2437, S10, Coded(2380), N1, lo, END);
        return;
    case 555:
        Line(1, 2, 2466, N1, lo, END);
        return;
    case 556:
        // When id 556 occurs more than once, only the last one is drawn.
        if (!FindLater(word, end, 556))
            Line(0, 1, BySign(v), S10, Coded(2071), N1, Magnitude(v), END);
        return;
    case 559:
    case 562:
        Tail(id == 559 ? 2487 : 2488, END);
        Line(1, 2, 2436, S10, Coded(2383), N1, lo, END);
        return;
    case 560:
    case 561:
        Tail(id == 560 ? 2492 : 2491, S10, Coded(2386), N1, d, END);
        Line(1, 2, 2436, S10, Coded(2383), N1, lo, END);
        return;
    case 564:
        Line(1, 2, 2436, S10, Coded(2386), N1, d, END);
        return;
    case 566:
    case 567:
    case 568: {
        const TextId tails[] = {2487, 2488, 2490};
        Tail(tails[id - 566], END);
        Line(1, 2, 2436, S10, Coded(2386), N1, d, END);
        return;
    }
    case 570:
        AttributeValue(d);
        // A low value of 1 moves the line to block 0 in colour 1; any other puts it in block 1 in
        // colour 2.
        Line(lo == 1 ? 0 : 1, lo == 1 ? 1 : 2, 2432, S10, Coded(2392), END);
        return;
    case 571:
        AttributeValue(lo);
        Line(1, 2, 2465, END);
        return;
    case 572:
        if (!FindLater(word, end, 572))
            Line(0, 1, 2438, S10, Coded(2372), N1, d, END);
        return;
    case 573:
        // With a range level set, shows one value on the way from `lo` to `d` in twentieths: from
        // 20 to 80 at level 10 it is 20 + 10 * 60 / 20 = 50. The signed casts keep the step right
        // when `d` is below `lo`. Level 0 shows both ends of the range.
        if (m_rangeLevel)
            Line(0, 1, 2438, S10, Coded(2372), N1,
                 uint32_t(int32_t(lo) + int32_t(m_rangeLevel) * (int32_t(d) - int32_t(lo)) / 20), END);
        else
            Line(0, 1, 2440, S10, Coded(2372), N1, lo, N2, d, END);
        Tail(51163, END);
        return;
    case 574:
        Line(1, 2, 2437, S10, Coded(2373), N1, lo, END);
        return;
    case 575:
        AttributeValue(d);
        Line(1, 2, 2437, S10, Coded(2373), N1, lo, END);
        return;
    case 577:
        if (carry & CARRY_PREFIX)
            Prefix(AttribName(d));
        Tail(2497, N1, lo, END);
        Line(1, 2, 2436, S10, Coded(AttribName(d)), N1, 1, END);
        return;
    case 578: {
        // Selects has checked both the skill number and m_kindValue. The attribute and the number
        // in the line come from an earlier word 579.
        const wchar_t* name = Coded(Skill(e)->name);
        if (carry & CARRY_PREFIX)
            PrefixCoded(name);
        Tail(2494, S10, name, END);
        Line(1, 2, 2436, S10, Coded(AttribName(m_kindValue)), N1, m_kind, END);
        return;
    }
    case 579:
        // Draws nothing. It stores the attribute (high value) and the number (low value) that a
        // following word 578 shows, so it has to come first.
        m_kind = lo;
        m_kindValue = d;
        return;
    case 580:
        Line(0, 1, 2464, N1, d, END);
        return;
    case 581:
        Line(1, 0, 2438, S10, Coded(2377), N1, e, END);
        return;
    case 582:
    case 583:
        Tail(2481, END);
        Line(1, 2, id == 582 ? 2468 : 2471, S10, Coded(Skill(e)->name), END);
        return;
    case 584:
        // Returning before the flag is cleared leaves NAME_DAMAGE_SUFFIX for the last word 584,
        // the one that draws the line.
        if (FindLater(word, end, 584))
            return;
        if (m_damageType == ITEM_NAME_DAMAGE_NONE)
            Line(0, 1, 2440, S10, Coded(2382), N1, lo, N2, d, END);
        else
            Line(0, (m_flags & NAME_DAMAGE_SUFFIX) ? 2 : 1, 2441, S10, Coded(2382), S11,
                 Coded(DamageName(m_damageType)), N1, lo, N2, d, END);
        m_flags &= ~NAME_DAMAGE_SUFFIX;
        return;
    case 585:
        // Only the part above 100 is shown, so 115 shows 15. The test also keeps the unsigned
        // subtraction from wrapping.
        if (d > 100)
            Line(1, 1, 2437, S10, Coded(2380), N1, d - 100, END);
        return;
    case 587:
        // The type is stored for ids 584 and 634, whose lines name it, so this word has to come
        // before them. The flag is set only when the type also goes into the name's suffix, and it
        // changes the colour of those lines.
        m_damageType = d;
        if (carry & CARRY_SUFFIX) {
            Suffix(ConstCharGetDamageValue(d));
            m_flags |= NAME_DAMAGE_SUFFIX;
        }
        if (m_itemType == 8)
            Line(1, 2, 2443, S10, Coded(2380), S11, Coded(DamageName(d)), END);
        return;
    case 589:
        // Colour 0 adds nothing. Every other colour goes into the prefix, but only colour 1 also
        // gets a line.
        if (d) {
            const wchar_t* colour = Coded(ConstItemGetColorValue(d));
            if (d == 1)
                Line(0, 1, 2442, S10, Coded(2378), S11, colour, END);
            PrefixCoded(colour);
            m_flags |= NAME_COLOR_NAMED;
        }
        return;
    case 593:
        Line(1, 2, 2438, S10, Coded(2384), N1, lo, END);
        return;
    case 594:
        Line(1, 2, 2438, S10, Coded(2388), N1, d, END);
        return;
    case 596:
        Line(1, 2, 2439, S10, Coded(2391), N1, lo, END);
        return;
    default:
        return;
    }
}

void CItemName::DescribeHigh(const uint32_t* word, const uint32_t* end, uint32_t carry, uint32_t d, int32_t v,
                             uint32_t lo, uint32_t e) {
    const uint32_t id = ItemModifierId(*word);
    switch (id) {
    case 600:
        // A later word 601 carries the rank, so the skill is only stored in m_kind and 601 draws
        // the line with its own carry. Without a 601 the skill is drawn at once at rank 1.
        if (FindLater(word, end, 601))
            m_kind = e;
        else
            SkillLine(e, 1, carry);
        return;
    case 601:
        SkillLine(m_kind, e + 1, carry);
        return;
    case 602:
        AttributeValue(lo);
        Line(1, 2, 2467, END);
        return;
    case 603: {
        const TextId text = ItemTypeGetNameText(d);
        if (text == NONE)
            return;
        const wchar_t* name = Coded(text);
        if (m_itemType == 8 && (m_itemFlags & 0x4000000))
            name = TextEncodeArgs(56363, S10, name, END);
        Line(2, 0, 37404, S10, name, END);
        return;
    }
    case 606:
        // The lookup gives NONE both past the table and for the empty entry at index 7, and either
        // way no line is added.
        if ((m_flags & NAME_TYPE_LINE) && TableText(s_values606, d) != NONE)
            Line(2, 0, TableText(s_values606, d), END);
        return;
    case 607:
    case 608:
        Line(1, 2, id == 607 ? 2470 : 2469, END);
        return;
    case 609:
        if (m_itemType == 5)
            Line(2, 0, 69415, S10, Coded(s_values609[d]), END);
        return;
    case 610:
        Line(1, 1, 2505, END);
        return;
    case 611:
        if (TableText(s_values611, d) != NONE)
            Line(2, 0, TableText(s_values611, d), END);
        return;
    case 613:
    case 619:
        Line(1, 2, BySign(v), S10, Coded(id == 613 ? 2071 : 56143), N1, Magnitude(v), END);
        return;
    case 615:
        // Skips the table's first two entries: a low value of 0 shows text 2445 and 7 shows 74699.
        // Selects has checked the bound.
        Line(2, 1, s_values611[lo + 2], N1, d, END);
        return;
    case 620:
    case 621:
        // The two ids keep their number in different places: 620 in the low value, 621 in the high
        // value.
        RangeLine(1, 2, 2436, Coded(id == 620 ? 2383 : 2386), id == 620 ? lo : d);
        return;
    case 622:
    case 623:
    case 626: {
        const uint32_t odd[] = {1, 3, 5};
        const uint32_t steps[] = {1, 2, 3};
        const TextId tail = id == 622 ? 27726 : id == 623 ? 31874 : 52063;
        // Gives three lines with the same bonus and rising tail numbers: 1, 2, 3 for id 623 and 1,
        // 3, 5 for the other two. The tails take only the number, hence the null.
        ListLines(2436, Coded(2372), d, tail, nullptr, id == 623 ? steps : odd, 3);
        return;
    }
    case 624:
        for (TextId text : {2094, 2096, 2100, 2102}) {
            Line(1, 2, 2436, S10, Coded(2372), N1, d, END);
            Tail(2473, S10, Coded(text), N1, lo, END);
            Flush();
        }
        return;
    case 625:
        if (ItemNameTypeNoun(lo) != NONE) {
            const uint32_t values[] = {1, 2, 3, 4};
            ListLines(2436, Coded(2372), d, 52126, Coded(ItemNameTypeNoun(lo)), values, 4);
        }
        return;
    case 627: {
        const uint32_t values[] = {80, 60, 40, 20};
        ListLines(2436, Coded(2372), d, 2491, Coded(2386), values, 4);
        return;
    }
    case 628:
        Tail(53730, END);
        Line(1, 2, 2436, S10, Coded(2372), N1, d, END);
        return;
    case 629:
    case 646:
        RangeLine(1, 2, 53729, Coded(DamageName(lo)), d);
        return;
    case 631:
        if (lo == CONDITION_NONE || d == CONDITION_NONE)
            return;
        Tail(2482, END);
        Line(1, 2, 2471, S10, Coded(ConditionName(lo)), END);
        // Ends the first condition's line before the second begins. The tail has to be added again
        // because each line carries its own.
        Flush();
        Tail(2482, END);
        Line(1, 2, 2471, S10, Coded(ConditionName(d)), END);
        return;
    case 632:
        Line(2, 0, ConstItemGetDescription(e), END);
        return;
    case 634:
        // An attribute from 45 to 50 stands for a group and gives one damage line for each text in
        // its row: 46 picks row 1 and gives four lines, for 2078, 2080, 2082 and 2084. Any other
        // attribute gives one line with its own name.
        if (m_attribRestrict >= ATTRIB_GROUP_FIRST && m_attribRestrict <= ATTRIB_GROUP_LAST) {
            for (TextId text : s_attribGroup[m_attribRestrict - ATTRIB_GROUP_FIRST]) {
                if (text != NONE)
                    DamageLine(lo, d, text);
            }
        } else {
            DamageLine(lo, d, AttribName(m_attribRestrict));
        }
        m_flags &= ~NAME_DAMAGE_SUFFIX;
        return;
    case 635:
        Line(0, 1, 2438, S10, Coded(2372), N1, d, END);
        Requirement();
        return;
    case 636:
        // Only group 45 is spread over its row here, which gives five lines. The other groups go
        // through Requirement with a single name.
        if (m_attribRestrict == ATTRIB_GROUP_FIRST) {
            for (TextId text : s_attribGroup[0]) {
                if (text == NONE)
                    continue;
                Line(0, 1, BySign(v), S10, Coded(2071), N1, Magnitude(v), END);
                Tail(2473, S10, Coded(text), N1, m_attribRank, END);
                m_flags |= NAME_TAIL_REQUIREMENT;
                Flush();
            }
        } else {
            Line(0, 1, BySign(v), S10, Coded(2071), N1, Magnitude(v), END);
            Requirement();
        }
        return;
    case 637:
        Line(0, 1, BySign(v), S10, Coded(2069), N1, Magnitude(v), END);
        Requirement();
        return;
    case 638:
        // The skill is in bits 0 to 15 and the rank less one in bits 16 and 17, so low bits of
        // 0x20064 mean skill 100 at rank 3. Rank 4 is possible and has no rank text in SkillLine.
        SkillLine(*word & 0xFFFF, (*word >> 16 & 3) + 1, carry);
        return;
    case 639:
        Line(1, 2, 2430, S10, Coded(56143), N1, d, END);
        return;
    case 640:
    case 642:
        AttributeValue(d);
        if (m_attribRestrict == ITEM_NAME_ATTRIB_NONE)
            Line(1, 2, 56260, S10, Coded(id == 640 ? 2375 : 2392), END);
        else
            AttributeLine(m_attribRestrict, id == 640 ? 2375 : 2392);
        return;
    case 641:
        Line(1, 2, BySign(v), S10, Coded(2372), N1, Magnitude(v), END);
        Requirement();
        return;
    case 643:
        AttributeValue(d);
        Line(1, 2, 2436, S10, Coded(m_attribRestrict == ITEM_NAME_ATTRIB_NONE ? 56454 : AttribName(m_attribRestrict)),
             N1, 1, END);
        return;
    case 644: {
        Tail(2481, END);
        const uint32_t* attribute = FindLater(word, end, 542);
        // The attribute comes from a later word 542. If that word names no valid attribute, no
        // line is drawn; text 56454 is used only when there is no such word at all.
        if (attribute && ItemModifierHighOf(*attribute) < ITEM_NAME_ATTRIB_NONE)
            Line(1, 2, 2436, S10, Coded(AttribName(ItemModifierHighOf(*attribute))), N1, lo, END);
        else if (!attribute)
            Line(1, 2, 2436, S10, Coded(56454), N1, lo, END);
        return;
    }
    case 645:
        if (d != CONDITION_NONE) {
            Tail(2481, END);
            Line(1, 2, 2471, S10, Coded(ConditionName(d)), END);
        }
        return;
    case 649: {
        // Reads the value as a signed number of 18 bits: 0x3FFFB is 262139, and 262139 - 262144
        // gives -5.
        const int32_t value = (e & 0x20000) ? int32_t(e) - 0x40000 : int32_t(e);
        Line(1, 2, BySign(value), S10, Coded(2069), N1, Magnitude(value), END);
        return;
    }
    default:
        return;
    }
}
