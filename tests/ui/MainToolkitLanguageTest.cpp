// The toolkit's own texts follow the program's language and change with it: the buttons of the
// program's questions, the labels and buttons of its file dialogs, the key names of its menus and
// the way dates are written; English stays English also where the system's locale is German, and
// without the toolkit's translation the program goes on in English toolkit texts.
//
// With Z102_SCREENSHOTS set to a folder, the questions and file dialogs seen are kept there as
// PNG pictures (QWidget::grab), to be looked at.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "core/Dialogs.h"
#include "platform/qt/QtServices.h"
#include "tests/ui/MainWindowSupport.h"
#include "ui/common/ToolkitLanguage.h"

namespace z102::testing {
namespace {

constexpr int kGerman = 0;
constexpr int kEnglish = 1;
constexpr int kTxtQuestion = 1204;  // a question of the program (Yes and No)

// Keeps a picture of the window when the test is asked for pictures.
void KeepPicture(QWidget& w, const QString& name) {
    const QString folder = qEnvironmentVariable("Z102_SCREENSHOTS");
    if (folder.isEmpty()) return;
    w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Runs fn on the next modal window as soon as it is shown; fn ends it.
void OnNextModal(std::function<void(QWidget&)> fn) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, fn] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || !w->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        fn(*w);
    });
    poll->start();
}

// A toolkit text as the user sees it: where to find it, the English text, and the translation
// context in which the toolkit looks it up.
struct Seen {
    const char* what;
    const char* context;
    QString text;
};

class MainToolkitLanguageTest : public MainWindowTest {
protected:
    void TearDown() override {
        platform::Install(old_);
        MainWindowTest::TearDown();
    }

    // The program's own questions go to real message boxes.
    void RealQuestions() {
        box_.ShowBoxesWithoutScreen(true);
        box_.SetMainWindow(main.get(), nullptr);
        platform::Services mine = platform::Get();
        mine.prompt = &box_;
        old_ = platform::Install(mine);
    }

    // The language chosen in the Parameters menu, and the window's texts in it.
    void SwitchTo(int language) {
        main->miGerClick(language);
        const core::TextLoadResult texts = core::ReadProgramTexts(language);
        ASSERT_EQ(texts.error, 0);
        const QString want = QString::fromStdString(texts.texts.at(1350));
        QAction* del = main->FindAction(QStringLiteral("aLogDel"));
        ASSERT_NE(del, nullptr);
        for (int i = 0; i < 1000 && del->text() != want; ++i) Pump(5);
        ASSERT_EQ(del->text(), want);
    }

    // What the toolkit shows: the buttons of a question, the texts of the open and save dialogs
    // of log files, the key of "delete the log" in the File menu.
    std::vector<Seen> ToolkitTexts(const QString& language) {
        std::vector<Seen> seen;
        OnNextModal([&](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            ASSERT_NE(box, nullptr);
            KeepPicture(w, QStringLiteral("question-") + language);
            seen.push_back({"question's Yes", "QPlatformTheme", box->button(QMessageBox::Yes)->text()});
            seen.push_back({"question's No", "QPlatformTheme", box->button(QMessageBox::No)->text()});
            box->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(core::FrageJaNein(kTxtQuestion), platform::Answer::No);
        for (const bool save : {false, true}) {
            OnNextModal([&, save](QWidget& w) {
                auto* dlg = qobject_cast<QFileDialog*>(&w);
                ASSERT_NE(dlg, nullptr);
                EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog) || dlg->findChild<QTreeView*>() != nullptr)
                    << "the toolkit's own file dialog";
                KeepPicture(w, (save ? QStringLiteral("save-") : QStringLiteral("open-")) + language);
                if (!save) {
                    seen.push_back({"look in", "QFileDialog", dlg->labelText(QFileDialog::LookIn)});
                    seen.push_back({"file name", "QFileDialog", dlg->labelText(QFileDialog::FileName)});
                    seen.push_back({"file type", "QFileDialog", dlg->labelText(QFileDialog::FileType)});
                    seen.push_back({"open", "QFileDialog", dlg->labelText(QFileDialog::Accept)});
                    seen.push_back({"cancel", "QPlatformTheme", dlg->labelText(QFileDialog::Reject)});
                    const auto* list = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
                    EXPECT_NE(list, nullptr);
                    if (list != nullptr)
                        seen.push_back({"date column", "QFileSystemModel", list->model()->headerData(3, Qt::Horizontal).toString()});
                } else {
                    seen.push_back({"save", "QFileDialog", dlg->labelText(QFileDialog::Accept)});
                }
                dlg->reject();
            });
            QAction* a = main->FindAction(QLatin1String(save ? "miLogSav" : "miLogOp"));
            EXPECT_NE(a, nullptr);
            if (a != nullptr) a->trigger();
        }
        QAction* delAction = main->FindAction(QStringLiteral("aLogDel"));
        for (QObject* o : delAction->associatedObjects()) {
            auto* menu = qobject_cast<QMenu*>(o);
            if (menu == nullptr || qEnvironmentVariableIsEmpty("Z102_SCREENSHOTS")) continue;
            menu->popup(main->mapToGlobal(QPoint(0, 0)));
            QApplication::processEvents();
            KeepPicture(*menu, QStringLiteral("file-menu-") + language);
            menu->hide();
        }
        const QKeySequence del = delAction->shortcut();
        seen.push_back({"Ctrl of Ctrl+D", "QShortcut", del.toString(QKeySequence::NativeText).section(QLatin1Char('+'), 0, 0)});
        return seen;
    }

