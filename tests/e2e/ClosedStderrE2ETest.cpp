// The real program with its stderr in a pipe whose reading end is already closed: the messages it
// writes there are lost, but writing them never ends the program. It goes on and ends in order.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;

// A pipe whose reading end is closed: what is written to writeEnd fails with EPIPE (or raises
// SIGPIPE in a writer that does not ignore it).
struct ReaderlessPipe {
    int writeEnd = -1;
    ReaderlessPipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        ::close(fds[0]);
        writeEnd = fds[1];
    }
    ~ReaderlessPipe() {
        if (writeEnd >= 0) ::close(writeEnd);
    }
    ReaderlessPipe(const ReaderlessPipe&) = delete;
    ReaderlessPipe& operator=(const ReaderlessPipe&) = delete;
};

class ClosedStderr : public IsolatedProgram {};

// A command-line file that does not exist is warned about on stderr before the log is opened: once
// the log file exists, the program has written to the dead pipe and must still run.
TEST_F(ClosedStderr, AWarningAtTheStartDoesNotEndTheProgram) {
    InstallTexts();
    const fs::path log = LogFile();
    ReaderlessPipe pipe;
    ASSERT_GE(pipe.writeEnd, 0);
    Instance p(root_ / "prog" / "zedra102", env_, pipe.writeEnd, {(root_ / "missing.pa1").string()});
    ASSERT_TRUE(p.started());
    WaitUntil([&] { return fs::exists(log) || !p.running(); });
    ASSERT_TRUE(p.running()) << "ended with status " << p.wait(0ms).value_or(-1);
    ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 1); }));
    p.term();
    const auto code = p.wait();
    ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(fs::file_size(SettingsFile("")), 4360u) << "the settings were not written";
}

// A third instance says why it ends on stderr and ends normally, not by the signal of the dead pipe.
TEST_F(ClosedStderr, AThirdInstanceEndsNormally) {
    InstallTexts();
    auto a = Start("a");
    ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 1); }));
    auto b = Start("b");
    ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 2); }));
    {
        ReaderlessPipe pipe;
        ASSERT_GE(pipe.writeEnd, 0);
        Instance c(root_ / "prog" / "zedra102", env_, pipe.writeEnd);
        ASSERT_TRUE(c.started());
        EXPECT_EQ(c.wait(), 0);
    }
    b->term();
    EXPECT_EQ(b->wait(), 0);
    a->term();
    EXPECT_EQ(a->wait(), 0);
}

}  // namespace
