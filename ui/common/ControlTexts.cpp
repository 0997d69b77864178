// Texts, hints and placement of the controls of the editors and dialogs.
#include "ui/common/ControlTexts.h"

#include <QPushButton>

#include <QHBoxLayout>

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/Texts.h"

namespace z102::ui {
namespace {

// The key code that KeyEnterNext consumes; EnterFilter passes it in place of Qt's own Return or
// Enter key.
constexpr int kKeyEnter = 13;
constexpr int kMaxComboCount = 3000;  // no text file holds more texts
// How far below its field's top PlaceField puts the attached label.
constexpr int kLabelBelowTop = 3;

// A decimal count from 0 to kMaxComboCount, blanks around it allowed; -1 otherwise.
int ComboCount(const std::string& s) {
    std::string_view v(s);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    int count = -1;
    // For example " 12 " gives 12, while "12a" gives -1 because the parse stops before the end,
    // and an empty text gives -1 because nothing parses; "-1" parses but fails the range check.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), count);
    if (ec != std::errc{} || end != v.data() + v.size() || count < 0 || count > kMaxComboCount) return -1;
    return count;
}

// A field without an attached label is left as it is.
void SetLabelText(int n, const QWidget* field) {
    if (QLabel* label = AttachedLabel(field)) label->setText(Txt(n));
}

class EnterFilter final : public QObject {
public:
    // The filter is a child of the form and is deleted with it; one filter serves every control of
    // the form.
    explicit EnterFilter(QWidget* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) return false;
        // Enter on a focused button presses it; inside a combo box's open list it chooses.
        const auto* w = qobject_cast<QWidget*>(watched);
        if (!w || qobject_cast<const QAbstractButton*>(w) || w->window() != form_) return false;
        // KeyEnterNext sets key to 0 whenever it handles Enter, so true is returned and the
        // control never sees the key.
        int key = kKeyEnter;
        KeyEnterNext(form_, key);
        return key == 0;
    }

private:
    QWidget* form_;
};

}  // namespace

// A control without a "tag" property, or a null control, gives 0.
int CtrlTag(const QObject* control) { return control ? control->property("tag").toInt() : 0; }

void SetCtrlTag(QObject* control, int tag) {
    if (control) control->setProperty("tag", tag);
}

QLabel* AttachedLabel(const QWidget* field) {
    if (!field) return nullptr;
    const QWidget* top = field->window();
    // Every label in the field's window is searched, and the first whose buddy is the field wins.
    for (QLabel* label : top->findChildren<QLabel*>()) {
        if (label->buddy() == field) return label;
    }
    return nullptr;
}

QString Txt(int n) { return QString::fromStdString(core::TxtHolen(n)); }

void SetCtrlText(int n, QWidget* control) {
    if (!control) return;
    const QString s = Txt(n);
    // The cases are tried in this order; a combo box that is not editable, like any other widget,
    // gets the text as its window title.
    if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(s);
    else if (auto* l = qobject_cast<QLabel*>(control)) l->setText(s);
    else if (auto* g = qobject_cast<QGroupBox*>(control)) g->setTitle(s);
    else if (auto* e = qobject_cast<QLineEdit*>(control)) e->setText(s);
    else if (auto* c = qobject_cast<QComboBox*>(control); c && c->isEditable()) c->setEditText(s);
    else control->setWindowTitle(s);
}

void SetCaptionHint(int n, QWidget* control) {
    SetCtrlText(n, control);
    SetCtrlTag(control, kTagHintClick);
}

void SetCaptionHint2(int n, QWidget* control) {
    SetCtrlText(n, control);
    SetCtrlTag(control, kTagHintChoose);
}

void SetFieldLabel(int n, QWidget* field) {
    if (!field) return;
    SetLabelText(n, field);
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (!edit) {
        if (auto* c = qobject_cast<QComboBox*>(field)) edit = c->lineEdit();
    }
    if (edit) {
        const QMargins m = edit->textMargins();
        // Only the left and right margins change; top and bottom keep their values.
        edit->setTextMargins(kFieldTextMargin, m.top(), kFieldTextMargin, m.bottom());
    }
    // The hint text follows the label text: for n = 100 the label shows text 100, and the status
    // bar shows text 101 while the field has the focus.
    SetCtrlTag(field, n + 1);
}

