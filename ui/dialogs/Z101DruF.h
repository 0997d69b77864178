#pragma once
// The print and export dialog: the log through the display filter, in the display format of the
// view, to a text file, to a printer or into a new log file.
//
// The output runs as an incremental job driven from the event loop (one step per zero-interval
// timer round), so the window and recording go on while it runs; Cancel, Esc and the window's
// close box stop it, and the dialog then closes with OK so that the settings are stored.
//
// Printing to a PDF file: with the kind "printer", a file name with the extension ".pdf" sends
// the pages into that PDF file (a bare name goes to the data folder) instead of the chosen
// printer.

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>

class QButtonGroup;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace z102::log {
class LogOutputJob;
}
namespace z102::platform {
class QtPageSink;
}

namespace z102::ui {

// The default output name.
std::string DrukStdName();

// The output file of a kind (0 text file, 1 printer, 2 new log file) for the text of the file
// list, or the program text of the refusal (name then empty).
struct OutputTarget {
    std::string name;
    int refusal = 0;
};
OutputTarget OutputName(int kind, const std::string& text);
// The kind "printer" prints into a PDF file of this name.
bool IsPdfName(const std::string& name);

class TfmDruk final : public QDialog {
public:
    // Sets up the dialog from the settings; mainWindow places it (may be nullptr).
    explicit TfmDruk(QWidget* mainWindow);
    ~TfmDruk() override;
    TfmDruk(const TfmDruk&) = delete;
    TfmDruk& operator=(const TfmDruk&) = delete;

    void btnOKClick();
    void btnAbbrClick();
    void btnHelpClick();
    void rgrAusgClick();
    // Moves the progress bar; true when the user has asked to cancel.
    bool DrukFortschritt(int position);
    // One step of the running output (the timer's work); false when no output runs any more.
    bool Schritt();
    bool Running() const { return job_ != nullptr; }
    int Kind() const;
    void SetKind(int kind);
    // Records per step; tests make it small to reach the middle of an output.
    void SetStepBudget(int n) { stepBudget_ = n; }

    QLabel* lblHinweis = nullptr;
    QGroupBox* rgrAusg = nullptr;
    QButtonGroup* rgrAusgButtons = nullptr;
    QLabel* lblDruk = nullptr;
    QComboBox* pcbDruk = nullptr;
    QLabel* lblFile = nullptr;
    QComboBox* fcbFile = nullptr;
    QProgressBar* prbrDruk = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbrDruk = nullptr;

protected:
    // Result 1 stores the chosen kind, printer and file in the settings.
    void done(int r) override;
    // Esc: as Cancel.
    void reject() override;
    // The close box: as Cancel (during an output the dialog stays until the output has stopped).
    void closeEvent(QCloseEvent* event) override;

private:
    void SetHinweis(QWidget* now);
    void StartOutput(int kind, const std::string& name);

    QWidget* mainWindow_;
    bool DrukAbbruch = false;
    int stepBudget_;
    QTimer timer_;
    // Destroyed in reverse order: the job before the page sink before the printer.
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<platform::QtPageSink> sink_;
    std::unique_ptr<log::LogOutputJob> job_;
};

// Runs the dialog modally; stores kind, printer and file position in the settings on OK.
void DrukDialog(QWidget* mainWindow);

}  // namespace z102::ui
