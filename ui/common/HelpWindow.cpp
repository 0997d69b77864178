#include "ui/common/HelpWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "core/Z2Dat.h"

namespace z102::ui {
namespace {

constexpr const char* kWindowName = "z102HelpWindow";
constexpr const char* kContentsPage = "index.html";
constexpr int kWidth = 640;
constexpr int kHeight = 560;

QWidget* FindWindow(const QWidget* mainWindow) {
    return mainWindow ? mainWindow->findChild<QWidget*>(kWindowName, Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* CreateWindow(QWidget* mainWindow) {
    // A window of its own that the main window owns: it closes with it.
    auto* w = new QWidget(mainWindow, Qt::Window);
    w->setObjectName(kWindowName);
    auto* browser = new QTextBrowser(w);
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    QObject::connect(browser, &QTextBrowser::sourceChanged, w, [w, browser] { w->setWindowTitle(browser->documentTitle()); });
    w->resize(kWidth, kHeight);
    return w;
}

}  // namespace

QString HelpFolder() { return QCoreApplication::applicationDirPath() + "/help/"; }

QString HelpPage(const QString& folder, int context, int language) {
    QString base = folder;
    if (!base.endsWith('/')) base += '/';
    base += language == 0 ? "ger/" : "usa/";
    const QString page = base + QString::number(context) + ".html";
    return QFileInfo::exists(page) ? page : base + kContentsPage;
}

QTextBrowser* HelpBrowser(const QWidget* mainWindow) {
    const QWidget* w = FindWindow(mainWindow);
    return w ? w->findChild<QTextBrowser*>() : nullptr;
}

void ShowHelp(int context, QWidget* mainWindow) {
    QWidget* w = FindWindow(mainWindow);
    if (!w) w = CreateWindow(mainWindow);
    auto* browser = w->findChild<QTextBrowser*>();
    browser->setSource(QUrl::fromLocalFile(HelpPage(HelpFolder(), context, core::Setup.language)));
    w->show();
    // A modal dialog blocks every window that is not its own: the help window is made one of its
    // transients while it runs (the main window still owns it).
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w && w->windowHandle() && modal->windowHandle()) {
        w->windowHandle()->setTransientParent(modal->windowHandle());
    }
    w->raise();
    w->activateWindow();
}

}  // namespace z102::ui
