// Output of the log through the display filter to a text file, printed pages or a new log file.
#include "log/LogOutput.h"

#include "core/DataDir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/Dialogs.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/TimeText.h"
#include "core/TextHelpers.h"
#include "interpret/Filter.h"
#include "interpret/TelegramOutput.h"
#include "log/OnlineView.h"
#include "log/PassCounts.h"
#include "log/Recording.h"

namespace z102::log {

namespace {

using core::AllgVar;

constexpr int kTxtEnd = 1170;
constexpr int kTxtCancelled = 1171;
constexpr int kTxtExportHead = 1173;
constexpr int kTxtCannotWrite = 2065;     // file, reason
constexpr int kTxtPrinterFailed = 2066;   // printer
constexpr int kTxtIsOpenLog = 1315;
constexpr int kTxtLogUnreadable = 1203;
constexpr int kTxtPrinted = 428;
constexpr int kTxtPage = 429;
constexpr int kFmtExport = 7;
constexpr int kNamePad = 32;
constexpr int kHeadWidth = 60;
constexpr int kPageNumberWidth = 2;
constexpr std::size_t kFlushAt = 64 * 1024;
constexpr const char* kLineEnd = "\r\n";

std::string ShortDate(core::TDateTime t) {
    const core::SysTime d = core::DecodeDateTime(t);
    return core::ShortDateStr(d.year, d.month, d.day);
}

bool SameDay(const core::SysTime& x, const core::SysTime& y) {
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

// Runs an operation on the new log without letting it touch AllgVar.logerr, which belongs to the
// recording log; true when the operation left it clear (nothing failed).
template <typename F>
bool Guarded(F&& f) {
    const bool saved = AllgVar.logerr;
    AllgVar.logerr = false;
    f();
    const bool ok = !AllgVar.logerr;
    AllgVar.logerr = saved;
    return ok;
}

// The lines of a generator's text (it may hold CR LF), as views into it.
template <typename F>
void ForEachLine(std::string_view s, F&& f) {
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = s.find(kLineEnd, pos);
        if (end == std::string_view::npos) {
            f(s.substr(pos));
            return;
        }
        f(s.substr(pos, end - pos));
        pos = end + 2;
        if (pos >= s.size()) return;
    }
}

}  // namespace

LogOutputJob::LogOutputJob(std::string name, OutputKind kind, platform::PageSink* printer)
    : name_(std::move(name)), kind_(kind), printer_(printer), reader_(LogVar) {
    result_.name = name_;
}

LogOutputJob::~LogOutputJob() {
    if (phase_ == Phase::Start) return;  // never started: nothing was opened
    if (!result_.finished) {
        cancel_ = true;
        Step(1);
    }
}

int LogOutputJob::Percent() const {
    if (result_.finished) return 100;
    if (total_ <= 0) return 0;
    return static_cast<int>(std::clamp<std::int64_t>(passed_ * 100 / total_, 0, 100));
}

void LogOutputJob::Fail(int txt, int io) {
    if (result_.failed) return;
    result_.failed = true;
    result_.txt = txt;
    result_.io = io;
}

bool LogOutputJob::Step(int budget) {
    if (result_.finished) return false;
    budget = std::max(budget, 1);
    if (phase_ == Phase::Start) {
        Begin();
        if (result_.finished) return false;
    }
    if (cancel_) {
        if (phase_ == Phase::First) {
            // Cancelled before the first record was found: the header still stands first.
            date_ = core::NowDateTime();
            DrukPageHead();
        }
        DrukLine(core::TxtHolen(kTxtCancelled));
        if (kind_ == OutputKind::Printer && printer_) printer_->Abort();
        result_.cancelled = true;
        Finish(false);
        return false;
    }
    Walk(budget);
    return !result_.finished;
}

void LogOutputJob::Begin() {
    phase_ = Phase::First;
    // The open log is never the target: a text or a new log would destroy it.
    if (kind_ != OutputKind::Printer && core::SameFile(name_, LogVar.name)) {
        Fail(kTxtIsOpenLog, 0);
        result_.finished = true;
        phase_ = Phase::Done;
        return;
    }
    snap_ = LogSnapshot();
    total_ = LogRecordCount(snap_);
    switch (kind_) {
        case OutputKind::Text: {
            const int rc = Files().Open(name_, OpenMode::Create, text_);
            if (rc != 0) {
                text_.reset();
                Fail(kTxtCannotWrite, rc);
            }
            break;
        }
        case OutputKind::Printer:
            if (!printer_ || !printer_->Begin(name_)) Fail(kTxtPrinterFailed, 0);
            break;
        case OutputKind::NewLog: {
            newLog_ = std::make_unique<T_LogVar>();
            LogAssign(*newLog_, name_);
            LogStatus s;
            const bool ok = Guarded([&] { s = LogCreate(*newLog_, snap_.blanz); });
            if (!ok || s.writeFailed || !newLog_->file) Fail(kTxtCannotWrite, s.io);
            break;
        }
    }
    if (result_.failed) {
        Finish(false);
        return;
    }
    met_ |= reader_.Open();
    generation_ = LogVar.generation;
    DisplayPassCounts().Check();
    block_ = snap_.blanz >= 1 ? snap_.blalt : -1;
    walkEnded_ = block_ < 0 || total_ <= 0;
    ctx_ = interpret::T_TeleAusgabe{};
    page_ = 0;
    y_ = 0;
}

void LogOutputJob::Walk(int& budget) {
    PassCounts& counts = DisplayPassCounts();
    while (budget > 0 && !result_.finished) {
        // Another log came into force (the daily change at midnight): the one being output is no
        // longer reachable through the store, so the output ends here.
        if (LogVar.generation != generation_) walkEnded_ = true;
        if (walkEnded_) {
            if (phase_ == Phase::First) {
                // No record passes: the header and the end line only.
                date_ = core::NowDateTime();
                DrukPageHead();
            }
            Finish(true);
            return;
        }
        if (!blk_) {
            // Blocks known to hold no passing record are passed over unread.
            if (block_ != snap_.blakt && counts.Known(block_) == 0) {
                --budget;
                block_ = LogBlkNext(snap_, block_);
                continue;
            }
            blk_ = reader_.Block(block_, met_);
            rec_ = 0;
        }
        if (rec_ >= blk_->Count()) {
            --budget;
            blk_.reset();
            if (block_ == snap_.blakt) walkEnded_ = true;
            else block_ = LogBlkNext(snap_, block_);
            continue;
        }
        --budget;
        core::T_Telegramm te;
        blk_->Record(rec_++, te);
        // Only the records present at the start: numbers 1..total relative to the snapshot.
        const std::int64_t rel = static_cast<std::int64_t>(static_cast<std::uint32_t>(te.nr) - static_cast<std::uint32_t>(snap_.nra)) + 1;
        if (rel < 1 || rel > total_) continue;
        passed_ = std::max(passed_, rel);
        if (!interpret::FltPass(core::ParAlg.fltAnz, te)) continue;
        if (!Output(te)) {
            Finish(false);
            return;
        }
    }
}

bool LogOutputJob::Output(const core::T_Telegramm& te) {
    interpret::TeleAusgabeStart(ctx_, te, snap_.nra);
    // The day of the record is decoded once; that of the current date is kept decoded.
    const core::SysTime day = core::DecodeDateTimeKept(te.dt);
    if (phase_ == Phase::First) {
        phase_ = Phase::Records;
        date_ = te.dt;
        dateDay_ = day;
        DrukPageHead();
        if (result_.failed) return false;
    } else if (!SameDay(day, dateDay_)) {
        date_ = te.dt;
        dateDay_ = day;
        if (!DrukLine(ShortDate(te.dt))) return false;
    }
    if (kind_ == OutputKind::Printer && printer_ && printer_->Aborted()) {
        // The printer system gave up the job: what follows would be lost.
        Fail(kTxtPrinterFailed, 0);
        return false;
    }
    if (kind_ == OutputKind::NewLog) {
        core::T_Telegramm copy = te;
        if (!Guarded([&] { LogTelAppend(*newLog_, copy); })) {
            Fail(kTxtCannotWrite, core::IoRes);
            return false;
        }
    } else {
        int lines = 0;
        bool ok = true;
        for (;;) {
            // One buffer for every line of the output: building a line allocates nothing.
            interpret::TeleAusgabeZeile(ctx_, line_);
            if (line_.empty()) break;
            ForEachLine(line_, [&](std::string_view line) {
                if (ok) ok = DrukLine(line);
            });
            if (!ok) return false;
            ++lines;
        }
        if (lines > 0 && (kind_ == OutputKind::Printer || core::SetupDisplayFormat() != kFmtExport) && !DrukLine("")) return false;
    }
    ++result_.records;
    return true;
}

void LogOutputJob::Finish(bool endLine) {
    if (result_.finished) return;
    if (endLine && !result_.failed) DrukLine(core::TxtHolen(kTxtEnd));
    switch (kind_) {
        case OutputKind::Text:
            if (text_) {
                int rc = Flush() ? 0 : result_.io;
                if (rc == 0) rc = text_->Sync();
                const int rcClose = text_->Close();
                if (rc == 0) rc = rcClose;
                text_.reset();
                if (rc != 0) Fail(kTxtCannotWrite, rc);
            }
            break;
        case OutputKind::Printer:
            if (printer_ && printer_->Aborted()) {
                if (!result_.cancelled) Fail(kTxtPrinterFailed, 0);
            } else if (printer_ && !result_.failed) {
                printer_->End();
                // A job the printer system could not finish is no printout.
                if (printer_->Aborted()) Fail(kTxtPrinterFailed, 0);
            }
            break;
        case OutputKind::NewLog:
            if (newLog_) {
                // Closed with its state and clean marker, after a cancel or a failure too.
                LogStatus s;
                const bool ok = Guarded([&] { s = LogCloseState(*newLog_); });
                if (!ok || s.writeFailed) Fail(kTxtCannotWrite, s.io);
                newLog_.reset();
            }
            break;
    }
    reader_.Close();
    blk_.reset();
    result_.damaged = met_.damaged;
    result_.finished = true;
    phase_ = Phase::Done;
}

bool LogOutputJob::Flush() {
    if (!text_ || buffer_.empty()) return !result_.failed;
    std::size_t done = 0;
    int rc = text_->WriteAt(written_, buffer_.data(), buffer_.size(), done);
    if (rc == 0 && done != buffer_.size()) rc = ENOSPC;
    written_ += static_cast<std::int64_t>(done);
    buffer_.clear();
    if (rc != 0) {
        Fail(kTxtCannotWrite, rc);
        return false;
    }
    return true;
}

bool LogOutputJob::DrukOut(std::string_view s) {
    if (result_.failed) return false;
    switch (kind_) {
        case OutputKind::NewLog:
            return true;
        case OutputKind::Printer:
            // Each piece of a line wider than the page is a printed line of its own.
            for (std::string_view rest = s;;) {
                const std::size_t n = PrintedPiece(rest);
                if (printer_ && !printer_->Aborted()) printer_->Line(rest.substr(0, n));
                ++y_;
                rest.remove_prefix(n);
                if (rest.empty()) return true;
            }
        case OutputKind::Text:
            buffer_ += s;
            buffer_ += kLineEnd;
            return buffer_.size() < kFlushAt || Flush();
    }
    return false;
}

void LogOutputJob::DrukPageHead() {
    if (kind_ == OutputKind::NewLog) return;
    ++page_;
    if (kind_ == OutputKind::Printer) {
        if (page_ != 1 && printer_ && !printer_->Aborted()) printer_->NewPage();
        y_ = 0;
    }
    if (core::SetupDisplayFormat() == kFmtExport) {
        DrukOut(core::TxtHolen(kTxtExportHead));
        DrukOut("");
        return;
    }
    DrukOut(PageHeadLine(AllgVar.dtLog, ShortDate(date_), page_));
    DrukOut(core::StrRechtsBr(ScrHeadText(), kHeadWidth));
    DrukOut("");
}

bool LogOutputJob::DrukLine(std::string_view s) {
    if (kind_ != OutputKind::Printer || !printer_) return DrukOut(s);
    // Piece by piece, so that a page may end inside a long line and its rest follows the header.
    for (std::string_view rest = s;;) {
        const std::size_t n = PrintedPiece(rest);
        if (y_ >= std::max(1, printer_->PageLines())) DrukPageHead();
        if (!DrukOut(rest.substr(0, n))) return false;
        rest.remove_prefix(n);
        if (rest.empty()) return true;
    }
}

std::size_t LogOutputJob::PrintedPiece(std::string_view s) const {
    if (!printer_ || s.empty()) return s.size();
    std::size_t n = std::min(printer_->LineFits(s), s.size());
    // A sink that takes nothing still takes the first character (with its UTF-8 continuation octets).
    if (n == 0) {
        n = 1;
        while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    }
    return n;
}

std::unique_ptr<LogOutputJob> DrukLog(const std::string& name, int mode, platform::PageSink* printer) {
    const OutputKind kind = mode == 1 ? OutputKind::Printer : mode == 2 ? OutputKind::NewLog : OutputKind::Text;
    return std::make_unique<LogOutputJob>(name, kind, printer);
}

void LogOutputRun(LogOutputJob& job, const std::function<bool(int)>& progress) {
    while (job.Step()) {
        if (progress && progress(job.Percent())) job.Cancel();
    }
}

std::string IoReason(int io) { return std::strerror(io != 0 ? io : EIO); }

std::string PageHeadLine(const std::string& logName, const std::string& date, int page) {
    // Two parts meet with a blank unless one of them brings it.
    const auto join = [](const std::string& a, const std::string& b) {
        const bool blank = (!a.empty() && a.back() == ' ') || (!b.empty() && b.front() == ' ');
        return a + (blank || a.empty() || b.empty() ? "" : " ") + b;
    };
    std::string s = join(core::StrLinksBr(logName, kNamePad), core::TxtHolen(kTxtPrinted));
    s = join(s, date) + " " + core::TxtHolen(kTxtPage);
    return join(s, core::StrRechtsBr(std::to_string(page), kPageNumberWidth));
}

void LogOutputReport(const OutputResult& r) {
    if (r.failed) {
        const std::string name = core::EscapeControls(r.name);
        std::string text;
        if (r.txt == kTxtIsOpenLog) text = core::TxtHolen(r.txt);
        else if (r.txt == kTxtPrinterFailed) text = core::TxtFormat(r.txt, {name});
        else text = core::TxtFormat(r.txt, {name, IoReason(r.io)});
        core::Meldung(text, platform::DialogType::Error);
    }
    if (r.damaged) core::MeldungTxt(kTxtLogUnreadable, platform::DialogType::Error);
}

}  // namespace z102::log
