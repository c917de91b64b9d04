// The language fix-ups of text.h: the last pass of every decode, which cuts the substituted text
// into spans and replaces each bracket tag by the article, ending or particle that the text
// around it calls for, and writes the digit separators that number formatting marked.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/text/textint.h"

// Names whose hash the table gives for three attributes; string texts use them.
const wchar_t TEXT_FIXUP_NAME_ADDRESSEE_MALE[] = L"maleeereoie";
// Tags are found by the StrHashI of their name, so a change to one of these strings needs the
// matching value in FixupHash and a new place for its row in the sorted table.
const wchar_t TEXT_FIXUP_NAME_ADDRESSEE_FEMALE[] = L"femalefjtenme";
const wchar_t TEXT_FIXUP_NAME_PROPER[] = L"namekkwlnym";

namespace {

// StrHashI of the tag names.
enum FixupHash : uint32_t {
    // The values rise down the list in the same order as the rows of s_fixups, so a new tag goes
    // in by its hash and not by its meaning.
    HASH_ADDRESSEE_MALE = 74965018,
    HASH_M = 193050466,
    HASH_PROPER = 207286252,
    HASH_U = 249582594,
    HASH_E = 249582642,
    HASH_KO_GWA_WA = 256045730,
    HASH_EINEM = 380853237,
    HASH_PN = 469753480,
    HASH_PF = 631346411,
    HASH_DEN = 737787230,
    HASH_AN = 756582372,
    HASH_NOSEP = 797829054,
    HASH_S = 866511554,
    HASH_DROP_VOWEL = 936022371,
    HASH_F = 1103992978,
    HASH_RBRACKET = 1174086064,
    HASH_KO_EUN_NEUN = 1189525309,
    HASH_EN = 1201176624,
    HASH_UN = 1201176704,
    HASH_PLUR = 1221997496,
    HASH_A = 1526871743,
    HASH_EINES = 1588564053,
    HASH_EL = 1725821766,
    HASH_LBRACKET = 1775630098,
    HASH_HI = 1846361893,
    HASH_I = 1863163165,
    HASH_KO_EURO_RO = 1933144769,
    HASH_ER = 2001996044,
    HASH_SEP = 2016226546,
    HASH_DER = 2049259410,
    HASH_ADDRESSEE_FEMALE = 2116279466,
    HASH_REPLACE_FEMALE = 2181008818,
    HASH_DES = 2181798029,
    HASH_EINEN = 2258728354,
    HASH_NULL = 2486806338,
    HASH_N = 2612514483,
    HASH_SING = 2672008909,
    HASH_LE = 2679094220,
    HASH_P = 2684214105,
    HASH_ES = 2942741603,
    HASH_EIN = 3012626176,
    HASH_THE = 3227984926,
    HASH_AL = 3487412850,
    HASH_PM = 3537047912,
    HASH_DEM = 3689932589,
    HASH_KO_I_GA = 3848065850,
    HASH_IL = 3890052522,
    HASH_REPLACE = 3900393415,
    HASH_B = 3900393447,
    HASH_KO_EUL_REUL = 4070312078,
    HASH_REPLACE_PLURAL = 4079463698,
    HASH_X = 4167578316,
};

// ANY marks a row that fits in whatever language, ANYWHERE one that fits both before and after a
// word. TextFixupFind takes them as wildcards on either side of its comparison.
const uint32_t ANY = TEXT_FIXUP_ANY;
const uint32_t SUFFIX = FIXUP_POS_SUFFIX;
const uint32_t PREFIX = FIXUP_POS_PREFIX;
const uint32_t ANYWHERE = FIXUP_POS_ANY;

// Sorted by hash; entries with one hash are tried in this order.
const TextFixup s_fixups[] = {
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_ADDRESSEE_MALE, PREFIX},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_M, PREFIX},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_PROPER, PREFIX},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_U, PREFIX},
    {LANGUAGE_ITALIAN, FIXUP_TYPE_PLURAL, HASH_E, SUFFIX},
    {LANGUAGE_GERMAN, FIXUP_TYPE_PLURAL, HASH_E, SUFFIX},
    {LANGUAGE_KOREAN, FIXUP_TYPE_PARTICLE, HASH_KO_GWA_WA, ANYWHERE},
    {LANGUAGE_GERMAN, FIXUP_TYPE_ARTICLE, HASH_EINEM, ANYWHERE},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_PN, PREFIX},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_PF, PREFIX},
    {LANGUAGE_GERMAN, FIXUP_TYPE_ARTICLE, HASH_DEN, ANYWHERE},
    {LANGUAGE_ENGLISH, FIXUP_TYPE_ARTICLE, HASH_AN, ANYWHERE},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_NOSEP, PREFIX},
    {LANGUAGE_SPANISH, FIXUP_TYPE_PLURAL, HASH_S, SUFFIX},
    {LANGUAGE_ENGLISH, FIXUP_TYPE_PLURAL, HASH_S, SUFFIX},
    {LANGUAGE_FRENCH, FIXUP_TYPE_PLURAL, HASH_S, SUFFIX},
    {LANGUAGE_GERMAN, FIXUP_TYPE_PLURAL, HASH_S, SUFFIX},
    {LANGUAGE_ITALIAN, FIXUP_TYPE_PLURAL, HASH_DROP_VOWEL, SUFFIX},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_F, PREFIX},
    {ANY, FIXUP_TYPE_ESCAPE, HASH_RBRACKET, ANYWHERE},
    {LANGUAGE_KOREAN, FIXUP_TYPE_PARTICLE, HASH_KO_EUN_NEUN, ANYWHERE},
    {LANGUAGE_GERMAN, FIXUP_TYPE_PLURAL, HASH_EN, SUFFIX},
    {LANGUAGE_SPANISH, FIXUP_TYPE_ARTICLE, HASH_UN, ANYWHERE},
    {LANGUAGE_FRENCH, FIXUP_TYPE_ARTICLE, HASH_UN, ANYWHERE},
    {LANGUAGE_ITALIAN, FIXUP_TYPE_ARTICLE, HASH_UN, ANYWHERE},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_PLUR, ANYWHERE},
    {LANGUAGE_ITALIAN, FIXUP_TYPE_PLURAL, HASH_A, SUFFIX},
    {LANGUAGE_GERMAN, FIXUP_TYPE_ARTICLE, HASH_EINES, ANYWHERE},
    {LANGUAGE_SPANISH, FIXUP_TYPE_ARTICLE, HASH_EL, ANYWHERE},
    {ANY, FIXUP_TYPE_ESCAPE, HASH_LBRACKET, ANYWHERE},
    {LANGUAGE_ITALIAN, FIXUP_TYPE_PLURAL, HASH_HI, SUFFIX},
    {LANGUAGE_ITALIAN, FIXUP_TYPE_PLURAL, HASH_I, SUFFIX},
    {LANGUAGE_KOREAN, FIXUP_TYPE_PARTICLE, HASH_KO_EURO_RO, ANYWHERE},
    {LANGUAGE_GERMAN, FIXUP_TYPE_PLURAL, HASH_ER, SUFFIX},
    {ANY, FIXUP_TYPE_ESCAPE, HASH_SEP, ANYWHERE},
    {LANGUAGE_GERMAN, FIXUP_TYPE_ARTICLE, HASH_DER, ANYWHERE},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_ADDRESSEE_FEMALE, PREFIX},
    {ANY, FIXUP_TYPE_GENDER, HASH_REPLACE_FEMALE, SUFFIX},
    {LANGUAGE_GERMAN, FIXUP_TYPE_ARTICLE, HASH_DES, ANYWHERE},
    {LANGUAGE_GERMAN, FIXUP_TYPE_ARTICLE, HASH_EINEN, ANYWHERE},
    {ANY, FIXUP_TYPE_ESCAPE, HASH_NULL, ANYWHERE},
    {LANGUAGE_GERMAN, FIXUP_TYPE_PLURAL, HASH_N, SUFFIX},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_N, PREFIX},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_SING, ANYWHERE},
    {LANGUAGE_FRENCH, FIXUP_TYPE_ARTICLE, HASH_LE, ANYWHERE},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_P, PREFIX},
    {LANGUAGE_SPANISH, FIXUP_TYPE_PLURAL, HASH_ES, SUFFIX},
    {LANGUAGE_GERMAN, FIXUP_TYPE_ARTICLE, HASH_EIN, ANYWHERE},
    {LANGUAGE_ENGLISH, FIXUP_TYPE_ARTICLE, HASH_THE, ANYWHERE},
    {LANGUAGE_FRENCH, FIXUP_TYPE_PLURAL, HASH_AL, SUFFIX},
    {ANY, FIXUP_TYPE_ATTRIBUTE, HASH_PM, PREFIX},
    {LANGUAGE_GERMAN, FIXUP_TYPE_ARTICLE, HASH_DEM, ANYWHERE},
    {LANGUAGE_KOREAN, FIXUP_TYPE_PARTICLE, HASH_KO_I_GA, ANYWHERE},
    {LANGUAGE_ITALIAN, FIXUP_TYPE_ARTICLE, HASH_IL, ANYWHERE},
    {ANY, FIXUP_TYPE_PLURAL, HASH_REPLACE, SUFFIX},
    {ANY, FIXUP_TYPE_BARRIER, HASH_B, ANYWHERE},
    {LANGUAGE_KOREAN, FIXUP_TYPE_PARTICLE, HASH_KO_EUL_REUL, ANYWHERE},
    {ANY, FIXUP_TYPE_PLURAL, HASH_REPLACE_PLURAL, SUFFIX},
    {LANGUAGE_FRENCH, FIXUP_TYPE_PLURAL, HASH_X, SUFFIX},
};
const uint32_t FIXUPS = sizeof(s_fixups) / sizeof(s_fixups[0]);
// Catches a row lost or added by accident. It does not check the order, on which the binary search
// depends.
static_assert(FIXUPS == 59, "the fix-up table has 59 entries");

