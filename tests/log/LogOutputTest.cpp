// Output of the log to a text file, to printed pages and into a new log file: layout, the records
// present at the start, cancel, and failures that must never look like success.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/Protocol.h"
#include "core/TextHelpers.h"
#include "interpret/TelegramOutput.h"
#include "log/LogOutput.h"
#include "log/LogView.h"
#include "platform/PageSink.h"
#include "tests/log/ViewTestSupport.h"

namespace z102::testing {
namespace {

// A second Run to this name replaces what the first wrote, as the loop in the first test expects
// when it checks exactly four lines.
constexpr const char* kOut = "/data/out.txt";
// The target of mode 2, which writes the passing records into a new log file.
constexpr const char* kNewLog = "/data/copy.lg1";

// The bytes of the first width characters of s (UTF-8); all of s when width is 0 or s is shorter.
std::size_t FirstChars(std::string_view s, std::size_t width) {
    if (width == 0) return s.size();
    std::size_t at = 0;
    for (std::size_t chars = 0; at < s.size(); ++at) {
        // Only lead bytes (not 10xxxxxx) are counted, and the loop stops at the lead byte of
        // character width + 1. That leaves at where that character starts, or at s.size() when s
        // has no more characters.
        if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80 && chars++ == width) break;
    }
    return at;
}

// A page sink that keeps every printed line per page so tests can compare whole pages. Begin opens
// the first page and NewPage opens each further one.
class FakePrinter final : public platform::PageSink {
public:
    // The page height handed to the output through PageLines.
    int lines = 10;
    std::size_t width = 0;  // characters a printed line holds; 0: no page edge
    bool beginOk = true;
    // Set by Abort and read back through Aborted; ended is set only by End.
    bool aborted = false;
    bool ended = false;
    std::vector<std::vector<std::string>> pages;

