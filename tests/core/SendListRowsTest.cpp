// Send-list rows as text: row lines and export lines read into rows, the qualifier entry,
// copy / cut / paste over a working copy, the progress step of a following editor, and the
// send-list file written, loaded and reported.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/Encoding.h"
#include "core/SendFiles.h"
#include "core/SendListRows.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Records.h"
#include "tests/core/SendFileTestSupport.h"

namespace z102::core {

// Rows print as their six fields in a failure message.
void PrintTo(const T_SeLiEl& r, std::ostream* os) {
    *os << "{aktiv " << int{r.aktiv} << ", oa " << r.oa << ", typ " << int{r.typ} << ", urs " << int{r.urs}
        << ", wert " << r.wert << ", quali " << int{r.quali} << "}";
}
bool operator==(const T_SeLiEl& a, const T_SeLiEl& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

namespace {

namespace fs = std::filesystem;

constexpr int kRows = kSeLiRows;

// A row by its fields in the order of the row line.
T_SeLiEl Row(int aktiv, std::uint32_t oa, int typ, int urs, std::uint32_t wert, int quali) {
    return {oa, wert, static_cast<std::uint8_t>(aktiv), static_cast<std::uint8_t>(typ), static_cast<std::uint8_t>(urs),
            static_cast<std::uint8_t>(quali)};
}
// A row that no test line produces: shows a row left alone.
const T_SeLiEl kSentinel = Row(0, 4242, 99, 98, 97, 96);

// Fields joined, each followed by the separator.
std::string Fields(const std::vector<std::string>& f, const std::string& sep = ";") {
    std::string s;
    for (const auto& x : f) s += x + sep;
    return s;
}

// An export line as the log's export writer lays it out: the record's fields 1..16 (with the
// link-address field 10 unless withLa is false), then the object's fields.
std::string ExportLine(bool withLa, const std::string& typ, const std::string& urs, const std::string& ca,
                       const std::vector<std::string>& object) {
    std::vector<std::string> f = {"17", "0", "Tx1", "03/05/24", "14:07:09", "123", "3", "OK", "83"};
    if (withLa) f.push_back("1");
    f.insert(f.end(), {"M_IT_TA_2", typ, "1", urs, ca, "0"});
    f.insert(f.end(), object.begin(), object.end());
    return Fields(f);
}

// A fresh run with the English program texts of the source tree, ';' as the separator, a common
// address of two octets and object addresses of three.
class SendListRowsTest : public SendFileFixture {
protected:
    // List n as the program sets it up, with row i (of count rows) active, object address i,
    // type 2, cause 3, value 10 * i and qualifier i mod 256: every row tells where it came from.
    static T_SeLi Numbered(int count = kRows, int n = 1) {
        T_SeLi l;
        ListeDefault(l, n);
        for (int i = 1; i <= count; ++i) l.el[i - 1] = Row(1, static_cast<std::uint32_t>(i), 2, 3, 10u * i, i % 256);
        return l;
    }
    // The row numbers the rows of l came from (0 for a row that is not a numbered one).
    static std::vector<int> Origins(const T_SeLi& l, int first, int last) {
        std::vector<int> out;
        for (int r = first; r <= last; ++r) {
            const T_SeLiEl& e = l.el[r - 1];
            const bool numbered = e.aktiv == 1 && e.typ == 2 && e.wert == 10 * e.oa;
            out.push_back(numbered ? static_cast<int>(e.oa) : 0);
        }
        return out;
    }
    static std::vector<int> Range(int first, int last) {
        std::vector<int> out;
        for (int i = first; i <= last; ++i) out.push_back(i);
        return out;
    }
    static bool Same(const T_SeLi& a, const T_SeLi& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// ---------------------------------------------------------------- row lines

TEST_F(SendListRowsTest, RowLinesAreSixSignedNumbersEachFollowedByTheSeparator) {
    const struct {
        const char* name;
        char32_t tz;
        T_SeLiEl row;
        std::string line;
    } kCases[] = {
        {"the example row", U';', Row(1, 5, 2, 3, 1000, 0), "1;5;2;3;1000;0;"},
        {"the empty row", U';', SeLiLeer, "0;0;1;3;1;0;"},
        // 1.5f is 3FC00000h, -2.5f is C0200000h: the value is the integer with the same bits.
        {"float 1.5", U';', Row(1, 7, 5, 3, FloatBits(1.5F), 0), "1;7;5;3;1069547520;0;"},
        {"float -2.5", U';', Row(1, 7, 5, 3, FloatBits(-2.5F), 0), "1;7;5;3;-1071644672;0;"},
        {"values with the top bit as negative numbers", U';', Row(0, 0xFFFFFF, 255, 255, 0x80000000u, 255),
         "0;16777215;255;255;-2147483648;255;"},
        {"another separator", U'§', Row(1, 5, 2, 3, 1000, 0), "1§5§2§3§1000§0§"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        AllgVar.tz = c.tz;
        EXPECT_EQ(SeLiZeileText(c.row), c.line);
        T_SeLiEl back = kSentinel;
        ASSERT_TRUE(SeLiZeileParse(c.line, back));
        EXPECT_EQ(back, c.row) << "the same bits come back";
    }
}

TEST_F(SendListRowsTest, RowLinesReadWholeNumbersInRangeAndAreTakenWholeOrNotAtAll) {
    const T_SeLiEl example = Row(1, 5, 2, 3, 1000, 0);
    const std::string sixteen = "1;5;2;3;1000;0;" + std::string(10, ';');
    const struct {
        const char* name;
        std::string line;
        bool ok;
        T_SeLiEl row;
    } kCases[] = {
        {"hexadecimal with $", "$1;$A;$C8;$43;$FFFFFFFF;$FF;", true, Row(1, 10, 200, 67, 0xFFFFFFFF, 255)},
        {"type 200 with no check of the type", "1;5;200;3;1000;0;", true, Row(1, 5, 200, 3, 1000, 0)},
        {"leading blanks and signs", " 1; 5; 2;+3; -7; 0;", true, Row(1, 5, 2, 3, 0xFFFFFFF9, 0)},
        {"no separator after the sixth field", "1;5;2;3;1000;0", true, example},
        {"text after the sixth separator", "1;5;2;3;1000;0;more;text", true, example},
        {"16 separators: still a row line", sixteen, true, example},
        {"a CR LF ends the line", "1;5;2;3;1000;0;\r\n0;0;0;0;0;0;", true, example},
        {"17 separators: an export line, refused", sixteen + ";", false, kSentinel},
        {"active 2", "2;5;2;3;1000;0;", false, kSentinel},
        {"object address past three octets", "1;16777216;2;3;1000;0;", false, kSentinel},
        {"type 256", "1;5;256;3;1000;0;", false, kSentinel},
        {"cause -1", "1;5;2;-1;1000;0;", false, kSentinel},
        {"value with a decimal point", "1;5;2;3;1.5;0;", false, kSentinel},
        {"value past 32 bits", "1;5;2;3;4294967296;0;", false, kSentinel},
        {"qualifier 256", "1;5;2;3;1000;256;", false, kSentinel},
        {"qualifier missing", "1;5;2;3;1000;", false, kSentinel},
        {"a blank after a number", "1;5;2;3;1000 ;0;", false, kSentinel},
        {"empty", "", false, kSentinel},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        T_SeLiEl row = kSentinel;
        std::uint32_t ca = 77;
        EXPECT_EQ(SeLiZeileParse(c.line, row, ca), c.ok);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(ca, 77U) << "a row line carries no common address";
    }
}

// ---------------------------------------------------------------- export lines

TEST_F(SendListRowsTest, ExportLinesGiveActiveRowsWithAndWithoutTheLinkAddressField) {
    // Object fields of an integrated total: address, value, IV/CA/CY bits, sequence number, then
    // the common time tag; of a single point: address, state, the rest of its quality octet, time.
    const std::vector<std::string> total = {"5", "1000", "160", "7", "15", "12", "23", "0", "0", "0", "0", "0", "8", "30"};
    const std::vector<std::string> point = {"9", "1", "5", "15", "12", "23", "0", "0", "0", "0", "0", "8", "30", "5", "123"};
    const struct {
        const char* name;
        std::string line;
        bool ok;
        T_SeLiEl row;
        std::uint32_t ca;
    } kCases[] = {
        {"total with link address", ExportLine(true, "2", "3", "300", total), true, Row(1, 5, 2, 3, 1000, 0xA7), 300},
        {"total without link address", ExportLine(false, "2", "3", "300", total), true, Row(1, 5, 2, 3, 1000, 0xA7), 300},
        {"single point with link address", ExportLine(true, "1", "3", "4", point), true, Row(1, 9, 1, 3, 1, 5), 4},
        {"single point without link address", ExportLine(false, "1", "3", "4", point), true, Row(1, 9, 1, 3, 1, 5), 4},
        {"a cause with the T and P/N bits", ExportLine(true, "2", "195", "300", total), true, Row(1, 5, 2, 195, 1000, 0xA7), 300},
        {"a value with a decimal point gives 0", ExportLine(true, "2", "3", "300", {"5", "1000.5", "160", "7"}), true,
         Row(1, 5, 2, 3, 0, 0xA7), 300},
        {"a qualifier part out of range gives 0", ExportLine(true, "2", "3", "300", {"5", "1000", "256", "7"}), true,
         Row(1, 5, 2, 3, 1000, 7), 300},
        {"a negative total", ExportLine(true, "4", "3", "1", {"5", "-2", "0", "31"}), true, Row(1, 5, 4, 3, 0xFFFFFFFE, 31), 1},
        {"type 200 is refused", ExportLine(true, "200", "3", "300", total), false, kSentinel, 77},
        {"an unsupported type is refused", ExportLine(true, "50", "3", "300", total), false, kSentinel, 77},
        {"cause 256 is refused", ExportLine(true, "2", "256", "300", total), false, kSentinel, 77},
        {"common address 65536 is refused", ExportLine(true, "2", "3", "65536", total), false, kSentinel, 77},
        {"an object address that does not read", ExportLine(true, "2", "3", "300", {"x", "1000", "0", "7"}), false,
         kSentinel, 77},
        {"a hex line of a record", "17;1;" + std::string(18, ';') + "68 0E 0E 68  h..h", false, kSentinel, 77},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        T_SeLiEl row = kSentinel;
        std::uint32_t ca = 77;
        EXPECT_EQ(SeLiZeileParse(c.line, row, ca), c.ok) << c.line;
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(ca, c.ca);
    }
}

// ---------------------------------------------------------------- qualifier entry

TEST_F(SendListRowsTest, QualifierEntriesAreOctetsOnly) {
    // Program text 29 "#+$X.I": '#' and '+' lead a decimal number, '$' and 'X' the integer syntax,
    // '.' and 'I' a bit string of the characters of text 28 ".0 I1" ('.', '0', ' ' are 0 bits).
    const struct {
        std::string text;
        bool ok;
        int octet;
    } kCases[] = {
        {"", true, 0},          {"   ", true, 0},         {"255", true, 255},    {"256", false, 0},
        {"-1", false, 0},       {" 12 ", true, 12},       {"$ff", true, 255},    {"$100", false, 0},
        {"X1F", true, 31},      {"#12", true, 12},        {"+12", true, 12},     {"#$12", false, 0},
        {"#-1", false, 0},      {"#", false, 0},          {".......I", true, 1}, {"I.......", true, 128},
        {"IIIIIIII", true, 255}, {".i", true, 0x40},      {".0 I1", true, 0x18}, {"........I", true, 1},
        {"I........", false, 0}, {".I2", false, 0},       {"ab", false, 0},      {"1.5", false, 0},
        // Bits beyond 32 characters would fall off the top of a 32-bit word.
        {"I" + std::string(39, '.'), false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        std::uint8_t q = 0xEE;
        EXPECT_EQ(QuaAusStr(c.text, q), c.ok);
        EXPECT_EQ(q, c.ok ? c.octet : 0xEE);
    }
    // Every octet as the cell shows it (its bits) and as a number reads back.
    for (std::uint32_t v = 0; v <= 255; ++v) {
        std::uint8_t bits = 0;
        std::uint8_t number = 0;
        EXPECT_TRUE(QuaAusStr(IntZuBinStr(v, 8), bits) && bits == v) << IntZuBinStr(v, 8);
        EXPECT_TRUE(QuaAusStr(std::to_string(v), number) && number == v) << v;
    }
}

// ---------------------------------------------------------------- clipboard

TEST_F(SendListRowsTest, ClipboardTextSplitsAtLfWithCrDropped) {
    const struct {
        std::string text;
        std::vector<std::string_view> lines;
    } kCases[] = {
        {"", {}},
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},
        {"\n\n", {"", ""}},
        {"a\r\r\nb", {"a", "b"}},
    };
    for (const auto& c : kCases) EXPECT_EQ(SeLiTextLines(c.text), c.lines) << c.text;

    EXPECT_FALSE(ClipHatSeLiZeile(""));
    EXPECT_FALSE(ClipHatSeLiZeile("no\r\nrow\r\n1;2;3\r\n"));
    EXPECT_TRUE(ClipHatSeLiZeile("no\nrow\n1;5;2;3;1000;0;"));
    EXPECT_TRUE(ClipHatSeLiZeile(ExportLine(true, "2", "3", "1", {"5", "1", "0", "0"})));
}

TEST_F(SendListRowsTest, CopyOfRows3To5PastedAtRow10MovesTheRowsBelowDown) {
    T_SeLi l = Numbered();
    const std::string clip = SeLiCopyRows(l, 3, 5);
    EXPECT_EQ(clip, "1;3;2;3;30;3;\r\n1;4;2;3;40;4;\r\n1;5;2;3;50;5;\r\n");
    EXPECT_EQ(SeLiPasteText(l, 10, clip), 3);
    EXPECT_EQ(Origins(l, 1, 9), Range(1, 9));
    EXPECT_EQ(Origins(l, 10, 12), Range(3, 5));
    EXPECT_EQ(Origins(l, 13, kRows), Range(10, 2997)) << "rows 2998..3000 are lost";

    // Text copied with LF line ends pastes the same.
    T_SeLi crlf = Numbered();
    T_SeLi lf = Numbered();
    std::string lfClip = clip;
    for (std::size_t p = lfClip.find("\r\n"); p != std::string::npos; p = lfClip.find("\r\n")) lfClip.erase(p, 1);
    EXPECT_EQ(SeLiPasteText(crlf, 10, clip), 3);
    EXPECT_EQ(SeLiPasteText(lf, 10, lfClip), 3);
    EXPECT_TRUE(Same(crlf, lf));
}

TEST_F(SendListRowsTest, CutMovesTheRowsBelowUpAndEmptiesTheEnd) {
    const struct {
        int first, last;
    } kCases[] = {{1, 2}, {2999, 3000}, {100, 100}, {0, 2}, {2999, 4000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        T_SeLi l = Numbered();
        const int first = std::max(c.first, 1);
        const int last = std::min(c.last, kRows);
        const int n = last - first + 1;
        SeLiCutRows(l, c.first, c.last);
        EXPECT_EQ(Origins(l, 1, first - 1), Range(1, first - 1));
        EXPECT_EQ(Origins(l, first, kRows - n), Range(last + 1, kRows));
        for (int r = kRows - n + 1; r <= kRows; ++r) ASSERT_EQ(l.el[r - 1], SeLiLeer) << "row " << r;
    }
    // The rows copied before the cut are its clipboard text, cut to the list.
    EXPECT_EQ(SeLiCopyRows(Numbered(), 2999, 3005), "1;2999;2;3;29990;183;\r\n1;3000;2;3;30000;184;\r\n");
    EXPECT_EQ(SeLiCopyRows(Numbered(), 5, 4), "");
}

TEST_F(SendListRowsTest, PasteAtRow3000TakesOneLineAndPasteOutsideTheListNothing) {
    T_SeLi l = Numbered();
    const std::string clip = "1;7;2;3;1;0;\r\n1;8;2;3;1;0;\r\n1;9;2;3;1;0;\r\n";
    EXPECT_EQ(SeLiPasteText(l, kRows, clip), 1);
    EXPECT_EQ(Origins(l, 1, kRows - 1), Range(1, kRows - 1));
    EXPECT_EQ(l.el[kRows - 1], Row(1, 7, 2, 3, 1, 0));

    const T_SeLi before = Numbered();
    for (int start : {0, -1, kRows + 1}) {
        T_SeLi m = before;
        EXPECT_EQ(SeLiPasteText(m, start, clip), 0);
        EXPECT_TRUE(Same(m, before));
    }
}

TEST_F(SendListRowsTest, PasteTakesOnlyLinesThatReadAndKeepsToOneCommonAddress) {
    const auto exp = [](const std::string& ca, const std::string& oa) {
        return ExportLine(true, "2", "3", ca, {oa, "100", "0", "1"});
    };
    const struct {
        const char* name;
        std::string clip;
        int inserted;
        std::vector<int> oas;  // object addresses of the rows inserted from row 20 on
        std::int32_t ca;
    } kCases[] = {
        // The list's common address 1 becomes 5; the line with 7 is skipped.
        {"the common-address example", exp("5", "51") + "\r\n" + exp("5", "52") + "\r\n" + exp("7", "71") + "\r\n", 2,
         {51, 52}, 5},
        // Row lines carry no common address: after a skipped export line they are skipped too,
        // until an export line with the list's address comes.
        {"row lines follow the last export line",
         exp("5", "51") + "\n" + exp("7", "71") + "\n1;61;2;3;1;0;\n" + exp("5", "52") + "\n1;62;2;3;1;0;\n", 3,
         {51, 52, 62}, 5},
        {"row lines keep the list's address", "1;61;2;3;1;0;\n" + exp("1", "51") + "\n", 2, {61, 51}, 1},
        // A first line that does not read is not inserted half-read: the first line that reads is
        // the first row.
        {"a first line that does not read", "1;61;2;x;1;0;\r\n\r\nheading\r\n1;62;2;3;1;0;\r\n", 1, {62}, 1},
        {"a first export line that does not read", exp("5", "x") + "\r\n" + exp("5", "52") + "\r\n", 1, {52}, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        T_SeLi l = Numbered();
        ASSERT_EQ(l.k.ca, 1);
        EXPECT_EQ(SeLiPasteText(l, 20, c.clip), c.inserted);
        EXPECT_EQ(l.k.ca, c.ca);
        std::vector<int> oas;
        for (int r = 20; r < 20 + c.inserted; ++r) oas.push_back(static_cast<int>(l.el[r - 1].oa));
        EXPECT_EQ(oas, c.oas);
        EXPECT_EQ(Origins(l, 20 + c.inserted, 25), Range(20, 25 - c.inserted));
    }

    // Text in which no line reads changes nothing at all.
    const T_SeLi before = Numbered();
    T_SeLi l = before;
    EXPECT_EQ(SeLiPasteText(l, 20, "heading\r\n1;2;3\r\n" + exp("70000", "5") + "\r\n"), 0);
    EXPECT_TRUE(Same(l, before));
}

// ---------------------------------------------------------------- progress

TEST_F(SendListRowsTest, ProgressPassesTheRowsOfOneCycleAndEndsWithinOnePass) {
    const struct {
        const char* name;
        int zeilen;
        std::vector<int> active;  // active rows of the stored list and the working copy
        std::vector<int> unchecked;  // rows the user unchecked in the working copy meanwhile
        int start;
        std::vector<int> rows;  // the current row after each of a few cycles
    } kCases[] = {
        {"rows per cycle 2", 2, {1, 4, 5, 9}, {}, 1, {5, 1, 5}},
        {"all active rows per cycle", 0, {1, 4, 5, 9}, {}, 4, {2, 2}},
        {"more rows per cycle than active rows", 1000000, {1, 4, 5, 9}, {}, 1, {1, 1}},
        {"one row more than the active rows", 5, {1, 4, 5, 9}, {}, 1, {2, 5, 6}},
        {"a current row past the last active row wraps", 1, {1, 4, 5, 9}, {}, 2000, {2, 5}},
        {"no active row left in the working copy", 2, {1, 4, 5, 9}, {1, 4, 5, 9}, 1, {2, 3, 4}},
        {"a stored list without active rows", 3, {}, {}, 7, {1, 1}},
        {"one active row at the end and a huge cycle", 1000000, {3000}, {}, 1, {1, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        T_SeLi stored;
        ListeDefault(stored, 1);
        for (int r : c.active) stored.el[r - 1] = Row(1, static_cast<std::uint32_t>(r), 2, 3, 1, 0);
        ListeZaehlen(stored);
        T_SeLi work = stored;
        work.k.zeilen = c.zeilen;
        for (int r : c.unchecked) work.el[r - 1].aktiv = 0;
        work.curRow = c.start;
        std::vector<int> rows;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_FALSE(SeLiProgressStep(work, stored)) << "no row is taken without stepped totals";
            rows.push_back(work.curRow);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(SendListRowsTest, ProgressTakesSteppedTotalsFromTheStoredList) {
    T_SeLi stored;
    ListeDefault(stored, 1);
    stored.el[0] = Row(1, 1, 1, 3, 1, 0);   // a single point
    stored.el[3] = Row(1, 4, 2, 3, 15, 1);  // totals whose value and sequence the sender steps
    stored.el[4] = Row(1, 5, 2, 3, 30, 2);
    ListeZaehlen(stored);
    T_SeLi work = stored;
    work.k.zeilen = 2;
    work.curRow = 1;
    stored.el[0].wert = 0;
    stored.el[3] = Row(1, 4, 2, 3, 30, 2);
    stored.el[4] = Row(0, 5, 2, 3, 45, 3);  // unchecked in the stored list meanwhile

    EXPECT_FALSE(SeLiProgressStep(work, stored)) << "without the option nothing is taken";
    EXPECT_EQ(work.curRow, 5);
    EXPECT_EQ(work.el[3], Row(1, 4, 2, 3, 15, 1));

    core::Setup.options[kOptTotalsReload] = 1;
    work.curRow = 1;
    EXPECT_TRUE(SeLiProgressStep(work, stored));
    EXPECT_EQ(work.curRow, 5);
    EXPECT_EQ(work.el[0], Row(1, 1, 1, 3, 1, 0)) << "a single point keeps the working copy's row";
    EXPECT_EQ(work.el[3], stored.el[3]);
    // The stored row 5 is inactive: taking it leaves the working copy without the active row the
    // cycle counted on, and the step still ends.
    EXPECT_TRUE(SeLiProgressStep(work, stored));
    EXPECT_EQ(work.el[4], stored.el[4]);
    EXPECT_GE(work.curRow, 1);
    EXPECT_LE(work.curRow, 5);
}

// ---------------------------------------------------------------- the send-list file

class SendListFileTest : public SendListRowsTest {
protected:
    // List 3 with a header of values the file holds, rows per cycle at the editor's maximum.
    static T_SeLi Header(T_SeLi l) {
        l.k.name.set("Zähler ä");
        l.k.ausl = 3;
        l.k.auslpar = 17;
        l.k.anzahl = 5;
        l.k.kanal = 4;
        l.k.zeilen = 1000000;
        l.k.intervall = 1000000;
        l.k.steuer = 1;
        l.k.la = 7;
        l.k.radr = 9;
        l.k.ca = 300;
        l.k.tpn = 0x80;
        l.k.qwert = 0xFFFFFFFF;
        l.k.zeit1 = {45000, 0.5, 1, 0, 1, 2, 3, {}};
        l.curRow = 1;
        l.curCol = 1;
        return l;
    }
    static std::vector<std::string> Lines(const std::string& text) { return DecodeTextLines(text); }
};

TEST_F(SendListFileTest, FilesHoldRowsUpToTheLastNonEmptyOneAndLoadBackUnchanged) {
    T_SeLi onlySeven;
    ListeDefault(onlySeven, 3);
    onlySeven = Header(onlySeven);
    onlySeven.el[6] = Row(1, 7, 2, 3, FloatBits(-2.5F), 0xA7);
    T_SeLi empty;
    ListeDefault(empty, 3);
    empty = Header(empty);
    T_SeLi full = Header(Numbered(kRows, 3));
    full.el[kRows - 1] = Row(0, 0xFFFFFF, 200, 255, 0x80000000u, 255);
    const struct {
        const char* name;
        const T_SeLi& list;
        std::size_t lines;
    } kCases[] = {
        {"only row 7", onlySeven, 2 + 7},
        {"no row", empty, 2 + 1},
        {"all rows", full, 2 + 3000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = SeLiFileText(c.list);
        const std::vector<std::string> lines = Lines(text);
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        EXPECT_EQ(lines[0], "Zähler ä;3;17;5;4;1000000;1000000;1;7;1;3;9;300;0;1;0;");
        EXPECT_EQ(lines[1], "128;-1;1;0;1;2;3;45000;43200;0;0;0;0;0;0;0;");
        EXPECT_EQ(lines[2], c.lines == 9 ? "0;0;1;3;1;0;" : SeLiZeileText(c.list.el[0]));
        EXPECT_EQ(SeLiFileBytes(c.list), Utf8ToCp1252(text));

        T_SeLi back = Numbered(kRows, 11);
        const SeLiLoadResult r = SeLiLoadLines(back, DecodeTextLines(SeLiFileBytes(c.list)), 3);
        EXPECT_TRUE(r.loaded);
        EXPECT_FALSE(r.header1Refused);
        EXPECT_EQ(r.rows, static_cast<int>(c.lines) - 2);
        EXPECT_EQ(r.skipped, 0);
        EXPECT_TRUE(Same(back, c.list)) << "the whole record loads back";
        EXPECT_EQ(SeLiLoadMessage("f", r), "");
    }
    // A text the 8-bit code page cannot carry, or whose 8-bit bytes would read as other UTF-8
    // characters, goes to the file as UTF-8 with a byte-order mark and reads back the same.
    const struct {
        const char* name;
        char32_t tz;
        std::string listName;
        bool marked;
    } kCodes[] = {
        {"8-bit", U';', "Zähler ä", false},
        {"a separator without an 8-bit code", U'\u4E00', "Zähler", true},
        {"a name whose 8-bit bytes are UTF-8", U';', "Ã©", true},
        {"a name that begins like a byte-order mark", U';', "ÿþ1", true},
    };
    for (const auto& c : kCodes) {
        SCOPED_TRACE(c.name);
        AllgVar.tz = c.tz;
        T_SeLi l = onlySeven;
        l.k.name = {};  // no bytes of the longer name behind the new one
        l.k.name.set(c.listName);
        const std::string bytes = SeLiFileBytes(l);
        EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0) == 0, c.marked);
        T_SeLi back;
        ListeDefault(back, 1);
        SeLiLoadLines(back, DecodeTextLines(bytes), 3);
        EXPECT_TRUE(Same(back, l));
    }
    AllgVar.tz = U';';

    // The shared header reader keeps to the telegram's range; a list's rows per cycle go further.
    T_SeTeKopf k = onlySeven.k;
    EXPECT_FALSE(SeTeKopf1Parse(Lines(SeLiFileText(onlySeven))[0], k));
}

TEST_F(SendListFileTest, RowLinesThatDoNotReadAreSkippedAndTheRestIsReported) {
    T_SeLi l = Numbered();
    const SeLiLoadResult r = SeLiLoadLines(
        l, {"Mine;0;0;1;2;0;0;0;1;1;3;0;1;0;1;0;", "", "1;5;2;3;1000;0;", "junk", "", "1;6;2;3;1000;0",
            ExportLine(true, "2", "3", "300", {"8", "1000", "160", "7"})},
        2);
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(l.k.name.str(), "Mine");
    EXPECT_EQ(l.k.ca, 1) << "an export line in a file gives a row, not the list's address";
    EXPECT_EQ(l.el[0], Row(1, 5, 2, 3, 1000, 0));
    EXPECT_EQ(l.el[1], Row(1, 6, 2, 3, 1000, 0));
    EXPECT_EQ(l.el[2], Row(1, 8, 2, 3, 1000, 0xA7));
    for (int i = 4; i <= kRows; ++i) ASSERT_EQ(l.el[i - 1], SeLiLeer) << "row " << i;
    EXPECT_EQ(SeLiLoadMessage("f", r), "") << "skipped lines are not reported";

    // A header line 1 that does not read: the default header of the list, the rows all the same.
    T_SeLi h = Numbered();
    const SeLiLoadResult hr = SeLiLoadLines(h, {"x;13;0;1;2;0;0;0;1;1;3;0;1;0;1;0;", "bad", "1;5;2;3;1000;0;"}, 4);
    T_SeLi expected;
    ListeDefault(expected, 4);
    expected.el[0] = Row(1, 5, 2, 3, 1000, 0);
    expected.curRow = expected.curCol = 1;
    EXPECT_TRUE(hr.header1Refused);
    EXPECT_TRUE(Same(h, expected));
    EXPECT_EQ(SeLiLoadMessage("/d/L\t4.txt", hr),
              "Header line 1 of /d/L\\x094.txt cannot be read: the list has the default header; its rows were loaded.");

    // More rows than the list holds: 3000 rows, the others counted and reported.
    std::vector<std::string> lines = {"Big;0;0;1;2;0;0;0;1;1;3;0;1;0;1;0;", ""};
    lines.push_back("junk");
    for (int i = 1; i <= kRows + 2; ++i) lines.push_back("1;" + std::to_string(i) + ";2;3;" + std::to_string(10 * i) + ";" + std::to_string(i % 256) + ";");
    lines.push_back("junk");
    T_SeLi m;
    ListeDefault(m, 1);
    const SeLiLoadResult mr = SeLiLoadLines(m, lines, 1);
    EXPECT_EQ(mr.rows, kRows);
    EXPECT_EQ(mr.beyond, 2);
    EXPECT_EQ(mr.skipped, 1);
    EXPECT_EQ(Origins(m, 1, kRows), Range(1, kRows)) << "a skipped line takes no row and costs none";
    EXPECT_EQ(SeLiLoadMessage("f", mr), "f holds 2 rows more than the 3000 of a list: they were not loaded.");

    // No line at all changes nothing.
    const T_SeLi before = Numbered();
    T_SeLi n = before;
    const SeLiLoadResult nr = SeLiLoadLines(n, {}, 1);
    EXPECT_FALSE(nr.loaded);
    EXPECT_TRUE(Same(n, before));
    EXPECT_EQ(SeLiLoadMessage("f", nr), "f holds no line: the send list was not changed.");
}

class SendListDiskTest : public SendListFileTest {
protected:
    void SetUp() override {
        SendListFileTest::SetUp();
        dir_ = FreshTempDir("z102-sendlist");
    }
    void TearDown() override {
        fs::remove_all(dir_);
        SendListFileTest::TearDown();
    }
    fs::path dir_;
};

TEST_F(SendListDiskTest, SavesInTheEightBitCodePageAndLoadsBackOrSaysWhyNot) {
    T_SeLi l;
    ListeDefault(l, 3);
    l = Header(l);
    l.el[1] = Row(1, 2, 2, 3, 20, 0);
    const fs::path file = dir_ / "Liste3.txt";
    const SendFileResult saved = SeLiSaveFile(file, l);
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.message, "");
    const std::string bytes = ReadAll(file);
    EXPECT_EQ(bytes.substr(0, 9), "Z\xE4hler \xE4;") << "the name in Windows-1252";
    EXPECT_EQ(bytes, SeLiFileBytes(l));

    T_SeLi back = Numbered();
    const SendFileResult loaded = SeLiLoadFile(file, back, 3);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.message, "");
    EXPECT_TRUE(Same(back, l));

    // A folder that is not there: nothing written, the message names the file and the reason.
    const SendFileResult s = SeLiSaveFile(dir_ / "missing" / "L.txt", l);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, "Cannot write " + (dir_ / "missing" / "L.txt").string() + ": " + std::strerror(ENOENT) + ".");

    // A missing file and an empty one leave the working copy as it was.
    std::ofstream(dir_ / "empty.txt").close();
    const struct {
        const char* name;
        std::string message;
    } kCases[] = {
        {"none.txt", std::string(": ") + std::strerror(ENOENT) + "."},
        {"empty.txt", " holds no line: the send list was not changed."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const T_SeLi before = Numbered();
        T_SeLi w = before;
        const SendFileResult r = SeLiLoadFile(dir_ / c.name, w, 3);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find((dir_ / c.name).string() + c.message), std::string::npos) << r.message;
        EXPECT_TRUE(Same(w, before));
    }
}

}  // namespace
}  // namespace z102::core
