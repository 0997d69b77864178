#pragma once
// Millisecond time base: time of day with milliseconds from a monotonic counter aligned once
// with the clock; seconds to timer ticks; waits.

#include <cstdint>
#include <string>

#include "core/Records.h"

namespace z102::core {

// Milliseconds since an arbitrary start, 64-bit and monotonic (never wraps).
std::uint64_t MsTick();
// Offset that aligns MsTick with the time of day, in milliseconds modulo 86400000.
extern std::uint64_t ZeitOffs;
// Aligns MsTick with the clock's time of day now (sets ZeitOffs).
void TimeBaseSync();
// Waits for the clock's time to step, then TimeBaseSync, so that the offset is taken right at a
// step of the clock (it gives up after 2 s).
void TimeBaseSyncTick();
// Time of day as a day fraction with millisecond resolution.
TDateTime TimeOfDayMs();
// Waits n ms; runs the platform's pending events while waiting (no nested loops in the link engine).
void WaitMs(std::uint32_t n);
// s seconds as a number of timer ticks: 997 * s / AllgVar.msjetick, truncated, + 1.
std::uint32_t SekTicks(float s);
// Local time of day in the system's long time format, a comma and three digits of milliseconds.
std::string ZeitMsStr(TDateTime t);

// A date in the system's short date format (strftime "%x" of the C locale in effect). The fields
// are shown as they stand, so a day beyond the end of its month (30 February) still gives text;
// month and day are only held to 1..12 and 1..31.
std::string ShortDateStr(int year, int month, int day);
// The time of day of t in the system's time format (strftime "%X" of the C locale in effect).
std::string TimeStr(TDateTime t);

// Date and time conversions of the day count.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms);
// The date and time fields of a day count.
SysTime DecodeDateTime(TDateTime t);
// Local date and time now, from one reading of the clock.
SysTime NowLocal();
// The same as a day count.
TDateTime NowDateTime();
// Local date and time at which MsTick read steadyMs (now for a reading not yet taken): the time a
// received octet arrived, or with MsTick() the time now. Told from a kept pairing of the wall clock
// and the monotonic clock, so that equal readings give equal times and later readings later ones;
// the wall clock is read only to renew the pairing (once a second, and at once for a clock
// installed anew), and a step of it is taken over then. With a clock that reads finer than the
// millisecond the pairing is kept to the microsecond and a reading stands for the middle of its
// millisecond.
TDateTime DateTimeAtMs(std::uint64_t steadyMs);
// The same for the moment now, with one reading of the counter: DateTimeAtMs(MsTick()).
TDateTime DateTimeNow();

}  // namespace z102::core
