/*
 * Table-driven checks of the text helpers that turn protocol arguments into numbers, pinning how
 * each one treats signs, white space, stray characters and numbers too large to hold. The list
 * parser is lenient and returns the numbers it read before the first bad piece. The two
 * whole-number parsers are strict: they report success as a bool and write their result through a
 * reference only when the whole text is taken.
 */
#include "front/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A piece needs only to begin with a number, so "7x,8" gives 7 and 8, but a piece without one ends
// the list: "7,,8" gives just 7. A minus sign wraps modulo 2^32, so "-5" becomes 4294967291.
// Overflow saturates whatever the sign, which is why "-4294967296" gives 4294967295 and not 0.
TEST(ParseNumberList, FollowsStrtoulPieceByPiece) {
    struct Case {
        std::string text;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"7,8", {7, 8}},
        {" 7 , 8 ", {7, 8}},
        {"\t7,\t8\t", {7, 8}},
        {"7,8,x,9", {7, 8}},
        {"a,1", {}},
        {"10,5,1", {10, 5, 1}},
        {"", {}},
        {",7", {}},
        {"7,,8", {7}},
        {"7,8,", {7, 8}},
        {"7x,8", {7, 8}},
        {"+7,-1", {7, 4294967295u}},
        {"-5", {4294967291u}},
        {"4294967295", {4294967295u}},
        {"4294967296", {4294967295u}},
        {"99999999999999999999999", {4294967295u}},
        {"-4294967296", {4294967295u}},
        {"- 5", {}},
        {"0007", {7}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNumberList(c.text), c.expected) << "\"" << c.text << "\"";
}

TEST(TrimSpaces, RemovesWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trimSpaces("  a b \t\n"), "a b");
    EXPECT_EQ(trimSpaces(" \t "), "");
    EXPECT_EQ(trimSpaces("x"), "x");
}

TEST(ParseWholeNumber, TakesASignedNumberThatIsTheWholeText) {
    struct Case {
        const char* text;
        bool taken;
        int64_t value;  // when taken
    };
    const Case cases[] = {
        {"12", true, 12},
        {"-7", true, -7},
        {"+7", true, 7},
        {"0", true, 0},
        {"99999999999", true, 4294967295},  // the magnitude saturates
        {"-99999999999", true, -4294967295},
        {"1-2", false, 0},
        {"--5", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"5 6", false, 0},
        {"1.5", false, 0},
        {"12X", false, 0},
        {"5,6", false, 0},
    };
    for (const Case& c : cases) {
        // 123 is a marker that must survive a refusal, so callers can keep a default in the
        // variable they pass.
        int64_t value = 123;
        EXPECT_EQ(parseWholeNumber(c.text, value), c.taken) << "\"" << c.text << "\"";
        EXPECT_EQ(value, c.taken ? c.value : 123) << "\"" << c.text << "\"";
    }
}

// Unlike parseWholeNumber, this one wraps instead of saturating and refuses a minus sign, even in
// "-0". For 10^20, five times 2^64 drops out and 7766279631452241920 remains.
TEST(ParseWholeNumberModulo, DigitsOnlyTakenModuloTwoToTheSixtyFour) {
    struct Case {
        const char* text;
        bool taken;
        uint64_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"+7", true, 7},
        {"4294967296", true, 4294967296u},
        {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551617", true, 1},  // 2^64 + 1
        {"100000000000000000000", true, 7766279631452241920u},  // 10^20 modulo 2^64
        {"-1", false, 0},
        {"-0", false, 0},
        {"+", false, 0},
        {"", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1.5", false, 0},
        {"5,6", false, 0},
        {"\xc2\xb2", false, 0},  // a superscript two is not a digit
    };
    for (const Case& c : cases) {
        uint64_t value = 123;
        EXPECT_EQ(parseWholeNumberModulo(c.text, value), c.taken) << "\"" << c.text << "\"";
        EXPECT_EQ(value, c.taken ? c.value : 123) << "\"" << c.text << "\"";
    }
}

}  // namespace
