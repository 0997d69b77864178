#pragma once
// Helpers shared by the forms: remembered focus, dialog placement, table-grid selection.

#include <QTableView>
#include <QWidget>

namespace z102::platform {

// Remembers the component last entered as its index among the form's components (the form's
// "tag" property); push buttons are not remembered.
void FokusMerken(QWidget* form, QWidget* component);
// The index of the component the form remembers (its focus index).
int FormTag(const QWidget* form);
// Gives component n the focus when n is not 0, is a valid index and the component can take it.
void FokusSetzen(QWidget* form, int n);
// How far below the main window's top edge a dialog beside it opens.
inline constexpr int kBelowMainWindowTop = 48;
// Left position for a dialog of the given width at the right edge of the form, on the screen.
int RechterRand(const QWidget* form, int width);
// Any cell of the row in columns 1 .. column count - 1 is selected.
bool TabZeileSel(const QTableView* table, int row);
// First selected row (from 1 to the row limit - 1), 0 when none, and the end of its run.
void TabSelBereich(const QTableView* table, int& first, int& last);

}  // namespace z102::platform
