// The name composer's state, line operations, the order of a composition and the assembly of the
// names and the full text (itemname.h). What each modifier word adds is itemnamemod.cpp.
#include "client/item/itemname.h"

#include "base/rtl/assertion.h"
#include "client/item/itemcli.h"
#include "client/item/itemnameint.h"

namespace {

// The colour texts by colour; colour 2 (the item's own) is resolved before it is used.
const TextId s_colorText[] = {2366, 2363, LANG_TEXT_NONE, 2364, 2370, 2368, 2371, 65820, 71727};
const uint32_t COLOR_COUNT = sizeof(s_colorText) / sizeof(s_colorText[0]);

const TextId TEXT_TAIL = 2472;
const TextId TEXT_TAIL_REQUIREMENT = 2369;
const TextId TEXT_TAIL_PLAIN = 2366;
const TextId TEXT_INSCRIBED = 56261;
const TextId TEXT_GOLD_NOTE_MARK = 71729;

// Names: with quantity (suffix and prefix, alternative; suffix; prefix, alternative; none), then
// for one.
const TextId TEXT_NAME_QUANTITY_BOTH = 2359;
const TextId TEXT_NAME_QUANTITY_BOTH_ALT = 2360;
const TextId TEXT_NAME_QUANTITY_SUFFIX = 2358;
const TextId TEXT_NAME_QUANTITY_PREFIX = 2361;
const TextId TEXT_NAME_QUANTITY_PREFIX_ALT = 2362;
const TextId TEXT_NAME_QUANTITY = 2357;
const TextId TEXT_NAME_BOTH = 2353;
const TextId TEXT_NAME_BOTH_ALT = 2354;
const TextId TEXT_NAME_SUFFIX = 2352;
const TextId TEXT_NAME_PREFIX = 2355;
const TextId TEXT_NAME_PREFIX_ALT = 2356;

// Item flags the composer reads.
const uint32_t ITEM_FLAG_CUSTOMIZED = 0x2;
const uint32_t ITEM_FLAG_UNIQUE = 0x10;
const uint32_t ITEM_FLAG_KIND_HIDDEN = 0x100;
const uint32_t ITEM_FLAG_CUSTOMIZABLE = 0x4000;
const uint32_t ITEM_FLAG_RARE = 0x20000;
const uint32_t ITEM_FLAG_UNCOMMON = 0x400000;
const uint32_t ITEM_FLAG_IDENTIFY = 0x800000;
const uint32_t ITEM_FLAG_SALVAGE = 0x200000;
const uint32_t ITEM_FLAG_PVP = 0x10000000;
const uint32_t ITEM_FLAG_SPECIAL = 0x20;
const uint32_t ITEM_FLAGS_AFFIX_MASK = ITEM_FLAG_PVP | ITEM_FLAG_UNIQUE;

// Marks the last word of a modifier group. Compose also closes a group at the last word of the
// list, so a list without this bit forms one group.
const uint32_t GROUP_END_BIT = 0x80000;

bool Empty(const TArray<wchar_t>& buffer) {
    return buffer.Count() == 0;
}

void AppendCoded(TArray<wchar_t>* buffer, const wchar_t* coded) {
    TextAppendCodedTo(buffer, coded);
}

// `coded` as the one parameter of `text`.
void AppendWrapped(TArray<wchar_t>* buffer, TextId text, const wchar_t* coded) {
    TextAppendArgsTo(buffer, text, TEXT_PARAM_SEG1, coded, TEXT_PARAM_END);
}

}  // namespace

// Searches the table in order; types without an entry, such as 0, 13, 17 and 22, fall through to
// LANG_TEXT_NONE.
uint32_t ItemNameTypeNoun(uint32_t type) {
    static const struct {
        uint32_t type;
        TextId noun;
    } nouns[] = {{1, 34036},  {2, 931},    {3, 956},    {4, 948},    {5, 946},    {6, 950},    {7, 936},
                 {8, 940},    {9, 32224},  {10, 960},   {11, 32222}, {12, 952},   {14, 911},   {15, 944},
                 {16, 942},   {19, 923},   {20, 938},   {21, 958},   {23, 32219}, {24, 32220}, {25, 954},
                 {26, 38863}, {27, 36382}, {28, 18450}, {29, 51773}};
    for (const auto& entry : nouns) {
        if (entry.type == type)
            return entry.noun;
    }
    return LANG_TEXT_NONE;
}

