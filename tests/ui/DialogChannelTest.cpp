// The channel parameters dialog: the time-out proposal, the forced line format (kept on
// Cancel), the port list and typed ports, link-address checks, and OK storing every field into
// the live channel record (Cancel and a failed check storing nothing). The dialog is driven
// through its handlers; no modal loop runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Records.h"
#include "platform/ComPorts.h"
#include "platform/qt/FormHelpers.h"
#include "tests/fakes/Fakes.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/dialogs/ChannelDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace z102::ui {
namespace {


// These are indices into the baud combo. Index 5 stores a baud of 1200, and the text of entry 8
// (657 + 8) is set back to "9600" below.
constexpr int kBaud1200 = 5;
constexpr int kBaud9600 = 8;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::vector<std::string> Items(const QComboBox& c) {
    std::vector<std::string> v;
    for (int i = 0; i < c.count(); ++i) v.push_back(c.itemText(i).toStdString());
    return v;
}

// Compares the records byte for byte, including reserved bytes such as res and any padding. Any
// field written by mistake therefore shows up as a difference.
bool SameBytes(const core::T_BetriebsPar& a, const core::T_BetriebsPar& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each test starts from a fresh data folder with one-octet link addresses (lalg 1) and a global
// address of 255. Channel 2 is a copy of channel 1's parameters except for its first link address,
// 2. TearDown reinitialises the data.
class ChannelDialogTest : public uitest::FreshDataFolderTest {
protected:
    void SetUp() override {
        uitest::FreshDataFolderTest::SetUp();
        // If the base setup failed fatally, the globals below are not touched.
        if (HasFatalFailure()) return;
        core::ParAlg.lalg = 1;
        core::AllgVar.globla = 255;
        core::ComBaud(core::ComVar1);
        core::ComVar2.bp = core::ComVar1.bp;
        core::ComVar2.bp.la.a[0] = 2;
    }
    void TearDown() override { core::Z2DatInit(); }

    // Fills ComNr from index 0 and sets AnzCom to the count, so FillComCombo and the dialog see
    // exactly these ports as present.
    static void Ports(const std::vector<int>& ports) {
        core::AllgVar.AnzCom = static_cast<int>(ports.size());
        for (std::size_t i = 0; i < ports.size(); ++i) core::AllgVar.ComNr[i] = ports[i];
    }

    fakes::FakeServices services;
};

// ---------------------------------------------------------------- time-out proposal

TEST(ChannelTimeOutTest, ProposalArithmeticRoundsHalfToEven) {
    // The expected values fit two formulas, rounded half to even. For frame functions: (tlg + 7) ×
    // 11000 / baud + 100. For text lines (function 4): 11000 / baud, rounded, plus 2. Example: 268
    // × 11000 / 50 = 58960, plus 100 gives 59060. A baud of 0 yields 0.
    struct Case {
        int fkt;
        int baud;
        int tlg;
        int expected;
    };
    const Case cases[] = {
        {1, 9600, 250, 394},   // 2827000 / 9600 + 100 = 394.479...
        {0, 9600, 250, 394},   // every function but text lines alike
        {2, 9600, 250, 394},
        {3, 9600, 250, 394},
        {1, 1200, 24, 384},    // 341000 / 1200 + 100 = 384.17...
        {1, 50, 261, 59060},   // the slowest rate and longest frame
        {1, 16000, 1, 106},    // 105.5 goes up to the even 106
        {1, 35200, 1, 102},    // 102.5 goes down to the even 102
        {4, 9600, 250, 3},     // 1.1458... + 2
        {4, 1200, 250, 11},    // 9.1666... + 2
        {4, 2000, 1, 8},       // 5.5 -> 6, + 2
        {4, 4400, 1, 4},       // 2.5 -> 2, + 2
        {1, 0, 250, 0},        // no rate, no proposal
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposedTimeOut(c.fkt, c.baud, c.tlg), c.expected) << c.fkt << " " << c.baud << " " << c.tlg;
}

// The dialog first shows the stored 777. Changing the baud or the frame length recomputes the
// proposal, while other fields leave the time-out as typed.
TEST_F(ChannelDialogTest, ProposalFollowsBaudRateAndFrameLengthOnly) {
    core::ComVar1.bp.fkt = 1;
    core::ComVar1.bp.qzt = 777;
    TfmCom dlg(core::ComVar1, nullptr);
    // The stored time-out is shown, not the proposal.
    EXPECT_EQ(dlg.edTimeOut->text(), "777");
    dlg.cbBaud->setCurrentIndex(kBaud1200);
    EXPECT_EQ(dlg.edTimeOut->text(), "2456");  // 2827000 / 1200 + 100 = 2455.83
    dlg.edTeLg->setText("24");
    // (24 + 7) × 11000 / 1200 = 284.17, plus 100 gives 384.17, rounded to 384.
    EXPECT_EQ(dlg.edTimeOut->text(), "384");
    // A typed time-out survives a change of the comment; a frame length out of range proposes
    // nothing.
    dlg.edTimeOut->setText("500");
    dlg.sfLogText->setText("station 7");
    EXPECT_EQ(dlg.edTimeOut->text(), "500");
    // A frame length of 0 is out of range, so no proposal replaces the typed 500.
    dlg.edTeLg->setText("0");
    EXPECT_EQ(dlg.edTimeOut->text(), "500");
    // A baud text that is no number proposes nothing either.
    core::TxtSetzen(657 + kBaud9600, "fast");
    dlg.cbBaud->setCurrentIndex(kBaud9600);
    EXPECT_EQ(dlg.edTimeOut->text(), "500");
    // Text lines: one character time and 2 ms.
    core::TxtSetzen(657 + kBaud9600, "9600");
    dlg.cbFktn->setCurrentIndex(4);
    dlg.edTeLg->setText("250");
    // 11000 / 9600 = 1.15 rounds to 1, plus 2 gives 3. At 1200, 9.17 rounds to 9, plus 2 gives 11.
    EXPECT_EQ(dlg.edTimeOut->text(), "3");
    dlg.cbBaud->setCurrentIndex(kBaud1200);
    EXPECT_EQ(dlg.edTimeOut->text(), "11");
}

// ---------------------------------------------------------------- line format

TEST_F(ChannelDialogTest, LineFormatForcedByFunctionAndOptionAndKeptOnCancel) {
    struct Case {
        int fkt;
        bool free;
        bool forced;
        bool choosable;
    };
    const Case cases[] = {
        {0, false, true, false}, {1, false, true, false}, {2, false, true, false},
        {3, false, true, true},  {4, false, false, true}, {1, true, false, true},
        {3, true, false, true},  {4, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "function " << c.fkt << (c.free ? " free" : ""));
        core::Setup.options[core::kOptFreeSerialFormat] = c.free ? 1 : 0;
        core::T_BetriebsPar& bp = core::ComVar1.bp;
        bp.fkt = c.fkt;
        bp.pari = 1;
        bp.data = 7;
        bp.stop = 2;
        bp.tlg = 20;
        bp.wh = 5;
        {
            TfmCom dlg(core::ComVar1, nullptr);
            EXPECT_EQ(bp.pari, c.forced ? 2 : 1);
            EXPECT_EQ(bp.data, c.forced ? 8 : 7);
            EXPECT_EQ(bp.stop, c.forced ? 1 : 2);
            EXPECT_EQ(bp.tlg, c.forced ? 24 : 20);
            // The combos map to the record as follows: parity index equals pari, data index is
            // data − 5, and stop index is stop − 1.
            EXPECT_EQ(dlg.cbPari->currentIndex(), bp.pari);
            EXPECT_EQ(dlg.cbData->currentIndex(), bp.data - 5);
            EXPECT_EQ(dlg.cbStop->currentIndex(), bp.stop - 1);
            EXPECT_EQ(dlg.edTeLg->text().toInt(), bp.tlg);
            for (QComboBox* cb : {dlg.cbPari, dlg.cbData, dlg.cbStop}) EXPECT_EQ(cb->isEnabled(), c.choosable);
            const bool lines = c.fkt == 4;
            EXPECT_EQ(AttachedLabel(dlg.edTeLg)->text(), Q(core::TxtHolen(lines ? 911 : 613)));
            EXPECT_EQ(AttachedLabel(dlg.edTimeOut)->text(), Q(core::TxtHolen(lines ? 914 : 617)));
            EXPECT_EQ(CtrlTag(dlg.edTimeOut), lines ? 915 : 618);
            // A typed repeat count of 9 tests that Cancel (result 2) stores nothing: wh must stay
            // 5.
            dlg.edWiedH->setText("9");
            dlg.btnAbbr->click();
            EXPECT_EQ(dlg.result(), 2);
        }
        // Cancel keeps the forced format and stores nothing else.
        EXPECT_EQ(bp.pari, c.forced ? 2 : 1);
        EXPECT_EQ(bp.wh, 5);
    }
}

// For the monitor function (3), the forced format is written on opening, but a format chosen
// afterwards wins on OK. Index 1 gives parity 1, index 2 gives 7 data bits, and index 1 gives 2
// stop bits.
TEST_F(ChannelDialogTest, MonitorFunctionStoresAnotherFormatChosenAfterTheForcedOne) {
    core::ComVar1.bp.fkt = 3;
    core::ComVar1.bp.pari = 0;
    TfmCom dlg(core::ComVar1, nullptr);
    EXPECT_EQ(core::ComVar1.bp.pari, 2);
    dlg.cbPari->setCurrentIndex(1);
    dlg.cbData->setCurrentIndex(2);
    dlg.cbStop->setCurrentIndex(1);
    dlg.bbtnOKClick();
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(core::ComVar1.bp.pari, 1);
    EXPECT_EQ(core::ComVar1.bp.data, 7);
    EXPECT_EQ(core::ComVar1.bp.stop, 2);
}

// ---------------------------------------------------------------- ports

TEST_F(ChannelDialogTest, PortTextsReadBackWithBlankOrNamedPrefix) {
    struct Case {
        const char* text;
        int blankPrefix;  // text 1207 is a blank
        int comPrefix;    // text 1207 is "COM"
    };
    const Case cases[] = {
        {"300", 300, 300}, {" 7", 7, 7},     {"COM7", 0, 7},     {"com 7", 0, 7},  {"  COM12", 0, 12},
        {"x", 0, 0},       {"", 0, 0},       {"none", 0, 0},     {"COM", 0, 0},    {"-3", 0, 0},
        {"65535", 65535, 65535},             {"65536", 0, 0},    {"7x", 0, 0},     {"$10", 16, 16},
    };
    for (const Case& c : cases) EXPECT_EQ(PortTextNr(c.text), c.blankPrefix) << "'" << c.text << "'";
    EXPECT_EQ(ComPortText(0), "none");
    EXPECT_EQ(ComPortText(7), " 7");
    core::TxtSetzen(1207, "COM");
    for (const Case& c : cases) EXPECT_EQ(PortTextNr(c.text), c.comPrefix) << "'" << c.text << "' after COM";
    EXPECT_EQ(ComPortText(7), "COM7");
    for (int n : {0, 1, 255, 300, 65535}) EXPECT_EQ(PortTextNr(Q(ComPortText(n))), n);
}

// FillComCombo lists "none" and then the present ports. It leaves out the port the other channel
// also uses and then selects "none". A configured port that is not present selects "none" too.
// Port 300 is listed and selected even when both channels use it. Each case runs for both
// channels, swapping own and other.
TEST_F(ChannelDialogTest, PortListByOwnAndOtherChannel) {
    struct Case {
        int own;
        int other;
        std::vector<std::string> items;
        std::string selected;
    };
    const Case cases[] = {
        {3, 7, {"none", " 1", " 3"}, " 3"},
        {0, 0, {"none", " 1", " 3", " 7"}, "none"},
        {5, 0, {"none", " 1", " 3", " 7"}, "none"},         // configured but not present
        {300, 0, {"none", " 1", " 3", " 7", " 300"}, " 300"},  // beyond the scanned range
        {300, 300, {"none", " 1", " 3", " 7", " 300"}, " 300"},
        // Both channels on one port: not listed, and no other port is chosen in its place.
        {3, 3, {"none", " 1", " 7"}, "none"},
        {1, 1, {"none", " 3", " 7"}, "none"},
    };
    Ports({1, 3, 7});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own " << c.own << " other " << c.other);
        for (bool second : {false, true}) {
            core::T_ComVar& ch = second ? core::ComVar2 : core::ComVar1;
            core::T_ComVar& other = second ? core::ComVar1 : core::ComVar2;
            ch.bp.cnr = c.own;
            other.bp.cnr = c.other;
            QComboBox combo;
            FillComCombo(ch, &combo);
            EXPECT_EQ(Items(combo), c.items);
            EXPECT_EQ(combo.currentText().toStdString(), c.selected);
        }
    }
}

// When the combo is left, a typed text is turned into a port entry. A valid new number is appended
// with the prefix ("300" becomes " 300"). A number already listed (" 7") selects its entry.
// Anything unreadable, or above 65535, shows "none". OK runs the same conversion first, so text
// still typed is what gets stored in cnr.
TEST_F(ChannelDialogTest, TypedPortsBecomeEntriesAndAreStored) {
    struct Case {
        const char* typed;
        std::string shown;
        bool added;
        int cnr;
    };
    const Case cases[] = {
        {"300", " 300", true, 300}, {" 7", " 7", false, 7},   {"COM7", "none", false, 0},
        {"x", "none", false, 0},    {"70000", "none", false, 0}, {"2", " 2", true, 2},
    };
    Ports({1, 7});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        core::ComVar1.bp.cnr = 1;
        TfmCom dlg(core::ComVar1, nullptr);
        const int before = dlg.cbCom->count();
        dlg.cbCom->setEditText(c.typed);
        dlg.cbComExit();
        EXPECT_EQ(dlg.cbCom->currentText().toStdString(), c.shown);
        EXPECT_EQ(dlg.cbCom->count(), before + (c.added ? 1 : 0));
        // A text that OK finds still typed is taken first.
        dlg.cbCom->setEditText(c.typed);
        dlg.bbtnOKClick();
        EXPECT_EQ(core::ComVar1.bp.cnr, c.cnr);
    }
    // With a named prefix the entries carry it, and typed numbers with or without it are taken.
    core::TxtSetzen(1207, "COM");
    core::ComVar1.bp.cnr = 7;
    {
        TfmCom dlg(core::ComVar1, nullptr);
        // With the prefix "COM", entries read "COM1" and "COM7". A typed " 1" selects entry 1, and
        // "com 300" becomes "COM300" on OK.
        EXPECT_EQ(Items(*dlg.cbCom), (std::vector<std::string>{"none", "COM1", "COM7"}));
        EXPECT_EQ(dlg.cbCom->currentText(), "COM7");
        dlg.cbCom->setEditText(" 1");
        dlg.cbComExit();
        EXPECT_EQ(dlg.cbCom->currentIndex(), 1);
        dlg.cbCom->setEditText("com 300");
        dlg.bbtnOKClick();
        EXPECT_EQ(dlg.cbCom->currentText(), "COM300");
        EXPECT_EQ(core::ComVar1.bp.cnr, 300);
    }
    core::TxtSetzen(1207, " ");
    core::ComVar1.bp.cnr = 2;
    // A stored port that is not present shows as no port; one beyond the scanned range is
    // listed again.
    TfmCom again(core::ComVar1, nullptr);
    EXPECT_EQ(again.cbCom->currentText(), "none");
    core::ComVar1.bp.cnr = 300;
    TfmCom third(core::ComVar1, nullptr);
    EXPECT_EQ(third.cbCom->currentText(), " 300");
}

