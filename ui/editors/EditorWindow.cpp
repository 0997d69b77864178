// The base of the two editor windows: the open editor's kind in the program state, closing with
// or without the question about a changed working copy.

#include "ui/editors/EditorWindow.h"

#include <QCloseEvent>

#include "core/Dialogs.h"
#include "core/Records.h"

namespace z102::ui {
namespace {

constexpr int kTxtDiscardChanges = 1165;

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

}  // namespace z102::ui
