/*
 * Sorts the characters of a name into classes, writes '#' over those its mode refuses and gathers
 * the broken rules as bits; it also tidies names and checks e-mail addresses. The three validators
 * differ in the limits, rules and flags they hand to Check, which asks Classify what each
 * character is and what it may follow, then leaves the questions about the whole name to EndRules.
 * Mode and territory numbers index constant tables, and no call keeps state. The validators do not
 * normalise: "alice bob" fails as an English name, while GameNameNormalize turns it into "Alice
 * Bob", which passes.
 */
#include "engine/net/services/gamename.h"

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "base/services/strchar.h"

namespace {

// Lengths are in units, where a wide character counts two, so the minimum of 4 is met by two
// ideographs or by four letters. Character and guild names share the minimum and differ only in
// the maximum.
struct ModeLimits {
    uint32_t rules;
    uint32_t minimum;
    uint32_t nameMaximum;
    uint32_t guildMaximum;
};

// The mode value is the row index, so the rows must keep the order of GameNameMode. 0x77 is all
// seven rule bits except MULTIPLE_WORDS. 0x3B leaves out NATIVE_CHARS and NO_SPACES, because an
// English name needs its space. 0x17 leaves out the bans on digits and spaces, which is why
// ClassKorean has to look at the rules.
const ModeLimits s_modes[NAME_MODES] = {
    {0x77, 4, 16, 16},  // simplified Chinese
    {0x77, 3, 16, 16},  // traditional Chinese
    {0x3B, 3, 19, 31},  // English
    {0x77, 4, 16, 16},  // Japanese
    {0x17, 3, 19, 31},  // Korean
};

// Neither NATIVE_CHARS nor MULTIPLE_WORDS is set, so a tag of plain letters passes in all five
// modes, while digits and spaces are refused even in Korean.
const uint32_t TAG_RULES = 0x73;
const uint32_t TAG_MINIMUM = 2;
const uint32_t TAG_MAXIMUM = 4;

// Check flags: the class before a tag's first character is "other", and a tag counts its wide
// characters once.
const uint32_t CHECK_TAG_START = 0x2;
const uint32_t CHECK_WIDE_ONCE = 0x4;
const uint32_t CHECK_TAG = CHECK_TAG_START | CHECK_WIDE_ONCE;

// Modes by home territory.
const uint32_t MODES_ENGLISH[] = {NAME_MODE_ENGLISH};
// Name lists put the territory's own script first and English second. The tag lists need no
// English entry, because the native modes already take Latin letters in tags.
const uint32_t MODES_KOREAN_NAMES[] = {NAME_MODE_KOR, NAME_MODE_ENGLISH};
const uint32_t MODES_KOREAN_TAGS[] = {NAME_MODE_KOR};
const uint32_t MODES_CHT_NAMES[] = {NAME_MODE_CHT, NAME_MODE_ENGLISH};
const uint32_t MODES_CHT_TAGS[] = {NAME_MODE_CHT};
const uint32_t MODES_JPN_NAMES[] = {NAME_MODE_JPN, NAME_MODE_ENGLISH};
const uint32_t MODES_JPN_TAGS[] = {NAME_MODE_JPN};
const uint32_t MODES_CHS_NAMES[] = {NAME_MODE_CHS, NAME_MODE_ENGLISH};
const uint32_t MODES_CHS_TAGS[] = {NAME_MODE_CHS};

struct ModeList {
    const uint32_t* modes;
    uint32_t count;
};

#define MODE_LIST(array) {array, sizeof(array) / sizeof(array[0])}
// Indexed by home territory: 0 and 2 offer English, 1 Korean, 3 traditional Chinese, 4 Japanese, 5
// and 6 simplified Chinese.
const ModeList s_nameModes[] = {
    MODE_LIST(MODES_ENGLISH),   MODE_LIST(MODES_KOREAN_NAMES), MODE_LIST(MODES_ENGLISH),   MODE_LIST(MODES_CHT_NAMES),
    MODE_LIST(MODES_JPN_NAMES), MODE_LIST(MODES_CHS_NAMES),    MODE_LIST(MODES_CHS_NAMES),
};
const ModeList s_tagModes[] = {
    MODE_LIST(MODES_ENGLISH), MODE_LIST(MODES_KOREAN_TAGS), MODE_LIST(MODES_ENGLISH), MODE_LIST(MODES_CHT_TAGS),
    MODE_LIST(MODES_JPN_TAGS), MODE_LIST(MODES_CHS_TAGS),   MODE_LIST(MODES_CHS_TAGS),
};
#undef MODE_LIST
// Measured on the name table but used as the bound for both lookups, so s_tagModes must keep the
// same number of rows.
const uint32_t HOME_TERRITORIES = sizeof(s_nameModes) / sizeof(s_nameModes[0]);

// Character classes, one bit each; a character in a position its class may not take counts as
// CLASS_FAULT.
const uint32_t CLASS_OTHER = 0x1;
const uint32_t CLASS_SPACE = 0x2;
const uint32_t CLASS_LOWER = 0x4;
const uint32_t CLASS_UPPER = 0x8;
const uint32_t CLASS_DIGIT = 0x10;
const uint32_t CLASS_SYLLABLE = 0x20;
const uint32_t CLASS_IDEOGRAPH = 0x40;
const uint32_t CLASS_KANA = 0x80;
const uint32_t CLASS_MIDDLE_DOT = 0x100;
const uint32_t CLASS_PROLONGED = 0x200;
const uint32_t CLASS_FAULT = 0x400;
// The ten classes 0x1 to 0x200 without CLASS_FAULT. That bit is only recorded in what was seen and
// is never the class of a previous character.
const uint32_t CLASS_ANY = 0x3FF;

const wchar_t NAME_REJECTED = '#';

// The verdict on one character. A refused character still carries its class, because Check derives
// the failure flag from it.
struct CharClass {
    uint32_t bit;
    bool wide;
    bool rejected;  // written '#' wherever it stands
    // Tested against the class of the character before; for the first character Check supplies a
    // made-up predecessor.
    uint32_t after;  // the classes it may follow
};

// In a name a capital may only open a word, so "AlIce" faults at the I; in a tag capitals may
// stand anywhere among letters and native characters. A lower-case letter may not follow a space,
// which also keeps it from opening a name. `native` holds the script classes that letters may
// adjoin. CLASS_OTHER is accepted so that one refused character does not make its neighbour fault
// as well.
CharClass Latin(wchar_t ch, bool tag, uint32_t native) {
    if (ch >= 'A' && ch <= 'Z')
        return {CLASS_UPPER, false, false, tag ? CLASS_OTHER | CLASS_SPACE | CLASS_LOWER | CLASS_UPPER | native
                                               : CLASS_SPACE | CLASS_OTHER};
    return {CLASS_LOWER, false, false, CLASS_OTHER | CLASS_LOWER | CLASS_UPPER | native};
}

bool IsLatinLetter(wchar_t ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

bool IsDigit(wchar_t ch) {
    return ch >= '0' && ch <= '9';
}

// Digits and spaces keep their own class, so they are reported as NO_DIGITS or NO_SPACES and not
// as foreign characters. A refused character is never wide: an ideograph outside the mode's set
// counts one unit, not two.
CharClass Rejected(wchar_t ch) {
    if (IsDigit(ch))
        return {CLASS_DIGIT, false, true, CLASS_ANY};
    if (ch == ' ')
        return {CLASS_SPACE, false, true, CLASS_ANY};
    return {CLASS_OTHER, false, true, CLASS_ANY};
}

// A space may follow anything but a space. As names begin as if after a space, this refuses
// leading and doubled spaces alike. Tags get their spaces through here too; EndRules reports
// those.
CharClass ClassEnglish(wchar_t ch, bool tag) {
    if (ch == ' ')
        return {CLASS_SPACE, false, false, CLASS_ANY & ~CLASS_SPACE};
    if (ch >= 'A' && ch <= 'Z')
        return {CLASS_UPPER, false, false, tag ? CLASS_ANY : CLASS_SPACE | CLASS_OTHER};
    if (ch >= 'a' && ch <= 'z')
        return {CLASS_LOWER, false, false, CLASS_OTHER | CLASS_LOWER | CLASS_UPPER};
    return Rejected(ch);
}

// `set` picks the simplified or traditional repertoire; an ideograph missing from it is refused
// although it lies in the range. In a name a capital may not follow an ideograph but a lower-case
// letter may, so U+4E2D followed by "Ab" faults at the A alone.
CharClass ClassChinese(wchar_t ch, bool tag, uint8_t set) {
    if (ch >= 0x4E00 && ch <= 0x9FA5)
        return (StrCjkSetFlags(ch) & set) ? CharClass{CLASS_IDEOGRAPH, true, false, CLASS_ANY} : Rejected(ch);
    if (IsLatinLetter(ch))
        return Latin(ch, tag, CLASS_IDEOGRAPH);
    return Rejected(ch);
}

CharClass ClassJapanese(wchar_t ch, bool tag) {
    if (ch >= 0x4E00 && ch <= 0x9FA5)
        return (StrCjkSetFlags(ch) & STR_CJK_JAPANESE) ? CharClass{CLASS_IDEOGRAPH, true, false, CLASS_ANY} : Rejected(ch);
    if ((ch >= 0x3041 && ch <= 0x3094) || (ch >= 0x30A1 && ch <= 0x30FA))
        return {CLASS_KANA, true, false, CLASS_ANY};
    // The middle dot joins two parts, so it needs a letter or native character before it. EndRules
    // refuses it at the end, which cannot be known here.
    if (ch == 0x30FB)
        return {CLASS_MIDDLE_DOT, true, false, CLASS_LOWER | CLASS_UPPER | CLASS_DIGIT | CLASS_IDEOGRAPH | CLASS_KANA};
    // The prolonged sound mark lengthens what precedes it, so it can neither open a name nor
    // follow a Latin letter.
    if (ch == 0x30FC)
        return {CLASS_PROLONGED, true, false, CLASS_IDEOGRAPH | CLASS_KANA};
    if (IsLatinLetter(ch))
        return Latin(ch, tag, CLASS_IDEOGRAPH | CLASS_KANA);
    return Rejected(ch);
}

// The only classifier that reads the rules: names allow digits and single spaces, tags do not.
// Syllables are not wide, so each counts one unit. Lower-case letters do not go through Latin
// because here they may also follow a digit.
CharClass ClassKorean(wchar_t ch, bool tag, uint32_t rules) {
    if (ch >= 0xAC00 && ch <= 0xD7A3)
        return {CLASS_SYLLABLE, false, false, CLASS_ANY};
    if (ch >= 'A' && ch <= 'Z')
        return Latin(ch, tag, CLASS_SYLLABLE);
    if (ch >= 'a' && ch <= 'z')
        return {CLASS_LOWER, false, false, CLASS_OTHER | CLASS_LOWER | CLASS_UPPER | CLASS_DIGIT | CLASS_SYLLABLE};
    if (IsDigit(ch))
        return {CLASS_DIGIT, false, (rules & NAME_RULE_FLAG_NO_DIGITS) != 0, CLASS_ANY};
    if (ch == ' ')
        return {CLASS_SPACE, false, (rules & NAME_RULE_FLAG_NO_SPACES) != 0, CLASS_ANY & ~CLASS_SPACE};
    return Rejected(ch);
}

CharClass Classify(wchar_t ch, uint32_t mode, bool tag, uint32_t rules) {
    switch (mode) {
    case NAME_MODE_CHS: return ClassChinese(ch, tag, STR_CJK_SIMPLIFIED);
    case NAME_MODE_CHT: return ClassChinese(ch, tag, STR_CJK_TRADITIONAL);
    case NAME_MODE_ENGLISH: return ClassEnglish(ch, tag);
    case NAME_MODE_JPN: return ClassJapanese(ch, tag);
    default: return ClassKorean(ch, tag, rules);
    }
}

// The classifiers for the other four modes refuse digits whatever the rules say, and the Chinese
// and Japanese ones refuse spaces too. The asserted masks make sure the rule word agrees with
// them.
void CheckForcedRules(uint32_t mode, uint32_t rules) {
    switch (mode) {
    case NAME_MODE_ENGLISH:
        ASSERT_MSG((rules & NAME_RULE_FLAGS_ENGLISH_FORCE) == NAME_RULE_FLAGS_ENGLISH_FORCE,
                   "(nameRules & NAME_RULE_FLAGS_ENGLISH_FORCE) == NAME_RULE_FLAGS_ENGLISH_FORCE");
        break;
    case NAME_MODE_CHS:
        ASSERT_MSG((rules & NAME_RULE_FLAGS_CHS_FORCE) == NAME_RULE_FLAGS_CHS_FORCE,
                   "(nameRules & NAME_RULE_FLAGS_CHS_FORCE) == NAME_RULE_FLAGS_CHS_FORCE");
        break;
    case NAME_MODE_CHT:
        ASSERT_MSG((rules & NAME_RULE_FLAGS_CHT_FORCE) == NAME_RULE_FLAGS_CHT_FORCE,
                   "(nameRules & NAME_RULE_FLAGS_CHT_FORCE) == NAME_RULE_FLAGS_CHT_FORCE");
        break;
    case NAME_MODE_JPN:
        ASSERT_MSG((rules & NAME_RULE_FLAGS_JPN_FORCE) == NAME_RULE_FLAGS_JPN_FORCE,
                   "(nameRules & NAME_RULE_FLAGS_JPN_FORCE) == NAME_RULE_FLAGS_JPN_FORCE");
        break;
    default:
        // Korean asks for just one of these three bits, where the other modes demand their whole
        // mask.
        ASSERT_MSG(rules & (NAME_RULE_FLAG_MAXIMUM_CHARS | NAME_RULE_FLAG_MINIMUM_CHARS | NAME_RULE_FLAG_NO_FOREIGN_CHARS),
                   "nameRules & (NAME_RULE_FLAG_MAXIMUM_CHARS | NAME_RULE_FLAG_MINIMUM_CHARS | "
                   "NAME_RULE_FLAG_NO_FOREIGN_CHARS)");
        break;
    }
}

// Applies the rules that need the whole name: its last character and the set of classes seen. It
// may overwrite that last character in dst. Check calls it only for a name that is not empty, so
// count is at least 1 and `last` is not null.
uint32_t EndRules(wchar_t* dst, uint32_t count, uint32_t mode, uint32_t rules, uint32_t checkFlags, uint32_t seen) {
    uint32_t failed = 0;
    wchar_t* last = count ? &dst[count - 1] : nullptr;
    switch (mode) {
    case NAME_MODE_ENGLISH:
        // With spaces banned, as in tags, the break skips the trailing-space and two-word tests.
        // The space itself stays in dst: the tag "A B" comes back unchanged with NO_SPACES set.
        if (rules & NAME_RULE_FLAG_NO_SPACES) {
            if (seen & CLASS_SPACE)
                failed |= NAME_RULE_FLAG_NO_SPACES;
            break;
        }
        // The trailing space still counts as seen, so "Alice " becomes "Alice#" and fails with
        // NO_FOREIGN_CHARS alone, not with MULTIPLE_WORDS as well.
        if (*last == ' ') {
            *last = NAME_REJECTED;
            failed |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
        }
        // English names are given and family name; the check's flag 0x1 would waive it.
        if (!(seen & CLASS_SPACE) && !(checkFlags & 0x1))
            failed |= NAME_RULE_FLAG_MULTIPLE_WORDS;
        break;
    case NAME_MODE_CHS:
    case NAME_MODE_CHT:
        if (seen & CLASS_SPACE)
            failed |= NAME_RULE_FLAG_NO_SPACES;
        if ((rules & NAME_RULE_FLAG_NATIVE_CHARS) && !(seen & CLASS_IDEOGRAPH))
            failed |= NAME_RULE_FLAG_NATIVE_CHARS;
        break;
    case NAME_MODE_JPN:
        if (*last == ' ' || *last == 0x30FB) {
            *last = NAME_REJECTED;
            failed |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
        }
        if (seen & CLASS_SPACE)
            failed |= NAME_RULE_FLAG_NO_SPACES;
        if ((rules & NAME_RULE_FLAG_NATIVE_CHARS) && !(seen & (CLASS_IDEOGRAPH | CLASS_KANA)))
            failed |= NAME_RULE_FLAG_NATIVE_CHARS;
        break;
    default:
        // ClassKorean has already written '#' over spaces when they are banned, so the trailing
        // space needs handling only when they are allowed.
        if (rules & NAME_RULE_FLAG_NO_SPACES) {
            if (seen & CLASS_SPACE)
                failed |= NAME_RULE_FLAG_NO_SPACES;
        } else if (*last == ' ') {
            *last = NAME_REJECTED;
            failed |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
        }
        if ((rules & NAME_RULE_FLAG_NATIVE_CHARS) && !(seen & CLASS_SYLLABLE))
            failed |= NAME_RULE_FLAG_NATIVE_CHARS;
        break;
    }
    return failed;
}

// Makes one pass that copies and classifies, then adds the length and whole-name rules, and
// finally marks what lies beyond the maximum. maxDstChars includes the terminator. The outputs are
// written even when the name fails, so a caller can show the marked text.
void Check(wchar_t* dst, const wchar_t* src, uint32_t maxDstChars, uint32_t mode, uint32_t minimum, uint32_t maximum,
           uint32_t rules, uint32_t checkFlags, uint32_t* failedRuleFlags, int32_t* vacant) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT_MSG(maxDstChars, "cchMaxDst");
    ASSERT(failedRuleFlags);
    ASSERT_MSG(vacant, "vacantEnglishCount");
    ASSERT_MSG(mode < NAME_MODES, "(unsigned)nameMode < NAME_MODES");
    ASSERT_MSG(1 < maxDstChars, "1 < maxDstChars");
    ASSERT_MSG(1 < maximum, "1 < maxValidChars");
    CheckForcedRules(mode, rules);

    bool tag = (checkFlags & CHECK_TAG_START) != 0;
    // A name starts as if after a space, so it must open like a new word. A tag starts as if after
    // "other", which lets it open with a lower-case letter.
    uint32_t previous = tag ? CLASS_OTHER : CLASS_SPACE;
    uint32_t seen = 0;
    uint32_t count = 0;
    uint32_t wide = 0;
    *vacant = int32_t(maximum);
    bool terminated = false;
    for (; count < maxDstChars; ++count) {
        wchar_t ch = src[count];
        if (!ch) {
            terminated = true;
            break;
        }
        CharClass type = Classify(ch, mode, tag, rules);
        if (type.rejected) {
            ch = NAME_REJECTED;
            seen |= type.bit;
        } else if (!(type.after & previous)) {
            ch = NAME_REJECTED;
            // A misplaced character records only the fault, not its own class, so it cannot
            // satisfy the native-script or two-word rule.
            seen |= CLASS_FAULT;
        } else {
            seen |= type.bit;
        }
        // The real class is kept even for a faulted character, so one mistake costs one '#': in
        // "AlIce" the c follows a capital and passes.
        previous = type.bit;
        dst[count] = ch;
        wide += type.wide ? 1 : 0;
        *vacant -= type.wide ? 2 : 1;
    }

    // Three ideographs make 6 units in a name and 3 in a tag.
    uint32_t units = count + ((checkFlags & CHECK_WIDE_ONCE) ? 0 : wide);
    // Without a terminator among the first maxDstChars characters, the text cannot fit together
    // with its own terminator, so it is too long even if below the mode's maximum.
    uint32_t failed = terminated ? 0 : NAME_RULE_FLAG_MAXIMUM_CHARS;
    if ((rules & NAME_RULE_FLAG_MINIMUM_CHARS) && units < minimum)
        failed |= NAME_RULE_FLAG_MINIMUM_CHARS;
    // An empty string has no last character for EndRules to look at. Its flag is set whatever the
    // rules say, so an empty tag reports it too.
    if (!count) {
        failed |= mode == NAME_MODE_ENGLISH ? NAME_RULE_FLAG_MULTIPLE_WORDS : NAME_RULE_FLAG_NATIVE_CHARS;
    } else {
        if ((rules & NAME_RULE_FLAG_MAXIMUM_CHARS) && units > maximum)
            failed |= NAME_RULE_FLAG_MAXIMUM_CHARS;
        if (seen & (CLASS_OTHER | CLASS_FAULT))
            failed |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
        if ((seen & CLASS_DIGIT) && (mode != NAME_MODE_KOR || (rules & NAME_RULE_FLAG_NO_DIGITS)))
            failed |= NAME_RULE_FLAG_NO_DIGITS;
        // When the source filled dst, the last slot is about to become the terminator, so the
        // character before it is treated as the last.
        failed |= EndRules(dst, count < maxDstChars ? count : maxDstChars - 1, mode, rules, checkFlags, seen);
    }

    if (failed & NAME_RULE_FLAG_MAXIMUM_CHARS) {
        // count can equal maxDstChars only when no terminator was found. That case always sets the
        // maximum flag, so this clamp runs before dst[count] is written and keeps the write inside
        // dst.
        if (count > maxDstChars - 1)
            count = maxDstChars - 1;
        // What lies beyond the maximum shows as rejected, wide characters taking two places.
        uint32_t position = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // The width comes from src because dst may already hold '#', which would count as
            // narrow.
            bool isWide = Classify(src[i], mode, tag, rules).wide;
            if (position >= maximum)
                dst[i] = NAME_REJECTED;
            position += isWide ? 2 : 1;
        }
    }
    dst[count] = 0;
    *failedRuleFlags = failed;
}

