#pragma once
// The log file store: the open log (LogVar) with its control block, write buffer and an index of
// the headers of its blocks; creating, opening, reopening, flushing, closing and clearing it.
//
// Contracts:
// - The store never shows a dialog. Operations return a LogStatus that holds everything they met
//   (damage, refusal, read-only, failed writes); the caller reports it once with LogReport. A
//   failed write also sets AllgVar.logerr, which the timer loop turns into going offline; one
//   failure is told to the user once, however many operations meet it, until a write succeeds.
// - Everything runs on the UI thread, except the data syncs of the background syncer, which
//   touches nothing but a handle of its own on the file and an atomic result.
// - The header on disk describes only blocks that reached the disk: a block that could not be
//   written is not counted, and the header written at close falls back to the last block written.
//   No header claims a record that is not whole on disk. A failed write of the program's log
//   gives up no record: the block stays in memory with every record taken after it, the whole
//   records that fitted are on disk with a header that claims just them, the program is asked to
//   go offline at once (LogHooks::writeStalled), and the write is tried again by the tick, at
//   flush and at close; numbers on disk never have a hole.
// - Opening a log closed in order reads its header, the block to continue in and the headers of
//   the oldest block and of the block after the newest: when they agree with the control block,
//   it is trusted, and the other block headers are read when first needed (LogBlockInfo) or in
//   steps from the window's tick (LogIndexStep), so that a log of any size opens at once. Any
//   other log (never closed, left by a crash, damaged where those reads look) is recovered: the
//   newest and the oldest block with records are found from all block headers, whatever the log
//   header says. When the index is complete and shows what recovery would have found differently
//   (a crash that lost blocks out of order), a log that took no record since it was opened is
//   recovered then. Records that cannot be followed are left out of what is shown and never
//   written over, except when the ring moves on over its oldest block.
// - A file named by the user that is not a log is refused and left untouched; a missing file is
//   created; the program's own default and daily logs, when damaged, are kept aside under a
//   free name and created anew.
// - The recording handle holds an exclusive lock on the file: a second instance opens such a log
//   read-only.
// - Durable recording: the block being filled is also written in place at most about a second
//   after its first unwritten change (LogDurableTick, called from the window's tick), and written
//   data is synced by the background syncer at most every kDurableSyncMs.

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
    Unknown,    // not read yet (LogBlockInfo reads it)
};
// At open, a block whose header fails its checks or that the file holds only in part is read:
// its entry then describes the intact records found in it (Valid or Empty).

struct BlockInfo {
    std::int32_t nra = 0;           // number of the block's first record
    std::int32_t nre = 0;           // number of its last record
    std::int32_t anz = 0;           // records in the block
    core::TDateTime dta = 0;        // time of the first record
    core::TDateTime dte = 0;        // time of the last record
    // Counts the writes of this block since the log was opened: a reader's decoded copy is good
    // while its version matches.
    std::uint32_t version = 0;
    BlockState state = BlockState::Unwritten;   // what is known of it (the fields above count when Valid)
};

// Classifies a block header read from a file.
BlockInfo BlockInfoOf(const T_LogBlkHdr& k);
// The entry of a block from the intact records found in it (offsets into its record area): Valid
// with their first and last numbers and times and their count, or Empty. Sets blk's header from
// them on the way (LogBlkSetHeader).
BlockInfo BlockInfoOfRecords(T_LogBlk& blk, const std::vector<std::uint16_t>& recs);

