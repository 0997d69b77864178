// The print and export dialog: output names, refusals, an export that matches the log output run
// directly, cancel (button, Esc, close box) with the settings stored, an output error shown once
// with its file and reason, the printer list with its PDF file (the one way to print without a
// printer), a printer that cannot print. Each test has a data folder of its own.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "log/LogOutput.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "log/ScrRing.h"
#include "tests/fakes/Fakes.h"
#include "tests/ui/LoggedFrame.h"
#include "ui/dialogs/PrintDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace z102::ui {
namespace {

namespace fs = std::filesystem;

std::string Txt(int n) { return core::TxtHolen(n); }

std::string ReadFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Lines splits at CRLF only: a final CRLF adds no empty line, and a lone LF stays inside its line,
// so "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> v;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t end = s.find("\r\n", pos);
        if (end == std::string::npos) end = s.size();
        v.push_back(s.substr(pos, end - pos));
        pos = end + 2;
    }
    return v;
}

class PrintDialogTest : public uitest::FreshDataFolderTest {
protected:
    void SetUp() override {
        uitest::FreshDataFolderTest::SetUp();
        if (HasFatalFailure()) return;
        core::Setup.displayFormat = 3;
        core::ComBaud(core::ComVar1);
        // Channel 2 takes channel 1's line parameters with only la.a[0] set to 2, so the two
        // channels differ in that value alone.
        core::ComVar2.bp = core::ComVar1.bp;
        core::ComVar2.bp.la.a[0] = 2;
        log::Hooks() = log::LogHooks{};
        log::ScrRingClear();
        log::LogOpen(LogName(), false);
        // The open log must exist as a file, since the refusal cases compare other spellings
        // against it, including a symlink to it.
        ASSERT_TRUE(fs::exists(LogName()));
    }
    // The log is released by assigning it an empty name before the hooks and the shared data are
    // reset for the next test.
    void TearDown() override {
        log::LogAssign(log::LogVar, std::string());
        log::Hooks() = log::LogHooks{};
        core::Z2DatInit();
    }

    std::string LogName() const { return data_ + "Z102Log.lg1"; }

    // n fixed frames of both channels.
    void AddRecords(int n) {
        // Frames alternate between the channels: even k gives channel 1 and odd k gives channel 2,
        // so 5 frames give three of channel 1 and two of channel 2.
        for (int k = 0; k < n; ++k) uitest::RecordFixedFrame(static_cast<std::uint8_t>(k % 2 == 0 ? 1 : 2));
    }
    // Touch makes a one-byte file in the data folder, enough for it to appear in the dialog's file
    // lists.
    void Touch(const std::string& name) { std::ofstream(data_ + name) << "x"; }

    // Runs the output that OK started to its end.
    static void RunOutput(TfmDruk& dlg) {
        ASSERT_TRUE(dlg.Running());
        int steps = 0;
        while (dlg.OutputStep()) ASSERT_LT(++steps, 100000);
        EXPECT_FALSE(dlg.Running());
    }
    // The kind is clicked before the text is set, so the typed text is the one that OK reads.
    static void Choose(TfmDruk& dlg, int kind, const std::string& text) {
        dlg.rgrAusgButtons->button(kind)->click();
        dlg.fcbFile->setEditText(QString::fromStdString(text));
    }

    fakes::FakeServices services;
};

