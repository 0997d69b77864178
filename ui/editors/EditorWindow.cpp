// The base of the two editor windows: the open editor's kind in the program state, closing with
// or without the question about a changed working copy; the link-address list and file dialog of
// both editors.

#include "ui/editors/EditorWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>

#include "core/Dialogs.h"
#include "core/Records.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/ToolkitLanguage.h"

namespace z102::ui {
namespace {

constexpr int kTxtDiscardChanges = 1165;
constexpr int kTxtFileExt = 1367;
constexpr int kTxtFileFilter = 1379;

// The open editor; ParaSeTeLi belongs to it alone, so an editor closed earlier and deleted late
// never resets the state of the one opened after it.
EditorWindow* g_openEditor = nullptr;

}  // namespace

EditorWindow::EditorWindow(int kind, int number, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), kind_(kind), number_(number) {
    setAttribute(Qt::WA_DeleteOnClose);
    g_openEditor = this;
    core::AllgVar.ParaSeTeLi = kind;
}

EditorWindow::~EditorWindow() { Finish(); }

void EditorWindow::EndWhole() {
    Finish();
    if (isVisible()) hide();
}

void EditorWindow::Finish() {
    if (closed_) return;
    closed_ = true;
    if (g_openEditor == this) {
        g_openEditor = nullptr;
        core::AllgVar.ParaSeTeLi = 0;
    }
    if (onClosed) {
        const std::function<void()> f = std::move(onClosed);
        onClosed = nullptr;
        f();
    }
}

void EditorWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    Finish();
}

bool EditorWindow::CloseAsking() {
    if (closed_) return true;
    if (!Unchanged() && core::FrageJaNein(kTxtDiscardChanges) != platform::Answer::Yes) return false;
    close();
    return true;
}

void EditorWindow::BringToFront() {
    if (closed_) return;
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
}

void FillLaCombo(QComboBox* combo, core::T_SeTeKopf& k) {
    const core::LaComboItems items = core::LaComboFuellen(k);
    const QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& s : items.items) combo->addItem(QString::fromStdString(s));
    combo->setCurrentIndex(items.items.empty() ? -1 : items.selected);
}

QColor RefusedBase() { return {255, 200, 200}; }
QColor RefusedText() { return {160, 0, 0}; }

QString EditorFileDialog(QWidget* owner, bool save, const QString& title, const QString& defaultName) {
    QFileDialog dlg(owner, title, QString::fromStdString(core::AllgVar.DataDir));
    ShowFileListInProgramsLanguage(dlg);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(Txt(kTxtFileExt));
    dlg.setNameFilters(Txt(kTxtFileFilter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    dlg.selectFile(defaultName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
}

}  // namespace z102::ui
