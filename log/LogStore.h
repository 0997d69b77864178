#pragma once
// The log file store: the open log (LogVar) with its control block, write buffer and an index of
// the headers of all its blocks; creating, opening, reopening, flushing, closing and clearing it.
//
// Contracts:
// - The store never shows a dialog. Operations return a LogStatus that holds everything they met
//   (damage, refusal, read-only, failed writes); the caller reports it once with LogReport. A
//   failed write also sets AllgVar.logerr, which the timer loop turns into going offline.
// - Everything runs on the UI thread.
// - The header on disk describes only blocks that reached the disk: a block that could not be
//   written is not counted, and the header written at close falls back to the last block written.
// - A file named by the user that is not a log is refused and left untouched; a missing file, and
//   the program's own default and daily logs when unusable, are created anew.
// - The recording handle holds an exclusive lock on the file: a second instance opens such a log
//   read-only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/BlockFile.h"
#include "log/LogFormat.h"
#include "log/LogStatus.h"

namespace z102::log {

// What the index knows of a block from its 64-byte header (or from the recorder's own writes).
enum class BlockState : std::uint8_t {
    Unwritten,  // beyond the end of the file
    Empty,      // a header without records
    Valid,      // a consistent header
    Invalid,    // a header that fails its checks, or a write that failed
};

struct BlockInfo {
    std::int32_t nra = 0;
    std::int32_t nre = 0;
    std::int32_t anz = 0;
    core::TDateTime dta = 0;
    core::TDateTime dte = 0;
    // Counts the writes of this block since the log was opened: a reader's decoded copy is good
    // while its version matches.
    std::uint32_t version = 0;
    BlockState state = BlockState::Unwritten;
};

// Classifies a block header read from a file.
BlockInfo BlockInfoOf(const T_LogBlkKopf& k);

// The state of one open log file: LogVar for the program's log, another one for a new log that
// the log output writes.
struct T_LogVar {
    // The log view's fields: the block it has loaded, the newest block it has taken notice of, the
    // number of records as of its last block selection, and its current record as an offset into
    // the record area of its block (-1 before it was positioned).
    std::int32_t vbl = -1;
    std::int32_t vblneu = 0;
    std::int64_t vanz = 0;
    std::int32_t vpz = -1;

    T_LogSt st{};                       // the control block; st.blanz 0 means no log is open
    std::string name;                   // the file assigned
    std::unique_ptr<BlockFile> file;    // the recording handle
    bool readOnly = false;              // opened for viewing only: nothing is written
    T_LogBlk bl{};                      // write buffer: block st.blakt
    std::int32_t blpz = 0;              // offset of its last record in the record area (0 when empty)
    // st.blanz entries, built at open from the block headers and kept at every block write (and
    // corrected by readers from what a block really holds). The entry of block st.blakt describes
    // that block as last written; its live records are in bl.
    std::vector<BlockInfo> index;
    T_LogSt disk{};                     // the control block that describes what is on disk
    std::uint32_t generation = 0;       // counts the times the state was reset (another file, created anew)
    std::uint64_t blVersion = 0;        // counts the changes of the write buffer's records

