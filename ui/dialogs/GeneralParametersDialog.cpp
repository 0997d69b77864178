// The general parameters dialog: link address length, signatures, addresses, log size, data folder.
#include "ui/dialogs/GeneralParametersDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/Addresses.h"
#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/ToolkitLanguage.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

namespace fs = std::filesystem;

constexpr int kTxtCaption = 556;
constexpr int kTxtLink = 585;
constexpr int kTxtSig = 590;
constexpr int kTxtStatAdr = 594;
constexpr int kTxtMaxLog = 633;
constexpr int kTxtLogVerz = 553;
constexpr int kTxtFolderRefused = 1602;  // the reason beside a refused data folder
constexpr int kTxtNoFolderGiven = 1603;  // the reason of an empty data folder field
constexpr int kTxtCreateFolder = 552;
constexpr int kHelpContext = 5500;
constexpr int kCaBits = 16;
constexpr int kMaxLogLength = 11;

// The height of the main window's bars above its client area (the tool bars at the top).
int ControlBarHeight(const QWidget* mainWindow) {
    const auto* mw = qobject_cast<const QMainWindow*>(mainWindow);
    if (!mw) return 0;
    int bottom = 0;
    for (const QToolBar* tb : mw->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (mw->toolBarArea(const_cast<QToolBar*>(tb)) == Qt::TopToolBarArea && !tb->isHidden())
            bottom = std::max(bottom, tb->geometry().bottom() + 1);
    }
    return bottom;
}

QLabel* NewLabel(QWidget* form, QWidget* buddy) {
    auto* l = new QLabel(form);
    l->setBuddy(buddy);
    return l;
}

// The line below the data folder that says why the folder cannot be used. It keeps the room of
// the longest reason it may give, shown or hidden, so that nothing below it moves when a reason
// comes or goes: a click on OK that takes the focus from the folder field, whose check then shows
// the reason, lands on OK.
class ReasonLine final : public QLabel {
public:
    explicit ReasonLine(QWidget* parent) : QLabel(parent) {
        setWordWrap(true);
        probe_.setWordWrap(true);
        probe_.setFont(font());
        // The fields above decide the width, the reasons the height for it.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }
    // The texts the line may show.
    void SetReasons(const QStringList& reasons) {
        reasons_ = reasons;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        int h = QLabel::heightForWidth(width);
        for (const QString& r : reasons_) {
            probe_.setText(r);
            h = std::max(h, probe_.heightForWidth(width));
        }
        return h;
    }
    QSize sizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange) probe_.setFont(font());
        QLabel::changeEvent(e);
    }

private:
    QStringList reasons_;
    mutable QLabel probe_;  // measures a reason as the line would show it
};

// Why a data folder can be refused: no folder given, and the system's reasons a folder that is
// missing, no folder or not writable meets most.
QStringList FolderReasons() {
    QStringList reasons;
    reasons << QString::fromStdString(core::TxtFormat(kTxtFolderRefused, {core::TxtHolen(kTxtNoFolderGiven)}));
    for (const int e : {ENOENT, ENOTDIR, EACCES, EPERM, EROFS, ENAMETOOLONG, ELOOP, EIO, ENOSPC, EDQUOT})
        reasons << QString::fromStdString(core::TxtFormat(kTxtFolderRefused, {std::string(std::strerror(e))}));
    return reasons;
}

// Absolute and normalised, without a trailing '/' (except the root).
std::string NormalPath(const std::string& text) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(text), ec);
    if (ec) p = fs::path(text);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

DataDirState CheckDataFolder(const std::string& folder, int* error) {
    int unused = 0;
    int& why = error ? *error : unused;
    why = 0;
    if (folder.empty()) return DataDirState::Empty;
    std::error_code ec;
    const fs::path p(folder);
    const fs::file_status st = fs::status(p, ec);
    if (st.type() == fs::file_type::not_found) {
        // The system's reason: no such entry, or a part of the path that is no folder.
        why = ec ? ec.value() : ENOENT;
        return DataDirState::Missing;
    }
    if (ec || !fs::is_directory(st)) {
        why = ec ? ec.value() : ENOTDIR;
        return DataDirState::NotFolder;
    }
    // Permission bits do not tell (a privileged user, a read-only mount): a file is made and
    // removed again.
    if (!core::FolderWritable(folder, why)) return DataDirState::NotWritable;
    return DataDirState::Usable;
}

