// The send-list editor's grid at its fullest: 3000 rows pasted from the clipboard into list 1 and
// the window repainted, and the grid scrolled from row 1 to row 3000 (Ctrl+End) and painted. The
// goal is each under 50 ms: the grid formats only the rows it shows. Each benchmark reports its
// time per iteration and the process's peak resident memory.
//
// The program starts as the window tests start it: isolated home, data, config and runtime
// folders, the fake platform services and ports, the tick driven by hand.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchWindow.h"
#include "bench/PeakMemory.h"
#include "core/ProgStart.h"
#include "core/SendListRows.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/fakes/Fakes.h"
#include "ui/editors/SendListEditor.h"
#include "ui/editors/SendListModel.h"
#include "ui/main/MainWindow.h"

namespace {

using namespace z102;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sendlist_bench: %s\n", what);
    std::abort();
}

// The running program with the editor of list 1 open, for the whole run.
class Program {
public:
    Program() {
        core::Z2DatInit();
        if (core::ProgStartInit(std::string(Z102_TEXTS_DIR) + "/") != 0) Fail("the program did not start");
        core::Setup.language = 1;
        if (!core::TxtLaden(1, true)) Fail("the program texts did not load");
        core::ComVar1.bp.cnr = 1;
        core::ComVar2.bp.cnr = 2;
        ui::MainOptions o;
        o.runTimer = false;
        o.makePort = [] { return std::make_unique<fakes::FakeSerialPort>(); };
        o.makeTimer = [] { return std::make_unique<fakes::FakeOneShotTimer>(); };
        o.scanPorts = [] { return std::vector<int>{1, 2}; };
        main_ = std::make_unique<ui::TfmMain>(std::move(o));
        main_->show();
        main_->aPaLiClick(1);
        QCoreApplication::processEvents();
        editor_ = dynamic_cast<ui::TfmSeLi*>(main_->OpenEditor());
        if (editor_ == nullptr) Fail("the send-list editor did not open");
        QCoreApplication::processEvents();
    }
    ~Program() {
        main_.reset();
        core::ProgStartFinal();
        core::ReleaseInstanceSlots();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    ui::TfmSeLi& Editor() { return *editor_; }

private:
    fakes::FakeServices services_;  // before the window, which takes them over, and after it
    std::unique_ptr<ui::TfmMain> main_;
    ui::TfmSeLi* editor_ = nullptr;
};

Program* g_program = nullptr;
Program& P() { return *g_program; }

// 3000 active rows of integrated totals, as the clipboard carries them.
std::string FullListText() {
    core::T_SeLi l{};
    for (int i = 0; i < core::kSeLiRows; ++i)
        l.el[i] = core::T_SeLiEl{static_cast<std::uint32_t>(i % 256), static_cast<std::uint32_t>(1000 + i), 1, 2, 3, 0};
    return core::SeLiCopyRows(l, 1, core::kSeLiRows);
}

// Ctrl+V at row 1 with 3000 rows on the clipboard, then the whole window painted.
void BM_Paste3000RowsAndRepaint(benchmark::State& state) {
    ui::TfmSeLi& e = P().Editor();
    QGuiApplication::clipboard()->setText(QString::fromStdString(FullListText()));
    e.tbObj->setFocus();
    for (auto _ : state) {
        e.SeLiZeileWaehlen(1);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(e.tbObj, &paste);
        e.repaint();
    }
    if (e.Buf().el[core::kSeLiRows - 1].wert != 1000u + core::kSeLiRows - 1) state.SkipWithError("the rows were not pasted");
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_Paste3000RowsAndRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// From row 1 at the top to row 3000 (Ctrl+End), each view painted.
void BM_ScrollRow1ToRow3000(benchmark::State& state) {
    ui::TfmSeLi& e = P().Editor();
    e.tbObj->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        e.SeLiZeileWaehlen(1);
        e.tbObj->verticalScrollBar()->setValue(0);
        e.repaint();
        state.ResumeTiming();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(e.tbObj, &end);
        e.tbObj->viewport()->repaint();
    }
    if (e.tbObj->ActiveRow() != core::kSeLiRows) state.SkipWithError("Ctrl+End did not reach row 3000");
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_ScrollRow1ToRow3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Page by page from row 1 to row 3000, each page painted: the time of one page step.
void BM_PageDownThroughTheList(benchmark::State& state) {
    ui::TfmSeLi& e = P().Editor();
    e.tbObj->setFocus();
    e.SeLiZeileWaehlen(1);
    for (auto _ : state) {
        if (e.tbObj->ActiveRow() >= core::kSeLiRows) {
            state.PauseTiming();
            e.SeLiZeileWaehlen(1);
            state.ResumeTiming();
        }
        QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(e.tbObj, &page);
        e.tbObj->viewport()->repaint();
    }
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_PageDownThroughTheList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunWindowBenchmarks(argc, argv, "z102-sendlistbench", g_program); }
