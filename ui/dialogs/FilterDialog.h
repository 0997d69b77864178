#pragma once
// The filter dialog: edits one telegram filter (the display or the recording filter) on the
// caller's copy, and keeps named filter files, the raw 388-byte image of the filter
// (core/FilterFile.h holds the file format, the list of saved filters and their checks).
//
// Contract with the caller: while the dialog is open it changes nothing that is in force; it edits
// the caller's copy only. FltExec returns 1 when the copy holds the dialog's values and has been
// saved under the shown name; the caller then takes it over. Save, Load and Delete act on the
// filter files at once, as the user confirmed them. Deleting a listed filter also ends that
// filter: when the dialog then ends without 1, the caller puts the cleared filter in force in its
// place. FltTakeOver does what the caller does.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/FilterFile.h"
#include "core/Records.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimeEdit;
class QWidget;

namespace z102::ui {

class EntryController;

inline constexpr int kFltHelpDisplay = 6100;
inline constexpr int kFltHelpRecording = 6300;
// The file of a saved filter, data folder + name + "." + the filter extension (core/FilterFile.h).
using core::FltFileName;

// A check list's items as bits, item i as bit i, and back, for the first count items.
std::uint16_t ChlbToBits(const QListWidget* list, int count);
void BitsToChlb(QListWidget* list, std::uint16_t bits, int count);

// What the load and save menu asks of its file dialog.
struct FltFileRequest {
    bool save = false;         // save dialog (asks before overwriting) or open dialog (file must exist)
    QString title;
    QString defaultSuffix;
    QString nameFilter;
    QString folder;
    QString fileName;
};

class TfmFlt final : public QDialog {
public:
    using PickList = std::function<int(int x, int y, int kind, int count, core::T_SeLiEl& element)>;
    using FileDialog = std::function<bool(const FltFileRequest& request, QString& file)>;

    // The four controls of a condition row, its label, its field id and the largest value it takes.
    struct Row {
        QLabel* label = nullptr;
        QComboBox* mode = nullptr;
        QLineEdit* w1 = nullptr;
        QComboBox* kind = nullptr;
        QLineEdit* w2 = nullptr;
        int id = 0;
        std::int32_t max = 0;
    };
    // The form's controls, for the tests: the saved-filter row, the time window, the two check
    // lists, the condition rows (FltZeilen[0] is row 1, the telegram number), the buttons, the
    // status bar and the load and save menu.
    struct Controls {
        QWidget* plFlt = nullptr;
        QLabel* lblFlt = nullptr;
        QComboBox* cbFlt = nullptr;
        QPushButton* btnLoe = nullptr;
        QCheckBox* chbVon = nullptr;
        QDateEdit* dtVon = nullptr;
        QTimeEdit* tmVon = nullptr;
        QCheckBox* chbBis = nullptr;
        QDateEdit* dtBis = nullptr;
        QTimeEdit* tmBis = nullptr;
        QLabel* lblTStat = nullptr;
        QListWidget* chlbStat = nullptr;
        QLabel* lblTKen = nullptr;
        QListWidget* chlbTKen = nullptr;
        std::vector<Row> FltZeilen;
        QPushButton* btnOK = nullptr;
        QPushButton* btnAbbr = nullptr;
        QPushButton* btnReset = nullptr;
        QPushButton* btnHelp = nullptr;
        QStatusBar* stbar = nullptr;
        QMenu* pmLoadSave = nullptr;
        QAction* miLoad = nullptr;
        QAction* miSave = nullptr;
    };

    // Builds the form for the filter (the caller's copy, edited in place) with one condition row
    // per row of the filter; mainWindow places it (may be nullptr).
    TfmFlt(core::T_FltDef& flt, int helpContext, QWidget* mainWindow);

    const Controls& controls() const { return c_; }

    // After the modal run: on 1 the form's values go into the filter and the filter is saved under
    // the shown name. Returns 1, or 2 for a cancel or a save that failed (then reported).
    int Finish(int result);
    // A listed saved filter was deleted while the dialog was open.
    bool ListedDeleted() const { return listedDeleted_; }

    void FltToForm();
    void FormToFlt();
    // The save under the shown name after OK; false when the file could not be written.
    bool FltAutoSave();
    // Loads a filter file into the form; true when it was taken.
    bool FltLoadFile(const std::string& file);
    void FltSelectSaved(const std::string& file);
    // Position of the shown name in the list of saved filters, -1 when the name is not listed.
    int SelectedPos() const;

    void btnOkClick();
    void btnAbbrClick();
    void btnLoeClick();
    void btnResetClick();
    void btnHelpClick();
    void cbFltSelect();
    void miLoadClick();
    void miSaveClick();
    void edTypUrsUserCommand(QLineEdit* field);

    // Seams for the tests: the pick list of types and causes, and the load and save file dialog.
    PickList pickList;
    FileDialog fileDialog;

protected:
    // Esc and the close box: result 2.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The builders, one per group of controls.
    void BuildFileRow();
    void BuildTimeWindow();
    void BuildStatusList();
    void BuildChannelList();
    Row BuildConditionRow(int id, int addressRow, bool labelFirst);
    void BuildButtons();
    void BuildStatusBar();
    void BuildMenu();
    // Puts the controls into the form's layout, in rows of one pitch.
    void Arrange();
    void Connect();

    void SetHinweis(QWidget* control);
    const Row* ValueFieldRow(const QObject* field) const;
    bool FltFileDlg(bool save, QString& file);
    void FillFltCombo();
    void SelectName(const QString& name);

    Controls c_;
    QHBoxLayout* buttonRow_ = nullptr;  // the buttons' row, made with them, laid out by Arrange
    EntryController* ctrlFlt = nullptr;
    core::T_FltDef& FltEdit;
    int helpContext_;
    QWidget* mainWindow_;
    bool listedDeleted_ = false;
};

// How a run of the filter dialog ended.
struct FltExecResult {
    int result = 2;              // 1: the copy holds the dialog's values and is to be taken over
    bool listedDeleted = false;  // a listed saved filter was deleted while the dialog was open
};

// Runs the filter dialog modally on the caller's copy (help context 6100 display filter, 6300
// recording filter).
FltExecResult FltExec(core::T_FltDef& flt, int helpContext, QWidget* mainWindow);

// What the caller does with the filter in force when the dialog has ended: on 1 the copy takes its
// place, switched on when it restricts anything; otherwise, after the deletion of a listed filter,
// the cleared filter (switched off) takes its place; else it stays as it is.
void FltTakeOver(core::T_FltDef& inForce, const core::T_FltDef& copy, const FltExecResult& end);

}  // namespace z102::ui
