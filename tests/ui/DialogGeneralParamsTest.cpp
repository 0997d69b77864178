// The general parameters dialog: what it shows, the checks of its fields (address structure, log
// size, data folder), OK against Cancel, the remembered focus and the folder browse. Each test has
// a data folder of its own; questions go to the scripted prompt.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/Addresses.h"
#include "core/DataDir.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "platform/qt/FormHelpers.h"
#include "tests/fakes/Fakes.h"
#include "ui/common/EntryForm.h"
#include "ui/dialogs/GeneralParametersDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace z102::ui {
namespace {

namespace fs = std::filesystem;
using platform::Answer;

// A folder that nobody may create files in, whatever the user's privileges.
constexpr const char* kUnwritable = "/proc";

class GeneralParamsTest : public uitest::FreshDataFolderTest {
protected:
    void SetUp() override {
        uitest::FreshDataFolderTest::SetUp();
        // A fatal failure in the base setup means there is no data folder to work with, so the
        // copy is left untouched and gtest skips the test body.
        if (HasFatalFailure()) return;
        copy_ = core::DefaultParAlg();
    }

    // Compares byte for byte, so every byte of the record must match, including any padding and
    // unused array slots; the expected records are therefore built from copies rather than field
    // by field.
    bool SameRecord(const core::T_ParAlg& a, const core::T_ParAlg& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    // Counts the questions the scripted prompt has recorded, whether answered Yes or No.
    int Questions() const { return static_cast<int>(fakes_.prompt.shown.size()); }

    // Holds the scripted prompt: answers are consumed in the order they are listed, and each
    // question asked is appended to shown.
    fakes::FakeServices fakes_;
    core::T_ParAlg copy_{};
};

// Each control reflects one field: lalg is the cmbLink index, sign the cmbSig index, castr is
// shown joined by text 26, and maxlog is shown in decimal. The folder field shows AllgVar.DataDir,
// which the fixture has set to data_, and nothing from the record.
TEST_F(GeneralParamsTest, ShowsTheCopyAndTheDataFolder) {
    copy_.lalg = 2;
    copy_.sign = 0;
    copy_.maxlog = 250;
    // The structure is set through the same parser the field uses; the test stops at once if the
    // parser refuses "4 4 8".
    ASSERT_TRUE(core::AdrStrukturAusStr("4 4 8", 16, copy_.castr));
    TfmAlg dlg(copy_, nullptr);
    EXPECT_EQ(dlg.windowTitle().toStdString(), core::TxtHolen(556));
    EXPECT_EQ(dlg.cmbLink->count(), 3);
    EXPECT_EQ(dlg.cmbLink->currentIndex(), 2);
    EXPECT_EQ(dlg.cmbSig->count(), 2);
    EXPECT_EQ(dlg.cmbSig->currentIndex(), 0);
    const std::string sep = core::TxtHolen(26);
    // Parsed from spaces, the structure is shown with the separator text, e.g. "4" + sep + "4" +
    // sep + "8".
    EXPECT_EQ(dlg.edStatAdr->text().toStdString(), "4" + sep + "4" + sep + "8");
    EXPECT_EQ(dlg.edMaxLog->text().toStdString(), "250");
    EXPECT_EQ(dlg.edLogVerz->text().toStdString(), data_);
    EXPECT_EQ(dlg.btnOK->text().toStdString(), core::TxtHolen(676));
}

// Result 1 means accepted. Because the folder already exists, OK asks nothing and leaves DataDir
// as it was.
TEST_F(GeneralParamsTest, OkWithoutChangesGivesTheSameRecord) {
    const core::T_ParAlg before = copy_;
    TfmAlg dlg(copy_, nullptr);
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_TRUE(SameRecord(copy_, before));
    EXPECT_EQ(core::AllgVar.DataDir, data_);
    EXPECT_EQ(Questions(), 0);
}

TEST_F(GeneralParamsTest, OkTakesEveryFieldAndLeavesTheRestOfTheRecord) {
    // Starts from the copy, so any field the dialog has no control for must come through OK
    // unchanged for the byte comparison to hold.
    core::T_ParAlg expected = copy_;
    TfmAlg dlg(copy_, nullptr);
    dlg.cmbLink->setCurrentIndex(0);
    dlg.cmbSig->setCurrentIndex(0);
    dlg.edStatAdr->setText("4 4");
    dlg.edMaxLog->setText("2000");
    dlg.btnOKClick();
    ASSERT_EQ(dlg.result(), 1);
    expected.lalg = 0;
    expected.sign = 0;
    // castr is cleared whole before anz and the two parts are set, so OK must also zero the parts
    // beyond the second; a leftover third part from the default would fail SameRecord.
    expected.castr = {};
    expected.castr.anz = 2;
    expected.castr.fd[0] = 4;
    expected.castr.fd[1] = 4;
    expected.maxlog = 2000;
    EXPECT_TRUE(SameRecord(copy_, expected));
}

// 7 and -1 have no entry in their lists, so both combos select nothing (-1), and OK must keep the
// record's values rather than write back -1.
TEST_F(GeneralParamsTest, ListValuesOutsideTheListSelectNothingAndStayAsTheyWere) {
    copy_.lalg = 7;
    copy_.sign = -1;
    TfmAlg dlg(copy_, nullptr);
    EXPECT_EQ(dlg.cmbLink->currentIndex(), -1);
    EXPECT_EQ(dlg.cmbSig->currentIndex(), -1);
    dlg.btnOKClick();
    ASSERT_EQ(dlg.result(), 1);
    EXPECT_EQ(copy_.lalg, 7);
    EXPECT_EQ(copy_.sign, -1);
}

// As the table shows, OK accepts "4 4" and "16" but refuses "8 8 8", "4 3", "8 0 8" and an empty
// structure. Log sizes from 0 to 2000 are accepted, while -1, 2001, an empty text and the
// overflowing "99999999999" are refused.
TEST_F(GeneralParamsTest, FieldRanges) {
    struct Case {
        const char* structure;
        const char* maxLog;
        bool accepted;
        int parts;  // of the common address structure taken
    };
    const Case cases[] = {
        {"8 8", "100", true, 2},      {"4 4", "100", true, 2},    {"4 4 8", "100", true, 3},
        {"16", "100", true, 1},       {"1 1 1 1 4", "100", true, 5},
        {"8 8 8", "100", false, 0},   {"4 3", "100", false, 0},   {"8 0 8", "100", false, 0},
        {"", "100", false, 0},        {"8 8", "2000", true, 2},   {"8 8", "2001", false, 0},
        {"8 8", "0", true, 2},        {"8 8", "-1", false, 0},    {"8 8", "$10", true, 2},
        {"8 8", "", false, 0},        {"8 8", "99999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.structure) + " / " + c.maxLog);
        // Each case uses a fresh default record, so one accepted case cannot affect the next.
        core::T_ParAlg copy = core::DefaultParAlg();
        const core::T_ParAlg before = copy;
        TfmAlg dlg(copy, nullptr);
        // Cleared first, so a refused OK reads as 0 and not as whatever result the dialog started
        // with.
        dlg.setResult(0);
        dlg.edStatAdr->setText(c.structure);
        dlg.edMaxLog->setText(c.maxLog);
        dlg.btnOKClick();
        if (c.accepted) {
            EXPECT_EQ(dlg.result(), 1);
            EXPECT_EQ(copy.castr.anz, c.parts);
            std::int32_t v = 0;
            // The expected size is read back through the form's own IntValue parser, so "$10" is
            // checked against that parser's value instead of a number written into the test.
            ASSERT_TRUE(EntryController::IntValue(dlg.edMaxLog, v));
            EXPECT_EQ(copy.maxlog, v);
        } else {
            EXPECT_EQ(dlg.result(), 0) << "the dialog stays open";
            // A refusal marks at least one of the two fields; which one depends on the case.
            EXPECT_TRUE(dlg.Controller()->Marked(dlg.edStatAdr) || dlg.Controller()->Marked(dlg.edMaxLog));
            EXPECT_TRUE(SameRecord(copy, before));
        }
    }
}

// Up adds one and Down takes one away, stopping at 2000 and at 0; text that is not a number is
// left as typed. A single dialog serves every case, and its text is reset before each key.
TEST_F(GeneralParamsTest, ArrowKeysStepTheLogSizeWithinItsRange) {
    struct Case {
        const char* start;
        Qt::Key key;
        const char* after;
    };
    const Case cases[] = {{"100", Qt::Key_Up, "101"}, {"100", Qt::Key_Down, "99"}, {"2000", Qt::Key_Up, "2000"},
                          {"0", Qt::Key_Down, "0"},    {"x", Qt::Key_Up, "x"}};
    TfmAlg dlg(copy_, nullptr);
    for (const Case& c : cases) {
        dlg.edMaxLog->setText(c.start);
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(dlg.edMaxLog, &key);
        EXPECT_EQ(dlg.edMaxLog->text().toStdString(), c.after) << c.start;
    }
}

// Every way of leaving in kLeaveWays must end with result 2. The record, DataDir and the disk must
// stay untouched even though every field was edited, including a folder that does not exist.
TEST_F(GeneralParamsTest, CancelEscAndTheCloseBoxChangeNothing) {
    for (const uitest::Leave way : uitest::kLeaveWays) {
        SCOPED_TRACE(uitest::Name(way));
        core::T_ParAlg copy = core::DefaultParAlg();
        const core::T_ParAlg before = copy;
        TfmAlg dlg(copy, nullptr);
        dlg.cmbLink->setCurrentIndex(2);
        dlg.edStatAdr->setText("4 4");
        dlg.edMaxLog->setText("5");
        dlg.edLogVerz->setText(QString::fromStdString(data_ + "other"));
        uitest::LeaveBy(dlg, *dlg.btnAbbr, way);
        EXPECT_EQ(dlg.result(), 2);
        EXPECT_TRUE(SameRecord(copy, before));
        EXPECT_EQ(core::AllgVar.DataDir, data_);
        EXPECT_FALSE(fs::exists(data_ + "other"));
        EXPECT_EQ(Questions(), 0);
    }
}

// new/deeper is created with its parent and taken with a trailing slash. sub/../sub2/ is asked
// about because sub2 is missing, and is stored normalised as data_ + "sub2/". The read-only
// folder, the file, /proc and the empty text are refused without any question.
TEST_F(GeneralParamsTest, DataFolderChoice) {
    // A plain file where a folder is expected.
    std::ofstream(data_ + "file.txt") << "x";
    struct Case {
        std::string text;
        Answer answer;       // to the question whether to create a missing folder
        int questions;       // asked by OK
        bool taken;
        std::string dataDir; // taken as
    };
    const Case cases[] = {
        {data_ + "sub", Answer::Yes, 0, false, ""},
        {data_ + "new/deeper", Answer::Yes, 1, true, data_ + "new/deeper/"},
        {data_ + "missing", Answer::No, 1, false, ""},
        {data_ + "file.txt", Answer::Yes, 0, false, ""},
        {kUnwritable, Answer::Yes, 0, false, ""},
        {data_ + "sub/../sub2/", Answer::Yes, 1, true, data_ + "sub2/"},
        {"", Answer::Yes, 0, false, ""},
    };
    fs::create_directory(data_ + "sub");
    fs::permissions(data_ + "sub", fs::perms::owner_read | fs::perms::owner_exec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A read-only folder only refuses a user without privileges.
        if (c.text == data_ + "sub" && geteuid() == 0) continue;
        // Reset for every case, because a case that is taken changes DataDir.
        core::AllgVar.DataDir = data_;
        fakes_.prompt.shown.clear();
        // One scripted answer, for the single question OK may ask.
        fakes_.prompt.answers = {c.answer};
        core::T_ParAlg copy = core::DefaultParAlg();
        TfmAlg dlg(copy, nullptr);
        dlg.setResult(0);
        dlg.edLogVerz->setText(QString::fromStdString(c.text));
        dlg.btnOKClick();
        EXPECT_EQ(Questions(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(fakes_.prompt.shown[0].message, core::TxtHolen(552));
        }
        if (c.taken) {
            EXPECT_EQ(dlg.result(), 1);
            EXPECT_EQ(core::AllgVar.DataDir, c.dataDir);
            EXPECT_TRUE(fs::is_directory(c.dataDir));
        } else {
            EXPECT_EQ(dlg.result(), 0) << "the dialog stays open";
            EXPECT_TRUE(dlg.Controller()->Marked(dlg.edLogVerz));
            EXPECT_EQ(core::AllgVar.DataDir, data_);
        }
    }
    // The No answer to the "missing" case must not create the folder.
    EXPECT_FALSE(fs::exists(data_ + "missing"));
    fs::permissions(data_ + "sub", fs::perms::owner_all);
}

// A refused data folder says why beside the field, in the words the start uses for its folder.
TEST_F(GeneralParamsTest, ARefusedDataFolderShowsTheReasonBesideTheField) {
    std::ofstream(data_ + "file.txt") << "x";
    int procError = 0;
    // The errno that FolderWritable gives for /proc becomes that case's expected reason; the
    // assertion also confirms that /proc really refuses writes on this machine.
    ASSERT_FALSE(core::FolderWritable(kUnwritable, procError));
    struct Case {
        std::string text;
        std::string reason;
    };
    // A path running through a file gives ENOTDIR just as the file itself does; an empty text has
    // no errno and uses text 1603.
    const Case cases[] = {
        {data_ + "missing", std::strerror(ENOENT)},
        {data_ + "file.txt", std::strerror(ENOTDIR)},
        {data_ + "file.txt/below", std::strerror(ENOTDIR)},
        {kUnwritable, std::strerror(procError)},
        {"", core::TxtHolen(1603)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        core::AllgVar.DataDir = data_;
        // The No answer keeps the missing folder uncreated, so it stays refused and the reason is
        // shown.
        fakes_.prompt.answers = {Answer::No};
        core::T_ParAlg copy = core::DefaultParAlg();
        TfmAlg dlg(copy, nullptr);
        dlg.setResult(0);
        // The dialog opens with data_ as its folder, which is usable, so the label starts hidden.
        EXPECT_TRUE(dlg.lblLogVerzGrund->isHidden()) << "a usable folder shows no reason";
        dlg.edLogVerz->setText(QString::fromStdString(c.text));
        dlg.btnOKClick();
        ASSERT_EQ(dlg.result(), 0);
        EXPECT_TRUE(dlg.Controller()->Marked(dlg.edLogVerz));
        EXPECT_FALSE(dlg.lblLogVerzGrund->isHidden());
        EXPECT_EQ(dlg.lblLogVerzGrund->text().toStdString(), core::TxtFormat(1602, {c.reason}));
        // This also fails if text 1602 leaves out its argument, which the equality check above
        // would not catch.
        EXPECT_NE(dlg.lblLogVerzGrund->text().toStdString().find(c.reason), std::string::npos);
        // A usable folder takes the reason away again.
        dlg.edLogVerz->setText(QString::fromStdString(data_));
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), 1);
        EXPECT_TRUE(dlg.lblLogVerzGrund->isHidden());
    }
}

// Relative texts resolve against the working directory, which is set to data_, so "plain" and
// "./plain/" name data_ + "plain". The doubled slash is collapsed, and every case must end in one
// trailing slash.
TEST_F(GeneralParamsTest, DataFolderTakenAbsoluteWithTrailingSlash) {
    fs::create_directory(data_ + "plain");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(data_);
    const std::string cases[] = {"plain", "./plain/", data_ + "plain", data_ + "plain//"};
    for (const std::string& text : cases) {
        core::T_ParAlg copy = core::DefaultParAlg();
        TfmAlg dlg(copy, nullptr);
        dlg.edLogVerz->setText(QString::fromStdString(text));
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), 1) << text;
        EXPECT_EQ(core::AllgVar.DataDir, data_ + "plain/") << text;
        // Reset so that every spelling starts from the same DataDir.
        core::AllgVar.DataDir = data_;
    }
    // Only EXPECT checks come before this line, so it still runs after a failure and the working
    // directory is always restored.
    fs::current_path(oldCwd);
}

// "x/../" names the same folder as data_, so OK with data_ must keep the stored spelling; the
// comparison is by folder, not by text.
TEST_F(GeneralParamsTest, TheSameFolderSpelledOtherwiseIsNoNewFolder) {
    fs::create_directory(data_ + "x");
    const std::string spelled = data_ + "x/../";
    core::AllgVar.DataDir = spelled;
    TfmAlg dlg(copy_, nullptr);
    dlg.edLogVerz->setText(QString::fromStdString(data_));
    dlg.btnOKClick();
    ASSERT_EQ(dlg.result(), 1);
    EXPECT_EQ(core::AllgVar.DataDir, spelled);
}

TEST_F(GeneralParamsTest, TheQuestionComesAgainAtEveryOk) {
    // The answers are used in order: the first two OKs get No and the dialog stays open; the third
    // gets Yes, which creates "later" and takes it.
    fakes_.prompt.answers = {Answer::No, Answer::No, Answer::Yes};
    TfmAlg dlg(copy_, nullptr);
    dlg.edLogVerz->setText(QString::fromStdString(data_ + "later"));
    dlg.btnOKClick();
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(Questions(), 2);
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(core::AllgVar.DataDir, data_ + "later/");
}

// A click on OK with a data folder that does not exist: the press takes the focus from the folder
// field, whose check shows why the folder cannot be used; nothing moves under the pointer, so the
// release lands on OK and the question is asked at this first click. In both languages (the
// reasons differ in length), with the dialog as narrow as it opens and grown for a long folder.
TEST_F(GeneralParamsTest, TheFirstClickOnOkAsksAboutAMissingFolder) {
    // A 100-character folder name widens the field and grows the dialog, giving the second layout
    // under test.
    const std::string longFolder = data_ + std::string(100, 'f') + "/";
    fs::create_directories(longFolder);
    // 1 is English and 0 is German, as the trace label on the next lines shows.
    for (const int language : {1, 0}) {
        for (const std::string& start : {data_, longFolder}) {
            SCOPED_TRACE((language == 0 ? "German, " : "English, ") + start);
            // Loading the language's texts into AllgVar.TxtList makes the dialog's captions and
            // refusal reasons appear in that language.
            const core::TextLoadResult texts = core::ReadProgramTexts(language);
            ASSERT_EQ(texts.error, 0);
            core::AllgVar.TxtList = texts.texts;
            core::AllgVar.DataDir = start;
            fakes_.prompt.shown.clear();
            fakes_.prompt.answers = {Answer::No};
            TfmAlg dlg(copy_, nullptr);
            dlg.show();
            QApplication::setActiveWindow(&dlg);
            // Focus only moves between widgets of an active window, and the press below depends on
            // it moving.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            dlg.edLogVerz->setText(QString::fromStdString(start + "missing"));
            dlg.edLogVerz->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), dlg.edLogVerz);
            // OK's centre is recorded in dialog coordinates before the press, so that any later
            // shift of the button can be detected.
            const QPoint pointer = dlg.btnOK->mapTo(&dlg, dlg.btnOK->rect().center());
            QTest::mousePress(dlg.btnOK, Qt::LeftButton, {}, dlg.btnOK->rect().center());
            // Pressing OK takes the focus, which leaves the folder field and runs its check.
            ASSERT_EQ(QApplication::focusWidget(), dlg.btnOK);
            // The reason below the field is laid out before the button is let go.
            QApplication::sendPostedEvents();
            // Delivers the posted show and layout events, so the reason label is in place before
            // the release.
            QApplication::processEvents();
            EXPECT_FALSE(dlg.lblLogVerzGrund->isHidden()) << "the reason is shown when the field is left";
            // The release goes to the button pressed, at the pointer's place in the window.
            QTest::mouseRelease(dlg.btnOK, Qt::LeftButton, {}, dlg.btnOK->mapFrom(&dlg, pointer));
            ASSERT_EQ(Questions(), 1) << "OK was not clicked";
            EXPECT_EQ(fakes_.prompt.shown[0].message, core::TxtHolen(552));
            EXPECT_EQ(dlg.result(), 0) << "answered No: the dialog stays open";
            EXPECT_EQ(dlg.btnOK->mapTo(&dlg, dlg.btnOK->rect().center()), pointer) << "OK stays under the pointer";
        }
    }
}