// An escaped '<' is shown through the markup's quote of one character, so that literal text
// from players never opens a tag.
const wchar_t MARKUP_QUOTE_ONE[] = L"<quote=1>";

// At most this many characters of an unknown tag go into the warning.
const uint32_t WARN_TAG_CHARS = 15;

// Everything from 192 up counts as a letter, which takes in the accented Latin letters and the
// Korean syllables, while 128 to 191 separate words. BuildSpans and DeletePrecedingWord share this
// test, so a replacement removes the same word that the spans show.
bool IsWordChar(wchar_t ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch >= 192;
}

bool IsDigit(wchar_t ch) {
    return ch >= '0' && ch <= '9';
}

// The order matters: the values index the columns of the article tables, and each plural lies
// three above its singular, so GENDER_F + GENDER_PM is 1 + 3 = 4, GENDER_PF.
enum Gender { GENDER_M, GENDER_F, GENDER_N, GENDER_PM, GENDER_PF, GENDER_PN };

// One object serves one string. It cuts the source into spans, resolves the tags and only then
// writes, since an article depends on words and attributes that come after it. The context, the
// source and the output are borrowed and must outlive it.
class CFixupPass {
public:
    CFixupPass(ITextContext* context, TArray<wchar_t>* out, const wchar_t* source, uint32_t language,
               uint32_t female)
        : m_spans(context->m_spanArray), m_out(out), m_source(source), m_language(language), m_female(female) {}

