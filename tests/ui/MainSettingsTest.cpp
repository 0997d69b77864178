// The main window keeps the settings file up to date: every menu command and dialog that changes
// what the file holds writes it at once, a failed write is shown once, and the file names quoted
// in its messages show control characters by their codes.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "core/Encoding.h"
#include "ui/dialogs/ChannelDialog.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string SetupBytes() { return std::string(reinterpret_cast<const char*>(&core::Setup), sizeof core::Setup); }

// Runs fn on the next modal dialog as soon as it is shown; fn ends it.
void OnNextDialog(std::function<void(QDialog&)> fn) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, fn] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dlg == nullptr) return;
        poll->stop();
        poll->deleteLater();
        fn(*dlg);
    });
    poll->start();
}

class MainSettingsTest : public MainWindowTest {
protected:
    std::filesystem::path SettingsFile() const { return core::DateiName(core::kTxtSetupFile); }
};

TEST_F(MainSettingsTest, EveryCommandThatChangesASettingWritesTheFileAtOnce) {
    struct Case {
        const char* what;
        std::size_t offset;  // a byte of the settings image the command changes
        std::function<void(ui::TfmMain&, const std::filesystem::path&)> run;
    };
    auto action = [](const char* name) {
        return [name](ui::TfmMain& m, const std::filesystem::path&) {
            QAction* a = m.FindAction(QString::fromLatin1(name));
            ASSERT_NE(a, nullptr) << name;
            a->trigger();
        };
    };
    // A menu command whose dialog is changed by change and then confirmed with OK.
    auto dialog = [](const char* name, std::function<void(QDialog&)> change) {
        return [name, change](ui::TfmMain& m, const std::filesystem::path&) {
            OnNextDialog([change](QDialog& d) {
                change(d);
                d.done(1);
            });
            QAction* a = m.FindAction(QString::fromLatin1(name));
            ASSERT_NE(a, nullptr) << name;
            a->trigger();
        };
    };
    const Case cases[] = {
        {"display format key", 0x10, action("aFByte")},
        {"link layer key", 0xCF, action("aLink")},
        {"view switch", 0xCD, action("aAusgLog")},
        {"offline", 0xCC, action("aGoOffl")},
        {"online", 0xCC, action("aGoOnl")},
        {"view key of the online view", 0xCD,
         [](ui::TfmMain& m, const std::filesystem::path&) { EXPECT_TRUE(m.Area().TelKeyDown(Qt::Key_Up)); }},
        {"language", 0x18,
         [](ui::TfmMain& m, const std::filesystem::path&) {
             m.FindAction("miGer")->trigger();
             Pump(20);
         }},
        {"options dialog", 0x1F, dialog("miOpt", [](QDialog& d) {
             auto* list = d.findChild<QListWidget*>();
             ASSERT_NE(list, nullptr);
             QListWidgetItem* f12 = list->item(core::kOptF12Filter);
             f12->setCheckState(f12->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
         })},
        {"telegram colours dialog", 0x5C, dialog("miTelSize", [](QDialog& d) {
             auto* gap = d.findChild<QLineEdit*>();
             ASSERT_NE(gap, nullptr);
             gap->setText(QStringLiteral("80"));
         })},
        {"colours by type dialog", 0xCD8, dialog("miFrbTyp", [](QDialog& d) {
             for (QComboBox* c : d.findChildren<QComboBox*>()) c->setCurrentIndex((c->currentIndex() + 3) % c->count());
         })},
        {"print dialog choices", 0x2C, dialog("miLogDrucken", [](QDialog& d) {
             for (QRadioButton* r : d.findChildren<QRadioButton*>())
                 if (!r->isChecked() && r->isEnabled()) {
                     r->click();
                     break;
                 }
         })},
        {"recent files", 0x2D0,
         [](ui::TfmMain& m, const std::filesystem::path& dir) { m.OpenLogFileByUser((dir / "other.z1l").string()); }},
        {"parameter file saved as", 0x1D0,
         [](ui::TfmMain& m, const std::filesystem::path& dir) { ASSERT_TRUE(m.SaveSeFileAs((dir / "mine.pa1").string())); }},
    };
    Start();
    Ticks(7);
    const auto dir = Root() / "files";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        core::SettingsChanged();
        const std::string before = ReadBytes(SettingsFile());
        ASSERT_EQ(before.size(), 4360u) << c.what;
        c.run(*main, dir);
        const std::string after = ReadBytes(SettingsFile());
        ASSERT_EQ(after.size(), 4360u) << c.what;
        EXPECT_NE(before.substr(c.offset, 4), after.substr(c.offset, 4)) << c.what << ": not written at once";
        EXPECT_TRUE(after == SetupBytes()) << c.what << ": the file differs from the settings in force";
    }
    EXPECT_FALSE(Shown(2040));
}

