/*
 * Tests the statement table and the reader on small scripts written out byte by byte. Read walks a
 * script the way a client would and returns the bytes each statement took, so one comparison
 * covers both the widths and the point where the next statement starts. Broken scripts must give
 * an empty list, and a fuzz run feeds the reader altered copies of two valid scripts.
 */
#include "engine/const/constcine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/death.h"
#include "testkit/fuzz.h"

namespace {

// A std::string keeps the 0 bytes because its length is stored; taking ints lets numbers and
// character literals mix in one list.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes)
        out += char(b);
    return out;
}

// Reads every statement of `script`: their sizes, or an empty list when one fails.
std::vector<size_t> Read(const std::string& script, std::vector<CineStatement>* statements = nullptr) {
    std::vector<size_t> sizes;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(script.data());
    // Offset 0 holds the flag byte, so the first statement is at 1.
    size_t offset = 1;
    while (offset < script.size()) {
        CineStatement statement;
        size_t start = offset;
        // One failure discards the sizes gathered so far, though `statements` keeps what was
        // decoded before it. A script of nothing but its flag byte also gives an empty list.
        if (!ConstCineReadStatement(data, script.size(), &offset, &statement))
            return {};
        sizes.push_back(offset - start);
        if (statements)
            statements->push_back(statement);
    }
    return sizes;
}

}  // namespace

TEST(ConstCineTest, FortyNineStatementsHaveDefinitions) {
    uint32_t defined = 0;
    for (uint32_t statement = 0; statement < CINE_STATEMENTS; ++statement) {
        const CineField* field = ConstCineGetStatement(statement);
        if (!field)
            continue;
        ++defined;
        while (field->targetField != CINE_TARGET_END) {
            // The type indexes the reader's width table, which has no entry for the end type.
            EXPECT_LT(field->valueType, uint32_t(CINE_VALUE_END)) << statement;
            ++field;
        }
        EXPECT_EQ(field->field, 24u);
        EXPECT_EQ(field->valueType, uint32_t(CINE_VALUE_END));
    }
    EXPECT_EQ(defined, 49u);
    EXPECT_EQ(ConstCineGetStatement(0), nullptr);
    // Numbers of one group share the same array, so the pointers are equal.
    EXPECT_EQ(ConstCineGetStatement(27), ConstCineGetStatement(1));
    EXPECT_ASSERTION(ConstCineGetStatement(CINE_STATEMENTS), "statement < CINE_STATEMENTS");
}

TEST(ConstCineTest, StatementsTakeTheWidthsTheirDefinitionsGive) {
    // Statement 28: number, the flagged byte only with a flag, a byte and a 32-bit value.
    EXPECT_EQ(Read(Bytes({0, 28, 1, 4, 3, 2, 1})), std::vector<size_t>{6});
    // With the flag set, the 9 is the flagged byte and the statement grows from 6 to 7 bytes.
    EXPECT_EQ(Read(Bytes({1, 28, 9, 1, 4, 3, 2, 1})), std::vector<size_t>{7});
    // Statement 8 has no flagged byte, whatever the flag.
    EXPECT_EQ(Read(Bytes({1, 8, 7, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0})), std::vector<size_t>{14});
    // A string holding only its terminator takes two bytes.
    std::vector<CineStatement> statements;
    // The first statement is 1 + 1 + 4 + 2 + 1 = 9 bytes; the second has the six bytes of "hi" and
    // its terminator instead of two, which makes 13.
    EXPECT_EQ(Read(Bytes({0, 34, 5, 1, 0, 0, 0, 0, 0, 7, 34, 5, 1, 0, 0, 0, 'h', 0, 'i', 0, 0, 0, 8}), &statements),
              (std::vector<size_t>{9, 13}));
    EXPECT_EQ(statements[0].stringChars[16], 0u);
    EXPECT_EQ(statements[0].value[17], 7u);
    EXPECT_EQ(statements[1].stringChars[16], 2u);
    EXPECT_EQ(statements[1].value[2], 1u);
    EXPECT_EQ(statements[1].value[0], 34u);
    // Statement 23 writes the fields it names.
    statements.clear();
    // ASSERT_EQ stops the test on a failed read, because statements[0] would not exist then.
    ASSERT_EQ(Read(Bytes({0, 23, 0, 0, 0, 0, 0, 0x34, 0x12, 2, 0, 5, 6}), &statements), std::vector<size_t>{12});
    EXPECT_EQ(statements[0].value[7], 0x1234u);
    EXPECT_EQ(statements[0].value[10], 6u);
}

TEST(ConstCineTest, BrokenScriptsAreRejected) {
    // In turn: a number without a definition, the first number past the table, a 32-bit value one
    // byte short and a string without its terminator.
    EXPECT_TRUE(Read(Bytes({0, 0, 1})).empty());
    EXPECT_TRUE(Read(Bytes({0, 95})).empty());
    EXPECT_TRUE(Read(Bytes({0, 28, 1, 4, 3, 2})).empty());
    EXPECT_TRUE(Read(Bytes({0, 34, 5, 1, 0, 0, 0, 'h', 0})).empty());
    CineStatement statement;
    // Offset 0 is the flag byte's place and is refused as the start of a statement.
    size_t offset = 0;
    EXPECT_FALSE(ConstCineReadStatement(nullptr, 0, &offset, &statement));
}

TEST(ConstCineTest, ReaderSurvivesMutatedScripts) {
    // Both samples decode to their last byte, one with the flag and one without, and both contain
    // strings.
    std::vector<std::string> samples = {
        Bytes({1, 28, 9, 1, 4, 3, 2, 1, 34, 5, 1, 0, 0, 0, 0, 'h', 0, 0, 0, 8, 41, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 'a', 0,
               0, 0, 'b', 0, 0, 0}),
        Bytes({0, 8, 7, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 76, 2, 0, 0, 0, 0, 'x', 0, 0, 0, 0, 0, 5, 0}),
    };
    TestFuzz(samples, 0xC1E, 5000, [](const uint8_t* data, size_t bytes) {
        size_t offset = 1;
        CineStatement statement;
        // The loop ends because each success moves the offset by at least the statement number's
        // byte.
        while (offset < bytes && ConstCineReadStatement(data, bytes, &offset, &statement)) {
        }
    });
}
