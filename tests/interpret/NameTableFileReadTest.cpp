// The name-table file is read only when it is a regular file of bounded size: a folder, a FIFO, a
// link to a device that never ends or an oversized file in its place is not read, keeps the tables
// and is named with the reason, at the start's load as well as at one the user asked for.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/Z2Dat.h"
#include "interpret/Z1TxtTb.h"
#include "tests/interpret/OutputTestSupport.h"

namespace z102::interpret {
namespace {
namespace fs = std::filesystem;

class NameTableFileRead : public testing_support::NameTableFileTest {};

TEST_F(NameTableFileRead, ABadFileKeepsTheTablesAndIsNamedWithTheReason) {
    const std::string good = File("names.txt", {"1;0;Kept"});
    ASSERT_TRUE(TxtTbLoad(good));
    const std::string name = (dir_ / "bad.txt").string();
    struct Case {
        const char* what;
        void (*make)(const std::string& file);
        std::string reason;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& f) { fs::create_directories(f); }, "it is not a regular file"},
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "it is not a regular file"},
        {"a link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }, "it is not a regular file"},
        {"over 16 MiB",
         [](const std::string& f) {
             const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kNameTableFileMax + 1)), 0);
             ::close(fd);
         },
         "it is larger than 16777216 bytes"},
    };
    for (const Case& c : cases) {
        for (const bool asked : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (asked ? ", asked for" : ", at start"));
            fs::remove_all(name);
            c.make(name);
            fake.prompt.shown.clear();
            EXPECT_FALSE(TxtTbReload(name, asked));
            ASSERT_EQ(fake.prompt.shown.size(), 1U);
            EXPECT_EQ(fake.prompt.shown[0].message, "Cannot read " + name + ": " + c.reason + ".");
            EXPECT_EQ(TxtTbCount(), 1);
            EXPECT_EQ(OaTxtText(0), "Kept");
            EXPECT_EQ(core::AllgVar.dtOaTxt, good);
        }
    }
}

TEST_F(NameTableFileRead, TheTablesLoadFromBytesAsFromTheFile) {
    TxtTbLoadText("CA;5;Station five\r\n7;3;Seven\r\n", "mem.txt");
    EXPECT_EQ(TxtTbCount(), 1);
    EXPECT_EQ(OaTxtText(0), "Seven");
    EXPECT_EQ(CaTxtText(0), "Station five");
    EXPECT_EQ(core::AllgVar.dtOaTxt, "mem.txt");
}

}  // namespace
}  // namespace z102::interpret
