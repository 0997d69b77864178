// Millisecond time base: time of day from a monotonic counter, seconds to ticks, waits.
#include "core/TimeBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/Services.h"

namespace z102::core {

namespace {

constexpr std::uint64_t kMsPerDay = 86400000;
constexpr double kMsPerDayF = 86400000.0;
// Readings of the wall clock between two counter readings that a pairing of the clocks tries at
// most.
constexpr int kPairTries = 8;
// The pairing is renewed after this much of the counter: a step of the wall clock (set by hand, by
// time service, a resume from suspend) is taken over within it.
constexpr std::uint64_t kRenewMs = 1000;
// After a pairing whose readings lay far apart (a busy thread), a close one is tried this soon.
constexpr std::uint64_t kRetryMs = 10;
constexpr std::int64_t kNsPerMs = 1000000;
// Tick length before the first measurement; stands in for a zero tick length.
constexpr std::uint32_t kStartMsPerTick = 60;
// TimeBaseSyncTick gives up on a clock that does not step within this time (or this many reads).
constexpr std::uint64_t kSyncTickLimitMs = 2000;
constexpr int kSyncTickLimitReads = 1000000;

// Days from 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (m + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Day 0 of TDateTime is 1899-12-30.
constexpr std::int64_t kDateDelta = DaysFromCivil(1899, 12, 30);

std::uint64_t MsOfDay(const SysTime& t) {
    const std::int64_t ms = static_cast<std::int64_t>(t.hour) * 3600000 + t.minute * 60000 + t.second * 1000 + t.ms;
    const std::int64_t day = static_cast<std::int64_t>(kMsPerDay);
    return static_cast<std::uint64_t>(((ms % day) + day) % day);
}

}  // namespace

std::uint64_t ZeitOffs = 0;

std::uint64_t MsTick() { return platform::Get().clock->SteadyMs(); }

// The counter is 64 bits wide: unlike a 32-bit counter (2^32 is no whole number of days) it never
// wraps, so the time of day does not jump after 49.7 days of uptime.
void TimeBaseSync() {
    const std::uint64_t tod = MsOfDay(NowLocal());
    ZeitOffs = (tod + kMsPerDay - MsTick() % kMsPerDay) % kMsPerDay;
}

void TimeBaseSyncTick() {
    auto& clock = *platform::Get().clock;
    const SysTime first = clock.Now();
    const std::uint64_t t0 = MsTick();
    for (int reads = 0; reads < kSyncTickLimitReads; ++reads) {
        const SysTime t = clock.Now();
        if (MsOfDay(t) != MsOfDay(first) || t.day != first.day) break;
        if (MsTick() - t0 >= kSyncTickLimitMs) break;
    }
    TimeBaseSync();
}

TDateTime TimeOfDayMs() {
    return static_cast<double>((MsTick() % kMsPerDay + ZeitOffs) % kMsPerDay) / kMsPerDayF;
}

void WaitMs(std::uint32_t n) {
    auto& clock = *platform::Get().clock;
    const std::uint64_t t0 = MsTick();
    for (;;) {
        std::uint64_t e = MsTick() - t0;
        if (e >= n) return;
        if (n > e + 2) clock.ProcessEvents();
        e = MsTick() - t0;
        if (e >= n) return;
        if (n > e + 17) clock.SleepMs(10);
    }
}

std::uint32_t SekTicks(float s) {
    const std::uint32_t msPerTick = AllgVar.msjetick != 0 ? AllgVar.msjetick : kStartMsPerTick;
    const double ticks = std::trunc(997.0 * static_cast<double>(s) / msPerTick);
    // A negative, huge or not-a-number time gives the nearest count the tick counter can hold.
    if (!(ticks >= 0)) return 1;
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::uint32_t>::max() - 1);
    if (ticks >= kMax) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(ticks) + 1;
}

std::string ZeitMsStr(TDateTime t) {
    const SysTime d = DecodeDateTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d,%03d", d.hour, d.minute, d.second, d.ms);
    return buf;
}

namespace {

// The formats are literals at the call so that the compiler checks them.
std::string StrfDate(const std::tm& tm) {
    char buf[128];
    // The system's short date format is wanted as it is, two-digit year included.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
    const std::size_t n = std::strftime(buf, sizeof buf, "%x", &tm);
#pragma GCC diagnostic pop
    return std::string(buf, n);
}

std::string StrfTime(const std::tm& tm) {
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, "%X", &tm);
    return std::string(buf, n);
}

}  // namespace

