// Entry fields of the editors and dialogs: character sets, the entry controller and the hints.
#include "ui/common/EntryForm.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QStatusBar>
#include <QWidget>

#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/ControlTexts.h"

namespace z102::ui {

// ---------------------------------------------------------------- character sets

MaskValidator::MaskValidator(int mask, QObject* parent) : QValidator(parent), mask_(mask) {}

bool MaskValidator::Allowed(QChar c) {
    const char16_t u = c.unicode();
    // Lower-case letters are not in the set; mask 1 turns them into upper case before this test,
    // so they pass only with that mask.
    return u == ' ' || u == '$' || u == ',' || u == '-' || u == '.' || u == ';' || u == 'I' || (u >= '0' && u <= '9') ||
           (u >= 'A' && u <= 'F');
}

void MaskValidator::fixup(QString& input) const {
    if (mask_ == 1) input = input.toUpper();
}

QValidator::State MaskValidator::validate(QString& input, int& /*pos*/) const {
    // Every character must pass, so a keystroke that adds one outside the set is refused;
    // Intermediate is never returned.
    fixup(input);
    for (const QChar c : input)
        if (!Allowed(c)) return Invalid;
    return Acceptable;
}

// ---------------------------------------------------------------- entry controller

EntryController::EntryController(QWidget* form) : QObject(form), form_(form) {}

void EntryController::AddField(QLineEdit* field, FieldCheck check) {
    fields_.push_back({field, std::move(check)});
    // The filter makes leaving the field check it; a field added twice has two entries, and
    // CheckField uses the first.
    field->installEventFilter(this);
}

bool EntryController::IntValue(const QLineEdit* field, std::int32_t& v) {
    return core::StrToInt(field->text().toStdString(), v);
}

void EntryController::AddIntField(QLineEdit* field, std::int32_t min, std::int32_t max) {
    // The validator limits only the characters; the range min..max is checked when the field is
    // left and by ValidateAll.
    field->setValidator(new MaskValidator(1, field));
    AddField(field, [min, max](const QString& text) {
        std::int32_t v = 0;
        return core::StrZuIntBer(text.toStdString(), min, max, v);
    });
}

void EntryController::Mark(QLineEdit* field, bool invalid) {
    // The property is what Marked reads back.
    field->setProperty("entryInvalid", invalid);
    QPalette p = field->palette();
    const QPalette normal = QApplication::palette(field);
    // Unmarking takes the application's colours for this kind of field, not whatever the field had
    // before.
    p.setColor(QPalette::Base, invalid ? QColor(255, 200, 200) : normal.color(QPalette::Base));
    p.setColor(QPalette::Text, invalid ? QColor(160, 0, 0) : normal.color(QPalette::Text));
    field->setPalette(p);
}

bool EntryController::CheckField(QLineEdit* field) {
    for (const Field& f : fields_) {
        if (f.edit != field) continue;
        // A field with no check is always valid.
        const bool ok = !f.check || f.check(field->text());
        Mark(field, !ok);
        return ok;
    }
    // A field that was never added counts as valid and is not marked.
    return true;
}

bool EntryController::Marked(const QLineEdit* field) const { return field->property("entryInvalid").toBool(); }

bool EntryController::ValidateAll() {
    QLineEdit* first = nullptr;
    for (const Field& f : fields_) {
        // isHidden is the field's own hidden state only: a field inside a hidden parent is still
        // checked; skipped fields lose any old mark.
        if (!f.edit->isEnabled() || f.edit->isHidden()) {
            Mark(f.edit, false);
            continue;
        }
        // Every field is checked, so all marks are current; the focus goes to the first invalid
        // field in the order they were added.
        if (!CheckField(f.edit) && !first) first = f.edit;
    }
    if (first) first->setFocus(Qt::OtherFocusReason);
    return first == nullptr;
}

void EntryController::Detach() {
    for (const Field& f : fields_) f.edit->removeEventFilter(this);
    fields_.clear();
}

bool EntryController::eventFilter(QObject* watched, QEvent* e) {
    // Leaving a field checks it; an invalid field is marked but the focus moves on (OK checks all).
    if (e->type() == QEvent::FocusOut)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) CheckField(edit);
    // The event is never consumed, so the field still loses its focus.
    return QObject::eventFilter(watched, e);
}

// ---------------------------------------------------------------- hints

namespace {

class HintFilter final : public QObject {
public:
    HintFilter(QWidget* form, QStatusBar* bar) : QObject(form), form_(form), bar_(bar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && form_) {
                platform::FokusMerken(form_, w);
                // A control without a tag shows program text 0.
                if (bar_) SetStatusTextNr(bar_, CtrlTag(w));
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QPointer<QWidget> form_;
    QPointer<QStatusBar> bar_;
};

}  // namespace

void InstallHints(QWidget* form, QStatusBar* bar) {
    auto* filter = new HintFilter(form, bar);
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus) w->installEventFilter(filter);
}

}  // namespace z102::ui
