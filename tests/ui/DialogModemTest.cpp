// The modem dial window: what changes the record at once and what only on closing, the question
// to save the parameter file, command lines sent as typed and limited to what a modem line may
// hold, hang-up and DTR toggle, the state texts, and modem files: the golden image, damaged files
// refused with a message, a failed write reported.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "link/Master.h"
#include "link/Modem.h"
#include "log/Recording.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/fakes/Fakes.h"
#include "ui/common/EntryForm.h"
#include "ui/dialogs/ModemWindow.h"
#include "tests/ui/UiTestSupport.h"

namespace z102::ui {
namespace {

namespace fs = std::filesystem;

// Renders bytes as upper-case hex pairs joined by single spaces, so "AT\r" gives "41 54 0D". The
// buffer of 4 holds a space, two digits and the terminator. The cast to unsigned char keeps bytes
// of 0x80 and above at two digits.
std::string Hex(const std::string& bytes) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", static_cast<unsigned char>(bytes[i]));
        s += buf;
    }
    return s;
}

// Reads the whole file in binary. A file that cannot be opened gives an empty string, which the
// size and image checks then treat as a mismatch.
std::string ReadFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Writes in binary, so the image's zero and control bytes reach the file unchanged, replacing any
// earlier content.
void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary);
    f << bytes;
}

