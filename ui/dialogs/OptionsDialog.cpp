// The options dialog: the program's on/off options as one check list.
#include "ui/dialogs/OptionsDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Records.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

constexpr int kTxtCaption = 1231;
constexpr int kTxtCount = 1232;
constexpr int kTxtFirstItem = 1233;
constexpr int kHelpContext = 5700;
using platform::kBelowMainWindowTop;
constexpr int kOptionBytes = static_cast<int>(std::size(core::T_Setup{}.options));

}  // namespace

// Reads the count text as a decimal number; text that is no number gives 0, and a negative number
// also ends as 0 through the clamp below.
int OptionCount() {
    std::int32_t n = 0;
    if (!core::StrToInt(core::TxtHolen(kTxtCount), n)) return 0;
    // More items than option bytes would write past them: the list stops at the last byte.
    return std::clamp(n, 0, kOptionBytes);
}

// Builds one check item per option, each ticked from its byte in Setup.options, and only with a
// main window sizes itself and moves to the main window's right edge.
TfmOpt::TfmOpt(QWidget* mainWindow) : QDialog(mainWindow), mainWindow_(mainWindow) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, kHelpContext, mainWindow);
    SetCtrlText(kTxtCaption, this);

    chlbOpt = new QListWidget(this);
    const DialogButtons foot = MakeDialogButtons(this);
    btnOK = foot.ok;
    btnAbbr = foot.cancel;
    btnHelp = foot.help;
    // With no fields to move between, Enter in the list presses the focused or first button.
    for (QPushButton* b : {btnOK, btnAbbr, btnHelp}) b->setAutoDefault(true);
    stbrOpt = new HintStatusBar(this);
    stbrOpt->setSizeGripEnabled(false);

    const int n = OptionCount();
    for (int i = 0; i < n; ++i) {
        // Item i shows program text kTxtFirstItem + i, so item 0 is text 1233 and item 2 is text
        // 1235.
        auto* item = new QListWidgetItem(QString::fromStdString(core::TxtHolen(kTxtFirstItem + i)), chlbOpt);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(core::Setup.options[i] != 0 ? Qt::Checked : Qt::Unchecked);
    }
    // Skipped for an empty list, which has no row to select.
    if (n > 0) chlbOpt->setCurrentRow(0);
    SetCtrlTag(chlbOpt, kTagHintChoose);
    // Widest item plus both frame edges plus 24 pixels.
    chlbOpt->setMinimumWidth(chlbOpt->sizeHintForColumn(0) + 2 * chlbOpt->frameWidth() + 24);
    // At least one row is counted, so an empty list keeps some height.
    chlbOpt->setMinimumHeight(std::max(1, n) * chlbOpt->sizeHintForRow(0) + 2 * chlbOpt->frameWidth());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chlbOpt);
    layout->addLayout(foot.row);
    layout->addWidget(stbrOpt);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, [this] { btnAbbrClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    InstallHints(this, stbrOpt);
    chlbOpt->setFocus(Qt::OtherFocusReason);

    if (mainWindow_) {
        adjustSize();
        move(platform::RechterRand(mainWindow_, width()), mainWindow_->y() + kBelowMainWindowTop);
    }
}

void TfmOpt::btnOKClick() { done(1); }

void TfmOpt::btnAbbrClick() { done(2); }

// Esc and the close box end with 2, as Cancel does, so they too pass through done.
void TfmOpt::reject() { done(2); }

void TfmOpt::btnHelpClick() { ShowWindowHelp(this); }

// Only result 1 copies the boxes back into Setup.options, item i to byte i. The list never exceeds
// kOptionBytes items, so i stays in range. Any other result leaves the setup untouched.
void TfmOpt::done(int r) {
    if (r == 1) {
        for (int i = 0; i < chlbOpt->count(); ++i)
            core::Setup.options[i] = chlbOpt->item(i)->checkState() == Qt::Checked ? 1 : 0;
    }
    QDialog::done(r);
}

// Modal; returns 1 after OK and 2 for every other way out.
int OptExec(QWidget* mainWindow) {
    TfmOpt dialog(mainWindow);
    return dialog.exec() == 1 ? 1 : 2;
}

}  // namespace z102::ui
