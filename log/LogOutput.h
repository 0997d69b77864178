#pragma once
// Output of the log through the display filter: to a text file in the display format of the
// screen, to printed pages with page headers and page numbers, or into a new log file that holds
// the passing records numbered from 1.
//
// The output is an incremental job: the caller (the print and export dialog) calls Step() until
// it returns false, shows Percent() and calls Cancel() on the user's request; each Step() does a
// bounded amount of work, so the window never blocks and recording goes on between steps.
//
// Contracts:
// - The job reads through a handle of its own and a snapshot of the control block taken at its
//   start: it outputs the records present then (records added later are left out, records
//   overwritten since are gone), and the log view's cursor stays where it was.
// - Nothing is output for records when none passes the filter: the output holds the page
//   header and the end line only, like that of an empty log.
// - A text file that cannot be created, written or closed, and a new log file that cannot be
//   created or written fail the job with the file's name and the system's reason; a printer that
//   cannot start or that gives up the job fails it too: never a silent success. The job never
//   touches AllgVar.logerr, which belongs to the recording log.
// - A new log file has the block count of the log it copies.
// - When another log comes into force during the output (the daily change at midnight), the
//   output ends there with its end line.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interpret/TelegramOutputTypes.h"
#include "log/LogReader.h"
#include "log/LogStore.h"
#include "platform/PageSink.h"

namespace z102::log {

enum class OutputKind : int { Text = 0, Printer = 1, NewLog = 2 };

struct OutputResult {
    bool finished = false;      // the job has ended
    bool cancelled = false;     // ended by Cancel (the cancel line is the last line)
    bool failed = false;        // the output could not be made; txt and name say why
    bool damaged = false;       // a block of the log could not be read (it was output as empty)
    int txt = 0;                // program text of the failure
    int io = 0;                 // I/O result of a file's failure (an errno value), 0 when none
    std::string name;           // the output file concerned
    std::int64_t records = 0;   // records output
};

class LogOutputJob {
public:
    // Records examined per step by default (a few milliseconds of work).
    static constexpr int kStepBudget = 2000;

    // printer: the page sink of OutputKind::Printer (not owned; unused by the other kinds).
    LogOutputJob(std::string name, OutputKind kind, platform::PageSink* printer);
    // A job destroyed before its end is ended like a cancel, its files closed.
    ~LogOutputJob();
    LogOutputJob(const LogOutputJob&) = delete;
    LogOutputJob& operator=(const LogOutputJob&) = delete;

    // Does at most about budget records' worth of work; true while work remains.
    bool Step(int budget = kStepBudget);
    // The output stops at the next step, with the cancel line as its last line.
    void Cancel() { cancel_ = true; }
    // Share of the records present at the start that has been passed, 0..100.
    int Percent() const;
    const OutputResult& Result() const { return result_; }

private:
    enum class Phase { Start, First, Records, Done };

    void Begin();
    void Walk(int& budget);
    // Returns false when the output is to stop (a failure).
    bool Output(const core::T_Telegramm& te);
    void Finish(bool endLine);
    void Fail(int txt, int io);

    // Writes one line: to the text file (buffered), onto the printed page, or nowhere for a new log
    // file; false once the output has failed.
    bool DrukOut(std::string_view s);
    // Starts a page: a new printed page after the first; the export format's column header, or the
    // log's name, date and page number with the view's header text; then an empty line.
    void DrukPageHead();
    // DrukOut, after a page header when the printed page is full. A line wider than the printed
    // page goes on in the next printed lines, a page header between them where a page ends.
    bool DrukLine(std::string_view s);
    // The bytes from the start of s that the next printed line takes: what fits the page's width,
    // at least one character.
    std::size_t PrintedPiece(std::string_view s) const;
    // Writes the buffered text lines to the text file; false (and the job failed) when that fails.
    bool Flush();

    std::string name_;              // the output file (text file or new log file)
    OutputKind kind_;
    platform::PageSink* printer_;   // the pages of OutputKind::Printer; not owned
    OutputResult result_;
    Phase phase_ = Phase::Start;
    bool cancel_ = false;           // the user asked to cancel

    T_LogSt snap_{};                // the control block when the output began: the records it covers
    std::uint32_t generation_ = 0;  // LogVar.generation at the start
    std::int64_t total_ = 0;        // records in snap_
    LogReader reader_;              // the job's own read handle on the log
    LogStatus met_;                 // what the reads met (damaged blocks)
    std::int32_t block_ = -1;       // the block being walked
    int rec_ = 0;                   // the next record of blk_
    std::shared_ptr<const LogBlock> blk_;   // block_ as read; null before it is read
    bool walkEnded_ = false;        // the last record of snap_ has been passed
    std::int64_t passed_ = 0;       // relative number of the last record examined

    interpret::T_TeleAusgabe ctx_;  // the output state of the job's telegram text
    std::string line_;              // the line being built, reused for every line
    core::TDateTime date_ = 0;      // the date of the current output block (page header, date lines)
    core::SysTime dateDay_{};       // date_ decoded (the day of the current output block)
    int page_ = 0;                  // number of the current page, 0 before the first
    int y_ = 0;                     // printer: lines on the current page

    std::unique_ptr<BlockFile> text_;   // the text file of OutputKind::Text
    std::string buffer_;            // text lines not yet written to it
    std::int64_t written_ = 0;      // bytes written to it so far

    std::unique_ptr<T_LogVar> newLog_;  // the new log file of OutputKind::NewLog
};

// Starts the output of the log (mode 0 text file, 1 printer, 2 new log file) into name.
std::unique_ptr<LogOutputJob> DrukLog(const std::string& name, int mode, platform::PageSink* printer = nullptr);

// Runs a job to its end for a caller that may wait (a batch run, tests): progress gets the
// percentage after each step and returns true to cancel. The window drives Step() instead.
void LogOutputRun(LogOutputJob& job, const std::function<bool(int)>& progress = nullptr);

// The system's reason for an I/O result; that of EIO for 0 (a failure whose cause nobody told).
std::string IoReason(int io);

// The page header's first line: the log file's name padded to 32 characters, "Printed", the date,
// "Page" and the page number right-aligned in 2 digits. Whatever the texts and however long the
// name, a blank stands between the name, "Printed", the date, "Page" and the number.
std::string PageHeadLine(const std::string& logName, const std::string& date, int page);

// Shows what went wrong: a failed output with its file name and the reason, or with the printer;
// a block that could not be read.
void LogOutputReport(const OutputResult& result);

}  // namespace z102::log
