// Helpers shared by the forms: remembered focus, dialog placement, table-grid selection.
#include "platform/qt/FormHelpers.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QScreen>
#include <QVariant>

#include "core/Dialogs.h"

namespace z102::platform {
namespace {

QList<QWidget*> Components(const QWidget* form) { return form->findChildren<QWidget*>(); }

}  // namespace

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
