/*
 * Sets up the main window, titled with the program name plus its instance number above 1, and
 * accepts every close request.
 */
#include "app/MainWindow.h"

#include <QCloseEvent>

#include "core/Texts.h"
#include "core/Z2Dat.h"

namespace z102::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    QString title = QStringLiteral("Zedra102");
    // With pnr 2 the title reads "Zedra102 (2)"; pnr 1 keeps the plain name.
    if (core::AllgVar.pnr > 1) title += QStringLiteral(" (%1)").arg(core::AllgVar.pnr);
    setWindowTitle(title);
    resize(900, 600);
}

void MainWindow::closeEvent(QCloseEvent* e) { e->accept(); }

}  // namespace z102::app
