/*
 * Checks the fix-up pass from two sides: the table of tags with its lookup, and the finished text
 * that a tagged source gives in each language. The table tests compare row by row, so they depend
 * on the order of the entries. The text tests go through Fix, which frames a string as one literal
 * run, sends it through ITextFixup with the shared text context and returns the result as a
 * string. The last test also captures the log, since an unknown tag shows itself both in the text
 * and in a warning.
 */
#include <gtest/gtest.h>

#include "base/rtl/str.h"
#include "engine/text/text_test.h"
#include "engine/text/textint.h"
#include "testkit/logcapture.h"

namespace {

using TextFixupTest = CTextTest;

// The final text of `text` (one literal run) in `language`.
std::wstring Fix(const std::wstring& text, uint32_t language, uint32_t female = 0) {
    // ITextFixup expects encoded text and not a bare string: the run is opened and closed by its
    // markers, and TERM_FINAL ends the scan. The opening marker counts as plain text, so a tag at
    // the start of the string is still a prefix.
    std::wstring source;
    source += CONCAT_LITERAL;
    source += text;
    source += TERM_INTERMEDIATE;
    source += TERM_FINAL;
    TArray<wchar_t> out;
    ITextFixup(ITextContextGet(), &out, source.c_str(), language, female);
    // The pass adds a terminator even to an empty result, so the pointer can be read as a string.
    return out.Ptr();
}

}  // namespace

// The rows of the table as its hashes and tag names give them.
TEST_F(TextFixupTest, TagNamesHashToTheTablesRows) {
    const uint32_t A = TEXT_FIXUP_ANY;
    // Written out in numbers and not with the constants of the code, so that a changed constant
    // shows up as a failure.
    const struct {
        const wchar_t* name;
        uint32_t hash;
        uint32_t language;
        uint32_t type;
        uint32_t position;
    } rows[] = {
        {TEXT_FIXUP_NAME_ADDRESSEE_MALE, 74965018, A, 4, 1},
        {L"m", 193050466, A, 4, 1},
        {TEXT_FIXUP_NAME_PROPER, 207286252, A, 4, 1},
        {L"u", 249582594, A, 4, 1},
        {L"e", 249582642, 4, 3, 0},
        {L"e", 249582642, 3, 3, 0},
        {L"\uACFC\uC640", 256045730, 1, 6, 2},
        {L"einem", 380853237, 3, 5, 2},
        {L"pn", 469753480, A, 4, 1},
        {L"pf", 631346411, A, 4, 1},
        {L"den", 737787230, 3, 5, 2},
        {L"an", 756582372, 0, 5, 2},
        {L"nosep", 797829054, A, 4, 1},
        {L"s", 866511554, 5, 3, 0},
        {L"s", 866511554, 0, 3, 0},
        {L"s", 866511554, 2, 3, 0},
        {L"s", 866511554, 3, 3, 0},
        {L"_", 936022371, 4, 3, 0},
        {L"f", 1103992978, A, 4, 1},
        {L"rbracket", 1174086064, A, 1, 2},
        {L"\uC740\uB294", 1189525309, 1, 6, 2},
        {L"en", 1201176624, 3, 3, 0},
        {L"un", 1201176704, 5, 5, 2},
        {L"un", 1201176704, 2, 5, 2},
        {L"un", 1201176704, 4, 5, 2},
        {L"plur", 1221997496, A, 4, 2},
        {L"a", 1526871743, 4, 3, 0},
        {L"eines", 1588564053, 3, 5, 2},
        {L"el", 1725821766, 5, 5, 2},
        {L"lbracket", 1775630098, A, 1, 2},
        {L"hi", 1846361893, 4, 3, 0},
        {L"i", 1863163165, 4, 3, 0},
        {L"\uC73C\uB85C\uB85C", 1933144769, 1, 6, 2},
        {L"er", 2001996044, 3, 3, 0},
        {L"sep", 2016226546, A, 1, 2},
        {L"der", 2049259410, 3, 5, 2},
        {TEXT_FIXUP_NAME_ADDRESSEE_FEMALE, 2116279466, A, 4, 1},
        {L"f:\"", 2181008818, A, 2, 0},
        {L"des", 2181798029, 3, 5, 2},
        {L"einen", 2258728354, 3, 5, 2},
        {L"null", 2486806338, A, 1, 2},
        {L"n", 2612514483, 3, 3, 0},
        {L"n", 2612514483, A, 4, 1},
        {L"sing", 2672008909, A, 4, 2},
        {L"le", 2679094220, 2, 5, 2},
        {L"p", 2684214105, A, 4, 1},
        {L"es", 2942741603, 5, 3, 0},
        {L"ein", 3012626176, 3, 5, 2},
        {L"the", 3227984926, 0, 5, 2},
        {L"al", 3487412850, 2, 3, 0},
        {L"pm", 3537047912, A, 4, 1},
        {L"dem", 3689932589, 3, 5, 2},
        {L"\uC774\uAC00", 3848065850, 1, 6, 2},
        {L"il", 3890052522, 4, 5, 2},
        {L"\"", 3900393415, A, 3, 0},
        {L"b", 3900393447, A, 0, 2},
        {L"\uC744\uB97C", 4070312078, 1, 6, 2},
        {L"pl:\"", 4079463698, A, 3, 0},
        {L"x", 4167578316, 2, 3, 0},
    };
    uint32_t count = 0;
    const TextFixup* table = TextTestGetFixups(&count);
    // Must stop the test on a mismatch, because the loop below uses count to index rows as well.
    ASSERT_EQ(count, std::size(rows));
    for (uint32_t i = 0; i < count; ++i) {
        // Ties the readable name to the number; the comparisons after it tie the number to its
        // place in the table.
        EXPECT_EQ(StrHashI(rows[i].name), rows[i].hash) << i;
        EXPECT_EQ(table[i].hash, rows[i].hash) << i;
        EXPECT_EQ(table[i].language, rows[i].language) << i;
        EXPECT_EQ(table[i].type, rows[i].type) << i;
        EXPECT_EQ(table[i].position, rows[i].position) << i;
    }
}

