// The help window and our help pages: every context of the program has its page in both
// languages, links between pages lead to pages that exist, and one window serves all calls.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QWindow>
#include <filesystem>

#include "core/Z2Dat.h"
#include "ui/common/HelpWindow.h"

namespace z102::ui {
namespace {

// The help pages of the source tree (the build copies them beside the program).
QString SourceHelpFolder() {
    const auto dir = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "texts" / "help";
    return QString::fromStdString(dir.string()) + "/";
}

constexpr int kContexts[] = {110, 140, 1000, 1100, 2000, 3000, 4000, 5000, 6000, 6100, 6300, 7000};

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
        EXPECT_EQ(pages.size(), static_cast<qsizetype>(std::size(kContexts)) + 1) << lang;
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

}  // namespace
}  // namespace z102::ui