    void Run() {
        // The array belongs to the context and is used again by later passes. Spans left in it
        // would be taken for part of this text, with positions that belong to another string.
        ASSERT_MSG(!m_spans.Count(), "!m_spanArray.Count()");
        BuildSpans();
        LookUp();
        for (uint32_t i = 0; i < m_spans.Count(); ++i) {
            // LookUp has turned the tags it could not resolve into plain spans, so a span that is
            // still a fix-up has an entry here.
            if (m_spans[i].type == SPAN_TYPE_FIXUP)
                Apply(i);
            else
                Copy(m_spans[i], i == m_skipSpaceAt);
        }
        m_out->Add(0);
        // Leaves the array empty, as the check at the start of the next pass demands.
        m_spans.SetCount(0);
    }

private:
    // --- Spans ---

    void AddSpan(uint32_t start, uint32_t end, uint32_t type) {
        // Ends are inclusive, so two spans touch when end + 1 == start: the letters of "item" at 4
        // to 7 become the one span 4..7. Tags stay apart even when they touch, because each needs
        // its own table entry.
        if (type != SPAN_TYPE_FIXUP && m_spans.Count() && m_spans.Top().type == type && m_spans.Top().end + 1 == start) {
            m_spans.Top().end = end;
            return;
        }
        m_spans.Add({start, end, type, nullptr});
    }

    // The position of the first `close` at or after `from`, before the text or its literal run ends;
    // 0 when there is none.
    uint32_t FindClose(uint32_t from, wchar_t close) const {
        for (uint32_t i = from; m_source[i] >= STRING_CHAR_FIRST; ++i) {
            if (m_source[i] == close)
                return i;
        }
        // The caller starts at i + 1, so 0 cannot be the position of a closing bracket and is free
        // to mean that there is none.
        return 0;
    }

    void BuildSpans() {
        uint32_t i = 0;
        while (m_source[i] != TERM_FINAL) {
            wchar_t ch = m_source[i];
            // Markers become plain spans, so a word or a tag does not run across them; Copy leaves
            // out the ones that may occur.
            if (ch < STRING_CHAR_FIRST) {
                AddSpan(i, i, SPAN_TYPE_OTHER);
                ++i;
            } else if (ch == '\\') {
                // The escaped character goes into the same span as its backslash, so "\[" does not
                // open a tag. A backslash at the end of a run covers only itself, which leaves the
                // marker or the final terminator after it for the loop to see.
                uint32_t end = m_source[i + 1] >= STRING_CHAR_FIRST ? i + 1 : i;
                AddSpan(i, end, SPAN_TYPE_OTHER);
                i = end + 1;
            } else if (ch == '[' || ch == '<') {
                // A bracket left open within its run stays a plain character.
                uint32_t close = FindClose(i + 1, ch == '[' ? L']' : L'>');
                if (close) {
                    // The span takes in both brackets: for "[an]" at 0 it is 0..3, and the name
                    // lies between.
                    AddSpan(i, close, ch == '[' ? SPAN_TYPE_FIXUP : SPAN_TYPE_MARKUP);
                    i = close + 1;
                } else {
                    AddSpan(i, i, SPAN_TYPE_OTHER);
                    ++i;
                }
            } else {
                // Single characters are enough, as AddSpan joins neighbours of one type: "8th"
                // ends up as one word, since digits and letters are both word characters.
                AddSpan(i, i, IsWordChar(ch) ? SPAN_TYPE_WORD : SPAN_TYPE_OTHER);
                ++i;
            }
        }
    }

    // A replacement tag's name runs up to its first double quote, its text from there to the
    // quote before the closing bracket.
    bool IsReplacement(const ITextSpan& span) const {
        // The second test leaves out a tag that holds nothing but one quote. There the quote is
        // the whole name, and hashing up to the bracket gives the same one character.
        return m_source[span.end - 1] == '"' && span.end - 1 > span.start + 1;
    }

    // The loop has no bound of its own, so the tag must contain a quote. LookUp asks IsReplacement
    // first, and Replace is called for tags whose name ends in a quote.
    uint32_t FirstQuote(const ITextSpan& span) const {
        uint32_t i = span.start + 1;
        while (m_source[i] != '"')
            ++i;
        return i;
    }

