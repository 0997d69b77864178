#pragma once
// Length-prefixed 8-bit strings as they are stored inside binary records.
// The bytes are Windows-1252; the program works in UTF-8 and converts at the boundary.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Encoding.h"

namespace z102::core {

#pragma pack(push, 1)
template <std::size_t N>
struct ShortString {
    std::uint8_t len;  // length of the text in bytes (at most N)
    char s[N];         // the text in its first len bytes

    static constexpr std::size_t capacity = N;

    // The length byte read from a file may exceed the room; never trust it past N.
    std::size_t size() const { return std::min<std::size_t>(len, N); }
    std::string bytes() const { return std::string(s, size()); }
    std::string str() const { return Cp1252ToUtf8(bytes()); }

    void setBytes(std::string_view v) {
        const std::size_t n = std::min(v.size(), N);
        std::memcpy(s, v.data(), n);
        len = static_cast<std::uint8_t>(n);
    }
    void set(std::string_view utf8) { setBytes(Utf8ToCp1252(utf8)); }
    void clear() { len = 0; }
};
#pragma pack(pop)

}  // namespace z102::core
