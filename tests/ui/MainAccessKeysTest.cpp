// Access keys: no menu, window or dialog offers the same access key (the letter after '&') for two
// of its captions, in either language. The windows are opened as the user opens them, from the main
// window's menus, and their captions are read from the widgets as they are shown.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <map>

#include "core/Addresses.h"
#include "core/FilterDef.h"
#include "tests/ui/MainWindowSupport.h"
#include "ui/dialogs/LinkTestWindow.h"
#include "ui/dialogs/ModemWindow.h"

namespace z102::testing {
namespace {

// The access key of a caption as Qt takes it; empty when the caption has none.
QKeySequence AccessKey(const QString& caption) { return QKeySequence::mnemonic(caption); }

// The captions of one place where access keys must differ.
struct Scope {
    std::string name;
    std::vector<QString> captions;
};

// One line per access key that two or more captions of a scope share.
std::string Clashes(const Scope& scope) {
    std::map<QString, std::vector<QString>> byKey;
    for (const QString& c : scope.captions) {
        const QKeySequence key = AccessKey(c);
        if (!key.isEmpty()) byKey[key.toString()].push_back(c);
    }
    std::string out;
    for (const auto& [key, captions] : byKey) {
        if (captions.size() < 2) continue;
        out += scope.name + ": " + key.toStdString() + " in";
        for (const QString& c : captions) out += " \"" + c.toStdString() + "\"";
        out += "\n";
    }
    return out;
}

// The captions of the controls of a window that the user sees now: buttons, check boxes, radio
// buttons, labels, group boxes and tabs.
std::vector<QString> VisibleCaptions(QWidget* window) {
    std::vector<QString> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window)) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out.push_back(b->text());
        else if (auto* l = qobject_cast<QLabel*>(w)) out.push_back(l->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w)) out.push_back(g->title());
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) out.push_back(t->tabText(i));
    }
    return out;
}

// The scopes of a window: its controls (once per page of a page control, whose other pages are
// hidden) and each of its menus.
std::vector<Scope> WindowScopes(QWidget* window, const std::string& name) {
    std::vector<Scope> scopes;
    const auto pages = window->findChildren<QTabWidget*>();
    if (pages.isEmpty()) {
        scopes.push_back({name, VisibleCaptions(window)});
    } else {
        for (QTabWidget* tabs : pages) {
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                scopes.push_back({name + ", page " + std::to_string(i + 1), VisibleCaptions(window)});
            }
            tabs->setCurrentIndex(shown);
        }
    }
    for (QMenu* m : window->findChildren<QMenu*>()) {
        // Captions made as the menu opens are there only then.
        Q_EMIT m->aboutToShow();
        Scope s{name + ", menu " + m->objectName().toStdString() + " \"" + m->title().toStdString() + "\"", {}};
        for (QAction* a : m->actions())
            if (!a->isSeparator() && a->isVisible()) s.captions.push_back(a->text());
        Q_EMIT m->aboutToHide();
        scopes.push_back(std::move(s));
    }
    return scopes;
}

std::string AllClashes(const std::vector<Scope>& scopes) {
    std::string out;
    for (const Scope& s : scopes) out += Clashes(s);
    return out;
}

TEST(AccessKeyCheck, FindsTwoCaptionsWithOneKeyInAnyCaseAndIgnoresDoubledAmpersands) {
    const Scope apart{"d", {"&From", "&to", "Save &as", "&&Tom", "Plain"}};
    EXPECT_EQ(Clashes(apart), "") << "a doubled ampersand is no access key";
    const Scope two{"d", {"&From", "&To", "&telegram no.", "&&Free"}};
    EXPECT_EQ(Clashes(two), "d: Alt+T in \"&To\" \"&telegram no.\"\n");
    const Scope umlaut{"d", {"&Über", "&über", "&Ubuntu"}};
    EXPECT_EQ(Clashes(umlaut), "d: Alt+Ü in \"&Über\" \"&über\"\n");
}

// The main window and every window it opens, in German (0) and English (1).
class AccessKeysTest : public MainWindowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        core::Setup.language = GetParam();
        ASSERT_TRUE(core::TxtLaden(GetParam(), true));
        core::Setup.startOnline = 0;
        Start();
        // Filters with every condition row: link address, five parts of both addresses.
        core::ParAlg.lalg = 2;
        ASSERT_TRUE(core::AdrStrukturAusStr("4 4 4 2 2", 16, core::ParAlg.castr));
        ASSERT_TRUE(core::AdrStrukturAusStr("2 2 2 1 1", 8, core::ParAlg.oastr));
        core::FltInit(core::ParAlg.fltAnz);
        core::FltInit(core::ParAlg.fltLog);
    }

    // The scopes of the modal dialog that the main window's action opens; the dialog is then
    // cancelled.
    std::vector<Scope> ModalScopes(const char* action) {
        std::vector<Scope> scopes;
        bool seen = false;
        QTimer::singleShot(0, main.get(), [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (dlg == nullptr) return;
            seen = true;
            scopes = WindowScopes(dlg, action);
            if (auto* d = qobject_cast<QDialog*>(dlg)) d->reject();
            else dlg->close();
        });
        QAction* a = main->FindAction(QString::fromLatin1(action));
        EXPECT_NE(a, nullptr) << action;
        if (a != nullptr) a->trigger();
        EXPECT_TRUE(seen) << action << " opened no dialog";
        return scopes;
    }
};

TEST_P(AccessKeysTest, NoMenuOfTheMainWindowOffersAKeyTwice) {
    // The window's own captions are the menu titles of its menu bar.
    main->show();
    Pump();
    EXPECT_EQ(AllClashes(WindowScopes(main.get(), "main window")), "");
}

TEST_P(AccessKeysTest, NoDialogOffersAKeyTwice) {
    static const char* const kDialogs[] = {"miEmSe1",  "miEmSe2",  "miAllg",  "miOpt",
                                           "miTelSize", "miFrbTyp", "miFrbUrs", "aAFilter",
                                           "miLFilter", "miLogDrucken", "miVersion"};
    for (const char* action : kDialogs) EXPECT_EQ(AllClashes(ModalScopes(action)), "");
}

TEST_P(AccessKeysTest, NoToolWindowOffersAKeyTwice) {
    main->FindAction(QStringLiteral("miLinkT1"))->trigger();
    ASSERT_NE(ui::fmLnk(), nullptr);
    EXPECT_EQ(AllClashes(WindowScopes(ui::fmLnk(), "link test")), "");
    ui::fmLnk()->close();
    main->FindAction(QStringLiteral("WaehlModem"))->trigger();
    ASSERT_NE(ui::fmWahl(), nullptr);
    EXPECT_EQ(AllClashes(WindowScopes(ui::fmWahl(), "modem")), "");
    ui::fmWahl()->close();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, AccessKeysTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == 0 ? "German" : "English");
                         });

}  // namespace
}  // namespace z102::testing