// Space and the codes 9 to 13, tab to carriage return. The ideographic space U+3000 is not among
// them and stays in a name as an ordinary character.
bool IsBlank(wchar_t ch) {
    return ch == ' ' || (ch >= 9 && ch <= 13);
}

}  // namespace

uint32_t GameNameModeGetRules(uint32_t mode) {
    return mode < NAME_MODES ? s_modes[mode].rules : 0;
}

uint32_t GameTagGetRules(uint32_t mode) {
    return mode < NAME_MODES ? TAG_RULES : 0;
}

void GameNameModeGetLength(uint32_t mode, uint32_t* cchMin, uint32_t* cchMax) {
    ASSERT(cchMin);
    ASSERT(cchMax);
    *cchMin = mode < NAME_MODES ? s_modes[mode].minimum : 0;
    *cchMax = mode < NAME_MODES ? s_modes[mode].nameMaximum : 0;
}

void GameGuildNameGetLength(uint32_t mode, uint32_t* cchMin, uint32_t* cchMax) {
    ASSERT(cchMin);
    ASSERT(cchMax);
    *cchMin = mode < NAME_MODES ? s_modes[mode].minimum : 0;
    *cchMax = mode < NAME_MODES ? s_modes[mode].guildMaximum : 0;
}

void GameTagGetLength(uint32_t mode, uint32_t* cchMin, uint32_t* cchMax) {
    ASSERT(cchMin);
    ASSERT(cchMax);
    *cchMin = mode < NAME_MODES ? TAG_MINIMUM : 0;
    *cchMax = mode < NAME_MODES ? TAG_MAXIMUM : 0;
}

