#pragma once
// The font of the status grid and the status bar: Tahoma of 13 pixels, or a fixed-pitch font of
// that size where Tahoma is missing (the grid's counters are right-aligned by padding to a width).

#include <QFont>

namespace z102::ui {

QFont DisplayFont();

}  // namespace z102::ui