TEST_F(TextFixupTest, LookupMatchesLanguageAndPositionInTableOrder) {
    uint32_t count = 0;
    const TextFixup* table = TextTestGetFixups(&count);
    const uint32_t N = 2612514483;
    // Both rows of this hash are adjacent, and the position alone chooses between the German
    // ending and the attribute.
    EXPECT_EQ(TextFixupFind(N, LANGUAGE_GERMAN, FIXUP_POS_SUFFIX), &table[41]);
    EXPECT_EQ(TextFixupFind(N, LANGUAGE_GERMAN, FIXUP_POS_PREFIX), &table[42]);
    // The German row fails on the language and the row for all languages on the position, so
    // nothing is left.
    EXPECT_EQ(TextFixupFind(N, LANGUAGE_ENGLISH, FIXUP_POS_SUFFIX), nullptr);
    // Rows 13 and 14 have the same hash but belong to Spanish and English, so the search has to go
    // on past the first hit.
    EXPECT_EQ(TextFixupFind(866511554, LANGUAGE_FRENCH, FIXUP_POS_ANY), &table[15]);
    EXPECT_EQ(TextFixupFind(866511554, LANGUAGE_KOREAN, FIXUP_POS_SUFFIX), nullptr);
    // One above the highest hash: the binary search ends behind the last row, which must not be
    // read.
    EXPECT_EQ(TextFixupFind(4167578316u + 1, LANGUAGE_FRENCH, FIXUP_POS_SUFFIX), nullptr);
    // Below the lowest hash: the search stops at the first row, whose hash differs.
    EXPECT_EQ(TextFixupFind(0, LANGUAGE_ENGLISH, FIXUP_POS_ANY), nullptr);
}

