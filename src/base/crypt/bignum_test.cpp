/*
 * Checks the big-number arithmetic against values computed elsewhere: Python for the large random
 * tables, fixed numbers for the corner cases. Operands travel as hexadecimal text. They are turned
 * into words by Num::Set, run through the functions of the header, turned back by Num::Hex and
 * compared as strings, so both sides must print a number without leading zeros. The random tables
 * come from generators with fixed seeds and are the same on every run. The death tests at the end
 * match the text of the assertions, so rewording a condition in the implementation means changing
 * it here too.
 */
#include "base/crypt/bignum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/death.h"
#include "testkit/hex.h"
#include "testkit/linux.h"

namespace {

// A number that ends itself, for tests.
struct Num {
    // Public, because some tests look at the word count and the words themselves, which the
    // hexadecimal text does not show.
    Bignum n;
    Num() { BignumConstruct(&n); }
    explicit Num(const std::string& hex) : Num() { Set(hex); }
    // A member-wise copy would share the words, and both destructors would then free the same
    // array.
    Num(const Num&) = delete;
    Num& operator=(const Num&) = delete;
    ~Num() { BignumDestruct(&n); }
    // Lets a test write &a where a Bignum pointer is wanted. The price is that & on a non-const
    // Num does not give the address of the Num itself.
    Bignum* operator&() { return &n; }

    // From hexadecimal as Python prints it (most significant digit first).
    void Set(const std::string& hex) {
        // A byte takes two digits, so an odd count gets a zero in front: "30201" becomes "030201",
        // that is the bytes 03 02 01.
        std::string padded = (hex.size() % 2 ? "0" : "") + hex;
        std::string bytes = TestUnhex(padded);
        // The text has the most significant byte first and BignumSetBytes wants it last.
        std::reverse(bytes.begin(), bytes.end());
        BignumSetBytes(&n, uint32_t(bytes.size()), bytes.data());
    }

    // Hexadecimal as Python prints it, "0" for zero; checks that the number is normalised.
    std::string Hex() const {
        // Zero has no words, so the top word may be looked at only when there is one.
        EXPECT_TRUE(!n.count || n.words[n.count - 1]) << "not normalised";
        uint32_t bytes;
        // The bytes come in whole words: 0x30201 arrives as 01 02 03 00, reads 00030201 after the
        // reversal and loses its leading zeros below.
        const uint8_t* data = BignumGetBytes(&n, &bytes);
        std::string text(reinterpret_cast<const char*>(data), bytes);
        std::reverse(text.begin(), text.end());
        std::string hex = TestHex(text);
        size_t first = hex.find_first_not_of('0');
        // Zero gives an empty text, in which no digit is found; substr must not be called with
        // npos.
        return first == std::string::npos ? "0" : hex.substr(first);
    }
};

// A random operand of `words` words, each drawn from shapes that stress the division's estimate:
// all ones, zero, the top bit alone, or random.
std::string RandomHex(std::mt19937* random, uint32_t words) {
    std::string hex;
    for (uint32_t n = 0; n < words; ++n) {
        uint32_t word;
        // Each special shape comes up about once in eight words; the other five values make a
        // second draw for the word itself.
        switch ((*random)() % 8) {
            case 0: word = 0xFFFFFFFF; break;
            case 1: word = 0; break;
            case 2: word = 0x80000000; break;
            default: word = (*random)(); break;
        }
        // Eight digits and the terminating zero.
        char text[9];
        std::snprintf(text, sizeof(text), "%08x", word);
        hex += text;
    }
    // A zero word drawn first would leave leading zeros. Without them the number may have fewer
    // words than asked for, and a zero value is exactly "0", which the table below tests for.
    size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? "0" : hex.substr(first);
}

// One line of the table in hexadecimal: a is the dividend and the base, b the divisor and the
// modulus, e the exponent.
struct ArithmeticCase {
    std::string a, b, e;
};

}  // namespace

