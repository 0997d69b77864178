// The help window and our help pages: every context of the program has its page in both
// languages, links between pages lead to pages that exist, one window serves all calls, Esc
// closes it, a language switch shows the page and title of the new language, and F1 in a window
// opens the window's help context.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QWindow>
#include <filesystem>

#include "core/Records.h"
#include "ui/common/HelpWindow.h"

namespace z102::ui {
namespace {

// The help pages of the source tree (the build copies them beside the program).
QString SourceHelpFolder() {
    const auto dir = std::filesystem::path(Z102_TEXTS_DIR) / "help";
    return QString::fromStdString(dir.string()) + "/";
}

// The title of a page of the source tree.
QString PageTitle(const QString& language, const QString& page) {
    QFile f(SourceHelpFolder() + language + "/" + page);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QRegularExpressionMatch m = QRegularExpression("<title>([^<]*)</title>").match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

void SendKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent k(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(to, &k);
}

// Counts the keys that reach a control.
class KeysSeen final : public QObject {
public:
    int n = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++n;
        return false;
    }
};

// The pages of the source tree, in a language of the test's choice; both go back afterwards.
class HelpPagesOfTheSource : public ::testing::Test {
protected:
    void SetUp() override {
        savedLanguage_ = core::Setup.language;
        SetHelpFolder(SourceHelpFolder());
        main_.show();
    }
    void TearDown() override {
        SetHelpFolder(QString());
        core::Setup.language = savedLanguage_;
    }
    std::int32_t savedLanguage_ = 0;
    QMainWindow main_;
};

// The contexts the main window opens help with (the dialogs have pages of their own too).
constexpr int kContexts[] = {110, 140, 1000, 1100, 2000, 3000, 4000, 5000, 6000, 7000};

TEST(HelpPages, EveryContextHasItsPageInBothLanguagesAndUnknownOnesShowTheContents) {
    const QString folder = SourceHelpFolder();
    for (int language : {0, 1}) {
        const QString lang = language == 0 ? "ger/" : "usa/";
        for (int context : kContexts) {
            EXPECT_EQ(HelpPage(folder, context, language), folder + lang + QString::number(context) + ".html") << context;
        }
        const QString contents = folder + lang + "index.html";
        EXPECT_TRUE(QFileInfo::exists(contents));
        EXPECT_EQ(HelpPage(folder, 99999, language), contents);
        EXPECT_EQ(HelpPage(folder, -1, language), contents);
    }
}

TEST(HelpPages, LinksLeadToPagesThatExist) {
    const QRegularExpression href("href=\"([^\"#]*)(#[^\"]*)?\"");
    int links = 0;
    for (const char* lang : {"ger", "usa"}) {
        const QDir dir(SourceHelpFolder() + lang);
        const QStringList pages = dir.entryList({"*.html"}, QDir::Files);
        // Both languages have the same pages, and the contents page leads to each of them.
        EXPECT_EQ(pages, QDir(SourceHelpFolder() + "ger").entryList({"*.html"}, QDir::Files)) << lang;
        QFile index(dir.filePath("index.html"));
        ASSERT_TRUE(index.open(QIODevice::ReadOnly));
        const QString contents = QString::fromUtf8(index.readAll());
        for (const QString& page : pages) {
            if (page == "index.html") continue;
            EXPECT_TRUE(contents.contains("href=\"" + page)) << lang << "/index.html lacks " << page.toStdString();
        }
        for (const QString& page : pages) {
            QFile f(dir.filePath(page));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(f.readAll());
            EXPECT_TRUE(html.contains("<title>")) << page.toStdString();
            for (auto it = href.globalMatch(html); it.hasNext();) {
                const QString target = it.next().captured(1);
                if (target.isEmpty()) continue;
                ++links;
                EXPECT_TRUE(QFileInfo::exists(dir.filePath(target))) << lang << "/" << page.toStdString() << " -> " << target.toStdString();
            }
        }
    }
    EXPECT_GT(links, 0);
}

TEST(HelpWindow, OneWindowOwnedByTheMainWindowShowsThePageOfTheLanguage) {
    const std::int32_t savedLanguage = core::Setup.language;
    QMainWindow main;
    main.show();
    EXPECT_EQ(HelpBrowser(&main), nullptr);

    core::Setup.language = 1;
    ShowHelp(140, &main);
    QTextBrowser* browser = HelpBrowser(&main);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().toLocalFile(), HelpPage(HelpFolder(), 140, 1));
    QWidget* window = browser->window();
    EXPECT_NE(window, &main);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), &main);

    core::Setup.language = 0;
    ShowHelp(1000, &main);
    EXPECT_EQ(HelpBrowser(&main), browser);
    EXPECT_EQ(main.findChildren<QTextBrowser*>().size(), 1);
    EXPECT_EQ(browser->source().toLocalFile(), HelpPage(HelpFolder(), 1000, 0));

    // Called from a modal dialog, the help window is one of the dialog's transients, which the
    // dialog does not block.
    QDialog dialog(&main);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ShowHelp(1100, &main);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), dialog.windowHandle());
    dialog.hide();
    core::Setup.language = savedLanguage;
}

