// The name-table file is read only when it is a regular file of bounded size: a folder, a FIFO, a
// link to a device that never ends or an oversized file in its place is not read, keeps the tables
// and is named with the reason, at the start's load as well as at one the user asked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Records.h"
#include "interpret/NameTables.h"
#include "tests/fakes/OddFiles.h"
#include "tests/interpret/OutputTestSupport.h"

namespace z102::interpret {
namespace {
namespace fs = std::filesystem;

class NameTableFileRead : public testing_support::NameTableFileTest {};

TEST_F(NameTableFileRead, ABadFileKeepsTheTablesAndIsNamedWithTheReason) {
    const std::string good = File("names.txt", {"1;0;Kept"});
    ASSERT_TRUE(TxtTbLoad(good));
    const std::string name = (dir_ / "bad.txt").string();
    for (const fakes::OddFile kind : fakes::kOddFiles) {
        const std::string reason = kind == fakes::OddFile::TooLarge ? "it is larger than 16777216 bytes" : "it is not a regular file";
        for (const bool asked : {false, true}) {
            SCOPED_TRACE(std::string(fakes::OddFileName(kind)) + (asked ? ", asked for" : ", at start"));
            fs::remove_all(name);
            ASSERT_EQ(fakes::MakeOddFile(kind, name, kNameTableFileMax + 1), "");
            fake.prompt.shown.clear();
            EXPECT_FALSE(TxtTbReload(name, asked));
            ASSERT_EQ(fake.prompt.shown.size(), 1U);
            EXPECT_EQ(fake.prompt.shown[0].message, "Cannot read " + name + ": " + reason + ".");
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