// A generated table of cases, mostly 512-bit operands as the key exchange has them, with Python's
// *, divmod and pow computing the expected values.
TEST(BignumTest, ArithmeticMatchesPython) {
    std::mt19937 random(512);
    std::vector<ArithmeticCase> cases;
    struct Shape {
        uint32_t aWords, bWords, eWords, count;
    } shapes[] = {
        {16, 16, 16, 60},  // the key exchange's size
        {32, 16, 16, 30},  // a product reduced by a 512-bit modulus
        {16, 1, 4, 10},    // one-word divisors
        {16, 9, 2, 10},
        {5, 16, 3, 10},    // dividend below the divisor
        {1, 1, 1, 10},
        {130, 100, 2, 4},  // temporaries beyond the stack's room
    };
    // The shapes run from one-word to 130-word operands, with the sizes of a, b and the exponent
    // chosen apart, as the exponent's length sets how long a power takes.
    for (const Shape& shape : shapes) {
        for (uint32_t n = 0; n < shape.count; ++n) {
            // The elements of a braced list are evaluated from left to right, so a, b and e take
            // their draws from the generator in a fixed order.
            ArithmeticCase c{RandomHex(&random, shape.aWords), RandomHex(&random, shape.bWords),
                             RandomHex(&random, shape.eWords)};
            // b divides and is the modulus, so it must not be zero; a one-word b is zero about
            // once in eight draws.
            if (c.b == "0")
                c.b = "1";
            cases.push_back(c);
        }
    }
    // 2^96 - 1 over 2^32 - 1 divides evenly: the quotient is 2^64 + 2^32 + 1 and the remainder is
    // zero.
    cases.push_back({"ffffffffffffffffffffffff", "ffffffff", "0"});
    cases.push_back({"0", "1", "5"});
    cases.push_back({"123456789abcdef", "1", "0"});
    // 2^64 over 2^32 + 1 gives ffffffff, the largest quotient word, and the remainder 1.
    cases.push_back({"10000000000000000", "100000001", "10"});

    std::string input;
    for (const ArithmeticCase& c : cases)
        input += c.a + " " + c.b + " " + c.e + "\n";
    // One Python process answers the whole table, with five numbers on a line for each case.
    // Python's divmod and pow agree with unsigned arithmetic here because no operand is negative.
    LinuxResult python =
        LinuxRun({"python3"},
                 "python3 -c " + LinuxQuote("import sys\n"
                                            "for line in sys.stdin:\n"
                                            "    a, b, e = (int(x, 16) for x in line.split())\n"
                                            "    q, r = divmod(a, b)\n"
                                            "    print('%x %x %x %x %x' % (a * b, a * a, q, r, pow(a, e, b)))\n"),
                 input);
    ASSERT_EQ(python.exitCode, 0) << python.err;

    std::istringstream lines(python.out);
    for (const ArithmeticCase& c : cases) {
        std::string product, square, quotient, remainder, power;
        // Read in the order the script prints them; a change on one side needs the same change on
        // the other.
        lines >> product >> square >> quotient >> remainder >> power;
        // `result` is reused by the four operations, so each one must also replace a value left by
        // the one before.
        Num a(c.a), b(c.b), e(c.e), result, other;
        std::string label = c.a + " " + c.b + " " + c.e;

        BignumMultiply(&result, &a, &b);
        EXPECT_EQ(result.Hex(), product) << label;
        BignumSquare(&result, &a);
        EXPECT_EQ(result.Hex(), square) << label;
        // The remainder comes before the quotient in the parameter list, so it lands in `result`
        // and the quotient in `other`.
        BignumDivide(&a, &b, &result, &other);
        EXPECT_EQ(other.Hex(), quotient) << label;
        EXPECT_EQ(result.Hex(), remainder) << label;
        BignumPowMod(&result, &a, &e, &b);
        EXPECT_EQ(result.Hex(), power) << label;
    }
}