std::string ShortDateStr(int year, int month, int day) {
    month = std::clamp(month, 1, 12);  // a locale format may name the month
    day = std::clamp(day, 1, 31);
    year = std::clamp(year, -9999, 9999);
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // strftime does not normalise: the fields print as given; weekday and day of the year only
    // matter to a locale whose date format names them.
    const std::int64_t days = DaysFromCivil(year, month, day);
    const std::int64_t dow = (days + 4) % 7;  // 1970-01-01 was a Thursday
    tm.tm_wday = static_cast<int>(dow < 0 ? dow + 7 : dow);
    tm.tm_yday = static_cast<int>(std::clamp<std::int64_t>(days - DaysFromCivil(year, 1, 1), 0, 365));
    tm.tm_isdst = -1;
    return StrfDate(tm);
}

std::string TimeStr(TDateTime t) {
    const SysTime d = DecodeDateTime(t);
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = std::clamp(d.month, 1, 12) - 1;
    tm.tm_mday = std::clamp(d.day, 1, 31);
    tm.tm_wday = d.dayOfWeek;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    tm.tm_isdst = -1;
    return StrfTime(tm);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
    const double date = static_cast<double>(DaysFromCivil(year, month, day) - kDateDelta);
    const double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + ms) / kMsPerDayF;
    // Before day 0 the fraction still counts forwards from midnight: -1.25 is 29 Dec 1899, 06:00.
    return date < 0 ? date - time : date + time;
}

SysTime DecodeDateTime(TDateTime t) {
    SysTime r;
    if (!std::isfinite(t) || std::fabs(t) > 1e9) return r;
    // Rounded to whole milliseconds first, so 23:59:59.9996 becomes midnight of the next day
    // instead of 23:59:59 and 1000 ms.
    const std::int64_t total = static_cast<std::int64_t>(std::nearbyint(t * kMsPerDayF));
    const std::int64_t day = static_cast<std::int64_t>(kMsPerDay);
    const std::int64_t days = total / day;  // towards zero: the date part of a negative value
    std::int64_t msOfDay = (total < 0 ? -total : total) % day;
    CivilFromDays(days + kDateDelta, r.year, r.month, r.day);
    const std::int64_t dow = (days + kDateDelta + 4) % 7;  // 1970-01-01 was a Thursday
    r.dayOfWeek = static_cast<int>(dow < 0 ? dow + 7 : dow);
    r.hour = static_cast<int>(msOfDay / 3600000);
    msOfDay %= 3600000;
    r.minute = static_cast<int>(msOfDay / 60000);
    msOfDay %= 60000;
    r.second = static_cast<int>(msOfDay / 1000);
    r.ms = static_cast<int>(msOfDay % 1000);
    return r;
}

SysTime NowLocal() { return platform::Get().clock->Now(); }

TDateTime NowDateTime() {
    const SysTime n = NowLocal();
    return EncodeDateTime(n.year, n.month, n.day, n.hour, n.minute, n.second, n.ms);
}