    bool Begin(const std::string&) override {
        if (!beginOk) return false;
        pages.emplace_back();
        return true;
    }
    int PageLines() const override { return lines; }
    void NewPage() override { pages.emplace_back(); }
    // Appends to the page opened last, so Begin must have succeeded before any Line.
    void Line(std::string_view s) override { pages.back().emplace_back(s); }
    // Tells the output how many bytes of s fit on one printed line; with width 0, all of s fits.
    std::size_t LineFits(std::string_view s) const override { return FirstChars(s, width); }
    void End() override { ended = true; }
    void Abort() override { aborted = true; }
    bool Aborted() const override { return aborted; }
};

class LogOutputTest : public ViewFixture {
protected:
    // Opens the default log so that each test can add records before its output run.
    void SetUp() override {
        ViewFixture::SetUp();
        OnlineView(false);
        log::LogOpen(kDefaultLog, false);
    }
    // As the tests use it, mode 0 writes the text file name, mode 1 prints to printer and mode 2
    // writes a new log. The job is run to its end before its result is read.
    log::OutputResult Run(const std::string& name, int mode, platform::PageSink* printer = nullptr) {
        auto job = log::DrukLog(name, mode, printer);
        log::LogOutputRun(*job);
        return job->Result();
    }
    // The lines of a text file (CR LF separated).
    std::vector<std::string> Lines(const std::string& name) {
        const auto& b = files.Bytes(name);
        const std::string s(b.begin(), b.end());
        std::vector<std::string> v;
        std::size_t pos = 0;
        // Each line must end in CR LF. Text after the last CR LF is reported as a failure but
        // still returned, so the comparison shows it.
        while (pos < s.size()) {
            const std::size_t end = s.find("\r\n", pos);
            if (end == std::string::npos) {
                ADD_FAILURE() << "a line without CR LF at the end";
                v.push_back(s.substr(pos));
                break;
            }
            v.push_back(s.substr(pos, end - pos));
            pos = end + 2;
        }
        return v;
    }
    // The page header of a log name shorter than 32 characters and a page below 10.
    std::string PageHead(int page, const std::string& date) const {
        // StrLinksBr pads dtLog to 32 columns, which gives the blank before the printed text only
        // for shorter names.
        return core::StrLinksBr(core::AllgVar.dtLog, 32) + "Printed " + date + " Page " + std::to_string(page);
    }
    static std::string Today() { return core::ShortDateStr(2026, 12, 14); }  // the fake clock's day
    static long Number(const std::string& line) {
        const std::size_t i = line.find_first_not_of(' ');
        // Gives the number a line starts with after its blanks, or −1 when no digit comes first.
        // stol stops at the first non-digit, so only the leading digits count.
        return i == std::string::npos || line[i] < '0' || line[i] > '9' ? -1 : std::stol(line.substr(i));
    }
};

TEST_F(LogOutputTest, WithoutAPassingRecordOnlyTheHeaderAndTheEndLineAreWritten) {
    // An empty log, and a log whose five records the display filter rejects, must both give four
    // lines: page header, heading padded to 60, an empty line and end text 1170.
    for (const bool records : {false, true}) {
        SCOPED_TRACE(records ? "no record passes" : "empty log");
        if (records) {
            AddFixed(5);
            core::ParAlg.fltAnz.ein = 1;
            core::ParAlg.fltAnz.kanal = 8;  // channel code 4: none
        }
        // The second pass writes kOut anew, so the check sees only that run's lines.
        const log::OutputResult r = Run(kOut, 0);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(r.records, 0);
        EXPECT_EQ(Lines(kOut), (std::vector<std::string>{PageHead(1, Today()), core::StrRechtsBr(log::ScrHeadText(), 60), "", Txt(1170)}));
    }
}

TEST_F(LogOutputTest, EmptyLogGivesAnEmptyNewLogClosedWithItsState) {
    // An empty log still gives a whole file: the header plus one zeroed block, 2128 + 32768 =
    // 34896 bytes. It carries 2000 at offset 8, as after a close in order, and nre 0.
    const log::OutputResult r = Run(kNewLog, 2);
    ASSERT_FALSE(r.failed);
    const auto& b = files.Bytes(kNewLog);
    ASSERT_EQ(b.size(), lay::Blk(1));
    EXPECT_EQ(U32(b, 0), 0x5A000201u);
    EXPECT_EQ(I32(b, 8), 2000);
    EXPECT_EQ(I32(b, 4), 2128 + 32768);
    // 3126 blocks is what a maximum size of 100 gives in BlockCountFollowsTheMaximumLogSize.
    EXPECT_EQ(I32(b, lay::kStBlanz), 3126);
    EXPECT_EQ(I32(b, lay::kStBlbel), 1);
    EXPECT_EQ(I32(b, lay::kStNre), 0);
}

struct FormatCase {
    const char* name;
    // The value put into Setup.displayFormat.
    int format;
    // Set for the format whose file starts with text 1173 and has no empty line between telegrams.
    bool exportFormat;
};

class LogOutputFormats : public LogOutputTest, public ::testing::WithParamInterface<FormatCase> {};

// Three records, in each format, end with end text 1170. The export begins with its title and an
// empty line, and the other formats begin with one page header.
TEST_P(LogOutputFormats, TextFileLayout) {
    core::Setup.displayFormat = GetParam().format;
    AddFixed(3);
    const log::OutputResult r = Run(kOut, 0);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.records, 3);
    const auto lines = Lines(kOut);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.back(), Txt(1170));
    if (GetParam().exportFormat) {
        EXPECT_EQ(lines[0], Txt(1173));
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(std::count(lines.begin() + 2, lines.end(), ""), 0) << "no empty lines between telegrams";
        return;
    }
    // One page header at the start only, and an empty line after each telegram.
    EXPECT_EQ(lines[0], PageHead(1, Today()));
    // Text 429 appears only in the page header, so exactly one line of the file holds it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(Txt(429)) != std::string::npos; }), 1);
    std::vector<long> numbers;
    // From index 3, after the header, heading and empty line, a line that starts with a number and
    // holds a colon counts as a record's first line. The last line, the end text, is left out.
    for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
        if (Number(lines[i]) > 0 && lines[i].find(':') != std::string::npos) numbers.push_back(Number(lines[i]));
    }
    EXPECT_EQ(numbers, (std::vector<long>{1, 2, 3}));
    // There is one empty line after each of the three telegrams, the last one right before the end
    // text.
    EXPECT_EQ(std::count(lines.begin() + 3, lines.end(), ""), 3);
    EXPECT_EQ(lines[lines.size() - 2], "");
}