// Each operation first runs with separate outputs to get the expected value, then again with an
// output that is also an operand. An operand overwritten that way is set back from its text before
// it is used again.
TEST(BignumTest, ResultsMayBeTheirOwnOperands) {
    std::mt19937 random(99);
    std::string aHex = RandomHex(&random, 16), bHex = RandomHex(&random, 15), eHex = RandomHex(&random, 16);
    Num a(aHex), b(bHex), e(eHex), expected, other;

    BignumMultiply(&expected, &a, &b);
    BignumMultiply(&a, &a, &b);
    EXPECT_EQ(a.Hex(), expected.Hex());
    a.Set(aHex);
    BignumMultiply(&b, &a, &b);
    EXPECT_EQ(b.Hex(), expected.Hex());
    b.Set(bHex);

    BignumSquare(&expected, &a);
    // The same number as both factors must agree with the squaring routine, first with a separate
    // product and then in place.
    BignumMultiply(&other, &a, &a);
    EXPECT_EQ(other.Hex(), expected.Hex());
    BignumMultiply(&a, &a, &a);
    EXPECT_EQ(a.Hex(), expected.Hex());
    a.Set(aHex);
    BignumSquare(&a, &a);
    EXPECT_EQ(a.Hex(), expected.Hex());
    a.Set(aHex);

    Num quotient, remainder;
    BignumDivide(&a, &b, &remainder, &quotient);
    Num x(aHex), y(bHex);
    BignumDivide(&x, &y, &x, &y);  // remainder into the dividend, quotient into the divisor
    EXPECT_EQ(x.Hex(), remainder.Hex());
    EXPECT_EQ(y.Hex(), quotient.Hex());
    x.Set(aHex);
    y.Set(bHex);
    // The other way round: the remainder goes into the divisor and the quotient into the dividend.
    BignumDivide(&x, &y, &y, &x);
    EXPECT_EQ(y.Hex(), remainder.Hex());
    EXPECT_EQ(x.Hex(), quotient.Hex());
    x.Set(aHex);
    // A null remainder is allowed when only the quotient is wanted.
    BignumDivide(&x, &b, nullptr, &x);
    EXPECT_EQ(x.Hex(), quotient.Hex());

    // The power is then stored over the base, the exponent and the modulus in turn. The first two
    // are restored before the next call, which reads them again.
    BignumPowMod(&expected, &a, &e, &b);
    Num base(aHex), exponent(eHex), modulus(bHex);
    BignumPowMod(&base, &base, &exponent, &modulus);
    EXPECT_EQ(base.Hex(), expected.Hex());
    base.Set(aHex);
    BignumPowMod(&exponent, &base, &exponent, &modulus);
    EXPECT_EQ(exponent.Hex(), expected.Hex());
    exponent.Set(eHex);
    BignumPowMod(&modulus, &base, &exponent, &modulus);
    EXPECT_EQ(modulus.Hex(), expected.Hex());

    // The left shift grows the number instead of dropping bits, so shifting right by the same 13
    // brings the first value back.
    Num shifted;
    BignumShiftLeft(&shifted, &a, 13);
    BignumShiftLeft(&a, &a, 13);
    EXPECT_EQ(a.Hex(), shifted.Hex());
    BignumShiftRight(&a, &a, 13);
    EXPECT_EQ(a.Hex(), Num(aHex).Hex());
}