std::string DataFolderForm(const std::string& text) {
    std::string s = NormalPath(text);
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

TfmAlg::TfmAlg(core::T_ParAlg& copy, QWidget* mainWindow) : QDialog(mainWindow), copy_(copy), mainWindow_(mainWindow) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, kHelpContext, mainWindow);
    SetCtrlText(kTxtCaption, this);

    // Creation order is the order of the focus index stored in the parameters: keep it.
    cmbLink = new QComboBox(this);
    auto* lblLink = NewLabel(this, cmbLink);
    cmbSig = new QComboBox(this);
    auto* lblSig = NewLabel(this, cmbSig);
    edStatAdr = new QLineEdit(this);
    auto* lblStatAdr = NewLabel(this, edStatAdr);
    edMaxLog = new QLineEdit(this);
    auto* lblMaxLog = NewLabel(this, edMaxLog);
    edLogVerz = new QLineEdit(this);
    auto* lblLogVerz = NewLabel(this, edLogVerz);
    btnBr = new QPushButton(QStringLiteral("..."), this);
    const DialogButtons foot = MakeDialogButtons(this);
    btnOK = foot.ok;
    btnAbbr = foot.cancel;
    btnHelp = foot.help;
    stbarAlg = new HintStatusBar(this);
    stbarAlg->setSizeGripEnabled(false);

    edMaxLog->setMaxLength(kMaxLogLength);
    edLogVerz->setMaxLength(kAlgDataDirMaxLength);
    edLogVerz->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);

    SetComboTexts(kTxtLink, cmbLink);
    SetComboTexts(kTxtSig, cmbSig);
    SetFieldLabel(kTxtStatAdr, edStatAdr);
    SetFieldLabel(kTxtMaxLog, edMaxLog);
    SetFieldLabel(kTxtLogVerz, edLogVerz);
    SetCtrlTag(btnBr, kTagHintClick);
    btnBr->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(lblLink, 0, 0);
    fields->addWidget(cmbLink, 0, 1);
    fields->addWidget(lblSig, 1, 0);
    fields->addWidget(cmbSig, 1, 1);
    fields->addWidget(lblStatAdr, 2, 0);
    fields->addWidget(edStatAdr, 2, 1);
    fields->addWidget(lblMaxLog, 3, 0);
    fields->addWidget(edMaxLog, 3, 1);
    fields->addWidget(lblLogVerz, 4, 0);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edLogVerz, 1);
    folderRow->addWidget(btnBr);
    fields->addLayout(folderRow, 4, 1);
    // Why the data folder is refused, beside the field in error colours (hidden while it is usable).
    auto* reasonLine = new ReasonLine(this);
    reasonLine->SetReasons(FolderReasons());
    lblLogVerzGrund = reasonLine;
    QPalette refused = lblLogVerzGrund->palette();
    refused.setColor(QPalette::WindowText, QColor(160, 0, 0));
    lblLogVerzGrund->setPalette(refused);
    lblLogVerzGrund->hide();
    fields->addWidget(lblLogVerzGrund, 5, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(foot.row);
    layout->addWidget(stbarAlg);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ctrlAlg_ = new EntryController(this);
    ctrlAlg_->AddField(edStatAdr, [this](const QString& t) { return edStatAdrUserValidation(t); });
    ctrlAlg_->AddIntField(edMaxLog, kAlgMaxLogMin, kAlgMaxLogMax);
    ctrlAlg_->AddField(edLogVerz, [this](const QString& t) { return edLogVerzUserValidation(t); });
    // Installed after the controller's filters, so these run first.
    edLogVerz->installEventFilter(this);
    edMaxLog->installEventFilter(this);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, [this] { btnAbbrClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnBr, &QPushButton::clicked, this, [this] { btnBrClick(); });
    InstallHints(this, stbarAlg);
    InstallKeyEnterNext(this);
    // The lists' pop-ups are made now, so that they cannot shift the components' indexes later,
    // and after the hints, so that their lists are never remembered as the control entered.
    cmbLink->view();
    cmbSig->view();

    // The toolkit's folder chooser, as a dialog of its own so that its list writes dates in the
    // program's language.
    folderBrowse = [](QWidget* owner, const QString& start) {
        QFileDialog dlg(owner, QString(), start);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOptions(QFileDialog::ShowDirsOnly);
        ShowFileListInProgramsLanguage(dlg);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
        return dlg.selectedFiles().first();
    };

    // The copy. A list position outside the list selects nothing.
    cmbLink->setCurrentIndex(copy_.lalg >= 0 && copy_.lalg < cmbLink->count() ? copy_.lalg : -1);
    cmbSig->setCurrentIndex(copy_.sign >= 0 && copy_.sign < cmbSig->count() ? copy_.sign : -1);
    edStatAdr->setText(QString::fromStdString(core::AdrStrukturStr(copy_.castr)));
    edMaxLog->setText(QString::number(copy_.maxlog));
    edLogVerz->setText(QString::fromStdString(core::AllgVar.DataDir));
    setProperty("tag", copy_.ilo);
    platform::FokusSetzen(this, copy_.ilo);

    // A long data folder shows whole: its field widens with it, and the dialog with the field as far
    // as the screen has room.
    WidenToText(edLogVerz, ScreenWidthFor(mainWindow_ ? mainWindow_ : this) - sizeHint().width());

    if (mainWindow_) {
        adjustSize();
        move(mainWindow_->x() + mainWindow_->width() - width(), mainWindow_->y() + 2 * ControlBarHeight(mainWindow_));
    }
}