    // The position is carried from span to span: a word makes the next tag a suffix, while plain
    // text or markup makes it a prefix. A tag leaves it unchanged, so several tags in a row after
    // a word are all suffixes. This separates rows with one hash: in German "Katze[n]" is the
    // plural ending, "[n]Haus" the neuter attribute.
    void LookUp() {
        uint32_t position = FIXUP_POS_PREFIX;
        for (ITextSpan& span : m_spans) {
            if (span.type == SPAN_TYPE_WORD) {
                position = FIXUP_POS_SUFFIX;
                continue;
            }
            if (span.type != SPAN_TYPE_FIXUP) {
                position = FIXUP_POS_PREFIX;
                continue;
            }
            // The name includes the opening quote but not the replacement text. For [pl:"mice"] at
            // 0 the first quote is at 4, nameEnd is 5 and the four characters pl:" are hashed,
            // whatever word follows.
            uint32_t nameEnd = IsReplacement(span) ? FirstQuote(span) + 1 : span.end;
            uint32_t hash = StrHashI(m_source + span.start + 1, nameEnd - span.start - 1);
            span.fixup = TextFixupFind(hash, m_language, position);
            // English tags work in the other languages too. The entry found this way carries
            // LANGUAGE_ENGLISH, which sends Apply to the English rules: "[the] arc" in French
            // gives "the arc".
            if (!span.fixup && m_language != LANGUAGE_ENGLISH)
                span.fixup = TextFixupFind(hash, LANGUAGE_ENGLISH, position);
            if (span.fixup)
                continue;
            wchar_t tag[WARN_TAG_CHARS + 1];
            uint32_t length = span.end - span.start + 1;
            // The size passed counts the terminator: "[xyz]" has 5 characters and passes 6, and a
            // long tag passes 16, which is the size of the buffer.
            StrCopy(tag, m_source + span.start, (length < WARN_TAG_CHARS ? length : WARN_TAG_CHARS) + 1);
            LogMsgUnicode(2, L"Invalid text fixup %s hash %u language %u position %u", tag, hash, m_language, position);
            LogMsgUnicode(2, L"in text string \"%s\"", m_source);
            // As a plain span the tag is copied as it was written, and the scans, which read the
            // entry of each fix-up span they meet, do not run into a null one.
            span.type = SPAN_TYPE_OTHER;
        }
    }

    // --- Output ---

    void Write(const wchar_t* text) {
        for (; *text; ++text)
            m_out->Add(*text);
    }

    void Copy(const ITextSpan& span, bool skipSpace) {
        uint32_t i = span.start;
        // Takes at most one space, and only from the start of the span: "[an] [u]water" gives
        // "water", while a second space would stay.
        if (skipSpace && m_source[i] == ' ')
            ++i;
        for (; i <= span.end; ++i) {
            wchar_t ch = m_source[i];
            // These two markers only divide the source and have no place in the output. Another
            // control character that gets this far trips the check below.
            if (ch == TERM_INTERMEDIATE || ch == CONCAT_LITERAL)
                continue;
            ASSERT_MSG(ch >= STRING_CHAR_FIRST, "ch >= STRING_CHAR_FIRST");
            if (ch == '\\') {
                // A backslash that ends its run escapes nothing and is dropped.
                if (i == span.end || m_source[i + 1] < STRING_CHAR_FIRST)
                    continue;
                // The escaped character is written without its backslash. A '<' gets the quote in
                // front of it, so "\<b>" becomes "<quote=1><b>".
                ch = m_source[++i];
                if (ch == '<')
                    Write(MARKUP_QUOTE_ONE);
            }
            m_out->Add(ch);
        }
    }

    // Works on the output and not on the spans, so letters that an earlier tag added to the word
    // go too. It stops at the first character that is not part of a word, or when the output is
    // empty.
    void DeletePrecedingWord() {
        while (m_out->Count() && IsWordChar(m_out->Top()))
            m_out->Pop();
    }

    bool EndsWith(wchar_t ch) const { return m_out->Count() && m_out->Top() == ch; }

    // --- Tests over the spans around a tag ---

    bool Is(uint32_t index, uint32_t hash) const {
        // The entry is read without a null check, so the tests in this group are valid only once
        // LookUp has run.
        const ITextSpan& span = m_spans[index];
        return span.type == SPAN_TYPE_FIXUP && span.fixup->hash == hash;
    }

    // The hash alone is not enough: [n] is a plural ending after a German word and the neuter
    // attribute before one, and only the second may count here.
    bool IsAttribute(uint32_t index, uint32_t hash) const {
        return Is(index, hash) && m_spans[index].fixup->type == FIXUP_TYPE_ATTRIBUTE;
    }

    // A barrier or an article ends every scan away from a tag.
    bool EndsScan(uint32_t index) const {
        const ITextSpan& span = m_spans[index];
        return span.type == SPAN_TYPE_FIXUP &&
               (span.fixup->type == FIXUP_TYPE_BARRIER || span.fixup->type == FIXUP_TYPE_ARTICLE);
    }

    // A word that begins with a digit is taken for a count. So the 2 in "[un] 2[plur] [m]perros"
    // does not close the stretch in which [plur] still speaks for the article.
    bool IsNonDigitWord(uint32_t index) const {
        return m_spans[index].type == SPAN_TYPE_WORD && !IsDigit(m_source[m_spans[index].start]);
    }

    // The gender the attributes after an article give (French and German).
    Gender GenderAhead(uint32_t at) const {
        // The nearest gender attribute wins. A plural attribute gives its gender as well, but the
        // callers have asked PluralAhead before. The result stays within 0 to 2, since it indexes
        // tables of three columns.
        for (uint32_t i = at + 1; i < m_spans.Count() && !EndsScan(i); ++i) {
            if (IsAttribute(i, HASH_M) || IsAttribute(i, HASH_PM))
                return GENDER_M;
            if (IsAttribute(i, HASH_F) || IsAttribute(i, HASH_PF))
                return GENDER_F;
            if (IsAttribute(i, HASH_N) || IsAttribute(i, HASH_PN))
                return GENDER_N;
        }
        // A noun without an attribute also ends up here, which is why the French tables show both
        // forms in this column.
        return GENDER_N;
    }

