// Tests of reading the program text file and of the faults it reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "tests/fakes/Fakes.h"

namespace z102::core {
namespace {

// A numbered text line as the loader reads it: number in columns 1-4, text from column 7.
std::string Line(int n, const std::string& text) {
    // "%4d" right-aligns the number in four columns and two blanks follow, so the text starts at
    // column 7. For example, Line(7, "x;") gives "   7  x;".
    char num[16];
    std::snprintf(num, sizeof num, "%4d", n);
    return std::string(num) + "  " + text;
}

// count texts numbered 0..count-1, each "T<n>;".
std::vector<std::string> Numbered(int count) {
    std::vector<std::string> lines;
    // Numbered(2), for example, gives "   0  T0;" and "   1  T1;". The loader drops the final
    // semicolon, so the texts read "T0" and "T1".
    for (int n = 0; n < count; ++n) lines.push_back(Line(n, "T" + std::to_string(n) + ";"));
    return lines;
}

TEST(TextLoader, CompleteFileLoadsEveryText) {
    const auto r = ParseProgramTexts(Numbered(1000), "f");
    ASSERT_EQ(r.error, 0);
    ASSERT_EQ(r.texts.size(), 1000u);
    EXPECT_EQ(r.texts[0], "T0");
    EXPECT_EQ(r.texts[999], "T999");
}

TEST(TextLoader, TooFewTextsNamesTheFileAfterTheLastLine) {
    auto lines = Numbered(999);
    // A line starting with ";" adds no text but still counts as a line. The 999 texts plus this
    // comment make 1000 lines, so the missing text is reported one past them, at 1001.
    lines.insert(lines.begin() + 10, "; a comment");
    const auto r = ParseProgramTexts(lines, "/x/Z102Text.ger");
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.line, 1001);
    EXPECT_EQ(TextLoadMessage(r), "Program text file missing/wrong 1001\r\n/x/Z102Text.ger");
}

TEST(TextLoader, FaultsReportTheLineTheyStandOn) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int error;
        int line;
    };
    auto jump = Numbered(20);
    jump[5] = Line(7, "x;");
    auto bad = Numbered(20);
    bad[3] = "  ab  x;";
    // Texts 0..3000 make 3001 texts, and the 3001st gives error 4 on its own line.
    auto many = Numbered(3001);
    auto big = Numbered(4);
    // The number 3001 is over the limit of 3000, so this fifth line gets error 2, the same code as
    // a non-number.
    big.push_back(Line(3001, "x"));
    const Case cases[] = {
        {"number out of order", jump, 3, 6},
        {"number not a number", bad, 2, 4},
        {"3001st text", many, 4, 3001},
        {"number above 3000", big, 2, 5},
    };
    for (const auto& c : cases) {
        const auto r = ParseProgramTexts(c.lines, "f");
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_EQ(r.line, c.line) << c.what;
        // offending holds the whole raw line. c.line is 1-based, hence the minus one.
        EXPECT_EQ(r.offending, c.lines[static_cast<std::size_t>(c.line - 1)]) << c.what;
    }
}

TEST(TextLoader, NumberEighteenMayStandOutOfOrder) {
    std::vector<std::string> lines = Numbered(10);
    // A text numbered 18 that comes after 0..9 fills 10..17 with empty texts.
    lines.push_back(Line(18, "eighteen;"));
    auto r = ParseProgramTexts(lines, "f");
    ASSERT_EQ(r.texts.size(), 19u);
    for (int n = 10; n < 18; ++n) EXPECT_EQ(r.texts[static_cast<std::size_t>(n)], "");
    EXPECT_EQ(r.texts[18], "eighteen");

    lines = Numbered(40);
    // Here 18 arrives after 0..39 and is stored as the next text, index 40, which makes 41 texts.
    lines.push_back(Line(18, "late;"));
    r = ParseProgramTexts(lines, "f");
    ASSERT_EQ(r.texts.size(), 41u);
    EXPECT_EQ(r.texts[40], "late");
}

TEST(TextLoader, TextEndsBeforeTheLastSemicolonAndKeepsBlanks) {
    struct Case {
        std::string part;
        std::string text;
    };
    const Case cases[] = {
        {"abc;def;", "abc;def"}, {"abc", "abc"}, {";x", ""}, {" a b ;", " a b "}, {"Grün;", "Grün"},
    };
    for (const auto& c : cases) {
        // The two extra lines must leave text 0 as it was parsed.
        std::vector<std::string> lines = {Line(0, c.part), "    ;not a text, shorter than 7", "      "};
        const auto r = ParseProgramTexts(lines, "f");
        ASSERT_FALSE(r.texts.empty());
        EXPECT_EQ(r.texts[0], c.text) << c.part;
    }
}

