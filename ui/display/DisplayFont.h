#pragma once
// The font of the status grid and the status bar: Tahoma of 13 pixels, or the desktop's general
// font of that size where Tahoma is missing.

#include <QFont>

namespace z102::ui {

QFont DisplayFont();

}  // namespace z102::ui