TEST(BignumTest, EdgeCases) {
    Num n;
    // The fifth byte reaches into a second word, but that word is zero and must not be counted.
    BignumSetBytes(&n, 5, "\x01\x00\x00\x00\x00");
    EXPECT_EQ(n.n.count, 1u);
    EXPECT_EQ(n.Hex(), "1");
    BignumSetBytes(&n, 2, "\x00\x00");
    EXPECT_EQ(n.n.count, 0u);
    BignumSetBytes(&n, 3, "\x01\x02\x03");
    EXPECT_EQ(n.Hex(), "30201");
    uint32_t bytes;
    BignumGetBytes(&n, &bytes);
    EXPECT_EQ(bytes, 4u);  // the top word's zero byte is kept

    struct DivideCase {
        const char *dividend, *divisor, *quotient, *remainder;
    } divisions[] = {
        {"10000000000000000", "100000001", "ffffffff", "1"},
        {"5", "7", "0", "5"},
        {"0", "3", "0", "0"},
    };
    // The table holds a quotient word of all ones, a dividend below its divisor, which is its own
    // remainder, and a zero dividend.
    for (const DivideCase& c : divisions) {
        Num dividend(c.dividend), divisor(c.divisor), quotient, remainder;
        BignumDivide(&dividend, &divisor, &remainder, &quotient);
        EXPECT_EQ(quotient.Hex(), c.quotient) << c.dividend << " / " << c.divisor;
        EXPECT_EQ(remainder.Hex(), c.remainder) << c.dividend << " / " << c.divisor;
    }

    struct PowCase {
        const char *base, *exponent, *modulus, *result;
    } powers[] = {
        {"4", "d", "1f1", "1bd"},   // 4^13 mod 497 = 445
        {"1234", "0", "1f1", "1"},  // x^0 is 1
        {"0", "0", "1f1", "1"},
        {"0", "5", "1f1", "0"},
        {"1234", "0", "1", "0"},    // everything is 0 mod 1
    };
    for (const PowCase& c : powers) {
        Num base(c.base), exponent(c.exponent), modulus(c.modulus), result;
        BignumPowMod(&result, &base, &exponent, &modulus);
        EXPECT_EQ(result.Hex(), c.result) << c.base << " ^ " << c.exponent << " mod " << c.modulus;
    }

    struct CompareCase {
        const char *a, *b;
        int expected;
    } comparisons[] = {
        {"0", "0", 0}, {"1", "0", 1}, {"0", "1", -1}, {"100000000", "ffffffff", 1},
        {"1ffffffff", "200000000", -1}, {"abcdef0123456789", "abcdef0123456789", 0},
    };
    // Two words beat one whatever they hold, as with 100000000 against ffffffff. With equal counts
    // the top word decides: 1ffffffff is below 200000000 although its low word is larger.
    for (const CompareCase& c : comparisons) {
        Num a(c.a), b(c.b);
        EXPECT_EQ(BignumCompare(&a, &b), c.expected) << c.a << " vs " << c.b;
    }

    // Bits 30 to 33 straddle two words: c0000000 in the low one and 3 in the next.
    BignumSetBitRange(&n, 30, 4);
    EXPECT_EQ(n.Hex(), "3c0000000");
    // Bit 64 is the lowest bit of the third word; the bits set by the call before must be gone.
    BignumSetBitRange(&n, 64, 1);
    EXPECT_EQ(n.Hex(), "10000000000000000");
    BignumSetBitRange(&n, 5, 0);
    EXPECT_EQ(n.Hex(), "0");

    // A plain Bignum, since BignumInitValue makes the number itself and Num would already have
    // constructed it; it has to be destructed by hand.
    Bignum value;
    BignumInitValue(&value, 0);
    EXPECT_EQ(value.count, 0u);
    BignumSetValue(&value, 0x80000000);
    EXPECT_EQ(value.count, 1u);
    BignumDestruct(&value);
}

// The fill against a transcription of its steps into Python, over seeds of one to three words and
// fills shorter and longer than the seed.
TEST(BignumTest, RandomFillFollowsItsSteps) {
    // Two cases start from a seed without words: the 33-bit fill gives it one zero word first,
    // while the empty fill leaves it as it is.
    struct Case {
        const char* seed;
        uint32_t bits;
    } cases[] = {
        {"0", 33}, {"0", 0}, {"1", 64}, {"123456789abcdef0", 96}, {"fedcba98765432100123456789abcdef", 64},
        {"fedcba98765432100123456789abcdef", 512}, {"deadbeef", 31},
    };
    std::string input;
    for (const Case& c : cases)
        input += std::string(c.seed) + " " + std::to_string(c.bits) + "\n";
    // Each output word takes two steps of one seed word, each giving 16 bits, low half first. The
    // constant is mixed in while the seed is walked for the first time, when i equals j. Bits
    // above the wanted count are cut off, so 33 bits draw two words and keep one bit of the
    // second. At the end the seed is rotated to put the next unused word first.
    LinuxResult python = LinuxRun(
        {"python3"},
        "python3 -c " + LinuxQuote("import sys\n"
                                   "for line in sys.stdin:\n"
                                   "    seedHex, bits = line.split()\n"
                                   "    s, bits = int(seedHex, 16), int(bits)\n"
                                   "    seed = []\n"
                                   "    while s:\n"
                                   "        seed.append(s & 0xFFFFFFFF)\n"
                                   "        s >>= 32\n"
                                   "    w = (bits + 31) // 32\n"
                                   "    if w and not seed:\n"
                                   "        seed = [0]\n"
                                   "    out, i = 0, 0\n"
                                   "    for j in range(w):\n"
                                   "        c = seed[i] ^ (0x75BD924 if i == j else 0)\n"
                                   "        word = 0\n"
                                   "        for half in range(2):\n"
                                   "            c = ((c * 48271 + c // 44488) & 0xFFFFFFFF) & 0x7FFFFFFF\n"
                                   "            word |= (c & 0xFFFF) << (16 * half)\n"
                                   "        seed[i] = c\n"
                                   "        out |= word << (32 * j)\n"
                                   "        i = (i + 1) % len(seed)\n"
                                   "    out &= (1 << bits) - 1\n"
                                   "    seed = seed[i:] + seed[:i]\n"
                                   "    print('%x %s' % (out, ''.join('%08x' % x for x in reversed(seed)) or '0'))\n"),
        input);
    ASSERT_EQ(python.exitCode, 0) << python.err;

    std::istringstream lines(python.out);
    for (const Case& c : cases) {
        std::string value, seedWords;
        lines >> value >> seedWords;
        Num seed(c.seed), number;
        BignumSetRandom(&number, c.bits, &seed);
        EXPECT_EQ(number.Hex(), value) << c.seed << " " << c.bits;
        // The seed keeps all its words, zero words at the top included.
        std::string ours;
        // Printed word by word because Hex would strip the top zero words and report them as not
        // normalised. The test before the decrement lets the unsigned index stop at zero.
        for (uint32_t k = seed.n.count; k-- > 0;) {
            char word[9];
            std::snprintf(word, sizeof(word), "%08x", seed.n.words[k]);
            ours += word;
        }
        EXPECT_EQ(ours.empty() ? "0" : ours, seedWords) << c.seed << " " << c.bits;
    }
}

