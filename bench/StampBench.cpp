// How late the arrival stamps of received frames are: the real program on two pseudo-terminals,
// channel 1 polling station 1 (a responder thread answers at once) while numbered frames are
// written into channel 2's line at irregular moments, as in the end-to-end test of the stamps.
// From the log file it leaves: stamp minus the end of the write, mean, median, 95th percentile and
// maximum, for the frames on channel 2 and the answers on channel 1. Both are read in whole
// milliseconds (the end of the write cut down to its millisecond, the stamp rounded), so the mean
// shows what the median cannot: a shift by a fraction of a millisecond. Run idle (argument 0) and
// with 1.5 busy loops per processor beside it (argument 1). Also reported: the program's peak
// resident memory.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchLog.h"
#include "bench/PeakMemory.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/StampSupport.h"

namespace {

using namespace z102;
using namespace z102::e2e;
using namespace z102::e2e::stamps;

constexpr int kFrames = 200;

// Processes that only spin, ended by their ids at destruction.
class BusyLoops {
public:
    explicit BusyLoops(int n) {
        for (int i = 0; i < n; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long spins = 0;
                for (;;) {
                    const unsigned long next = spins + 1;
                    spins = next;
                }
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> pids_;
};

struct Figures {
    double mean = 0;  // to a fraction of a millisecond: the whole-millisecond readings average out
    std::int64_t median = 0;
    std::int64_t p95 = 0;
    std::int64_t max = 0;
};
Figures FiguresOf(std::vector<std::int64_t> v) {
    Figures f;
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    for (const std::int64_t x : v) f.mean += static_cast<double>(x);
    f.mean /= static_cast<double>(v.size());
    f.median = v[v.size() / 2];
    f.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
    f.max = v.back();
    return f;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "stamp_bench: %s\n", what.c_str());
    std::abort();
}

// One run of the program in a folder tree of its own; the lateness of each stamp (ms) on channel
// 1 (answers) and channel 2 (numbered frames).
void RunOnce(std::vector<std::int64_t>& late1, std::vector<std::int64_t>& late2) {
    const bench::TempFolder root("z102-stampbench");
    const fs::path dir = root.dir;
    std::vector<std::string> env = MakeProgramTree(dir);
    InstallTextsIn(dir);
    const fs::path english = dir / "prog" / "Z102Text.usa";
    const fs::path log = dir / "data" / "Morvel" / "DemoZedra102" / (TextOf(english, 1199) + TextOf(english, 1200));

    Pty a, b;
    a.Open();
    b.Open();
    if (a.master < 0 || b.master < 0) Fail("no pseudo-terminals");
    env.push_back("Z102_COM1=" + a.path);
    env.push_back("Z102_COM2=" + b.path);
    const fs::path par = stamps::WriteParameterFile(dir / "home" / "Stamps.pa1");

    std::vector<Written> frames(kFrames);
    std::vector<Written> answers;
    {
        Responder responder(a.master);
        Instance p(dir / "prog" / "zedra102", env, dir / "stderr", {par.string(), TextOf(english, 674)});
        if (!p.started()) Fail("the program did not start");
        if (!WaitUntil([&] { return responder.Requests() >= 3 || !p.running(); }) || !p.running()) Fail("the master does not poll");
        if (!WriteNumberedFrames(b, frames)) Fail("a frame could not be written");
        if (!WaitUntil([&] { return NumberedInFile(log, kFrames - 1) || !p.running(); })) Fail("the last frame is not in the log");
        p.term();
        if (p.wait() != 0) Fail("the program did not end in order: " + ReadAll(dir / "stderr"));
        answers = responder.Answers();
    }
    std::size_t next = 0;
    for (const LogRecord& r : DecodeLogRecords(ReadAll(log), LogWalk::kStrict)) {
        if (r.ek == 3 && NumberOf(r) >= 0 && NumberOf(r) < kFrames) {
            late2.push_back(StampMs(r.dt) - frames[static_cast<std::size_t>(NumberOf(r))].done);
        } else if (r.ek == 1 && r.ta != 4 && r.b.size() == 5 && next < answers.size()) {
            late1.push_back(StampMs(r.dt) - answers[next++].done);
        }
    }
}

void BM_StampLateness(benchmark::State& state) {
    const int loops = state.range(0) != 0 ? static_cast<int>(std::thread::hardware_concurrency()) * 3 / 2 : 0;
    std::vector<std::int64_t> late1, late2;
    for (auto _ : state) {
        const BusyLoops busy(loops);
        RunOnce(late1, late2);
    }
    const Figures f1 = FiguresOf(late1);
    const Figures f2 = FiguresOf(late2);
    state.counters["busy_loops"] = loops;
    state.counters["frames"] = static_cast<double>(late2.size());
    state.counters["frame_mean_ms"] = f2.mean;
    state.counters["frame_median_ms"] = static_cast<double>(f2.median);
    state.counters["frame_p95_ms"] = static_cast<double>(f2.p95);
    state.counters["frame_max_ms"] = static_cast<double>(f2.max);
    state.counters["answers"] = static_cast<double>(late1.size());
    state.counters["answer_mean_ms"] = f1.mean;
    state.counters["answer_median_ms"] = static_cast<double>(f1.median);
    state.counters["answer_p95_ms"] = static_cast<double>(f1.p95);
    state.counters["answer_max_ms"] = static_cast<double>(f1.max);
    rusage ru{};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    state.counters["program_peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_StampLateness)->ArgName("busy")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