    // Gender and number after an article (Italian and Spanish), a plural giving the plural forms.
    Gender GenderNumberAhead(uint32_t at) const {
        static const struct {
            uint32_t hash;
            Gender gender;
        } GENDERS[] = {{HASH_M, GENDER_M},   {HASH_F, GENDER_F},   {HASH_N, GENDER_N},
                       {HASH_PM, GENDER_PM}, {HASH_PF, GENDER_PF}, {HASH_PN, GENDER_PN}};
        bool found = false;
        Gender gender = GENDER_N;
        bool plural = false;
        bool wordSeen = false;
        // The scan goes on after the first gender, as the number may follow later. The first
        // gender is kept, whereas of several number tags the last one counts.
        for (uint32_t i = at + 1; i < m_spans.Count() && !EndsScan(i); ++i) {
            wordSeen = wordSeen || IsNonDigitWord(i);
            for (const auto& g : GENDERS) {
                if (!found && IsAttribute(i, g.hash)) {
                    found = true;
                    gender = g.gender;
                }
            }
            // [p] counts wherever it stands, [plur] only before the first word that is not a
            // count. "[il] [m]libro e 2[plur]" stays singular, because "libro" comes before the
            // [plur].
            if (IsAttribute(i, HASH_P) || (IsAttribute(i, HASH_PLUR) && !wordSeen))
                plural = true;
            if (IsAttribute(i, HASH_SING))
                plural = false;
        }
        // Only a singular is shifted: m becomes 0 + 3, pm. Adding to pm again would give 6, past
        // the last column of the tables.
        if (plural && gender <= GENDER_N)
            gender = Gender(gender + GENDER_PM);
        return gender;
    }

    // The first tag that settles the number ends the scan, unlike in GenderNumberAhead. Reaching
    // an article, a barrier or the end of the text means singular.
    bool PluralAhead(uint32_t at) const {
        bool wordSeen = false;
        for (uint32_t i = at + 1; i < m_spans.Count(); ++i) {
            if (EndsScan(i))
                return false;
            wordSeen = wordSeen || IsNonDigitWord(i);
            if (IsAttribute(i, HASH_PN) || IsAttribute(i, HASH_PF) || IsAttribute(i, HASH_P) || IsAttribute(i, HASH_PM))
                return true;
            if (IsAttribute(i, HASH_PLUR) && !wordSeen)
                return true;
            if (IsAttribute(i, HASH_SING))
                return false;
        }
        return false;
    }

    // Serves the endings, which look back for the count: "2[plur] item[s]" is plural, "1[sing]
    // item[s]" is not, and the nearest number tag wins. A word in between does not matter here,
    // since the noun itself stands between the count and its ending.
    bool PluralBack(uint32_t at) const {
        // The test comes before the decrement, so the loop visits at - 1 down to 0 and does not
        // run at all for the first span.
        for (uint32_t i = at; i-- > 0;) {
            if (EndsScan(i))
                return false;
            if (IsAttribute(i, HASH_PN) || IsAttribute(i, HASH_PF) || IsAttribute(i, HASH_PLUR) ||
                IsAttribute(i, HASH_P) || IsAttribute(i, HASH_PM))
                return true;
            if (IsAttribute(i, HASH_SING))
                return false;
        }
        return false;
    }

    // An attribute beyond the next article or barrier belongs to another noun and is not seen.
    bool AttributeAhead(uint32_t at, uint32_t hash) const {
        for (uint32_t i = at + 1; i < m_spans.Count() && !EndsScan(i); ++i) {
            if (IsAttribute(i, hash))
                return true;
        }
        return false;
    }

    // The next word's first character, respectively its second, lower-cased; 0 when absent.
    wchar_t NextWordChar(uint32_t at, uint32_t offset) const {
        // Passes over tags, markup and punctuation and answers from the first word alone: for
        // "[an] Apple" offset 0 gives 'a'. A word of one letter has no second character and gives
        // 0.
        for (uint32_t i = at + 1; i < m_spans.Count(); ++i) {
            const ITextSpan& span = m_spans[i];
            if (span.type != SPAN_TYPE_WORD)
                continue;
            return span.start + offset <= span.end ? StrCharToLowerLatin1(m_source[span.start + offset]) : 0;
        }
        return 0;
    }

    // Reads the word as it stands in the source, so an ending that a tag in between has written is
    // not considered.
    wchar_t PreviousWordChar(uint32_t at) const {
        for (uint32_t i = at; i-- > 0;) {
            if (m_spans[i].type == SPAN_TYPE_WORD)
                return m_source[m_spans[i].end];
        }
        return 0;
    }

    // --- Rules ---

    // Writes an article; an article that writes nothing or an elided form takes the space after it.
    void WriteArticle(uint32_t at, const wchar_t* text) {
        Write(text);
        // The empty text must be tested first, since the index StrLen(text) - 1 would lie before
        // the string. The next span is noted by its index for Run; if it turns out to be a tag, no
        // space is taken.
        if (!*text || text[StrLen(text) - 1] == '\'')
            m_skipSpaceAt = at + 1;
    }

    void Apply(uint32_t at) {
        const ITextSpan& span = m_spans[at];
        const TextFixup* fixup = span.fixup;
        // Attributes, barriers and [null] match no case in either switch, so they vanish from the
        // output.
        switch (fixup->hash) {
        case HASH_RBRACKET: m_out->Add(']'); break;
        case HASH_LBRACKET: m_out->Add('['); break;
        case HASH_SEP: Separator(at); break;
        case HASH_REPLACE_FEMALE: ReplaceFemale(span); break;
        case HASH_REPLACE:
        case HASH_REPLACE_PLURAL:
            // In the singular the tag is dropped and the word before it stays.
            if (PluralBack(at))
                Replace(span);
            break;
        default: break;
        }
        // The language of the entry decides, not that of the text. This lets English tags work
        // elsewhere, and keeps the attribute [n], whose entry belongs to no single language, out
        // of the German rules.
        switch (fixup->language) {
        case LANGUAGE_ENGLISH: English(at, fixup->hash); break;
        case LANGUAGE_KOREAN: Korean(at, fixup->hash); break;
        case LANGUAGE_FRENCH: French(at, fixup->hash); break;
        case LANGUAGE_GERMAN: German(at, fixup->hash); break;
        case LANGUAGE_ITALIAN: Italian(at, fixup->hash); break;
        case LANGUAGE_SPANISH: Spanish(at, fixup->hash); break;
        default: break;
        }
    }

