#pragma once
// The general parameters dialog: link address length, signatures, the structure of the common
// address, the maximum log size and the data folder.
//
// Contract: the dialog edits the caller's copy of the general parameters and, on OK, sets the data
// folder (AllgVar.DataDir) itself; Cancel, Esc and the close box change neither. What the changes
// mean (going offline, a new log size, another data folder) is the caller's to apply.
//
// The data folder decides where the settings, the log and the parameter file go: it is taken only
// when it is a folder the program can write into. A missing folder is offered for creation; a
// folder given as a relative path is taken as its absolute path.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "core/Records.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace z102::ui {

class EntryController;

// What a data folder typed or chosen by the user is, as the dialog judges it.
enum class DataDirState { Usable, Empty, Missing, NotFolder, NotWritable };
// error (when given) gets the system's reason of every state but Usable and Empty.
DataDirState CheckDataFolder(const std::string& folder, int* error = nullptr);
// The folder as the program keeps it: absolute, normalised, with a trailing '/'.
std::string DataFolderForm(const std::string& text);

// The largest maximum log size the dialog accepts; the smallest is 0 (a log of one block).
inline constexpr std::int32_t kAlgMaxLogMax = 2000;
inline constexpr std::int32_t kAlgMaxLogMin = 0;
inline constexpr int kAlgDataDirMaxLength = 150;

class TfmAlg final : public QDialog {
public:
    // Shows the copy; mainWindow places the dialog (may be nullptr). The copy must outlive the
    // dialog: OK writes into it.
    TfmAlg(core::T_ParAlg& copy, QWidget* mainWindow);
    // The field checks use the dialog: they end before it goes.
    ~TfmAlg() override;
    TfmAlg(const TfmAlg&) = delete;
    TfmAlg& operator=(const TfmAlg&) = delete;

    // OK (result 1 when every field is valid), Cancel (result 2), the help page.
    void btnOKClick();
    void btnAbbrClick();
    void btnHelpClick();
    // Browses for the data folder.
    void btnBrClick();
    // The fields' own checks (true: valid).
    bool edStatAdrUserValidation(const QString& text);
    bool edLogVerzUserValidation(const QString& text);
    EntryController* Controller() const { return ctrlAlg_; }

    // The folder browse dialog; returns the chosen folder or an empty string. Tests replace it.
    std::function<QString(QWidget* owner, const QString& start)> folderBrowse;

    QComboBox* cmbLink = nullptr;    // link address length in octets, 0..2
    QComboBox* cmbSig = nullptr;     // signatures on (1) or off (0)
    QLineEdit* edStatAdr = nullptr;  // structure of the common address
    QLineEdit* edMaxLog = nullptr;   // maximum log size in units of 1,024,000 bytes
    QLineEdit* edLogVerz = nullptr;  // data folder
    QPushButton* btnBr = nullptr;    // browse for the data folder
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbarAlg = nullptr;  // hint of the control that has the focus
    QLabel* lblLogVerzGrund = nullptr;  // why the data folder is refused; hidden while it is usable

protected:
    // Result 1 writes the fields into the copy and the data folder into AllgVar.DataDir.
    void done(int r) override;
    // Esc: as Cancel (result 2).
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The fields into the copy, the data folder into AllgVar.DataDir.
    void StoreFields();
    // Shows the reason of a refused data folder beside its field; empty hides it.
    void ShowFolderReason(const std::string& reason);
    // Steps the maximum log size by delta within its range.
    void StepMaxLog(int delta);

    core::T_ParAlg& copy_;  // the caller's copy, written on OK
    QWidget* mainWindow_;
    EntryController* ctrlAlg_ = nullptr;
    // Set for the data folder check that leaving the field runs when that is no time to ask.
    bool folderQuiet_ = false;
};

// Runs the dialog modally on the copy; returns 1 (OK) or 2. On 1 the copy holds the new values
// and AllgVar.DataDir the new data folder with a trailing '/'.
int AlgExec(core::T_ParAlg& copy, QWidget* mainWindow);

}  // namespace z102::ui