TEST(BignumTest, RandomFillOf33BitsAdvancesTheSeed) {
    Num seed("1234"), first, second, again;
    BignumSetRandom(&first, 33, &seed);
    // 33 bits need two words at most, and the second can hold nothing but 0 or 1.
    EXPECT_LE(first.n.count, 2u);
    EXPECT_LE(first.n.count == 2 ? first.n.words[1] : 0, 1u);
    EXPECT_NE(seed.Hex(), "1234");
    BignumSetRandom(&second, 33, &seed);
    EXPECT_NE(second.Hex(), first.Hex());

    // Starting again from the first seed must repeat the first fill, not the second.
    Num sameSeed("1234");
    BignumSetRandom(&again, 33, &sameSeed);
    EXPECT_EQ(again.Hex(), first.Hex());
}

TEST(BignumDeathTest, RejectsMisuse) {
    Num a("123456789"), zero, b("1234"), unnormalised("1234");
    // Zero has no words, so it fails the check on the divisor's top word.
    EXPECT_ASSERTION(BignumDivide(&a, &zero, nullptr, &b), "b.Count() && b[b.Count() - 1]");
    EXPECT_ASSERTION(BignumDivide(&a, &b, &b, &b), "instance != remainder");
    EXPECT_ASSERTION(BignumShiftLeft(&a, &a, 32), "b < 8 * sizeof(Val)");
    EXPECT_ASSERTION(BignumShiftRight(&a, &a, 32), "b < 8 * sizeof(Val)");
    EXPECT_ASSERTION(BignumSetRandom(&a, 64, &a), "seed != this");
    EXPECT_ASSERTION(BignumSetBytes(&a, 4, nullptr), "data || !bytes");
    // The top bit of 0x1234 is clear, which BignumDivide accepts and BignumMod does not.
    EXPECT_ASSERTION(BignumMod(&a, &a, &b), "MathHighBitPos(b[b.Count() - 1]) == 8 * sizeof(Val) - 1");
    EXPECT_ASSERTION(BignumPowMod(&a, &a, &b, &zero), "b.Count() && b[b.Count() - 1]");
    // Breaks the rule by hand: one word in use, and that word zero. BignumCompare checks both
    // sides, so the number is tried in each position.
    unnormalised.n.words[0] = 0;
    EXPECT_ASSERTION(BignumCompare(&a, &unnormalised), "!compCount || a[compCount - 1]");
    EXPECT_ASSERTION(BignumCompare(&unnormalised, &a), "!thisCount || (*this)[thisCount - 1]");
}