    void Separator(uint32_t at) {
        // Walks back through one number, over its digits and earlier separators. A [nosep] in
        // front silences each separator in it: "[nosep]1[sep]000" gives "1000". Plain text or a
        // barrier ends the number, so a [nosep] before that has no effect.
        for (uint32_t i = at; i-- > 0;) {
            const ITextSpan& span = m_spans[i];
            if (span.type == SPAN_TYPE_OTHER || (span.type == SPAN_TYPE_FIXUP && span.fixup->type == FIXUP_TYPE_BARRIER))
                break;
            if (IsAttribute(i, HASH_NOSEP))
                return;
        }
        // Relies on French, German, Italian and Spanish having consecutive values. English and
        // Korean lie outside that range and take the comma.
        bool dot = m_language >= LANGUAGE_FRENCH && m_language <= LANGUAGE_SPANISH;
        m_out->Add(dot ? L'.' : L',');
    }

    void Replace(const ITextSpan& span) {
        // The whole word gives way to the text between the quotes: mouse[pl:"mice"] loses "mouse"
        // and gains "mice".
        DeletePrecedingWord();
        // "[f:"]" has a single quote, which both opens and closes an empty text.
        uint32_t first = FirstQuote(span);
        for (uint32_t i = first + 1; i < span.end - 1; ++i)
            m_out->Add(m_source[i]);
    }

    void ReplaceFemale(const ITextSpan& span) {
        // Searches the whole text and not just the part before the tag, so an addressee named
        // later still counts. The first such tag decides, and m_female is asked only when there is
        // none.
        for (uint32_t i = 0; i < m_spans.Count(); ++i) {
            if (IsAttribute(i, HASH_ADDRESSEE_MALE))
                return;
            if (IsAttribute(i, HASH_ADDRESSEE_FEMALE)) {
                Replace(span);
                return;
            }
        }
        if (m_female)
            Replace(span);
    }

    void English(uint32_t at, uint32_t hash) {
        // Before a proper name English leaves the article out, whereas the other languages with
        // articles turn an indefinite one into the definite.
        bool omit = AttributeAhead(at, HASH_U) || AttributeAhead(at, HASH_PROPER);
        if (hash == HASH_AN) {
            if (omit) {
                WriteArticle(at, L"");
                return;
            }
            // Goes by the letter and not by the sound, with 8 in the set for "an 8th". When no
            // word follows, both forms are shown.
            wchar_t next = NextWordChar(at, 0);
            if (!next)
                Write(L"a(n)");
            else if (StrChr(L"aeiou8", next, 6))
                Write(L"an");
            else
                Write(L"a");
        } else if (hash == HASH_THE) {
            WriteArticle(at, omit ? L"" : L"the");
        } else if (hash == HASH_S && PluralBack(at)) {
            Write(L"s");
        }
    }

    void French(uint32_t at, uint32_t hash) {
        if (hash == HASH_S || hash == HASH_X) {
            if (PluralBack(at))
                Write(hash == HASH_S ? L"s" : L"x");
            return;
        }
        if (hash == HASH_AL) {
            // Nouns in -al take -aux in the plural: cheval, chevaux.
            if (PluralBack(at) && EndsWith('l')) {
                // "cheval" becomes "cheva" and then "chevaux". Output that does not end in l is
                // left alone.
                m_out->Pop();
                Write(L"ux");
            }
            return;
        }
        if (AttributeAhead(at, HASH_U)) {
            WriteArticle(at, L"");
            return;
        }
        // A proper name takes no indefinite article, so [un] before one falls through to the
        // definite forms below.
        if (hash == HASH_UN && !AttributeAhead(at, HASH_PROPER)) {
            static const wchar_t* const INDEFINITE[] = {L"un", L"une", L"un(e)"};
            WriteArticle(at, PluralAhead(at) ? L"des" : INDEFINITE[GenderAhead(at)]);
            return;
        }
        // The plural is settled before the elision, because "les" stays whole before a vowel:
        // "[le] [pm]arcs" gives "les arcs".
        if (PluralAhead(at)) {
            WriteArticle(at, L"les");
            return;
        }
        wchar_t next = NextWordChar(at, 0);
        // "l'" serves both genders, so the gender is asked only after this.
        if (next && StrChr(L"aeiouy", next, 6)) {
            WriteArticle(at, L"l'");
            return;
        }
        static const wchar_t* const DEFINITE[] = {L"le", L"la", L"le(la)"};
        WriteArticle(at, DEFINITE[GenderAhead(at)]);
    }

