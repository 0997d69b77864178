// The real program online on one pseudo-terminal whose other side the test then closes, as when a
// USB adapter is unplugged or socat ends: the log says which device failed and why right before
// the port's closing record, and the program goes offline and stores that, so that it starts
// offline next time and one command takes it online again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

constexpr std::size_t kOnline = 0xCC;  // the online byte of the settings file

class PortFailureE2E : public IsolatedProgram {};

std::string Dump(const std::vector<LogRecord>& recs) {
    std::string s;
    for (const LogRecord& r : recs)
        s += "stat " + std::to_string(r.stat) + " ta " + std::to_string(r.ta) + " la " + std::to_string(r.la) + " " +
             (r.stat == kTextRecord ? r.Text() : std::string()) + "\n";
    return s;
}

// The index of the first port record with this code for COM n, or the count when there is none.
std::size_t PortRecord(const std::vector<LogRecord>& recs, int code, int com) {
    return static_cast<std::size_t>(std::find_if(recs.begin(), recs.end(), [&](const LogRecord& r) {
                                        return r.ta == kTaText && r.stat == code && r.la == com;
                                    }) - recs.begin());
}

TEST_F(PortFailureE2E, ClosingThePseudoTerminalOfTheOnlyOnlinePortLogsWhyAndGoesOffline) {
    InstallTexts();
    auto pty = std::make_unique<Pty>();
    pty->Open();
    ASSERT_FALSE(HasFatalFailure());
    const std::string device = pty->path;
    env_.push_back("Z102_COM1=" + device);
    // Channel 1 without link procedure on COM 1, channel 2 without a port.
    const fs::path par = WriteParameterFile(root_ / "home" / "OnePort.pa1", [](core::T_BetriebsPar& bp1) {
        bp1.fkt = 0;
        core::ComVar2.bp.cnr = 0;
    });
    auto p = Start("run", {par.string(), EnglishText(674)});
    ASSERT_TRUE(p->started());
    const fs::path logName = LogFile();
    std::vector<LogRecord> recs;
    const auto logHolds = [&](int code) {
        return [&, code] {
            recs = DecodeLogRecords(ReadAll(logName), LogWalk::kLenient);
            return PortRecord(recs, code, 1) < recs.size();
        };
    };
    ASSERT_TRUE(WaitFor(*p, logHolds(kPortOpened))) << "the port was not opened\n" << ReadAll(StderrFile("run"));

    // Both sides of the test close: the program's port is hung up.
    pty.reset();
    ASSERT_TRUE(WaitFor(*p, logHolds(kPortClosed))) << Dump(recs) << ReadAll(StderrFile("run"));
    // The record right before the closing record names the port, the device and the reason.
    const std::size_t closing = PortRecord(recs, kPortClosed, 1);
    ASSERT_GT(closing, 0u);
    const LogRecord& why = recs[closing - 1];
    std::string failed = EnglishText(2058);
    failed.replace(failed.find("%d"), 2, "1");
    EXPECT_EQ(why.stat, kTextRecord) << Dump(recs);
    EXPECT_EQ(why.Text().rfind(failed, 0), 0u) << why.Text();
    EXPECT_NE(why.Text().find(device), std::string::npos) << why.Text();
    EXPECT_NE(why.Text().find(std::strerror(EIO)), std::string::npos) << why.Text();

    // With no port open the program is offline, and its settings say so at once.
    ASSERT_TRUE(WaitFor(*p, [&] {
        const std::string set = ReadAll(SettingsFile(""));
        return set.size() == 4360u && set[kOnline] == 0;
    })) << "the stored online state stays online\n" << ReadAll(StderrFile("run"));
    // The user is told; the message may come after the settings are written.
    ASSERT_TRUE(WaitFor(*p, [&] { return ReadAll(StderrFile("run")).find(failed) != std::string::npos; }))
        << "the user was not told\n" << ReadAll(StderrFile("run"));

    p->term();
    const auto code = p->wait(30s);
    ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
    EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
    // Told once, in the whole run.
    const std::string err = ReadAll(StderrFile("run"));
    std::size_t told = 0;
    for (std::size_t at = err.find(failed); at != std::string::npos; at = err.find(failed, at + 1)) ++told;
    EXPECT_EQ(told, 1u) << err;
    // Left offline: the port was closed once, and the program starts offline next time.
    const std::string set = ReadAll(SettingsFile(""));
    ASSERT_EQ(set.size(), 4360u);
    EXPECT_EQ(set[kOnline], 0);
    recs = DecodeLogRecords(ReadAll(logName), LogWalk::kLenient);
    EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const LogRecord& r) { return r.ta == kTaText && r.stat == kPortClosed; }), 1)
        << Dump(recs);
}

}  // namespace
