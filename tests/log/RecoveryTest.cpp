// Logs left damaged or unfinished (a crash on a wrapped ring at every position of its write
// front, broken record chains, a last block written only in part, contradictory headers), each
// opened, recorded into and closed: every record that was intact before is intact after and shown,
// and the new records follow with the next numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "log/LogReader.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

using namespace lay;

constexpr const char* kUserLog = "/home/user/site.lg1";
constexpr int kNew = 5;  // records recorded into each log

// A log image with the blocks it was built of: block n holds count fixed frames from first on.
struct Image {
    std::vector<std::uint8_t> bytes;
    struct Blk {
        std::size_t n;
        std::int32_t first;
        std::int32_t count;
    };
    std::vector<Blk> blocks;
};

// A ring of blanz blocks: the blocks listed, then the header.
Image Build(std::int32_t blanz, std::int32_t ende, const std::vector<Image::Blk>& blocks,
            const std::function<void(LogImage&)>& header) {
    LogImage img(blanz, ende);
    for (const auto& b : blocks) img.Block(b.n, b.first, b.count);
    if (header) header(img);
    return Image{img.bytes(), blocks};
}

// A wrapped ring of four blocks whose write front is block front (100 records), the other three
// full, numbered from 1 in the oldest block, the one after the front.
std::vector<Image::Blk> Wrapped(std::size_t front) {
    std::vector<Image::Blk> b;
    std::int32_t nr = 1;
    for (std::size_t k = 1; k <= 4; ++k) {
        const std::size_t n = (front + k) % 4;
        const std::int32_t count = n == front ? 100 : 860;
        b.push_back({n, nr, count});
        nr += count;
    }
    return b;
}

// Blocks 0 and 1 full, block 2 being filled with 100 records (1721..1820), in a ring of 8.
std::vector<Image::Blk> Unwrapped() { return {{0, 1, 860}, {1, 861, 860}, {2, 1721, 100}}; }

struct Stored {
    std::size_t at;                    // file offset
    std::vector<std::uint8_t> bytes;   // the record as written
};

// Every record as the image was built, by number.
std::map<std::int32_t, Stored> RecordsOf(const Image& im) {
    std::map<std::int32_t, Stored> out;
    for (const auto& b : im.blocks) {
        for (std::int32_t k = 0; k < b.count; ++k) {
            const std::size_t at = Rec(b.n, static_cast<std::size_t>(k) * 38);
            out[b.first + k] = Stored{at, std::vector<std::uint8_t>(im.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                                    im.bytes.begin() + static_cast<std::ptrdiff_t>(at + 38))};
        }
    }
    return out;
}

// The numbers of the records still there byte for byte, ascending.
std::vector<std::int32_t> Intact(const std::map<std::int32_t, Stored>& recs, const std::vector<std::uint8_t>& file) {
    std::vector<std::int32_t> out;
    for (const auto& [nr, r] : recs) {
        if (r.at + r.bytes.size() > file.size()) continue;
        if (std::equal(r.bytes.begin(), r.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(r.at))) out.push_back(nr);
    }
    return out;
}

enum class Outcome { Continued, Refused, KeptAside };

