// Log file: the input is the image of a log file (in the in-memory file system under the store).
// It is opened for recording, every record of its range is read forward and back with a reader
// of its own, a few records are found by number, and one telegram is recorded into it.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Z2Dat.h"
#include "log/BlockFile.h"
#include "log/LogReader.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "log/ScrRing.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/log/MemFiles.h"

namespace {

using namespace z102;

constexpr const char* kLog = "/fuzz/in.lg1";
// Steps of a walk; a log of the largest input holds far fewer records.
constexpr int kMaxSteps = 20000;

testing::MemFiles& Files() {
    static testing::MemFiles files;
    return files;
}

void SetUpStore() {
    fuzz::Reset();
    core::AllgVar.DataDir = "/fuzz/";
    Files().files.clear();
    log::LogAssign(log::LogVar, std::string());
    log::ScrRingClear();
    log::Hooks() = log::LogHooks{};
}

core::T_Telegramm Record(int k) {
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.stat = k % 7 == 0 ? 5 : 40;
    te.ek = static_cast<std::uint8_t>(1 + k % 4);
    if (k % 3 == 0) {
        te.ta = core::kTaFixed;
        const std::uint8_t f[5] = {0x10, 0x49, 0x01, 0x4A, 0x16};
        std::memcpy(te.b, f, sizeof f);
        te.lg = sizeof f;
    } else {
        te.ta = core::kTaVariable;
        te.lg = static_cast<std::int16_t>(6 + k % 200);
        for (int i = 0; i < te.lg; ++i) te.b[i] = static_cast<std::uint8_t>(k + i);
        te.b[0] = 0x68;
    }
    return te;
}

// Logs of one block, of several blocks and of a ring whose oldest block is not the first, made
// by the store itself.
void WriteSeeds() {
    struct Seed {
        const char* name;
        int records;
        std::int32_t maxlog;
    };
    for (const Seed& s : {Seed{"one-block.lg1", 40, 100}, Seed{"three-blocks.lg1", 1000, 100}}) {
        SetUpStore();
        core::ParAlg.maxlog = s.maxlog;
        log::LogAssign(log::LogVar, kLog);
        log::LogCreate(log::LogVar);
        for (int k = 0; k < s.records; ++k) {
            core::T_Telegramm te = Record(k);
            log::LogTelAdd(te);
        }
        log::LogClose();
        fuzz::WriteSeed(s.name, Files().Bytes(kLog));
    }
    log::LogAssign(log::LogVar, std::string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    log::InstallFiles(&Files());
    if (fuzz::SeedsWanted()) WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetUpStore();
    Files().Put(kLog, std::vector<std::uint8_t>(data, data + size));
    log::LogStatus status = log::LogOpen(kLog, false);

    {
        log::LogReader reader(log::LogVar, 4);
        status |= reader.Open();
        const log::T_LogSt st = log::LogSnapshot();
        core::T_Telegramm te;
        int steps = 0;
        for (log::RecordPos p = reader.First(st, status); p.Valid() && steps < kMaxSteps; ++steps) {
            reader.Record(p, te, status);
            if (!reader.Next(p, st, status)) break;
        }
        steps = 0;
        for (log::RecordPos p = reader.Last(st, status); p.Valid() && steps < kMaxSteps; ++steps) {
            reader.Record(p, te, status);
            if (!reader.Prev(p, st, status)) break;
        }
        const auto nra = static_cast<std::uint32_t>(st.nra);
        const auto nre = static_cast<std::uint32_t>(st.nre);
        for (const std::uint32_t u : {nra, nre, nra + (nre - nra) / 2, nra - 1, nre + 1, 0U, ~0U}) {
            const auto nr = static_cast<std::int32_t>(u);
            (void)reader.FindBlock(nr, st);
            const log::RecordPos p = reader.FindRecord(nr, st, status);
            if (p.Valid()) reader.Record(p, te, status);
        }
        for (std::int32_t n = 0; n < st.blanz && n < 8; ++n) (void)reader.Block(n, status);

        // One telegram recorded into it, and read back.
        core::T_Telegramm rec = Record(1);
        log::LogTelAdd(rec);
        const log::T_LogSt after = log::LogSnapshot();
        const log::RecordPos last = reader.Last(after, status);
        if (last.Valid()) reader.Record(last, te, status);
    }
    status |= log::LogClose();
    log::LogAssign(log::LogVar, std::string());
    return 0;
}
