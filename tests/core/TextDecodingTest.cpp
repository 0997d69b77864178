// Text files' bytes to lines: the byte-order marks, UTF-8, Windows-1252 for what is no UTF-8, and
// the three line ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Encoding.h"

namespace z102::core {
namespace {

using Lines = std::vector<std::string>;

// Each case pairs raw file bytes with the UTF-8 lines DecodeTextLines must give. A CR LF pair
// counts as one line end, but CR CR LF and LF CR count as two, so each gives an empty line
// between.
TEST(DecodeTextLines, LineEndsAndEncodings) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    // Cases holding zero bytes build their strings with an explicit length, since a plain literal
    // would stop at the first zero.
    const Case cases[] = {
        {"nothing", "", {}},
        {"a line without an end", "abc", {"abc"}},
        {"LF, CR LF and CR", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"a last line end adds no line", "a\r\n", {"a"}},
        {"empty lines between", "a\n\n\r\n\rb", {"a", "", "", "", "b"}},
        {"only a line end", "\r\n", {""}},
        {"CR CR LF is two ends", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"UTF-8 as it is", "gr\xC3\xBC\xC3\x9F" "e\n\xE2\x82\xAC", {"gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC"}},
        {"UTF-8 mark taken off", "\xEF\xBB\xBF" "a\xC3\xA4\n", {"a\xC3\xA4"}},
        // Behind the mark, bytes of no UTF-8 sequence are Windows-1252 characters, one by one.
        {"UTF-8 mark with broken bytes", "\xEF\xBB\xBF\xE4\x80\xC3\xA4\x81", {"\xC3\xA4\xE2\x82\xAC\xC3\xA4\xC2\x81"}},
        {"no UTF-8: Windows-1252", "\xE4\xF6\xFC\x80\x9F ok\r\n\x81", {"\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC\xC5\xB8 ok", "\xC2\x81"}},
        {"an overlong sequence is no UTF-8", "\xC0\xAF", {"\xC3\x80\xC2\xAF"}},
        {"UTF-16 little-endian", std::string("\xFF\xFE" "a\0\xE4\0\r\0\n\0\xAC\x20", 12), {"a\xC3\xA4", "\xE2\x82\xAC"}},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0a\0\n\xD8\x3D\xDE\x00", 10), {"a", "\xF0\x9F\x98\x80"}},
        {"UTF-16 lone surrogate", std::string("\xFF\xFE\x00\xD8x\0", 6), {"\xEF\xBF\xBDx"}},
        {"UTF-16 odd last byte dropped", std::string("\xFF\xFE" "a\0b", 5), {"a"}},
    };
    // The case's name goes into the failure message, so a failing case is named.
    for (const Case& c : cases) EXPECT_EQ(DecodeTextLines(c.bytes), c.lines) << c.what;
}

TEST(Cp1252ToUtf8, RunsOfAsciiAndTheUpperHalf) {
    EXPECT_EQ(Cp1252ToUtf8("plain text"), "plain text");
    // 0x80 and 0x9F become the euro sign and Y with diaeresis; 0x8D, which Windows-1252 leaves
    // unassigned, comes out as U+008D.
    EXPECT_EQ(Cp1252ToUtf8("\x80 \x8D \x9F \xA0\xFF"), "\xE2\x82\xAC \xC2\x8D \xC5\xB8 \xC2\xA0\xC3\xBF");
    // A zero byte inside the text must pass through unchanged.
    EXPECT_EQ(Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace z102::core