struct Case {
    const char* name;
    std::function<Image()> build;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool own;           // the program's default log, else a file the user named
    Outcome outcome;
    int messages;       // shown when the open is reported
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RecoveryTest : public LogFixture, public ::testing::WithParamInterface<Case> {
protected:
    // The numbers the store shows in the log, oldest first (read with a reader of its own).
    std::vector<std::int32_t> Shown(const std::string& name) {
        log::LogOpen(name, false);
        std::vector<std::int32_t> out;
        log::LogReader r(log::LogVar);
        log::LogStatus s = r.Open();
        for (log::RecordPos p = r.First(log::LogVar.st, s); p.Valid();) {
            core::T_Telegramm te;
            r.Record(p, te, s);
            out.push_back(te.nr);
            if (!r.Next(p, log::LogVar.st, s)) break;
        }
        r.Close();
        log::LogAssign(log::LogVar, std::string());
        return out;
    }
};

std::vector<std::int32_t> Range(std::int32_t first, int n) {
    std::vector<std::int32_t> v;
    for (int k = 0; k < n; ++k) v.push_back(first + k);
    return v;
}

TEST_P(RecoveryTest, NothingIntactIsLostAndNewRecordsFollow) {
    const Case& c = GetParam();
    Image im = c.build();
    const auto records = RecordsOf(im);
    if (c.damage) c.damage(im.bytes);
    const std::string name = c.own ? kDefaultLog : kUserLog;
    files.Put(name, im.bytes);
    const std::vector<std::int32_t> before = Intact(records, im.bytes);
    ASSERT_FALSE(before.empty());

    log::LogReport(log::LogOpen(name, false));
    EXPECT_EQ(static_cast<int>(services.prompt.shown.size()), c.messages);
    std::vector<std::int32_t> added;
    for (int k = 0; k < kNew; ++k) {
        core::T_Telegramm te = Fixed();
        log::LogTelAdd(te);
        added.push_back(te.nr);
    }
    log::LogReport(log::LogCloseExit());
    EXPECT_EQ(static_cast<int>(services.prompt.shown.size()), c.messages) << "nothing more to tell at close";

    switch (c.outcome) {
        case Outcome::Continued: {
            const auto& after = files.Bytes(name);
            EXPECT_EQ(Intact(records, after), before) << "records intact before are intact after";
            EXPECT_EQ(added, Range(added.front(), kNew));
            EXPECT_GT(added.front(), before.back()) << "new numbers come after every old one";
            // The header claims what is there and no more.
            EXPECT_EQ(I32(after, kStNre), added.back());
            EXPECT_LE(static_cast<std::size_t>(I32(after, 4)), after.size());
            std::vector<std::int32_t> want = before;
            want.insert(want.end(), added.begin(), added.end());
            EXPECT_EQ(Shown(name), want);
            break;
        }
        case Outcome::Refused:
            EXPECT_EQ(files.Bytes(name), im.bytes);
            EXPECT_EQ(added, Range(1, kNew));
            EXPECT_EQ(Shown(kDefaultLog), Range(1, kNew));
            break;
        case Outcome::KeptAside:
            EXPECT_EQ(Intact(records, files.Bytes(name + ".damaged")), before);
            EXPECT_EQ(added, Range(1, kNew));
            EXPECT_EQ(Shown(name), Range(1, kNew));
            break;
    }
}

// A crash on a wrapped ring, with the header of a log never closed or of one closed in its first
// block, at every position of the write front.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    static const char* const neverClosed[] = {"wrappedNeverClosedFrontAt0", "wrappedNeverClosedFrontAt1", "wrappedNeverClosedFrontAt2",
                                              "wrappedNeverClosedFrontAt3"};
    static const char* const closedEarly[] = {"wrappedClosedInItsFirstBlockFrontAt0", "wrappedClosedInItsFirstBlockFrontAt1",
                                              "wrappedClosedInItsFirstBlockFrontAt2", "wrappedClosedInItsFirstBlockFrontAt3"};
    for (std::size_t front = 0; front < 4; ++front) {
        cases.push_back({neverClosed[front], [front] { return Build(4, 2128, Wrapped(front), nullptr); }, nullptr, true,
                         Outcome::Continued, 0});
        cases.push_back({closedEarly[front],
                         [front] { return Build(4, 2000, Wrapped(front), [](LogImage& i) { i.St(0, 0, 1, 500); }); }, nullptr,
                         false, Outcome::Continued, 0});
    }
    const auto closed = [](LogImage& i) { i.St(0, 2, 1, 1820); };
    cases.push_back({"wrappedWithTheOldestBlockHeaderDamaged",
                     [] { return Build(4, 2000, Wrapped(1), [](LogImage& i) { i.St(2, 1, 1, 2680); }); },
                     [](auto& b) { PutI32(b, Blk(2) + kAnz, 7); }, false, Outcome::Continued, 0});
    cases.push_back({"brokenChainInTheCurrentBlock", [closed] { return Build(8, 2000, Unwrapped(), closed); },
                     [](auto& b) { PutU16(b, Rec(2, 49 * 38) + kLga, 39); }, false, Outcome::Continued, 1});
    cases.push_back({"brokenChainInAnotherBlock", [closed] { return Build(8, 2000, Unwrapped(), closed); },
                     [](auto& b) { PutU16(b, Rec(1, 39 * 38) + kLg, 9); }, false, Outcome::Continued, 0});
    cases.push_back({"twoBrokenRecordsInTheCurrentBlock", [closed] { return Build(8, 2000, Unwrapped(), closed); },
                     [](auto& b) {
                         PutU16(b, Rec(2, 10 * 38) + kLga, 0);
                         PutU16(b, Rec(2, 11 * 38) + kLga, 1000);
                     },
                     true, Outcome::Continued, 1});
    // A full disk: the last block written only in part, the header behind it or on it.
    cases.push_back({"halfWrittenLastBlockHeaderBehind",
                     [] { return Build(8, 2000, Unwrapped(), [](LogImage& i) { i.St(0, 1, 1, 1720); }); },
                     [](auto& b) { b.resize(Rec(2, 60 * 38) + 10); }, true, Outcome::Continued, 1});
    cases.push_back({"halfWrittenLastBlockHeaderOnIt", [closed] { return Build(8, 2000, Unwrapped(), closed); },
                     [](auto& b) { b.resize(Rec(2, 60 * 38) + 10); }, false, Outcome::Continued, 1});
    // Nothing of the last block but its header: no record of it was whole; the repair says that
    // the records it claimed are given up.
    cases.push_back({"halfWrittenBlockHeaderOnly", [closed] { return Build(8, 2000, Unwrapped(), closed); },
                     [](auto& b) { b.resize(Blk(2) + 64); }, false, Outcome::Continued, 1});
    // Headers that contradict themselves.
    cases.push_back({"oldestNumberAfterTheNewestInAUserFile", [closed] { return Build(8, 2000, Unwrapped(), closed); },
                     [](auto& b) { PutI32(b, kStNra, 5000); }, false, Outcome::Refused, 1});
    cases.push_back({"oldestNumberAfterTheNewestInTheDefaultLog", [closed] { return Build(8, 2000, Unwrapped(), closed); },
                     [](auto& b) { PutI32(b, kStNra, 5000); }, true, Outcome::KeptAside, 1});
    cases.push_back({"usedBlockCountWrongInTheDefaultLog", [closed] { return Build(8, 2000, Unwrapped(), closed); },
                     [](auto& b) { PutI32(b, kStBlbel, 7); }, true, Outcome::KeptAside, 1});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(DamagedLogs, RecoveryTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// A log cut inside its newest block (by another program, or a write that reached the disk only in
// part) is repaired when it is opened: one message says so, naming the file and how many records
// were given up: those its headers claim beyond the whole records the file still holds. Block 2
// of the log holds records 1721..1820, 38 bytes each.
struct Cut {
    const char* name;
    std::size_t at;          // the file's length after the cut
    bool headerOnTheBlock;   // the log's header was written with block 2 as its newest
    int givenUp;
};
void PrintTo(const Cut& c, std::ostream* os) { *os << c.name; }

class CutLogTest : public LogFixture, public ::testing::WithParamInterface<Cut> {};

TEST_P(CutLogTest, IsToldRepairedWithTheRecordsGivenUp) {
    const Cut& c = GetParam();
    const Image im = Build(8, 2000, Unwrapped(), [&c](LogImage& i) {
        if (c.headerOnTheBlock) i.St(0, 2, 1, 1820);
        else i.St(0, 1, 1, 1720);
    });
    std::vector<std::uint8_t> bytes = im.bytes;
    bytes.resize(c.at);
    files.Put(kUserLog, bytes);
    log::LogReport(log::LogOpen(kUserLog, false));
    std::cout << "[ figures  ] " << c.name << ": " << services.prompt.shown.size() << " message(s)";
    for (const auto& m : services.prompt.shown) std::cout << " \"" << m.message << "\"";
    std::cout << "\n";
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    EXPECT_EQ(services.prompt.shown[0].message, std::string("The log file ") + kUserLog +
                                                    " was damaged at its end and has been repaired: " +
                                                    std::to_string(c.givenUp) + " records were given up.");
    // The repair holds: the next open finds nothing to tell.
    log::LogReport(log::LogCloseExit());
    services.prompt.shown.clear();
    log::LogReport(log::LogOpen(kUserLog, false));
    EXPECT_TRUE(services.prompt.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutLogTest,
    ::testing::Values(Cut{"insideTheBlockHeader", Blk(2) + 10, true, 100}, Cut{"rightAfterTheBlockHeader", Blk(2) + 64, true, 100},
                      Cut{"insideTheFirstRecord", Rec(2, 20), true, 100},
                      Cut{"insideTheFourthRecord", Rec(2, 3 * 38 + 30), true, 97},
                      Cut{"betweenTwoRecords", Rec(2, 6 * 38), true, 94},
                      Cut{"theLogsHeaderBehindTheBlock", Rec(2, 60 * 38) + 10, false, 40}),
    [](const ::testing::TestParamInfo<Cut>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace z102::testing