TEST_F(PrintDialogTest, OutputNames) {
    fs::create_directory(data_ + "sub");
    fs::create_symlink(LogName(), data_ + "link.lg1");
    struct Case {
        int kind;
        std::string text;
        std::string name;  // "@" stands for the data folder
        int refusal;
    };
    // Kind 0 adds ".txt" only to a name without extension, kind 2 always ends in ".lg1" (even
    // replacing ".txt"), and kind 1 without the PDF flag keeps the name as typed; an empty name or
    // a folder is refused with 1318, and the open log under any spelling, path or link with 1315.
    const Case cases[] = {
        {0, "abc", "@abc.txt", 0},
        {0, "abc.log", "@abc.log", 0},
        {0, "/elsewhere/abc", "/elsewhere/abc.txt", 0},
        {2, "abc.txt", "@abc.lg1", 0},
        {2, "abc", "@abc.lg1", 0},
        {1, "", "@", 0},
        {1, "report.pdf", "@report.pdf", 0},
        {1, "report", "@report", 0},
        {0, "", "", 1318},
        {2, "", "", 1318},
        {0, "@sub/", "", 1318},
        // The open log under any spelling, for every kind.
        {0, "Z102Log.lg1", "", 1315},
        {1, "Z102Log.lg1", "", 1315},
        {2, "Z102Log.txt", "", 1315},
        {2, "@sub/../Z102Log", "", 1315},
        {0, "@./link.lg1", "", 1315},
        // Another name that only differs in case is another file here.
        {0, "z102log.lg1", "@z102log.lg1", 0},
    };
    // A leading "@" becomes the data folder, so "@abc.txt" turns into data_ + "abc.txt"; any other
    // text passes unchanged.
    const auto at = [this](std::string s) { return s.rfind('@', 0) == 0 ? data_ + s.substr(1) : s; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.text);
        const OutputTarget t = OutputName(c.kind, at(c.text));
        EXPECT_EQ(t.refusal, c.refusal);
        // A refused name comes back empty, so a caller cannot use it by mistake.
        EXPECT_EQ(t.name, c.refusal ? std::string() : at(c.name));
    }
    // The printer's PDF file: a file like a text file, with ".pdf" for a name without extension.
    const Case pdf[] = {
        {1, "report", "@report.pdf", 0},
        {1, "report.PDF", "@report.PDF", 0},
        {1, "report.txt", "@report.txt", 0},
        {1, "/elsewhere/report", "/elsewhere/report.pdf", 0},
        {1, "", "", 1318},
        {1, "@sub/", "", 1318},
        {1, "Z102Log.lg1", "", 1315},
    };
    for (const Case& c : pdf) {
        SCOPED_TRACE("pdf " + c.text);
        // The third argument applies the PDF rule: ".pdf" is added only to a name without
        // extension, and any existing extension is kept whatever its case.
        const OutputTarget t = OutputName(c.kind, at(c.text), true);
        EXPECT_EQ(t.refusal, c.refusal);
        EXPECT_EQ(t.name, c.refusal ? std::string() : at(c.name));
    }
}

TEST_F(PrintDialogTest, SetsUpFromTheSettingsAndKeepsTheTypedNameWhenTheKindChanges) {
    for (const char* f : {"b.txt", "a.txt", "c.lg1"}) Touch(f);
    core::Setup.printKind = 2;
    core::Setup.printPrinter = 7;
    // A position beyond the two listed files does not choose an entry, so the edit shows
    // DrukStdName() instead; printer 7 lies beyond the two printers and the PDF entry, so no
    // printer is chosen.
    core::Setup.printFile = 9;  // beyond the list
    TfmDruk dlg(nullptr, QStringList{"Office", "Lab"});
    EXPECT_EQ(dlg.Kind(), 2);
    EXPECT_EQ(dlg.pcbDruk->currentIndex(), -1);
    // Kind 2 lists only the ".lg1" files of the folder, the open log among them.
    ASSERT_EQ(dlg.fcbFile->count(), 2);
    EXPECT_EQ(dlg.fcbFile->itemText(0), "Z102Log.lg1");
    EXPECT_EQ(dlg.fcbFile->itemText(1), "c.lg1");
    EXPECT_EQ(dlg.fcbFile->currentText().toStdString(), DrukStdName());
    // The progress bar stays hidden until an output starts.
    EXPECT_TRUE(dlg.prbrDruk->isHidden());

    dlg.fcbFile->setEditText("mine");
    dlg.rgrAusgButtons->button(0)->click();
    ASSERT_EQ(dlg.fcbFile->count(), 2);
    EXPECT_EQ(dlg.fcbFile->itemText(0), "a.txt");
    EXPECT_EQ(dlg.fcbFile->itemText(1), "b.txt");
    // Changing the kind rebuilds the list for the new kind but leaves the typed text alone.
    EXPECT_EQ(dlg.fcbFile->currentText(), "mine");

    // A valid stored file position chooses that file.
    core::Setup.printKind = 0;
    core::Setup.printFile = 1;
    TfmDruk again(nullptr);
    // Position 1 among the text files a.txt and b.txt chooses b.txt.
    EXPECT_EQ(again.fcbFile->currentText(), "b.txt");
}

