// The modem dial window of a channel: its modem record, command lines, hang-up and modem files.
#include "ui/dialogs/ModemWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QValidator>
#include <QVBoxLayout>
#include <cstring>
#include <optional>

#include "core/Channel.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/Texts.h"
#include "link/EngineHooks.h"
#include "link/LogRecords.h"
#include "link/Master.h"
#include "link/Modem.h"
#include "log/ParamFile.h"
#include "platform/SerialPort.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/ToolkitLanguage.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

constexpr int kTxtAskSavePar = 1134;
constexpr int kTxtCaption = 1975;
constexpr int kTxtModem = 1976;
constexpr int kTxtBef = 1977;
constexpr int kTxtSend = 1978;
constexpr int kTxtBreak = 1979;
constexpr int kTxtDtr = 1980;
constexpr int kTxtDauer = 1981;
constexpr int kTxtLink = 1983;
constexpr int kTxtConnect = 1985;
constexpr int kTxtStatus = 1986;
constexpr int kTxtOffline = 1987;
constexpr int kTxtModemState = 1988;
constexpr int kTxtLinkState = 1989;
constexpr int kTxtFileDamaged = 1990;
constexpr int kTxtFileNotWritten = 1991;
constexpr int kTxtLoad = 1992;
constexpr int kTxtSave = 1993;
constexpr int kTxtFileFilter = 1994;
constexpr int kTxtFileExt = 1995;
constexpr int kTagAtLine = 1996;
constexpr int kTagConnect = 2000;  // hint of the connect answer
constexpr int kTxtDcd = 1997;
constexpr int kTxtNoCarrier = 1998;  // + 1 with carrier
constexpr int kTxtHangUpByUser = 2005;
constexpr int kTxtAta = 2010;
constexpr int kHelpContext = 5900;
constexpr int kModemWindowBelowTop = 24;

using core::kModemId;

QPointer<TfmWahl> g_fmWahl;

// Typing and pasting into a command line: printable ASCII only; the connect answer upper-cased.
class AtValidator final : public QValidator {
public:
    AtValidator(bool upper, QObject* parent) : QValidator(parent), upper_(upper) {}
    State validate(QString& input, int& /*pos*/) const override {
        if (upper_) input = input.toUpper();
        for (const QChar c : input) {
            if (c.unicode() > 0x7F || !core::AtZeichenErlaubt(static_cast<char>(c.unicode()))) return Invalid;
        }
        return Acceptable;
    }

private:
    bool upper_;
};

QLineEdit* NewAtEdit(QWidget* form, bool upper) {
    auto* e = new QLineEdit(form);
    e->setMaxLength(static_cast<int>(core::T_AtStr::capacity));
    e->setValidator(new AtValidator(upper, e));
    SetCtrlTag(e, kTagAtLine);
    return e;
}

// Rewrites the stored line only when it changed, then with a clean tail: an unchanged line keeps
// its bytes, so taking the fields alone is no change of the record.
void AtStrHolen(core::T_AtStr& s, const QString& text) {
    const std::string v = AtText(text);
    if (v == s.bytes()) return;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.setBytes(v);
}



void ShowLinkStateIfChanged(core::T_ComVar& ch, core::Lks before) {
    if (ch.se.lks != before) link::ShowLinkState(ch);
}

// The link is at rest: waiting for a connection, or the link procedure between its requests, with
// no connection running. Not at rest: a request awaits its reply or a pause runs (states 2 to 5),
// a modem connection is open or being ended (states 7 to 9, or the connection timers run).
bool LinkAtRest(const core::T_ComVar& ch) {
    const core::Lks s = ch.se.lks;
    const bool restState = s == core::Lks::None || s == core::Lks::Idle || s == core::Lks::ModemWaiting;
    return restState && ch.se.udauer == 0 && ch.se.ulink == 0;
}

}  // namespace

std::string AtText(const QString& text) {
    std::string out;
    for (const QChar c : text) {
        if (out.size() == core::T_AtStr::capacity) break;
        const char16_t u = c.unicode();
        if (u <= 0x7F && core::AtZeichenErlaubt(static_cast<char>(u))) out.push_back(static_cast<char>(u));
    }
    return out;
}

