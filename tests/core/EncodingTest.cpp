// Quoting of outside text in messages.

#include <gtest/gtest.h>

#include <string>

#include "core/Encoding.h"

namespace z102::core {
namespace {

TEST(EscapeControls, ControlCharactersAndBrokenBytesAreShownByTheirCodes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"/home/user/log.lg1", "/home/user/log.lg1"},
        {"a\nb\r\tc", "a\\x0Ab\\x0D\\x09c"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"Grüße €", "Grüße €"},          // whole UTF-8 characters stay
        {"bad\xff\xfe", "bad\\xFF\\xFE"},  // bytes that are no UTF-8
        {"cut\xc3", "cut\\xC3"},            // a sequence cut off at the end
        {"\x1b[31mred", "\\x1B[31mred"},    // a terminal escape cannot recolour a log or a message
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace z102::core