TEST(TextLoader, BlankNumberFieldMeansNext) {
    // A number field of six blanks takes the next number, so "b" becomes 1 and "c" becomes 2.
    std::vector<std::string> lines = {Line(0, "a;"), "      b;", "      c;"};
    const auto r = ParseProgramTexts(lines, "f");
    ASSERT_EQ(r.texts.size(), 3u);
    EXPECT_EQ(r.texts[2], "c");
}

TEST(TextLoader, TextIsCutAt255Characters) {
    const std::string longText(300, 'x');
    // There is no semicolon here, so all 300 characters are candidates and the text is cut to 255.
    const auto r = ParseProgramTexts({Line(0, longText)}, "f");
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].size(), 255u);
}

class TextsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        // The process id in the folder name keeps test runs in separate processes apart.
        dir_ = std::filesystem::temp_directory_path() / ("z102texts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // The trailing slash matters because the file name is appended directly, giving ProgDir +
        // "Z102Text.ger".
        AllgVar.ProgDir = dir_.string() + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void Write(const std::string& name, const std::string& bytes) {
        // Binary mode writes the byte-order mark and the CRLF endings unchanged.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // Its prompt records each message shown, and the tests read that record.
    fakes::FakeServices services_;
    std::filesystem::path dir_;
};

TEST_F(TextsFixture, MissingFileShowsTheLoaderMessageCentred) {
    EXPECT_FALSE(TxtLaden(0));
    ASSERT_EQ(services_.prompt.shown.size(), 1u);
    EXPECT_TRUE(services_.prompt.shown[0].centred);
    EXPECT_EQ(services_.prompt.shown[0].message, "Program text file missing/wrong    1\r\n" + AllgVar.ProgDir + "Z102Text.ger");
}

TEST_F(TextsFixture, FailedReloadKeepsTheTextsInUse) {
    auto lines = Numbered(1100);
    // The UTF-8 byte-order mark and CRLF endings must not disturb the numbering.
    Write("Z102Text.ger", "\xEF\xBB\xBF" + JoinLinesCrLf(lines));
    ASSERT_TRUE(TxtLaden(0));
    EXPECT_EQ(TxtHolen(1050), "T1050");
    // The call with (1, true) fails on the same file, but the 1100 texts already loaded stay
    // readable.
    EXPECT_FALSE(TxtLaden(1, true));
    EXPECT_EQ(AllgVar.TxtList.size(), 1100u);
    EXPECT_EQ(TxtHolen(1050), "T1050");
}

TEST_F(TextsFixture, PostProcessingDecodesCauseTablesAndTakesCharacters) {
    auto lines = Numbered(1200);
    lines[25] = Line(25, "#;");
    lines[27] = Line(27, "oi;");
    lines[1172] = Line(1172, "|;");
    // Texts from 1009 on are read as two-digit decimal groups: "0103" becomes bytes 1 and 3.
    lines[1009] = Line(1009, "0103;");
    // "0520x1" gives 5 and 20, which is 0x14, and decoding stops at "x1".
    lines[1010] = Line(1010, "0520x1;");  // a group that is no number ends the table
    lines[1011] = Line(1011, ";");         // the empty table ends the decoding
    lines[1012] = Line(1012, "0707;");     // stays as it is
    Write("Z102Text.ger", JoinLinesCrLf(lines));
    ASSERT_TRUE(TxtLaden(0));
    EXPECT_EQ(TxtHolen(1009), std::string("\x01\x03"));
    EXPECT_EQ(TxtHolen(1010), std::string("\x05\x14"));
    // Decoding stops at this empty text, so 1012 keeps its digits undecoded.
    EXPECT_EQ(TxtHolen(1011), "");
    EXPECT_EQ(TxtHolen(1012), "0707");
    EXPECT_EQ(AllgVar.khex, U'#');
    EXPECT_EQ(AllgVar.bitz[0], U'o');
    EXPECT_EQ(AllgVar.bitz[1], U'i');
    EXPECT_EQ(AllgVar.tz, U'|');
    EXPECT_EQ(AllgVar.maxpicktyp, 44);
    // The help file name is ProgDir joined with text 1163.
    EXPECT_EQ(AllgVar.helpFile, AllgVar.ProgDir + "T1163");
}

TEST_F(TextsFixture, ShortMarkerTextsKeepTheBuiltInCharacters) {
    auto lines = Numbered(1200);
    // Text 25 is empty, text 27 has only one of its two characters, and text 1172 is empty. So the
    // built-in '$', '0', '1' and ';' stay.
    lines[25] = Line(25, ";");
    lines[27] = Line(27, "x;");
    lines[1172] = Line(1172, ";");
    Write("Z102Text.ger", JoinLinesCrLf(lines));
    ASSERT_TRUE(TxtLaden(0));
    EXPECT_EQ(AllgVar.khex, U'$');
    EXPECT_EQ(AllgVar.bitz[0], U'0');
    EXPECT_EQ(AllgVar.bitz[1], U'1');
    EXPECT_EQ(AllgVar.tz, U';');
}

TEST(TextAccess, OutOfRangeNumbersAreEmptyAndIgnored) {
    Z2DatInit();
    AllgVar.TxtList = {"a", "bc"};
    // Reads outside 0..size-1 give an empty text and length 0. Writes outside that range are
    // dropped, and the list does not grow.
    EXPECT_EQ(TxtHolen(2), "");
    EXPECT_EQ(TxtHolen(-1), "");
    EXPECT_EQ(TxtView(1), "bc");
    EXPECT_TRUE(TxtView(2).empty());
    EXPECT_TRUE(TxtView(-1).empty());
    EXPECT_EQ(TxtLaenge(1), 2);
    EXPECT_EQ(TxtLaenge(5), 0);
    TxtSetzen(2, "x");
    TxtSetzen(-1, "x");
    EXPECT_EQ(AllgVar.TxtList.size(), 2u);
}

TEST(TextAccess, ZahlTxtDekodSkipsAGroupStartingAtTheLastCharacter) {
    Z2DatInit();
    AllgVar.TxtList = {"010305", "010", "6566"};
    EXPECT_EQ(ZahlTxtDekod(0, 2), std::string("\x01\x03\x05"));
    // "010" has odd length, so its last group starts at the final character and is skipped,
    // leaving only byte 1.
    EXPECT_EQ(ZahlTxtDekod(1, 2), std::string("\x01"));
    // The decimal groups 65 and 66 are the ASCII codes of "AB".
    EXPECT_EQ(ZahlTxtDekod(2, 2), "AB");
}

TEST(CommaTextTest, SplitsAtCommasAndBlanksOutsideQuotes) {
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"one two", {"one", "two"}},
        {"\"one two\",three", {"one two", "three"}},
        {"a,,b", {"a", "", "b"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CommaText(c.text), c.items) << c.text;
}

TEST(FormatCheckedTest, FormatsLikePrintfAndNeverReadsAMissingArgument) {
    struct Case {
        std::string fmt;
        std::vector<FmtArg> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"%d files", {3}, "3 files"},
        {"%5d|%-4d|", {42, 7}, "   42|7   |"},
        {"%*d", {4, 9}, "   9"},
        {"%s and %s", {"a"}, "a and "},
        {"%d%%", {}, "0%"},
        {"%x %X", {255, 255}, "ff FF"},
        {"%.3f", {2.5}, "2.500"},
        {"%.7g", {3.25}, "3.25"},
        {"%s", {12}, "12"},
        {"%d", {"17"}, "17"},
        {"%-6s|", {"Grün"}, "Grün  |"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"100%", {}, "100%"},
        {"%q", {1}, "%q"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatChecked(c.fmt, c.args), c.out) << c.fmt;
}

}  // namespace
}  // namespace z102::core

namespace z102::core {
namespace {

TEST(SettingsIndexes, ValuesFromAForeignFileStayInsideTheirTables) {
    Z2DatInit();
    struct Case {
        int recent, format, recentWant, formatWant;
    };
    // The recent count is held to 0..6, and a value above or below moves to the nearest end. The
    // display format keeps 3..7, and anything outside becomes 3.
    const Case cases[] = {{0, 3, 0, 3}, {6, 7, 6, 7}, {7, 8, 6, 3}, {-1, 2, 0, 3}, {1000000, -5, 6, 3}};
    for (const auto& c : cases) {
        core::Setup.recentCount = c.recent;
        core::Setup.displayFormat = c.format;
        EXPECT_EQ(SetupRecentCount(), c.recentWant) << c.recent;
        EXPECT_EQ(SetupDisplayFormat(), c.formatWant) << c.format;
    }
    // Out-of-range first indexes, 200 and -1, return the values pinned here instead of failing.
    EXPECT_EQ(FarbTabAt(3, 0), 0x000000FFu);
    EXPECT_EQ(FarbTabAt(200, 1), 0x00000000u);
    EXPECT_EQ(FarbTabAt(-1, 15), 0xFF000005u);
}

}  // namespace
}  // namespace z102::core
