// The help window: our own HTML pages by help context and language.
#include "ui/common/HelpWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "core/Records.h"
#include "ui/common/ControlTexts.h"

namespace z102::ui {
namespace {

constexpr const char* kWindowName = "z102HelpWindow";
constexpr const char* kHolderName = "z102HelpContext";
constexpr const char* kShownContext = "z102HelpShown";
constexpr const char* kContentsPage = "index.html";
constexpr int kTxtHelpTitle = 510;  // the Help menu's title: the window's title for a page without one
constexpr int kWidth = 640;
constexpr int kHeight = 560;

QString g_folder;

// The help window: Esc closes it, whichever of its controls has the focus.
class HelpWindowWidget final : public QWidget {
public:
    explicit HelpWindowWidget(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && IsEsc(static_cast<QKeyEvent*>(e))) {
            close();
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (IsEsc(e)) {
            close();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    static bool IsEsc(const QKeyEvent* e) { return e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier; }
};

// The help context of one window, a child of that window; the owner's help window shows it.
class HelpContextHolder final : public QObject {
public:
    HelpContextHolder(QWidget* window, int context, QWidget* owner, std::function<void()> beforeHelp)
        : QObject(window), context_(context), owner_(owner), beforeHelp_(std::move(beforeHelp)) {
        setObjectName(kHolderName);
    }
    int Context() const { return context_; }
    QWidget* Owner() const { return owner_.data(); }
    void BeforeHelp() const {
        if (beforeHelp_) beforeHelp_();
    }

private:
    int context_;
    QPointer<QWidget> owner_;
    std::function<void()> beforeHelp_;
};

HelpContextHolder* Holder(const QWidget* window) {
    return window ? window->findChild<HelpContextHolder*>(kHolderName, Qt::FindDirectChildrenOnly) : nullptr;
}

// The window of w that has a help context: its own window, or the nearest window holding it (a
// combo box's list, a file dialog opened from the window); nullptr when none has one.
QWidget* ContextWindow(const QWidget* w) {
    for (QWidget* win = w ? w->window() : nullptr; win; win = win->parentWidget() ? win->parentWidget()->window() : nullptr) {
        if (Holder(win)) return win;
    }
    return nullptr;
}

QWidget* TopLevelAncestor(QWidget* w) {
    while (w && w->parentWidget()) w = w->parentWidget();
    return w;
}

// F1 without modifiers in a window that has a help context: its page, and the key goes no further.
class HelpKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_F1 || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // Key events reach the window system's window first and then the widget: only the widget
        // tells which window the key was meant for.
        QWidget* window = ContextWindow(qobject_cast<QWidget*>(watched));
        if (!window) return false;
        ShowWindowHelp(window);
        return true;
    }
};

QPointer<HelpKeyFilter> g_keyFilter;

QWidget* FindWindow(const QWidget* mainWindow) {
    return mainWindow ? mainWindow->findChild<QWidget*>(kWindowName, Qt::FindDirectChildrenOnly) : nullptr;
}

void ShowTitle(QWidget* w, const QTextBrowser* browser) {
    QString title = browser->documentTitle();
    if (title.isEmpty()) title = Txt(kTxtHelpTitle).remove('&');
    w->setWindowTitle(title);
}

QWidget* CreateWindow(QWidget* mainWindow) {
    // A window of its own that the main window owns: it closes with it.
    auto* w = new HelpWindowWidget(mainWindow);
    w->setObjectName(kWindowName);
    auto* browser = new QTextBrowser(w);
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(false);
    browser->installEventFilter(w);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    QObject::connect(browser, &QTextBrowser::sourceChanged, w, [w, browser] { ShowTitle(w, browser); });
    w->resize(kWidth, kHeight);
    return w;
}

QString LanguageFolder(int language) { return HelpFolder() + (language == 0 ? "ger/" : "usa/"); }

}  // namespace

QString HelpFolder() {
    QString folder = g_folder.isEmpty() ? QCoreApplication::applicationDirPath() + "/help/" : g_folder;
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

void SetHelpFolder(const QString& folder) { g_folder = folder; }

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

int HelpShownContext(const QWidget* mainWindow) {
    const QWidget* w = FindWindow(mainWindow);
    return w ? w->property(kShownContext).toInt() : 0;
}

void ShowHelp(int context, QWidget* mainWindow) {
    QWidget* w = FindWindow(mainWindow);
    if (!w) w = CreateWindow(mainWindow);
    auto* browser = w->findChild<QTextBrowser*>();
    w->setProperty(kShownContext, context);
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

void HelpLanguageChanged(QWidget* mainWindow) {
    QWidget* w = FindWindow(mainWindow);
    if (!w) return;
    auto* browser = w->findChild<QTextBrowser*>();
    // The page shown (the user may have followed links since) in the other language; the
    // context's page when that language has no such page.
    const QUrl shown = browser->source();
    const QString name = QFileInfo(shown.toLocalFile()).fileName();
    QString page = LanguageFolder(core::Setup.language) + name;
    if (name.isEmpty() || !QFileInfo::exists(page)) page = HelpPage(HelpFolder(), w->property(kShownContext).toInt(), core::Setup.language);
    QUrl url = QUrl::fromLocalFile(page);
    url.setFragment(shown.fragment());
    if (url != shown) browser->setSource(url);
    ShowTitle(w, browser);
}

void SetHelpContext(QWidget* window, int context, QWidget* owner, std::function<void()> beforeHelp) {
    if (!window) return;
    delete Holder(window);
    new HelpContextHolder(window, context, owner, std::move(beforeHelp));
    if (!g_keyFilter && qApp) {
        g_keyFilter = new HelpKeyFilter(qApp);
        qApp->installEventFilter(g_keyFilter);
    }
}

int HelpContext(const QWidget* window) {
    const QWidget* w = ContextWindow(window);
    return w ? Holder(w)->Context() : kHelpMainWindow;
}

void ShowWindowHelp(QWidget* window) {
    if (!window) return;
    if (QWidget* held = ContextWindow(window)) window = held;
    else window = window->window();
    const HelpContextHolder* h = Holder(window);
    const QPointer<QWidget> owner = h && h->Owner() ? h->Owner() : TopLevelAncestor(window);
    const int context = HelpContext(window);
    if (h) h->BeforeHelp();
    if (owner) ShowHelp(context, owner);
}

}  // namespace z102::ui
