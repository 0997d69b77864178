// Two instances of the real program, the second started on the log file that the first records
// into: the second shows that log read-only, and going online it records into its own log (the
// name with the suffix 2) and says so; a frame arriving on its port is recorded there, none is
// dropped, and the first instance's log holds nothing of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;


class SecondInstanceE2E : public IsolatedProgram {
protected:
    // The environment with channel 1's COM port on device.
    void PortOn(const std::string& device) {
        std::erase_if(env_, [](const std::string& e) { return e.rfind("Z102_COM1=", 0) == 0; });
        env_.push_back("Z102_COM1=" + device);
    }
    // Text n with each %s replaced by the next of args.
    std::string Formatted(int n, const std::vector<std::string>& args) const {
        std::string t = EnglishText(n);
        std::size_t at = 0;
        for (const std::string& a : args) {
            at = t.find("%s", at);
            if (at == std::string::npos) break;
            t.replace(at, 2, a);
            at += a.size();
        }
        return t;
    }
};

bool HoldsFrame(const std::vector<LogRecord>& recs, const std::string& frame) {
    return std::any_of(recs.begin(), recs.end(), [&](const LogRecord& r) { return r.ta != kTaText && r.Chars() == frame; });
}

TEST_F(SecondInstanceE2E, ASecondInstanceOnTheFirstOnesLogRecordsIntoItsOwnLog) {
    InstallTexts();
    Pty a, b;
    a.Open();
    b.Open();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = WriteParameterFile(root_ / "home" / "OnePort.pa1", [](core::T_BetriebsPar& bp1) {
        bp1.fkt = 0;
        core::ComVar2.bp.cnr = 0;
    });
    const std::string online = EnglishText(674);
    const fs::path firstLog = LogFile();
    const fs::path ownLog = DataFolder() / (EnglishText(1199) + "2" + EnglishText(1200));
    const auto opened = [](const fs::path& log) {
        const std::vector<LogRecord> recs = DecodeLogRecords(ReadAll(log), LogWalk::kLenient);
        return std::any_of(recs.begin(), recs.end(), [](const LogRecord& r) { return r.ta == kTaText && r.stat == kPortOpened; });
    };

    PortOn(a.path);
    auto first = Start("first", {par.string(), online});
    ASSERT_TRUE(first->started());
    ASSERT_TRUE(WaitFor(*first, [&] { return opened(firstLog); })) << ReadAll(StderrFile("first"));

    PortOn(b.path);
    auto second = Start("second", {par.string(), firstLog.string(), online});
    ASSERT_TRUE(second->started());
    const std::string says = Formatted(1551, {firstLog.string(), ownLog.string()});
    ASSERT_TRUE(WaitFor(*second, [&] { return ReadAll(StderrFile("second")).find(says) != std::string::npos; }))
        << ReadAll(StderrFile("second"));
    ASSERT_TRUE(WaitFor(*second, [&] { return opened(ownLog); })) << ReadAll(StderrFile("second"));

    // A frame arriving at the second instance's port is recorded in its own log.
    const std::string frame = "\x10\x49\x01\x4A\x16";
    ASSERT_TRUE(b.Write(std::vector<std::uint8_t>(frame.begin(), frame.end())));
    EXPECT_TRUE(WaitFor(*second, [&] { return HoldsFrame(DecodeLogRecords(ReadAll(ownLog), LogWalk::kLenient), frame); }))
        << ReadAll(StderrFile("second"));

    for (Instance* p : {second.get(), first.get()}) {
        p->term();
        const auto code = p->wait(30s);
        ASSERT_TRUE(code.has_value()) << "an instance did not end after SIGTERM";
        EXPECT_EQ(*code, 0);
    }
    const std::string err = ReadAll(StderrFile("second"));
    // At start it showed the first one's log read-only; no write failed.
    EXPECT_NE(err.find(EnglishText(1193)), std::string::npos) << err;
    EXPECT_EQ(err.find(EnglishText(1202)), std::string::npos) << err;
    EXPECT_FALSE(HoldsFrame(DecodeLogRecords(ReadAll(firstLog), LogWalk::kLenient), frame));
    EXPECT_TRUE(HoldsFrame(DecodeLogRecords(ReadAll(ownLog), LogWalk::kLenient), frame));
    // The second instance stayed online; its settings carry the suffix 2.
    const std::string set = ReadAll(SettingsFile("2"));
    ASSERT_EQ(set.size(), 4360u);
    EXPECT_EQ(set[0xCC], 1);
}

}  // namespace