TEST_F(PrintDialogTest, RefusalsKeepTheDialogOpen) {
    struct Case {
        int kind;
        std::string text;
        int message;
    };
    const Case cases[] = {{0, "", 1318}, {2, "", 1318}, {1, "Z102Log.lg1", 1315}, {0, "Z102Log.lg1", 1315}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        services.prompt.shown.clear();
        TfmDruk dlg(nullptr);
        Choose(dlg, c.kind, c.text);
        dlg.btnOKClick();
        ASSERT_EQ(services.prompt.shown.size(), 1u);
        EXPECT_EQ(services.prompt.shown[0].message, Txt(c.message));
        EXPECT_EQ(services.prompt.shown[0].type, platform::DialogType::Error);
        EXPECT_FALSE(dlg.Running());
        EXPECT_FALSE(dlg.btnOK->isHidden());
        // Result 0 means that the dialog has not closed, so the user can correct the choice.
        EXPECT_EQ(dlg.result(), 0);
    }
}

TEST_F(PrintDialogTest, ExportWritesWhatTheLogOutputWritesAndStoresTheChoice) {
    AddRecords(300);
    Touch("x.txt");
    Touch("y.txt");
    core::Setup.printKind = 0;
    core::Setup.printFile = 1;
    core::Setup.printPrinter = 3;
    TfmDruk dlg(nullptr, QStringList{"P0", "P1", "P2", "P3"});
    dlg.SetStepBudget(40);
    ASSERT_EQ(dlg.fcbFile->currentText(), "y.txt");
    // Every output shows time differences from the previous output's last record.
    interpret::TeleAusgabe = interpret::T_TeleAusgabe{};
    // y.txt already exists, so OK asks before replacing it, and the fake answers Yes.
    services.prompt.answers = {platform::Answer::Yes};  // replace y.txt
    dlg.btnOKClick();
    EXPECT_TRUE(dlg.btnOK->isHidden());
    EXPECT_TRUE(dlg.btnHelp->isHidden());
    EXPECT_FALSE(dlg.prbrDruk->isHidden());
    // While the output runs, the buttons are hidden and the status bar shows text 1190.
    EXPECT_EQ(dlg.stbrDruk->currentMessage().toStdString(), Txt(1190));
    RunOutput(dlg);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(dlg.prbrDruk->value(), 100);
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    // The replace question is the only prompt, and it names the full path of the file.
    EXPECT_EQ(services.prompt.shown[0].message, core::TxtFormat(1720, {data_ + "y.txt"}));

    // Resetting again gives the direct run the same starting state as the dialog's run, so both
    // files must match line by line.
    interpret::TeleAusgabe = interpret::T_TeleAusgabe{};
    auto direct = log::DrukLog(data_ + "direct.txt", 0);
    log::LogOutputRun(*direct);
    ASSERT_FALSE(direct->Result().failed);
    const std::vector<std::string> lines = Lines(ReadFile(data_ + "y.txt"));
    EXPECT_EQ(lines, Lines(ReadFile(data_ + "direct.txt")));
    ASSERT_GT(lines.size(), 300u);
    // A finished output ends with text 1170, where a stopped output ends with 1171.
    EXPECT_EQ(lines.back(), Txt(1170));

    // The kind, the file position and the printer position that were in use are stored back into
    // the setup.
    EXPECT_EQ(core::Setup.printKind, 0);
    EXPECT_EQ(core::Setup.printFile, 1);
    EXPECT_EQ(core::Setup.printPrinter, 3);
}