// Clears what the previous composition left behind. The base name is kept as a pointer, so the
// caller's string must stay valid until Compose returns. The three result buffers are not touched
// here: BuildName and BuildFullText empty their own.
void CItemName::Reset(const ItemNameInput& input) {
    m_baseName = input.baseName;
    m_itemFlags = input.itemFlags;
    m_itemType = input.type;
    m_rangeLevel = input.rangeLevel;
    m_flags = 0;
    m_attribRank = 0;
    m_attribRestrict = ITEM_NAME_ATTRIB_NONE;
    m_colorCurr = 1;
    m_damageType = ITEM_NAME_DAMAGE_NONE;
    m_inscription = LANG_TEXT_NONE;
    m_kind = 0;
    m_kindValue = 0;
    m_block = 2;
    for (TArray<wchar_t>* buffer : {&m_tail, &m_suffix, &m_line, &m_blocks[0], &m_blocks[1], &m_blocks[2], &m_prefix})
        buffer->SetCount(0);
    const uint32_t display = input.displayFlags;
    if (display & ITEM_NAME_COLORED)
        m_flags |= NAME_COLORED;
    if (display & ITEM_NAME_REQUIREMENT_COLOR)
        m_flags |= NAME_REQUIREMENT_COLOR;
    if (display & ITEM_NAME_ALWAYS_QUANTITY)
        m_flags |= NAME_ALWAYS_QUANTITY;
    if (display & ITEM_NAME_SKIP_ATTRIBUTES)
        m_flags |= NAME_SKIP_ATTRIBUTES;
}

// Writes the lines that stand before the modifiers' lines and collects the requirement. Each line
// is flushed before the next one starts, because Line appends to whatever is pending.
void CItemName::LeadingLines(const ItemNameInput& input) {
    const uint32_t display = input.displayFlags;
    const uint32_t type = input.type;
    // The flag stands for both the request and a nonzero amount, so ClosingLines and BuildName
    // test it alone.
    if ((display & ITEM_NAME_GOLD_NOTE) && input.goldNote)
        m_flags |= NAME_GOLD_NOTE;
    if (display & ITEM_NAME_TYPE_LINE)
        m_flags |= NAME_TYPE_LINE;
    if (m_itemFlags & ITEM_FLAG_IDENTIFY) {
        Line(1, 2, 2453, TEXT_PARAM_END);
        Flush();
    }
    // Bits 26 and 27 form one field, and only its value 2 adds the line: flags of 0x08000000 give
    // 2, while 0x0C000000 gives 3 and adds nothing.
    if ((m_itemFlags >> 26 & 3) == 2) {
        Line(2, 2, 55327, TEXT_PARAM_END);
        Flush();
    }
    if ((m_itemFlags & ITEM_FLAG_CUSTOMIZED) && type != 0 && (m_itemFlags & ITEM_FLAG_CUSTOMIZABLE)) {
        Line(2, 1, 70534, TEXT_PARAM_END);
        Flush();
    }
    if (display & ITEM_NAME_KIND_LINE) {
        if (type == 0 || type == 17)
            Line(0, 1, 2461, TEXT_PARAM_END);
        else if (type == 8)
            Line(0, 1, 2454, TEXT_PARAM_END);
        else if (type == 21)
            Line(0, 1, 2460, TEXT_PARAM_END);
        else if (type == 11 && !(m_itemFlags & (ITEM_FLAG_RARE | ITEM_FLAG_KIND_HIDDEN)))
            Line(0, 1, (m_itemFlags & ITEM_FLAG_SPECIAL) ? 2458 : 2457, TEXT_PARAM_END);
    }
    // Compose then skips the modifier groups, though the requirement scan below still runs.
    if (type == 17)
        m_flags |= NAME_NO_MODIFIERS;
    Flush();
    if ((m_itemFlags & ITEM_FLAG_SALVAGE) && type != 5) {
        Line(2, 0, type == 32 ? 2451 : 2452, TEXT_PARAM_END);
        Flush();
    }
    // Runs before the modifiers are described, so that rank and restriction are known wherever the
    // requirement word stands in the list. Of several such words the last one wins.
    for (uint32_t i = 0; i < input.modifierCount; ++i) {
        if (ItemModifierId(input.modifiers[i]) == ITEM_NAME_MOD_REQUIREMENT) {
            m_attribRank = ItemModifierLowOf(input.modifiers[i]);
            m_attribRestrict = ItemModifierHighOf(input.modifiers[i]);
        }
    }
}

