// The toolkit's own texts follow the program's language and change with it: the buttons of the
// program's questions, the labels and buttons of its file dialogs, the key names of its menus and
// the way dates are written, also the dates in the file lists of all its file dialogs; English stays
// English also where the system's locale is German, and without the toolkit's translation the
// program goes on in English toolkit texts.
//
// The toolkit writes a file dialog's dates in the system's locale (LANG) unless the program writes
// them; as the dates are checked in German and in English, whatever the system's locale of the run
// at least one of them shows where the program does not write them.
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
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/Dialogs.h"
#include "core/FilterDef.h"
#include "platform/qt/QtServices.h"
#include "tests/ui/MainWindowSupport.h"
#include "ui/common/ToolkitLanguage.h"
#include "ui/dialogs/FilterDialog.h"
#include "ui/dialogs/GeneralParametersDialog.h"
#include "ui/dialogs/ModemWindow.h"
#include "ui/editors/SendListEditor.h"
#include "ui/editors/TelegramEditor.h"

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

// A folder of a known modification time in the data folder: every file dialog of the program
// starts there and lists it, whatever its name filter, the folder chooser too.
const QString kDatedName = QStringLiteral("Dated");
QDateTime DatedTime() { return {QDate(2021, 3, 4), QTime(17, 6)}; }

void MakeDatedFolder() {
    const std::filesystem::path dated = std::filesystem::path(core::AllgVar.DataDir) / kDatedName.toStdString();
    std::filesystem::create_directories(dated);
    const std::chrono::sys_seconds when{std::chrono::seconds{DatedTime().toSecsSinceEpoch()}};
    std::filesystem::last_write_time(dated, std::chrono::file_clock::from_sys(when));
}

// The dated folder's date as the language writes it in a file list (0 German, 1 English).
QString DateAsWritten(int language) {
    const QLocale locale = language == 0 ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(DatedTime(), QLocale::ShortFormat);
}

// A log file of a known size in the data folder, which the dialogs of log files list.
const QString kSizedName = QStringLiteral("Sized.lg1");
constexpr qint64 kSizedBytes = 34567;

void MakeSizedFile() {
    const std::filesystem::path sized = std::filesystem::path(core::AllgVar.DataDir) / kSizedName.toStdString();
    std::ofstream(sized, std::ios::binary) << std::string(static_cast<std::size_t>(kSizedBytes), 'x');
}

// The sized file's size as the language writes it in a file list (0 German, 1 English).
QString SizeAsWritten(int language) {
    const QLocale locale = language == 0 ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English, QLocale::UnitedStates);
    return locale.formattedDataSize(kSizedBytes);
}

// What the file dialog's list shows in a column (1 size, 3 date) for an entry, once the list has
// it (the dialog reads its folder in the background).
QString ColumnShown(const QFileDialog& dlg, const QString& name, int column) {
    const auto* list = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (list == nullptr) return QStringLiteral("(no file list)");
    QString shown;
    const bool listed = QTest::qWaitFor(
        [&] {
            const QAbstractItemModel* files = list->model();
            const QModelIndex folder = list->rootIndex();
            for (int row = 0; row < files->rowCount(folder); ++row)
                if (files->index(row, 0, folder).data().toString() == name) shown = files->index(row, column, folder).data().toString();
            return !shown.isEmpty();
        },
        60000);
    return listed ? shown : QStringLiteral("(not listed in ") + dlg.directory().path() + QLatin1Char(')');
}

// The date the file dialog's list shows for the dated folder.
QString DateShown(const QFileDialog& dlg) { return ColumnShown(dlg, kDatedName, 3); }

