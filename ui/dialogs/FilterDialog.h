#pragma once
// The filter dialog: edits one telegram filter (the display or the recording filter) on the
// caller's copy, and keeps named filter files, the raw 388-byte image of the filter.
//
// The caller passes a copy of the filter and takes it over only when FltExec returns 1. Save,
// Load and Delete work on the files at once, and Delete of a listed filter also puts the emptied
// filter into force in ParAlg (display filter for help context 6100, recording filter otherwise),
// whether the dialog is then confirmed or cancelled.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/FilterFile.h"
#include "core/Records.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QStatusBar;
class QTimeEdit;
class QWidget;

namespace z102::ui {

class EntryController;

inline constexpr int kFltHelpDisplay = 6100;
inline constexpr int kFltHelpRecording = 6300;
using core::kFltFileSize;

// The file of a saved filter: data folder + name + "." + the filter extension.
std::string FltFileName(const std::string& name);
// The largest value the dialog accepts for a condition row of the field id (the smallest is 0).
std::int32_t FltKindMax(int id);

// The filter file's reading, checks and writing (core/FilterFile.h).
using core::FltFileRead;
using core::FltFileStatus;
using core::FltFileWrite;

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

    // Builds the form for the filter (edited in place) with one condition row per row of the
    // filter; mainWindow places it (may be nullptr).
    TfmFlt(core::T_FltDef& flt, int helpContext, QWidget* mainWindow);

    // After the modal run: on 1 the form's values go into the filter and the filter is saved under
    // the shown name. Returns 1, or 2 for a cancel or a save that failed (then reported).
    int Finish(int result);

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

    // The four controls of a condition row, its label and its field id.
    struct Row {
        QLabel* label = nullptr;
        QComboBox* mode = nullptr;
        QLineEdit* w1 = nullptr;
        QComboBox* kind = nullptr;
        QLineEdit* w2 = nullptr;
        int id = 0;
        std::int32_t max = 0;
    };
    std::vector<Row> FltZeilen;

    // Seams for the tests: the pick list of types and causes, and the load and save file dialog.
    PickList pickList;
    FileDialog fileDialog;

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
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbar = nullptr;
    EntryController* ctrlFlt = nullptr;
    QMenu* pmLoadSave = nullptr;
    QAction* miLoad = nullptr;
    QAction* miSave = nullptr;

protected:
    // Esc and the close box: result 2.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetHinweis(QWidget* control);
    const Row* ValueFieldRow(const QObject* field) const;
    bool FltFileDlg(bool save, QString& file);
    void FillFltCombo();
    void SelectName(const QString& name);

    core::T_FltDef& FltEdit;
    int helpContext_;
    QWidget* mainWindow_;
};

// Runs the filter dialog modally on the caller's copy (help context 6100 display filter, 6300
// recording filter); returns 1 when the copy is to be taken over, else 2.
int FltExec(core::T_FltDef& flt, int helpContext, QWidget* mainWindow);

}  // namespace z102::ui
