// Tests of reading name-table files into the names and colours of addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/Records.h"
#include "interpret/NameTables.h"
#include "tests/fakes/Fakes.h"
#include "tests/interpret/OutputTestSupport.h"

namespace z102::interpret {
namespace {

using core::AllgVar;

// One above the largest common address a file may name (65535 is accepted, 65536 is a wrong line);
// the tests expect AllgVar.ca to hold this after clearing or reloading, when no common address is
// cached.
constexpr int kNoCachedCa = 0x10000;
// Filled with the file name, its line count and the wrong-line count; the list of line numbers,
// built as in WrongLinesMessage, follows the final placeholder.
const std::string kFormat1372 = "Name table %s (%d lines): %d wrong lines.%s";
const std::string kLinesLabel = "Lines: ";

class NameTableTest : public testing_support::NameTableFileTest {
protected:
    // Installs the texts the loader's messages are built from: 883 for a missing file, 1369 as the
    // label opening each text line of numbers, 1372 for the summary. The lines of every test split
    // their fields at ';'.
    void SetUp() override {
        NameTableFileTest::SetUp();
        AllgVar.TxtList[883] = "File not found: %s";
        AllgVar.TxtList[1369] = kLinesLabel;
        AllgVar.TxtList[1372] = kFormat1372;
        AllgVar.tz = U';';
    }
    // Loads the lines; returns the messages shown.
    std::vector<std::string> Load(const std::vector<std::string>& lines, const std::string& name = "names.txt") {
        // Only messages added by this load are returned, so earlier dialogs in the fake prompt do
        // not leak into a test's result.
        const std::size_t before = fake.prompt.shown.size();
        // A file with wrong lines still counts as loaded; the wrong lines are reported in a
        // message instead.
        EXPECT_TRUE(TxtTbLoad(File(name, lines)));
        std::vector<std::string> msgs;
        for (std::size_t i = before; i < fake.prompt.shown.size(); ++i) msgs.push_back(fake.prompt.shown[i].message);
        return msgs;
    }
    // An address with no key gives -1, OaTxtFind(-1) gives -1 and OaTxtText(-1) gives "", so
    // unknown addresses come back as an empty name.
    std::string NameOf(std::uint32_t ioa, std::uint32_t ca) { return OaTxtText(OaTxtFind(OaSchluessel(ioa, ca))); }
};

// The wrong-line message as its format defines it: the numbers ten to a text line.
std::string WrongLinesMessage(const std::string& file, int lines, int errors, const std::vector<int>& listed) {
    // Numbers 0, 10, 20 and so on open a new text line of 12 spaces and the label; the others
    // follow after ",  ". Eleven numbers give two text lines, the second holding only the
    // eleventh. An empty list leaves the message ending at "wrong lines.".
    std::string list;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        list += k % 10 == 0 ? "\n" + std::string(12, ' ') + kLinesLabel : ",  ";
        list += std::to_string(listed[k]);
    }
    return "Name table " + file + " (" + std::to_string(lines) + " lines): " + std::to_string(errors) +
           " wrong lines." + list;
}

// ---------------------------------------------------------------- file format and keys

TEST_F(NameTableTest, ObjectLinesWithoutModeKeyTheAddressAndShowNamePaddedToFixedColumns) {
    // The quoted line is read without its quotes and "3;;" is kept with an empty name. The comment
    // line, the line without a separator and the empty line are skipped without being counted as
    // wrong, so no message is shown.
    const auto msgs = Load({"\"17;2-15;Feeder 1\"", "3;;", "; comment;x", "no separator", "", "9;0;Nine"});
    EXPECT_TRUE(msgs.empty());
    ASSERT_EQ(TxtTbCount(), 3);
    // Sorted by key whatever the file order.
    EXPECT_EQ(TxtTbId(0), 3u);
    EXPECT_EQ(TxtTbId(1), 9u);
    EXPECT_EQ(TxtTbId(2), 17u);
    // Foreground in the low octet, background in the next: 2 | 15 << 8 = 0x0F02.
    EXPECT_EQ(TxtTbColour(2), 2 | (15 << 8));
    EXPECT_EQ(OaTxtText(2), "Feeder 1");
    // Object address text is 4 columns here: with a name padded to 4 + 17, without to 4 + 1.
    EXPECT_EQ(OaAnzeige(17, 0), " 17 Feeder 1" + std::string(9, ' '));
    // An entry with an empty name is shown the same as an address not in the table.
    EXPECT_EQ(OaAnzeige(3, 0), "  3  ");
    EXPECT_EQ(OaAnzeige(4, 0), "  4  ");
    // Outside the table: nothing.
    EXPECT_EQ(TxtTbId(3), 0u);
    EXPECT_EQ(OaTxtText(-1), "");
    EXPECT_EQ(TxtTbColour(3), 0);
    EXPECT_EQ(AllgVar.dtOaTxt, (dir_ / "names.txt").string());
    // The cursor is set to waiting once while loading and is restored afterwards.
    EXPECT_EQ(fake.cursor.calls, (std::vector<std::string>{"wait", "normal"}));
}

TEST_F(NameTableTest, NbkPrefixGoesToTheTopOctetOfTheKey) {
    // After "NBK;", object lines carry a prefix first, and the key is prefix << 24 | address: 3
    // and 17 give 0x03000011, while prefix 0 leaves 17, which sorts first.
    Load({"NBK;", "3;17;0;Prefix three", "0;17;0;Prefix zero"});
    EXPECT_TRUE(AllgVar.nbk);
    ASSERT_EQ(TxtTbCount(), 2);
    EXPECT_EQ(TxtTbId(0), 17u);
    EXPECT_EQ(TxtTbId(1), 0x03000011u);
    EXPECT_EQ(OaSchluessel(17, 0x33), 0x03000011);   // the low nibble of the CA is the prefix
    EXPECT_EQ(NameOf(17, 0x33), "Prefix three");
    EXPECT_EQ(NameOf(17, 0x30), "Prefix zero");
    EXPECT_EQ(NameOf(17, 0x35), "");
}

TEST_F(NameTableTest, NbkCommonAddressesShareTheNameOfTheAddressWithoutPrefix) {
    Load({"NBK;", "CA;2;Substation two"});
    // In this mode the CA's low nibble is dropped for its name: 32..47 shifted right by four give
    // 2, while 48 gives 3 and 31 gives 1.
    for (std::uint32_t ca = 32; ca <= 47; ++ca) {
        SCOPED_TRACE(ca);
        EXPECT_EQ(CaMitText(ca), " Substation two");
    }
    // The CA is shown as its high and low octets in three columns each, then the name.
    EXPECT_EQ(CaAnzeige(32), "  0- 32 Substation two");
    EXPECT_EQ(CaMitText(48), " ");
    EXPECT_EQ(CaMitText(31), " ");
}

TEST_F(NameTableTest, CaModeKeysByPositionInTheListOfCommonAddressesInUnsignedOrder) {
    // 200 distinct common addresses: positions above 127 give keys at and above $80000000.
    std::vector<std::string> lines{"CAMODE;"};
    // In CA mode the CA comes first, and its position in the list of common addresses, taken in
    // order of first appearance, goes to the key's top octet. Positions 128 and up set bit 31, so
    // they are only found if the keys sort and compare unsigned.
    for (int c = 0; c < 200; ++c) lines.push_back(std::to_string(1000 + c) + ";1;0;Obj " + std::to_string(c));
    EXPECT_TRUE(Load(lines).empty());
    EXPECT_TRUE(AllgVar.mitca);
    EXPECT_EQ(CaListeIndex(1150), 150);
    EXPECT_EQ(OaSchluessel(1, 1150), (std::int64_t{150} << 24) | 1);
    for (int c : {0, 127, 128, 150, 199}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(NameOf(1, static_cast<std::uint32_t>(1000 + c)), "Obj " + std::to_string(c));
    }
    // A common address not in the list: no key, no entry can match.
    EXPECT_EQ(OaSchluessel(1, 999), -1);
    EXPECT_EQ(OaTxtFind(-1), -1);
}

TEST_F(NameTableTest, WithBothModesThePrefixIsReadAndTheCaPositionWins) {
    // The prefix is still range-checked, so 16 makes its line wrong and the count stays 1; the key
    // takes CA 500's position 0 in place of prefix 7, giving 1.
    Load({"NBK;", "CAMODE;", "7;500;1;0;Both", "16;500;2;0;Prefix too big"});
    EXPECT_EQ(CaListeIndex(500), 0);
    EXPECT_EQ(TxtTbCount(), 1);
    EXPECT_EQ(TxtTbId(0), 1u);   // position 0 replaces prefix 7
    EXPECT_EQ(NameOf(1, 500), "Both");
}

TEST_F(NameTableTest, The257thDistinctCommonAddressIsWrongAlsoAfterReloadingASmallerFile) {
    std::vector<std::string> lines{"CAMODE;"};
    for (int c = 0; c < 256; ++c) lines.push_back(std::to_string(c) + ";1;0;Obj " + std::to_string(c));
    lines.push_back("256;1;0;One too many");
    const std::string big = (dir_ / "big.txt").string();
    auto msgs = Load(lines, "big.txt");
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], WrongLinesMessage(big, 258, 1, {258}));
    EXPECT_EQ(TxtTbCount(), 256);

    const std::string small = (dir_ / "small.txt").string();
    msgs = Load({"CAMODE;", "300;1;0;Still too many", "5;1;0;Five again"}, "small.txt");
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], WrongLinesMessage(small, 3, 1, {2}));
    // A common address keeps its position for the whole run.
    EXPECT_EQ(OaSchluessel(1, 5), (std::int64_t{5} << 24) | 1);
    EXPECT_EQ(NameOf(1, 5), "Five again");
}

