#pragma once
// The pick list of type identifications and causes of transmission: a narrow modal window beside
// an entry field or table cell, listing the entries with number and name and preselecting the
// current value.

#include <QDialog>
#include <string>

#include "core/Records.h"

class QListWidget;

namespace z102::ui {

// Kinds of pick list.
inline constexpr int kPickTypes = 1;  // type identifications
inline constexpr int kPickCauses = 2;  // causes of transmission

class TfmTyp final : public QDialog {
public:
    // Fills the list for the kind (1 types, 2 causes) from the element's type and cause. count is
    // the number of type positions listed for kind 1, from the first. The window's right edge goes
    // 16 pixels left of x (kept on the screen), its top to y.
    TfmTyp(int x, int y, int kind, int count, const core::T_SeLiEl& element, QWidget* parent = nullptr);

    // Enter and Esc of the form: Enter ends with 1, Esc with 2; other keys pass (true when used).
    bool FormKeyPress(int key);
    // A double click confirms the entry (result 1).
    void lbTypDblClick();
    // Writes the choice of a confirmed pick list into the element (nothing without a selection or
    // for another result).
    void Apply(int result, core::T_SeLiEl& element) const;

    QListWidget* lbTyp = nullptr;  // the entries: number and name

protected:
    // Esc and the close box: result 2.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Makes entry row (0-based) the current, selected entry; -1 makes none current.
    void Preselect(int row);

    int kind_;  // kPickTypes or kPickCauses
    // Kind 2: the type index whose cause string (program text 1009 + index) is listed.
    int causeTable_ = 0;
};

// Runs the pick list modally; 1 when the user confirmed (the element then holds the choice), else 2.
int ShowTypWahl(int x, int y, int kind, int count, core::T_SeLiEl& element);

}  // namespace z102::ui