// An output that would replace a file asks first, naming it: No goes back to the dialog and leaves
// the file as it was; Yes replaces it. The text file is the one the dialog chooses by itself (the
// first text file of the data folder, a frame file here).
TEST_F(PrintDialogTest, AnOutputThatWouldReplaceAFileAsksFirst) {
    AddRecords(30);
    const std::string own = "1;2;3;4;5;6;7;8;9;10;11;12;13";  // 29 bytes of the user's
    const struct {
        const char* what;
        std::string file;
        int kind;
        bool pdf;
    } cases[] = {
        {"the text file chosen by the dialog", "frames.txt", 0, false},
        {"a new log file", "Archive.lg1", 2, false},
        {"the PDF file of the printout", "pages.pdf", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The user's bytes are written first, so a file that grows past 29 bytes shows that the
        // output replaced it.
        std::ofstream(data_ + c.file, std::ios::binary) << own;
        core::Setup.printKind = c.kind;
        // With the single printer "Office", position 1 is the PDF entry, which comes right after
        // the printers.
        core::Setup.printPrinter = c.pdf ? 1 : 0;
        core::Setup.printFile = 0;
        TfmDruk dlg(nullptr, QStringList{"Office"});
        ASSERT_EQ(dlg.fcbFile->currentText().toStdString(), c.file);
        ASSERT_EQ(dlg.PdfChosen(), c.pdf);
        const std::string question = core::TxtFormat(1720, {data_ + c.file});
        // One dialog is answered No and then Yes, which also shows that after No it still accepts
        // a second OK.
        for (const platform::Answer answer : {platform::Answer::No, platform::Answer::Yes}) {
            services.prompt.shown.clear();
            services.prompt.answers = {answer};
            dlg.btnOKClick();
            ASSERT_EQ(services.prompt.shown.size(), 1u);
            EXPECT_EQ(services.prompt.shown[0].message, question);
            EXPECT_EQ(services.prompt.shown[0].type, platform::DialogType::Question);
            EXPECT_EQ(services.prompt.shown[0].buttons, platform::Buttons::YesNo);
            if (answer == platform::Answer::No) {
                EXPECT_FALSE(dlg.Running());
                EXPECT_FALSE(dlg.btnOK->isHidden());
                EXPECT_EQ(dlg.result(), 0);
                EXPECT_EQ(ReadFile(data_ + c.file), own) << "replaced without Yes";
                continue;
            }
            RunOutput(dlg);
            EXPECT_EQ(dlg.result(), 1);
            EXPECT_GT(ReadFile(data_ + c.file).size(), own.size()) << "not replaced after Yes";
        }
        // Each case removes its file, so a later case never finds a file that an earlier case left
        // behind.
        fs::remove(data_ + c.file);
    }
}

TEST_F(PrintDialogTest, CancelDuringTheOutputStopsItAndStoresTheSettings) {
    AddRecords(400);
    for (const uitest::Leave way : uitest::kLeaveWays) {
        SCOPED_TRACE(uitest::Name(way));
        fs::remove(data_ + "part.txt");
        core::Setup.printKind = 2;
        core::Setup.printFile = 0;
        TfmDruk dlg(nullptr);
        dlg.SetStepBudget(20);
        Choose(dlg, 0, "part");
        dlg.btnOKClick();
        // Two steps leave the output partly written when the cancel comes.
        ASSERT_TRUE(dlg.OutputStep());
        ASSERT_TRUE(dlg.OutputStep());
        uitest::LeaveBy(dlg, *dlg.btnAbbr, way);
        // The dialog stays until the output has stopped.
        EXPECT_TRUE(dlg.Running());
        EXPECT_EQ(dlg.result(), 0);
        RunOutput(dlg);
        EXPECT_EQ(dlg.result(), 1);
        EXPECT_TRUE(services.prompt.shown.empty());
        const std::vector<std::string> lines = Lines(ReadFile(data_ + "part.txt"));
        ASSERT_FALSE(lines.empty());
        // A stopped output still closes its file with text 1171, and fewer than 400 lines shows
        // that it ended early.
        EXPECT_EQ(lines.back(), Txt(1171));
        EXPECT_LT(lines.size(), 400u);
        EXPECT_EQ(core::Setup.printKind, 0);
        // "part" is not an entry of the text file list, so the stored file position is -1, while
        // the kind stored is 0.
        EXPECT_EQ(core::Setup.printFile, -1);
    }
}

TEST_F(PrintDialogTest, CancelBeforeAnOutputClosesWithoutStoring) {
    core::Setup.printKind = 2;
    TfmDruk dlg(nullptr);
    Choose(dlg, 0, "abc");
    dlg.btnAbbr->click();
    EXPECT_EQ(dlg.result(), 2);
    // Cancel before OK stores nothing and creates no file, so the kind chosen before stays 2.
    EXPECT_EQ(core::Setup.printKind, 2);
    EXPECT_FALSE(fs::exists(data_ + "abc.txt"));
}

TEST_F(PrintDialogTest, AnOutputErrorIsShownOnceWithTheFileName) {
    AddRecords(10);
    const std::string name = data_ + "missing/out.txt";
    TfmDruk dlg(nullptr);
    Choose(dlg, 0, name);
    dlg.btnOKClick();
    RunOutput(dlg);
    EXPECT_EQ(dlg.result(), 1);
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_EQ(services.prompt.shown[0].type, platform::DialogType::Error);
    // The message holds the full file name and the system's reason, and it is the only prompt,
    // although the output runs to its end.
    EXPECT_EQ(services.prompt.shown[0].message, "The output file " + name + " cannot be written: No such file or directory.");
    // An export error must not set the log's own error flag.
    EXPECT_FALSE(core::AllgVar.logerr);
}

TEST_F(PrintDialogTest, PrinterListEndsWithThePdfFileAndSaysWhenNoPrinterIsInstalled) {
    const struct {
        const char* what;
        QStringList printers;
        std::int32_t stored;
        int chosen;
        bool note;
    } cases[] = {
        {"two printers, the second stored", {"Office", "Lab"}, 1, 1, false},
        {"two printers, the PDF file stored", {"Office", "Lab"}, 2, 2, false},
        {"two printers, nothing stored", {"Office", "Lab"}, -1, -1, false},
        {"no printer, nothing stored", {}, -1, 0, true},
        {"no printer, a printer of before stored", {}, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core::Setup.printKind = 1;
        core::Setup.printPrinter = c.stored;
        TfmDruk dlg(nullptr, c.printers);
        // The installed printers keep the positions the settings store; the PDF file follows them.
        ASSERT_EQ(dlg.pcbDruk->count(), c.printers.size() + 1);
        for (int i = 0; i < c.printers.size(); ++i) EXPECT_EQ(dlg.pcbDruk->itemText(i), c.printers[i]);
        EXPECT_EQ(dlg.pcbDruk->itemText(dlg.PdfEntry()).toStdString(), Txt(2062));
        EXPECT_EQ(dlg.pcbDruk->currentIndex(), c.chosen);
        EXPECT_EQ(dlg.lblNoPrinter->isHidden(), !c.note);
        // The note text is set even while the note is hidden.
        EXPECT_EQ(dlg.lblNoPrinter->text().toStdString(), Txt(2063));
    }
}

TEST_F(PrintDialogTest, WithoutAPrinterThePrintoutGoesIntoThePdfFileTheUserNames) {
    AddRecords(200);
    Touch("old.pdf");
    Touch("notes.txt");
    TfmDruk dlg(nullptr, QStringList{});
    Choose(dlg, 1, "pages");
    // The file list shows the PDF files of the folder, and its hint says what the file is for.
    ASSERT_EQ(dlg.fcbFile->count(), 1);
    EXPECT_EQ(dlg.fcbFile->itemText(0), "old.pdf");
    // The "tag" property carries the program text number of the hint: 2064 for the PDF list, 876
    // for the text files.
    EXPECT_EQ(dlg.fcbFile->property("tag").toInt(), 2064);
    EXPECT_EQ(dlg.fcbFile->currentText(), "pages");
    dlg.btnOKClick();
    RunOutput(dlg);
    EXPECT_TRUE(services.prompt.shown.empty());
    const std::string pdf = ReadFile(data_ + "pages.pdf");
    ASSERT_GT(pdf.size(), 1000u);
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_EQ(core::Setup.printKind, 1);
    // Without printers the PDF entry sits at position 0, and that is what the setup stores.
    EXPECT_EQ(core::Setup.printPrinter, 0);
    // The text-file kind shows the text files again, with its own hint.
    TfmDruk again(nullptr, QStringList{});
    again.rgrAusgButtons->button(0)->click();
    ASSERT_EQ(again.fcbFile->count(), 1);
    EXPECT_EQ(again.fcbFile->itemText(0), "notes.txt");
    EXPECT_EQ(again.fcbFile->property("tag").toInt(), 876);
}

TEST_F(PrintDialogTest, APdfFileThatCannotBeWrittenIsNamedOnceWithTheReason) {
    AddRecords(20);
    // A folder named folder.pdf passes the name check but cannot be opened as a file.
    fs::create_directory(data_ + "folder.pdf");
    const struct {
        std::string text;
        std::string message;  // empty: refused before the output with this program text
        int refusal;
    } cases[] = {
        {data_ + "missing/out", "The output file " + data_ + "missing/out.pdf cannot be written: No such file or directory.", 0},
        {"folder.pdf", "The output file " + data_ + "folder.pdf cannot be written: Is a directory.", 0},
        {"", "", 1318},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        services.prompt.shown.clear();
        TfmDruk dlg(nullptr, QStringList{"Office"});
        Choose(dlg, 1, c.text);
        dlg.pcbDruk->setCurrentIndex(dlg.PdfEntry());
        // The text is set again after the printer choice, so the text of each case is what OK
        // reads.
        dlg.fcbFile->setEditText(QString::fromStdString(c.text));
        dlg.btnOKClick();
        if (c.refusal != 0) {
            EXPECT_FALSE(dlg.Running());
            ASSERT_EQ(services.prompt.shown.size(), 1u);
            EXPECT_EQ(services.prompt.shown[0].message, Txt(c.refusal));
            continue;
        }
        RunOutput(dlg);
        ASSERT_EQ(services.prompt.shown.size(), 1u);
        EXPECT_EQ(services.prompt.shown[0].type, platform::DialogType::Error);
        EXPECT_EQ(services.prompt.shown[0].message, c.message);
    }
    // A failed output neither creates the missing folder nor writes anything into folder.pdf.
    EXPECT_FALSE(fs::exists(data_ + "missing"));
    EXPECT_TRUE(fs::is_empty(data_ + "folder.pdf"));
}

TEST_F(PrintDialogTest, APrinterThatCannotPrintIsNamedAndTheDialogStays) {
    AddRecords(5);
    // A printer of the list that the system does not have (gone since, or never there).
    TfmDruk dlg(nullptr, QStringList{"Gone Printer"});
    Choose(dlg, 1, "");
    dlg.pcbDruk->setCurrentIndex(0);
    dlg.btnOKClick();
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_EQ(services.prompt.shown[0].type, platform::DialogType::Error);
    // The error names the printer as listed and keeps the dialog open, so another choice can
    // follow.
    EXPECT_EQ(services.prompt.shown[0].message, "The printer Gone Printer cannot print: it is not ready or no longer installed.");
    EXPECT_FALSE(dlg.Running());
    EXPECT_FALSE(dlg.btnOK->isHidden());
    EXPECT_EQ(dlg.result(), 0);
    // The PDF file of the same list prints.
    services.prompt.shown.clear();
    // The same dialog then prints into a PDF file named "instead", which gets ".pdf" added.
    Choose(dlg, 1, "instead");
    dlg.pcbDruk->setCurrentIndex(dlg.PdfEntry());
    dlg.btnOKClick();
    RunOutput(dlg);
    EXPECT_TRUE(services.prompt.shown.empty());
    EXPECT_EQ(ReadFile(data_ + "instead.pdf").rfind("%PDF", 0), 0u);
}

}  // namespace
}  // namespace z102::ui
