// Logs and parameter files with random damage over valid images (seeded, so every run is the
// same): opening, walking every block and record, recording into them and loading them must stay
// inside their buffers (the test build runs under AddressSanitizer and UBSan).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/Encoding.h"
#include "core/SendRecords.h"
#include "log/LogReader.h"
#include "log/LogStore.h"
#include "log/ParamFile.h"
#include "log/Recording.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

namespace fs = std::filesystem;
using namespace lay;

// Builds one valid log image through the store, then copies it 200 times, damages each copy with
// seeded random bytes and runs it through Exercise under two file names. Exercise opens the log,
// walks its blocks and records through LogReader, looks up record numbers, appends fresh frames
// and closes it, all twice, so the second round reads what the first one wrote. The parameter-file
// test does the same with a saved parameter file and ParLoad, then checks that the loaded settings
// are in range. Every random choice comes from the fixture's one rng, so each image depends on the
// order of all earlier Pick calls: adding or removing a call changes every later image.
constexpr const char* kUserLog = "/home/user/fuzz.lg1";

class RandomDamageTest : public LogFixture {
protected:
    // gtest builds a new fixture for each test, so each test starts again from this fixed seed.
    std::mt19937 rng{20261214};

    // Returns a uniform value from 0 to n - 1; every caller passes a nonzero n.
    std::uint32_t Pick(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng); }

    // A wrapped ring of 6 blocks of records of every length, written by the store.
    std::vector<std::uint8_t> BaseLog() {
        log::T_LogVar lv;
        log::LogAssign(lv, "/data/base.lg1");
        // Six blocks, matching the six block positions Damage chooses from.
        log::LogCreate(lv, 6);
        for (int k = 0; k < 1200; ++k) {
            // Frame lengths from 0 to 270 inclusive.
            core::T_Telegramm te = Frame(static_cast<std::int16_t>(Pick(271)), static_cast<std::uint8_t>(Pick(5)));
            // Times rise by one thousandth per record, so a valid image has strictly ascending
            // times.
            te.dt = 46000.0 + k / 1000.0;
            log::LogTelAppend(lv, te);
        }
        log::LogCloseState(lv);
        return files.Bytes("/data/base.lg1");
    }

    // Damage where it hurts most: control block, block headers, record heads; or anywhere; or the length.
    void Damage(std::vector<std::uint8_t>& b) {
        // Kind 0 hits the control block, 1 the first 64 bytes of a block, 2 the record heads after
        // them, and 3 and 4 anywhere; only kind 4 may also change the length.
        const std::uint32_t kind = Pick(5);
        // Between 1 and 12 hits per image.
        const int n = 1 + static_cast<int>(Pick(12));
        for (int i = 0; i < n && !b.empty(); ++i) {
            std::size_t off = 0;
            switch (kind) {
                case 0: off = kSt + Pick(128); break;
                case 1: off = Blk(Pick(6)) + Pick(64); break;
                case 2: off = Blk(Pick(6)) + 64 + Pick(400); break;
                default: off = Pick(static_cast<std::uint32_t>(b.size())); break;
            }
            // Regions computed from the layout can lie past the end of a short or truncated image;
            // those hits are skipped.
            if (off >= b.size()) continue;
            // Half the hits write one random byte; the others write a whole 4-byte edge value.
            if (Pick(2) == 0) {
                b[off] = static_cast<std::uint8_t>(Pick(256));
            } else {
                // Values near the edges of what is checked.
                const std::int32_t edges[] = {-1, 0, 1, 2, 5, 6, 31, 32, 33, 302, 303, 32703, 32704, 62501, 62502, 0x7FFFFFFF, -0x7FFFFFFF - 1};
                // Low byte first, stopping at the end of the buffer, so a value near the end is
                // written only in part.
                for (int j = 0; j < 4 && off + static_cast<std::size_t>(j) < b.size(); ++j)
                    b[off + static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(edges[Pick(17)]) >> (8 * j));
            }
        }
        // The new size is anywhere from 0 to size + 39999: the image can become empty or grow with
        // zero bytes, since vector::resize value-initialises.
        if (kind == 4 && Pick(3) == 0) b.resize(Pick(static_cast<std::uint32_t>(b.size()) + 40000));
    }

    // Opens, walks every block on disk and every record, jumps, records and leaves; then once more.
    void Exercise(const std::string& name) {
        // In round 1 the file is reopened as round 0's appends and LogCloseExit left it.
        for (int round = 0; round < 2; ++round) {
            // A damaged image may report a problem; the status is ignored, but the log must still
            // come up with at least one block.
            const log::LogStatus s = log::LogOpen(name, false);
            (void)s;
            log::T_LogVar& lv = log::LogVar;
            ASSERT_GE(+lv.st.blanz, 1);
            log::LogReader r(lv, 3);
            log::LogStatus rs = r.Open();
            for (std::int32_t n = 0; n < lv.st.blanz; ++n) {
                // Blocks marked Unwritten are skipped, except the one numbered st.blakt.
                if (lv.index[static_cast<std::size_t>(n)].state == log::BlockState::Unwritten && n != lv.st.blakt) continue;
                const auto blk = r.Block(n, rs);
                // Whatever the damage, every block the reader returns must hold at most
                // kMaxRecsPerBlock records, with each length between kRecMin and kRecMax and
                // ending at or before kRecFitLimit.
                ASSERT_LE(blk->Count(), log::kMaxRecsPerBlock);
                for (int k = 0; k < blk->Count(); ++k) {
                    ASSERT_GE(blk->Lga(k), log::kRecMin);
                    ASSERT_LE(blk->Lga(k), log::kRecMax);
                    ASSERT_LE(blk->Offset(k) + blk->Lga(k), log::kRecFitLimit);
                }
            }
            const log::T_LogSt st = log::LogSnapshot();
            std::int64_t steps = 0;
            // Damaged links could make Next cycle forever, so the walk stops after blanz ×
            // kMaxRecsPerBlock steps; if it gets that far, steps ends at bound + 1 and the
            // assertion after the loop fails.
            const std::int64_t bound = static_cast<std::int64_t>(st.blanz) * log::kMaxRecsPerBlock;
            for (log::RecordPos p = r.First(st, rs); p.Valid() && steps <= bound; ++steps) {
                core::T_Telegramm te;
                ASSERT_TRUE(r.Record(p, te, rs));
                if (!r.Next(p, st, rs)) break;
            }
            ASSERT_LE(steps, bound);
            // Looks up the first number, the last number and a random number below 100000; a
            // lookup may miss, but any position it returns must be readable.
            for (std::int32_t nr : {st.nra, st.nre, static_cast<std::int32_t>(Pick(100000))}) {
                const log::RecordPos p = r.FindRecord(nr, st, rs);
                core::T_Telegramm te;
                if (p.Valid()) {
                    ASSERT_TRUE(r.Record(p, te, rs));
                }
            }
            r.Close();
            // Appends up to 1499 frames with lengths 0 to 299 into the damaged log.
            AddN(static_cast<int>(Pick(1500)), [this](int) { return Frame(static_cast<std::int16_t>(Pick(300))); });
            // Closes and leaves the log, so the next round or image starts from the file alone.
            log::LogCloseExit();
        }
    }
};

