// Zedra102: program entry. Runs the program start, shows the main window when this instance
// obtained a slot, and ends in order.

#include <QApplication>

#include "app/MainWindow.h"
#include "core/ProgStart.h"
#include "core/Z2Dat.h"
#include "platform/qt/QtServices.h"
#include "platform/qt/SignalCloser.h"

int main(int argc, char** argv) {
    // From the first moment, SIGTERM, SIGINT and SIGHUP end the program in order.
    z102::platform::SignalCloser::CatchEarly();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zedra102"));
    z102::platform::QtServices services;

    z102::core::Z2DatInit();
    int result = z102::core::ProgStartInit(QCoreApplication::applicationDirPath().toStdString());
    if (result == 0 && z102::core::AllgVar.first) {
        z102::app::MainWindow window;
        services.prompt.SetMainWindow(&window, nullptr);
        z102::platform::SignalCloser closer([&window] { window.close(); });
        window.show();
        result = QApplication::exec();
        services.prompt.SetMainWindow(nullptr, nullptr);
    }
    z102::core::ProgStartFinal();
    z102::core::Z2DatFinal();
    return result;
}
