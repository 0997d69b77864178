// The print and export dialog: the log through the display filter to a file, printer or new log.
#include "ui/dialogs/PrintDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "log/LogOutput.h"
#include "platform/qt/FormHelpers.h"
#include "platform/qt/QtPageSink.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

namespace fs = std::filesystem;

constexpr int kKinds = 3;
constexpr int kKindText = 0;
constexpr int kKindPrinter = 1;
constexpr int kKindNewLog = 2;

constexpr int kTxtCaption = 1312;
constexpr int kTxtKindCaption = 1313;
constexpr int kTxtKinds = 1314;
constexpr int kTxtIsOpenLog = 1315;
constexpr int kTxtPrinter = 1316;
constexpr int kTxtFile = 1317;
constexpr int kTxtNoName = 1318;
constexpr int kTxtNote1 = 1319;
constexpr int kTxtNote2 = 1320;
constexpr int kTxtNote3 = 1321;
constexpr int kTxtLogExt = 1200;
constexpr int kTxtRunning = 1190;
constexpr int kTxtPdfEntry = 2062;
constexpr int kTxtNoPrinter = 2063;
constexpr int kTagFile = 876;
constexpr int kTagPdfFile = 2064;
constexpr int kTxtFileNotWritten = 2065;
constexpr int kTxtPrinterFailed = 2066;
constexpr int kTxtReplaceFile = 1720;  // file
constexpr int kHelpContext = 1100;
using platform::kBelowMainWindowTop;

constexpr const char* kMaskText = "*.txt";
constexpr const char* kMaskLog = "*.lg1";
constexpr const char* kMaskPdf = "*.pdf";
constexpr const char* kTextExt = ".txt";
constexpr const char* kPdfExt = ".pdf";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::string DrukStdName() { return "Log101"; }

OutputTarget OutputName(int kind, const std::string& text, bool pdf) {
    // Every output but a printer's pages has a file, which needs a name.
    const bool file = kind != kKindPrinter || pdf;
    if (file && fs::path(text).filename().empty()) return {{}, kTxtNoName};
    fs::path p(text);
    if (!p.has_parent_path()) p = fs::path(core::AllgVar.DataDir + text);
    if (kind == kKindNewLog) {
        p.replace_extension(core::TxtHolen(kTxtLogExt));
    } else if (kind == kKindText && !p.has_extension()) {
        p += kTextExt;
    } else if (kind == kKindPrinter && pdf && !p.has_extension()) {
        p += kPdfExt;
    }
    std::string name = p.string();
    // The open log is never the target; the same file under another spelling is the same file.
    if (core::SameFile(name, core::AllgVar.dtLog)) return {{}, kTxtIsOpenLog};
    return {std::move(name), 0};
}