TEST_F(RandomDamageTest, DamagedLogsOpenWalkAndRecordSafely) {
    const std::vector<std::uint8_t> base = BaseLog();
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        auto b = base;
        Damage(b);
        // Drops every file the previous iteration wrote, including the base image's own file.
        files.files.clear();
        files.Put(kUserLog, b);
        Exercise(kUserLog);
        // The same damaged bytes under the default log's name.
        files.Put(kDefaultLog, b);
        Exercise(kDefaultLog);
        // An ASSERT inside Exercise only returns from Exercise, so this check stops the loop at
        // the first fatal failure.
        if (HasFatalFailure()) return;
    }
}

TEST_F(RandomDamageTest, DamagedParameterFilesLoadSafely) {
    // The process id keeps parallel runs from sharing a directory.
    const fs::path dir = fs::temp_directory_path() / ("z102fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    core::AllgVar.DataDir = dir.string() + "/";
    core::TelListenDefault();
    const std::string name = (dir / "p.pa1").string();
    // The base file holds the default telegram lists set just above.
    ASSERT_TRUE(log::ParSave(name));
    const auto saved = core::ReadFileBytes(name);
    ASSERT_TRUE(saved);
    const std::vector<std::uint8_t> base(saved->begin(), saved->end());
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        auto b = base;
        const int n = 1 + static_cast<int>(Pick(40));
        for (int j = 0; j < n; ++j) {
            // Most damage in the header and the record heads, some anywhere.
            const std::uint32_t region = Pick(4);
            // Four regions: 0 to 1999, 2000 to 10999, 9876 to 10475 and anywhere below 512000. The
            // index is not checked, so this relies on the saved file being at least 512000 bytes
            // long.
            const std::size_t off = region == 0 ? Pick(2000) : region == 1 ? 2000 + Pick(9000) : region == 2 ? 9876 + Pick(600) : Pick(512000);
            b[off] = static_cast<std::uint8_t>(Pick(256));
        }
        // One image in eight ends up a few bytes short of or past 512000 bytes.
        if (Pick(8) == 0) b.resize(511990 + Pick(20));
        // trunc ensures a shorter image leaves no old tail in the file.
        std::ofstream(name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        const int r = log::ParLoad(name);
        EXPECT_TRUE(r == 0 || r == 1);
        // Whatever ParLoad accepted or rejected, the loaded tables and port settings must stay in
        // range.
        for (const auto& l : core::SeLiTab.l) {
            ASSERT_GE(+l.sendidx, 1);
            ASSERT_LE(+l.letzte, core::kSeLiRows);
        }
        ASSERT_GE(+core::ComVar1.bp.baud, 1);
        ASSERT_GE(+core::ComVar1.bp.la.anz, 1);
        ASSERT_LE(+core::ComVar1.bp.la.anz, 15);
    }
    // This is skipped if an ASSERT ends the test early, which leaves the directory behind.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace z102::testing