TfmAlg::~TfmAlg() {
    // A field that loses the focus while the children go is checked no more.
    ctrlAlg_->Detach();
}

bool TfmAlg::edStatAdrUserValidation(const QString& text) {
    core::T_AdrStruktur s = copy_.castr;
    return core::AdrStrukturAusStr(text.toStdString(), kCaBits, s);
}

bool TfmAlg::edLogVerzUserValidation(const QString& text) {
    const bool quiet = std::exchange(folderQuiet_, false);
    if (text.isEmpty()) {
        ShowFolderReason(core::TxtHolen(kTxtNoFolderGiven));
        return false;
    }
    // The folder checked is the one that will be taken.
    const std::string folder = NormalPath(text.toStdString());
    int error = 0;
    DataDirState state = CheckDataFolder(folder, &error);
    if (state == DataDirState::Missing && !quiet && core::FrageJaNein(kTxtCreateFolder) == platform::Answer::Yes) {
        std::error_code ec;
        fs::create_directories(fs::path(folder), ec);
        state = CheckDataFolder(folder, &error);
        // The folder still missing: the reason is why it could not be made.
        if (state == DataDirState::Missing && ec) error = ec.value();
    }
    ShowFolderReason(state == DataDirState::Usable ? std::string() : std::strerror(error != 0 ? error : EIO));
    return state == DataDirState::Usable;
}

void TfmAlg::ShowFolderReason(const std::string& reason) {
    if (reason.empty()) {
        lblLogVerzGrund->clear();
        lblLogVerzGrund->hide();
        return;
    }
    lblLogVerzGrund->setText(QString::fromStdString(core::TxtFormat(kTxtFolderRefused, {reason})));
    lblLogVerzGrund->show();
}

bool TfmAlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edLogVerz && event->type() == QEvent::FocusOut) {
        // The check that follows asks nothing when the window merely loses the focus, nor when
        // a button of the dialog takes it: OK checks the field anyway, Cancel must change
        // nothing, and browsing replaces the text.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const QWidget* now = QApplication::focusWidget();
        folderQuiet_ = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
                       (qobject_cast<const QPushButton*>(now) && now->window() == this);
    } else if (watched == edMaxLog && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepMaxLog(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmAlg::StepMaxLog(int delta) {
    std::int32_t v = 0;
    if (!EntryController::IntValue(edMaxLog, v)) return;
    const std::int64_t next = std::clamp<std::int64_t>(static_cast<std::int64_t>(v) + delta, kAlgMaxLogMin, kAlgMaxLogMax);
    edMaxLog->setText(QString::number(next));
}

void TfmAlg::btnOKClick() { done(1); }

void TfmAlg::btnAbbrClick() { done(2); }

void TfmAlg::reject() { done(2); }

void TfmAlg::btnHelpClick() { ShowWindowHelp(this); }

void TfmAlg::btnBrClick() {
    if (!folderBrowse) return;
    const QString chosen = folderBrowse(this, edLogVerz->text());
    if (chosen.isEmpty()) return;
    const QString folder = QString::fromStdString(DataFolderForm(chosen.toStdString()));
    // A path the field cannot hold whole is not put in cut short.
    if (folder.size() > kAlgDataDirMaxLength) return;
    edLogVerz->setText(folder);
    folderQuiet_ = true;
    ctrlAlg_->CheckField(edLogVerz);
}

void TfmAlg::StoreFields() {
    copy_.ilo = platform::FormTag(this);
    // A list with nothing chosen (the record held a value outside it) leaves its field as it was.
    if (cmbLink->currentIndex() >= 0) copy_.lalg = cmbLink->currentIndex();
    if (cmbSig->currentIndex() >= 0) copy_.sign = cmbSig->currentIndex();
    core::AdrStrukturAusStr(edStatAdr->text().toStdString(), kCaBits, copy_.castr);
    std::int32_t v = 0;
    if (core::StrZuIntBer(edMaxLog->text().toStdString(), kAlgMaxLogMin, kAlgMaxLogMax, v)) copy_.maxlog = v;
    // The same folder in another spelling is no new data folder: the caller compares the names.
    const std::string folder = DataFolderForm(edLogVerz->text().toStdString());
    if (folder != DataFolderForm(core::AllgVar.DataDir)) core::AllgVar.DataDir = folder;
}

void TfmAlg::done(int r) {
    // Every way to result 1 passes the fields' checks.
    if (r == 1) {
        if (!ctrlAlg_->ValidateAll()) return;
        StoreFields();
    }
    QDialog::done(r);
}

int AlgExec(core::T_ParAlg& copy, QWidget* mainWindow) {
    TfmAlg dialog(copy, mainWindow);
    return dialog.exec() == 1 ? 1 : 2;
}

}  // namespace z102::ui
