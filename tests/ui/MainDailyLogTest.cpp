// One log file per day of the month: at midnight the program goes on in the new day's log, which it
// continues when that log already holds records of the last day (the clock was set back and passed
// midnight again) and starts anew only when it is a log of an earlier month. The clock is the fake
// one, moved by hand.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>

#include "core/TimeBase.h"
#include "log/Recording.h"
#include "tests/ui/LoggedFrame.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

// What the log of the 15th holds when the clock reaches midnight of the 14th.
struct DayLogCase {
    const char* name;
    // The program started at 00:05 on the 15th and recorded 109 frames there before the clock was
    // set back to 23:58 on the 14th; else it started at 23:58 on the 14th.
    bool clockSetBack;
    // A log of the 15th that an earlier month left, with this many frames (none: no such file).
    std::optional<int> earlierMonth;
    int framesKept;  // frames of before midnight the log of the 15th holds after it
};
std::ostream& operator<<(std::ostream& o, const DayLogCase& c) { return o << c.name; }

class DayLogTest : public MainWindowTest, public ::testing::WithParamInterface<DayLogCase> {
protected:
    void SetTime(int month, int day, int hour, int minute) { services.clock.now = {2026, month, 1, day, hour, minute, 0, 0}; }
    // Ticks until the minute check has run on the time set (it runs on even ticks).
    void TicksAt() {
        for (int i = 0; i < 2; ++i) {
            services.clock.ms += 55;
            main->oOnTimer();
        }
    }
    // A frame of channel 1 whose station address tells before (1) and after (2) midnight.
    static void Frame(std::uint8_t mark) { uitest::RecordFixedFrame(1, mark); }
    std::string DayLog(int day) const {
        return core::AllgVar.DataDir + core::TxtHolen(1199) + (day < 10 ? "0" : "") + std::to_string(day) + core::TxtHolen(1200);
    }
};

TEST_P(DayLogTest, NewDaysLogIsContinuedWhenItHoldsRecordsOfTheLastDay) {
    const DayLogCase& c = GetParam();
    core::Setup.options[core::kOptDailyLog] = 1;
    if (c.earlierMonth) {
        // A month ago: the program recorded into the log of the 15th and ended.
        SetTime(11, 15, 10, 0);
        Start();
        Ticks(7);
        for (int i = 0; i < *c.earlierMonth; ++i) Frame(1);
        main.reset();
        ports.clear();
        ASSERT_GT(std::filesystem::file_size(DayLog(15)), 2128u);
    }
    if (c.clockSetBack) {
        SetTime(12, 15, 0, 5);
        Start();
        Ticks(7);
        ASSERT_EQ(core::AllgVar.dtLog, DayLog(15));
        for (int i = 0; i < 109; ++i) Frame(1);
        SetTime(12, 14, 23, 58);  // a time sync sets the clock back
        TicksAt();
    } else {
        SetTime(12, 14, 23, 58);
        Start();
        Ticks(7);
        ASSERT_EQ(core::AllgVar.dtLog, DayLog(14));
        for (int i = 0; i < 109; ++i) Frame(1);
    }
    ASSERT_EQ(core::Setup.startOnline, 1);
    SetTime(12, 15, 0, 0);
    TicksAt();
    ASSERT_EQ(core::AllgVar.dtLog, DayLog(15));
    for (int i = 0; i < 5; ++i) Frame(2);

    const std::vector<LoggedRecord> recs = LogRecords();
    int before = 0;
    int after = 0;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].nr, static_cast<std::int32_t>(i) + 1) << "numbers without a hole";
        if (recs[i].ta != core::kTaFixed) continue;
        (recs[i].b[2] == 1 ? before : after) += 1;
    }
    EXPECT_EQ(before, c.framesKept);
    EXPECT_EQ(after, 5);
}

INSTANTIATE_TEST_SUITE_P(
    AtMidnight, DayLogTest,
    ::testing::Values(DayLogCase{"clockSetBackAfterMidnight", true, std::nullopt, 109},
                      DayLogCase{"clockSetBackOverALogOfAnEarlierMonth", true, 30, 109},
                      DayLogCase{"logOfAnEarlierMonth", false, 30, 0},
                      DayLogCase{"noLogOfTheDayYet", false, std::nullopt, 0}),
    [](const ::testing::TestParamInfo<DayLogCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace z102::testing