namespace {

// Wall clock minus counter, as the last pairing of the two clocks found it.
struct Pairing {
    bool taken = false;
    // From readings finer than the millisecond: the difference to the nanosecond, and a counter
    // reading of whole milliseconds stands for the middle of its millisecond. Else both clocks
    // counted whole milliseconds and the difference is one of whole milliseconds.
    bool fine = false;
    // The readings lay close together; else the difference is a first guess that the next close
    // pairing replaces when it is later.
    bool close = false;
    bool early = false;  // the wall clock showed a time before 1899-12-30: times are that reading
    TDateTime earlyTime = 0;
    std::int64_t wallMinusCounterNs = 0;
    std::uint64_t atMs = 0;     // the counter when it was taken
    std::uint64_t renewMs = 0;  // the counter from which it is renewed
    std::uint64_t installation = 0;  // platform::Installations() when it was taken
};
Pairing gPairing;

// Nanoseconds since 1899-12-30 00:00 of a local date and time.
std::int64_t WallNs(const SysTime& t, std::uint32_t nsPastMs) {
    const std::int64_t days = DaysFromCivil(t.year, t.month, t.day) - kDateDelta;
    const std::int64_t ms = static_cast<std::int64_t>(t.hour) * 3600000 + t.minute * 60000 + t.second * 1000 + t.ms;
    return (days * static_cast<std::int64_t>(kMsPerDay) + ms) * kNsPerMs + nsPastMs;
}

// One pairing: the wall clock read between two readings of the counter, again while they lie
// apart (a pause of the thread between the readings would otherwise move every time told by as
// much), a few times at most; the closest pair counts.
Pairing ReadBothClocks(platform::Clock& clock, std::uint64_t nowMs) {
    Pairing p;
    p.taken = true;
    p.fine = clock.HasFineReadings();
    p.atMs = nowMs;
    p.installation = platform::Installations();
    std::uint64_t bestApart = std::numeric_limits<std::uint64_t>::max();
    for (int tries = 0; tries < kPairTries && !p.close; ++tries) {
        std::uint64_t before = 0;
        std::uint64_t after = 0;
        std::uint32_t nsPastMs = 0;
        SysTime wall;
        if (p.fine) {
            before = clock.SteadyNs();
            wall = clock.NowFine(nsPastMs);
            after = clock.SteadyNs();
        } else {
            before = clock.SteadyMs() * kNsPerMs;
            wall = clock.Now();
            after = clock.SteadyMs() * kNsPerMs;
        }
        const std::uint64_t apart = after - before;
        if (apart >= bestApart) continue;
        bestApart = apart;
        const TDateTime wallTime = EncodeDateTime(wall.year, wall.month, wall.day, wall.hour, wall.minute, wall.second, wall.ms);
        p.early = wallTime < 0;
        p.earlyTime = wallTime;
        const std::int64_t wallNs = WallNs(wall, nsPastMs);
        if (p.fine) {
            // Close: within 0.2 ms, the middle of the two counter readings is the moment of the
            // wall-clock reading. Else the latest moment it may have been, so that the close
            // pairing that follows can only move times on.
            p.close = apart <= 200000;
            p.wallMinusCounterNs = wallNs - static_cast<std::int64_t>(p.close ? before + apart / 2 : after);
        } else {
            // Whole milliseconds: close when the counter moved on by one at most.
            p.close = apart <= static_cast<std::uint64_t>(kNsPerMs);
            p.wallMinusCounterNs = wallNs - static_cast<std::int64_t>(before);
        }
    }
    p.renewMs = nowMs + (p.close ? kRenewMs : kRetryMs);
    return p;
}

// The pairing for a time told at counter reading nowMs, renewed when due.
const Pairing& PairingAt(std::uint64_t nowMs) {
    Pairing& kept = gPairing;
    // A clock installed anew, or a counter that went back (a clock of its own), is paired at once.
    const bool due = !kept.taken || nowMs >= kept.renewMs || nowMs < kept.atMs || kept.installation != platform::Installations();
    if (!due) return kept;
    Pairing p = ReadBothClocks(*platform::Get().clock, nowMs);
    const bool sameClock = kept.taken && !kept.early && !p.early && kept.fine == p.fine && nowMs >= kept.atMs &&
                           kept.installation == p.installation;
    if (sameClock) {
        // The same difference read again with the noise of two readings is kept, so that a moment
        // told before and after the renewal gets one time and later moments never earlier ones;
        // only a step of the wall clock beyond that noise is taken over. A first guess (readings
        // far apart) gives way to a later one and to a close pairing that is later.
        const std::int64_t tolerance = p.fine ? kNsPerMs : 2 * kNsPerMs;
        const std::int64_t moved = p.wallMinusCounterNs - kept.wallMinusCounterNs;
        if (!p.close) {
            if (kept.close) {
                kept.renewMs = p.renewMs;  // no better reading now: tried again soon
                return kept;
            }
            p.wallMinusCounterNs = std::max(p.wallMinusCounterNs, kept.wallMinusCounterNs);
        } else if (moved <= tolerance && moved >= -tolerance && (kept.close || moved < 0)) {
            p.wallMinusCounterNs = kept.wallMinusCounterNs;
        }
    }
    kept = p;
    return kept;
}

TDateTime TellTime(std::uint64_t steadyMs, std::uint64_t nowMs) {
    const Pairing& p = PairingAt(nowMs);
    if (p.early) return p.earlyTime;
    const std::uint64_t at = std::min(steadyMs, nowMs);
    const std::int64_t ns = static_cast<std::int64_t>(at) * kNsPerMs + (p.fine ? kNsPerMs / 2 : 0) + p.wallMinusCounterNs;
    // Whole milliseconds and the rest apart, so that a time of whole milliseconds is the same
    // value as the day count of its date and time.
    std::int64_t wholeMs = ns / kNsPerMs;
    std::int64_t restNs = ns % kNsPerMs;
    if (restNs < 0) {
        restNs += kNsPerMs;
        --wholeMs;
    }
    return (static_cast<double>(wholeMs) + static_cast<double>(restNs) / static_cast<double>(kNsPerMs)) / kMsPerDayF;
}

}  // namespace

TDateTime DateTimeAtMs(std::uint64_t steadyMs) { return TellTime(steadyMs, MsTick()); }

TDateTime DateTimeNow() {
    const std::uint64_t now = MsTick();
    return TellTime(now, now);
}

}  // namespace z102::core