// Moving the focus to Cancel only marks the field, so Cancel can still leave with nothing asked or
// created; moving to another field asks the question.
TEST_F(GeneralParamsTest, LeavingTheFolderFieldAsksOnlyWhenAnotherFieldTakesTheFocus) {
    TfmAlg dlg(copy_, nullptr);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.edLogVerz->setText(QString::fromStdString(data_ + "typed"));
    dlg.edLogVerz->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), dlg.edLogVerz);
    // To a button: Cancel must change nothing, so nothing is asked nor created.
    dlg.btnAbbr->setFocus();
    EXPECT_EQ(Questions(), 0);
    EXPECT_TRUE(dlg.Controller()->Marked(dlg.edLogVerz));
    // To another field: the question (answered No by the fake).
    dlg.edLogVerz->setFocus();
    dlg.edStatAdr->setFocus();
    EXPECT_EQ(Questions(), 1);
    dlg.btnAbbrClick();
    EXPECT_EQ(dlg.result(), 2);
    EXPECT_FALSE(fs::exists(data_ + "typed"));
    EXPECT_EQ(core::AllgVar.DataDir, data_);
}

// folderBrowse is replaced, so no real dialog opens and each case's pick is returned directly. The
// start folder passed to it must not be empty.
TEST_F(GeneralParamsTest, FolderBrowse) {
    fs::create_directory(data_ + "picked");
    struct Case {
        std::string picked;  // what the browse dialog gives
        std::string field;   // the field afterwards
        bool marked;
    };
    // A pick gets a trailing slash. /proc is put into the field but marked, so the following OK is
    // refused. A cancelled pick, or one too long for the field, leaves data_ in place.
    const Case cases[] = {
        {data_ + "picked", data_ + "picked/", false},
        {"", data_, false},  // the browse dialog was cancelled
        {kUnwritable, std::string(kUnwritable) + "/", true},
        {"/" + std::string(200, 'a'), data_, false},  // longer than the field: not put in cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        TfmAlg dlg(copy_, nullptr);
        dlg.folderBrowse = [&c](QWidget*, const QString& start) {
            EXPECT_FALSE(start.isEmpty());
            return QString::fromStdString(c.picked);
        };
        dlg.btnBrClick();
        EXPECT_EQ(dlg.edLogVerz->text().toStdString(), c.field);
        EXPECT_EQ(dlg.Controller()->Marked(dlg.edLogVerz), c.marked);
        dlg.setResult(0);
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), c.marked ? 0 : 1);
        EXPECT_EQ(core::AllgVar.DataDir, c.marked ? data_ : c.field);
        // Reset because the accepted cases change DataDir.
        core::AllgVar.DataDir = data_;
    }
    EXPECT_EQ(Questions(), 0);
}