INSTANTIATE_TEST_SUITE_P(Formats, LogOutputFormats,
                         ::testing::Values(FormatCase{"LongNames", 3, false}, FormatCase{"HexDump", 6, false}, FormatCase{"Export", 7, true}),
                         [](const ::testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

// The telegram lines of a text file are exactly the lines of the telegram text, record after
// record, in every display format: nothing cut, nothing added between the page header and the end.
TEST_F(LogOutputTest, TextFileHoldsTheTelegramTextOfEveryDisplayFormat) {
    // Fixed and variable frames alternate, so every display format has both kinds to render.
    std::vector<core::T_Telegramm> recs;
    for (int k = 0; k < 4; ++k) {
        core::T_Telegramm te = k % 2 == 0 ? Fixed(static_cast<std::uint8_t>(1 + k)) : Frame(40, core::kTaVariable, 2);
        log::LogTelAdd(te);
        recs.push_back(te);
    }
    // Each format is rendered twice: once by hand through TeleAusgabeStart and TeleAusgabeZeile,
    // and once by the text output. The telegram lines of the two must match.
    for (const int format : {3, 4, 5, 6, 7}) {
        SCOPED_TRACE(format);
        core::Setup.displayFormat = format;
        // The time difference of a record is taken to the record output last by any stream.
        interpret::TeleAusgabe.dtalt = 0;
        interpret::T_TeleAusgabe ta{};
        std::vector<std::string> expected;
        for (const auto& te : recs) {
            // Each record is rendered against LogVar.st.nra, the numbering base of the open log.
            interpret::TeleAusgabeStart(ta, te, log::LogVar.st.nra);
            // TeleAusgabeZeile returns one piece per call, which may be several lines joined by CR
            // LF, and returns an empty string when the record is done.
            for (std::string s = interpret::TeleAusgabeZeile(ta); !s.empty(); s = interpret::TeleAusgabeZeile(ta)) {
                for (std::size_t pos = 0;;) {
                    const std::size_t end = s.find("\r\n", pos);
                    expected.push_back(s.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
                    // A piece ending in CR LF yields no empty line after it; a piece without CR LF
                    // is taken whole.
                    if (end == std::string::npos || end + 2 >= s.size()) break;
                    pos = end + 2;
                }
            }
        }
        // Reset again so the output run's first record gets the same time difference as in the
        // hand rendering.
        interpret::TeleAusgabe.dtalt = 0;
        ASSERT_FALSE(Run(kOut, 0).failed);
        std::vector<std::string> body = Lines(kOut);
        // Page header, heading and empty line (export: its title and an empty line) before, the
        // end line after; empty lines separate the telegrams.
        ASSERT_GE(body.size(), 4u);
        // Drops the three leading lines (two for the export) and the end line. Empty lines are
        // removed on both sides because the file separates telegrams with them.
        body.erase(body.begin(), body.begin() + (format == 7 ? 2 : 3));
        body.pop_back();
        std::erase(body, std::string());
        std::erase(expected, std::string());
        EXPECT_EQ(body, expected);
    }
}

TEST_F(LogOutputTest, DateLineBeforeEachNewDayButNotBeforeTheFirstRecord) {
    // Two records on the 14th, then one on the 15th.
    AddFixed(2);
    services.clock.now.day = 15;
    services.clock.ms += 1000;  // a second on: the time base reads the wall clock again
    AddFixed(1);
    ASSERT_FALSE(Run(kOut, 0).failed);
    const auto lines = Lines(kOut);
    // The first record's day gets no date line, so the 14th's date never appears. The 15th's date
    // line comes right before record 3.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Today()), 0);
    const auto second = std::find(lines.begin(), lines.end(), core::ShortDateStr(2026, 12, 15));
    ASSERT_NE(second, lines.end());
    EXPECT_EQ(Number(*(second + 1)), 3);
}

TEST_F(LogOutputTest, PrintedPagesHaveAHeaderOnEveryPageNumberedFromOne) {
    // Ten records on pages of 10 lines need at least three pages.
    AddFixed(10);
    FakePrinter printer;
    const log::OutputResult r = Run("", 1, &printer);
    ASSERT_FALSE(r.failed);
    EXPECT_TRUE(printer.ended);
    ASSERT_GE(printer.pages.size(), 3u);
    for (std::size_t p = 0; p < printer.pages.size(); ++p) {
        const auto& page = printer.pages[p];
        // Each page holds the page header, the heading, an empty line and at least one further
        // line.
        ASSERT_GE(page.size(), 4u);
        EXPECT_LE(page.size(), 10u);
        EXPECT_EQ(page[0], PageHead(static_cast<int>(p) + 1, Today()));
        EXPECT_EQ(page[2], "");
    }
    // The end text closes the last page.
    EXPECT_EQ(printer.pages.back().back(), Txt(1170));
}

// A line wider than the printed page goes on in the next printed lines, so that the paper holds
// what the text file holds: every printed line fits the page, the pieces of each line put together
// give the line of the text file, each page is full before the next one starts (a page may end
// inside a line, and the rest follows the next page's header), and the headers are cut the same way.
struct PrintWidthCase {
    const char* name;
    // Characters per printed line; 0 means no line is cut.
    std::size_t width;
    // Lines per printed page.
    int lines;
    // The value put into Setup.displayFormat.
    std::uint8_t format;
};

class LogOutputPrintWidths : public LogOutputTest, public ::testing::WithParamInterface<PrintWidthCase> {
protected:
    // The printed lines of s on a page of the given width.
    static std::vector<std::string> Pieces(std::string_view s, std::size_t width) {
        std::vector<std::string> v;
        // The do-while yields one empty piece for an empty s, so a blank header line still takes
        // one printed line.
        do {
            const std::size_t n = FirstChars(s, width);
            v.emplace_back(s.substr(0, n));
            s.remove_prefix(n);
        } while (!s.empty());
        return v;
    }
};

TEST_P(LogOutputPrintWidths, LongLinesGoOnInTheNextPrintedLines) {
    const PrintWidthCase& c = GetParam();
    core::Setup.displayFormat = c.format;
    // A port opened with its counters (the longest line), frames, and a dump of many octets.
    core::T_Telegramm port = Fixed();
    port.ta = core::kTaText;
    port.stat = core::kStatPortOpened;
    port.la = 3;
    // Seven 32-bit fields, 28 bytes, are copied into the frame data, and lg is set to match.
    const std::int32_t fields[7] = {10, 2, 7, 0, 1, 9600, 1};
    std::memcpy(port.b, fields, sizeof fields);
    port.lg = sizeof fields;
    // The lambda ignores the index and adds this same port record; a second copy ends the run
    // after the frames, totals and dump.
    AddN(1, [&](int) { return port; });
    AddFixed(2);
    AddN(1, [](int) { return Totals(4); });
    AddN(1, [](int) { return Frame(40, core::kTaNoFrame, 2, 5); });
    AddN(1, [&](int) { return port; });
    // Both outputs start without a record output before (the time difference of the first record).
    interpret::TeleAusgabe = interpret::T_TeleAusgabe{};
    ASSERT_FALSE(Run(kOut, 0).failed);
    const std::vector<std::string> text = Lines(kOut);
    ASSERT_GT(text.size(), 3u);
    // At least one text line must be longer than 100 bytes, so the narrower cases have a line to
    // cut.
    ASSERT_GT(std::max_element(text.begin(), text.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); })->size(), 100u);
    FakePrinter printer;
    printer.lines = c.lines;
    printer.width = c.width;
    // Reset again so the printed run starts from the same output state as the text run.
    interpret::TeleAusgabe = interpret::T_TeleAusgabe{};
    ASSERT_FALSE(Run("", 1, &printer).failed);

    std::vector<std::string> body;
    for (std::size_t p = 0; p < printer.pages.size(); ++p) {
        const auto& page = printer.pages[p];
        SCOPED_TRACE(::testing::Message() << "page " << p + 1);
        // Every page but the last must be full, even when that ends it inside a telegram line.
        if (p + 1 < printer.pages.size()) {
            EXPECT_EQ(page.size(), static_cast<std::size_t>(c.lines)) << "a full page";
        }
        EXPECT_LE(page.size(), static_cast<std::size_t>(c.lines));
        std::vector<std::string> head;
        // Each page starts with the page header, the heading and an empty line, cut by Pieces the
        // same way as body lines.
        for (const std::string& h : {PageHead(static_cast<int>(p) + 1, Today()), core::StrRechtsBr(log::ScrHeadText(), 60), std::string()}) {
            for (const std::string& piece : Pieces(h, c.width)) head.push_back(piece);
        }
        ASSERT_GE(page.size(), head.size());
        EXPECT_EQ(std::vector<std::string>(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
        body.insert(body.end(), page.begin() + static_cast<std::ptrdiff_t>(head.size()), page.end());
    }
    // No printed body line may be wider than the page.
    for (const std::string& line : body) EXPECT_EQ(FirstChars(line, c.width), line.size()) << "wider than the page: " << line;
    std::vector<std::string> expected;
    // The text file's lines after its first three, the end line included and each cut into pieces,
    // must equal the printed body joined across pages.
    for (std::size_t k = 3; k < text.size(); ++k) {
        for (const std::string& piece : Pieces(text[k], c.width)) expected.push_back(piece);
    }
    EXPECT_EQ(body, expected);
}

// Width 0 prints every line whole. The other cases cut at 25 to 90 characters, with pages of 9 to
// 50 lines, in display formats 3 to 6.
INSTANTIATE_TEST_SUITE_P(
    Pages, LogOutputPrintWidths,
    ::testing::Values(PrintWidthCase{"WideEnoughForEveryLine", 0, 50, 3},
                      PrintWidthCase{"PortLinesCut", 90, 50, 3},
                      PrintWidthCase{"NarrowAndShortPages", 25, 9, 3},
                      PrintWidthCase{"ShortNames", 60, 12, 4},
                      PrintWidthCase{"Compact", 70, 20, 5},
                      PrintWidthCase{"HexDumps", 64, 15, 6}),
    [](const ::testing::TestParamInfo<PrintWidthCase>& p) { return std::string(p.param.name); });

TEST_F(LogOutputTest, PageHeadingKeepsBlanksBetweenTheNamePrintedTheDateAndThePage) {
    const std::string d = Today();
    const std::string shortName = "/data/Z102Log.lg1";                              // 17 characters
    const std::string name32 = "/data/abcdefghijklmnopq/Z102.lg1";                  // 32 characters
    const std::string longName = "/home/someone/.local/share/Zedra102/Z102Log.lg1";  // 47 characters
    ASSERT_EQ(name32.size(), 32u);
    // Each case sets texts 428 and 429 and expects exactly one blank around the printed text and
    // before the page text, whatever blanks the texts bring. Short names are padded to 32 columns
    // (17 + 15 blanks), and names of 32 or more characters get one blank.
    const struct {
        const char* what;
        std::string name;
        const char* printed;  // texts 428 and 429
        const char* page;
        int number;
        std::string line;
    } cases[] = {
        {"short name", shortName, "Printed ", "Page", 1, shortName + std::string(15, ' ') + "Printed " + d + " Page 1"},
        {"page of two digits", shortName, "Printed ", "Page", 12, shortName + std::string(15, ' ') + "Printed " + d + " Page 12"},
        {"page of three digits", shortName, "Printed ", "Page", 123, shortName + std::string(15, ' ') + "Printed " + d + " Page 123"},
        {"name of 32", name32, "Printed ", "Page", 2, name32 + " Printed " + d + " Page 2"},
        {"long name", longName, "Printed ", "Page", 10, longName + " Printed " + d + " Page 10"},
        {"texts without blanks", longName, "Printed", "Page", 3, longName + " Printed " + d + " Page 3"},
        {"texts with their blanks", longName, " Printed ", "Page ", 42, longName + " Printed " + d + " Page 42"},
        {"German", longName, "Gedruckt ", "Seite", 11, longName + " Gedruckt " + d + " Seite 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(428, c.printed);
        SetText(429, c.page);
        // The date is passed in as it is; PageHeadLine lays down only the name padding and the
        // blanks around the texts.
        EXPECT_EQ(log::PageHeadLine(c.name, d, c.number), c.line);
    }
}

TEST_F(LogOutputTest, NewLogHoldsThePassingRecordsNumberedFromOneWithTheirTimesAndTheSourceBlockCount) {
    // LogNew starts the source afresh with a maximum of 1, which gives 32 blocks.
    core::ParAlg.maxlog = 1;
    log::LogNew(kDefaultLog);
    std::vector<double> times;
    for (int k = 0; k < 2000; ++k) {
        // Seconds and minutes follow k, so the records carry different times.
        services.clock.now.second = k % 60;
        services.clock.now.minute = k / 60 % 60;
        core::T_Telegramm te = Fixed(static_cast<std::uint8_t>(k % 2 == 0 ? 1 : 2));
        log::LogTelAdd(te);
        // Only the times of odd-k records, the Fixed(2) ones, are kept; the filter set below lets
        // exactly these 1000 through.
        if (k % 2 == 1) times.push_back(te.dt);
    }
    core::ParAlg.maxlog = 100;  // a new log of the maximum size in force would have 3126 blocks
    core::ParAlg.fltAnz.ein = 1;
    core::ParAlg.fltAnz.kanal = 2;
    // The new log keeps the source's 32 blocks, not the 3126 of the maximum now in force, and
    // numbers its records from 1.
    const log::OutputResult r = Run(kNewLog, 2);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.records, 1000);
    const auto& b = files.Bytes(kNewLog);
    EXPECT_EQ(I32(b, 8), 2000);
    EXPECT_EQ(I32(b, lay::kStBlanz), 32);
    EXPECT_EQ(I32(b, lay::kStNra), 1);
    EXPECT_EQ(I32(b, lay::kStNre), 1000);
    // Records of 38 bytes: 860 in block 0, the rest in block 1.
    for (std::size_t k = 0; k < times.size(); ++k) {
        // At 38 bytes a record, 860 fit in a block, so passing record k sits in block 0 at k × 38
        // or in block 1 at (k − 860) × 38.
        const std::size_t at = k < 860 ? lay::Rec(0, k * 38) : lay::Rec(1, (k - 860) * 38);
        ASSERT_EQ(I32(b, at + lay::kNr), static_cast<std::int32_t>(k + 1));
        ASSERT_EQ(F64(b, at + lay::kDt), times[k]);
        ASSERT_EQ(b[at + lay::kEk], 2);
    }
}

TEST_F(LogOutputTest, CancelTakesEffectAtTheNextStepAndItsLineIsTheLast) {
    // With 500 records, 100 steps leave the output unfinished. The same printer, with room for
    // 1000 lines a page, is passed in every mode.
    AddFixed(500);
    FakePrinter printer;
    printer.lines = 1000;
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        auto job = log::DrukLog(mode == 2 ? kNewLog : kOut, mode, &printer);
        // Step returns true while work remains; after Cancel, the next Step stops the job and
        // returns false.
        ASSERT_TRUE(job->Step(100));
        job->Cancel();
        EXPECT_FALSE(job->Step());
        const log::OutputResult r = job->Result();
        EXPECT_TRUE(r.finished);
        // A cancelled job counts as finished and cancelled, not failed, and the records written so
        // far lie between 0 and 500.
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.failed);
        EXPECT_GT(r.records, 0);
        EXPECT_LT(r.records, 500);
        if (mode == 0) {
            // Cancel text 1171 takes the place of end text 1170 as the last line.
            EXPECT_EQ(Lines(kOut).back(), Txt(1171));
        }
        if (mode == 1) {
            EXPECT_EQ(printer.pages.back().back(), Txt(1171));
            // Printing is aborted and never ended.
            EXPECT_TRUE(printer.aborted);
            EXPECT_FALSE(printer.ended);
        }
        if (mode == 2) {
            // What was appended stays, closed with the clean marker.
            EXPECT_EQ(I32(files.Bytes(kNewLog), 8), 2000);
            // The new log's nre equals the count of records written before the cancel.
            EXPECT_EQ(I32(files.Bytes(kNewLog), lay::kStNre), r.records);
        }
    }
}

struct FailureCase {
    const char* name;
    int mode;
    // Puts the fault into the in-memory files once, before the runs.
    void (*fault)(MemFiles&);
    int io;  // the reason the message gives
};

class LogOutputFailures : public LogOutputTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LogOutputFailures, AreErrorsWithTheFileNameAndLeaveLogerrAlone) {
    // The records are flushed so the log file holds them before the fault is set.
    AddFixed(3000);
    log::LogFlush();
    const std::string name = GetParam().mode == 2 ? kNewLog : kOut;
    // The fault stays in place for both runs of the loop.
    GetParam().fault(files);
    // Runs once with logerr clear and once with it set; the flag must come out unchanged either
    // way.
    for (const bool logerr : {false, true}) {
        core::AllgVar.logerr = logerr;
        const log::OutputResult r = Run(name, GetParam().mode);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.name, name);
        EXPECT_EQ(core::AllgVar.logerr, logerr) << "the export never touches logerr";
        services.prompt.shown.clear();
        log::LogOutputReport(r);
        ASSERT_EQ(services.prompt.shown.size(), 1u);
        // The single message names the target and gives the errno text of its fault.
        EXPECT_EQ(services.prompt.shown[0].message,
                  "The output file " + name + " cannot be written: " + std::strerror(GetParam().io) + ".");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LogOutputFailures,
    ::testing::Values(FailureCase{"TextFileInUse", 0, [](MemFiles& f) { f.Get(kOut)->lockedByOther = true; }, EWOULDBLOCK},
                      FailureCase{"TextFileReadOnly", 0, [](MemFiles& f) { f.Get(kOut)->readOnly = true; }, EACCES},
                      FailureCase{"TextDiskFull", 0, [](MemFiles& f) { f.diskSpace = 200000; }, ENOSPC},
                      FailureCase{"TextWriteFails", 0, [](MemFiles& f) { f.writesLeft = 0; }, EIO},
                      FailureCase{"TextCloseFails", 0, [](MemFiles& f) { f.closeResult = EBADF; }, EBADF},
                      FailureCase{"TextSyncFails", 0, [](MemFiles& f) { f.syncResult = EROFS; }, EROFS},
                      FailureCase{"NewLogCannotBeCreated", 2, [](MemFiles& f) { f.Get(kNewLog)->readOnly = true; }, EACCES},
                      FailureCase{"NewLogDiskFull", 2, [](MemFiles& f) { f.diskSpace = 40000; }, ENOSPC}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

// A printer whose Begin fails gets no page, and the report names it as not ready or no longer
// installed.
TEST_F(LogOutputTest, PrinterThatCannotStartFails) {
    AddFixed(3);
    FakePrinter printer;
    printer.beginOk = false;
    const log::OutputResult r = Run("printer", 1, &printer);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(printer.pages.empty());
    services.prompt.shown.clear();
    log::LogOutputReport(r);
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_EQ(services.prompt.shown[0].message, "The printer printer cannot print: it is not ready or no longer installed.");
}

TEST_F(LogOutputTest, APrinterThatGivesUpTheJobAtItsEndFails) {
    // The printer system takes every page and then cannot finish the job (a PDF file left
    // incomplete): no silent success.
    class FailingEnd final : public platform::PageSink {
    public:
        bool aborted = false;
        bool Begin(const std::string&) override { return true; }
        int PageLines() const override { return 50; }
        void NewPage() override {}
        void Line(std::string_view) override {}
        // End sets aborted, so Aborted reports true once the job has ended.
        void End() override { aborted = true; }
        void Abort() override { aborted = true; }
        bool Aborted() const override { return aborted; }
    } printer;
    AddFixed(3);
    const log::OutputResult r = Run("printer", 1, &printer);
    // All three records went out, yet the job counts as failed and not as cancelled.
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.records, 3);
}

// Writing the text file or a new log over the open log fails with text 1315, and no byte of the
// log changes.
TEST_F(LogOutputTest, TheOpenLogIsNeverTheTarget) {
    AddFixed(3);
    log::LogFlush();
    const auto before = files.Bytes(kDefaultLog);
    for (const int mode : {0, 2}) {
        const log::OutputResult r = Run(kDefaultLog, mode);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.txt, 1315);
        EXPECT_EQ(files.Bytes(kDefaultLog), before);
    }
}

