#pragma once
// Byte images of stored records for golden-bytes tests: an expected image is built from the
// record's layout table (little-endian values put at offsets into zero bytes) and compared with
// the record's bytes as hex, one line of 16 octets per offset, so a failure names the offsets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace z102::testing {

class ByteImage {
public:
    explicit ByteImage(std::size_t size, std::uint8_t fill = 0) : b_(size, fill) {}

    template <typename T>
    static ByteImage Of(const T& record) {
        ByteImage img(sizeof(T));
        std::memcpy(img.b_.data(), static_cast<const void*>(&record), sizeof(T));
        return img;
    }

    ByteImage& U8(std::size_t off, std::uint8_t v) { return Le(off, v, 1); }
    ByteImage& U16(std::size_t off, std::uint16_t v) { return Le(off, v, 2); }
    ByteImage& U32(std::size_t off, std::uint32_t v) { return Le(off, v, 4); }
    ByteImage& I32(std::size_t off, std::int32_t v) { return Le(off, static_cast<std::uint32_t>(v), 4); }
    // A ShortString: the length byte, then the 8-bit characters.
    ByteImage& Short(std::size_t off, std::string_view s) {
        U8(off, static_cast<std::uint8_t>(s.size()));
        for (std::size_t i = 0; i < s.size(); ++i) U8(off + 1 + i, static_cast<std::uint8_t>(s[i]));
        return *this;
    }
    // Raw octets at an offset.
    ByteImage& Bytes(std::size_t off, const std::vector<std::uint8_t>& v) {
        for (std::size_t i = 0; i < v.size(); ++i) U8(off + i, v[i]);
        return *this;
    }

    std::size_t size() const { return b_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return b_; }

    // Writes the image over a record of the same size (for records prepared from a pattern).
    template <typename T>
    void CopyTo(T& record) const {
        if (b_.size() == sizeof(T)) std::memcpy(static_cast<void*>(&record), b_.data(), sizeof(T));
    }

    // Hex line of the 16 octets at off, "0x0050: 09 00 ...".
    std::string HexLine(std::size_t off) const {
        char head[32];
        std::snprintf(head, sizeof head, "0x%04zX:", off);
        std::string s = head;
        for (std::size_t i = off; i < off + 16 && i < b_.size(); ++i) {
            char h[4];
            std::snprintf(h, sizeof h, " %02X", b_[i]);
            s += h;
        }
        return s;
    }

private:
    ByteImage& Le(std::size_t off, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            if (off + static_cast<std::size_t>(i) < b_.size()) b_[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
        return *this;
    }

    std::vector<std::uint8_t> b_;
};

// Empty when the images are equal; else the differing 16-octet lines as "-expected / +actual".
inline std::string HexDiff(const ByteImage& expected, const ByteImage& actual) {
    if (expected.size() != actual.size()) {
        return "size " + std::to_string(expected.size()) + " != " + std::to_string(actual.size());
    }
    std::string diff;
    for (std::size_t off = 0; off < expected.size(); off += 16) {
        const std::string e = expected.HexLine(off);
        const std::string a = actual.HexLine(off);
        if (e != a) diff += "\n- " + e + "\n+ " + a;
    }
    return diff;
}

inline std::string Hex(const std::vector<std::uint8_t>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X", v[i]);
        if (i != 0) s += ' ';
        s += h;
    }
    return s;
}

}  // namespace z102::testing
