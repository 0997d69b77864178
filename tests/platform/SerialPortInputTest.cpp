// The decoding of tty input, fed with hand-made streams: the PARMRK escapes, line errors and
// breaks that a pseudo-terminal cannot produce, chunking, error kinds from driver counters, and
// modem-line changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/posix/SerialInput.h"

namespace z102::platform::posix {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(const std::string& hex) {
    Bytes out;
    unsigned v = 0;
    int n = 0;
    for (std::size_t i = 0; i < hex.size(); i += static_cast<std::size_t>(n)) {
        if (hex[i] == ' ') {
            n = 1;
            continue;
        }
        if (std::sscanf(hex.c_str() + i, "%2x%n", &v, &n) != 1) break;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string s;
    char buf[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!s.empty()) s += ' ';
        s += buf;
    }
    return s;
}

// A chunk as "hex/error".
std::string Chunk(std::span<const std::uint8_t> bytes, std::uint16_t error) { return Hex(bytes) + "/" + std::to_string(error); }

struct Recorder {
    std::vector<std::string> chunks;
    std::vector<std::size_t> sizes;
    ParmrkDecoder::Sink Sink() {
        return [this](std::span<const std::uint8_t> c, std::uint16_t e) {
            chunks.push_back(Chunk(c, e));
            sizes.push_back(c.size());
            return true;
        };
    }
};

struct StreamCase {
    const char* name;
    std::vector<std::string> reads;  // raw bytes as the tty hands them over, one entry per read
    std::vector<std::string> chunks;
};

const StreamCase kStreams[] = {
    {"CleanBytesWaitForTheEnd", {"41 42 43"}, {"41 42 43/0"}},
    {"DoubledFfIsOneDataByte", {"41 FF FF 42"}, {"41 FF 42/0"}},
    {"BreakEndsTheChunkWithoutAByte", {"41 FF 00 00 42"}, {"41/5", "42/0"}},
    {"BreakAloneIsAnEmptyChunk", {"FF 00 00"}, {"/5"}},
    {"FaultyByteEndsItsChunk", {"41 FF 00 37 42"}, {"41 37/2", "42/0"}},
    {"FaultyFfByte", {"FF 00 FF 41"}, {"FF/2", "41/0"}},
    {"TwoFaultsInARow", {"FF 00 31 FF 00 32"}, {"31/2", "32/2"}},
    {"DoubledFfSplitAcrossReads", {"41 FF", "FF 42"}, {"41 FF 42/0"}},
    {"FaultSplitAfterFf", {"41 FF", "00 37"}, {"41 37/2"}},
    {"FaultSplitAfterZero", {"41 FF 00", "37 42"}, {"41 37/2", "42/0"}},
    {"BreakSplitInThree", {"FF", "00", "00 43"}, {"/5", "43/0"}},
    {"StrayFfIsKeptAsData", {"FF 41"}, {"FF 41/0"}},
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class ParmrkStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ParmrkStream, DecodesIntoChunks) {
    Recorder r;
    ParmrkDecoder d(r.Sink());
    for (const auto& read : GetParam().reads) ASSERT_TRUE(d.Feed(FromHex(read)));
    ASSERT_TRUE(d.Flush());
    EXPECT_EQ(r.chunks, GetParam().chunks);
}

INSTANTIATE_TEST_SUITE_P(Streams, ParmrkStream, ::testing::ValuesIn(kStreams),
                         [](const auto& p) { return std::string(p.param.name); });

// Whatever the reads look like, 600 waiting bytes come as 269 + 269 + 62.
TEST(ParmrkChunks, SixHundredBytesComeAs269And269And62InAnySplitOfReads) {
    for (const std::uint8_t value : {std::uint8_t{0x41}, std::uint8_t{0xFF}}) {
        Bytes raw;
        for (int i = 0; i < 600; ++i) {
            raw.push_back(value);
            if (value == 0xFF) raw.push_back(0xFF);
        }
        for (const std::size_t readSize : {raw.size(), std::size_t{7}, std::size_t{1}}) {
            Recorder r;
            ParmrkDecoder d(r.Sink());
            for (std::size_t i = 0; i < raw.size(); i += readSize) {
                ASSERT_TRUE(d.Feed(std::span<const std::uint8_t>(raw).subspan(i, std::min(readSize, raw.size() - i))));
            }
            ASSERT_TRUE(d.Flush());
            EXPECT_EQ(r.sizes, (std::vector<std::size_t>{269, 269, 62})) << "value " << int{value} << " reads of " << readSize;
            for (const auto& c : r.chunks) EXPECT_EQ(c.substr(c.size() - 2), "/0");
        }
    }
}

TEST(ParmrkChunks, ErrorsAtTheChunkLimit) {
    const Bytes clean268(268, 0x41);
    const std::string hex268 = Hex(clean268);
    struct Case {
        const char* name;
        std::string tail;
        std::vector<std::string> chunks;
    };
    const Case cases[] = {
        // The faulty byte is the 269th: the full chunk carries the error.
        {"FaultAs269thByte", "FF 00 37 42", {hex268 + " 37/2", "42/0"}},
        // A full clean chunk goes on at once; the break after it stands alone.
        {"BreakAfterAFullChunk", "43 FF 00 00", {hex268 + " 43/0", "/5"}},
    };
    for (const auto& c : cases) {
        Recorder r;
        ParmrkDecoder d(r.Sink());
        Bytes raw = clean268;
        const Bytes tail = FromHex(c.tail);
        raw.insert(raw.end(), tail.begin(), tail.end());
        ASSERT_TRUE(d.Feed(raw));
        ASSERT_TRUE(d.Flush());
        EXPECT_EQ(r.chunks, c.chunks) << c.name;
    }
}

TEST(ParmrkChunks, OverrunGoesWithTheLastChunkOrAlone) {
    Recorder r;
    ParmrkDecoder d(r.Sink());
    ASSERT_TRUE(d.Feed(FromHex("41 42")));
    d.MarkOverrun();
    ASSERT_TRUE(d.Flush());
    ASSERT_TRUE(d.Feed(FromHex("FF 00 37")));
    d.MarkOverrun();
    ASSERT_TRUE(d.Flush());
    ASSERT_TRUE(d.Flush());  // reported once
    EXPECT_EQ(r.chunks, (std::vector<std::string>{"41 42/1", "37/2", "/1"}));
}

// A sink that stops (the port was closed or flushed in the callback) drops the rest of the read,
// including a partial chunk and a pending escape.
TEST(ParmrkChunks, StoppingSinkDropsTheRest) {
    std::vector<std::string> chunks;
    ParmrkDecoder d([&](std::span<const std::uint8_t> c, std::uint16_t e) {
        chunks.push_back(Chunk(c, e));
        return chunks.size() > 1;
    });
    EXPECT_FALSE(d.Feed(FromHex("41 FF 00 37 42 43 FF")));
    ASSERT_TRUE(d.Flush());
    ASSERT_TRUE(d.Feed(FromHex("00 00 44")));  // the FF before was dropped: no break here
    ASSERT_TRUE(d.Flush());
    EXPECT_EQ(chunks, (std::vector<std::string>{"41 37/2", "00 00 44/0"}));
}

TEST(LineErrorCounter, WithoutDriverCountsBreakOrParity) {
    LineErrorCounter c;
    c.Start(std::nullopt);
    c.Update({5, 5, 5, 5});  // ignored: nothing to compare with
    EXPECT_EQ(c.Classify(false), kLineParity);
    EXPECT_EQ(c.Classify(true), kLineBreak);
    EXPECT_FALSE(c.TakeOverrun());
}

TEST(LineErrorCounter, EachMarkedByteClaimsOneCountOfItsKind) {
    LineErrorCounter c;
    c.Start(DriverErrorCounts{10, 20, 30, 40});
    c.Update({11, 21, 30, 41});
    EXPECT_EQ(c.Classify(true), kLineBreak);     // FF 00 00 with a break counted
    EXPECT_EQ(c.Classify(true), kLineFraming);   // FF 00 00 again: a NUL byte with a framing error
    EXPECT_EQ(c.Classify(false), kLineParity);
    EXPECT_EQ(c.Classify(false), kLineParity);   // counts used up: parity
    EXPECT_EQ(c.Classify(true), kLineBreak);     // counts used up: break
    EXPECT_FALSE(c.TakeOverrun());
    c.Update({11, 21, 32, 41});
    EXPECT_TRUE(c.TakeOverrun());
    EXPECT_FALSE(c.TakeOverrun());
}

TEST(LineErrorCounter, CountersThatWrapStillCount) {
    LineErrorCounter c;
    c.Start(DriverErrorCounts{0, 0xFFFFFFFFu, 0, 0});
    c.Update({0, 1, 0, 0});
    EXPECT_EQ(c.Classify(false), kLineFraming);
    EXPECT_EQ(c.Classify(false), kLineFraming);
    EXPECT_EQ(c.Classify(false), kLineParity);
}

// Counts of bytes that a flush threw away must not label later bytes.
TEST(LineErrorCounter, StartForgetsPendingCounts) {
    LineErrorCounter c;
    c.Start(DriverErrorCounts{});
    c.Update({0, 3, 1, 0});
    c.Start(DriverErrorCounts{0, 3, 1, 0});
    EXPECT_EQ(c.Classify(false), kLineParity);
    EXPECT_FALSE(c.TakeOverrun());
}

TEST(LineErrorCounter, DecoderWithCounterTellsANulByteFromABreak) {
    LineErrorCounter counter;
    counter.Start(DriverErrorCounts{});
    counter.Update({0, 1, 0, 1});
    Recorder r;
    ParmrkDecoder d(r.Sink(), [&](bool zero) { return counter.Classify(zero); });
    ASSERT_TRUE(d.Feed(FromHex("41 FF 00 00 42 FF 00 00 43")));
    ASSERT_TRUE(d.Flush());
    EXPECT_EQ(r.chunks, (std::vector<std::string>{"41/5", "42 00/3", "43/0"}));
}

struct ModemStep {
    ModemSample sample;
    std::uint8_t status;
};

ModemSample Lines(std::uint8_t lines) { return {lines, false, 0, 0, 0, 0}; }
ModemSample Counted(std::uint8_t lines, std::uint32_t cts, std::uint32_t dsr, std::uint32_t ring, std::uint32_t dcd) {
    return {lines, true, cts, dsr, ring, dcd};
}

TEST(ModemLineTracker, ReportsEachChangedLineInUartLayout) {
    struct Case {
        const char* name;
        ModemSample start;
        std::vector<ModemStep> steps;
    };
    const Case cases[] = {
        {"StatesOnly",
         Lines(0),
         {{Lines(0), 0x00},
          {Lines(kModemCts), 0x11},
          {Lines(kModemCts | kModemDcd), 0x98},
          {Lines(kModemDcd), 0x81},
          {Lines(kModemDcd | kModemDsr), 0xA2},
          {Lines(kModemDcd | kModemDsr), 0xA0}}},
        // Only the end of a ring counts as a change of RI, as in a UART.
        {"RingTrailingEdge", Lines(0), {{Lines(kModemRi), 0x40}, {Lines(kModemRi), 0x40}, {Lines(0), 0x04}}},
        // A pulse between two readings leaves the state as it was but moves the counter.
        {"PulsesSeenByCounters",
         Counted(kModemDcd, 1, 1, 1, 1),
         {{Counted(kModemDcd, 1, 3, 1, 1), 0x82},
          {Counted(kModemDcd, 2, 3, 2, 3), 0x8D},
          {Counted(kModemDcd, 2, 3, 2, 3), 0x80}}},
        // Counters from one reading only (the driver failed the other) say nothing.
        {"CountersOnOneSideOnly", Lines(kModemCts), {{Counted(kModemCts, 9, 9, 9, 9), 0x10}, {Lines(kModemCts), 0x10}}},
    };
    for (const auto& c : cases) {
        ModemLineTracker t;
        t.Start(c.start);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(t.Update(c.steps[i].sample), c.steps[i].status) << c.name << " step " << i;
        }
    }
}

}  // namespace
}  // namespace z102::platform::posix
