// Zedra102: program entry. Runs the program start, shows the main window when this instance
// obtained a slot, and ends in order.

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ProgStart.h"
#include "core/Records.h"
#include "core/Texts.h"
#include "platform/qt/QtServices.h"
#include "platform/qt/SignalCloser.h"
#include "ui/main/MainWindow.h"

namespace {
constexpr int kTxtNoInstanceSlot = 1530;  // two instances run already
}  // namespace

int main(int argc, char** argv) {
    // A write to a pipe or socket whose reader has gone (stderr into a closed pipe) fails with
    // EPIPE, which every writer of the program handles, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    // From the first moment, SIGTERM, SIGINT and SIGHUP end the program in order.
    z102::platform::SignalCloser::CatchEarly();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zedra102"));
    // The file dialogs are the toolkit's own, whose texts follow the program's language; a
    // desktop's dialogs would follow the system's.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    z102::platform::QtServices services;
    // A signal closes every message box unanswered, also the boxes of the start before the main
    // window runs its loop, and from then on no message waits for an answer.
    z102::platform::SignalCloser closer([&services] { services.prompt.EndAll(); });

    z102::core::Z2DatInit();
    int result = z102::core::ProgStartInit(QCoreApplication::applicationDirPath().toStdString());
    if (result == 0 && z102::core::AllgVar.first) {
        z102::ui::MainOptions options;
        const QStringList args = QCoreApplication::arguments();
        for (qsizetype i = 1; i < args.size(); ++i) options.args.push_back(args[i].toStdString());
        {
            z102::ui::TfmMain window(std::move(options));
            services.prompt.SetMainWindow(&window, [&window] { return window.StatusGridBottom(); });
            // A signal closes in order without questions.
            closer.SetOnSignal([&services, &window] {
                services.prompt.EndAll();
                window.CloseQuietly();
            });
            if (z102::platform::SignalCloser::LastSignal() != 0) {
                // A signal came during the start: the window closes in order without being shown.
                services.prompt.EndAll();
                window.CloseQuietly();
            } else {
                window.show();
                result = QApplication::exec();
            }
            closer.SetOnSignal([&services] { services.prompt.EndAll(); });
            services.prompt.SetMainWindow(nullptr, nullptr);
        }
    } else if (result == 0) {
        // Both instance slots are taken: this instance ends at once, and says why on stderr and,
        // with a screen, in a message box that a signal also closes.
        const std::string why = z102::core::TxtHolen(kTxtNoInstanceSlot);
        std::fprintf(stderr, "%s\n", why.c_str());
        services.prompt.ShowCentred(why, z102::platform::DialogType::Warning);
    }
    z102::core::ProgStartFinal();
    z102::core::Z2DatFinal();
    return result;
}