void CItemName::ClosingLines(const ItemNameInput& input) {
    const uint32_t type = input.type;
    // Type 20 gets no such line; its value serves as the quantity in Compose.
    if ((input.displayFlags & ITEM_NAME_VALUE_LINE) && input.value && type != 20 && type != 3 &&
        (m_itemFlags & ITEM_FLAG_VALUE_SHOWN)) {
        // The worth of the stack saturates rather than wrapping round.
        uint64_t worth = uint64_t(input.quantity) * input.value;
        // 250 pieces at 20,000,000 each come to 5,000,000,000, so 4,294,967,295 is shown. The cast
        // before the multiplication keeps the product from wrapping before this test.
        uint32_t shown = worth > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(worth);
        Line(2, 0, 2442, TEXT_PARAM_SEG1, TextEncode(2393), TEXT_PARAM_SEG2, ItemCliFormatGold(shown, 1),
             TEXT_PARAM_END);
        Flush();
    }
    if (m_flags & NAME_GOLD_NOTE) {
        Line(2, 8, 2442, TEXT_PARAM_SEG1, TextEncode(71728), TEXT_PARAM_SEG2, ItemCliFormatGold(input.goldNote, 1),
             TEXT_PARAM_END);
        Flush();
    }
    if (m_flags & NAME_TYPE_LINE) {
        TextId text = LANG_TEXT_NONE;
        switch (type) {
        case 0:
        case 17:
            text = 2462;
            break;
        case 8:
            text = 2455;
            break;
        case 10:
            text = 2456;
            break;
        case 14:
            text = 2459;
            break;
        case 31:
            text = 2463;
            break;
        case 33:
            text = 771;
            break;
        case 34:
            text = 770;
            break;
        default:
            break;
        }
        if (text != LANG_TEXT_NONE)
            Line(2, 0, text, TEXT_PARAM_END);
        Flush();
    }
}

// The order of the steps matters: LeadingLines finds the requirement and decides whether modifiers
// count, the groups fill the affixes and the inscription, and only then can the names be built.
// The full text waits for ClosingLines, which still adds to block 2.
void CItemName::Compose(const ItemNameInput& input, const wchar_t** quantityForm, const wchar_t** singleForm,
                        const wchar_t** fullText) {
    Reset(input);
    LeadingLines(input);
    if (!(m_flags & NAME_NO_MODIFIERS)) {
        const uint32_t* end = input.modifiers + input.modifierCount;
        const uint32_t* group = input.modifiers;
        // For words A, B with the group-end bit, and C, the calls get {A, B} with count 2 and {C}
        // with count 1. An empty list makes no call. DescribeGroup also receives the end of the
        // whole list, not of its group.
        for (const uint32_t* word = input.modifiers; word != end; ++word) {
            if ((*word & GROUP_END_BIT) || word + 1 == end) {
                DescribeGroup(group, uint32_t(word + 1 - group), end);
                group = word + 1;
            }
        }
    }
    ClosingLines(input);
    if (quantityForm)
        *quantityForm = BuildName(&m_quantityName, input.type == 20 ? input.value : input.quantity);
    if (singleForm)
        *singleForm = BuildName(&m_singleName, 1);
    if (fullText)
        *fullText = BuildFullText();
}