const uint32_t* GameNameGetModes(uint32_t homeTerritory, uint32_t* nameModeCount) {
    ASSERT(nameModeCount);
    const ModeList& list = s_nameModes[homeTerritory < HOME_TERRITORIES ? homeTerritory : 0];
    *nameModeCount = list.count;
    return list.modes;
}

const uint32_t* GameTagGetModes(uint32_t homeTerritory, uint32_t* nameModeCount) {
    ASSERT(nameModeCount);
    const ModeList& list = s_tagModes[homeTerritory < HOME_TERRITORIES ? homeTerritory : 0];
    *nameModeCount = list.count;
    return list.modes;
}

void GameNameValidate(wchar_t* dst, const wchar_t* src, uint32_t cchMaxDst, uint32_t mode, uint32_t* failedRuleFlags,
                      int32_t* vacantEnglishCount) {
    ASSERT_MSG(mode < NAME_MODES, "(unsigned)nameMode < NAME_MODES");
    const ModeLimits& limits = s_modes[mode];
    Check(dst, src, cchMaxDst, mode, limits.minimum, limits.nameMaximum, limits.rules, 0, failedRuleFlags,
          vacantEnglishCount);
}

void GameGuildNameValidate(wchar_t* dst, const wchar_t* src, uint32_t cchMaxDst, uint32_t mode,
                           uint32_t* failedRuleFlags, int32_t* vacantEnglishCount) {
    ASSERT_MSG(mode < NAME_MODES, "(unsigned)nameMode < NAME_MODES");
    const ModeLimits& limits = s_modes[mode];
    Check(dst, src, cchMaxDst, mode, limits.minimum, limits.guildMaximum, limits.rules, 0, failedRuleFlags,
          vacantEnglishCount);
}