TfmDruk::TfmDruk(QWidget* mainWindow, std::optional<QStringList> printers)
    : QDialog(mainWindow), mainWindow_(mainWindow), stepBudget_(log::LogOutputJob::kStepBudget) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, kHelpContext, mainWindow);
    SetCtrlText(kTxtCaption, this);

    lblHinweis = new QLabel(this);
    lblHinweis->setWordWrap(true);
    lblHinweis->setText(Txt(kTxtNote1) + "\n" + Txt(kTxtNote2) + "\n" + Txt(kTxtNote3) + QString::fromStdString(core::AllgVar.DataDir));

    rgrAusg = new QGroupBox(this);
    SetCtrlText(kTxtKindCaption, rgrAusg);
    SetCtrlTag(rgrAusg, kTagHintChoose);
    rgrAusgButtons = new QButtonGroup(this);
    auto* kinds = new QHBoxLayout(rgrAusg);
    const std::vector<std::string> items = core::TxtCommaList(kTxtKinds);
    for (int k = 0; k < kKinds; ++k) {
        auto* b = new QRadioButton(k < static_cast<int>(items.size()) ? QString::fromStdString(items[static_cast<std::size_t>(k)]) : QString(), rgrAusg);
        rgrAusgButtons->addButton(b, k);
        kinds->addWidget(b);
    }

    lblDruk = new QLabel(this);
    pcbDruk = new QComboBox(this);
    // The installed printers keep their positions (the settings store a position); the PDF file
    // comes after them.
    const QStringList names = printers ? *printers : QPrinterInfo::availablePrinterNames();
    printerCount_ = static_cast<int>(names.size());
    pcbDruk->addItems(names);
    pcbDruk->addItem(Txt(kTxtPdfEntry));
    lblDruk->setBuddy(pcbDruk);
    SetCtrlText(kTxtPrinter, lblDruk);
    SetCtrlTag(pcbDruk, kTagHintChoose);
    lblNoPrinter = new QLabel(this);
    lblNoPrinter->setWordWrap(true);
    SetCtrlText(kTxtNoPrinter, lblNoPrinter);
    lblNoPrinter->setVisible(printerCount_ == 0);

    lblFile = new QLabel(this);
    fcbFile = new QComboBox(this);
    fcbFile->setEditable(true);
    fcbFile->setInsertPolicy(QComboBox::NoInsert);
    fcbFile->setMinimumContentsLength(32);
    lblFile->setBuddy(fcbFile);
    SetCtrlText(kTxtFile, lblFile);
    SetCtrlTag(fcbFile, kTagFile);

    prbrDruk = new QProgressBar(this);
    prbrDruk->setRange(0, 100);
    prbrDruk->setValue(0);

    const DialogButtons foot = MakeDialogButtons(this);
    btnOK = foot.ok;
    btnAbbr = foot.cancel;
    btnHelp = foot.help;

    stbrDruk = new HintStatusBar(this);
    stbrDruk->setSizeGripEnabled(false);

    auto* fields = new QGridLayout;
    fields->addWidget(lblDruk, 0, 0);
    fields->addWidget(pcbDruk, 0, 1);
    fields->addWidget(lblNoPrinter, 1, 1);
    fields->addWidget(lblFile, 2, 0);
    fields->addWidget(fcbFile, 2, 1);
    QHBoxLayout* buttons = foot.row;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHinweis);
    layout->addWidget(rgrAusg);
    layout->addLayout(fields);
    layout->addWidget(prbrDruk);
    layout->addLayout(buttons);
    layout->addWidget(stbrDruk);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(rgrAusgButtons, &QButtonGroup::idClicked, this, [this](int) { rgrAusgClick(); });
    // The PDF file shows the PDF files of the folder.
    connect(pcbDruk, &QComboBox::currentIndexChanged, this, [this](int) { rgrAusgClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, [this] { btnAbbrClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { SetHinweis(now); });
    connect(&timer_, &QTimer::timeout, this, [this] { OutputStep(); });
    timer_.setInterval(0);

    // The settings: kind (which sets the file mask), printer, file.
    SetKind(core::Setup.printKind);
    const int printer = core::Setup.printPrinter;
    // Without a printer the PDF file is the one way to print.
    pcbDruk->setCurrentIndex(printer >= 0 && printer < pcbDruk->count() ? printer : printerCount_ == 0 ? PdfEntry() : -1);
    fcbFile->setEditText(QString::fromStdString(DrukStdName()));
    const int file = core::Setup.printFile;
    if (file >= 0 && file < fcbFile->count()) fcbFile->setCurrentIndex(file);
    prbrDruk->hide();

    if (mainWindow_) {
        adjustSize();
        move(platform::RechterRand(mainWindow_, width()), mainWindow_->y() + kBelowMainWindowTop);
    }
}

TfmDruk::~TfmDruk() {
    // Focus moves while the children go: no hint may reach the half-destroyed form.
    disconnect(qApp, nullptr, this, nullptr);
    timer_.stop();
    // A job still running is ended like a cancel before its page sink goes.
    job_.reset();
}

int TfmDruk::Kind() const { return std::max(rgrAusgButtons->checkedId(), kKindText); }

void TfmDruk::SetKind(int kind) {
    if (kind < 0 || kind >= kKinds) kind = kKindText;
    rgrAusgButtons->button(kind)->setChecked(true);
    rgrAusgClick();
}

bool TfmDruk::PdfChosen() const { return pcbDruk->currentIndex() == PdfEntry(); }

void TfmDruk::rgrAusgClick() {
    const QString kept = fcbFile->currentText();
    const QDir folder(QString::fromStdString(core::AllgVar.DataDir));
    const bool pdf = Kind() == kKindPrinter && PdfChosen();
    const QStringList files = folder.entryList({Kind() == kKindNewLog ? kMaskLog : pdf ? kMaskPdf : kMaskText}, QDir::Files, QDir::Name);
    SetCtrlTag(fcbFile, pdf ? kTagPdfFile : kTagFile);
    if (fcbFile->hasFocus()) SetStatusTextNr(stbrDruk, CtrlTag(fcbFile));
    fcbFile->clear();
    fcbFile->addItems(files);
    fcbFile->setCurrentIndex(-1);
    fcbFile->setEditText(kept);
}

void TfmDruk::btnOKClick() {
    if (Running()) return;
    const int kind = Kind();
    const OutputTarget target = OutputName(kind, fcbFile->currentText().toStdString(), kind == kKindPrinter && PdfChosen());
    if (target.refusal != 0) {
        core::MeldungTxt(target.refusal, platform::DialogType::Error);
        return;
    }
    // A file the output would replace (a text file of the user's, a log, a PDF file) is replaced
    // only when the user says so; No goes back to the dialog.
    if (!ReplaceAgreed(kind, target.name)) return;
    std::unique_ptr<QPrinter> printer;
    if (kind == kKindPrinter) {
        // A printer that cannot print is named now; the dialog stays for another choice.
        printer = MakePrinter(target.name);
        if (!printer) return;
    }
    StartOutput(kind, target.name, std::move(printer));
}

bool TfmDruk::ReplaceAgreed(int kind, const std::string& name) const {
    // The printer's pages replace no file; nor does a name that is free. What is there and is no
    // regular file (a folder, a FIFO) is not replaced either: the output names it with the reason.
    if (kind == kKindPrinter && !PdfChosen()) return true;
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(name, ec))) return true;
    return core::MeldungPos(core::TxtFormat(kTxtReplaceFile, {core::EscapeControls(name)}), platform::DialogType::Question,
                            platform::Buttons::YesNo) == platform::Answer::Yes;
}