void SetComboTexts(int n, QComboBox* combo) {
    if (!combo) return;
    // Clearing first lets the list be filled again, for example after a language change, without
    // doubled items.
    combo->clear();
    SetLabelText(n, combo);
    SetCtrlTag(combo, kTagHintChoose);
    // A count text that is not a number gives an empty list, so the dialog still opens.
    const int count = std::max(ComboCount(core::TxtHolen(n + 1)), 0);
    // For n = 300 with text 301 reading "3", the items are texts 302, 303 and 304, and item 0 is
    // selected.
    for (int i = 0; i < count; ++i) combo->addItem(Txt(n + 2 + i));
    combo->setCurrentIndex(count > 0 ? 0 : -1);
}

void PlaceCtrl(int top, QWidget* control, bool visible) {
    if (!control) return;
    control->setVisible(visible);
    // Only the vertical position changes; the control keeps its x.
    control->move(control->x(), top);
}

void PlaceField(int top, QWidget* field, bool visible) {
    PlaceCtrl(top, field, visible);
    if (QLabel* label = AttachedLabel(field)) {
        label->setVisible(visible);
        label->move(label->x(), top + kLabelBelowTop);
    }
}

void SetStatusText(QStatusBar* bar, const QString& text) {
    if (bar) bar->showMessage(text);
}

void SetStatusText(QStatusBar* bar, const std::string& text) { SetStatusText(bar, QString::fromStdString(text)); }

void SetStatusTextNr(QStatusBar* bar, int n) { SetStatusText(bar, Txt(n)); }

QWidget* NextControl(QWidget* form, QWidget* from) {
    if (!form) return nullptr;
    // A from outside the form, or none, starts the search at the form itself.
    QWidget* start = from && form->isAncestorOf(from) ? from : form;
    // The focus chain is circular: after the last control comes the first.
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        // Controls of other windows, such as a combo box's popup list, are skipped.
        if (w == form || !form->isAncestorOf(w) || w->window() != form) continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(form)) continue;
        // A control inside another focusable control (a combo box's line edit) is reached
        // through its owner.
        if (w->focusProxy()) continue;
        return w;
    }
    // When start is the only control that could take the focus, the loop ends at it without
    // finding one.
    return nullptr;
}

void KeyEnterNext(QWidget* form, int& key) {
    if (key != kKeyEnter || !form) return;
    // The key is consumed even when no control can take the focus.
    key = 0;
    if (QWidget* next = NextControl(form, form->focusWidget())) next->setFocus(Qt::TabFocusReason);
}

void InstallKeyEnterNext(QWidget* form) {
    if (!form) return;
    auto* filter = new EnterFilter(form);
    // Widgets made after this call get no filter.
    for (QWidget* w : form->findChildren<QWidget*>()) w->installEventFilter(filter);
}

DialogButtons MakeDialogButtons(QWidget* form, const DialogButtonsOptions& options) {
    DialogButtons b;
    if (options.inRow) {
        b.row = new QHBoxLayout;
        // The stretch comes before the buttons, which pushes them to the right.
        b.row->addStretch();
    }
    for (const int text : options.texts) {
        auto* button = new QPushButton(form);
        SetCaptionHint(text, button);
        // A button that is not auto-default does not become the dialog's default button when it
        // takes the focus.
        button->setAutoDefault(false);
        if (b.row) b.row->addWidget(button);
        b.buttons.push_back(button);
        if (text == kTxtButtonOK) b.ok = button;
        if (text == kTxtButtonCancel) b.cancel = button;
        // When a text appears twice, the last button with that text is the one kept here; every
        // copy is still in buttons.
        if (text == kTxtButtonHelp) b.help = button;
    }
    return b;
}

}  // namespace z102::ui
