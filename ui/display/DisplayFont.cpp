// The font of the status grid and the status bar.
#include "ui/display/DisplayFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace z102::ui {

namespace {
constexpr int kPixelSize = 13;
}

QFont DisplayFont() {
    QFont f;
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        f = QFont(QStringLiteral("Tahoma"));
    } else {
        // The general font of the desktop: proportional like Tahoma, with digits of one width.
        f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    }
    f.setPixelSize(kPixelSize);
    return f;
}

}  // namespace z102::ui
