#pragma once
// What the files of the log store share behind log/LogStore.h: the hooks, the failure of writing
// that is told once, the syncer, the record-number and ring arithmetic, and the steps one job
// takes from another. Internal to the store: nothing outside its files includes it.
//
// The store's jobs, one file each:
// - log/LogStore.cpp: opening, creating and closing a whole log, and the header;
// - log/LogStoreRecovery.cpp: the state of an opened log, trusted or recovered from its blocks;
// - log/LogStoreIndex.cpp: the block index and the reading of blocks;
// - log/LogStoreWriting.cpp: storing records and durable writing;
// - log/LogStoreCopy.cpp: what a failed write keeps in memory, copies of the whole log, a log taken away,
//   logs of earlier days that wait to be written;
// - log/LogStoreReport.cpp: the failed-write state and the messages of a status.

#include <cstdint>
#include <string>

#include "interpret/Filter.h"
#include "log/LogStore.h"
#include "log/LogSyncer.h"

namespace z102::log {

using core::AllgVar;

// ---- opening (log/LogStore.cpp)
extern LogHooks gHooks;

// The program's log whose file could not be made (T_LogVar::unmade): makes the file now at its
// name as it is, with the header of a new log, when the name is free (its folder is made when
// missing) or holds an empty file. Returns 0, or why not (the file stays unmade).
int MakeFile(T_LogVar& lv);
// Closes lv's file (the syncer lets go of the program's log's handle first): 0, or why the data
// written did not reach it.
int CloseLogFile(T_LogVar& lv);

// ---- reporting (log/LogStoreReport.cpp)
// One failure of writing the program's log, from the first failed write until a write succeeds:
// it is told to the user once.
struct Failure {
    bool active = false;
    bool told = false;
    int io = 0;
    std::string name;
};
extern Failure gFailure;

// A failed write: AllgVar.logerr, and for the program's log the failure to tell.
void WriteFailed(T_LogVar& lv, int rc);
// A write that reached the file ends a failure that was told: nothing is left to take offline.
void WriteDone(T_LogVar& lv);

// ---- the block index (log/LogStoreIndex.cpp)
// Completing the index from the window's tick: at most this many headers per tick.
inline constexpr std::int64_t kIndexBlocksPerTick = 2048;

// Reads what block n holds into its index entry, judged by the file as it was at open
// (lv.indexSize): its header; when the header fails its checks or the file held the block only in
// part, the block itself, for the intact records it holds. Returns whether the entry can be taken
// as it stands: from a sound header of a block the file holds whole, or a block it does not hold.
// Damage found here is not reported: a reader reports it when it shows the block. The entry's
// write counter stays.
bool LoadInfo(T_LogVar& lv, std::int32_t n);
// An index of st.blanz entries for a file of fileSize bytes: every block the file does not reach
// is unwritten, the others not read yet.
void StartIndex(T_LogVar& lv, std::int64_t fileSize);
// Headers of all blocks the file holds (see LoadInfo).
void BuildIndex(T_LogVar& lv);

// ---- recovery (log/LogStoreRecovery.cpp)
// The state of a log from its header and its block headers: trusted from the header when the log
// was closed in order and the block to continue in is whole, else recovered from every block
// header.
void LoadState(T_LogVar& lv, const T_LogHdr& hdr, std::int64_t size, LogStatus& s);
// The complete index of a log opened from its header shows where recovery would have put the
// newest and the oldest block (a crash that lost blocks out of order, or blocks the header does
// not know of): a log that took no record since it was opened is recovered now, and the view
// goes to its end. One that took records keeps going as it was opened.
void IndexCompleted(T_LogVar& lv);

// ---- durable writing (log/LogStoreWriting.cpp)
// The background syncer of the program's log.
LogSyncer& Syncer();
// Writes the block being filled and then the header: the state of a close, the file staying open.
// A log that took no record is not written, except the header of the default log; a damaged block
// stopped in is never written.
LogStatus LogCheckpoint(T_LogVar& lv);

// A log cut short by another process ends inside a block that is not whole: the part of the block
// the file holds is written again with the records that run as one chain from its start, zeros
// after them and a block header that claims just them, then the log's header with the state found
// (so it must come after the parameters of the file were taken). It needs no new space. A block
// damaged inside, a whole one and a log opened read-only are left as they are. hdr is the header
// the log was opened with; s gets the repair with the records it gave up, in place of the damage
// the open found in that block.
void RepairCutBlock(T_LogVar& lv, const T_LogHdr& hdr, LogStatus& s);

// ---- a log that waits (log/LogStoreCopy.cpp)
// Tries the logs that wait again: each whose file is named by its name again (written out again
// when it was taken away) and whose records are all written is closed and waits no longer.
void RetryWaiting(std::uint64_t nowMs);

// The program's log, or a log of an earlier day that waits beside it: a failed write keeps what
// it took in memory rather than giving a block up.
inline bool ProgramLog(const T_LogVar& lv) { return &lv == &LogVar || lv.waiting; }

// ---- arithmetic every job uses
// Record numbers run on modulo 2^32: a is newer than b when a - b, taken as a signed 32-bit
// difference, is positive.
inline bool Newer(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)) > 0;
}

// Block n taken round a ring of blanz blocks.
inline std::int32_t Ring(std::int64_t n, std::int32_t blanz) {
    if (blanz < 1) return 0;
    const std::int64_t r = n % blanz;
    return static_cast<std::int32_t>(r < 0 ? r + blanz : r);
}

// The filter's relative numbers count from the first record of the program's log only.
inline void NoteFirstNr(const T_LogVar& lv) {
    if (&lv == &LogVar) interpret::FltSetFirstNr(lv.st.nra);
}

}  // namespace z102::log
