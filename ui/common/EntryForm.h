#pragma once
// What the editors and dialogs share for their entry fields: the character sets of the number
// fields, the entry controller that checks every field before OK, and the hints in a form's status
// bar for the control that has the focus.

#include <QObject>
#include <QValidator>
#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;
class QStatusBar;
class QWidget;

namespace z102::ui {

// The user mask characters of the number fields: blank, "$", ",", "-", ".", "0".."9", ";", "A".."F"
// and "I"; mask 1 turns lower case into upper case, mask 2 takes the same set without that.
class MaskValidator final : public QValidator {
public:
    MaskValidator(int mask, QObject* parent);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    static bool Allowed(QChar c);

private:
    int mask_;
};

// The entry controller of a form. Each field has its own check; a field that fails it is marked
// (error colours) and keeps the focus, without a message. OK acts only when every field is valid.
class EntryController final : public QObject {
public:
    using FieldCheck = std::function<bool(const QString& text)>;
    explicit EntryController(QWidget* form);

    void AddField(QLineEdit* field, FieldCheck check);
    // A whole number in min..max in the program's integer syntax, typed with mask 1.
    void AddIntField(QLineEdit* field, std::int32_t min, std::int32_t max);
    // The field's text in the program's integer syntax; false (v = 0) when it is not a number.
    static bool IntValue(const QLineEdit* field, std::int32_t& v);

    // Checks one field and shows the result; true when valid.
    bool CheckField(QLineEdit* field);
    // Checks every field (hidden and disabled ones are not checked), marks the invalid ones and
    // gives the first of them the focus; true when all are valid.
    bool ValidateAll();
    bool Marked(const QLineEdit* field) const;
    // Lets go of every field: from now on no check runs, whatever the focus does. A form whose
    // checks use the form itself calls it before the form is destroyed.
    void Detach();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Field {
        QLineEdit* edit;  // the field
        std::function<bool(const QString&)> check;  // true when its text is valid
    };
    void Mark(QLineEdit* field, bool invalid);

    QWidget* form_;  // the form whose fields are checked
    std::vector<Field> fields_;
};

// The forms' shared enter handler: whenever a control of the form takes the focus, the status bar
// shows the program text of the control's tag and the form remembers the control as the one
// entered last (its focus index).
void InstallHints(QWidget* form, QStatusBar* bar);

}  // namespace z102::ui