// A modem file built from the format's own offsets, not from the record type.
std::string Image(std::int32_t id, std::uint8_t vorh, std::uint8_t ata, std::int32_t dauer, std::int32_t link,
                  const std::string (&at)[4], const std::string& brk, const std::string& connect) {
    // The modem file is 192 bytes, zero-filled so that fields Image does not set stay zero. The
    // 32-bit fields sit at 0, 16 and 20, and the flag bytes at 8 and 9. Four command lines of 28
    // bytes each start at 24, then the hang-up line at 136 (24 + 4 * 28) and the connect answer at
    // 164, ending at 164 + 28 = 192.
    std::string b(192, '\0');
    // Little-endian: a link time-out of 20 becomes 14 00 00 00, the bytes the parameter file test
    // looks for.
    auto i32 = [&b](std::size_t off, std::int32_t v) {
        for (int k = 0; k < 4; ++k) b[off + static_cast<std::size_t>(k)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
    };
    // Each text is a length byte followed by its characters, so a line of up to 27 characters fits
    // its 28-byte slot.
    auto str = [&b](std::size_t off, const std::string& s) {
        b[off] = static_cast<char>(s.size());
        b.replace(off + 1, s.size(), s);
    };
    i32(0, id);
    b[8] = static_cast<char>(vorh);
    b[9] = static_cast<char>(ata);
    i32(16, dauer);
    i32(20, link);
    for (std::size_t k = 0; k < 4; ++k) str(24 + 28 * k, at[k]);
    str(136, brk);
    str(164, connect);
    return b;
}

// The four command lines used in the built images, each within the 27-character limit.
const std::string kAt[4] = {"ATDT0123456", "ATA", "ATZ", "ATH0"};

// Every test works on channel 1 with the fake port opened and attached, online, and with the
// default modem record, so changes can be compared against the default values.
class ModemWindow : public uitest::FreshDataFolderTest {
protected:
    void SetUp() override {
        uitest::FreshDataFolderTest::SetUp();
        if (HasFatalFailure()) return;
        // The parameter file goes into the fresh data folder, so a test can tell from whether it
        // exists whether a "No" answer saved anything.
        core::AllgVar.dtSeTeLi = data_ + "Z102Par.pa1";
        log::Hooks() = log::LogHooks{};
        core::Setup.startOnline = 1;
        ch().wm = core::DefaultModem();
        std::string error;
        // Without an open port the send, hang-up and DTR tests have nothing to write to, so the
        // test stops here.
        ASSERT_TRUE(port_.Open(1, platform::PortSettings{}, error));
        ch().pCp = &port_;
        ch().se.open = true;
        ch().se.snr = 2;
        main_ = std::make_unique<QWidget>();
    }
    void TearDown() override {
        // The window is closed before the main window goes, so its closing runs as a normal close
        // and not as part of the main window's destruction. The port pointer is cleared because
        // the global channel record would otherwise keep pointing at the fixture's fake port after
        // the fixture is destroyed.
        if (fmWahl()) fmWahl()->close();
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ch().pCp = nullptr;
        log::Hooks() = log::LogHooks{};
        core::Z2DatInit();
    }
    static core::T_ComVar& ch() { return core::ComVar1; }
    // The caller gets a reference to the single window, which this fixture expects to exist once
    // WahlZeigen has run.
    TfmWahl& Open() {
        WahlZeigen(main_.get());
        return *fmWahl();
    }
    // Joins every write to the fake port in order, so one hex string shows all that was sent since
    // the last clear.
    std::string Written() const {
        std::string all;
        for (const auto& w : port_.writes) all.append(w.bytes.begin(), w.bytes.end());
        return all;
    }
    // Counts only prompts offered with Yes, No and Cancel, which these tests take as the save
    // question. Error and offline messages are therefore not counted.
    int Questions() const {
        int n = 0;
        for (const auto& s : services_.prompt.shown) n += s.buttons == platform::Buttons::YesNoCancel ? 1 : 0;
        return n;
    }
    // Empty when no prompt has been shown yet.
    std::string LastMessage() const { return services_.prompt.shown.empty() ? std::string() : services_.prompt.shown.back().message; }

    fakes::FakeServices services_;
    fakes::FakeSerialPort port_;
    std::unique_ptr<QWidget> main_;
};

TEST(ModemLines, CommandLinesKeepPrintableAsciiUpToTwentySevenCharacters) {
    const struct {
        QString typed;
        std::string stored;
    } cases[] = {
        {"ATDT0123", "ATDT0123"},
        {"ATDT012345678901234567890123456", "ATDT01234567890123456789012"},  // 31 -> first 27
        {"ATZ\rATH0", "ATZATH0"},                                           // no second command
        {"AT\nDT\x1b" "1", "ATDT1"},
        {QString::fromUtf8("AT&F \xc3\xa9~"), "AT&F ~"},
        {"", ""},
    };
    // AtText drops CR, LF, escape and non-ASCII characters and then keeps at most 27 characters.
    // "ATZ\rATH0" loses its CR and becomes "ATZATH0", and 31 digits keep their first 27. The
    // escape in the table is split from the "1" so that the 1 is not read as part of the hex
    // escape.
    for (const auto& c : cases) EXPECT_EQ(AtText(c.typed), c.stored) << c.typed.toStdString();
}

TEST_F(ModemWindow, OpensWithTheRecordAndItsTexts) {
    // The modem box follows vorh, and the link field shows 17 rather than the default, so the test
    // sees that the fields come from the record.
    ch().wm.vorh = 1;
    ch().wm.link = 17;
    TfmWahl& w = Open();
    EXPECT_EQ(w.windowTitle().toStdString(), core::TxtHolen(1975));
    EXPECT_TRUE(w.cbModem->isChecked());
    EXPECT_FALSE(w.cbAta->isChecked());
    EXPECT_EQ(w.edBef[0]->text().toStdString(), core::DefaultModem().at[0].str());
    EXPECT_EQ(w.edBreak->text().toStdString(), "+++,,ATH0");
    EXPECT_EQ(w.edConnect->text().toStdString(), "CONNECT");
    EXPECT_EQ(w.sfDauer->text().toStdString(), "100");
    EXPECT_EQ(w.sfLink->text().toStdString(), "17");
    // A second call shows the same window, which keeps its channel.
    WahlZeigen(main_.get(), core::ComVar2);
    EXPECT_EQ(fmWahl(), &w);
    EXPECT_EQ(&fmWahl()->Channel(), &ch());
}

TEST_F(ModemWindow, ClosingAsksToSaveTheParameterFileOnlyWhenTheRecordChanged) {
    const struct {
        const char* name;
        void (*change)(TfmWahl&);
        bool asks;
    } cases[] = {
        {"nothing", [](TfmWahl&) {}, false},
        {"focus only", [](TfmWahl& w) { w.setProperty("tag", 7); }, false},
        {"same text again", [](TfmWahl& w) { w.edBef[2]->setText("ATZ"); }, false},
        {"link 10 -> 20", [](TfmWahl& w) { w.sfLink->setText("20"); }, true},
        {"auto answer", [](TfmWahl& w) { w.cbAta->setChecked(true); }, true},
        {"modem present", [](TfmWahl& w) { w.cbModem->click(); }, true},
        {"command line", [](TfmWahl& w) { w.edBef[0]->setText("ATDT999"); }, true},
        {"link out of range keeps 10", [](TfmWahl& w) { w.sfLink->setText("601"); }, false},
    };
    // Each case starts from the default record with a single "No" answer ready. A change therefore
    // asks at most once, and nothing is ever saved.
    for (const auto& c : cases) {
        ch().wm = core::DefaultModem();
        services_.prompt.shown.clear();
        services_.prompt.answers = {platform::Answer::No};
        TfmWahl& w = Open();
        // Setting at[2] to "ATZ" asks nothing because that is already the default line. A link of
        // 601 is beyond the field's upper limit of 600, so the record keeps 10 and there is no
        // change to ask about.
        c.change(w);
        w.close();
        EXPECT_EQ(fmWahl(), nullptr);
        EXPECT_EQ(Questions(), c.asks ? 1 : 0) << c.name;
        EXPECT_FALSE(fs::exists(core::AllgVar.dtSeTeLi)) << c.name << ": No saves nothing";
        // The closed window is destroyed before the next case, so each Open builds a new window
        // from the reset record.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The last case's refused 601 left the default of 10 in the record.
    EXPECT_EQ(ch().wm.link, 10);
}

TEST_F(ModemWindow, YesSavesTheParameterFileAndTheQuestionComesAgain) {
    services_.prompt.answers = {platform::Answer::Cancel};
    TfmWahl& w = Open();
    w.sfLink->setText("20");
    // WahlParHolen takes the fields into the record and asks the save question itself; the Cancel
    // answer comes into play here.
    w.WahlParHolen();
    EXPECT_EQ(ch().wm.link, 20) << "Cancel keeps the change in memory";
    EXPECT_EQ(Questions(), 1);
    services_.prompt.answers = {platform::Answer::Yes};
    w.close();
    // The close asks again even though the change was already taken in, and Yes writes the whole
    // 512000-byte parameter file.
    EXPECT_EQ(Questions(), 2);
    EXPECT_EQ(ReadFile(core::AllgVar.dtSeTeLi).size(), 512000u);
    // Channel 1's modem record lies in the parameter file at 446408.
    const std::string par = ReadFile(core::AllgVar.dtSeTeLi);
    // The link time-out lies 20 bytes into the modem record, as in Image; 20 is stored as 14 00 00
    // 00.
    EXPECT_EQ(par.substr(446408 + 20, 4), std::string("\x14\0\0\0", 4));
}

TEST_F(ModemWindow, ModemBoxActsAtOnceAutoAnswerOnClosing) {
    core::SetLks(ch(), core::Lks::None);
    TfmWahl& w = Open();
    // The auto-answer box changes neither ata nor the link state until the window closes.
    w.cbAta->click();
    EXPECT_EQ(ch().wm.ata, 0);
    EXPECT_EQ(ch().se.lks, core::Lks::None);
    // The modem box writes vorh at once and moves the link state with it: on gives ModemWaiting,
    // off gives None.
    w.cbModem->click();
    EXPECT_EQ(ch().wm.vorh, 1);
    EXPECT_EQ(ch().se.lks, core::Lks::ModemWaiting);
    w.cbModem->click();
    EXPECT_EQ(ch().wm.vorh, 0);
    EXPECT_EQ(ch().se.lks, core::Lks::None);
    services_.prompt.answers = {platform::Answer::No};
    w.close();
    // The close with "No" still takes the ticked auto-answer box into the record; "No" only skips
    // saving the file.
    EXPECT_EQ(ch().wm.ata, 1);
}

// The auto-answer box runs the modem box's handler: the link state starts anew while the link is
// at rest, and an open connection (or one being hung up) keeps its state.
TEST_F(ModemWindow, AutoAnswerStartsTheLinkStateAnewOnlyWhileTheLinkIsAtRest) {
    const struct {
        const char* what;
        std::uint8_t vorh;
        std::uint8_t sim;     // 2: polling master
        std::uint8_t lks;
        std::uint32_t ulink;  // the connection's link time-out running
        std::uint8_t after;
    } cases[] = {
        // At rest: the state the modem record asks for.
        {"waiting for a connection", 1, 0, 6, 0, 6},
        {"modem record loaded from a file", 1, 0, 0, 0, 6},
        {"master without modem, idle", 0, 2, 1, 0, 1},
        {"modem taken away by a loaded file", 0, 2, 6, 0, 1},
        // Busy: left as it is.
        {"connected", 1, 0, 7, 0, 7},
        {"hanging up", 1, 0, 8, 0, 8},
        {"DTR toggled", 1, 0, 9, 0, 9},
        {"secondary on an open connection", 1, 0, 0, 200, 0},
        {"master on an open connection", 1, 2, 1, 200, 1},
        {"master awaiting a reply", 1, 2, 2, 200, 2},
        {"master awaiting a reply without modem", 0, 2, 2, 0, 2},
        {"master in its pause", 0, 2, 5, 0, 5},
    };
    // Each case sets vorh, master mode and link state, and sets ulink to mark an open connection.
    // Two clicks check that ticking and clearing the box both give the same result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ch().wm.vorh = c.vorh;
        ch().se.sim = c.sim;
        core::SetLks(ch(), static_cast<core::Lks>(c.lks));
        ch().se.ulink = c.ulink;
        ch().se.udauer = 0;
        TfmWahl& w = Open();
        for (int tick = 0; tick < 2; ++tick) {
            w.cbAta->click();
            EXPECT_EQ(ch().se.lks, static_cast<core::Lks>(c.after)) << "after " << tick + 1 << " clicks";
            EXPECT_EQ(ch().wm.vorh, c.vorh) << "the modem box is what it was";
        }
        // The connection's running link time-out is neither cleared nor restarted by these clicks.
        EXPECT_EQ(ch().se.ulink, c.ulink);
        services_.prompt.answers = {platform::Answer::No};
        w.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The modem box restarts the link state even on an open connection: the user says whether
    // there is a modem.
    ch().wm.vorh = 1;
    ch().se.sim = 0;
    core::SetLks(ch(), core::Lks::ModemConnected);
    TfmWahl& w = Open();
    // Clicking with vorh 1 clears the box, and the state falls to None even though it was
    // ModemConnected.
    w.cbModem->click();
    EXPECT_EQ(ch().se.lks, core::Lks::None);
}

TEST_F(ModemWindow, ConnectAnswerIsTakenAtOnceUpperCased) {
    TfmWahl& w = Open();
    w.edConnect->setText("");
    // insert goes through the field's own typing path. The lower-case text is upper-cased in the
    // field and stored in the record at once, unlike command lines, which wait for the close.
    w.edConnect->insert("connect 9600");
    EXPECT_EQ(w.edConnect->text().toStdString(), "CONNECT 9600");
    EXPECT_EQ(ch().wm.connect.bytes(), "CONNECT 9600");
}

TEST_F(ModemWindow, EditFieldsRefuseWhatAModemLineMayNotHold) {
    TfmWahl& w = Open();
    const struct {
        QString text;
        bool accepted;
    } cases[] = {{"ATDT0123", true}, {"AT\rH0", false}, {"AT\nH0", false}, {QString::fromUtf8("AT\xc3\xa9"), false}, {"", true}};
    // All three kinds of edit share the same rule: CR, LF and non-ASCII are refused and empty is
    // accepted.
    for (QLineEdit* e : {w.edBef[0], w.edBreak, w.edConnect}) {
        for (const auto& c : cases) {
            QString t = c.text;
            int pos = 0;
            EXPECT_EQ(e->validator()->validate(t, pos) == QValidator::Acceptable, c.accepted) << c.text.toStdString();
        }
    }
    // What is typed into a command line goes no further than 27 characters.
    w.edBef[1]->setText(QString(30, 'A'));
    // The edit itself stops at 27, the length one line slot of the file can hold.
    EXPECT_EQ(w.edBef[1]->text().size(), 27);
}

TEST_F(ModemWindow, NumberFieldsTakeTheirRanges) {
    TfmWahl& w = Open();
    const struct {
        QLineEdit* field;
        const char* text;
        bool ok;
    } cases[] = {
        {w.sfDauer, "9", false},  {w.sfDauer, "10", true},  {w.sfDauer, "1000000", true}, {w.sfDauer, "1000001", false},
        {w.sfLink, "1", false},   {w.sfLink, "2", true},    {w.sfLink, "600", true},      {w.sfLink, "601", false},
        {w.sfLink, "", false},
    };
    // CheckField gives the ranges 10 to 1000000 for the connection time and 2 to 600 for the link
    // time-out. An empty link field is refused.
    for (const auto& c : cases) {
        c.field->setText(c.text);
        EXPECT_EQ(w.entry->CheckField(c.field), c.ok) << c.text;
    }
    // OK keeps the window open while a field is wrong.
    w.sfDauer->setText("100");
    w.sfLink->setText("601");
    w.btnOK->click();
    EXPECT_EQ(fmWahl(), &w);
    w.sfLink->setText("60");
    services_.prompt.answers = {platform::Answer::No};
    w.btnOK->click();
    EXPECT_EQ(fmWahl(), nullptr);
    // OK took the corrected 60 into the record before the save question, which was answered "No".
    EXPECT_EQ(ch().wm.link, 60);
}

TEST_F(ModemWindow, SendButtonsSendTheLineInTheirFieldWithCrLf) {
    TfmWahl& w = Open();
    w.edBef[1]->setText("ATS0=1");
    w.btnSend[1]->click();
    // "ATS0=1" is sent as its six bytes followed by 0D 0A.
    EXPECT_EQ(Hex(Written()), "41 54 53 30 3D 31 0D 0A");
    EXPECT_EQ(ch().wm.at[1].bytes(), "ATA") << "the stored line stays until the window closes";
    // The port log is cleared so the offline click can be checked for sending nothing at all.
    port_.writes.clear();
    // Offline: message 870, nothing sent.
    core::Setup.startOnline = 0;
    w.btnSend[0]->click();
    EXPECT_TRUE(port_.writes.empty());
    EXPECT_EQ(LastMessage(), core::TxtHolen(870));
}

TEST_F(ModemWindow, HangUpAndDtrToggleRunThroughTheModemStates) {
    ch().wm.vorh = 1;
    core::SetLks(ch(), core::Lks::None);
    TfmWahl& w = Open();
    // Offline both refuse with message 870 and change nothing.
    core::Setup.startOnline = 0;
    const bool dtr = port_.Dtr();
    w.btnBreak->click();
    w.btnDTR->click();
    // Each refused button shows one message, two in all, and leaves the link state and DTR as they
    // were.
    EXPECT_EQ(services_.prompt.shown.size(), 2u);
    EXPECT_EQ(LastMessage(), core::TxtHolen(870));
    EXPECT_EQ(ch().se.lks, core::Lks::None);
    EXPECT_EQ(port_.Dtr(), dtr);

    core::Setup.startOnline = 1;
    w.edBreak->setText("ATH0");
    ch().se.ubreak = 30;
    // Hang-up stores the field's "ATH0" in the record at once, sets the hang-up state and resets
    // ubreak from 30 to 0.
    w.btnBreak->click();
    EXPECT_EQ(ch().se.lks, core::Lks::ModemHangUp);
    EXPECT_EQ(ch().se.ubreak, 0u);
    EXPECT_EQ(ch().wm.brk.bytes(), "ATH0");
    // The hang-up line "ATH0\r\n" has been written by the 21st pass. By the 42nd pass the channel
    // is waiting for a connection again.
    for (int pass = 1; pass <= 21; ++pass) link::ModemAblauf(ch());
    EXPECT_EQ(Hex(Written()), "41 54 48 30 0D 0A");
    for (int pass = 22; pass <= 42; ++pass) link::ModemAblauf(ch());
    EXPECT_EQ(ch().se.lks, core::Lks::ModemWaiting);

    w.btnDTR->click();
    EXPECT_EQ(port_.Dtr(), !dtr);
    EXPECT_EQ(ch().se.lks, core::Lks::ModemDtrToggled);
    EXPECT_EQ(ch().se.ubreak, 0u);
    // After 21 passes DTR is back at its first level and the state returns to waiting.
    for (int pass = 1; pass <= 21; ++pass) link::ModemAblauf(ch());
    EXPECT_EQ(port_.Dtr(), dtr);
    EXPECT_EQ(ch().se.lks, core::Lks::ModemWaiting);
}

TEST_F(ModemWindow, StateTextsFollowOnlineLinkStateAndCarrier) {
    TfmWahl& w = Open();
    const struct {
        int online;
        std::uint8_t lks;
        std::uint8_t lines;
        bool portOpen;
        int prog;
        int dcd;
    } cases[] = {
        {0, 6, platform::kModemDcd, true, 1987, 1987},
        {1, 0, 0, true, 1989, 1998},
        {1, 5, platform::kModemDcd, true, 1989, 1999},
        {1, 6, platform::kModemDcd, true, 1988, 1999},
        {1, 9, platform::kModemDcd | platform::kModemCts, true, 1988, 1999},
        {1, 7, platform::kModemDcd, false, 1988, 1998},  // a closed port has no carrier
    };
    // The port is reopened or closed in each case, because the last case needs it closed. With the
    // port closed, a set DCD line shows the same carrier text as no lines at all. Offline, both
    // labels show the same text whatever the state.
    for (const auto& c : cases) {
        core::Setup.startOnline = static_cast<std::uint8_t>(c.online);
        core::SetLks(ch(), static_cast<core::Lks>(c.lks));
        port_.SetModemLines(c.lines);
        std::string error;
        if (c.portOpen) port_.Open(1, platform::PortSettings{}, error);
        else port_.Close();
        // WahlStatusAnz updates the labels of the open window from the globals set above.
        WahlStatusAnz();
        EXPECT_EQ(w.lblProgStat->text().toStdString(), core::TxtHolen(c.prog)) << int(c.lks);
        EXPECT_EQ(w.lblDcdStat->text().toStdString(), core::TxtHolen(c.dcd)) << int(c.lks);
    }
}

TEST_F(ModemWindow, SavedFileIsTheRecordImageWithLinesCutToTwentySeven) {
    services_.prompt.answers = {platform::Answer::No};
    TfmWahl& w = Open();
    w.cbModem->click();
    w.edBef[0]->setText(QString::fromStdString(kAt[0]));
    w.edBef[3]->setText(QString::fromStdString(kAt[3]));
    w.edBreak->setText("+++,,ATH0");
    w.sfDauer->setText("300");
    w.sfLink->setText("20");
    w.setProperty("tag", 0);
    const std::string name = data_ + "Modem.mdm";
    // The file dialog is replaced: asked to save it returns the test file's name, and asked to
    // load it returns nothing.
    w.fileDialog = [&name](bool save) { return save ? QString::fromStdString(name) : QString(); };
    w.miSave->trigger();
    EXPECT_EQ(Questions(), 1) << "the changed record asks for the parameter file first";
    // The expected image has 192 in its id field, the same as the file's length. It has vorh 1
    // from the modem box, the default lines "ATA" and "ATZ" in slots 1 and 2, and the default
    // connect answer.
    EXPECT_EQ(Hex(ReadFile(name)), Hex(Image(192, 1, 0, 300, 20, kAt, "+++,,ATH0", "CONNECT")));

    // A command line of 30 characters is saved as its first 27.
    w.edBef[2]->setText("");
    w.edBef[2]->insert(QString(30, 'Z'));
    ASSERT_TRUE(w.SaveModemFile(name));
    const std::string img = ReadFile(name);
    // The third line's length byte is at 24 + 2 * 28 = 80, and its characters start at 81.
    EXPECT_EQ(static_cast<int>(img[24 + 2 * 28]), 27);
    EXPECT_EQ(img.substr(24 + 2 * 28 + 1, 27), std::string(27, 'Z'));
}

TEST_F(ModemWindow, LoadingTakesASoundFileWhole) {
    const std::string name = data_ + "Good.mdm";
    std::string img = Image(192, 1, 1, 500, 30, kAt, "ATH", "CARRIER");
    // Bytes 4 and 12 are left zero by Image. Setting them shows that loading keeps every byte of
    // the file, not just the fields the window shows.
    img[4] = 3;    // focus index
    img[12] = 7;   // modem state
    WriteFile(name, img);
    TfmWahl& w = Open();
    w.fileDialog = [&name](bool save) { return save ? QString() : QString::fromStdString(name); };
    w.miLoad->trigger();
    EXPECT_TRUE(services_.prompt.shown.empty());
    // The record's image matches the file byte for byte, and no message was shown.
    EXPECT_EQ(Hex(ModemFileImage(ch().wm)), Hex(img));
    EXPECT_TRUE(w.cbAta->isChecked());
    EXPECT_EQ(w.edBef[0]->text().toStdString(), kAt[0]);
    EXPECT_EQ(w.edConnect->text().toStdString(), "CARRIER");
    EXPECT_EQ(w.sfLink->text().toStdString(), "30");
}

TEST_F(ModemWindow, DamagedOrUnreadableFilesChangeNothingAndSaySo) {
    const std::string good = Image(192, 1, 0, 100, 10, kAt, "ATH", "CONNECT");
    // Each damaged case differs from the good image in a single byte, so each refusal comes from
    // one field.
    auto with = [&good](std::size_t off, char v) {
        std::string s = good;
        s[off] = v;
        return s;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"193 bytes", good + '\0'},
        {"191 bytes", good.substr(0, 191)},
        {"empty", ""},
        {"id 191", with(0, static_cast<char>(191))},
        {"modem flag 2", with(8, 2)},
        {"auto answer 255", with(9, static_cast<char>(255))},
        {"connection time 9", with(16, 9)},
        {"link time-out 1", with(20, 1)},
        {"link time-out 778", with(21, 3)},
        {"line length 28", with(24, 28)},
        {"CR inside a command line", with(24 + 3, '\r')},
        {"LF inside the hang-up command", with(137, '\n')},
        {"control character in the connect answer", with(165, '\x07')},
    };
    TfmWahl& w = Open();
    const std::string before = ModemFileImage(ch().wm);
    // The same file name is rewritten for each case. Prompts are cleared each time, so each case
    // must show exactly one error message that names the file.
    for (const auto& c : cases) {
        const std::string name = data_ + "Bad.mdm";
        WriteFile(name, c.bytes);
        services_.prompt.shown.clear();
        EXPECT_FALSE(w.LoadModemFile(name)) << c.name;
        EXPECT_EQ(Hex(ModemFileImage(ch().wm)), Hex(before)) << c.name;
        ASSERT_EQ(services_.prompt.shown.size(), 1u) << c.name;
        EXPECT_EQ(services_.prompt.shown[0].type, platform::DialogType::Error);
        EXPECT_NE(LastMessage().find(name), std::string::npos) << c.name;
    }
    // A missing file is refused too. It adds a second message to the one the last damaged case
    // left, and the record stays as it was.
    EXPECT_FALSE(w.LoadModemFile(data_ + "missing.mdm"));
    EXPECT_EQ(services_.prompt.shown.size(), 2u);
    EXPECT_EQ(Hex(ModemFileImage(ch().wm)), Hex(before));
}

TEST_F(ModemWindow, AFailedWriteIsReportedAndLeavesNoFile) {
    TfmWahl& w = Open();
    // The folder does not exist, so opening the file for writing fails.
    const std::string name = data_ + "no-such-folder/Modem.mdm";
    EXPECT_FALSE(w.SaveModemFile(name));
    // Message 1991 carries the file name.
    EXPECT_EQ(LastMessage(), core::TxtFormat(1991, {name}));
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(ModemWindow, GoingWithTheMainWindowTakesTheFieldsWithoutAsking) {
    TfmWahl& w = Open();
    w.sfDauer->setText("250");
    // The window goes with its parent without a close. Its fields are taken into the record
    // anyway, and no question is asked.
    main_.reset();
    EXPECT_EQ(fmWahl(), nullptr);
    EXPECT_EQ(ch().wm.dauer, 250);
    EXPECT_EQ(Questions(), 0);
}

}  // namespace
}  // namespace z102::ui