void GameTagValidate(wchar_t* dst, const wchar_t* src, uint32_t cchMaxDst, uint32_t mode, uint32_t* failedRuleFlags,
                     int32_t* vacantEnglishCount) {
    Check(dst, src, cchMaxDst, mode, TAG_MINIMUM, TAG_MAXIMUM, TAG_RULES, CHECK_TAG, failedRuleFlags,
          vacantEnglishCount);
}

// Works in place because the write index never overtakes the read position: the one space written
// stands for at least one blank already read. Only a blank starts a word, so "o'neil" becomes
// "O'neil".
uint32_t GameNameNormalize(wchar_t* name) {
    ASSERT(name);
    uint32_t out = 0;
    uint32_t letters = 0;
    bool wordStart = true;
    bool pendingSpace = false;
    for (const wchar_t* in = name; *in; ++in) {
        wchar_t ch = *in;
        if (IsBlank(ch)) {
            // Blanks are only noted here and written once another character follows. Leading
            // blanks are dropped because nothing has been written yet, trailing ones because
            // nothing comes after.
            pendingSpace = out != 0;
            wordStart = true;
            continue;
        }
        if (pendingSpace)
            name[out++] = ' ';
        pendingSpace = false;
        if (ch >= 'a' && ch <= 'z' && wordStart)
            ch = wchar_t(ch - 'a' + 'A');
        else if (ch >= 'A' && ch <= 'Z' && !wordStart)
            ch = wchar_t(ch - 'A' + 'a');
        name[out++] = ch;
        // Counts all non-blank characters, digits and symbols included.
        ++letters;
        wordStart = false;
    }
    name[out] = 0;
    return letters < 2 ? GAME_NAME_ERROR_MALFORMED : 0;
}

