// Times and dates appended to a text buffer from their integer fields, with the system's formats
// asked once per locale and date.

#include "core/TimeText.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/TimeBase.h"

namespace z102::core {

namespace {

// v in 0..99 as two digits at p.
void Two(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
}

// "hh:mm:ss" at p (8 characters).
void HhMmSs(char* p, const SysTime& d) {
    Two(p, d.hour);
    p[2] = ':';
    Two(p + 3, d.minute);
    p[5] = ':';
    Two(p + 6, d.second);
}

// What the time locale in effect gives, kept until the name of that locale changes. One per
// thread: the system's answers are shared by the calls that give them.
struct TimeLocale {
    bool valid = false;
    std::string name;
    // The system's time format is hours, minutes and seconds in two digits joined by ':' (as in the
    // C locale and most others), which the fields give without asking the system.
    bool plainTime = false;
    // The last date asked for and its text.
    bool hasDate = false;
    int year = 0;
    int month = 0;
    int day = 0;
    std::string date;
    // The last time of a format that is not plain, to the second, and its text.
    bool hasTime = false;
    std::int64_t timeKey = 0;
    std::string time;
};

TimeLocale& Times() {
    thread_local TimeLocale c;
    const char* name = std::setlocale(LC_TIME, nullptr);
    if (!c.valid || name == nullptr || std::strcmp(c.name.c_str(), name) != 0) {
        c = TimeLocale{};
        const char* fmt = nl_langinfo(T_FMT);
        const std::string_view f = fmt ? fmt : "";
        c.plainTime = f == "%H:%M:%S" || f == "%T";
        c.name = name ? name : "";
        c.valid = name != nullptr;
    }
    return c;
}

}  // namespace

const SysTime& DecodeDateTimeKept(TDateTime t) {
    struct Kept {
        bool valid = false;
        TDateTime t = 0;
        SysTime d{};
    };
    thread_local Kept k;
    // Equal times decode alike (0 and -0 too); a time that is not a number never equals the kept one.
    if (!k.valid || !(k.t == t)) {
        k.d = DecodeDateTime(t);
        k.t = t;
        k.valid = true;
    }
    return k.d;
}

void AppendTimeMs(std::string& out, TDateTime t) {
    // The fields of DecodeDateTime are in range (hour 0..23, ms 0..999), all zero for a time
    // that cannot be decoded.
    const SysTime& d = DecodeDateTimeKept(t);
    char buf[12];
    HhMmSs(buf, d);
    buf[8] = ',';
    buf[9] = static_cast<char>('0' + d.ms / 100);
    Two(buf + 10, d.ms % 100);
    out.append(buf, sizeof buf);
}

void AppendShortDate(std::string& out, int year, int month, int day) {
    TimeLocale& c = Times();
    if (!c.hasDate || c.year != year || c.month != month || c.day != day) {
        c.date = ShortDateStr(year, month, day);
        c.year = year;
        c.month = month;
        c.day = day;
        c.hasDate = true;
    }
    out += c.date;
}

void AppendTime(std::string& out, TDateTime t, const SysTime& d) {
    TimeLocale& c = Times();
    if (c.plainTime) {
        char buf[8];
        HhMmSs(buf, d);
        out.append(buf, sizeof buf);
        return;
    }
    // Any other format may show more than the time of day (a locale's own format): the whole
    // date and time to the second is the key.
    const std::int64_t key =
        (((((static_cast<std::int64_t>(d.year) * 13 + d.month) * 32 + d.day) * 24 + d.hour) * 60 + d.minute) * 60) +
        d.second;
    if (!c.hasTime || c.timeKey != key) {
        c.time = TimeStr(t);
        c.timeKey = key;
        c.hasTime = true;
    }
    out += c.time;
}

}  // namespace z102::core