const wchar_t* CItemName::BuildName(TArray<wchar_t>* out, uint32_t quantity) {
    ASSERT_MSG(m_baseName, "m_baseName");
    out->SetCount(0);
    // An inscribed item of type 8 takes the inscription as its whole name: base name, affixes,
    // quantity and colour wrapper are passed over, and only the gold-note mark can follow.
    if (m_itemType == 8 && m_inscription != LANG_TEXT_NONE) {
        AppendWrapped(out, TEXT_INSCRIBED, TextEncode(m_inscription));
    } else {
        const wchar_t* suffix = Empty(m_suffix) ? nullptr : m_suffix.Ptr();
        const wchar_t* prefix = Empty(m_prefix) ? nullptr : m_prefix.Ptr();
        const bool alt = m_flags & NAME_COLOR_NAMED;
        const TextId s1 = TEXT_PARAM_SEG1, s2 = TEXT_PARAM_SEG2, s3 = TEXT_PARAM_SEG3, n1 = TEXT_PARAM_NUM1;
        const TextId end = TEXT_PARAM_END;
        const wchar_t* name;
        // A quantity of 0 takes the other branch just as 1 does, unless NAME_ALWAYS_QUANTITY is
        // set.
        if (quantity > 1 || (m_flags & NAME_ALWAYS_QUANTITY)) {
            // The parameter slots shift with what is present: the prefix is s3 beside a suffix but
            // s2 on its own. The alternative texts apply only to forms with a prefix.
            if (suffix && prefix)
                name = TextEncodeArgs(alt ? TEXT_NAME_QUANTITY_BOTH_ALT : TEXT_NAME_QUANTITY_BOTH, n1, quantity, s1,
                                      m_baseName, s2, suffix, s3, prefix, end);
            else if (suffix)
                name = TextEncodeArgs(TEXT_NAME_QUANTITY_SUFFIX, n1, quantity, s1, m_baseName, s2, suffix, end);
            else if (prefix)
                name = TextEncodeArgs(alt ? TEXT_NAME_QUANTITY_PREFIX_ALT : TEXT_NAME_QUANTITY_PREFIX, n1, quantity, s1,
                                      m_baseName, s2, prefix, end);
            else
                name = TextEncodeArgs(TEXT_NAME_QUANTITY, n1, quantity, s1, m_baseName, end);
        } else {
            if (suffix && prefix)
                name = TextEncodeArgs(alt ? TEXT_NAME_BOTH_ALT : TEXT_NAME_BOTH, s1, m_baseName, s2, suffix, s3, prefix,
                                      end);
            else if (suffix)
                name = TextEncodeArgs(TEXT_NAME_SUFFIX, s1, m_baseName, s2, suffix, end);
            else if (prefix)
                name = TextEncodeArgs(alt ? TEXT_NAME_PREFIX_ALT : TEXT_NAME_PREFIX, s1, m_baseName, s2, prefix, end);
            else
                name = m_baseName;
        }
        // The first match wins. Rare beats uncommon here, while OwnColour asks for uncommon first,
        // so an item with both flags gets the name wrapper 2368 and own-colour lines in 2370.
        if (m_flags & NAME_COLORED) {
            TextId wrapper = 2365;
            if ((m_itemFlags & ITEM_FLAG_UNIQUE) && (m_itemFlags & ITEM_FLAG_PVP))
                wrapper = 65820;
            else if (m_itemFlags & ITEM_FLAG_UNIQUE)
                wrapper = 2371;
            else if (m_itemFlags & ITEM_FLAG_RARE)
                wrapper = 2368;
            else if (m_itemFlags & ITEM_FLAG_UNCOMMON)
                wrapper = 2370;
            else if (m_flags & NAME_OWN_COLOR)
                wrapper = 2367;
            AppendWrapped(out, wrapper, name);
        } else {
            AppendCoded(out, name);
        }
    }
    // Added after the colour wrapper, so the mark stands outside it.
    if (m_flags & NAME_GOLD_NOTE)
        TextAppendTo(out, TEXT_GOLD_NOTE_MARK);
    return out->Ptr();
}

const wchar_t* CItemName::BuildFullText() {
    m_fullText.SetCount(0);
    for (const TArray<wchar_t>& block : m_blocks) {
        if (Empty(block))
            continue;
        // Testing the text built so far, not the block's index, avoids a leading break when block
        // 0 is empty.
        if (!Empty(m_fullText))
            TextAppendTo(&m_fullText, ITEM_NAME_TEXT_LINE_BREAK);
        AppendCoded(&m_fullText, block.Ptr());
    }
    return Empty(m_fullText) ? nullptr : m_fullText.Ptr();
}

// --- Line operations ---

void CItemName::LineV(uint32_t block, uint32_t colour, TextId text, va_list args) {
    // Several calls before a Flush add to one line, and the block and colour of the last call then
    // apply to all of it.
    m_block = block;
    m_colorCurr = colour;
    AppendCoded(&m_line, TextEncodeArgsV(text, args));
}

