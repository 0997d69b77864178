// The link test window: ticked items make one channel break link rules while it is open.
#include "ui/dialogs/LinkTestWindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Records.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

constexpr int kTxtHinweis = 1294;
constexpr int kTxtCaption = 1295;
constexpr int kTxtItemCount = 1296;
constexpr int kTxtFirstItem = 1297;
constexpr int kTxtExit = 1310;
constexpr int kLinkTestBelowTop = 32;
constexpr int kRightMargin = 10;
constexpr int kListSlack = 4;          // beyond the items: no scroll bar for a pixel of rounding
constexpr int kStatusTextMargin = 24;  // the status bar's margins around its message

QPointer<TfmLnk> g_fmLnk;

core::T_ComVar& ChannelRecord(int channel) { return channel == 2 ? core::ComVar2 : core::ComVar1; }

}  // namespace

int LnkItemCount(const std::string& countText) {
    std::int32_t n = 0;
    if (!core::StrToInt(countText, n) || n < 0) return 0;
    return std::min<std::int32_t>(n, kLinkTestFlags);
}

TfmLnk::TfmLnk(int channel, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::WindowStaysOnTopHint),
      channel_(channel == 2 ? 2 : 1),
      ch_(ChannelRecord(channel_)) {
    setAttribute(Qt::WA_DeleteOnClose);
    SetHelpContext(this, 2000, mainWindow);  // F1: the Mode menu's page, which names the link test
    setWindowTitle(QString::fromStdString(core::TxtHolen(kTxtCaption)) + QString::number(channel_));

    lblHinweis = new QLabel(this);
    lblHinweis->setWordWrap(true);
    SetCtrlText(kTxtHinweis, lblHinweis);

    chlbLnk = new QListWidget(this);
    const int items = LnkItemCount(core::TxtHolen(kTxtItemCount));
    for (int i = 0; i < items; ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(core::TxtHolen(kTxtFirstItem + i)), chlbLnk);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (items > 0) chlbLnk->setCurrentRow(0);

    const DialogButtons foot = MakeDialogButtons(this, {.texts = {kTxtExit}});
    btnExit = foot.buttons[0];

    stbrLnk = new HintStatusBar(this);
    stbrLnk->setSizeGripEnabled(false);
    SetStatusTextNr(stbrLnk, kTagHintChoose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chlbLnk);
    layout->addWidget(lblHinweis);
    layout->addLayout(foot.row);
    layout->addWidget(stbrLnk);

    // The window starts with every flag as the list shows it: all clear.
    ClearFlags();
    connect(chlbLnk, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { chlbLnkClickCheck(chlbLnk->row(item)); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });

    FitToTexts();
    adjustSize();
    if (mainWindow) move(mainWindow->width() - width() - kRightMargin, mainWindow->y() + kLinkTestBelowTop);
    chlbLnk->setFocus();
}

void TfmLnk::FitToTexts() {
    // The list is as wide as its widest item and as high as all of them, so that no item is cut
    // or scrolled away; the window is at least as wide as the status bar's hint. The note wraps
    // to the width that gives.
    int width = 0;
    int height = 0;
    for (int i = 0; i < chlbLnk->count(); ++i) {
        const QSize item = chlbLnk->sizeHintForIndex(chlbLnk->model()->index(i, 0));
        width = std::max(width, item.width());
        height += item.height() + 2 * chlbLnk->spacing();
    }
    const int frame = 2 * chlbLnk->frameWidth();
    chlbLnk->setMinimumWidth(width + frame + kListSlack);
    chlbLnk->setFixedHeight(height + frame + kListSlack);
    const QFontMetrics fm(stbrLnk->font());
    stbrLnk->setMinimumWidth(fm.horizontalAdvance(stbrLnk->currentMessage()) + kStatusTextMargin);
}

TfmLnk::~TfmLnk() {
    // Also when the window goes with the main window without being closed: no fault outlives it.
    ClearFlags();
}

void TfmLnk::chlbLnkClickCheck(int item) {
    if (item < 0 || item >= kLinkTestFlags || item >= chlbLnk->count()) return;
    ch_.se.lt[item] = chlbLnk->item(item)->checkState() == Qt::Checked;
}

void TfmLnk::btnExitClick() { close(); }

void TfmLnk::closeEvent(QCloseEvent* e) {
    ClearFlags();
    // The window is freed once the event loop runs again; until then it is no longer the open one.
    if (g_fmLnk == this) g_fmLnk = nullptr;
    e->accept();
}

void TfmLnk::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfmLnk::ClearFlags() { std::fill(std::begin(ch_.se.lt), std::end(ch_.se.lt), false); }

void LnkOpen(int channel, QWidget* mainWindow) {
    if (g_fmLnk) {
        g_fmLnk->raise();  // the open window comes to the front as it is
    } else {
        g_fmLnk = new TfmLnk(channel, mainWindow);
    }
    g_fmLnk->show();
    g_fmLnk->activateWindow();
}

TfmLnk* fmLnk() { return g_fmLnk.data(); }

}  // namespace z102::ui
