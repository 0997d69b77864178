// The about box: fixed program texts, the legal notice and the program's version.
#include "ui/dialogs/AboutBox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Texts.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/HelpWindow.h"

namespace z102::ui {
namespace {

constexpr int kTxtProductVersionEnd = 1;
constexpr int kTxtCaption = 1323;
constexpr int kTxtTitleLine = 1324;
constexpr int kTxtVersion = 1325;
constexpr int kTxtLastLine = 1326;
// The page of the Help menu, which names the about box.
constexpr int kHelpContext = 7000;

// The project's version, given by the build; the fourth number is the build number.
constexpr std::array<std::uint16_t, 4> kFileVersion{Z102_VERSION_MAJOR, Z102_VERSION_MINOR, Z102_VERSION_PATCH, 0};
constexpr const char* kProductVersion = Z102_VERSION;
constexpr const char* kLegalNotice = "\xC2\xA9 2026 Zedra102 developers";
constexpr const char* kPlaceholderNotice = " Copyright ?";
constexpr const char* kUnknownVersion = "?.?.?.?";

}  // namespace

VersionInfo ProgramVersion() {
    VersionInfo v;
    v.fileVersion = kFileVersion;
    v.strings = VersionStrings{kLegalNotice, kProductVersion};
    return v;
}

std::string InfoPlaceholderNotice() { return kPlaceholderNotice; }

std::vector<std::string> InfoLines(const std::optional<VersionInfo>& version) {
    std::string notice = kPlaceholderNotice;
    std::string line = kUnknownVersion;
    if (version) {
        const auto& f = version->fileVersion;
        line = core::TxtHolen(kTxtVersion) + std::to_string(f[0]) + "." + std::to_string(f[1]) + "." + std::to_string(f[2]) + "." +
               std::to_string(f[3]);
        if (version->strings) {
            if (version->strings->legalNotice) notice = " " + *version->strings->legalNotice;
            if (version->strings->productVersion) line += "   " + *version->strings->productVersion + core::TxtHolen(kTxtProductVersionEnd);
        }
    }
    return {"", core::TxtHolen(kTxtTitleLine), "", notice, "", line, "", core::TxtHolen(kTxtLastLine)};
}

TfmInfo::TfmInfo(QWidget* mainWindow, const std::vector<std::string>& lines) : QDialog(mainWindow) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // F1 closes the box like any other key, and then shows its page.
    SetHelpContext(this, kHelpContext, mainWindow, [this] { done(1); });
    SetCtrlText(kTxtCaption, this);
    lbInfo = new QListWidget(this);
    for (const std::string& s : lines) lbInfo->addItem(QString::fromStdString(s));
    // The lines are only read: none is chosen or drawn as the current one (the first is the empty
    // space above the title), and the list takes no focus, which stays with OK.
    lbInfo->setSelectionMode(QAbstractItemView::NoSelection);
    lbInfo->setFocusPolicy(Qt::NoFocus);
    lbInfo->setMinimumWidth(lbInfo->sizeHintForColumn(0) + 2 * lbInfo->frameWidth() + 16);
    btnOK = MakeDialogButtons(this, {{kTxtButtonOK}, false}).ok;
    // The box's one button looks like its default; any key closes the box anyway.
    btnOK->setAutoDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbInfo);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    lbInfo->installEventFilter(this);
    btnOK->installEventFilter(this);
}

bool TfmInfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        done(1);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmInfo::keyPressEvent(QKeyEvent*) { done(1); }

void InfoExec(QWidget* mainWindow) {
    TfmInfo box(mainWindow, InfoLines(ProgramVersion()));
    box.exec();
}

}  // namespace z102::ui
