// The parameter file: its 512000 bytes, loading section by section, failures.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Encoding.h"
#include "core/SendRecords.h"
#include "log/ParamFile.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

namespace fs = std::filesystem;

// Offsets of the parameter file.
constexpr std::size_t kSeTe = 2000, kSeLi = 9876, kPft = 445336, kPfu = 445872, kWm = 446408, kNameLg = 446600, kName = 446604;
constexpr std::size_t kTel = 656, kList = 36288;
// Gives the file offset of byte off in telegram k. The telegram section starts with a 4-byte size
// field, so telegram 0 begins at kSeTe + 4. Example: Tel(3, 0x38) = 2000 + 4 + 3 × 656 + 56 =
// 4028. The section's size field, 7876 = 4 + 12 × 656, counts itself and twelve telegrams, and
// kSeTe + 7876 = kSeLi.
std::size_t Tel(std::size_t k, std::size_t off) { return kSeTe + 4 + k * kTel + off; }     // telegram k (0-based)
// Gives the file offset of byte off in list k, laid out the same way. Example: List(1, 0x120) =
// 9876 + 4 + 36288 + 288 = 46456. The list section's size, 435460 = 4 + 12 × 36288, ends exactly
// at kPft.
std::size_t List(std::size_t k, std::size_t off) { return kSeLi + 4 + k * kList + off; }  // list k (0-based)

// Each test gets its own temporary data folder and a freshly defaulted set of telegram and list
// tables. It also gets the message texts that the partial-load report is built from.
class ParamFileTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        // The process id and the test name are both in the folder name, so runs going on side by
        // side and tests run one after another never share files.
        dir_ = fs::temp_directory_path() / ("z102par-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        core::AllgVar.DataDir = dir_.string() + "/";
        name_ = (dir_ / "setup.pa1").string();
        core::TelListenDefault();
        SetText(1570, "The parameter file %s was taken only in part: the size field of %s is wrong. Taken: %s. Not taken: %s.");
        // The section names, in file order, that the partial-load message joins. The PartFile
        // cases below expect exactly these spellings.
        SetText(1571, "General,Channel1,Channel2,Telegrams,Lists,TypeColours,CauseColours,Modem,NameFile");
        SetText(1572, "nothing");
    }
    void TearDown() override {
        fs::remove_all(dir_);
        LogFixture::TearDown();
    }
    // Returns an empty vector when the file cannot be read, so a size check then fails instead of
    // the test crashing.
    std::vector<std::uint8_t> Read(const std::string& name) {
        const auto b = core::ReadFileBytes(name);
        return b ? std::vector<std::uint8_t>(b->begin(), b->end()) : std::vector<std::uint8_t>{};
    }
    // Overwrites the file with exactly these bytes; the damaged images below are written back
    // through it.
    void Write(const std::string& name, const std::vector<std::uint8_t>& b) {
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Saves the current state and hands back the file's bytes. A failed save is recorded as a test
    // failure and yields an empty vector.
    std::vector<std::uint8_t> Saved() {
        EXPECT_TRUE(log::ParSave(name_));
        return Read(name_);
    }

    fs::path dir_;
    std::string name_;
};

