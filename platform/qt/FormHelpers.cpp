// Helpers shared by the forms: remembered focus, dialog and window placement, table-grid selection.
#include "platform/qt/FormHelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVariant>
#include <QWindow>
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

// The windows that are kept on the screen: main windows, dialogs, message boxes and tool windows.
// Menus, drop-down lists and hints place themselves.
bool Kept(const QWidget* w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType t = w->windowType();
    if (t != Qt::Window && t != Qt::Dialog && t != Qt::Sheet && t != Qt::Tool) return false;
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

class OnScreenKeeper final : public QObject {
public:
    explicit OnScreenKeeper(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type t = e->type();
        if ((t != QEvent::Show && t != QEvent::Resize) || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!Kept(w)) return false;
        if (t == QEvent::Resize) {
            // Only a window that is shown and has grown: one the user moved partly off the screen
            // and makes smaller stays where it is.
            const auto* r = static_cast<QResizeEvent*>(e);
            if (!w->isVisible() || (r->size().width() <= r->oldSize().width() && r->size().height() <= r->oldSize().height()))
                return false;
        }
        KeepOnScreen(w);
        return false;
    }
};

}  // namespace

void KeepOnScreen(QWidget* window) {
    if (window == nullptr || !Kept(window)) return;
    // The frame is part of what must fit; its margins are known once the platform window exists.
    const QMargins frame = window->windowHandle() != nullptr ? window->windowHandle()->frameMargins() : QMargins();
    const QRect g = window->geometry();
    const QScreen* screen = QGuiApplication::screenAt(g.center());
    if (screen == nullptr) screen = window->screen();
    if (screen == nullptr) return;
    const QRect r = PlacementWithin(screen->availableGeometry(), g.left(), g.top(), g.width(), g.height(),
                                    window->minimumSize(), frame);
    if (r.size() != g.size()) window->resize(r.size());
    // A window's position is that of its frame.
    if (r.topLeft() != g.topLeft()) window->move(r.left() - frame.left(), r.top() - frame.top());
}

void KeepWindowsOnScreen(QObject* owner) { qApp->installEventFilter(new OnScreenKeeper(owner)); }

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