void CItemName::Line(uint32_t block, uint32_t colour, TextId text, ...) {
    va_list args;
    va_start(args, text);
    LineV(block, colour, text, args);
    va_end(args);
}

// Texts gather until a Flush that has a line; a Flush without one returns early and leaves the
// tail for the next line.
void CItemName::Tail(TextId text, ...) {
    if (!Empty(m_tail))
        TextAppendTo(&m_tail, ITEM_NAME_TEXT_TAIL_JOIN);
    va_list args;
    va_start(args, text);
    AppendCoded(&m_tail, TextEncodeArgsV(text, args));
    va_end(args);
}

// The first affix wins, as a filled buffer refuses another. ITEM_FLAG_UNIQUE without ITEM_FLAG_PVP
// refuses even the first; with both flags set affixes are allowed again.
bool CItemName::MayTakeAffix(const TArray<wchar_t>& affix) const {
    return Empty(affix) && (m_itemFlags & ITEM_FLAGS_AFFIX_MASK) != ITEM_FLAG_UNIQUE;
}

void CItemName::Prefix(TextId text) {
    if (MayTakeAffix(m_prefix))
        TextAppendTo(&m_prefix, text);
}

void CItemName::PrefixCoded(const wchar_t* coded) {
    if (MayTakeAffix(m_prefix))
        AppendWrapped(&m_prefix, ITEM_NAME_TEXT_CODED, coded);
}

void CItemName::Suffix(TextId text) {
    if (MayTakeAffix(m_suffix))
        TextAppendTo(&m_suffix, text);
}

// More than a lookup: it also sets NAME_OWN_COLOR, which gives the name wrapper 2367 when none of
// the item flags picks another. The results index s_colorText, so 3 means 2364 and 7 means 65820.
uint32_t CItemName::OwnColour() {
    m_flags |= NAME_OWN_COLOR;
    if (m_itemFlags & ITEM_FLAG_UNIQUE)
        return (m_itemFlags & ITEM_FLAG_PVP) ? 7 : 6;
    if (m_itemFlags & ITEM_FLAG_UNCOMMON)
        return 4;
    if (m_itemFlags & ITEM_FLAG_RARE)
        return 5;
    return 3;
}

// Moves the pending line and its tail into the block last given to Line, which must be 0 to 2 as
// m_blocks has three entries. With no pending line it changes nothing, so callers may flush
// freely.
void CItemName::Flush() {
    if (Empty(m_line))
        return;
    TArray<wchar_t>* block = &m_blocks[m_block];
    if (!Empty(*block))
        TextAppendTo(block, ITEM_NAME_TEXT_LINE_BREAK);
    // Must come before the two asserts, because the table's entry for colour 2 is LANG_TEXT_NONE.
    if (m_colorCurr == 2)
        m_colorCurr = OwnColour();
    ASSERT_MSG(m_colorCurr < COLOR_COUNT, "m_colorCurr < arrsize(s_colorText)");
    ASSERT_MSG(s_colorText[m_colorCurr] != LANG_TEXT_NONE, "s_colorText[m_colorCurr] != TEXTSTRS");
    const bool coloured = m_flags & NAME_COLORED;
    if (coloured)
        AppendWrapped(block, s_colorText[m_colorCurr], m_line.Ptr());
    else
        AppendCoded(block, m_line.Ptr());
    if (!Empty(m_tail)) {
        const wchar_t* tail = TextEncodeArgs(TEXT_TAIL, TEXT_PARAM_SEG1, m_tail.Ptr(), TEXT_PARAM_END);
        if (coloured) {
            // Both are needed: the display option and the mark on this tail.
            const uint32_t both = NAME_REQUIREMENT_COLOR | NAME_TAIL_REQUIREMENT;
            AppendWrapped(block, (m_flags & both) == both ? TEXT_TAIL_REQUIREMENT : TEXT_TAIL_PLAIN, tail);
        } else {
            AppendCoded(block, tail);
        }
        // The mark belongs to one tail; left set, it would colour a later line's tail as well.
        m_flags &= ~NAME_TAIL_REQUIREMENT;
        m_tail.SetCount(0);
    }
    m_line.SetCount(0);
}
