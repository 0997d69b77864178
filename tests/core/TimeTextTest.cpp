// Times, dates and grouped numbers appended to a buffer: the same text as the formatting helpers
// give, in the C locale and after a change of locale at run time.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "core/TimeBase.h"
#include "core/TimeText.h"
#include "core/TextHelpers.h"
#include "core/Records.h"

namespace z102::core {
namespace {

std::string AppendedTimeMs(TDateTime t) {
    std::string s = "x";
    AppendTimeMs(s, t);
    return s.substr(1);
}

std::string AppendedTime(TDateTime t) {
    std::string s = "x";
    AppendTime(s, t, DecodeDateTime(t));
    return s.substr(1);
}

std::string AppendedShortDate(int y, int m, int d) {
    std::string s = "x";
    AppendShortDate(s, y, m, d);
    return s.substr(1);
}

// Times whose text has an edge: midnight reached by rounding, the first day, a day before it, a
// time that cannot be decoded.
const TDateTime kEdgeTimes[] = {
    EncodeDateTime(2023, 12, 15, 12, 0, 5, 123),
    EncodeDateTime(2023, 12, 15, 23, 59, 59, 999),
    EncodeDateTime(2023, 12, 15, 0, 0, 0, 0) - 0.0004 / 86400.0,  // 23:59:59.9996 rounds to midnight
    EncodeDateTime(1999, 1, 1, 0, 0, 0, 7),
    0.0,
    -1.25,
    std::numeric_limits<double>::quiet_NaN(),
    1e12,
};

std::string Fields(const SysTime& d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) + " " +
           std::to_string(d.dayOfWeek) + " " + std::to_string(d.hour) + ":" + std::to_string(d.minute) + ":" +
           std::to_string(d.second) + "." + std::to_string(d.ms);
}

TEST(TimeText, AppendsWhatTheFormattingHelpersGive) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    for (const TDateTime t : kEdgeTimes) {
        EXPECT_EQ(AppendedTimeMs(t), ZeitMsStr(t)) << t;
        EXPECT_EQ(AppendedTime(t), TimeStr(t)) << t;
    }
    // The decoding kept for the last time is that of the time asked for, whatever came before it.
    for (const TDateTime t : kEdgeTimes) {
        for (const TDateTime u : kEdgeTimes) {
            EXPECT_EQ(Fields(DecodeDateTimeKept(t)), Fields(DecodeDateTime(t))) << t;
            EXPECT_EQ(Fields(DecodeDateTimeKept(u)), Fields(DecodeDateTime(u))) << u;
            EXPECT_EQ(Fields(DecodeDateTimeKept(u)), Fields(DecodeDateTime(u))) << u;
        }
    }
    EXPECT_EQ(AppendedTimeMs(EncodeDateTime(2026, 12, 1, 9, 5, 7, 42)), "09:05:07,042");
    // Dates as they stand, also those that no calendar has; the same date twice comes from the
    // text kept for it.
    struct D {
        int y, m, d;
    } const dates[] = {{2023, 12, 15}, {2023, 12, 15}, {2024, 2, 30}, {2000, 0, 0}, {-5, 13, 40}, {2023, 12, 16}};
    for (const D& d : dates) EXPECT_EQ(AppendedShortDate(d.y, d.m, d.d), ShortDateStr(d.y, d.m, d.d)) << d.y << "-" << d.m << "-" << d.d;
    EXPECT_EQ(AppendedShortDate(2023, 12, 15), "12/15/23");
}

// A locale of the system's locale sources compiled into a folder of the test, so that a locale
// with thousands separators and other date and time formats is at hand on any machine that has
// the sources (Debian's locales package).
class CompiledLocale {
public:
    explicit CompiledLocale(const char* source) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "z102-locale-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) return;
        dir_ = tmpl;
        name_ = std::string(source) + ".UTF-8";
        const std::string cmd = "localedef -i " + std::string(source) + " -f UTF-8 " + (dir_ / name_).string() +
                                " >/dev/null 2>&1";
        ok_ = std::system(cmd.c_str()) == 0 && std::filesystem::exists(dir_ / name_);
        if (!ok_) return;
        if (const char* old = std::getenv("LOCPATH")) oldPath_ = old;
        ::setenv("LOCPATH", dir_.c_str(), 1);
    }
    ~CompiledLocale() {
        std::setlocale(LC_ALL, "C");
        if (ok_) {
            if (oldPath_.empty()) ::unsetenv("LOCPATH");
            else ::setenv("LOCPATH", oldPath_.c_str(), 1);
        }
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    CompiledLocale(const CompiledLocale&) = delete;
    CompiledLocale& operator=(const CompiledLocale&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Name() const { return name_; }

private:
    std::filesystem::path dir_;
    std::string name_;
    std::string oldPath_;  // LOCPATH before, restored at the end
    bool ok_ = false;
};

// The separators and formats are read once per locale: a change of locale at run time shows in
// the next number, date and time, and a change back shows too.
TEST(TimeText, NumbersDatesAndTimesFollowAChangeOfLocale) {
    const TDateTime t = EncodeDateTime(2023, 12, 15, 12, 0, 5, 123);
    const auto all = [&] {
        return CardStrTsd(1234567, 0) + "|" + IntStrTsd(-1234567, 12) + "|" + AppendedShortDate(2023, 12, 15) + "|" + AppendedTime(t) +
               "|" + AppendedTimeMs(t);
    };
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const std::string c = all();
    EXPECT_EQ(c, "1234567|    -1234567|12/15/23|12:00:05|12:00:05,123");

    CompiledLocale us("en_US");
    if (!us.Ok() || std::setlocale(LC_ALL, us.Name().c_str()) == nullptr) GTEST_SKIP() << "no en_US locale sources";
    // Grouped by commas, a four-digit year, and a time format of twelve hours that only the
    // system formats.
    EXPECT_EQ(all(), "1,234,567|  -1,234,567|12/15/2023|12:00:05 PM|12:00:05,123");
    EXPECT_EQ(AppendedShortDate(2023, 12, 15), ShortDateStr(2023, 12, 15));
    EXPECT_EQ(AppendedTime(t + 1.0 / 86400.0), TimeStr(t + 1.0 / 86400.0));

    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(all(), c);
}

}  // namespace
}  // namespace z102::core