TEST_F(TextFixupTest, TagsGiveTheWordsTheirLanguageCallsFor) {
    // Most cases pair a tag with the one feature of its surroundings that decides the form, such
    // as the next letter, an attribute or a count. The last ones cover escapes, replacements and
    // an open bracket that stays text.
    const struct {
        uint32_t language;
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {LANGUAGE_ENGLISH, L"[an] apple", L"an apple"},
        {LANGUAGE_ENGLISH, L"[an] 8th", L"an 8th"},
        {LANGUAGE_ENGLISH, L"[an] [u]water", L"water"},
        {LANGUAGE_ENGLISH, L"take [an]", L"take a(n)"},
        {LANGUAGE_ENGLISH, L"[an] Sword", L"a Sword"},
        {LANGUAGE_ENGLISH, L"[the] [namekkwlnym]Rurik", L"Rurik"},
        {LANGUAGE_ENGLISH, L"1[sep]234[sep]567[plur] item[s]", L"1,234,567 items"},
        {LANGUAGE_ENGLISH, L"1[sing] item[s]", L"1 item"},
        {LANGUAGE_ENGLISH, L"[nosep]1[sep]000", L"1000"},
        {LANGUAGE_GERMAN, L"1[sep]234[sep]567[plur]", L"1.234.567"},
        {LANGUAGE_GERMAN, L"[ein] [f]Axt", L"eine Axt"},
        {LANGUAGE_GERMAN, L"[den] [pm]Hunde", L"die Hunde"},
        {LANGUAGE_GERMAN, L"[eines] [m]Mannes", L"eines Mannes"},
        {LANGUAGE_GERMAN, L"[ein] [namekkwlnym][f]Axt", L"die Axt"},
        {LANGUAGE_GERMAN, L"3[plur] Katze[n]", L"3 Katzen"},
        {LANGUAGE_ITALIAN, L"[il] [m]zaino", L"lo zaino"},
        {LANGUAGE_ITALIAN, L"[il] [m]amico", L"l'amico"},
        {LANGUAGE_ITALIAN, L"[un] [f]amica", L"un'amica"},
        {LANGUAGE_ITALIAN, L"[il] [pm]libri", L"i libri"},
        {LANGUAGE_ITALIAN, L"2[plur] spada[e]", L"2 spade"},
        {LANGUAGE_ITALIAN, L"2[plur] libro[i]", L"2 libri"},
        {LANGUAGE_FRENCH, L"[le] [m]arc", L"l'arc"},
        {LANGUAGE_FRENCH, L"[un] [pf]pommes", L"des pommes"},
        {LANGUAGE_FRENCH, L"[un] [f]pomme", L"une pomme"},
        {LANGUAGE_FRENCH, L"2[plur] cheval[al]", L"2 chevaux"},
        {LANGUAGE_FRENCH, L"[the] arc", L"the arc"},
        {LANGUAGE_SPANISH, L"[el] [pf]espadas", L"las espadas"},
        {LANGUAGE_SPANISH, L"[un] 2[plur] [m]perros", L"unos 2 perros"},
        {LANGUAGE_KOREAN, L"\uC0AC[\uC774\uAC00]", L"\uC0AC\uAC00"},
        {LANGUAGE_KOREAN, L"\uCC45[\uC740\uB294]", L"\uCC45\uC740"},
        {LANGUAGE_KOREAN, L"A[\uC774\uAC00]", L"A\uC774(\uAC00)"},
        {LANGUAGE_KOREAN, L"3[\uC73C\uB85C\uB85C]", L"3\uC73C\uB85C"},
        {LANGUAGE_ENGLISH, L"\\[sep\\] \\\\", L"[sep] \\"},
        {LANGUAGE_ENGLISH, L"[lbracket]x[rbracket][null][b]", L"[x]"},
        {LANGUAGE_ENGLISH, L"2[plur] mouse[pl:\"mice\"] child[\"children\"]", L"2 mice children"},
        {LANGUAGE_ENGLISH, L"1[sing] mouse[pl:\"mice\"]", L"1 mouse"},
        {LANGUAGE_ENGLISH, L"\\<b>", L"<quote=1><b>"},
        {LANGUAGE_ENGLISH, L"<b>bold</b> [x", L"<b>bold</b> [x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fix(c.text, c.language), c.expected) << c.language << ": " << ::testing::PrintToString(std::wstring(c.text));
}

TEST_F(TextFixupTest, FemaleReplacementFollowsTheAddresseeOrThePlayer) {
    const wchar_t* actor = L"actor[f:\"actress\"]";
    // Without an addressee tag the player's own gender decides.
    EXPECT_EQ(Fix(actor, LANGUAGE_ENGLISH, 0), L"actor");
    EXPECT_EQ(Fix(actor, LANGUAGE_ENGLISH, 1), L"actress");
    // The addressee tag overrides the player, who is not female here, and leaves no trace in the
    // output.
    EXPECT_EQ(Fix(std::wstring(L"[femalefjtenme]") + actor, LANGUAGE_ENGLISH, 0), L"actress");
    // The addressee comes after the word it governs, which shows that the search covers the whole
    // text. It keeps "actor" although the player is female.
    EXPECT_EQ(Fix(std::wstring(actor) + L" [maleeereoie]you", LANGUAGE_ENGLISH, 1), L"actor you");
    // One quote both opens and closes the replacement: it is empty, not of negative length.
    EXPECT_EQ(Fix(L"a actor[f:\"]", LANGUAGE_ENGLISH, 1), L"a ");
}

TEST_F(TextFixupTest, UnknownTagsStayAsWrittenWithAWarning) {
    CTestLogCapture log;
    EXPECT_EQ(Fix(L"a [xyz] b", LANGUAGE_FRENCH), L"a [xyz] b");
    // The warning names the tag with its brackets. Language 2 is that of the text, although
    // English was tried as well, and position 1 is a prefix, since a space stands before the tag.
    EXPECT_TRUE(log.Has(L"Invalid text fixup [xyz] hash 949893759 language 2 position 1"));
    // Korean has no row for [an], so the English one is used; as no word follows, it shows both
    // forms.
    EXPECT_EQ(Fix(L"[an]", LANGUAGE_KOREAN), L"a(n)");
}
