#pragma once
// Helpers shared by the forms: remembered focus, dialog and window placement, table-grid selection.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QTableView>
#include <QWidget>
#include <cstdint>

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
// A window placement as the settings remember it (left, top, width, height of the window without
// its frame; any values a damaged file may hold) brought onto a screen: onto the screen that holds
// its centre, else the primary one; the window with its frame (margins) no larger than that
// screen's available area, the window no smaller than minimum, and moved in so that it lies wholly
// within that area. A placement that fits is kept as it is. The result is without the frame again.
QRect PlacementOnScreen(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, QSize minimum,
                        QMargins frame = {});
// The same within the given available area.
QRect PlacementWithin(const QRect& area, std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                      QSize minimum, QMargins frame = {});
// Moves a window (and, when it is larger than the area, makes it smaller, as far as its minimum
// size lets it) so that it lies with its frame within the available area of its screen; a window
// that lies within it already is left where it is. Maximised, full-screen and minimised windows
// are left alone.
void KeepOnScreen(QWidget* window);
// Keeps every window of the program on its screen: each window, dialog and message box is
// brought within the available area of its screen (KeepOnScreen) when it is shown and whenever it
// grows. A window the user moves partly off the screen stays there until it grows. Installed once
// on the application; it ends with owner.
void KeepWindowsOnScreen(QObject* owner);
// Any cell of the row in columns 1 .. column count - 1 is selected.
bool TabZeileSel(const QTableView* table, int row);
// First selected row (from 1 to the row limit - 1), 0 when none, and the end of its run.
void TabSelBereich(const QTableView* table, int& first, int& last);

}  // namespace z102::platform
