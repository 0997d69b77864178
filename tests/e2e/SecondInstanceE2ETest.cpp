// Two instances of the real program, the second started on the log file that the first records
// into: the second shows that log read-only, and going online it records into its own log (the
// name with the suffix 2) and says so; a frame arriving on its port is recorded there, none is
// dropped, and the first instance's log holds nothing of it. Each instance removes at its start
// the temporary files that interrupted writes of its own slot's files left, and none of the
// other's.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/Encoding.h"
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

// What writes of the settings and parameter files of both slots left when their instances were
// killed in the middle of them: the first instance removes its own slot's, the second (started
// beside it) its own, and neither touches the other's, nor a temporary file that a write going
// on now holds.
TEST_F(SecondInstanceE2E, EachInstanceRemovesOnlyTheTemporaryFilesItsOwnSlotLeft) {
    InstallTexts();
    fs::create_directories(DataFolder());
    const std::string offline = EnglishText(673);
    const fs::path set1 = SettingsFile("");
    const fs::path set2 = SettingsFile("2");
    const fs::path par1 = DataFolder() / (EnglishText(1222) + EnglishText(1223));
    const fs::path par2 = DataFolder() / (EnglishText(1222) + "2" + EnglishText(1223));
    const auto leftOf = [](const fs::path& file, const std::string& six) {
        fs::path p = file;
        p += ".tmp~" + six;
        std::ofstream(p, std::ios::binary) << "half";
        return p;
    };
    const auto gone = [](const std::vector<fs::path>& files) {
        return std::none_of(files.begin(), files.end(), [](const fs::path& f) { return fs::exists(f); });
    };
    const std::vector<fs::path> left1 = {leftOf(set1, "AbC123"), leftOf(par1, "xY7890")};
    const std::vector<fs::path> left2 = {leftOf(set2, "AbC123"), leftOf(par2, "xY7890")};

    auto first = Start("first", {offline});
    ASSERT_TRUE(first->started());
    ASSERT_TRUE(WaitFor(*first, [&] { return gone(left1); })) << "slot 1's leftovers stay\n" << ReadAll(StderrFile("first"));
    EXPECT_FALSE(gone({left2[0]}) || gone({left2[1]})) << "slot 1 removed slot 2's files";

    // While the first runs: a temporary file of its settings (as of a write it makes now, or one
    // it left), and one of slot 2's settings that a write going on now holds.
    const fs::path late1 = leftOf(set1, "Late01");
    fs::path busy2;
    const int busyFd = core::CreateTempBeside(set2, busy2);
    ASSERT_GE(busyFd, 0);
    auto second = Start("second", {offline});
    ASSERT_TRUE(second->started());
    ASSERT_TRUE(WaitFor(*second, [&] { return gone(left2); })) << "slot 2's leftovers stay\n" << ReadAll(StderrFile("second"));

    for (Instance* p : {second.get(), first.get()}) {
        p->term();
        const auto code = p->wait(30s);
        ASSERT_TRUE(code.has_value()) << "an instance did not end after SIGTERM";
        EXPECT_EQ(*code, 0);
    }
    EXPECT_TRUE(fs::exists(late1)) << "slot 2 removed a file of slot 1's settings";
    EXPECT_TRUE(fs::exists(busy2)) << "a temporary file held by its writer was removed";
    ::close(busyFd);
    EXPECT_EQ(ReadAll(set2).size(), 4360u) << "the second instance did not take slot 2";
}

}  // namespace
