// Log file: the image of a log file (in the in-memory file system under the store; see
// LogFuzzSupport.h for the input) is opened for recording, every record of its range is read
// forward and back with a reader of its own, a few records are found by number, and one telegram
// is recorded into it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Records.h"
#include "log/LogReader.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/LogFuzzSupport.h"

namespace {

using namespace z102;

// Steps of a walk; a log of the largest input holds far fewer records.
constexpr int kMaxSteps = 20000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    fuzz::InitLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetStore();
    fuzz::Input in(data, size);
    fuzz::PutLogImage(in.U8(), in);
    log::LogStatus status = log::LogOpen(fuzz::kLog, false);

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
        core::T_Telegramm rec = fuzz::LogRecord(1);
        log::LogTelAdd(rec);
        const log::T_LogSt after = log::LogSnapshot();
        const log::RecordPos last = reader.Last(after, status);
        if (last.Valid()) reader.Record(last, te, status);
    }
    status |= log::LogClose();
    log::LogAssign(log::LogVar, std::string());
    return 0;
}