// Durable recording: the delay from the first unwritten change of the block being filled to its
// write in place, and the shortest time between two data syncs.
inline constexpr std::uint64_t kDurableNever = ~std::uint64_t{0};
inline constexpr std::uint64_t kDurableDelayMs = 1000;
inline constexpr std::uint64_t kDurableSyncMs = 5000;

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
    int readOnlyWhy = 0;                // why: the open's result (EWOULDBLOCK, EACCES, EROFS ...)
    T_LogBlk bl{};                      // write buffer: block st.blakt
    std::int32_t blpz = 0;              // offset of its last record in the record area (0 when empty)
    // st.blanz entries, from the block headers and kept at every block write (and corrected by
    // readers from what a block really holds). The entry of block st.blakt describes that block as
    // last written; its live records are in bl. Entries not read yet are Unknown: blocks below
    // indexNext have been looked at by the completion (LogIndexStep), every block from st.blanz on.
    // indexSize is the length of the file when it was opened, which an Unknown block's header is
    // judged by (nothing but the recorder has written to it since, and what it writes is known).
    std::vector<BlockInfo> index;
    std::int32_t indexNext = 0;
    std::int64_t indexSize = 0;
    // Once the headers are seen to come from the disk rather than from the page cache
    // (indexFromDisk), the completion asks the system to read them ahead, up to indexAhead.
    std::int32_t indexAhead = 0;
    bool indexFromDisk = false;
    // Opened from its header alone: the complete index is checked against it once.
    bool fromHeader = false;
    T_LogSt disk{};                     // the control block that describes what is on disk
    std::uint32_t generation = 0;       // counts the times the state was reset (another file, created anew)
    std::uint64_t blVersion = 0;        // counts the changes of the write buffer's records
    // Block st.blakt is damaged on disk: it is shown as it is there (the write buffer is empty and
    // unused), never appended to nor written; the next record opens the block after it.
    bool frozen = false;
    // Created here, or records were stored since the log was opened: its block is written at close.
    bool changed = false;
    // The header of the damaged block stopped in claims numbers up to nrNext - 1 that are not
    // shown: the next record is numbered nrNext at least, so numbers on disk never go back.
    bool renumber = false;
    std::int32_t nrNext = 0;
    // A write of the block being filled failed (the program's log only): nothing taken is given
    // up. The block stays in memory and is written again by the durable tick, at flush and at
    // close; the disk meanwhile holds the whole records of it that fitted. Records that come
    // while the block is full wait in held, oldest first, and go on after it once it is written.
    bool stalled = false;
    std::vector<core::T_Telegramm> held;

    // A log whose file another process took away could not be written out again, and that was told.
    bool rescueFailTold = false;
    // The program's log could not be made (a FIFO, a device or a folder in its place, its folder
    // missing or no folder): it has no file, and what it takes is in memory only. Every write
    // tries to make the file at its name as it is then (an empty file found there is taken).
    bool unmade = false;
    // The reason of its newest failed write (an errno value), 0 after a write that succeeded.
    int failIo = 0;
    // A log of an earlier day that waits beside the program's log until what it holds can be
    // written (LogLeaveDay): tried again every second, quietly; the close decides.
    bool waiting = false;

    // Durable recording (the program's log): the tick time from which LogDurableTick has work
    // (0: a change it has not seen yet), and what that work is.
    std::uint64_t durableDue = kDurableNever;
    bool blDirty = false;               // the write buffer holds records that are not on disk
    bool blNoted = false;               // ... and the tick has set blWriteAt
    std::uint64_t blWriteAt = 0;        // tick time at which the buffer is written in place
    bool unsynced = false;              // data was written since the last sync was started
    bool syncing = false;               // a sync runs on the background syncer
    std::uint64_t syncNotBefore = 0;    // the next sync starts no earlier

    T_LogVar() = default;
    T_LogVar(const T_LogVar&) = delete;
    T_LogVar& operator=(const T_LogVar&) = delete;
    // A log set aside to wait takes the whole state over, its file with it.
    T_LogVar(T_LogVar&&) = default;
    T_LogVar& operator=(T_LogVar&&) = default;
};

extern T_LogVar LogVar;

// The index entry of block n of lv; when not known yet, its header is read now (and, when the
// header fails its checks or the file held the block only in part at open, the block itself, for
// the intact records it holds). A block outside the ring reads as Unwritten.
const BlockInfo& LogBlockInfo(T_LogVar& lv, std::int32_t n);
// Whether every entry of lv's index is known.
bool LogIndexComplete(const T_LogVar& lv);
// Reads the headers of up to maxBlocks blocks not known yet, in file order, asking the system to
// read ahead the ones that come next; returns how many blocks are left to look at. When the index
// becomes complete, a log opened from its header is checked against it (see the contracts above).
std::int64_t LogIndexStep(T_LogVar& lv, std::int64_t maxBlocks);


// ---- what the log asks of the main window and the log view, which come later
struct LogHooks {
    std::function<void(int)> updCounter;    // UpdCounter (i): show counter i (2 x channel code, + 1 for errors)
    std::function<void()> viewClose;        // LogViewClose: the view gives up its handle
    std::function<void()> viewOpenEnd;      // LogViewOpenEnd: the view opens again at the newest record
    // A write of the program's log failed and its block waits in memory: the program is to go
    // offline at once, before more records come than memory is meant to hold. Called in the
    // middle of recording: the main window acts on it later, not from inside the call.
    std::function<void()> writeStalled;
    // Something met outside any operation the window called (the log's file taken away, noticed by
    // the durable tick): the window reports it with LogReport after the current event.
    std::function<void(const LogStatus&)> report;
};
// Installed by the main window and the log view; empty members do nothing.
LogHooks& Hooks();

// Key codes of LogViewPaint (the main window maps scroll bar events and Shift/Ctrl onto them);
// kKeyRepaint and kKeyEnd are also the redraw requests PostLogUpdate posts.
enum : int {
    kKeyRepaint = 0,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLineUp = 38,
    kKeyLineDown = 40,
    kKeyPageUpCtrl = 0x221,
    kKeyPageDownCtrl = 0x222,
    kKeyPageUpShiftCtrl = 0x421,
    kKeyPageDownShiftCtrl = 0x422,
    kKeyPageUpShift = 0x621,
    kKeyPageDownShift = 0x622,
};