    void German(uint32_t at, uint32_t hash) {
        struct Row {
            uint32_t hash;
            uint32_t properAs;     // the definite row a proper name takes, 0 for the definite rows
            const wchar_t* plural;  // null: nothing
            const wchar_t* forms[3];
        };
        // Each indefinite row names the definite row of the same case, so [einen] before a proper
        // name takes the forms of [den]. The indefinite rows have no plural, as German has none.
        // The columns follow Gender: m, f, n.
        static const Row ROWS[] = {
            {HASH_EIN, HASH_DER, nullptr, {L"ein", L"eine", L"ein"}},
            {HASH_EINEN, HASH_DEN, nullptr, {L"einen", L"eine", L"ein"}},
            {HASH_EINEM, HASH_DEM, nullptr, {L"einem", L"einer", L"einem"}},
            {HASH_EINES, HASH_DES, nullptr, {L"eines", L"einer", L"eines"}},
            {HASH_DER, 0, L"die", {L"der", L"die", L"das"}},
            {HASH_DEN, 0, L"die", {L"den", L"die", L"das"}},
            {HASH_DEM, 0, L"den", {L"dem", L"der", L"dem"}},
            {HASH_DES, 0, L"der", {L"des", L"der", L"des"}},
        };
        static const struct {
            uint32_t hash;
            const wchar_t* text;
        } SUFFIXES[] = {{HASH_E, L"e"}, {HASH_S, L"s"}, {HASH_EN, L"en"}, {HASH_ER, L"er"}, {HASH_N, L"n"}};
        // The endings are dealt with first and return, so that only articles reach the attribute
        // scans below.
        for (const auto& suffix : SUFFIXES) {
            if (suffix.hash == hash) {
                if (PluralBack(at))
                    Write(suffix.text);
                return;
            }
        }
        const Row* row = nullptr;
        for (const Row& candidate : ROWS) {
            if (candidate.hash == hash)
                row = &candidate;
        }
        if (!row)
            return;
        if (AttributeAhead(at, HASH_U)) {
            WriteArticle(at, L"");
            return;
        }
        if (row->properAs && AttributeAhead(at, HASH_PROPER)) {
            // The condition reads row->properAs while the loop changes row. Once the definite row
            // is found the field is 0, which is no row's hash, so the choice stays. "[ein]
            // [namekkwlnym][f]Axt" moves to the row of [der] and gives "die Axt".
            for (const Row& candidate : ROWS) {
                if (candidate.hash == row->properAs)
                    row = &candidate;
            }
        }
        if (PluralAhead(at)) {
            // A row without a plural writes nothing and takes the space along: "[ein] [pm]Hunde"
            // gives "Hunde".
            WriteArticle(at, row->plural ? row->plural : L"");
            return;
        }
        WriteArticle(at, row->forms[GenderAhead(at)]);
    }

    static bool IsItalianVowel(wchar_t ch) {
        // NextWordChar gives 0 for a missing character, which must not count as a vowel. The 15
        // covers five plain and ten accented letters and leaves the terminator out.
        return ch && StrChr(L"aeiou\u00E0\u00E4\u00E8\u00EB\u00EC\u00EF\u00F2\u00F6\u00F9\u00FC", ch, 15);
    }

    // 0 an ordinary consonant, 1 a vowel, h or y, 2 a consonant group that takes lo and uno, 3 no word.
    uint32_t ItalianClass(uint32_t at) const {
        wchar_t first = NextWordChar(at, 0);
        wchar_t second = NextWordChar(at, 1);
        if (!first)
            return 3;
        if (IsItalianVowel(first) || first == 'h' || first == 'y') {
            // An i before another vowel sounds like a consonant: "iogurt" has i and then o, gets
            // class 2 and so "lo iogurt", while "isola" gets class 1.
            bool semivowel = (first == 'i' || first == 0xEC || first == 0xEF) && IsItalianVowel(second);
            return semivowel ? 2 : 1;
        }
        // "zaino" is caught by its z and "sport" by the s before a consonant; "sale" has a vowel
        // after the s and goes on to class 0.
        if ((first == 'g' && second == 'n') || (first == 'p' && (second == 'n' || second == 's')) || first == 'x' ||
            first == 'z' || (first == 's' && !IsItalianVowel(second)))
            return 2;
        return 0;
    }

    void Italian(uint32_t at, uint32_t hash) {
        static const struct {
            uint32_t hash;
            const wchar_t* text;  // null removes the vowel
        } ENDINGS[] = {{HASH_E, L"e"}, {HASH_A, L"a"}, {HASH_I, L"i"}, {HASH_HI, L"hi"}, {HASH_DROP_VOWEL, nullptr}};
        for (const auto& ending : ENDINGS) {
            if (ending.hash != hash)
                continue;
            // The ending takes the place of the last vowel: "libro[i]" gives "libr" and then
            // "libri", "lago[hi]" gives "laghi". If the output does not end in a vowel, nothing is
            // removed or written.
            if (PluralBack(at) && m_out->Count() && IsItalianVowel(StrCharToLowerLatin1(m_out->Top()))) {
                m_out->Pop();
                if (ending.text)
                    Write(ending.text);
            }
            return;
        }
        // Rows by the next word's class, columns m, f, n, pm, pf, pn.
        static const wchar_t* const UN[3][6] = {
            {L"un", L"una", L"un", L"dei", L"delle", L"un"},
            {L"un", L"un'", L"un", L"degli", L"delle", L"un"},
            {L"uno", L"una", L"uno", L"degli", L"delle", L"uno"},
        };
        static const wchar_t* const IL[3][6] = {
            {L"il", L"la", L"il", L"i", L"le", L"il"},
            {L"l'", L"l'", L"l'", L"gli", L"le", L"l'"},
            {L"lo", L"la", L"lo", L"gli", L"le", L"lo"},
        };
        if (AttributeAhead(at, HASH_U)) {
            WriteArticle(at, L"");
            return;
        }
        bool definite = hash == HASH_IL || AttributeAhead(at, HASH_PROPER);
        uint32_t type = ItalianClass(at);
        // Class 3 has no row in the tables, so it must leave before they are indexed.
        if (type == 3) {
            WriteArticle(at, L"");
            return;
        }
        // "[il] [m]zaino" is class 2 and column 0, so IL[2][0] gives "lo".
        WriteArticle(at, (definite ? IL : UN)[type][GenderNumberAhead(at)]);
    }