// ---------------------------------------------------------------- checked values

struct LineCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<int> wrong;   // 1-based numbers of the wrong lines
};

// Lets a failing parameter be reported by its case name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class NameTableLineTest : public NameTableTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(NameTableLineTest, WrongLinesAreCountedAndListedAndTheRestIsLoaded) {
    const auto& c = GetParam();
    const auto msgs = Load(c.lines);
    if (c.wrong.empty()) {
        EXPECT_TRUE(msgs.empty());
        return;
    }
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], WrongLinesMessage((dir_ / "names.txt").string(), static_cast<int>(c.lines.size()),
                                         static_cast<int>(c.wrong.size()), c.wrong));
    // The summary is shown as an error dialog.
    EXPECT_EQ(fake.prompt.shown.back().type, platform::DialogType::Error);
}

// The cases mark the accepted ranges: cause 0..255, each colour part 0..19, object address 0..255,
// prefix 0..15, CA 0..65535 or two parts of 0..255 each. Keywords match only in the exact case.
INSTANTIATE_TEST_SUITE_P(
    Values, NameTableLineTest,
    ::testing::Values(
        LineCase{"causeAndColourInRange", {"URS;0;1", "URS;255;2-15", "URS;9;0", "URS;9;19-19"}, {}},
        LineCase{"causeOutOfRange", {"URS;256;2", "URS;-1;2", "URS;x;2"}, {1, 2, 3}},
        LineCase{"colourOutOfRange", {"URS;5;20", "URS;5;2-20", "URS;5;2-", "URS;5;red"}, {1, 2, 3, 4}},
        LineCase{"objectAddressAndColour", {"255;0;Top", "256;0;Too big", "x;0;No number", "4;21;Bad colour"}, {2, 3, 4}},
        LineCase{"prefixOutOfRange", {"NBK;", "15;1;0;Last", "16;1;0;Too big", "-1;1;0;Negative"}, {3, 4}},
        LineCase{"commonAddresses", {"CA;65535;Top", "CA;65536;Too big", "CA;1-2;Structured", "CA;1-2-3;Too many parts"}, {2, 4}},
        LineCase{"caModeCommonAddress", {"CAMODE;", "70000;1;0;Too big", "1-256;1;0;Part too big", "1-2;1;0;Ok"}, {2, 3}},
        LineCase{"keywordsAreCaseSensitive", {"nbk;", "Ca;1;x"}, {1, 2}}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

TEST_F(NameTableTest, CauseLinesSetTheCauseColourTableAndColourFieldsSplitAtTheHyphen) {
    // A single colour number sets the whole value read by wd(). Spaces around "0" are accepted and
    // set no colour, and the out-of-range lines leave their entries untouched.
    Load({"URS;5;2-15", "URS;6;4", "URS;7;3", "URS;7; 0 ", "URS;256;2", "URS;8;20"});
    const auto& frb = AllgVar.pfu->frb;
    EXPECT_EQ(frb[5].fg, 2);
    EXPECT_EQ(frb[5].hg, 15);
    EXPECT_EQ(frb[6].wd(), 4);
    EXPECT_EQ(frb[7].wd(), 0);   // "0": no colour, set as such
    EXPECT_EQ(frb[8].wd(), 0);   // a wrong line changes nothing
}

TEST_F(NameTableTest, StructuredCommonAddressNamesAndManyOfThem) {
    // No fixed room: every name of a long file is kept.
    std::vector<std::string> lines;
    // 120 names at 1000, 1003, ... plus "1-2", that is 1 * 256 + 2 = 258. 1001 lies between two
    // listed CAs and is not found.
    for (int c = 0; c < 120; ++c) lines.push_back("CA;" + std::to_string(1000 + c * 3) + ";Station " + std::to_string(c));
    lines.push_back("CA;1-2;Structured");
    EXPECT_TRUE(Load(lines).empty());
    for (int c : {0, 49, 50, 119}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(CaTxtText(CaTxtFind(1000 + c * 3)), "Station " + std::to_string(c));
    }
    EXPECT_EQ(CaTxtText(CaTxtFind(258)), "Structured");
    EXPECT_EQ(CaAnzeige(258), "  1-  2 Structured");
    EXPECT_EQ(CaTxtFind(1001), -1);
}

TEST_F(NameTableTest, TwoHundredFiftyWrongLinesListTheFirst201NumbersOnTwentyOneTextLines) {
    std::vector<std::string> lines{"1;0;Good"};
    for (int i = 0; i < 250; ++i) lines.push_back("x;0;Wrong");
    const auto msgs = Load(lines);
    ASSERT_EQ(msgs.size(), 1u);
    std::vector<int> listed;
    for (int n = 2; n <= 202; ++n) listed.push_back(n);
    EXPECT_EQ(msgs[0], WrongLinesMessage((dir_ / "names.txt").string(), 251, 250, listed));
    // Independently of the helper: 21 text lines after the first, 201 numbers.
    const std::string m = msgs[0].substr(msgs[0].find("wrong lines."));
    EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 21);
    EXPECT_TRUE(m.ends_with("\n" + std::string(12, ' ') + kLinesLabel + "202"));   // the 201st opens line 21
    EXPECT_EQ(m.find("203"), std::string::npos);
    EXPECT_EQ(TxtTbCount(), 1);
}

// ---------------------------------------------------------------- unreadable files, clearing, cache

TEST_F(NameTableTest, UnreadableFileKeepsTheTablesAndIsReportedOnlyWhenTheUserAsked) {
    Load({"1;0;Kept"});
    // (A folder, a device or an oversized file in the way is reported at start too:
    // NameTableFileReadTest.cpp.)
    const std::string missing = (dir_ / "missing.txt").string();
    for (const std::string& name : {missing}) {
        SCOPED_TRACE(name);
        fake.prompt.shown.clear();
        // Without being asked, a missing file fails without a dialog. TxtTbReload with the user's
        // request names it through text 883, and in both cases the tables and the stored file name
        // stay as they were.
        EXPECT_FALSE(TxtTbLoad(name));
        EXPECT_TRUE(fake.prompt.shown.empty());
        EXPECT_FALSE(TxtTbReload(name, true));
        ASSERT_EQ(fake.prompt.shown.size(), 1u);
        EXPECT_EQ(fake.prompt.shown[0].message, "File not found: " + name);
        EXPECT_EQ(fake.prompt.shown[0].type, platform::DialogType::Error);
        EXPECT_EQ(TxtTbCount(), 1);
        EXPECT_EQ(OaTxtText(0), "Kept");
        EXPECT_EQ(AllgVar.dtOaTxt, (dir_ / "names.txt").string());
    }
    fake.prompt.shown.clear();
    // An empty name fails without any dialog even when the user asked.
    EXPECT_FALSE(TxtTbLoad("", true));
    EXPECT_TRUE(fake.prompt.shown.empty());
}

TEST_F(NameTableTest, ClearEmptiesTablesModesAndTheCachedCommonAddress) {
    // CaMitText(0x70) caches CA 7 with its name. Clearing then drops both modes, the tables and
    // that cache, but CA 7 keeps list position 0.
    Load({"NBK;", "CAMODE;", "1;7;3;0;x", "CA;7;Seven"});
    EXPECT_EQ(CaMitText(7 << 4), " Seven");
    ASSERT_EQ(AllgVar.ca, 7);
    TxtTbClear();
    EXPECT_FALSE(AllgVar.nbk);
    EXPECT_FALSE(AllgVar.mitca);
    EXPECT_EQ(TxtTbCount(), 0);
    EXPECT_EQ(CaTxtFind(7), -1);
    EXPECT_EQ(AllgVar.catxt, "");
    EXPECT_EQ(AllgVar.ca, kNoCachedCa);
    EXPECT_EQ(CaMitText(7), " ");
    EXPECT_EQ(CaListeIndex(7), 0);   // the list of common addresses outlives clearing
}

TEST_F(NameTableTest, AfterAReloadTheNameOfCommonAddressZeroShowsAtOnce) {
    // Common address 0 shown before any file: cached with no name.
    EXPECT_EQ(CaMitText(0), " ");
    ASSERT_EQ(AllgVar.ca, 0);
    EXPECT_TRUE(TxtTbReload(File("ca.txt", {"CA;0;Station zero"})));
    EXPECT_EQ(AllgVar.ca, kNoCachedCa);
    EXPECT_EQ(CaAnzeige(0), "  0-  0 Station zero");
}

TEST_F(NameTableTest, OutputObjectAddressRecomputesTheNameOnlyWhenTheKeyMayHaveChanged) {
    Load({"17;0;Feeder", "18;0;Other"});
    T_TeleAusgabe ta;
    // oatxt holds the address whose entry obji was last found for. -1 forces a lookup, after which
    // oatxt is 17.
    ta.te.stat = 50;
    ta.te.ek = 1;
    ta.oa = 17;
    ta.oatxt = -1;
    EXPECT_EQ(AusgabeOa(ta), " 17 Feeder" + std::string(11, ' '));
    EXPECT_EQ(ta.oatxt, 17);
    EXPECT_EQ(OaTxtText(ta.obji), "Feeder");
    // Same key: the entry found before is used as it is.
    ta.obji = OaTxtFind(18);
    EXPECT_EQ(AusgabeOa(ta), " 17 Other" + std::string(12, ' '));
    ta.oa = 4;
    EXPECT_EQ(AusgabeOa(ta), "  4  ");
    EXPECT_EQ(ta.obji, -1);
}

}  // namespace
}  // namespace z102::interpret