bool GamePasswordIsValid(const wchar_t* password) {
    const uint32_t GAME_PASSWORD_MIN_CHARS = 7;
    return StrLen(password) >= GAME_PASSWORD_MIN_CHARS;
}

// Capitals are not accepted; GameEmailValidate lower-cases before it asks.
bool GameEmailCharIsValid(wchar_t ch, uint32_t flags) {
    if ((ch >= 'a' && ch <= 'z') || IsDigit(ch))
        return true;
    if (ch == '+' || ch == '-' || ch == '.' || ch == '@' || ch == '_')
        return true;
    return (flags & GAME_EMAIL_FLAG_BACKSLASH) && (ch == ';' || ch == '\\');
}

// A single pass with three outcomes in order of weight. Running out of room returns at once; a
// missing '@' or required dot outranks what was found on the way; otherwise the recorded result
// stands, where malformed replaces invalid character but not the reverse.
uint32_t GameEmailValidate(wchar_t* dst, const wchar_t* src, uint32_t dstChars, uint32_t flags) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    bool needDot = !(flags & GAME_EMAIL_FLAG_NO_DOT);
    bool atSeen = false;
    bool dotSeen = false;  // the '.' after the '@'
    bool partEmpty = true;
    wchar_t previous = 0;
    uint32_t result = 0;
    for (uint32_t i = 0;; ++i) {
        // This is also what bounds the loop: at the last slot the function either returns here or
        // finds the terminator just below.
        if (i == dstChars - 1) {
            dst[i] = 0;
            if (src[i])
                return GAME_NAME_ERROR_TOO_LONG;
        }
        wchar_t ch = src[i];
        if (!ch) {
            dst[i] = 0;
            bool complete = atSeen && (dotSeen || !needDot);
            return complete ? result : GAME_NAME_ERROR_MALFORMED;
        }
        if (ch >= 'A' && ch <= 'Z')
            ch = wchar_t(ch - 'A' + 'a');
        bool at = ch == '@' || (ch == '\\' && (flags & GAME_EMAIL_FLAG_BACKSLASH));
        bool separator = at || ch == '.';
        bool previousSeparator = previous == '.' || previous == '@' ||
                                 (previous == '\\' && (flags & GAME_EMAIL_FLAG_BACKSLASH));
        // Reading one further is within the string, since src[i] is not its terminator.
        bool last = !src[i + 1];
        // Besides unknown characters this refuses an ending other than a letter or digit, a '+'
        // after the '@', a second '@' and two separators in a row.
        bool bad = !GameEmailCharIsValid(ch, flags) || (last && !IsDigit(ch) && !StrCharIsLetter(ch)) ||
                   (ch == '+' && atSeen) || (at && atSeen) || (separator && previousSeparator);
        // A separator closing an empty part makes the address malformed, whatever else is wrong.
        if (separator && partEmpty)
            result = GAME_NAME_ERROR_MALFORMED;
        else if (bad && !result)
            result = GAME_NAME_ERROR_INVALID_CHAR;
        if (at && !atSeen)
            atSeen = true;
        else if (ch == '.' && atSeen)
            dotSeen = true;
        // Starts out true, so a leading separator counts as closing an empty part: "@b.com" is
        // malformed although no character is replaced by '#'.
        partEmpty = separator;
        // Keeps the character itself and not the '#' written for it, so a run of separators is
        // still recognised.
        previous = ch;
        dst[i] = bad ? L'#' : ch;
    }
}