// Posts WM_LOGAUSGABE with code to the main window (kKeyRepaint, kKeyEnd: the end of the log, or a
// display option 1..7).
void PostLogUpdate(int code);

// ---- block and header primitives
// Fills the block with zeros; pz (the offset of its last record in the record area) goes to 0.
void LogBlkClear(T_LogBlk& blk, std::int32_t& pz);
// Fills bytes 0..1999 of hdr from the parameters in force (sets their size fields on the way).
void LogHdrBuild(T_LogHdr& hdr);
// Takes the parameters back from bytes 0..1999 of a header or parameter file, each only when its
// size field is right; values the program cannot use are replaced by their defaults. Both
// filters end up off.
void LogHdrApply(const T_LogHdr& hdr);
// The checks a header must pass before anything in it is used: magic, clean marker (2000, or 2128
// for a log created and never closed), control block size 128, 1..62501 blocks, oldest and current
// block inside the ring, a maximum log size of 0..2000, a file that holds the used blocks (the
// block being filled may be missing or short), and no contradiction: the oldest number not after
// the newest (modulo 2^32); a closed log's used-block count and file length agreeing with its
// blocks; a log never closed still in the state of its creation. Returns 0, or the program text
// that says why the file is refused.
int LogHdrCheck(const T_LogHdr& hdr, std::int64_t fileSize);
bool LogHdrValid(const T_LogHdr& hdr, std::int64_t fileSize);
// Reads block n of f into blk and finds its intact records (LogBlkWalk); recs gets their offsets.
// A block past the end of the file is empty; a short or failed read and a block that is not whole
// set status.damaged. Returns whether the block is whole (and so may be continued).
bool LogBlkRead(BlockFile* f, std::int32_t n, T_LogBlk& blk, std::vector<std::uint16_t>& recs, LogStatus& status);
// Writes lv's write buffer as block n (ofs from blpz) and keeps the index; false (and
// AllgVar.logerr) when it was not written in full.
bool LogBlkWrite(T_LogVar& lv, std::int32_t n);

// Stores a numbered, time-stamped record in lv's write buffer (the caller has counted it in st.nre
// and st.dte): sets te.lga and te.lgv. A full block is written and the ring moves on, overwriting
// the oldest block when the ring is full. When the program's log cannot write a block, the block
// and every record after it stay in memory (T_LogVar::stalled); another log's block that cannot be
// written is dropped, not counted.
void LogRecStore(T_LogVar& lv, core::T_Telegramm& te);

// The block after and before block n in the ring of the open log (or of the control block st).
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
// control block is found from the blocks, so a log left by a crash goes on with the right
// numbers); a damaged block to continue in is left as it is and recording goes on in the next one;
// with dayflag a log whose oldest record lies more than a day from today starts anew. A user's file
// that is not a log (or whose header contradicts itself) is refused, left untouched, and the
// default log is opened in its place; the program's own log in that state is kept aside as
// "<name>.damaged" (or ".damaged2" ...) and created anew.
LogStatus LogOpen(const std::string& name, bool dayflag);
// Opens the current log again after it was copied; no age test, logerr and dtLog stay.
LogStatus LogReopen(const std::string& name);
// Starts a new log file (the daily change at midnight).
LogStatus LogNew(const std::string& name);
// Goes on in the log of the new day at midnight: a log that holds records of the last day (the
// clock was set back and passed midnight again) is continued after its newest record, with the
// parameters in force; a log of an earlier month, an empty one and a missing one are started anew
// (a damaged one is kept aside first, as at opening).
LogStatus LogNewDay(const std::string& name);
// Writes the block being filled and the header with the control block, then closes the file. A
// log that took no record since it was opened is not written, except the header of the default
// log; a damaged block stopped in is never written.
LogStatus LogCloseState(T_LogVar& lv);
// LogCloseState of the program's log.
LogStatus LogClose();
// Writes the state like a close when the log changed or was named on the command line; the file
// stays open (and locked) and recording goes on in the same block.
LogStatus LogFlush();
// Leaves the log: with its state when it changed, was named on the command line or is the
// default log; otherwise a plain close that leaves the file as it was opened.
LogStatus LogCloseExit();
// Empties the log (same file, new maximum size) and shows its end.
LogStatus LogClear();

// Shows the messages of a status, each kind once: refusal, a damaged log kept aside, read-only,
// damage, failed write. A failed write already told (by an earlier report or by the tick through
// LogWriteFailureTake) is not told again; one told while the program is offline leaves nothing to
// take offline, so AllgVar.logerr is cleared.
void LogReport(const LogStatus& status);