TfmWahl::TfmWahl(core::T_ComVar& ch, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), ch_(ch), modemAtOpen_(ch.wm) {
    setAttribute(Qt::WA_DeleteOnClose);
    SetHelpContext(this, kHelpContext, mainWindow);
    SetCtrlText(kTxtCaption, this);

    cbModem = new QCheckBox(this);
    SetCtrlText(kTxtModem, cbModem);
    cbAta = new QCheckBox(this);
    SetCtrlText(kTxtAta, cbAta);

    lblBef = new QLabel(this);
    SetCtrlText(kTxtBef, lblBef);
    for (int i = 0; i < 4; ++i) {
        edBef[i] = NewAtEdit(this, false);
        btnSend[i] = new QPushButton(this);
        SetCaptionHint(kTxtSend, btnSend[i]);
        btnSend[i]->setAutoDefault(false);
    }
    lblBef->setBuddy(edBef[0]);
    lblBreak = new QLabel(this);
    SetCtrlText(kTxtBreak, lblBreak);
    edBreak = NewAtEdit(this, false);
    lblBreak->setBuddy(edBreak);
    btnBreak = new QPushButton(this);
    SetCaptionHint(kTxtSend, btnBreak);
    btnBreak->setAutoDefault(false);
    lblConnect = new QLabel(this);
    SetCtrlText(kTxtConnect, lblConnect);
    edConnect = NewAtEdit(this, true);
    SetCtrlTag(edConnect, kTagConnect);
    lblConnect->setBuddy(edConnect);

    auto* lblDauer = new QLabel(this);
    sfDauer = new QLineEdit(this);
    lblDauer->setBuddy(sfDauer);
    SetFieldLabel(kTxtDauer, sfDauer);
    auto* lblLink = new QLabel(this);
    sfLink = new QLineEdit(this);
    lblLink->setBuddy(sfLink);
    SetFieldLabel(kTxtLink, sfLink);
    entry = new EntryController(this);
    entry->AddIntField(sfDauer, core::kModemDauerMin, core::kModemDauerMax);
    entry->AddIntField(sfLink, core::kModemLinkMin, core::kModemLinkMax);

    btnDTR = new QPushButton(this);
    SetCaptionHint(kTxtDtr, btnDTR);
    btnDTR->setAutoDefault(false);
    lblStatus = new QLabel(this);
    SetCtrlText(kTxtStatus, lblStatus);
    lblProgStat = new QLabel(this);
    lblDcd = new QLabel(this);
    SetCtrlText(kTxtDcd, lblDcd);
    lblDcdStat = new QLabel(this);

    const DialogButtons foot = MakeDialogButtons(this, {.texts = {kTxtButtonOK, kTxtButtonHelp}});
    btnOK = foot.ok;
    btnHelp = foot.help;
    stbrSeTe = new HintStatusBar(this);
    stbrSeTe->setSizeGripEnabled(false);

    // The context menu of the window: load and save a modem file.
    miLoad = new QAction(Txt(kTxtLoad), this);
    miSave = new QAction(Txt(kTxtSave), this);
    addAction(miLoad);
    addAction(miSave);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(cbModem, row, 0, 1, 2);
    grid->addWidget(cbAta, row++, 2);
    for (int i = 0; i < 4; ++i) {
        if (i == 0) grid->addWidget(lblBef, row, 0);
        grid->addWidget(edBef[i], row, 1);
        grid->addWidget(btnSend[i], row++, 2);
    }
    grid->addWidget(lblBreak, row, 0);
    grid->addWidget(edBreak, row, 1);
    grid->addWidget(btnBreak, row++, 2);
    grid->addWidget(lblConnect, row, 0);
    grid->addWidget(edConnect, row++, 1);
    grid->addWidget(lblDauer, row, 0);
    grid->addWidget(sfDauer, row++, 1);
    grid->addWidget(lblLink, row, 0);
    grid->addWidget(sfLink, row, 1);
    grid->addWidget(btnDTR, row++, 2);
    grid->addWidget(lblStatus, row, 0);
    grid->addWidget(lblProgStat, row++, 1);
    grid->addWidget(lblDcd, row, 0);
    grid->addWidget(lblDcdStat, row++, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(foot.row);
    layout->addWidget(stbrSeTe);

    fileDialog = [this](bool save) { return WahlDlgVorb(save); };

    ShowState();
    WahlParZeigen();

    connect(cbModem, &QCheckBox::clicked, this, [this] { cbModemClick(); });
    connect(cbAta, &QCheckBox::clicked, this, [this] { cbModemClick(); });
    connect(edConnect, &QLineEdit::textChanged, this, [this] { edConnectChange(); });
    for (int i = 0; i < 4; ++i) connect(btnSend[i], &QPushButton::clicked, this, [this, i] { btnSendClick(i); });
    connect(btnBreak, &QPushButton::clicked, this, [this] { btnBreakClick(); });
    connect(btnDTR, &QPushButton::clicked, this, [this] { btnDTRClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(miLoad, &QAction::triggered, this, [this] { miLoadClick(); });
    connect(miSave, &QAction::triggered, this, [this] { miSaveClick(); });
    InstallHints(this, stbrSeTe);
    InstallKeyEnterNext(this);

    adjustSize();
    if (mainWindow) move(platform::RechterRand(mainWindow, width()), mainWindow->y() + kModemWindowBelowTop);
    btnSend[0]->setFocus();
}

TfmWahl::~TfmWahl() {
    // Gone with the main window without being closed: the fields are taken, nothing is asked.
    if (!closed_) WahlParHolen(false);
}

void TfmWahl::WahlParZeigen() {
    const core::T_Modem& wm = ch_.wm;
    cbModem->setChecked(wm.vorh != 0);
    cbAta->setChecked(wm.ata != 0);
    for (int i = 0; i < 4; ++i) edBef[i]->setText(QString::fromStdString(wm.at[i].str()));
    edBreak->setText(QString::fromStdString(wm.brk.str()));
    edConnect->setText(QString::fromStdString(wm.connect.str()));
    sfDauer->setText(QString::number(wm.dauer));
    sfLink->setText(QString::number(wm.link));
}

void TfmWahl::WahlParHolen(bool ask) {
    core::T_Modem& wm = ch_.wm;
    // The focus alone is no change.
    wm.ilo = platform::FormTag(this);
    modemAtOpen_.ilo = wm.ilo;
    wm.vorh = cbModem->isChecked() ? 1 : 0;
    wm.ata = cbAta->isChecked() ? 1 : 0;
    for (int i = 0; i < 4; ++i) AtStrHolen(wm.at[i], edBef[i]->text());
    AtStrHolen(wm.brk, edBreak->text());
    // A number field that fails its range keeps the value the record had.
    std::int32_t v = 0;
    if (entry->CheckField(sfDauer) && EntryController::IntValue(sfDauer, v)) wm.dauer = v;
    if (entry->CheckField(sfLink) && EntryController::IntValue(sfLink, v)) wm.link = v;

    if (!ask || std::memcmp(&wm, &modemAtOpen_, sizeof wm) == 0) return;
    // The parameter file holds channel 1's modem record. No and Cancel keep the change in memory;
    // the copy taken at opening stays, so the question can come again.
    const platform::Answer a = core::MeldungPos(core::TxtFormat(kTxtAskSavePar, {core::EscapeControls(core::AllgVar.dtSeTeLi)}),
                                                platform::DialogType::Question, platform::Buttons::YesNoCancel);
    if (a == platform::Answer::Yes) log::ParSave(core::AllgVar.dtSeTeLi);
}

void TfmWahl::ShowState() {
    if (!core::SetupOnline()) {
        SetCtrlText(kTxtOffline, lblProgStat);
        SetCtrlText(kTxtOffline, lblDcdStat);
        return;
    }
    SetCtrlText(core::IsModemState(ch_.se.lks) ? kTxtModemState : kTxtLinkState, lblProgStat);
    platform::SerialPort* port = ch_.pCp;
    const bool dcd = port != nullptr && port->IsOpen() && (port->ModemStatus() & platform::kModemDcd) != 0;
    SetCtrlText(kTxtNoCarrier + (dcd ? 1 : 0), lblDcdStat);
}

void TfmWahl::cbModemClick() {
    const std::uint8_t vorh = cbModem->isChecked() ? 1 : 0;
    const bool modemChanged = vorh != ch_.wm.vorh;
    ch_.wm.vorh = vorh;
    // The link state starts anew: waiting for a connection with a modem, the start of the link
    // procedure without one. A change of the modem box always restarts it. The auto-answer box
    // restarts it only while the link is at rest (where it puts a state that does not fit the
    // modem record, after a modem file was loaded, right); an open connection, or one being hung
    // up, keeps its state, which a restart would cut off: its frames would be taken for modem
    // text and its hang-up or DTR restore would be skipped. The auto-answer flag itself is taken
    // when the window closes.
    if (!modemChanged && !LinkAtRest(ch_)) return;
    const core::Lks before = ch_.se.lks;
    core::ComLks(ch_);
    ShowLinkStateIfChanged(ch_, before);
}

void TfmWahl::edConnectChange() {
    // The receiver compares incoming modem text with it at once.
    AtStrHolen(ch_.wm.connect, edConnect->text());
}

void TfmWahl::btnSendClick(int i) {
    if (i < 0 || i >= 4) return;
    // The line as it stands in the field, stored or not.
    link::ModemBefehl(ch_, AtText(edBef[i]->text()));
}

void TfmWahl::btnBreakClick() {
    if (!core::SetupOnline()) {
        core::MeldungTxt(link::kTxtOffline, platform::DialogType::Error);
        return;
    }
    AtStrHolen(ch_.wm.brk, edBreak->text());
    link::SetLinkState(ch_, core::Lks::ModemHangUp);
    ch_.se.ubreak = 0;
    link::LogMeldung(kTxtHangUpByUser, 0);
}

void TfmWahl::btnDTRClick() {
    if (!core::SetupOnline()) {
        core::MeldungTxt(link::kTxtOffline, platform::DialogType::Error);
        return;
    }
    if (ch_.pCp != nullptr) ch_.pCp->SetDtr(!ch_.pCp->Dtr());
    // The modem states set DTR back after their passes.
    link::SetLinkState(ch_, core::Lks::ModemDtrToggled);
    ch_.se.ubreak = 0;
}

void TfmWahl::btnOKClick() {
    if (!entry->ValidateAll()) return;
    close();
}

void TfmWahl::btnHelpClick() { ShowWindowHelp(this); }

QString TfmWahl::WahlDlgVorb(bool save) {
    QFileDialog dlg(this, Txt(save ? kTxtSave : kTxtLoad), QString::fromStdString(core::AllgVar.DataDir));
    ShowFileListInProgramsLanguage(dlg);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(Txt(kTxtFileExt));
    dlg.setNameFilters(Txt(kTxtFileFilter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    dlg.selectFile(QStringLiteral("Modem"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
}

void TfmWahl::miLoadClick() {
    const QString name = fileDialog ? fileDialog(false) : QString();
    if (!name.isEmpty()) LoadModemFile(name.toStdString());
}

void TfmWahl::miSaveClick() {
    const QString name = fileDialog ? fileDialog(true) : QString();
    if (!name.isEmpty()) SaveModemFile(name.toStdString());
}

bool TfmWahl::LoadModemFile(const std::string& name) {
    // A file that cannot be read or is not a sound modem record changes nothing, and says so: a
    // file that could not be read with the system's reason, a device or a folder as no regular
    // file (it is not opened), anything else as damaged.
    core::FileBytes read;
    core::T_Modem m = ch_.wm;
    if (!core::ReadModemFile(name, m, &read)) {
        const bool unread = read.refusal == core::ReadRefusal::Missing || read.refusal == core::ReadRefusal::Failed ||
                            read.refusal == core::ReadRefusal::NotRegular;
        core::Meldung(unread ? core::FileNotReadMessage(name, read) : core::TxtFormat(kTxtFileDamaged, {core::EscapeControls(name)}),
                      platform::DialogType::Error);
        return false;
    }
    ch_.wm = m;
    WahlParZeigen();
    return true;
}

bool TfmWahl::SaveModemFile(const std::string& name) {
    if (!entry->ValidateAll()) return false;
    WahlParHolen(true);
    ch_.wm.id = kModemId;
    if (!core::WriteFileAtomic(name, ModemFileImage(ch_.wm))) {
        core::Meldung(core::TxtFormat(kTxtFileNotWritten, {core::EscapeControls(name)}), platform::DialogType::Error);
        return false;
    }
    return true;
}

void TfmWahl::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        closed_ = true;
        WahlParHolen(true);
    }
    // Freed once the event loop runs again; until then it is no longer the open window.
    if (g_fmWahl == this) g_fmWahl = nullptr;
    e->accept();
}

void TfmWahl::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void WahlZeigen(QWidget* mainWindow, core::T_ComVar& ch) {
    if (g_fmWahl) {
        g_fmWahl->raise();  // the open window comes to the front as it is
    } else {
        g_fmWahl = new TfmWahl(ch, mainWindow);
    }
    g_fmWahl->show();
    g_fmWahl->activateWindow();
}

void WahlZeigen(QWidget* mainWindow) { WahlZeigen(mainWindow, core::ComVar1); }

void WahlStatusAnz() {
    if (g_fmWahl) g_fmWahl->ShowState();
}

void CloseDialWindow() {
    if (g_fmWahl) g_fmWahl->close();
}

TfmWahl* fmWahl() { return g_fmWahl.data(); }

}  // namespace z102::ui