TEST_F(GeneralParamsTest, TheFocusIndexIsRememberedAndRestored) {
    {
        TfmAlg dlg(copy_, nullptr);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        dlg.edMaxLog->setFocus();
        QFocusEvent in(QEvent::FocusIn);
        // FocusIn is sent directly, so the status bar shows hint 634 even if the window system did
        // not deliver the focus change.
        QApplication::sendEvent(dlg.edMaxLog, &in);
        EXPECT_EQ(dlg.stbarAlg->currentMessage().toStdString(), core::TxtHolen(634));
        // A list's pop-up taking the focus is not a control of the form entered.
        QFocusEvent popup(QEvent::FocusIn, Qt::PopupFocusReason);
        // A focus-in with PopupFocusReason is ignored, so edMaxLog stays the remembered control
        // when OK stores it.
        QApplication::sendEvent(dlg.cmbLink->view(), &popup);
        dlg.btnOKClick();
        ASSERT_EQ(dlg.result(), 1);
    }
    // OK stored the focus index in ilo, and it is not 0.
    EXPECT_NE(copy_.ilo, 0);
    TfmAlg again(copy_, nullptr);
    // A new dialog built from the copy opens with the focus on the remembered field.
    EXPECT_EQ(again.focusWidget(), again.edMaxLog);
    // Cancel keeps the index of the copy.
    const int ilo = copy_.ilo;
    again.cmbSig->setFocus();
    // Cancel leaves ilo as OK stored it, even though the focus was moved to cmbSig first.
    again.btnAbbrClick();
    EXPECT_EQ(copy_.ilo, ilo);
}

// CheckDataFolder is tested without a dialog; the temporary folder and its single file f are
// removed when dir goes out of scope.
TEST(GeneralParamsFolderCheck, States) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string d = dir.path().toStdString();
    std::ofstream(d + "/f") << "x";
    EXPECT_EQ(CheckDataFolder(d), DataDirState::Usable);
    // A trailing slash makes no difference to the result.
    EXPECT_EQ(CheckDataFolder(d + "/"), DataDirState::Usable);
    EXPECT_EQ(CheckDataFolder(""), DataDirState::Empty);
    EXPECT_EQ(CheckDataFolder(d + "/none"), DataDirState::Missing);
    EXPECT_EQ(CheckDataFolder(d + "/f"), DataDirState::NotFolder);
    // /proc exists and is a folder, so the state reported is NotWritable rather than Missing or
    // NotFolder.
    EXPECT_EQ(CheckDataFolder(kUnwritable), DataDirState::NotWritable);
    // The check leaves nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace z102::ui