// ---- durable recording and the failed-write path of the window's tick
// Writes the block being filled in place when its first unwritten change is kDurableDelayMs old
// (one write, however many records came), starts a data sync on the background syncer at most
// every kDurableSyncMs when something was written, turns a failed sync into a failed write, and
// completes the program's log's index by a few milliseconds of header reads at each call.
// nowMs: a millisecond clock that only goes forward. When nothing is due this is one compare.
void LogDurableStep(std::uint64_t nowMs);
// The tick time of the next try of the logs that wait beside the program's log (LogLeaveDay).
extern std::uint64_t LogWaitingDue;
inline void LogDurableTick(std::uint64_t nowMs) {
    if (nowMs >= LogVar.durableDue || nowMs >= LogWaitingDue) LogDurableStep(nowMs);
}
// Waits until the background syncer is idle (before the file is closed; tests).
void LogSyncDrain();
// Rewrites the header of the program's log with the parameters now in force and the control block
// of what is on disk (no block is written), so a change of the channel or general parameters
// survives a crash. The data sync follows through the syncer.
LogStatus LogHdrUpdate();
// For the tick that takes the program offline after a failed write: the failure's file and reason
// ("Log file ...: ..."), empty when none is known; the failure counts as told from now on.
std::string LogWriteFailureTake();
// Notes that lv could not take a record (opened read-only, or no log open): a failed write.
void LogWriteRefused(T_LogVar& lv);

// ---- what a failed write keeps in memory, a copy of the log, and a log taken away
// The functions that take a log work on the program's log (LogVar) or on a log that waits beside
// it (LogWaitingLogs).
// Records that a failed write (or a log that could not be made) keeps in memory only (0 when none).
std::int64_t LogRecordsInMemoryOnly(const T_LogVar& lv = LogVar);
// Tries now to write what a failed write keeps in memory (the state of a close; the file stays
// open); a log that could not be made is made now when its name allows it.
LogStatus LogWriteKept(T_LogVar& lv = LogVar);
// The question before the log is left (the program closes, or a command leaves it: command) while
// n records are kept in memory only: try again (Yes), save the log with them elsewhere (No), or
// close without them (Cancel) / cancel the command (Cancel, command). The reason is the newest.
std::string LogKeptQuestion(const T_LogVar& lv, std::int64_t n, bool command = false);
// The question before the log is left while its file is taken away and what it held could not be
// written out again (s, from LogCheckPath): try again (Yes), save the log under another name (No),
// or close without it (Cancel) / cancel the command (Cancel, command).
std::string LogRescueQuestion(const LogStatus& s, bool command = false);
// Saves a copy of a log as target (replacing a file of that name, through a temporary file beside
// it): the file as it is, with every record kept in memory after a failed write in its place, so
// the copy holds every record taken. The log itself stays open and goes on as it was. Returns 0,
// or the system's reason why the copy could not be written (nothing is left at target then).
int LogSaveCopy(const std::string& target, T_LogVar& lv = LogVar);
// Whether the program's log's name still names the file it writes; when another process took it
// away (deleted it, put another file in its place or removed its folder), what the file held (it
// is still open, so still readable) is written out again: at its name when that is free (its folder
// made again when it was removed), else beside it as "<name>-2.<ext>", "-3" ...; recording goes on
// in that file, which becomes the log (AllgVar.dtLog). The status tells what happened; a failed
// rescue is told once (final: at the close, where what it held is lost). Called by the durable
// tick before it writes the block being filled (about a second after a record; what it finds goes
// to LogHooks::report) and before the log's state is written (flush, close, writing kept records).
// final: the log is about to be closed, so recording does not go on in the file written.
LogStatus LogCheckPath(bool final = false);
LogStatus LogCheckPath(T_LogVar& lv, bool final);

// ---- a log that waits beside the program's log
// Whether everything the log took is in the file its name names: none of it kept in memory only
// after a failed write, and its file not taken away (or written out again since).
bool LogAllWritten(T_LogVar& lv = LogVar);
// Leaves the program's log at midnight for the new day's (the caller then opens that one): as
// LogCloseExit, except that a log that cannot be written now (its file taken away and not written
// out again, or records kept in memory only) is not given up: it waits beside the new day's log,
// its file held open, and is tried again every second (LogDurableTick) until everything it holds
// is written, which closes it, or until the program closes (LogCloseWaiting). Asks nobody.
LogStatus LogLeaveDay();
// The logs that wait, oldest first (empty when none).
std::vector<T_LogVar*> LogWaitingLogs();
// Closes a log that waits, as LogCloseState: what could not be written by then is given up, and
// the status says so. It waits no longer.
LogStatus LogCloseWaiting(T_LogVar& lv);

}  // namespace z102::log
