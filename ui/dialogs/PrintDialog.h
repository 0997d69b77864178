#pragma once
// The print and export dialog: the log through the display filter, in the display format of the
// view, to a text file, to a printer or into a new log file.
//
// The output runs as an incremental job driven from the event loop (one step per zero-interval
// timer round), so the window and recording go on while it runs; Cancel, Esc and the window's
// close box stop it, and the dialog then closes with OK so that the settings are stored.
//
// Printing into a PDF file: the printer list ends with the entry "PDF file"; with it the printout
// goes into the PDF file named in the file list (a bare name goes to the data folder, a name
// without extension gets ".pdf"). With no printer installed it is the list's only entry, and the
// dialog says so. A printer that cannot print is named in a message before the output starts.
//
// An output that would replace a file (a text file, a new log file, a PDF file) asks first,
// naming the file: Yes replaces it, No goes back to the dialog.

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>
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
struct OutputResult;
}
namespace z102::platform {
class QtPageSink;
}

namespace z102::ui {

// The default output name.
std::string DrukStdName();

// The output file of a kind (0 text file, 1 printer, 2 new log file; pdf: the printer kind into a
// PDF file) for the text of the file list, or the program text of the refusal (name then empty).
struct OutputTarget {
    std::string name;
    int refusal = 0;
};
OutputTarget OutputName(int kind, const std::string& text, bool pdf = false);

class TfmDruk final : public QDialog {
public:
    // Sets up the dialog from the settings; mainWindow places it (may be nullptr). printers: the
    // names of the installed printers, by default the system's (tests give their own).
    explicit TfmDruk(QWidget* mainWindow, std::optional<QStringList> printers = std::nullopt);
    ~TfmDruk() override;
    TfmDruk(const TfmDruk&) = delete;
    TfmDruk& operator=(const TfmDruk&) = delete;

    // Checks the output name and printer, then starts the output.
    void btnOKClick();
    // Stops a running output; without one, closes with result 2.
    void btnAbbrClick();
    // The dialog's help page.
    void btnHelpClick();
    // A new output kind: the file list shows the files of that kind in the data folder.
    void rgrAusgClick();
    // Moves the progress bar; true when the user has asked to cancel.
    bool DrukFortschritt(int position);
    // One step of the running output (the timer's work); false when no output runs any more.
    bool OutputStep();
    bool Running() const { return job_ != nullptr; }
    // The output kind chosen: 0 text file, 1 printer, 2 new log file.
    int Kind() const;
    void SetKind(int kind);
    // The printer list's entry "PDF file" (its last entry) is chosen.
    bool PdfChosen() const;
    // The position of the entry "PDF file" in the printer list.
    int PdfEntry() const { return printerCount_; }
    // Records per step; tests make it small to reach the middle of an output.
    void SetStepBudget(int n) { stepBudget_ = n; }

    QLabel* lblHinweis = nullptr;            // the note: what is output, and the data folder
    QGroupBox* rgrAusg = nullptr;            // output kind: text file, printer, new log file
    QButtonGroup* rgrAusgButtons = nullptr;  // the three kind buttons, ids 0..2
    QLabel* lblDruk = nullptr;               // caption of the printer list
    QComboBox* pcbDruk = nullptr;            // the printers, and "PDF file" last
    // Shown only when no printer is installed.
    QLabel* lblNoPrinter = nullptr;
    QLabel* lblFile = nullptr;         // caption of the file list
    QComboBox* fcbFile = nullptr;      // output file name, with the data folder's files of the kind
    QProgressBar* prbrDruk = nullptr;  // progress of the running output, 0..100
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbrDruk = nullptr;    // hint of the control that has the focus

protected:
    // Result 1 stores the chosen kind, printer and file in the settings.
    void done(int r) override;
    // Esc: as Cancel.
    void reject() override;
    // The close box: as Cancel (during an output the dialog stays until the output has stopped).
    void closeEvent(QCloseEvent* event) override;

private:
    void SetHinweis(QWidget* now);
    // True when the output of kind may go to name: it replaces no file there, or the user agreed
    // to replace the one there (a question naming it; No goes back to the dialog).
    bool ReplaceAgreed(int kind, const std::string& name) const;
    // The printer of the chosen entry; nullptr after a message when the printer cannot print.
    std::unique_ptr<QPrinter> MakePrinter(const std::string& name);
    void StartOutput(int kind, const std::string& name, std::unique_ptr<QPrinter> printer);
    // The end of an output: its failure, once, with the file or printer and the reason.
    void Report(log::OutputResult result) const;

    QWidget* mainWindow_;
    int printerCount_ = 0;     // installed printers listed before "PDF file"
    bool DrukAbbruch = false;  // the user asked to cancel the running output
    int kind_ = 0;             // of the running output
    std::string name_;         // of the running output
    QString printerName_;      // of the running output on a printer
    int stepBudget_;           // records per output step
    QTimer timer_;             // drives the output steps
    // Destroyed in reverse order: the job before the page sink before the printer.
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<platform::QtPageSink> sink_;
    std::unique_ptr<log::LogOutputJob> job_;
};

// Runs the dialog modally; stores kind, printer and file position in the settings on OK.
void DrukDialog(QWidget* mainWindow);

}  // namespace z102::ui