TEST_F(HelpPagesOfTheSource, EscClosesTheHelpWindowWhicheverControlHasTheFocus) {
    for (const bool onBrowser : {true, false}) {
        ShowHelp(110, &main_);
        QTextBrowser* browser = HelpBrowser(&main_);
        ASSERT_NE(browser, nullptr);
        QWidget* window = browser->window();
        ASSERT_TRUE(window->isVisible());
        SendKey(onBrowser ? static_cast<QWidget*>(browser) : window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << (onBrowser ? "from its page" : "from the window");
    }
    // Closed, it opens again with the next call.
    ShowHelp(140, &main_);
    EXPECT_TRUE(HelpBrowser(&main_)->window()->isVisible());
}

TEST_F(HelpPagesOfTheSource, ALanguageSwitchShowsThePageAndTitleOfTheNewLanguage) {
    core::Setup.language = 1;
    ShowHelp(5900, &main_);
    QTextBrowser* browser = HelpBrowser(&main_);
    ASSERT_NE(browser, nullptr);
    QWidget* window = browser->window();
    EXPECT_EQ(window->windowTitle(), PageTitle("usa", "5900.html"));

    core::Setup.language = 0;
    HelpLanguageChanged(&main_);
    EXPECT_EQ(browser->source().toLocalFile(), SourceHelpFolder() + "ger/5900.html");
    EXPECT_EQ(window->windowTitle(), PageTitle("ger", "5900.html"));
    ASSERT_NE(PageTitle("ger", "5900.html"), PageTitle("usa", "5900.html"));

    // A page reached by a link is the page shown in the other language too.
    browser->setSource(QUrl::fromLocalFile(SourceHelpFolder() + "ger/110.html"));
    core::Setup.language = 1;
    HelpLanguageChanged(&main_);
    EXPECT_EQ(browser->source().toLocalFile(), SourceHelpFolder() + "usa/110.html");
    EXPECT_EQ(window->windowTitle(), PageTitle("usa", "110.html"));
    EXPECT_EQ(HelpShownContext(&main_), 5900);

    // Without a help window nothing happens.
    QMainWindow other;
    HelpLanguageChanged(&other);
    EXPECT_EQ(HelpBrowser(&other), nullptr);
}

TEST_F(HelpPagesOfTheSource, F1AnywhereInAWindowOpensItsHelpContext) {
    core::Setup.language = 1;
    QDialog dialog(&main_);
    auto* field = new QLineEdit(&dialog);
    KeysSeen seen;
    field->installEventFilter(&seen);
    int before = 0;
    SetHelpContext(&dialog, 5500, &main_, [&before] { ++before; });
    EXPECT_EQ(HelpContext(&dialog), 5500);
    EXPECT_EQ(HelpContext(field), 5500);
    SendKey(field, Qt::Key_F1);
    EXPECT_EQ(seen.n, 0) << "the key goes no further";
    EXPECT_EQ(HelpShownContext(&main_), 5500);
    EXPECT_EQ(before, 1);
    ASSERT_NE(HelpBrowser(&main_), nullptr);
    EXPECT_EQ(HelpBrowser(&main_)->source().toLocalFile(), SourceHelpFolder() + "usa/5500.html");

    // F1 with a modifier is another key.
    ShowHelp(110, &main_);
    SendKey(field, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(seen.n, 1);
    EXPECT_EQ(HelpShownContext(&main_), 110);

    // A window without a context of its own has the one of the window that holds it; one held by
    // none has the main window's. The help window is always the owner's.
    QDialog inner(&dialog);
    EXPECT_EQ(HelpContext(&inner), 5500);
    ShowHelp(110, &main_);
    SendKey(&inner, Qt::Key_F1);
    EXPECT_EQ(HelpShownContext(&main_), 5500);
    ShowHelp(110, &main_);
    QDialog alone;
    EXPECT_EQ(HelpContext(&alone), kHelpMainWindow);
    SendKey(&alone, Qt::Key_F1);
    EXPECT_EQ(HelpShownContext(&main_), 110) << "a window without a context leaves F1 alone";
    QDialog owned;
    SetHelpContext(&owned, 6300, &main_);
    SendKey(&owned, Qt::Key_F1);
    EXPECT_EQ(HelpShownContext(&main_), 6300);
    EXPECT_EQ(owned.findChild<QTextBrowser*>(), nullptr);

    // A second call replaces the context.
    SetHelpContext(&dialog, 5400, &main_);
    ShowWindowHelp(field);
    EXPECT_EQ(HelpShownContext(&main_), 5400);
}

}  // namespace
}  // namespace z102::ui
