// F1 in every dialog and window opens the window's help context, whichever control has the focus,
// in the main window's help window; the Help buttons open the same page. The about box closes on
// F1 as on any key, the type pick list shows the page of the window it was opened from.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <string>

#include "core/Records.h"
#include "tests/fakes/Fakes.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/common/HelpWindow.h"
#include "ui/dialogs/PrintDialog.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/LinkTestWindow.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/dialogs/TypePickList.h"
#include "ui/dialogs/ColoursDialog.h"
#include "ui/dialogs/TypeCauseColours.h"
#include "ui/dialogs/ModemWindow.h"
#include "ui/dialogs/GeneralParametersDialog.h"
#include "ui/dialogs/ChannelDialog.h"
#include "ui/dialogs/FilterDialog.h"

namespace z102::ui {
namespace {

void SendF1(QWidget* to) {
    QKeyEvent k(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(to, &k);
}

// The deepest control of a window, which stands for whichever control has the focus.
QWidget* SomeControl(QWidget* window) {
    const auto controls = window->findChildren<QWidget*>();
    return controls.isEmpty() ? window : controls.back();
}

class HelpKeyTest : public uitest::FreshDataFolderTest {
protected:
    void SetUp() override {
        uitest::FreshDataFolderTest::SetUp();
        if (HasFatalFailure()) return;
        main_ = std::make_unique<QMainWindow>();
    }
    void TearDown() override {
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::Z2DatInit();
    }
    // A context no window has, to see that the next one was shown.
    void Forget() { ShowHelp(1, main_.get()); }

    fakes::FakeServices services_;
    std::unique_ptr<QMainWindow> main_;
};

TEST_F(HelpKeyTest, F1AndTheHelpButtonOfEveryWindowOpenItsContext) {
    core::T_FltDef filter{};
    core::T_ParAlg par = core::ParAlg;
    // The window, owned by the main window, and its Help button (none for the link test).
    using Made = std::pair<QWidget*, QPushButton*>;
    const auto made = [](auto* w) { return Made{w, w->btnHelp}; };
    const struct {
        const char* name;
        int context;
        std::function<Made(QWidget*)> make;
    } cases[] = {
        {"print and export", 1100, [&](QWidget* m) { return made(new TfmDruk(m, QStringList{})); }},
        {"options", 5700, [&](QWidget* m) { return made(new TfmOpt(m)); }},
        {"telegram colours", 5550, [&](QWidget* m) { return made(new TfmFarb(core::Setup.telFarb, m)); }},
        {"colours by type", 5800, [&](QWidget* m) { return made(new TfmFrbSel(core::Setup.pft, true, m)); }},
        {"colours by cause", 5850, [&](QWidget* m) { return made(new TfmFrbSel(core::Setup.pfu, false, m)); }},
        {"general parameters", 5500, [&](QWidget* m) { return made(new TfmAlg(par, m)); }},
        {"channel parameters", 5400, [&](QWidget* m) { return made(new TfmCom(core::ComVar1, m)); }},
        {"display filter", 6100, [&](QWidget* m) { auto* f = new TfmFlt(filter, 6100, m); return Made{f, f->controls().btnHelp}; }},
        {"recording filter", 6300, [&](QWidget* m) { auto* f = new TfmFlt(filter, 6300, m); return Made{f, f->controls().btnHelp}; }},
        {"modem", 5900, [&](QWidget* m) { return made(new TfmWahl(core::ComVar1, m)); }},
        {"link test", 2000, [](QWidget* m) { return Made{new TfmLnk(1, m), nullptr}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [w, help] = c.make(main_.get());
        EXPECT_EQ(HelpContext(w), c.context);
        for (QWidget* to : {w, SomeControl(w)}) {
            Forget();
            SendF1(to);
            EXPECT_EQ(HelpShownContext(main_.get()), c.context);
        }
        // The help window is the main window's, not the dialog's.
        EXPECT_EQ(w->findChild<QTextBrowser*>(), nullptr);
        if (help) {
            Forget();
            help->click();
            EXPECT_EQ(HelpShownContext(main_.get()), c.context);
        }
        // The modem window asks nothing when it goes with an unchanged record.
        delete w;
    }
}

TEST_F(HelpKeyTest, TheAboutBoxClosesOnF1AndShowsTheHelpMenusPage) {
    TfmInfo box(main_.get(), InfoLines(ProgramVersion()));
    box.show();
    Forget();
    SendF1(SomeControl(&box));
    EXPECT_EQ(box.result(), 1);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(HelpShownContext(main_.get()), 7000);
}

TEST_F(HelpKeyTest, ThePickListShowsThePageOfTheWindowItWasOpenedFrom) {
    core::T_FltDef filter{};
    TfmFlt flt(filter, 6100, main_.get());
    core::T_SeLiEl element{};
    TfmTyp pick(100, 100, kPickCauses, 0, element, &flt);
    EXPECT_EQ(HelpContext(&pick), 6100);
    Forget();
    SendF1(SomeControl(&pick));
    EXPECT_EQ(HelpShownContext(main_.get()), 6100) << "in the main window's help window";
    EXPECT_EQ(pick.result(), 0) << "F1 does not end the pick list";

    // As the pick list runs for a modal dialog, without a parent: the dialog's page, in the main
    // window's help window.
    flt.setWindowModality(Qt::ApplicationModal);
    flt.show();
    TfmTyp unowned(100, 100, kPickTypes, 3, element);
    EXPECT_EQ(HelpContext(&unowned), 6100);
    Forget();
    SendF1(SomeControl(&unowned));
    EXPECT_EQ(HelpShownContext(main_.get()), 6100);
    EXPECT_EQ(unowned.findChild<QTextBrowser*>(), nullptr);
    flt.hide();

    // Opened by a window without a page of its own: the main window's page.
    TfmTyp alone(100, 100, kPickTypes, 3, element, main_.get());
    EXPECT_EQ(HelpContext(&alone), kHelpMainWindow);
}

}  // namespace
}  // namespace z102::ui
