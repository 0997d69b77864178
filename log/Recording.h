#pragma once
// Recording: every frame, modem line and channel event of the program ends in LogTelAdd.

#include "core/Records.h"
#include "log/LogStore.h"

namespace z102::log {

// Stamps te with the time and the next number (both written into the caller's record, also when
// the recording filter then rejects it), counts it for the status grid, stores it in the open log
// and, when it passes the display filter, puts it into the screen ring. Shows no dialog: a failed
// write sets AllgVar.logerr, which the timer loop reports.
void LogTelAdd(core::T_Telegramm& te);
// The same with the time dt in place of now: a received unit carries the time its last octet
// arrived.
void LogTelAdd(core::T_Telegramm& te, core::TDateTime dt);

// Appends an already stamped record to another log (the log output into a new log file): numbered
// 1, 2, 3 ... in that log, keeping its time; no filter, counters or screen ring.
void LogTelAppend(T_LogVar& lv, core::T_Telegramm& te);

}  // namespace z102::log