    T_LogVar() = default;
    T_LogVar(const T_LogVar&) = delete;
    T_LogVar& operator=(const T_LogVar&) = delete;
};

extern T_LogVar LogVar;

// ---- what the log asks of the main window and the log view, which come later
struct LogHooks {
    std::function<void(int)> updCounter;    // UpdCounter (i): show counter i (2 x channel code, + 1 for errors)
    std::function<void()> viewClose;        // LogViewClose: the view gives up its handle
    std::function<void()> viewOpenEnd;      // LogViewOpenEnd: the view opens again at the newest record
};
// Installed by the main window and the log view; empty members do nothing.
LogHooks& Hooks();

// Posts WM_LOGAUSGABE with code to the main window (0 repaint, 35 end of the log, 1..7 option).
void PostLogUpdate(int code);

// ---- block and header primitives
void LogBlkClear(T_LogBlk& blk, std::int32_t& pz);
// Fills bytes 0..1999 of hdr from the parameters in force (sets their size fields on the way).
void LogHdrBuild(T_LogHdr& hdr);
// Takes the parameters back from bytes 0..1999 of a header or parameter file, each only when its
// size field is right; values the program cannot use are replaced by their defaults. Both
// filters end up off.
void LogHdrApply(const T_LogHdr& hdr);
// The checks a header must pass before anything in it is used: magic, clean marker (2000, or 2128
// for a log created and never closed), control block size 128, 1..62501 blocks, oldest and current
// block inside the ring, a maximum log size of 0..2000, and a file that holds the used blocks (the
// block being filled may be missing or short).
bool LogHdrValid(const T_LogHdr& hdr, std::int64_t fileSize);
// Reads block n of f into blk and checks it (LogBlkWalk); recs gets its record offsets. A block
// past the end of the file is empty; a short or failed read and a broken chain set status.damaged.
void LogBlkRead(BlockFile* f, std::int32_t n, T_LogBlk& blk, std::vector<std::uint16_t>& recs, LogStatus& status);
// Writes lv's write buffer as block n (ofs from blpz) and keeps the index; false (and
// AllgVar.logerr) when it was not written in full.
bool LogBlkWrite(T_LogVar& lv, std::int32_t n);

// Stores a numbered, time-stamped record in lv's write buffer (the caller has counted it in st.nre
// and st.dte): sets te.lga and te.lgv. A full block is written and the ring moves on, overwriting
// the oldest block when the ring is full; a block that cannot be written is dropped, not counted.
void LogRecStore(T_LogVar& lv, core::T_Telegramm& te);

std::int32_t LogBlkNext(std::int32_t n);
std::int32_t LogBlkPrev(std::int32_t n);
std::int32_t LogBlkNext(const T_LogSt& st, std::int32_t n);
std::int32_t LogBlkPrev(const T_LogSt& st, std::int32_t n);
// The control block of the open log (the filter dialog reads the log's range from it).
const T_LogSt* LogCtrlPtr();
// A copy of the control block, for an operation that must not see records added after its start.
T_LogSt LogSnapshot();
// Records in the log: nre - nra + 1 taken modulo 2^32 (0 for a log without records).
std::int64_t LogRecordCount(const T_LogSt& st);

// True for the program's own log names: the default log and the daily logs of the data folder.
bool IsOwnLogName(const std::string& name);

// ---- operations on a whole log
// Closes what lv has open (without writing anything) and assigns the name.
void LogAssign(T_LogVar& lv, const std::string& name);
// Creates lv's file empty: the header only. blanz 0 takes the block count from the maximum log
// size in force; the log output passes the count of the log it copies.
LogStatus LogCreate(T_LogVar& lv, std::int32_t blanz = 0);
// Opens a log for continued recording: a valid log continues after its newest block on disk (the
// control block is brought up to the blocks found, so a log left by a crash goes on with the right
// numbers); with dayflag a log whose oldest record lies more than a day from today starts anew.
// A user's file that is not a log is refused and the default log is opened in its place.
LogStatus LogOpen(const std::string& name, bool dayflag);
// Opens the current log again after it was copied; no age test, logerr and dtLog stay.
LogStatus LogReopen(const std::string& name);
// Starts a new log file (the daily change at midnight).
LogStatus LogNew(const std::string& name);
// Writes the block being filled and the header with the control block, then closes the file.
LogStatus LogCloseState(T_LogVar& lv);
LogStatus LogClose();
// Writes the state like a close when the log changed or was named on the command line; the file
// stays open (and locked) and recording goes on in the same block.
LogStatus LogFlush();
// Leaves the log: with its state when it changed, was named on the command line or is the
// default log; otherwise a plain close that leaves the file as it was opened.
LogStatus LogCloseExit();
// Empties the log (same file, new maximum size) and shows its end.
LogStatus LogClear();

// Shows the messages of a status, each kind once: refusal, read-only, damage, failed write.
void LogReport(const LogStatus& status);

}  // namespace z102::log