std::unique_ptr<QPrinter> TfmDruk::MakePrinter(const std::string& name) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (PdfChosen()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(Q(name));
        printerName_.clear();
        return printer;
    }
    if (pcbDruk->currentIndex() >= 0) printer->setPrinterName(pcbDruk->currentText());
    // Without the chosen printer (or any) the pages would go nowhere, or into a file nobody named.
    const QString wanted = pcbDruk->currentIndex() >= 0 ? pcbDruk->currentText() : printer->printerName();
    if (printer->outputFormat() != QPrinter::NativeFormat || printer->printerName().isEmpty() || printer->printerName() != wanted) {
        core::Meldung(core::TxtFormat(kTxtPrinterFailed, {core::EscapeControls(wanted.toStdString())}), platform::DialogType::Error);
        return nullptr;
    }
    printerName_ = wanted;
    return printer;
}

void TfmDruk::StartOutput(int kind, const std::string& name, std::unique_ptr<QPrinter> printer) {
    SetCtrlTag(btnOK, kTxtRunning);
    SetStatusTextNr(stbrDruk, kTxtRunning);
    btnOK->hide();
    btnHelp->hide();
    // The choice stands while its output runs: it is what the settings keep afterwards.
    rgrAusg->setEnabled(false);
    pcbDruk->setEnabled(false);
    fcbFile->setEnabled(false);
    prbrDruk->setValue(0);
    prbrDruk->show();
    DrukAbbruch = false;
    kind_ = kind;
    name_ = name;
    printer_ = std::move(printer);
    if (printer_) sink_ = std::make_unique<platform::QtPageSink>(printer_.get());
    job_ = log::DrukLog(name, kind, sink_.get());
    timer_.start();
}

bool TfmDruk::OutputStep() {
    if (!job_) {
        timer_.stop();
        return false;
    }
    if (job_->Step(stepBudget_)) {
        if (DrukFortschritt(job_->Percent())) job_->Cancel();
        return true;
    }
    timer_.stop();
    log::OutputResult result = job_->Result();
    job_.reset();
    if (sink_ && sink_->Error() != 0) result.io = sink_->Error();
    sink_.reset();
    printer_.reset();
    DrukFortschritt(100);
    Report(result);
    done(1);
    return false;
}

void TfmDruk::Report(log::OutputResult result) const {
    // The job's failure, with the file or the printer and the reason, reaches the user here and
    // only here.
    if (result.failed && kind_ == kKindPrinter) {
        result.failed = false;
        if (printerName_.isEmpty()) {
            // The PDF file: the sink knows why it could not be written.
            core::Meldung(core::TxtFormat(kTxtFileNotWritten, {core::EscapeControls(name_), log::IoReason(result.io)}),
                          platform::DialogType::Error);
        } else {
            core::Meldung(core::TxtFormat(kTxtPrinterFailed, {core::EscapeControls(printerName_.toStdString())}), platform::DialogType::Error);
        }
    }
    log::LogOutputReport(result);
}

bool TfmDruk::DrukFortschritt(int position) {
    if (prbrDruk->value() != position) prbrDruk->setValue(position);
    return DrukAbbruch;
}

void TfmDruk::btnAbbrClick() {
    if (Running()) {
        DrukAbbruch = true;
        return;
    }
    done(2);
}

void TfmDruk::btnHelpClick() { ShowWindowHelp(this); }

void TfmDruk::done(int r) {
    // Only the end of an output closes the dialog while it runs.
    if (Running()) {
        DrukAbbruch = true;
        return;
    }
    if (r == 1) {
        core::Setup.printKind = Kind();
        core::Setup.printPrinter = pcbDruk->currentIndex();
        core::Setup.printFile = static_cast<std::int32_t>(fcbFile->findText(fcbFile->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    QDialog::done(r);
}

void TfmDruk::reject() { btnAbbrClick(); }

void TfmDruk::closeEvent(QCloseEvent* event) {
    if (Running()) {
        btnAbbrClick();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfmDruk::SetHinweis(QWidget* now) {
    // The hint belongs to the control itself or to the control that holds it (a combo box's line
    // edit, a radio button of the group).
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        if (w->window() != this) return;
        if (w->property("tag").isValid()) {
            SetStatusTextNr(stbrDruk, CtrlTag(w));
            return;
        }
    }
}

void DrukDialog(QWidget* mainWindow) {
    TfmDruk dialog(mainWindow);
    dialog.exec();
}

}  // namespace z102::ui
