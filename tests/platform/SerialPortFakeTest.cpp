// The fake port of the engine's tests must hand on chunks and modem changes as the real port
// does, or the engine's tests would pin behaviour that the program never shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/SerialInput.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/fakes/Fakes.h"

namespace z102::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A delivered chunk is rendered as size, its last two bytes in hex, and its error, so the real and
// fake deliveries compare as strings.
std::string Chunk(std::span<const std::uint8_t> c, std::uint16_t e) {
    return std::to_string(c.size()) + ":" + fakes::FakeSerialPort::Hex(c.last(std::min<std::size_t>(c.size(), 2))) + "/" +
           std::to_string(e);
}

// The raw tty stream that carries bytes whose last one (or a break after them) has the error.
Bytes RawStream(const Bytes& bytes, std::uint16_t error) {
    // In the PARMRK stream, the last byte carries FF 00 before it when it has a parity or framing
    // error. A plain FF byte is doubled, and a break appends FF 00 00. For example, {10 49} with
    // parity gives 10 FF 00 49.
    Bytes raw;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool faulty = error != kLineOk && error != kLineBreak && i + 1 == bytes.size();
        if (faulty) {
            raw.insert(raw.end(), {0xFF, 0x00});
        } else if (bytes[i] == 0xFF) {
            raw.push_back(0xFF);
        }
        raw.push_back(bytes[i]);
    }
    if (error == kLineBreak) raw.insert(raw.end(), {0xFF, 0x00, 0x00});
    return raw;
}

TEST(FakeSerialPort, HandsOnChunksAsTheRealPortDoes) {
    struct Case {
        Bytes bytes;
        std::uint16_t error;
    };
    // i * 5 reaches 255 at i = 51, so this stream also carries FF bytes that must be escaped.
    Bytes many(600);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i * 5);
    const Case cases[] = {
        {many, kLineOk}, {many, kLineParity}, {many, kLineFraming}, {many, kLineBreak}, {Bytes(269, 0xFF), kLineParity},
        {Bytes(270, 0x10), kLineParity}, {Bytes{0x10, 0x49}, kLineBreak}, {Bytes{}, kLineBreak}, {Bytes{0x37}, kLineParity},
    };
    fakes::FakeServices services;
    for (const auto& c : cases) {
        std::vector<std::string> real;
        // The first callback collects chunks and returns true to keep going. The second callback
        // turns a marked zero byte into a break and any other marked byte into the case's error.
        posix::ParmrkDecoder decoder(
            [&](std::span<const std::uint8_t> chunk, std::uint16_t e) {
                real.push_back(Chunk(chunk, e));
                return true;
            },
            [&](bool zero) { return zero ? std::uint16_t{kLineBreak} : c.error; });
        ASSERT_TRUE(decoder.Feed(RawStream(c.bytes, c.error)));
        // Flush hands on whatever Feed still held back, so the last chunk is counted too.
        ASSERT_TRUE(decoder.Flush());

        std::vector<std::string> fake;
        fakes::FakeSerialPort port;
        port.onData = [&](std::span<const std::uint8_t> chunk, std::uint16_t e) { fake.push_back(Chunk(chunk, e)); };
        std::string error;
        ASSERT_TRUE(port.Open(1, {}, error));
        // The fake receives the bytes and error undecoded, yet its chunks must equal the decoder's
        // one for one.
        ASSERT_TRUE(port.Receive(c.bytes, c.error));
        EXPECT_EQ(fake, real) << c.bytes.size() << " bytes, error " << c.error;
    }
}

// The steps raise and drop each line, and a state is sometimes repeated. A tracker status counts
// as a report only when its low four bits are set, and the fake must report exactly those.
TEST(FakeSerialPort, ReportsModemChangesAsTheRealPortDoes) {
    const std::uint8_t steps[] = {0x00, kModemCts, kModemCts | kModemDcd, kModemCts | kModemDcd | kModemRi, kModemDcd,
                                  kModemDcd, kModemDsr, 0x00};
    fakes::FakeServices services;
    fakes::FakeSerialPort port;
    std::vector<std::uint8_t> reported;
    port.onModemStatus = [&](std::uint8_t s) { reported.push_back(s); };
    std::string error;
    ASSERT_TRUE(port.Open(2, {}, error));
    posix::ModemLineTracker tracker;
    tracker.Start({});
    std::vector<std::uint8_t> expected;
    for (const std::uint8_t lines : steps) {
        port.SetModemLines(lines);
        port.PollModemStatus();
        const std::uint8_t status = tracker.Update({lines, false, 0, 0, 0, 0});
        if ((status & 0x0F) != 0) expected.push_back(status);
        EXPECT_EQ(port.ModemStatus(), lines);
    }
    EXPECT_EQ(reported, expected);
}

// RTS set before opening is recorded with open false, and opening adds no history entry, so three
// entries result. Write fails while closed. Writes and line changes are stamped with the fake
// clock's ms.
TEST(FakeSerialPort, RecordsWritesAndLineLevelsWithTheFakeClock) {
    fakes::FakeServices services;
    fakes::FakeSerialPort port;
    port.SetRts(false);  // before opening: kept, reaches the line at open
    std::string error;
    EXPECT_FALSE(port.Write(Bytes{0xE5}));
    ASSERT_TRUE(port.Open(1, {}, error));
    services.clock.ms = 5000;
    port.SetRts(true);
    ASSERT_TRUE(port.Write(Bytes{0x10, 0x49, 0x01, 0x4A, 0x16}));
    services.clock.ms = 5054;
    port.SetDtr(false);
    ASSERT_TRUE(port.Write(Bytes{0xE5}));
    // PopWriteHex returns the oldest write first and an empty string when none is left. The writes
    // list still holds both entries afterwards.
    EXPECT_EQ(port.PopWriteHex(), "10 49 01 4A 16");
    EXPECT_EQ(port.PopWriteHex(), "E5");
    EXPECT_EQ(port.PopWriteHex(), "");
    ASSERT_EQ(port.writes.size(), 2u);
    EXPECT_EQ(port.writes[0].ms, 5000u);
    EXPECT_EQ(port.writes[1].ms, 5054u);
    ASSERT_EQ(port.lineHistory.size(), 3u);
    EXPECT_FALSE(port.lineHistory[0].open);
    EXPECT_EQ(port.lineHistory[1].ms, 5000u);
    EXPECT_TRUE(port.lineHistory[1].on);
    EXPECT_EQ(port.lineHistory[2].line, fakes::FakeSerialPort::Line::Dtr);
    EXPECT_FALSE(port.Dtr());

    int failures = 0;
    // onFailed runs once per Fail, and the port is already closed when it runs. Receive afterwards
    // returns false.
    port.onFailed = [&](const std::string&) {
        ++failures;
        EXPECT_FALSE(port.IsOpen());
    };
    port.Fail();
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(port.Receive(Bytes{0x41}));
}

}  // namespace
}  // namespace z102::platform
