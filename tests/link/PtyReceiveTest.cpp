// The receive path end to end on a real line: the POSIX serial port opens COM 7, which Z102_COM7
// maps to the slave side of a pseudo-terminal; the test writes frames into the master side, runs
// the event loop that delivers the port's chunks to the receiver, closes the log and decodes the
// records from the log file's bytes.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "link/Ft12.h"
#include "link/Receive.h"
#include "link/ReceivedFrame.h"
#include "log/LogStore.h"
#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "platform/posix/PosixSerialPort.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/link/QtAppSupport.h"

namespace z102::testing {
namespace {

using namespace std::chrono_literals;

class PtyReceive : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        App();
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(master_, 0) << "no pseudo-terminal";
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        char name[128];
        ASSERT_EQ(::ptsname_r(master_, name, sizeof name), 0);
        // A slave descriptor of our own keeps the pair alive until the port opens.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(slave_, 0);
        ::setenv("Z102_COM7", name, 1);
        ch().bp.cnr = 7;
    }
    void TearDown() override {
        port.Close();
        ::unsetenv("Z102_COM7");
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        LinkFixture::TearDown();
    }

    // The far end sends.
    void Send(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
    }
    // Runs the event loop until n octets have reached the receiver; false after 10 s.
    bool PumpUntil(std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (received < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    platform::posix::PosixSerialPort port{[](int n) { return platform::ComPortDevice(n, core::AllgVar.DataDir); }};
    std::size_t received = 0;

private:
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(PtyReceive, FramesWrittenToTheLineAreLoggedWithTheirResultCodes) {
    port.onData = [&](std::span<const std::uint8_t> chunk, std::uint16_t err) {
        received += chunk.size();
        link::EmBytes(ch(), chunk, err);
    };
    std::string error;
    ASSERT_TRUE(port.Open(ch().bp.cnr, {9600, 8, platform::Parity::Even, 1}, error)) << error;
    link::ResetReceiver(ch());

    const Bytes request = Variable({0x73, 0x01, 100, 1, 5, 0x01, 0x00, 0x00});
    const std::vector<std::pair<Bytes, std::string>> units = {
        {FromHex("10 49 01 4A 16"), "40"},
        {FromHex("E5"), "40"},
        {request, "40"},
        {FromHex("10 49 01 4B 16"), "9"},
        {FromHex("FF FF 00 01"), "5"},  // FF travels as data (the port undoes the doubling)
        {FromHex("10 48 01 49 16"), "29"},
        {FromHex("68 0A 0B 68"), "7"},
        {FromHex("10 19 01 1A 16"), "19"},
    };
    Bytes stream;
    for (const auto& u : units) stream.insert(stream.end(), u.first.begin(), u.first.end());
    const Bytes tail = FromHex("68 09 09 68 53 01");  // cut short: the character time-out ends it
    stream.insert(stream.end(), tail.begin(), tail.end());
    Send(stream);
    ASSERT_TRUE(PumpUntil(stream.size())) << received << " of " << stream.size();
    TimeOut();
    port.Close();
    log::LogClose();

    const Bytes file = ReadWholeFile(logFile());
    ASSERT_GE(file.size(), 2128U + 32768U);
    EXPECT_EQ(LeI32(file, 8), 2000) << "closed cleanly";
    const auto r = DecodeLogFile(file);
    ASSERT_EQ(r.size(), units.size() + 1);
    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].Short(), units[i].second + "|" + ToHex(units[i].first));
        EXPECT_EQ(r[i].ek, 1);
        EXPECT_EQ(r[i].nr, static_cast<std::int32_t>(i + 1));
    }
    EXPECT_EQ(r.back().Short(), "8|" + ToHex(tail));
    EXPECT_EQ(LeI32(file, 2000 + 24), static_cast<std::int32_t>(r.size())) << "newest record number";
    EXPECT_EQ(r[2].typ, 100);
    EXPECT_EQ(r[0].ta, 2);
    EXPECT_EQ(r[2].ta, 3);
}

// What the port's input thread has read is handed on by DeliverRead on the calling thread, without
// the event loop: only bytes read by the time asked for, and nothing from inside the port's own
// onData (the chunk being taken in goes first).
TEST_F(PtyReceive, DeliverReadHandsOnWhatTheInputThreadHasReadWithoutTheEventLoop) {
    int nested = 0;
    port.onData = [&](std::span<const std::uint8_t> chunk, std::uint16_t err) {
        const std::size_t before = received;
        received += chunk.size();
        port.DeliverRead(platform::SystemSteadyMs());  // from inside: nothing
        nested += received != before + chunk.size() ? 1 : 0;
        link::EmBytes(ch(), chunk, err, port.ArrivalMs());
    };
    std::string error;
    ASSERT_TRUE(port.Open(ch().bp.cnr, {9600, 8, platform::Parity::None, 1}, error)) << error;
    link::ResetReceiver(ch());
    // The port stamps its reads with the system's monotonic clock (the program's MsTick).
    const std::uint64_t beforeSend = platform::SystemSteadyMs();
    const Bytes frame = FromHex("10 49 01 4A 16");
    Send(frame);
    // The input thread takes the bytes off the device on its own; no event is processed here.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (port.PendingInput() < frame.size() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    port.DeliverRead(beforeSend - 1);
    EXPECT_EQ(received, 0U) << "read after the time asked for";
    while (received < frame.size() && std::chrono::steady_clock::now() < deadline) {
        port.DeliverRead(platform::SystemSteadyMs());
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(received, frame.size());
    EXPECT_EQ(nested, 0);
    EXPECT_GE(ch().em.tlast, beforeSend);
    const auto r = Logged();
    ASSERT_EQ(r.size(), 1U);
    EXPECT_EQ(r[0].Short(), "40|10 49 01 4A 16");
}

}  // namespace
}  // namespace z102::testing
