// Runs the real program with isolated folders and checks what it leaves behind, decoding the
// files here without the program's own readers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;

class ProgramStart : public IsolatedProgram {
protected:
    // True once the lock file of slot n is held by some process. Read from /proc/locks: taking
    // the lock to probe it would steal the slot from a program starting at that moment.
    bool SlotHeld(int n) {
        const fs::path lock = root_ / "run" / ("Z102Vand" + std::to_string(n) + ".lock");
        struct stat st {};
        if (::stat(lock.c_str(), &st) != 0) return false;
        const std::string inode = ":" + std::to_string(st.st_ino) + " ";
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
        }
        return false;
    }
    bool WaitForSlot(int n) {
        for (int i = 0; i < 1500 && !SlotHeld(n); ++i) std::this_thread::sleep_for(20ms);
        return SlotHeld(n);
    }
};

TEST_F(ProgramStart, MissingTextFileEndsWithCode99AndTheLoaderMessage) {
    auto p = Start("a");
    ASSERT_TRUE(p->started());
    EXPECT_EQ(p->wait(), 99);
    const std::string err = ReadAll(root_ / "stderr-a");
    EXPECT_NE(err.find("Program text file missing/wrong"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(root_ / "data"));
}

TEST_F(ProgramStart, DamagedTextFileNamesItsLine) {
    InstallTexts();
    std::string t = ReadAll(root_ / "prog" / "Z102Text.ger");
    // Renumber text 500 as 502: the numbers jump there.
    const auto pos = t.find("\n 500  ");
    ASSERT_NE(pos, std::string::npos);
    t.replace(pos + 1, 4, " 502");
    std::ofstream(root_ / "prog" / "Z102Text.ger", std::ios::binary) << t;
    auto p = Start("a");
    EXPECT_EQ(p->wait(), 99);
    const std::string err = ReadAll(root_ / "stderr-a");
    EXPECT_NE(err.find("Line number jumps, line:"), std::string::npos) << err;
    EXPECT_NE(err.find(" 502  "), std::string::npos) << err;
}

TEST_F(ProgramStart, NormalRunWritesTheSettingsFileAndRemembersTheDataFolder) {
    InstallTexts();
    auto p = Start("a");
    // Terminated as soon as it holds its slot, possibly before its window exists: the end
    // still runs in order.
    ASSERT_TRUE(WaitForSlot(1));
    p->term();
    ASSERT_EQ(p->wait(), 0) << ReadAll(root_ / "stderr-a");
    const std::string s = ReadAll(SettingsFile(""));
    ASSERT_EQ(s.size(), 4360u);
    EXPECT_EQ(Dword(s, 0), 0x5A000201u);
    EXPECT_EQ(Dword(s, 4), 4360u);
    EXPECT_EQ(Dword(s, 8), 16u);
    EXPECT_EQ(Dword(s, 0x18), 1u) << "English system, no settings before";
    EXPECT_EQ(Dword(s, 0x50), 9u);
    EXPECT_EQ(Dword(s, 0x54), 1u);
    EXPECT_EQ(Dword(s, 0x5C), 50u);
    const unsigned char pairs[] = {2, 15, 1, 15, 4, 15, 7, 15, 16, 15, 3, 15};
    EXPECT_EQ(std::memcmp(s.data() + 0x60, pairs, sizeof pairs), 0);
    EXPECT_EQ(s[0xD0], '\0');
    const std::string conf = ReadAll(root_ / "config" / "Morvel" / "DemoZedra102.conf");
    EXPECT_NE(conf.find("DataDirectory=" + DataFolder().string() + "/"), std::string::npos) << conf;
}

TEST_F(ProgramStart, SecondInstanceUsesItsSuffixAndAThirdEndsAtOnce) {
    InstallTexts();
    auto a = Start("a");
    ASSERT_TRUE(WaitForSlot(1));
    auto b = Start("b");
    ASSERT_TRUE(WaitForSlot(2));
    auto c = Start("c");
    EXPECT_EQ(c->wait(), 0);
    EXPECT_FALSE(fs::exists(SettingsFile(""))) << "the third instance wrote settings";
    b->term();
    ASSERT_EQ(b->wait(), 0);
    EXPECT_EQ(fs::file_size(SettingsFile("2")), 4360u);
    EXPECT_FALSE(fs::exists(SettingsFile("")));
    a->term();
    ASSERT_EQ(a->wait(), 0);
    EXPECT_EQ(fs::file_size(SettingsFile("")), 4360u);
}

}  // namespace