TEST_F(MainSettingsTest, ACommandThatChangesNothingWritesNothing) {
    Start();
    Ticks(7);
    core::SettingsChanged();
    std::filesystem::remove(SettingsFile());
    // Cancelled dialogs and a format already in force leave the file alone.
    OnNextDialog([](QDialog& d) { d.done(2); });
    main->FindAction("miOpt")->trigger();
    main->aAFormatClick(core::SetupDisplayFormat());
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(MainSettingsTest, AFailedWriteIsShownOnceWithTheFileAndTheReason) {
    Start();
    Ticks(7);
    // A folder in the file's place: every write fails.
    std::filesystem::remove(SettingsFile());
    std::filesystem::create_directories(SettingsFile() / "x");
    main->aAFormatClick(5);
    main->aAFormatClick(6);
    main->aGoOfflClick();
    int shown = 0;
    for (const auto& s : services.prompt.shown) {
        if (s.message.find(core::TxtFormat(2040, {SettingsFile().string(), std::strerror(EISDIR)})) != std::string::npos)
            ++shown;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(services.prompt.shown.size(), 1u);
    // Once the file can be written again, the changes made meanwhile are in it.
    std::filesystem::remove_all(SettingsFile());
    main->aAFormatClick(4);
    const std::string img = ReadBytes(SettingsFile());
    ASSERT_EQ(img.size(), 4360u);
    EXPECT_EQ(img[0x10], 4);
    EXPECT_EQ(img[0xCC], 0);
}

TEST_F(MainSettingsTest, NewChannelParametersReachTheLogHeaderAtOnce) {
    Start();
    Ticks(7);  // online, recording
    core::T_BetriebsPar bp = core::ComVar1.bp;
    bp.la.a[0] = 77;
    bool done = false;
    main->ApplyChannelParams(core::ComVar1, bp, [&done] { done = true; });
    for (int i = 0; i < 200 && !done; ++i) Pump(10);
    ASSERT_TRUE(done);
    // The log header holds channel 1's parameters from byte 1016 on, its first link address at +24.
    const std::string log = ReadBytes(core::AllgVar.dtLog);
    ASSERT_GE(log.size(), 2128u);
    EXPECT_EQ(static_cast<unsigned char>(log[1016 + 24]), 77u);
}

// The end of the program comes right after OK of the channel dialog, while the port waits to
// open again with the new parameters: what the end writes holds the confirmed ones. With one log
// a day they count as a change of the parameter file: a signal writes them beside it, a close
// answered Yes into it.
struct ProgramEnd {
    const char* name;
    bool signal;
    void (*run)(ui::TfmMain& m);
};
void PrintTo(const ProgramEnd& e, std::ostream* os) { *os << e.name; }

const ProgramEnd kEnds[] = {
    {"signal", true, [](ui::TfmMain& m) { m.CloseQuietly(); }},
    {"windowClosed", false, [](ui::TfmMain& m) { m.close(); }},
    {"fileExit", false, [](ui::TfmMain& m) { m.FindAction("miExit")->trigger(); }},
};

class EndDuringTheReopenWait : public MainSettingsTest,
                               public ::testing::WithParamInterface<std::tuple<ProgramEnd, bool>> {};

TEST_P(EndDuringTheReopenWait, WritesTheChannelParametersConfirmedWithOk) {
    const auto& [end, daily] = GetParam();
    constexpr std::size_t kLinkAdr1 = 1016 + 24;  // channel 1's first link address in a log header or parameter file
    core::Setup.options[core::kOptDailyLog] = daily ? 1 : 0;
    Start();
    Ticks(7);  // online, recording
    ASSERT_EQ(core::ComVar1.bp.la.a[0], 1);
    const std::filesystem::path parFile = core::AllgVar.dtSeTeLi;
    OnNextDialog([](QDialog& d) {
        auto* com = dynamic_cast<ui::TfmCom*>(&d);
        ASSERT_NE(com, nullptr);
        com->sfLinkAdr->setText(QStringLiteral("7"));
        com->bbtnOKClick();
    });
    main->FindAction("miEmSe1")->trigger();
    ASSERT_FALSE(Port(1).IsOpen()) << "the port waits to open again";
    services.prompt.answers = {platform::Answer::Yes};  // save the changed parameter file?
    end.run(*main);
    ASSERT_FALSE(Port(2).IsOpen()) << "the program did not end";

    const std::string log = ReadBytes(core::AllgVar.dtLog);
    ASSERT_GE(log.size(), 2128u);
    EXPECT_EQ(static_cast<unsigned char>(log[kLinkAdr1]), 7u) << "the log header";
    if (daily) {
        std::filesystem::path written = parFile;
        if (end.signal) written.replace_filename(parFile.stem().string() + ".unsaved" + parFile.extension().string());
        const std::string par = ReadBytes(written);
        ASSERT_EQ(par.size(), 512000u) << written;
        EXPECT_EQ(static_cast<unsigned char>(par[kLinkAdr1]), 7u) << written;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, EndDuringTheReopenWait, ::testing::Combine(::testing::ValuesIn(kEnds), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ProgramEnd, bool>>& i) {
                             return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "OneLogADay" : "");
                         });

TEST_F(MainSettingsTest, FileNamesInMessagesShowControlCharactersByTheirCodes) {
    Start();
    const std::string name = (Root() / "bad\x1B[2Jname.pa1").string();
    main->mruFileClick(name);
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    const std::string& m = services.prompt.shown[0].message;
    EXPECT_EQ(m.find('\x1B'), std::string::npos) << m;
    EXPECT_NE(m.find(core::EscapeControls(name)), std::string::npos) << m;
}

}  // namespace
}  // namespace z102::testing