// The environment variable Z102_COM7 makes port 7 stand for the given path. The label and tooltip
// show that device and follow the edited text. Port 1's device comes from ComPortDevice with the
// data folder, and "none" empties the label. The variable is removed afterwards so later tests
// don't see it.
TEST_F(ChannelDialogTest, PortShowsTheDeviceItStandsFor) {
    Ports({1, 7});
    ::setenv("Z102_COM7", "/tmp/z102-chan-test-tty", 1);
    core::ComVar1.bp.cnr = 7;
    {
        TfmCom dlg(core::ComVar1, nullptr);
        EXPECT_EQ(dlg.lblComDev->text(), "/tmp/z102-chan-test-tty");
        EXPECT_EQ(dlg.cbCom->toolTip(), "/tmp/z102-chan-test-tty");
        EXPECT_EQ(dlg.cbCom->itemData(1, Qt::ToolTipRole).toString(), Q(platform::ComPortDevice(1, core::AllgVar.DataDir)));
        dlg.cbCom->setEditText("1");
        EXPECT_EQ(dlg.lblComDev->text(), Q(platform::ComPortDevice(1, core::AllgVar.DataDir)));
        EXPECT_FALSE(dlg.lblComDev->text().isEmpty());
        dlg.cbCom->setEditText("none");
        EXPECT_TRUE(dlg.lblComDev->text().isEmpty());
    }
    ::unsetenv("Z102_COM7");
}

