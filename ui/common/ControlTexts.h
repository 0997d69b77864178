#pragma once
// Texts, hints and placement of the controls of the editors and dialogs.
//
// Conventions:
// - A control's Tag is its dynamic property "tag" (an int; the same property that
//   platform::FormTag reads on a form). On an entry control it holds the number of the program
//   text that the form's status bar shows while the control has the focus.
// - The attached label of an entry field or combo box is the QLabel whose buddy is that control
//   (searched in the control's window). It moves, shows and hides with its field.
// - Program texts are UTF-8 (core::TxtHolen).

#include <QString>
#include <string>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QLabel;
class QObject;
class QStatusBar;
class QWidget;

namespace z102::ui {

// Hint texts that several controls share.
inline constexpr int kTagHintClick = 519;   // "Click or press the space bar"
inline constexpr int kTagHintChoose = 502;  // "Choose with the arrow keys, ..."
// Text margin of an entry field, in pixels.
inline constexpr int kFieldTextMargin = 5;

// A control's Tag, and setting it.
int CtrlTag(const QObject* control);
void SetCtrlTag(QObject* control, int tag);
// The label attached to a field, nullptr when it has none.
QLabel* AttachedLabel(const QWidget* field);

// Program text n as a Qt string.
QString Txt(int n);

// The control's text: a button's or label's text, a group box's title, a line edit's or an
// editable combo box's text, a window's title.
void SetCtrlText(int n, QWidget* control);
// SetCtrlText; Tag := 519.
void SetCaptionHint(int n, QWidget* control);
// SetCtrlText; Tag := 502.
void SetCaptionHint2(int n, QWidget* control);
// Attached label := text n; the field's text margin := 5 pixels; Tag := n + 1 (its hint).
void SetFieldLabel(int n, QWidget* field);
// Empties the list; attached label := text n; Tag := 502; the items are texts n + 2 ..
// n + 1 + count, where count is text n + 1 as a decimal number; selects the first item.
// A count text that is not a decimal number from 0 to 3000 counts as 0 (an empty list): the
// dialog still opens.
void SetComboTexts(int n, QComboBox* combo);
// Visible and top of a control.
void PlaceCtrl(int top, QWidget* control, bool visible);
// PlaceCtrl; an attached label is put at top + 3 and takes the field's visibility.
void PlaceField(int top, QWidget* field, bool visible);
// The status bar's text; SetStatusTextNr: program text n.
void SetStatusText(QStatusBar* bar, const QString& text);
void SetStatusText(QStatusBar* bar, const std::string& text);
void SetStatusTextNr(QStatusBar* bar, int n);
// The control of the form that follows from in the tab order and can take the focus by the
// keyboard now (shown, enabled), from the last one to the first; none when there is no other.
QWidget* NextControl(QWidget* form, QWidget* from);
// The dialogs' key-press handler: Enter (13) is consumed (key := 0) and the focus moves to the
// next control of the form in the tab order (NextControl). Other keys pass.
void KeyEnterNext(QWidget* form, int& key);
// Qt delivers keys to the focused control first: this filter hands Return and Enter of every
// control of the form (those present at the call) to KeyEnterNext before the control sees
// them; a focused push button still takes Enter as a click.
void InstallKeyEnterNext(QWidget* form);

// The foot of a dialog: one push button for each program text of the options, made in that
// order (their creation order is the form's default tab order), hint 519, Enter does not press
// them on its own. By default OK, Cancel and Help (676, 677, 678) right-aligned in a row the
// dialog puts in its layout; a form that places its buttons at fixed coordinates asks for no row.
inline constexpr int kTxtButtonOK = 676;
inline constexpr int kTxtButtonCancel = 677;
inline constexpr int kTxtButtonHelp = 678;
struct DialogButtonsOptions {
    std::vector<int> texts{kTxtButtonOK, kTxtButtonCancel, kTxtButtonHelp};  // left to right
    bool inRow = true;  // false: no row; the form places the buttons itself
};
struct DialogButtons {
    QPushButton* ok = nullptr;  // the buttons with the texts 676, 677 and 678; nullptr when absent
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr;
    std::vector<QPushButton*> buttons;  // every button, in the order of the texts
    QHBoxLayout* row = nullptr;         // holds the buttons, right-aligned; nullptr without inRow
};
DialogButtons MakeDialogButtons(QWidget* form, const DialogButtonsOptions& options = {});

}  // namespace z102::ui
