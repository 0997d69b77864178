// Log output walking a damaged log: the log of the input (see LogFuzzSupport.h; its mode octet
// comes first) is opened as at program start and put out to a text file, to printed pages or into
// a new log file, through the display filter, in steps of the input's size, with a record added or
// a cancel between steps.
//
// Input: the mode octet of the image, an output octet (kind mod 3; bit 2 a display filter that
// passes a range of at most four record numbers, from the next octet x 4 on; bits 3..5 the display
// format, 3 + the value mod 5; bits 6..7 the records of a step, 1, 4, 16 or 64), a step octet
// (bits 0..1: a text or printed output without the filter is cancelled once it has output 1 + that
// many records, as a user does who has seen enough: each telegram put out as text costs as much
// as the whole walk; bit 5 the cancel comes with the next step instead, whatever the output; bit 6
// a record added before the output starts; bit 7 a record added after each step), then the image.
// Checked: the job ends, its share done stays within 0..100 and never falls, and its result is
// consistent.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FilterDef.h"
#include "core/Records.h"
#include "log/LogOutput.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "platform/PageSink.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/LogFuzzSupport.h"

namespace {

using namespace z102;

// Pages of 12 lines that print nothing.
class NullPrinter final : public platform::PageSink {
public:
    bool Begin(const std::string&) override {
        aborted_ = false;
        return true;
    }
    int PageLines() const override { return 12; }
    void NewPage() override {}
    void Line(std::string_view) override {}
    void End() override {}
    void Abort() override { aborted_ = true; }
    bool Aborted() const override { return aborted_; }

private:
    bool aborted_ = false;
};

[[noreturn]] void Fail(const char* what, long v) {
    std::fprintf(stderr, "log output: %s (%ld)\n", what, v);
    std::abort();
}

// Steps of one job; a job of the largest log needs far fewer.
constexpr int kMaxSteps = 100000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    fuzz::InitLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetStore();
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.U8();
    const std::uint8_t output = in.U8();
    const std::uint8_t steps = in.U8();
    core::Setup.displayFormat = 3 + ((output >> 3) & 7) % 5;
    const bool filtered = (output & 4) != 0;
    const std::int32_t from = filtered ? 4 * in.U8() : 0;
    fuzz::PutLogImage(mode, in);
    (void)log::LogOpen(fuzz::kLog, false);
    // After the open: a log's header brings its own parameters, with both filters off.
    if (filtered) {
        core::T_FltDef& f = core::ParAlg.fltAnz;
        f.ein = 1;
        core::FltInit(f);
        // Row 1 tests the record's number relative to the log's first.
        core::T_FltZeile& row = f.z[0];
        row.mode = 1;
        row.w1 = from;
        row.art = 2;
        row.w2 = from + (steps & 3);
    }

    int k = 0;
    if ((steps & 0x40) != 0) {
        core::T_Telegramm te = fuzz::LogRecord(++k);
        log::LogTelAdd(te);
    }
    static NullPrinter printer;
    const int kind = output % 3;
    const std::string name = kind == 2 ? "/fuzz/copy.lg1" : "/fuzz/out.txt";
    std::unique_ptr<log::LogOutputJob> job = log::DrukLog(name, kind, &printer);
    static constexpr int kBudgets[] = {1, 4, 16, 64};
    const std::int64_t enough = kind != 2 && !filtered ? 1 + (steps & 3) : -1;
    const int budget = enough > 0 ? std::min<int>(kBudgets[output >> 6], static_cast<int>(enough)) : kBudgets[output >> 6];
    int n = 0;
    int percent = 0;
    while (job->Step(budget)) {
        if (++n > kMaxSteps) Fail("no end of the output", n);
        const int p = job->Percent();
        if (p < percent || p > 100) Fail("share done out of range or falling", p);
        percent = p;
        if ((steps & 0x20) != 0 || (enough > 0 && job->Result().records >= enough)) job->Cancel();
        if ((steps & 0x80) != 0) {
            core::T_Telegramm te = fuzz::LogRecord(++k);
            log::LogTelAdd(te);
        }
    }
    const log::OutputResult& r = job->Result();
    if (!r.finished) Fail("ended without finishing", n);
    if (r.records < 0) Fail("negative record count", static_cast<long>(r.records));
    if (r.failed && r.txt == 0) Fail("failure without its text", r.io);
    job.reset();
    (void)log::LogClose();
    log::LogAssign(log::LogVar, std::string());
    return 0;
}