    platform::QtPrompt box_;
    platform::Services old_ = platform::Get();
};

// The German of a toolkit text, read from the toolkit's translation itself.
QString German(const QTranslator& translation, const Seen& english) {
    return translation.translate(english.context, english.text.toUtf8().constData());
}

QString GermanTranslationFile() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm"); }

TEST_F(MainToolkitLanguageTest, QuestionsFileDialogsAndKeysSpeakTheProgramsLanguage) {
    if (!QFile::exists(GermanTranslationFile()))
        GTEST_SKIP() << GermanTranslationFile().toStdString() << " is missing (Debian package qt6-translations-l10n)";
    QTranslator translation;
    ASSERT_TRUE(translation.load(GermanTranslationFile()));
    // The system's locale German (as with LANG=de_DE.UTF-8) or English: the program's language decides.
    for (const QLocale& system : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE("system locale " + system.name().toStdString());
        QLocale::setDefault(system);
        core::Setup.language = kEnglish;
        Start();
        main->show();
        RealQuestions();

        const std::vector<Seen> english = ToolkitTexts(QStringLiteral("en"));
        ASSERT_EQ(english.size(), 10u);
        for (const Seen& s : english) {
            SCOPED_TRACE(s.what);
            EXPECT_FALSE(German(translation, s).isEmpty()) << s.text.toStdString() << " has a German translation";
            EXPECT_NE(German(translation, s), s.text) << "the English text shown";
        }
        EXPECT_EQ(english[0].text, QStringLiteral("&Yes"));
        EXPECT_EQ(english[2].text, QStringLiteral("Look in:"));
        EXPECT_EQ(QLocale().language(), QLocale::English) << "dates are written in English";

        SwitchTo(kGerman);
        const std::vector<Seen> german = ToolkitTexts(QStringLiteral("de"));
        ASSERT_EQ(german.size(), english.size());
        for (std::size_t i = 0; i < german.size(); ++i)
            EXPECT_EQ(german[i].text.toStdString(), German(translation, english[i]).toStdString()) << german[i].what;
        EXPECT_EQ(QLocale().language(), QLocale::German) << "dates are written in German";
        QDateEdit date;
        EXPECT_EQ(date.locale().language(), QLocale::German) << "a date field made now";

        SwitchTo(kEnglish);
        const std::vector<Seen> again = ToolkitTexts(QStringLiteral("en-again"));
        ASSERT_EQ(again.size(), english.size());
        for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].text, english[i].text) << again[i].what;
        EXPECT_EQ(QLocale().language(), QLocale::English);

        platform::Install(old_);
        main.reset();
    }
}

// Without the toolkit's translation the German program runs with the toolkit's English texts.
TEST_F(MainToolkitLanguageTest, WithoutTheToolkitsTranslationGermanGoesOnWithEnglishToolkitTexts) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_FALSE(ui::SetToolkitLanguage(kGerman, empty.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    EXPECT_EQ(QLocale().language(), QLocale::German) << "the dates still follow the language";
    EXPECT_TRUE(ui::SetToolkitLanguage(kEnglish, empty.path()));
    EXPECT_EQ(QLocale().language(), QLocale::English);
}

}  // namespace
}  // namespace z102::testing