TEST_F(ParamFileTest, SavedFileHoldsItsSectionsAtTheirOffsets) {
    // A run-time slot: the loop below expects it written as 0 in every telegram, whatever it holds
    // in memory.
    core::SeTeTab.t[0].k.zeilenliste = 0x1234;  // a run-time slot
    core::SeTeTab.t[3].k.ca = 77;
    core::SeLiTab.l[1].el[0].oa = 99;
    core::AllgVar.pft->frb[5] = {3, 4};
    core::AllgVar.pfu->frb[6] = {7, 8};
    core::ComVar1.wm.dauer = 123;
    core::AllgVar.dtOaTxt = "/x/names.txt";
    core::ParAlg.fltAnz.ein = 1;
    core::ParAlg.fltLog.ein = 1;
    core::AllgVar.setelisav = true;

    const auto b = Saved();
    ASSERT_EQ(b.size(), 512000U);
    // A successful save clears the unsaved-changes flag.
    EXPECT_FALSE(core::AllgVar.setelisav);
    EXPECT_EQ(U32(b, 0), 0x5A000201U);
    EXPECT_EQ(I32(b, 4), 512000);
    // The expected header sizes chain up: 16 + 1000 = 1016, where Channel1's size 492 sits, and
    // 1016 + 492 = 1508, where Channel2's sits. Then 1508 + 492 = 2000, the start of the telegram
    // section.
    EXPECT_EQ(I32(b, 8), 2000);
    EXPECT_EQ(I32(b, 12), 0);
    EXPECT_EQ(I32(b, 16), 1000);
    EXPECT_EQ(b[492], 0);
    EXPECT_EQ(b[880], 0);
    EXPECT_EQ(I32(b, 1016), 492);
    EXPECT_EQ(I32(b, 1508), 492);
    EXPECT_EQ(I32(b, kSeTe), 7876);
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(U32(b, Tel(k, 0x34)), 0U) << "frame-list slot of telegram " << k + 1;
    EXPECT_EQ(I32(b, Tel(3, 0x38)), 77);
    EXPECT_EQ(I32(b, kSeLi), 435460);
    EXPECT_EQ(U32(b, List(1, 0x120)), 99U);
    EXPECT_EQ(I32(b, kPft + 520), 536);
    // frb[5] lands at kPft + 8 + 10, which suggests 2 bytes per entry after an 8-byte head. frb[6]
    // of the other table is checked at + 12 below.
    EXPECT_EQ(b[kPft + 8 + 10], 3);
    EXPECT_EQ(b[kPft + 8 + 11], 4);
    EXPECT_EQ(I32(b, kPfu + 520), 536);
    EXPECT_EQ(b[kPfu + 8 + 12], 7);
    EXPECT_EQ(I32(b, kWm), 192);
    EXPECT_EQ(I32(b, kWm + 16), 123);
    EXPECT_EQ(I32(b, kNameLg), 256);
    EXPECT_EQ(b[kName], 12);
    EXPECT_EQ(std::string(b.begin() + kName + 1, b.begin() + kName + 13), "/x/names.txt");
    // Everything after the 256-byte name field, from 446604 + 256 = 446860 to the end, must be
    // zero padding.
    for (std::size_t i = 446860; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

// One way of damaging a saved image, and the text the refusal message must show after the file
// name.
struct BadFile {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* reason;  // after the name in the message
};
// Makes gtest print only the case name, not the bytes of the std::function.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

constexpr const char* kWrongSize = ": it is not exactly 512000 bytes long";

class BadParamFileTest : public ParamFileTest, public ::testing::WithParamInterface<BadFile> {};

// The state saved has sign 0, and memory is then changed to sign 1 and ca 4242. Finding both
// unchanged after the load proves that a refused file takes nothing at all.
TEST_P(BadParamFileTest, IsRefusedWithAMessageAndNothingTaken) {
    core::ParAlg.sign = 0;
    auto b = Saved();
    GetParam().damage(b);
    Write(name_, b);
    core::ParAlg.sign = 1;
    core::SeTeTab.t[0].k.ca = 4242;

    EXPECT_EQ(log::ParLoad(name_), 0);
    EXPECT_EQ(+core::ParAlg.sign, 1);
    EXPECT_EQ(+core::SeTeTab.t[0].k.ca, 4242);
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    EXPECT_EQ(services.prompt.shown[0].message, "Cannot load the parameter file " + name_ + GetParam().reason);
}

// Sizes are checked before contents: one byte short, one long or empty all give the size reason.
// Setting byte 0 to 2 turns 0x5A000201 into 0x5A000202, so the identification is read
// little-endian from its low byte. The all-zero file reports offset 0, so offset 0 is checked
// before offset 8.
INSTANTIATE_TEST_SUITE_P(Files, BadParamFileTest,
                         ::testing::Values(BadFile{"oneByteShort", [](auto& b) { b.resize(511999); }, kWrongSize},
                                           BadFile{"oneByteLong", [](auto& b) { b.push_back(0); }, kWrongSize},
                                           BadFile{"empty", [](auto& b) { b.clear(); }, kWrongSize},
                                           BadFile{"wrongMagic", [](auto& b) { b[0] = 2; },
                                                   ": its identification at offset 0 is 0x5A000202 instead of 0x5A000201"},
                                           BadFile{"not2000AtOffset8", [](auto& b) { PutI32(b, 8, 2128); },
                                                   ": its identification at offset 8 is 2128 instead of 2000"},
                                           BadFile{"allZero", [](auto& b) { std::fill(b.begin(), b.end(), 0); },
                                                   ": its identification at offset 0 is 0x00000000 instead of 0x5A000201"},
                                           BadFile{"negativeAtOffset8", [](auto& b) { PutI32(b, 8, -1); },
                                                   ": its identification at offset 8 is -1 instead of 2000"}),
                         [](const ::testing::TestParamInfo<BadFile>& p) { return std::string(p.param.name); });

// A load takes the file's lists, modem lines and colours. It keeps the maximum log size already in
// memory (77, not the saved 55) and switches the log filter off even though the file held it on.
TEST_F(ParamFileTest, LoadKeepsTheMaximumLogSizeAndSwitchesFiltersOff) {
    core::ParAlg.sign = 0;
    core::ParAlg.maxlog = 55;
    core::SeLiTab.l[4].el[9].aktiv = 1;
    core::ComVar1.wm.at[0].set("ATDT123");
    core::AllgVar.pft->frb[1] = {9, 9};
    Saved();
    core::ParAlg = core::DefaultParAlg();
    core::ParAlg.maxlog = 77;
    core::ParAlg.fltLog.ein = 1;
    core::SeLiTab.l[4].el[9].aktiv = 0;
    core::ComVar1.wm.at[0].set("");
    core::AllgVar.pft->frb[1] = {0, 0};

    EXPECT_EQ(log::ParLoad(name_), 1);
    EXPECT_EQ(+core::ParAlg.sign, 0);
    EXPECT_EQ(+core::ParAlg.maxlog, 77);
    EXPECT_EQ(+core::ParAlg.fltLog.ein, 0);
    EXPECT_EQ(+core::SeLiTab.l[4].el[9].aktiv, 1);
    // aktanz is not just read from the file: the load counts the active entries again.
    EXPECT_EQ(+core::SeLiTab.l[4].aktanz, 1);  // counted again
    EXPECT_EQ(core::ComVar1.wm.at[0].str(), "ATDT123");
    EXPECT_EQ(+core::AllgVar.pft->frb[1].fg, 9);
    EXPECT_EQ(core::AllgVar.dtSeTeLi, name_);
    EXPECT_FALSE(core::AllgVar.setelisav);
    EXPECT_TRUE(services.prompt.shown.empty());
}

// Lowering the list section's size by one stops the load there. Telegrams before it are taken,
// while lists, modem and name file after it keep their in-memory values. The load still returns 1.
TEST_F(ParamFileTest, SectionWithAWrongSizeEndsTheSectionsAfterIt) {
    core::SeTeTab.t[2].k.ca = 33;
    core::SeLiTab.l[0].k.ca = 44;
    core::ComVar1.wm.dauer = 321;
    core::AllgVar.dtOaTxt = "/x/names.txt";
    core::ParAlg.sign = 0;
    auto b = Saved();
    PutI32(b, kSeLi, 435459);
    Write(name_, b);
    core::SeTeTab.t[2].k.ca = 0;
    core::SeLiTab.l[0].k.ca = 0;
    core::ComVar1.wm.dauer = 100;
    core::AllgVar.dtOaTxt.clear();
    core::ParAlg.sign = 1;

    EXPECT_EQ(log::ParLoad(name_), 1);
    EXPECT_EQ(+core::ParAlg.sign, 0);
    EXPECT_EQ(+core::SeTeTab.t[2].k.ca, 33);
    EXPECT_EQ(+core::SeLiTab.l[0].k.ca, 0);
    EXPECT_EQ(+core::ComVar1.wm.dauer, 100);
    EXPECT_TRUE(core::AllgVar.dtOaTxt.empty());
}

// A file taken in part: one section's size field is wrong; the sections before it are taken, those
// that depend on it are not, and the user is told once which.
struct PartFile {
    const char* name;
    std::size_t sizeField;  // offset of the damaged size field
    const char* damaged;
    const char* taken;
    const char* notTaken;
};
void PrintTo(const PartFile& c, std::ostream* os) { *os << c.name; }

class PartParamFileTest : public ParamFileTest, public ::testing::WithParamInterface<PartFile> {};

// Every section gets a marker value before saving and a different one after. Each check below then
// shows whether that section came from the file.
TEST_P(PartParamFileTest, IsReportedOnceWithTheSectionsTakenAndNot) {
    const PartFile& c = GetParam();
    core::ParAlg.sign = 0;
    core::ComVar1.bp.tv = 11;
    core::ComVar2.bp.tv = 22;
    core::SeTeTab.t[2].k.ca = 33;
    core::SeLiTab.l[0].k.ca = 44;
    core::AllgVar.pfu->frb[6] = {7, 8};
    core::ComVar1.wm.dauer = 321;
    core::AllgVar.dtOaTxt = "/x/names.txt";
    auto b = Saved();
    // Adds one to the size field, so the field no longer matches and the sections that depend on
    // it are refused.
    PutI32(b, c.sizeField, I32(b, c.sizeField) + 1);
    Write(name_, b);
    core::ParAlg.sign = 1;
    core::ComVar1.bp.tv = 0;
    core::ComVar2.bp.tv = 0;
    core::SeTeTab.t[2].k.ca = 0;
    core::SeLiTab.l[0].k.ca = 0;
    core::AllgVar.pfu->frb[6] = {0, 0};
    core::ComVar1.wm.dauer = 100;
    core::AllgVar.dtOaTxt.clear();

    EXPECT_EQ(log::ParLoad(name_), 1);
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    EXPECT_EQ(services.prompt.shown[0].message, "The parameter file " + name_ + " was taken only in part: the size field of " +
                                                     c.damaged + " is wrong. Taken: " + c.taken + ". Not taken: " + c.notTaken + ".");
    EXPECT_EQ(services.prompt.shown[0].type, platform::DialogType::Warning);
    // What is taken is what the size fields allow, as without the message.
    const std::string taken = std::string(", ") + c.taken + ", ";
    const auto has = [&taken](const std::string& s) { return taken.find(", " + s + ", ") != std::string::npos; };
    EXPECT_EQ(+core::ParAlg.sign, has("General") ? 0 : 1);
    EXPECT_EQ(+core::ComVar1.bp.tv, has("Channel1") ? 11 : 0);
    EXPECT_EQ(+core::ComVar2.bp.tv, has("Channel2") ? 22 : 0);
    EXPECT_EQ(+core::SeTeTab.t[2].k.ca, has("Telegrams") ? 33 : 0);
    EXPECT_EQ(+core::SeLiTab.l[0].k.ca, has("Lists") ? 44 : 0);
    EXPECT_EQ(+core::AllgVar.pfu->frb[6].fg, has("CauseColours") ? 7 : 0);
    EXPECT_EQ(+core::ComVar1.wm.dauer, has("Modem") ? 321 : 100);
    EXPECT_EQ(core::AllgVar.dtOaTxt, has("NameFile") ? "/x/names.txt" : "");
}

// The cases show the dependencies. A bad General loses only General, and a bad Channel1 loses both
// channels. A bad Telegrams, Lists, TypeColours or CauseColours loses itself and every later
// section. Modem and NameFile lose only themselves.
INSTANTIATE_TEST_SUITE_P(
    Sections, PartParamFileTest,
    ::testing::Values(
        PartFile{"general", 16, "General", "Channel1, Channel2, Telegrams, Lists, TypeColours, CauseColours, Modem, NameFile", "General"},
        PartFile{"channel1", 1016, "Channel1", "General, Telegrams, Lists, TypeColours, CauseColours, Modem, NameFile", "Channel1, Channel2"},
        PartFile{"channel2", 1508, "Channel2", "General, Channel1, Telegrams, Lists, TypeColours, CauseColours, Modem, NameFile", "Channel2"},
        PartFile{"telegrams", kSeTe, "Telegrams", "General, Channel1, Channel2",
                 "Telegrams, Lists, TypeColours, CauseColours, Modem, NameFile"},
        PartFile{"lists", kSeLi, "Lists", "General, Channel1, Channel2, Telegrams", "Lists, TypeColours, CauseColours, Modem, NameFile"},
        PartFile{"typeColours", kPft + 520, "TypeColours", "General, Channel1, Channel2, Telegrams, Lists",
                 "TypeColours, CauseColours, Modem, NameFile"},
        PartFile{"causeColours", kPfu + 520, "CauseColours", "General, Channel1, Channel2, Telegrams, Lists, TypeColours",
                 "CauseColours, Modem, NameFile"},
        PartFile{"modem", kWm, "Modem", "General, Channel1, Channel2, Telegrams, Lists, TypeColours, CauseColours, NameFile", "Modem"},
        PartFile{"nameFile", kNameLg, "NameFile", "General, Channel1, Channel2, Telegrams, Lists, TypeColours, CauseColours, Modem",
                 "NameFile"}),
    [](const ::testing::TestParamInfo<PartFile>& p) { return std::string(p.param.name); });

// The stored name-table file is used only when none is set in memory. A name already set wins over
// the file.
TEST_F(ParamFileTest, StoredNameTableFileIsTakenOnlyWhenNoneIsSet) {
    core::AllgVar.dtOaTxt = "/x/stored.txt";
    Saved();
    // Taken by value, so each loop pass has its own std::string built from the literal.
    for (const std::string before : {"", "/y/set.txt"}) {
        core::AllgVar.dtOaTxt = before;
        log::ParLoad(name_);
        EXPECT_EQ(core::AllgVar.dtOaTxt, before.empty() ? "/x/stored.txt" : before);
    }
}

// Each value written here is one the program cannot use, and the checks below show the
// replacement. For example, channel code 7 becomes 2, a send index of 0 becomes 1, a frame length
// of 1000 becomes 250, and a time-out of 0 becomes 10.
TEST_F(ParamFileTest, ValuesTheProgramCannotUseAreReplaced) {
    auto b = Saved();
    PutI32(b, Tel(0, 0x14), 7);     // channel code of a telegram
    PutI32(b, Tel(1, 0x80), 99);    // link-address index
    PutI32(b, Tel(2, 0x184), 999);  // raw byte count
    PutI32(b, List(0, 0x110), 0);   // send index
    PutI32(b, 16 + 0x08, 5);        // link address length
    PutI32(b, 1016 + 60, 1000);     // maximum frame length
    PutI32(b, kWm + 20, 0);         // modem link time-out
    // The first byte is a length: 5 covers "ATD\r1".
    b[kWm + 24] = 5;                // dial line "ATD\r1": a CR would end the command early
    b[kWm + 25] = 'A';
    b[kWm + 26] = 'T';
    b[kWm + 27] = 'D';
    b[kWm + 28] = '\r';
    b[kWm + 29] = '1';
    // The fourth modem line starts 3 × 28 bytes after the first, at kWm + 108. A length of 60
    // exceeds its 28-byte field, so the whole line falls back to the default.
    b[kWm + 24 + 28 * 3] = 60;      // hang-up line longer than its field
    PutI32(b, kPft + 4, 300);       // colour dialog's list entry
    Write(name_, b);

    EXPECT_EQ(log::ParLoad(name_), 1);
    EXPECT_EQ(+core::SeTeTab.t[0].k.kanal, 2);
    EXPECT_EQ(+core::SeTeTab.t[1].k.laidx, 0);
    EXPECT_EQ(+core::SeTeTab.t[2].rohanz, 0);
    EXPECT_EQ(+core::SeLiTab.l[0].sendidx, 1);
    EXPECT_EQ(+core::ParAlg.lalg, 1);
    EXPECT_EQ(+core::ComVar1.bp.tlg, 250);
    EXPECT_EQ(+core::ComVar1.wm.link, 10);
    EXPECT_EQ(core::ComVar1.wm.at[0].bytes(), core::DefaultModem().at[0].bytes());
    EXPECT_EQ(core::ComVar1.wm.at[3].bytes(), core::DefaultModem().at[3].bytes());
    EXPECT_EQ(+core::AllgVar.pft->itu, 0);
}

// Frame lines read from a frame file for a telegram are left in place when a later load fails. The
// failed load shows one message.
TEST_F(ParamFileTest, FailedLoadLeavesTheFrameListsOfFrameFileTelegramsLoaded) {
    std::ofstream(dir_ / "frames.txt") << "104;1;5;258\r\n9;1;3;7\r\n";
    auto& t = core::SeTeTab.t[0];
    t.k.el.typ = 133;
    t.datei.set("frames.txt");
    core::TelDateiLaden(1);
    ASSERT_EQ(core::SeTeFrameLines[0].size(), 2U);
    core::TelListenFrei();  // the caller frees them before loading another parameter file

    EXPECT_EQ(log::ParLoad((dir_ / "missing.pa1").string()), 0);
    EXPECT_EQ(core::SeTeFrameLines[0].size(), 2U);
    EXPECT_EQ(services.prompt.shown.size(), 1U);
}

// A missing default parameter file gives no message and returns 1, yet the lists are still set up.
// el[16] being active makes letzte 17. The missing file is not recorded as the current parameter
// file.
TEST_F(ParamFileTest, MissingDefaultFileIsNoErrorAndStillInitialises) {
    core::SeLiTab.l[2].el[16].aktiv = 1;
    const std::string def = core::AllgVar.DataDir + "Z102Par.pa1";
    EXPECT_EQ(log::ParLoad(def), 1);
    EXPECT_TRUE(services.prompt.shown.empty());
    EXPECT_EQ(+core::SeLiTab.l[2].letzte, 17);
    EXPECT_NE(core::AllgVar.dtSeTeLi, def);
}

// A save into a folder that does not exist returns false, reports the path, keeps the
// unsaved-changes flag set and leaves no file behind.
TEST_F(ParamFileTest, FailedSaveReportsAndKeepsTheChangeFlag) {
    core::AllgVar.setelisav = true;
    const std::string bad = (dir_ / "no-such-folder" / "setup.pa1").string();
    EXPECT_FALSE(log::ParSave(bad));
    EXPECT_TRUE(core::AllgVar.setelisav);
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    EXPECT_EQ(services.prompt.shown[0].message, "Cannot save the parameter file " + bad);
    EXPECT_FALSE(fs::exists(bad));
}

// The changed parameters a signal writes go beside the parameter file; where its folder cannot be
// written, into the data folder; where that cannot be written either, into the configuration's
// folder (made when missing); only when none can be written are they lost. The message names the
// file written and each place that failed with the reason. A place is made unwritable by a
// regular file where its folder should be, which stops every user, root too.
struct UnsavedPlaces {
    const char* name;
    bool paramFolder, dataFolder, configFolder;  // writable
    const char* written;  // "param", "data", "config" or "" (lost)
};
void PrintTo(const UnsavedPlaces& c, std::ostream* os) { *os << c.name; }

// XDG_CONFIG_HOME is changed by the test, so it is saved here and restored, or unset again, in
// TearDown.
class UnsavedParametersTest : public ParamFileTest, public ::testing::WithParamInterface<UnsavedPlaces> {
protected:
    void SetUp() override {
        ParamFileTest::SetUp();
        if (const char* c = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = c;
        SetText(2090, "beside %s|%s");
        SetText(1721, "elsewhere %s|%s|%s");
        SetText(2091, "lost %s");
    }
    void TearDown() override {
        if (oldConfig_) ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        ParamFileTest::TearDown();
    }
    // A folder, or a regular file in its place.
    static fs::path Place(const fs::path& p, bool writable) {
        if (writable) fs::create_directories(p);
        else std::ofstream(p) << "a file where the folder should be";
        return p;
    }
    std::optional<std::string> oldConfig_;
};

TEST_P(UnsavedParametersTest, GoToTheFirstPlaceThatCanBeWrittenAndTheMessageNamesIt) {
    const UnsavedPlaces& c = GetParam();
    const fs::path params = Place(dir_ / "params", c.paramFolder);
    const fs::path data = Place(dir_ / "data", c.dataFolder);
    // The configuration's own folder does not exist yet: it is made.
    const fs::path config = Place(dir_ / "config", c.configFolder);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    core::AllgVar.DataDir = data.string() + "/";
    const std::string par = (params / "plant.pa1").string();
    core::SeTeTab.t[0].k.ca = 0x4321;  // the change

    const std::string paramTry = (params / "plant.unsaved.pa1").string();
    const std::string dataTry = (data / "plant.unsaved.pa1").string();
    // The configuration place is a "Morvel" folder under XDG_CONFIG_HOME, and the code under test
    // must create it.
    const std::string configTry = (config / "Morvel" / "plant.unsaved.pa1").string();
    // Each failing place fails with ENOTDIR, because its folder is a regular file.
    const std::string why = std::strerror(ENOTDIR);
    const std::string w = c.written;
    const std::string expected = w == "param" ? paramTry : w == "data" ? dataTry : w == "config" ? configTry : "";

    // Returns the path written, or an empty string when nothing could be written. The path is also
    // printed so the runs can be compared.
    const std::string got = log::ParSaveUnsaved(par);
    std::cout << "[ figures  ] " << c.name << ": " << (got.empty() ? "nothing written" : got) << "\n";
    EXPECT_EQ(got, expected);
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    const std::string& m = services.prompt.shown[0].message;
    std::string failed;
    // The failed places are listed in the order tried: the parameter folder, the data folder, then
    // the configuration folder. Only places that failed before the one written, or all three when
    // the parameters are lost, are listed.
    if (!c.paramFolder) failed += paramTry + " (" + why + ")";
    if (!c.paramFolder && !c.dataFolder) failed += ", " + dataTry + " (" + why + ")";
    if (w.empty()) failed += ", " + configTry + " (" + why + ")";
    if (w == "param") EXPECT_EQ(m, "beside " + paramTry + "|" + par);
    else if (!w.empty()) EXPECT_EQ(m, "elsewhere " + expected + "|" + failed + "|" + par);
    else EXPECT_EQ(m, "lost " + failed);
    // Nothing further to check when the parameters were lost.
    if (expected.empty()) return;
    const std::vector<std::uint8_t> b = Read(expected);
    ASSERT_EQ(b.size(), 512000U);
    auto img = std::make_unique<log::T_ParDatei>();
    std::memcpy(static_cast<void*>(img.get()), b.data(), b.size());
    EXPECT_EQ(img->seTe.t[0].k.ca, 0x4321) << "the change";
    // Only the unsaved copy is written; the parameter file itself is never created.
    EXPECT_FALSE(fs::exists(par)) << "the parameter file is not written";
}

INSTANTIATE_TEST_SUITE_P(Places, UnsavedParametersTest,
                         ::testing::Values(UnsavedPlaces{"besideTheParameterFile", true, true, true, "param"},
                                           UnsavedPlaces{"parameterFolderUnwritable", false, true, true, "data"},
                                           UnsavedPlaces{"dataFolderUnwritableToo", false, false, true, "config"},
                                           UnsavedPlaces{"nothingWritable", false, false, false, ""}),
                         [](const ::testing::TestParamInfo<UnsavedPlaces>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace z102::testing