    void Spanish(uint32_t at, uint32_t hash) {
        if (hash == HASH_S || hash == HASH_ES) {
            if (PluralBack(at))
                Write(hash == HASH_S ? L"s" : L"es");
            return;
        }
        if (AttributeAhead(at, HASH_U)) {
            WriteArticle(at, L"");
            return;
        }
        bool definite = hash == HASH_EL || AttributeAhead(at, HASH_PROPER);
        static const wchar_t* const UN[6] = {L"un", L"una", L"un", L"unos", L"unas", L"un"};
        static const wchar_t* const EL[6] = {L"el", L"la", L"el", L"los", L"las", L"el"};
        // In "[un] 2[plur] [m]perros" the [plur] moves m to pm, column 3, which gives "unos". The
        // sound of the next word plays no part.
        WriteArticle(at, (definite ? EL : UN)[GenderNumberAhead(at)]);
    }

    // Korean particles follow the sound of the word before them: after a final consonant, after a
    // vowel, or unknown (both forms shown).
    void Korean(uint32_t at, uint32_t hash) {
        static const struct {
            uint32_t hash;
            const wchar_t* forms[3];
        } PARTICLES[] = {
            {HASH_KO_I_GA, {L"\uC774", L"\uAC00", L"\uC774(\uAC00)"}},
            {HASH_KO_EUN_NEUN, {L"\uC740", L"\uB294", L"\uC740(\uB294)"}},
            {HASH_KO_EUL_REUL, {L"\uC744", L"\uB97C", L"\uC744(\uB97C)"}},
            {HASH_KO_GWA_WA, {L"\uACFC", L"\uC640", L"\uACFC(\uC640)"}},
            {HASH_KO_EURO_RO, {L"\uC73C\uB85C", L"\uB85C", L"(\uC73C)\uB85C"}},
        };
        wchar_t last = PreviousWordChar(at);
        // Stays 2 when the word ends in something else, such as a Latin letter, or when no word
        // comes before the tag.
        uint32_t type = 2;
        // Korean syllables lie in blocks of 28, one place for each final, the first without any.
        // U+C0AC is 5292 above U+AC00, exactly 189 * 28, so it ends in a vowel; U+CC45 is 8261
        // above, remainder 1, and ends in a consonant. A digit goes by its Korean reading: 3 ends
        // in a consonant, 2 in a vowel.
        if (last >= 0xAC00 && last <= 0xD7A3)
            type = (last - 0xAC00) % 28 ? 0 : 1;
        else if (IsDigit(last))
            type = StrChr(L"013678", last, 6) ? 0 : 1;
        for (const auto& particle : PARTICLES) {
            if (particle.hash == hash)
                Write(particle.forms[type]);
        }
    }

    TArray<ITextSpan>& m_spans;
    TArray<wchar_t>* m_out;
    const wchar_t* m_source;
    uint32_t m_language;
    uint32_t m_female;
    // Index of the span that loses its leading space; the start value matches no span. One index
    // is enough, as the noted span is the very next one that Run visits.
    uint32_t m_skipSpaceAt = UINT32_MAX;
};

}  // namespace

const TextFixup* TextFixupFind(uint32_t hash, uint32_t language, uint32_t position) {
    // Gives the first row with this hash. When there is none it gives a row with a higher hash or
    // the end of the table, and the loop below stops at once in both cases.
    const TextFixup* first = std::lower_bound(s_fixups, s_fixups + FIXUPS, hash,
                                              [](const TextFixup& entry, uint32_t h) { return entry.hash < h; });
    for (const TextFixup* at = first; at < s_fixups + FIXUPS && at->hash == hash; ++at) {
        const TextFixup& entry = *at;
        // The wildcard works both ways: a row for ANY fits each language, and a caller who passes
        // ANY accepts each row.
        bool languageMatches = entry.language == language || entry.language == ANY || language == ANY;
        bool positionMatches = entry.position == position || entry.position == ANYWHERE || position == ANYWHERE;
        if (languageMatches && positionMatches)
            return &entry;
    }
    return nullptr;
}

const TextFixup* TextTestGetFixups(uint32_t* count) {
    *count = FIXUPS;
    return s_fixups;
}

void ITextFixup(ITextContext* context, TArray<wchar_t>* dest, const wchar_t* source, uint32_t language,
                uint32_t female) {
    // The result is added after what dest already holds, and a terminator ends it. The source must
    // end with TERM_FINAL, which is what stops BuildSpans.
    CFixupPass pass(context, dest, source, language, female);
    pass.Run();
}

void TextAppendPlain(TArray<wchar_t>* plain, const wchar_t* decoded) {
    ASSERT_MSG(plain, "plain");
    ASSERT_MSG(decoded, "decoded");
    if (!plain || !decoded)
        return;
    // Nine characters; the 1 taken off is the terminator, which sizeof counts too.
    const size_t quoteChars = sizeof(MARKUP_QUOTE_ONE) / sizeof(MARKUP_QUOTE_ONE[0]) - 1;
    // Undoes the quoting of Copy: "<quote=1><b>" becomes "<b>". Other markup stays, and so does a
    // quote at the very end, as no character follows it.
    while (*decoded) {
        // As the markup reads it: the quote goes, and the character after it is taken as it is,
        // even one that starts another tag.
        if (!StrCmp(decoded, MARKUP_QUOTE_ONE, quoteChars) && decoded[quoteChars])
            decoded += quoteChars;
        plain->Add(*decoded++);
    }
    plain->Add(0);
}