// ---------------------------------------------------------------- link addresses

TEST_F(ChannelDialogTest, LinkAddressCheck) {
    struct Case {
        std::uint16_t globla;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {255, " 1 2 3", true},
        {255, "", true},
        {255, "254", true},
        {255, "3 255", false},
        {255, "1,2;3", true},
        {255, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", true},
        {255, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", false},  // a sixteenth would be dropped
        {255, "10 1A 20", false},                                 // so would all after 1A
        {255, "$", false},
        {65535, "65534 1000", true},
        {65535, "65535", false},
    };
    TfmCom dlg(core::ComVar1, nullptr);
    for (const Case& c : cases) {
        core::AllgVar.globla = c.globla;
        EXPECT_EQ(dlg.sfLinkAdrUserValidation(c.text), c.ok) << c.text;
    }
}

// With two-octet addresses (lalg 2), all 15 values from 60000 to 60014 are shown, each preceded by
// a blank. OK stores the list byte for byte as it was, including a[15], which stays 65535.
TEST_F(ChannelDialogTest, LongestTwoOctetListIsShownAndStoredWhole) {
    core::ParAlg.lalg = 2;
    core::AllgVar.globla = 65535;
    core::T_LinkAdr& la = core::ComVar1.bp.la;
    la.anz = 15;
    for (int i = 0; i < 15; ++i) la.a[i] = static_cast<std::uint16_t>(60000 + i);
    la.a[15] = 65535;
    const core::T_LinkAdr before = la;
    std::string all;
    for (int i = 0; i < 15; ++i) all += " " + std::to_string(60000 + i);
    TfmCom dlg(core::ComVar1, nullptr);
    EXPECT_EQ(dlg.sfLinkAdr->text().toStdString(), all);
    dlg.bbtnOKClick();
    ASSERT_EQ(dlg.result(), 1);
    EXPECT_EQ(std::memcmp(&la, &before, sizeof la), 0);
}

// With lalg 0, the field and its label are disabled, but the stored list is still shown (" 1 5").
// OK keeps anz at 2 and leaves a[1] at 5. The test expects a[2] to read 255.
TEST_F(ChannelDialogTest, WithoutLinkAddressesTheFieldIsDisabledAndReadBack) {
    core::ParAlg.lalg = 0;
    core::ComVar1.bp.la.anz = 2;
    core::ComVar1.bp.la.a[1] = 5;
    TfmCom dlg(core::ComVar1, nullptr);
    EXPECT_FALSE(dlg.sfLinkAdr->isEnabled());
    EXPECT_FALSE(AttachedLabel(dlg.sfLinkAdr)->isEnabled());
    EXPECT_EQ(dlg.sfLinkAdr->text(), " 1 5");
    dlg.bbtnOKClick();
    ASSERT_EQ(dlg.result(), 1);
    EXPECT_EQ(core::ComVar1.bp.la.anz, 2);
    EXPECT_EQ(core::ComVar1.bp.la.a[1], 5);
    EXPECT_EQ(core::ComVar1.bp.la.a[2], 255);
}

// ---------------------------------------------------------------- OK and its checks

TEST_F(ChannelDialogTest, OkStoresEveryFieldAndLeavesTheRest) {
    Ports({1, 4, 7});
    core::ComVar2.bp.cnr = 7;
    core::T_BetriebsPar& bp = core::ComVar1.bp;
    bp.cnr = 1;
    bp.zztl = 9;
    bp.zztv = 8;
    bp.pzt = 77;
    bp.rb = 1;
    bp.res[100] = 0x5A;
    core::T_BetriebsPar expected = bp;

    TfmCom dlg(core::ComVar1, nullptr);
    EXPECT_EQ(dlg.windowTitle(), Q(core::TxtHolen(652)));
    dlg.cbFktn->setCurrentIndex(2);
    dlg.sfLinkAdr->setText(" 4 17 200");
    dlg.edZyZtV->setText("3000");
    dlg.cbVwE5->setCurrentIndex(1);
    dlg.cbBefCon->setCurrentIndex(0);
    dlg.cbSpikes->setCurrentIndex(1);
    dlg.chlbAend->item(0)->setCheckState(Qt::Checked);
    dlg.chlbAend->item(2)->setCheckState(Qt::Checked);
    dlg.sfLogText->setText(QString(100, QLatin1Char('k')));
    dlg.cbCom->setCurrentIndex(2);  // " 4"
    dlg.cbBaud->setCurrentIndex(kBaud1200);
    dlg.edTeLg->setText("100");
    dlg.edTimeOut->setText("1234");
    dlg.edWiedH->setText("$10");
    dlg.edSVerz->setText("5000");
    dlg.cbFRts->setCurrentIndex(7);
    dlg.edTVor->setText("20");
    dlg.edTNach->setText("30");
    dlg.pgctrlCom->setCurrentIndex(1);
    dlg.bbtnOKClick();
    ASSERT_EQ(dlg.result(), 1);

    // ilo takes the form tag the dialog recorded, and pgi takes the page shown at OK (1).
    expected.ilo = platform::FormTag(&dlg);
    expected.pgi = 1;
    expected.fkt = 2;
    expected.la.anz = 3;
    expected.la.a[0] = 4;
    expected.la.a[1] = 17;
    expected.la.a[2] = 200;
    expected.la.a[3] = 255;
    expected.zztpoll = 3000;
    expected.vwe5 = 1;
    expected.bcon = 0;
    expected.spik = 1;
    // Item 0 is bit 7 (0x80) and item 2 is bit 5 (0x20), which together make 0xA0.
    expected.paend = 0xA0;
    // 100 characters were typed, but only the first 80 are stored.
    expected.logtxt.set(std::string(80, 'k'));
    expected.cnr = 4;
    expected.BaudI = kBaud1200;
    expected.baud = 1200;
    expected.tlg = 100;
    expected.qzt = 1234;
    // "$10" is hexadecimal for 16.
    expected.wh = 16;
    expected.sverz = 5000;
    expected.rts = 7;
    expected.tv = 20;
    expected.tn = 30;
    EXPECT_TRUE(SameBytes(bp, expected));
    EXPECT_EQ(bp.logtxt.str(), std::string(80, 'k'));
}

// Each case puts one bad value into one field while the other page is shown. OK must fail, mark
// that field, switch to the field's page, and leave the record's bytes unchanged.
TEST_F(ChannelDialogTest, InvalidFieldKeepsTheDialogOpenAndStoresNothing) {
    struct Case {
        const char* field;
        const char* text;
        int page;
    };
    const Case cases[] = {
        {"sfLinkAdr", "3 255", 0}, {"sfLinkAdr", "10 1A 20", 0}, {"edZyZtV", "30001", 0},
        {"edTeLg", "262", 1},      {"edTeLg", "0", 1},           {"edTimeOut", "0", 1},
        {"edTimeOut", "65536", 1}, {"edWiedH", "-1", 1},         {"edSVerz", "5001", 1},
        {"edTVor", "", 1},         {"edTNach", "x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " '" << c.text << "'");
        const core::T_BetriebsPar before = core::ComVar1.bp;
        TfmCom dlg(core::ComVar1, nullptr);
        // Parallel arrays map each case's field name to its control.
        QLineEdit* fields[] = {dlg.sfLinkAdr, dlg.edZyZtV, dlg.edTeLg, dlg.edTimeOut, dlg.edWiedH, dlg.edSVerz, dlg.edTVor, dlg.edTNach};
        const char* names[] = {"sfLinkAdr", "edZyZtV", "edTeLg", "edTimeOut", "edWiedH", "edSVerz", "edTVor", "edTNach"};
        QLineEdit* field = nullptr;
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (std::string(names[i]) == c.field) field = fields[i];
        ASSERT_NE(field, nullptr);
        dlg.pgctrlCom->setCurrentIndex(1 - c.page);
        // Sets a valid repeat count of 9 so that only the case's field is invalid. When the repeat
        // count is itself the case, it gets "-1".
        dlg.edWiedH->setText(std::string(c.field) == "edWiedH" ? "-1" : "9");
        field->setText(c.text);
        // The proposal must not overwrite the bad time-out.
        if (field == dlg.edTimeOut) field->setText(c.text);
        dlg.bbtnOKClick();
        EXPECT_NE(dlg.result(), 1);
        EXPECT_TRUE(dlg.ctrlEmSe->Marked(field));
        EXPECT_EQ(dlg.pgctrlCom->currentIndex(), c.page);
        EXPECT_TRUE(SameBytes(core::ComVar1.bp, before));
    }
}

// Values the lists do not offer are stored back unchanged: function 9 shows no selection (-1), and
// so do rts 40 and vwe5 −1. A page index of 5 opens page 0 and is stored as 0. Channel 2's title
// is text 653, where channel 1's is 652.
TEST_F(ChannelDialogTest, ValuesTheListsDoNotOfferAreKeptAndChannelTwoHasItsCaption) {
    core::T_BetriebsPar& bp = core::ComVar2.bp;
    bp.fkt = 9;
    bp.rts = 40;
    bp.vwe5 = -1;
    bp.pgi = 5;
    TfmCom dlg(core::ComVar2, nullptr);
    EXPECT_EQ(dlg.windowTitle(), Q(core::TxtHolen(653)));
    EXPECT_EQ(dlg.cbFktn->currentIndex(), -1);
    EXPECT_EQ(dlg.pgctrlCom->currentIndex(), 0);
    dlg.bbtnOKClick();
    ASSERT_EQ(dlg.result(), 1);
    EXPECT_EQ(bp.fkt, 9);
    EXPECT_EQ(bp.rts, 40);
    EXPECT_EQ(bp.vwe5, -1);
    EXPECT_EQ(bp.pgi, 0);
}

TEST_F(ChannelDialogTest, EnteredControlShowsItsHintAndIsTheFocusOfTheNextOpening) {
    core::ComVar1.bp.cnr = 0;
    {
        TfmCom dlg(core::ComVar1, nullptr);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        // Sets the focus and also sends FocusIn by hand, so the hint handler runs without relying
        // on the window system.
        auto enter = [](QWidget* w) {
            w->setFocus();
            QFocusEvent in(QEvent::FocusIn);
            QApplication::sendEvent(w, &in);
        };
        auto leave = [](QWidget* w) {
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(w, &out);
        };
        // Entering the check list selects row 0 and shows hint 502, and leaving it clears the
        // selection. Typed "12" becomes " 12" when the combo is left.
        enter(dlg.chlbAend);
        EXPECT_EQ(dlg.chlbAend->currentRow(), 0);
        EXPECT_EQ(dlg.stbarEmSe->currentMessage(), Q(core::TxtHolen(502)));
        leave(dlg.chlbAend);
        EXPECT_TRUE(dlg.chlbAend->selectedItems().isEmpty());
        dlg.pgctrlCom->setCurrentIndex(1);
        enter(dlg.cbCom);
        EXPECT_EQ(dlg.stbarEmSe->currentMessage(), Q(core::TxtHolen(518)));
        dlg.cbCom->setEditText("12");
        leave(dlg.cbCom);
        EXPECT_EQ(dlg.cbCom->currentText(), " 12");
        enter(dlg.edSVerz);
        EXPECT_EQ(dlg.stbarEmSe->currentMessage(), Q(core::TxtHolen(882)));
        EXPECT_NE(platform::FormTag(&dlg), 0);
        dlg.bbtnOKClick();
        ASSERT_EQ(dlg.result(), 1);
    }
    // OK records the last entered control (ilo), the page (1) and the port (12). Reopening shows
    // page 1 and puts the focus on edSVerz.
    EXPECT_NE(core::ComVar1.bp.ilo, 0);
    EXPECT_EQ(core::ComVar1.bp.pgi, 1);
    EXPECT_EQ(core::ComVar1.bp.cnr, 12);
    TfmCom again(core::ComVar1, nullptr);
    again.show();
    QApplication::setActiveWindow(&again);
    EXPECT_EQ(again.pgctrlCom->currentIndex(), 1);
    EXPECT_EQ(again.focusWidget(), again.edSVerz);
}

}  // namespace
}  // namespace z102::ui
