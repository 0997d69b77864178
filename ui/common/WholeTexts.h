#pragma once
// Controls that show their texts whole: the status line of the dialogs and editors, a drop-down
// list for a place of fixed width, lists as wide as their entries, entry fields as wide as their
// text, within the room the screen gives a window.

#include <QComboBox>
#include <QStatusBar>
#include <climits>

class QLineEdit;
class QListWidget;

namespace z102::ui {

// The status line of a dialog or editor: it shows the hint of the control that has the focus and
// the form's other status texts (QStatusBar::showMessage, SetStatusText), each whole. It asks for
// the width of the widest hint of its window's controls (the program texts of their tags) and of
// the text it shows, no wider than the screen leaves room for, so a dialog whose layout holds it
// opens wide enough for all its hints. A text still wider than the line is shown shortened with
// "…", and the line's tooltip names it whole.
class HintStatusBar final : public QStatusBar {
public:
    explicit HintStatusBar(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width the line's text has (the status bar's own margins and size grip taken off).
    int TextRoom() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The width the line asks for: its widest text and its margins, within the screen.
    int WantedWidth() const;
    // The tooltip names the text whole while it is shortened, and is empty otherwise.
    void ShowWholeTextAsHint();
};

// A drop-down list for a place of fixed width: the chosen entry, when it is wider than the box,
// is shown shortened with "…" and named whole in the box's tooltip. The list itself shows every
// entry whole. A window may derive a list of its own from it (one that drops down otherwise).
class ElidingComboBox : public QComboBox {
public:
    explicit ElidingComboBox(QWidget* parent);
    // Whether the chosen entry is shown shortened.
    bool Shortened() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The width the chosen entry's text has in the box.
    int TextRoom() const;
    void ShowWholeTextAsHint();
};

// A drop-down list as wide as the widest of entries (those it holds and those it may come to
// hold), so that whichever is chosen shows whole in the box, growing by no more than most. The
// width it grew by (0 when it was wide enough).
int WidenToWidestEntry(QComboBox* combo, const QStringList& entries, int most = INT_MAX);

// The width a window may take on the screen that holds it (or would hold it): the screen's
// available width less its frame and a margin.
int ScreenWidthFor(const QWidget* window);
// The width an entry field needs to show text whole: the text, the field's margins, its 1 px
// cursor and its frame.
int FieldWidthFor(const QLineEdit* field, const QString& text);
// An entry field at least as wide as its text, so that it shows the text whole, growing by no
// more than most; the width it grew by. Called once its text is in.
int WidenToText(QLineEdit* field, int most = INT_MAX);

// A list as wide as its widest entry (beside its vertical scroll bar), so that no entry needs the
// list scrolled sideways. Called once its entries are in.
void WidenToWidestEntry(QListWidget* list);
// A list of a width of its own: an entry wider than the list is shortened with "…" instead of the
// list scrolling sideways, and each entry's hint (tooltip) names it whole. Called once its
// entries are in.
void ShortenEntriesToWidth(QListWidget* list);

}  // namespace z102::ui
