// Helpers shared by the forms: remembered focus, dialog and window placement, table-grid selection.
#include "platform/qt/FormHelpers.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScreen>
#include <QVariant>
#include <algorithm>
#include <climits>

#include "core/Dialogs.h"

namespace z102::platform {
namespace {

QList<QWidget*> Components(const QWidget* form) { return form->findChildren<QWidget*>(); }

// One side of a placement: its length between the minimum and the room (the minimum wins when the
// room is smaller), its start moved so that it ends within the room.
void Fit(std::int64_t& start, std::int64_t& length, std::int64_t roomStart, std::int64_t room, std::int64_t minimum) {
    length = std::max(std::min(length, room), minimum);
    const std::int64_t last = roomStart + std::max<std::int64_t>(room - length, 0);
    start = std::clamp(start, roomStart, last);
}

int ToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

QRect PlacementWithin(const QRect& area, std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                      QSize minimum, QMargins frame) {
    const std::int64_t across = frame.left() + frame.right();
    const std::int64_t down = frame.top() + frame.bottom();
    left -= frame.left();
    top -= frame.top();
    width += across;
    height += down;
    Fit(left, width, area.left(), area.width(), std::max(minimum.width(), 1) + across);
    Fit(top, height, area.top(), area.height(), std::max(minimum.height(), 1) + down);
    return QRect(ToInt(left + frame.left()), ToInt(top + frame.top()), ToInt(width - across), ToInt(height - down));
}

QRect PlacementOnScreen(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, QSize minimum,
                        QMargins frame) {
    const QPoint centre(ToInt(left + width / 2), ToInt(top + height / 2));
    const QScreen* screen = QGuiApplication::screenAt(centre);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return QRect(QPoint(0, 0), minimum);
    return PlacementWithin(screen->availableGeometry(), left, top, width, height, minimum, frame);
}

void FokusMerken(QWidget* form, QWidget* component) {
    if (!form || !component || qobject_cast<QPushButton*>(component)) return;
    const int i = static_cast<int>(Components(form).indexOf(component));
    if (i >= 0) form->setProperty("tag", i);
}

int FormTag(const QWidget* form) { return form ? form->property("tag").toInt() : 0; }

void FokusSetzen(QWidget* form, int n) {
    if (!form || n == 0) return;
    const QList<QWidget*> c = Components(form);
    if (n < 0 || n >= c.size()) return;
    QWidget* w = c[n];
    if (w->focusPolicy() == Qt::NoFocus || !w->isEnabled()) return;
    w->setFocus(Qt::OtherFocusReason);
}

int RechterRand(const QWidget* form, int width) {
    const QScreen* screen = form->screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : form->x() + form->width() + width;
    return core::RechterRand(form->x(), form->width(), screenWidth, width);
}

bool TabZeileSel(const QTableView* table, int row) {
    const QItemSelectionModel* sel = table->selectionModel();
    if (!sel || !table->model()) return false;
    const int cols = table->model()->columnCount();
    for (int c = 1; c < cols; ++c) {
        if (sel->isSelected(table->model()->index(row, c))) return true;
    }
    return false;
}

void TabSelBereich(const QTableView* table, int& first, int& last) {
    first = 0;
    last = 0;
    if (!table->model()) return;
    const int rows = table->model()->rowCount();
    for (int r = 1; r < rows; ++r) {
        if (TabZeileSel(table, r)) {
            first = r;
            break;
        }
    }
    if (first == 0) return;
    last = first;
    while (last + 1 < rows && TabZeileSel(table, last + 1)) ++last;
}

}  // namespace z102::platform