// Runs fn on the next modal window as soon as it is shown; fn ends it. The watch is returned: it
// ends itself once fn has run.
QTimer* OnNextModal(std::function<void(QWidget&)> fn) {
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
    return poll;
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
                if (!save) {
                    dateShown_ = DateShown(*dlg);
                    sizeShown_ = ColumnShown(*dlg, kSizedName, 1);
                }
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
    QString dateShown_;  // the dated folder's date in the last open dialog of log files
    QString sizeShown_;  // the sized log file's size there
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
        MakeDatedFolder();
        MakeSizedFile();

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
        EXPECT_EQ(dateShown_.toStdString(), DateAsWritten(kEnglish).toStdString()) << "the open dialog's list writes dates in English";
        EXPECT_EQ(sizeShown_.toStdString(), SizeAsWritten(kEnglish).toStdString()) << "and sizes";

        SwitchTo(kGerman);
        const std::vector<Seen> german = ToolkitTexts(QStringLiteral("de"));
        ASSERT_EQ(german.size(), english.size());
        for (std::size_t i = 0; i < german.size(); ++i)
            EXPECT_EQ(german[i].text.toStdString(), German(translation, english[i]).toStdString()) << german[i].what;
        EXPECT_EQ(QLocale().language(), QLocale::German) << "dates are written in German";
        EXPECT_EQ(dateShown_.toStdString(), DateAsWritten(kGerman).toStdString()) << "the open dialog's list writes dates in German";
        EXPECT_EQ(sizeShown_.toStdString(), SizeAsWritten(kGerman).toStdString()) << "and sizes";
        QDateEdit date;
        EXPECT_EQ(date.locale().language(), QLocale::German) << "a date field made now";

        SwitchTo(kEnglish);
        const std::vector<Seen> again = ToolkitTexts(QStringLiteral("en-again"));
        ASSERT_EQ(again.size(), english.size());
        for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].text, english[i].text) << again[i].what;
        EXPECT_EQ(QLocale().language(), QLocale::English);
        EXPECT_EQ(dateShown_.toStdString(), DateAsWritten(kEnglish).toStdString()) << "the dates are English again";

        platform::Install(old_);
        main.reset();
    }
}

// Every file dialog of the program writes the dates of its list in the program's language: the main
// window's (its log files here; its other files take the same dialog), the two editors', the modem
// window's, the filter dialog's, and the general parameters' folder chooser.
TEST_F(MainToolkitLanguageTest, EveryFileDialogWritesItsDatesInTheProgramsLanguage) {
    ASSERT_NE(DateAsWritten(kGerman), DateAsWritten(kEnglish));
    core::Setup.language = kEnglish;
    Start();
    main->show();
    MakeDatedFolder();
    const QString dataFolder = QString::fromStdString(core::AllgVar.DataDir);
    const auto action = [this](const char* name) {
        return [this, name] {
            QAction* a = main->FindAction(QLatin1String(name));
            ASSERT_NE(a, nullptr) << name;
            a->trigger();
        };
    };
    struct Opening {
        const char* dialog;
        std::function<void()> open;
    };
    const std::vector<Opening> openings = {
        {"open a log file", action("miLogOp")},
        {"save the log file", action("miLogSav")},
        {"telegram editor",
         [this, action] {
             action("aPaTe1")();
             auto* editor = dynamic_cast<ui::TfmSeTe*>(main->OpenEditor());
             ASSERT_NE(editor, nullptr);
             editor->fileDialog(false);
             editor->close();
         }},
        {"send-list editor",
         [this] {
             main->aPaLiClick(1);
             auto* editor = dynamic_cast<ui::TfmSeLi*>(main->OpenEditor());
             ASSERT_NE(editor, nullptr);
             QString file;
             editor->fileDialog(true, QStringLiteral("list"), QStringLiteral("List"), file);
             editor->close();
         }},
        {"modem window",
         [this] {
             ui::WahlZeigen(main.get());
             ASSERT_NE(ui::fmWahl(), nullptr);
             ui::fmWahl()->fileDialog(true);
             ui::fmWahl()->close();
         }},
        {"filter dialog",
         [this, dataFolder] {
             core::T_FltDef flt{};
             core::FltInit(flt);
             ui::TfmFlt dlg(flt, ui::kFltHelpDisplay, main.get());
             ui::FltFileRequest request;
             request.folder = dataFolder;
             QString file;
             dlg.fileDialog(request, file);
         }},
        {"general parameters' folder chooser",
         [this, dataFolder] {
             core::T_ParAlg copy = core::ParAlg;
             ui::TfmAlg dlg(copy, main.get());
             dlg.folderBrowse(&dlg, dataFolder);
         }},
    };
    for (const int language : {kEnglish, kGerman}) {
        if (language == kGerman) SwitchTo(kGerman);
        for (const Opening& o : openings) {
            SCOPED_TRACE(std::string(o.dialog) + (language == kGerman ? " in German" : " in English"));
            QString shown = QStringLiteral("(no file dialog)");
            const QPointer<QTimer> watch = OnNextModal([&](QWidget& w) {
                if (auto* dlg = qobject_cast<QFileDialog*>(&w)) {
                    shown = DateShown(*dlg);
                    QString name = QLatin1String(o.dialog).toString().replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('\''));
                    KeepPicture(*dlg, QStringLiteral("dates-") + name + (language == kGerman ? QStringLiteral("-de") : QStringLiteral("-en")));
                }
                w.close();
            });
            o.open();
            delete watch.data();  // also when no dialog came: the watch ends with its case
            EXPECT_EQ(shown.toStdString(), DateAsWritten(language).toStdString());
        }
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
