/*
 * Exercises token tables through their three public functions: build one from a local array, then
 * look up whole texts or prefixes. The cases centre on tokens that share their hashed characters,
 * since there the text comparison and the listing order decide the result. Each entry array stays
 * in scope as long as its table is used.
 */
#include "base/services/token.h"

#include <gtest/gtest.h>

#include "testkit/death.h"

TEST(TokenTableTest, FindsWholeTextsAndPrefixesIgnoringCase) {
    // The shortest token has three characters, so the hash covers "{s}" and "{sc", which differ.
    const TokenTableEntry markers[] = {{L"{s}", 0}, {L"{sc}", 1}};
    CTokenTable table;
    TokenTableInit(&table, 2, markers);

    struct FindCase {
        const wchar_t* text;
        bool found;
        int32_t value;
    } finds[] = {
        {L"{s}", true, 0}, {L"{SC}", true, 1}, {L"{Sc}", true, 1}, {L"{s", false, -1},
        {L"{sc}x", false, -1}, {L"", false, -1}, {L"{t}", false, -1},
    };
    for (const FindCase& c : finds) {
        // Starts at a value that no case expects, so a miss that left it unwritten would fail the
        // check for -1.
        int32_t value = 7;
        EXPECT_EQ(TokenTableFind(&table, c.text, &value), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    struct PrefixCase {
        const wchar_t* text;
        bool found;
        int32_t value;
        // Characters the cursor must move: "{s}{sc}" advances by 3 and leaves the second marker
        // for the next call, while a miss leaves the cursor where it was.
        int advance;
    } prefixes[] = {
        {L"{SC}x", true, 1, 4}, {L"{s}{sc}", true, 0, 3}, {L"{s", false, -1, 0}, {L"x{s}", false, -1, 0},
    };
    for (const PrefixCase& c : prefixes) {
        const wchar_t* cursor = c.text;
        int32_t value = 7;
        EXPECT_EQ(TokenTableMatchPrefix(&table, &cursor, &value), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(cursor - c.text, c.advance) << c.text;
    }
}

// Tokens that share their hashed characters are tried in the order they were listed.
TEST(TokenTableTest, PrefixMatchTakesTheTokenListedFirst) {
    // Both tokens hash as "ab", since the shortest has two characters. On "abcd" this order stops
    // at "ab" with value 10, and the reverse order reaches "abc" with value 11.
    const TokenTableEntry shortFirst[] = {{L"ab", 10}, {L"abc", 11}};
    const TokenTableEntry longFirst[] = {{L"abc", 11}, {L"ab", 10}};
    CTokenTable a, b;
    TokenTableInit(&a, 2, shortFirst);
    TokenTableInit(&b, 2, longFirst);

    const wchar_t* text = L"abcd";
    const wchar_t* cursor = text;
    int32_t value;
    EXPECT_TRUE(TokenTableMatchPrefix(&a, &cursor, &value));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(cursor, text + 2);

    cursor = text;
    EXPECT_TRUE(TokenTableMatchPrefix(&b, &cursor, &value));
    EXPECT_EQ(value, 11);
    EXPECT_EQ(cursor, text + 3);
    // "abc" has the same hash but fails the comparison, so the probe must go on to "ab" instead of
    // giving up.
    cursor = L"ABX";
    EXPECT_TRUE(TokenTableMatchPrefix(&b, &cursor, &value));
    EXPECT_EQ(value, 10);

    // The whole-text search is not fooled by the shared prefix.
    EXPECT_TRUE(TokenTableFind(&a, L"ABC", &value));
    EXPECT_EQ(value, 11);
}

// A full set of slash commands, so that slots collide and probes wrap around the table.
TEST(TokenTableTest, EveryTokenOfALargerTableIsFound) {
    // One-letter tokens cut the hash down to the first character, so "whisper", "w" and "wave" all
    // start probing at the same slot.
    const TokenTableEntry commands[] = {
        {L"whisper", 0}, {L"w", 1},     {L"party", 2},  {L"p", 3},      {L"guild", 4},   {L"g", 5},
        {L"trade", 6},   {L"t", 7},     {L"all", 8},    {L"a", 9},      {L"team", 10},   {L"emote", 11},
        {L"me", 12},     {L"dance", 13}, {L"bow", 14},  {L"wave", 15},  {L"age", 16},    {L"help", 17},
        {L"roll", 18},   {L"stuck", 19}, {L"resign", 20}, {L"invite", 21}, {L"kick", 22}, {L"leave", 23},
    };
    const uint32_t count = sizeof(commands) / sizeof(commands[0]);
    CTokenTable table;
    TokenTableInit(&table, count, commands);
    for (const TokenTableEntry& entry : commands) {
        std::wstring upper = entry.token;
        // Shifting by 'a' - 'A' is right only because every command consists of lower-case
        // letters.
        for (wchar_t& c : upper)
            c = wchar_t(c - 'a' + 'A');
        int32_t value;
        EXPECT_TRUE(TokenTableFind(&table, upper.c_str(), &value)) << entry.token;
        EXPECT_EQ(value, entry.value) << entry.token;
    }
    int32_t value;
    // "whisperx" and "gu" share their hash with real tokens, so only the whole-text comparison can
    // reject them. No token starts with "x".
    EXPECT_FALSE(TokenTableFind(&table, L"whisperx", &value));
    EXPECT_FALSE(TokenTableFind(&table, L"gu", &value));
    EXPECT_FALSE(TokenTableFind(&table, L"x", &value));
}

TEST(TokenTableDeathTest, NeedsTokens) {
    CTokenTable table;
    // One empty token is enough to bring the shortest length to 0, even beside a valid one.
    const TokenTableEntry empty[] = {{L"a", 0}, {L"", 1}};
    EXPECT_ASSERTION(TokenTableInit(&table, 0, empty), "count");
    EXPECT_ASSERTION(TokenTableInit(&table, 2, empty), "m_hashLength");
}
