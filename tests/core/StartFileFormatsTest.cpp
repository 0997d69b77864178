// The pure parts of the files and the command line the program takes at its start: the type-name
// file, the config file's DataDirectory line, the command line's arguments, and the images of the
// filter and modem files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/ConfigFile.h"
#include "core/FilterFile.h"
#include "core/ModemFile.h"
#include "core/Texts.h"
#include "core/TypeNameFile.h"
#include "core/Records.h"

namespace z102::core {
namespace {

class StartFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        AllgVar.TxtList.assign(2100, std::string());
        AllgVar.TxtList[1200] = ".lg1";
        AllgVar.TxtList[1223] = ".pa1";
        AllgVar.TxtList[1370] = ".txt";
        AllgVar.TxtList[673] = "Offline";
        AllgVar.TxtList[674] = "Online";
    }
    void TearDown() override { Z2DatInit(); }
};

TEST_F(StartFiles, TypeNamesAreTheTextBetweenTheFirstTwoSeparatorsOfTheFirst256Lines) {
    std::string file =
        "1;M_IT_NA_2 ;comment\r\n"    // line 1
        "5;five\r\n"                   // no second separator: skipped
        "300;x;\r\n"                   // number out of range: skipped
        " 7; seven ;\n"                // blanks may lead the number; the name is not trimmed
        "x;y;\n"                       // no number
        "1;again;\n";                  // a later line replaces the name
    for (int i = 7; i <= 256; ++i) file += "\n";
    file += "9;line 257;\n";           // past the first 256 lines
    NameTab[9] = "old";
    TypeNamesFromText(file);
    EXPECT_EQ(NameTab[1], "again");
    EXPECT_EQ(NameTab[5], "");
    EXPECT_EQ(NameTab[7], " seven ");
    EXPECT_EQ(NameTab[9], "") << "every entry is emptied first; line 257 is not read";
    int named = 0;
    for (const auto& n : NameTab) named += n.empty() ? 0 : 1;
    EXPECT_EQ(named, 2);

    // The separator is the program's, of any length in UTF-8.
    AllgVar.tz = U'\u2016';
    TypeNamesFromText("3\xE2\x80\x96" "drei\xE2\x80\x96\n4;vier;\n");
    EXPECT_EQ(NameTab[3], "drei");
    EXPECT_EQ(NameTab[4], "");
}

TEST_F(StartFiles, TheDataFolderIsTheFirstDataDirectoryLineOfTheGeneralSection) {
    struct Case {
        const char* what;
        std::string text;
        std::string folder;
    };
    const Case cases[] = {
        {"as written", "[General]\nDataDirectory=/home/u/data/\n", "/home/u/data/"},
        {"CR LF and a mark", "\xEF\xBB\xBF[General]\r\nDataDirectory=/d/\r\n", "/d/"},
        {"another section's line", "[Other]\nDataDirectory=/x/\n[General]\nA=1\n", ""},
        {"the first of two", "[General]\nDataDirectory=/a/\nDataDirectory=/b/\n", "/a/"},
        {"after another section", "[Other]\nDataDirectory=/x/\n[General]\nDataDirectory=/y/\n", "/y/"},
        {"a key that only starts alike", "[General]\nDataDirectoryOld=/x/\n", ""},
        {"blanks are part of the value", "[General]\nDataDirectory= /s p/ \n", " /s p/ "},
        {"no section", "DataDirectory=/x/\n", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DataDirectoryFromText(c.text), c.folder) << c.what;
}

TEST_F(StartFiles, CommandLineFilesByExtensionAndTheLastStartWord) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<bool> usable;  // answers to the questions asked, in order
        CmdLine want;
        int asked;
    };
    const Case cases[] = {
        {"one of each", {"a.lg1", "b.pa1", "names.txt", "online"}, {true, true, true}, {"a.lg1", "b.pa1", "names.txt", 1}, 3},
        {"extensions in any case", {"/x/A.LG1", "B.Pa1"}, {true, true}, {"/x/A.LG1", "B.Pa1", "", -1}, 2},
        {"a file that is not there is a word", {"gone.lg1", "OFFLINE"}, {false}, {"", "", "", 0}, 1},
        {"the last of each", {"a.lg1", "b.lg1", "ONLINE", "offline"}, {true, true}, {"b.lg1", "", "", 0}, 2},
        {"a dot in a folder is no extension", {"dir.lg1/file", "dir.pa1/"}, {}, {"", "", "", -1}, 0},
        {"other arguments are ignored", {"-t2", "x.doc", "", "onl ine"}, {}, {"", "", "", -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t q = 0;
        const CmdLine got = ParseCmdLine(c.args, [&](const std::string&) { return q < c.usable.size() && c.usable[q++]; });
        EXPECT_EQ(got.logFile, c.want.logFile);
        EXPECT_EQ(got.paramFile, c.want.paramFile);
        EXPECT_EQ(got.nameTableFile, c.want.nameTableFile);
        EXPECT_EQ(got.startOnline, c.want.startOnline);
        EXPECT_EQ(static_cast<int>(q), c.asked);
    }
    EXPECT_TRUE(CmdLineT2({"x", "-t2"}));
    EXPECT_TRUE(CmdLineT2({"/T2"}));
    EXPECT_FALSE(CmdLineT2({"t2", "--t2", "-t22"}));
    EXPECT_TRUE(HasExt("/a/b.c/d.LG1", 1200));
    EXPECT_FALSE(HasExt("/a/b.lg1/d", 1200));
    EXPECT_FALSE(HasExt("lg1", 1200));
}

TEST_F(StartFiles, FilterAndModemImagesAreTakenOnlyWhole) {
    // A filter image: size word 388 at offset 2, the rest as an empty filter leaves it.
    std::string flt(388, '\0');
    flt[2] = static_cast<char>(388 & 0xFF);
    flt[3] = static_cast<char>(388 >> 8);
    T_FltDef f;
    ASSERT_TRUE(FltFromImage(flt, f));
    EXPECT_EQ(FltFileImage(f), flt);
    for (const std::string& bad : {flt.substr(0, 387), flt + '\0', std::string()}) EXPECT_FALSE(FltFromImage(bad, f));
    std::string badRow = flt;
    badRow[0x24 + 4] = 3;  // row 1's mode
    EXPECT_FALSE(FltFromImage(badRow, f));

    // A modem image: id 192, times within their ranges, printable command lines.
    T_Modem m = DefaultModem();
    const std::string img = ModemFileImage(m);
    ASSERT_EQ(img.size(), 192U);
    EXPECT_EQ(static_cast<unsigned char>(img[0]), 192);
    T_Modem back{};
    ASSERT_TRUE(ModemFromImage(img, back));
    EXPECT_EQ(ModemFileImage(back), img);
    EXPECT_FALSE(ModemFromImage(img.substr(0, 191), back));
    std::string cr = img;
    cr[24 + 2] = '\r';  // inside the dial command
    EXPECT_FALSE(ModemFromImage(cr, back));
}

}  // namespace
}  // namespace z102::core
