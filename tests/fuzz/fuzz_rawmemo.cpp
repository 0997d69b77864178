// Raw telegrams of the telegram editor: the input is the text of the raw-byte memo (UTF-8, or
// bytes that are not), read as each raw kind and as a text line; and, taken as the bytes of a send
// telegram, a structured telegram converted into each raw kind.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/SendRecords.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "link/RawTelegram.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

constexpr int kRawMax = static_cast<int>(sizeof(core::T_SeTe{}.roh));

[[noreturn]] void Fail(const char* what, int count) {
    std::fprintf(stderr, "%s (raw count %d)\n", what, count);
    std::abort();
}

// The memo lines written for t read back as the same bytes.
void RoundTrip(const core::T_SeTe& t) {
    const auto lines = link::RawLines(t);
    if (lines.size() > static_cast<std::size_t>((kRawMax + link::kRawBytesPerLine - 1) / link::kRawBytesPerLine))
        Fail("too many memo lines", t.rohanz);
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    core::T_SeTe back{};
    back.k.el.typ = link::kRawKindFrame;
    link::MemoToRaw(std::string_view(text), back);
    if (back.rohanz != t.rohanz || std::memcmp(back.roh, t.roh, static_cast<std::size_t>(t.rohanz)) != 0)
        Fail("memo lines do not read back as the raw bytes", t.rohanz);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init([] { core::TelListenDefault(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int typ = link::kRawKindAsdu; typ <= link::kRawKindText; ++typ) {
        core::T_SeTe t{};
        t.k.el.typ = static_cast<std::uint8_t>(typ);
        link::MemoToRaw(text, t);
        if (t.rohanz < 0 || t.rohanz > kRawMax) Fail("raw count out of the field", t.rohanz);
        RoundTrip(t);
    }

    // The input as a send telegram (what a damaged parameter file could hold), converted from
    // structured into each raw kind on a channel with 0, 1 and 2 link-address octets.
    core::T_SeTe record{};
    std::memcpy(&record, data, std::min(size, sizeof record));
    record.k.el.typ = static_cast<std::uint8_t>(record.k.el.typ % 128);
    for (const int lalg : {0, 1, 2}) {
        core::ParAlg.lalg = lalg;
        for (int kind = link::kRawKindAsdu; kind <= link::kRawKindFrame; ++kind) {
            core::T_SeTe t = record;
            const auto lines = link::RawToMemo(t, core::TypIndex(kind) - 1, 0);
            if (t.rohanz < 0 || t.rohanz > kRawMax) Fail("converted raw count out of the field", t.rohanz);
            RoundTrip(t);
        }
    }
    return 0;
}
