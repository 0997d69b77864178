#pragma once
// The log view: one screen of telegram text from the log file, moved record by record, by pages,
// by large steps or by the scroll position 0..1000. It reads the log through a handle of its own
// beside the recorder (the block being filled comes from the recorder's memory), shows only the
// records that pass the display filter, and pages long telegrams by information objects.
//
// Contracts:
// - The cursor is the top record of the screen between paints; it always lies between the oldest
//   and the newest record of the log in force (LogVar.st).
// - Steps go by the store's block index and the per-block pass counts: whole blocks are passed
//   over by their record counts, and blocks without a passing record unread once counted. The
//   result is always the one a walk record by record gives. A filtered search counts blocks only
//   as far as the record it looks for. While the store's index is not complete, a raw move that
//   would read many block headers goes the rest of its way by record numbers (the same record
//   wherever numbers run on without gaps).
// - Positions and numbers use 64-bit arithmetic; numbers are compared modulo 2^32; a position is
//   0..1000.
// - Problems met while reading (damage, a handle that cannot be opened) are reported once per
//   opening of the handle, at the end of the paint that met them.
// - UI thread only.

#include <cstdint>

#include "interpret/TelegramOutputTypes.h"
#include "log/LogReader.h"

namespace z102::log {

// Key codes of LogViewPaint, which are also the redraw requests: log/LogStore.h


// Steps of at least this many records move over raw records without asking the filter.
inline constexpr std::int64_t kRawStep = 5000;

// ---- the view handle
// Opens the handle when it is not open (AllgVar.LogAusg); the cursor stays.
void LogViewOpen();
// As LogViewOpen, then the cursor on the newest record.
void LogViewOpenEnd();
// Gives up the view handle (AllgVar.LogAusg goes off); the cursor stays.
void LogViewClose();
// Makes the store's clear and close operations close and reopen the view (LogStore hooks).
void LogViewInstallHooks();

// ---- cursor and movement (the view's own cursor, LogVar.vbl and LogVar.vpz follow it)
// Takes the record count into vanz and puts the cursor on the first or last record of block n (a
// block without records: the oldest or newest record of the log).
void LogViewSetBlk(std::int32_t n, bool atEnd);
// One record back or on, passing or not; false at the oldest or newest record (the cursor stays).
bool LogViewPrev();
bool LogViewNext();
// The cursor's record passes the display filter.
bool LogViewPass();
// One passing record on; at the end the cursor stands on the newest record and the result is false.
bool LogViewNextPass();
// One passing record back; at the oldest record the cursor stays there when it passes, else it
// goes to the first passing record (or the newest record); the result is then false.
bool LogViewPrevPass();
// |n| < 5000: n passing records on (back for n < 0); |n| >= 5000: n raw records, passing or not.
// Stops early at either end. True when the cursor moved.
bool LogViewStep(std::int64_t n);

// Counts the display filter's passing records of up to maxBlocks blocks of the log whose count is
// not known yet, oldest first, and returns how many such blocks remain. Lets the window complete
// the counts in steps after a paint, so that later steps find them. 0 while the view handle is
// closed.
std::int64_t LogViewCountPass(std::int64_t maxBlocks);
// Counts, within up to maxBlocks blocks not counted yet, what a paint of key/pos needs before it
// can draw its first record: the searches of its move from where the view stands, outwards and
// only as far as the records they look for. 0 when the paint will count nothing more before its
// first record (the window then paints); otherwise about how many blocks of the log are not
// counted yet, for a progress display. After a paint that left its screen to complete, a repaint
// where it stands (key 0, pos -1) needs the record before the top one and the next record of that
// screen. Moves nothing, draws nothing.
std::int64_t LogViewPrepare(int key, int pos, std::int64_t maxBlocks);
// After a LogViewPrepare that gave 0: the passing record before the top one was not found within
// its budget (the paint draws the top record and completes its screen afterwards).
bool LogViewPrepareLeftBefore();

// The view's cursor, and putting it on pos.
RecordPos LogViewCursor();
void LogViewSetCursor(const RecordPos& pos);
// The cursor's record; false when the log holds none.
bool LogViewRecord(core::T_Telegramm& te);

// ---- drawing
// The first line of a screen: the record's long date, its relative number and the record count.
void LogViewDateLine(interpret::T_TeleAusgabe& ctx);
// Handles one key code or a scroll position (key 0; pos -1: repaint where it stands), draws one
// screen and returns the new scroll position 0..1000.
int LogViewPaint(int key, int pos);
// The same, but the passing record before the first one of the screen (for its time difference)
// and the records after it are looked for within fillBlocks block counts in all (-1: any): when
// that is not enough, the screen shows what was found so far and LogViewPaintIncomplete tells
// that a repaint where it stands (key 0, pos -1) goes on.
int LogViewPaint(int key, int pos, std::int64_t fillBlocks);
bool LogViewPaintIncomplete();

}  // namespace z102::log
