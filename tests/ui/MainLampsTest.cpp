// The lamps and state buttons of the main window share one picture per state: a lamp that changes
// many times a second makes no new picture (and no new cached rendering of one) at each change.

#include <gtest/gtest.h>

#include <QIcon>
#include <set>
#include <vector>

#include "ui/main/MainParts.h"

namespace z102::testing {
namespace {

TEST(MainLamps, EachStateShowsItsOneSharedPicture) {
    std::vector<qint64> lamps;
    for (int i = 0; i < 4; ++i) lamps.push_back(ui::LampImage(i).cacheKey());
    EXPECT_EQ(std::set<qint64>(lamps.begin(), lamps.end()).size(), 4u) << "four different pictures";

    ui::LampButton lamp(0, nullptr);
    for (int round = 0; round < 3; ++round) {
        for (const int i : {1, 0, 3, 2}) {
            lamp.SetImageIndex(i);
            EXPECT_EQ(lamp.ImageIndex(), i);
            EXPECT_EQ(lamp.icon().cacheKey(), lamps[static_cast<std::size_t>(i)]) << "round " << round << ", image " << i;
        }
    }
    // An index outside 0..3 shows the dark receive lamp.
    lamp.SetImageIndex(7);
    EXPECT_EQ(lamp.icon().cacheKey(), lamps[0]);

    std::vector<qint64> buttons;
    for (int i = 0; i < 4; ++i) buttons.push_back(ui::ButtonImage(i).cacheKey());
    EXPECT_EQ(std::set<qint64>(buttons.begin(), buttons.end()).size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ui::ButtonImage(i).cacheKey(), buttons[static_cast<std::size_t>(i)]);
}

}  // namespace
}  // namespace z102::testing