// After 1000 steps the log is closed and another one comes into force. The output stops there but
// ends normally with end text 1170 and is not a failure.
TEST_F(LogOutputTest, AnotherLogComingIntoForceEndsTheOutput) {
    AddFixed(5000);
    core::Setup.displayFormat = 7;
    auto job = log::DrukLog(kOut, 0);
    ASSERT_TRUE(job->Step(1000));
    log::LogCloseExit();
    log::LogNew("/data/Z102Log02.lg1");  // the daily change at midnight
    log::LogOutputRun(*job);
    const log::OutputResult r = job->Result();
    EXPECT_FALSE(r.failed);
    EXPECT_GT(r.records, 0);
    EXPECT_LT(r.records, 5000);
    EXPECT_EQ(Lines(kOut).back(), Txt(1170));
}

TEST_F(LogOutputTest, OutputsTheRecordsPresentAtItsStartThroughAHandleOfItsOwn) {
    core::ParAlg.maxlog = 1;  // 32 blocks
    log::LogNew(kDefaultLog);
    AddFixed(32 * 860 + 100);  // full and wrapped
    // The count of records in the log when the output starts.
    const std::int64_t total = log::LogRecordCount(log::LogVar.st);
    // The view cursor is placed at record 7 of the oldest block, and the output must leave it
    // there.
    log::LogViewOpenEnd();
    log::LogViewSetCursor(log::RecordPos{log::LogVar.st.blalt, 7});
    const log::RecordPos viewAt = log::LogViewCursor();
    // Opens are counted from here, so the check can show that the output opens only its target and
    // one read handle.
    const int opens = files.opens;

    core::Setup.displayFormat = 7;  // one line a record
    auto job = log::DrukLog(kOut, 0);
    std::vector<int> percents;
    // Three steps of 2000 run before more records arrive, and Percent is read after each.
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(job->Step(2000));
        percents.push_back(job->Percent());
    }
    // Recording goes on and overwrites the oldest blocks, some of them not yet output.
    AddFixed(5 * 860);
    // The callback records each percent and returns false every time.
    log::LogOutputRun(*job, [&](int p) {
        percents.push_back(p);
        return false;
    });
    ASSERT_FALSE(job->Result().failed);
    EXPECT_EQ(job->Percent(), 100);
    // Percent never goes down and ends at 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(files.opens - opens, 2) << "the text file and the export's own read handle";
    EXPECT_EQ(log::LogViewCursor(), viewAt);
    EXPECT_TRUE(core::AllgVar.LogAusg);

    const auto lines = Lines(kOut);
    std::vector<long> numbers;
    // Export lines, one per record, start after the title and its empty line and stop before the
    // end text.
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) numbers.push_back(Number(lines[i]));
    ASSERT_FALSE(numbers.empty());
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // Numbers are shown against nra, so the first record output is 1. None goes above total,
    // because records added after the start are left out.
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_LE(numbers.back(), total) << "nothing recorded after the start";
    EXPECT_EQ(static_cast<std::int64_t>(numbers.size()), job->Result().records);
    // The 5 × 860 = 4300 records added during the output overwrite blocks of the 32-block ring, so
    // only records lost that way may be missing.
    EXPECT_GE(job->Result().records, total - 5 * 860) << "only what recording overwrote is missing";
}

}  // namespace
}  // namespace z102::testing
