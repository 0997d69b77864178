// Tests of the data folder: file names, the settings image and the search for the folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/DataDir.h"
#include "core/Encoding.h"
#include "core/ProgStart.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "tests/core/TempFilesLeft.h"
#include "tests/fakes/Fakes.h"
#include "tests/fakes/OddFiles.h"

namespace z102::core {
namespace {
namespace fs = std::filesystem;
using testing::TempFilesLeft;

// Reads the whole file as bytes. A missing or unreadable file gives an empty string, since the
// stream fails and the iterators meet at once.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes unchanged, replacing any file at p.
void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Reads a little-endian 32-bit value at off. The loop starts from the highest byte, so the bytes
// 10 00 00 00 give 16. off + 4 must not pass the end of b.
std::uint32_t Dword(const std::string& b, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[off + static_cast<std::size_t>(i)]);
    return v;
}

// Isolated home, config, data and program folders; the data file names come from a few texts.
class DataDirFixture : public ::testing::Test {
protected:
    // The root is named after the process and the test, so runs and tests never share folders.
    // HOME, the XDG folders and LC_ALL are pointed into it through Env, and the German locale
    // makes German the system language unless a test changes LC_ALL. Texts 1131 to 1371 give the
    // parts the data file names are built from.
    void SetUp() override {
        Z2DatInit();
        root_ = fs::temp_directory_path() / ("z102dd-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        for (const char* d : {"home", "config", "data", "prog", "run"}) fs::create_directories(root_ / d);
        Env("HOME", root_ / "home");
        Env("XDG_CONFIG_HOME", root_ / "config");
        Env("XDG_DATA_HOME", root_ / "data");
        Env("XDG_RUNTIME_DIR", root_ / "run");
        Env("LC_ALL", "de_DE.UTF-8");
        AllgVar.ProgDir = (root_ / "prog").string() + "/";
        AllgVar.TxtList.assign(2100, "");
        AllgVar.TxtList[1131] = "Z102Setup";
        AllgVar.TxtList[1132] = ".set";
        AllgVar.TxtList[1199] = "Z102Log";
        AllgVar.TxtList[1200] = ".z2l";
        AllgVar.TxtList[1222] = "Z102Par";
        AllgVar.TxtList[1223] = ".z2p";
        AllgVar.TxtList[1371] = "Names.txt";
        // The messages of the data folder and the settings file show their number and arguments.
        for (int n = 2040; n <= 2046; ++n) AllgVar.TxtList[static_cast<std::size_t>(n)] = std::to_string(n) + " %s|%s|%s";
    }
    // Restores each variable Env changed to its earlier value, or removes it when it was not set,
    // and then deletes the whole root.
    void TearDown() override {
        for (const auto& [name, old] : saved_) {
            if (old) {
                setenv(name.c_str(), old->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(root_);
    }
    // The old value is saved before setenv, so TearDown restores it even when a test later changes
    // the same variable with setenv directly.
    void Env(const std::string& name, const fs::path& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Builds a default image with displayFormat 6 instead of the default 3, so a test can tell
    // settings that were loaded from ones that were not. storedPath goes into oldDataPath. The
    // string holds the struct's raw bytes, which the size checks expect to be 4360.
    std::string ValidSettings(const std::string& storedPath = "") {
        T_Setup s = DefaultSetup();
        s.displayFormat = 6;
        s.oldDataPath.set(storedPath);
        return std::string(reinterpret_cast<const char*>(&s), sizeof s);
    }
    // The folder the search settles on under XDG_DATA_HOME, ending in a slash as DataDir does.
    std::string AppFolder() const { return (root_ / "data" / "Morvel" / "DemoZedra102").string() + "/"; }
    // This process stands for an instance that holds slot 1.
    void HoldSlot() {
        // Sets only first and pnr; no lock file is taken.
        AllgVar.first = true;
        AllgVar.pnr = 1;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> m;
        for (const auto& s : services_.prompt.shown) m.push_back(s.message);
        return m;
    }

    fakes::FakeServices services_;
    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Slot 1 adds nothing and slot 2 adds "2" before the extension. With the daily log option, the log
// name also gets the day in two digits: day 0 before the time is read gives "200", and day 7 gives
// "207". DatPfad leaves out the slot, the day and the extension.
TEST_F(DataDirFixture, FileNamesCarryTheSlotAndTheDay) {
    AllgVar.DataDir = "/d/";
    AllgVar.pnr = 1;
    EXPECT_EQ(DateiName(kTxtSetupFile), "/d/Z102Setup.set");
    AllgVar.pnr = 2;
    EXPECT_EQ(DateiName(kTxtSetupFile), "/d/Z102Setup2.set");
    EXPECT_EQ(DateiName(kTxtParamFile), "/d/Z102Par2.z2p");
    core::Setup.options[kOptDailyLog] = 1;
    EXPECT_EQ(DateiName(kTxtLogFile), "/d/Z102Log200.z2l");  // time not read yet
    AllgVar.syszt.day = 7;
    EXPECT_EQ(DateiName(kTxtLogFile), "/d/Z102Log207.z2l");
    EXPECT_EQ(DatPfad(kTxtLogFile), "/d/Z102Log");
}

// Each case writes one 32-bit value into a valid image and then sets its size. Writing 0 at 0x0C
// leaves the image valid, as the first case shows, so the size cases change only the length. A
// foreign value at offset 0, 4 or 8, or any size other than 4360, is refused.
TEST_F(DataDirFixture, OnlyAnExactSettingsImageIsAccepted) {
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t patchOffset;
        std::uint32_t patchValue;
        bool ok;
    };
    const Case cases[] = {
        {"valid", 4360, 0x0C, 0, true},
        {"one byte short", 4359, 0x0C, 0, false},
        {"one byte long", 4361, 0x0C, 0, false},
        {"version 15", 4360, 8, 15, false},
        {"foreign magic", 4360, 0, 0x5A000202, false},
        {"wrong size field", 4360, 4, 4361, false},
    };
    for (const auto& c : cases) {
        std::string img = ValidSettings();
        std::memcpy(img.data() + c.patchOffset, &c.patchValue, 4);
        img.resize(c.size, '\0');
        const fs::path f = root_ / "s.set";
        WriteAll(f, img);
        T_Setup buf = DefaultSetup();
        EXPECT_EQ(SetupLaden(f.string(), buf), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(buf.displayFormat, 6);
        }
    }
    // A missing file is refused too, and the buffer's magic stays as it was.
    T_Setup untouched = DefaultSetup();
    EXPECT_FALSE(SetupLaden((root_ / "missing").string(), untouched));
    EXPECT_EQ(untouched.magic, kSetupMagic);
}

// The log exists only in the program folder, so it is copied. The parameter file already in the
// user's folder is kept rather than overwritten with "old par". The names file is still read from
// the program folder.
TEST_F(DataDirFixture, FreshStartMovesIntoTheUsersFolderAndCopiesOnlyMissingFiles) {
    WriteAll(root_ / "prog" / "Z102Log.z2l", "old log");
    WriteAll(root_ / "prog" / "Z102Par.z2p", "old par");
    fs::create_directories(AppFolder());
    WriteAll(AppFolder() + "Z102Par.z2p", "kept");
    DatenVerzInit();
    EXPECT_EQ(AllgVar.DataDir, AppFolder());
    EXPECT_EQ(AllgVar.dtLog, AppFolder() + "Z102Log.z2l");
    EXPECT_EQ(ReadAll(AllgVar.dtLog), "old log");
    EXPECT_EQ(ReadAll(AllgVar.dtSeTeLi), "kept");
    EXPECT_EQ(AllgVar.dtOaTxt, AllgVar.ProgDir + "Names.txt");
    EXPECT_EQ(core::Setup.language, 0);  // German system
}

// An English locale gives language 1, where the fixture's German locale gives 0.
TEST_F(DataDirFixture, NonGermanSystemDefaultsToEnglish) {
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    DatenVerzInit();
    EXPECT_EQ(core::Setup.language, 1);
}

// RegDatenVerzSchreiben remembers the folder in the config file. DatenVerzInit takes that folder
// before any search and loads its settings, as displayFormat 6 shows.
TEST_F(DataDirFixture, RememberedFolderWinsAndLoadsItsSettings) {
    const fs::path chosen = root_ / "chosen";
    fs::create_directories(chosen);
    WriteAll(chosen / "Z102Setup.set", ValidSettings());
    ASSERT_TRUE(RegDatenVerzSchreiben(chosen.string() + "/"));
    DatenVerzInit();
    EXPECT_EQ(AllgVar.DataDir, chosen.string() + "/");
    EXPECT_EQ(core::Setup.displayFormat, 6);
}

TEST_F(DataDirFixture, VanishedRememberedFolderFallsBackToTheSearch) {
    ASSERT_TRUE(RegDatenVerzSchreiben((root_ / "gone").string() + "/"));
    DatenVerzInit();
    EXPECT_EQ(AllgVar.DataDir, AppFolder());
}

// With no folder remembered, settings in the program folder whose stored path names a file in an
// existing folder make that folder the data folder.
TEST_F(DataDirFixture, OldSettingsInTheProgramFolderPointToTheirFolder) {
    const fs::path old = root_ / "olddata";
    fs::create_directories(old);
    WriteAll(root_ / "prog" / "Z102Setup.set", ValidSettings((old / "Z102Setup.set").string()));
    DatenVerzInit();
    EXPECT_EQ(AllgVar.DataDir, old.string() + "/");
    EXPECT_EQ(core::Setup.displayFormat, 6);
}

// The stored folder is not taken, and the search's folder is used instead.
TEST_F(DataDirFixture, StoredFolderUnderTheSystemFoldersIsNotUsed) {
    WriteAll(root_ / "prog" / "Z102Setup.set", ValidSettings("/USR/share/x.set"));
    DatenVerzInit();
    EXPECT_EQ(AllgVar.DataDir, AppFolder());
    EXPECT_EQ(core::Setup.displayFormat, 6);  // the settings loaded there stay
}

// Setup.version and the old path are set beforehand to show that the save writes its own header:
// 4360 at offset 4, 16 at offset 8 (the field the version-15 case patches), and a zero byte at
// 0x0D0. At 0x1D0 the parameter file name follows its length, 0x0A for the 10 characters of
// /p/par.z2p. The save also remembers the folder and leaves no temporary file.
TEST_F(DataDirFixture, SavedSettingsAreAValidImageAndRememberTheFolder) {
    AllgVar.DataDir = (root_ / "home").string() + "/";
    AllgVar.dtSeTeLi = "/p/par.z2p";
    AllgVar.pnr = 1;
    core::Setup.version = 4360;
    core::Setup.telFarb.ilo = 5;
    core::Setup.oldDataPath.set("/somewhere/x.set");
    ASSERT_TRUE(SetupSpeichern());
    const std::string img = ReadAll(root_ / "home" / "Z102Setup.set");
    ASSERT_EQ(img.size(), 4360u);
    EXPECT_EQ(Dword(img, 0), 0x5A000201u);
    EXPECT_EQ(Dword(img, 4), 4360u);
    EXPECT_EQ(Dword(img, 8), 16u);
    EXPECT_EQ(img[0x0D0], '\0');
    EXPECT_EQ(Dword(img, 0x054), 1u);
    EXPECT_EQ(img.substr(0x1D0, 11), std::string("\x0A/p/par.z2p"));
    EXPECT_EQ(RegDatenVerzLesen(), AllgVar.DataDir);
    EXPECT_EQ(TempFilesLeft(root_ / "home" / "Z102Setup.set"), 0);
}

// A value with a line break is refused, so a second DataDirectory line cannot get into the file,
// and the value written before stays.
TEST_F(DataDirFixture, AFolderWithALineBreakIsNotWrittenIntoTheRegistryFile) {
    ASSERT_TRUE(RegDatenVerzSchreiben("/a/"));
    EXPECT_FALSE(RegDatenVerzSchreiben("/b/\nDataDirectory=/c/"));
    EXPECT_EQ(RegDatenVerzLesen(), "/a/");
}

// Only the DataDirectory line of [General] is rewritten; the other sections, keys and their order
// stay as they were.
TEST_F(DataDirFixture, RegistryFileKeepsItsOtherLines) {
    fs::create_directories(root_ / "config" / "Morvel");
    WriteAll(root_ / "config" / "Morvel" / "DemoZedra102.conf", "[Other]\nx=1\n[General]\nDataDirectory=/a/\ny=2\n");
    ASSERT_TRUE(RegDatenVerzSchreiben("/b/"));
    EXPECT_EQ(ReadAll(root_ / "config" / "Morvel" / "DemoZedra102.conf"), "[Other]\nx=1\n[General]\nDataDirectory=/b/\ny=2\n");
    EXPECT_EQ(RegDatenVerzLesen(), "/b/");
}

TEST_F(DataDirFixture, FileCopyComparesFilesNotNames) {
    const fs::path a = root_ / "a.bin";
    WriteAll(a, "A");
    // The same file under another spelling is not copied onto itself.
    EXPECT_TRUE(FileCopy(a.string(), (root_ / "." / "a.bin").string()));
    EXPECT_EQ(ReadAll(a), "A");
    // A missing source counts as success and creates nothing at the target.
    EXPECT_TRUE(FileCopy((root_ / "none").string(), (root_ / "b.bin").string()));
    EXPECT_FALSE(fs::exists(root_ / "b.bin"));
    EXPECT_TRUE(FileCopy(a.string(), (root_ / "b.bin").string()));
    EXPECT_EQ(ReadAll(root_ / "b.bin"), "A");
}

// Slots are taken lowest first. A third taker gets none and leaves pnr 0 and first false.
// ReleaseInstanceSlots frees both, so the next taker gets slot 1 again.
TEST_F(DataDirFixture, InstanceSlotsAreTakenInOrderAndFreedWithTheirHolder) {
    ASSERT_TRUE(GetInstanceSlot());
    EXPECT_EQ(AllgVar.pnr, 1);
    const int fd1pnr = AllgVar.pnr;
    AllgVar.pnr = 0;
    AllgVar.first = false;
    // A second taker in this process stands for a second instance: flock locks are per open file.
    ASSERT_TRUE(GetInstanceSlot());
    EXPECT_EQ(AllgVar.pnr, 2);
    AllgVar.pnr = 0;
    AllgVar.first = false;
    EXPECT_FALSE(GetInstanceSlot());
    EXPECT_EQ(AllgVar.pnr, 0);
    EXPECT_FALSE(AllgVar.first);
    EXPECT_EQ(fd1pnr, 1);
    ReleaseInstanceSlots();
    ASSERT_TRUE(GetInstanceSlot());
    EXPECT_EQ(AllgVar.pnr, 1);
    ReleaseInstanceSlots();
}

// A runtime folder that does not exist gives no lock file and no slot.
TEST_F(DataDirFixture, UnusableLockFolderTakesNoSlot) {
    setenv("XDG_RUNTIME_DIR", (root_ / "no" / "such").c_str(), 1);
    EXPECT_FALSE(GetInstanceSlot());
    EXPECT_EQ(AllgVar.pnr, 0);
}

// A lock file that cannot be opened is not held by anyone: the message names it and the system's
// reason; only slots held by other instances say nothing (two instances run).
TEST_F(DataDirFixture, LockFilesThatCannotBeUsedAreNamedWithTheReason) {
    // says builds one slot's line. The expected message is one line for each slot that could not
    // be used, followed by the closing sentence. A slot held by another instance adds no line, so
    // "both held" expects an empty message.
    const fs::path run = root_ / "run";
    const fs::path lock1 = run / "Z102Vand1.lock";
    const fs::path lock2 = run / "Z102Vand2.lock";
    const fs::path notAFolder = root_ / "run-file";
    WriteAll(notAFolder, "x");
    const auto says = [](int slot, const fs::path& file, int error) {
        return "Instance slot " + std::to_string(slot) + " cannot be taken: its lock file " + file.string() +
               " cannot be used: " + std::strerror(error) + ".\n";
    };
    const std::string ends = "This instance ends without a window.";
    int heldFd = -1;  // a lock file held as by another instance
    struct Case {
        const char* name;
        std::function<void()> make;  // what stands in the way
        bool holdFirst;              // this process holds slot 1 (another instance)
        std::string message;
    };
    const Case cases[] = {
        {"folders in their place", [&] {
             fs::create_directories(lock1);
             fs::create_directories(lock2);
         }, false,
         says(1, lock1, EISDIR) + says(2, lock2, EISDIR) + ends},
        {"links in a loop", [&] {
             fs::create_symlink(lock2, lock1);
             fs::create_symlink(lock1, lock2);
         }, false,
         says(1, lock1, ELOOP) + says(2, lock2, ELOOP) + ends},
        {"a dangling link into a missing folder", [&] {
             fs::create_symlink(run / "gone" / "x", lock1);
             fs::create_directories(lock2);
         },
         false, says(1, lock1, ENOENT) + says(2, lock2, EISDIR) + ends},
        {"the runtime folder a regular file", [&] { setenv("XDG_RUNTIME_DIR", notAFolder.c_str(), 1); }, false,
         says(1, notAFolder / "Z102Vand1.lock", ENOTDIR) + says(2, notAFolder / "Z102Vand2.lock", ENOTDIR) + ends},
        {"slot 1 held, slot 2 a folder", [&] { fs::create_directories(lock2); }, true, says(2, lock2, EISDIR) + ends},
        {"both held", [] {}, true, ""},
        // Whether slot 1 is free is not known: taking slot 2 would start as a second instance.
        {"only slot 1 a folder", [&] { fs::create_directories(lock1); }, false, says(1, lock1, EISDIR) + ends},
        {"slot 1 a folder, slot 2 held by another instance", [&] {
             fs::create_directories(lock1);
             heldFd = ::open(lock2.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             ASSERT_EQ(::flock(heldFd, LOCK_EX | LOCK_NB), 0);
         }, false, says(1, lock1, EISDIR) + ends},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        for (const fs::path& f : {lock1, lock2}) fs::remove_all(f);
        if (c.holdFirst) {
            ASSERT_TRUE(GetInstanceSlot());
            // Only "both held" has an empty message. In that case this process takes slot 2 as
            // well, acting as a second instance.
            if (c.message.empty()) {
                ASSERT_TRUE(GetInstanceSlot());
            }
        }
        c.make();
        // Resets this process as a fresh instance. Any slot taken above stays locked, so this
        // taker finds it held.
        AllgVar.first = false;
        AllgVar.pnr = 0;
        EXPECT_FALSE(GetInstanceSlot());
        EXPECT_EQ(AllgVar.pnr, 0);
        EXPECT_EQ(SlotUnusableMessage(), c.message);
        // Freeing the slots and closing the held descriptor before the next case keeps each case's
        // locks to itself.
        ReleaseInstanceSlots();
        if (heldFd >= 0) ::close(heldFd);
        heldFd = -1;
    }
}


// A German text file of 1300 (or count) numbered texts with the few texts the start reads.
std::string StartTexts(int count = 1300) {
    // Each line is the number right-aligned in four places, two spaces, the text and a semicolon;
    // the lines are joined with CR LF after a UTF-8 byte order mark. Text 665 (657 + 8) is the
    // default baud index's rate, 9600, and texts 1131 to 1223 give the file names.
    std::vector<std::string> lines;
    for (int n = 0; n < count; ++n) {
        std::string t = "T" + std::to_string(n);
        if (n == 665) t = "9600";
        if (n == 1131) t = "Z102Setup";
        if (n == 1132) t = ".set";
        if (n == 1199) t = "Z102Log";
        if (n == 1200) t = ".z2l";
        if (n == 1222) t = "Z102Par";
        if (n == 1223) t = ".z2p";
        char num[16];
        std::snprintf(num, sizeof num, "%4d", n);
        lines.push_back(std::string(num) + "  " + t + ";");
    }
    return "\xEF\xBB\xBF" + JoinLinesCrLf(lines);
}

// Without Z102Text.ger, the start ends with kExitTextsMissing before taking a slot, and
// ProgStartFinal then writes nothing into the data folder.
TEST_F(DataDirFixture, StartWithoutGermanTextsEndsWithCode99AndTakesNoSlot) {
    EXPECT_EQ(ProgStartInit(AllgVar.ProgDir), kExitTextsMissing);
    EXPECT_EQ(AllgVar.pnr, 0);
    ProgStartFinal();
    EXPECT_TRUE(fs::is_empty(root_ / "data"));
}

// The texts load, but the runtime folder is a regular file, so no lock file can be opened. The
// result is one centred message starting with slot 1's line, and no settings file is written at
// the end.
TEST_F(DataDirFixture, AStartWhoseLockFilesCannotBeUsedSaysWhyAndEndsWithoutWritingAnything) {
    WriteAll(root_ / "prog" / "Z102Text.ger", StartTexts());
    const fs::path notAFolder = root_ / "run-file";
    WriteAll(notAFolder, "x");
    setenv("XDG_RUNTIME_DIR", notAFolder.c_str(), 1);
    EXPECT_EQ(ProgStartInit(AllgVar.ProgDir), kExitSlotUnusable);
    EXPECT_EQ(AllgVar.pnr, 0);
    ASSERT_EQ(services_.prompt.shown.size(), 1u);
    EXPECT_TRUE(services_.prompt.shown[0].centred);
    EXPECT_EQ(services_.prompt.shown[0].message.rfind("Instance slot 1 cannot be taken: its lock file " +
                                                          (notAFolder / "Z102Vand1.lock").string() + " cannot be used: " +
                                                          std::strerror(ENOTDIR) + ".",
                                                      0),
              0u)
        << services_.prompt.shown[0].message;
    ProgStartFinal();
    EXPECT_FALSE(fs::exists(AppFolder() + "Z102Setup.set"));
}

// The locale asks for English, but only the German text file exists: language becomes 1 while the
// 1300 German texts stay. Channel two gets channel one's parameters with link address 2 and the
// same modem record, and enr and snr run from 1 to 4 over both channels. The final step saves a
// 4360-byte image with 1 at 0x018.
TEST_F(DataDirFixture, StartPreparesBothChannelsAndKeepsGermanWhenEnglishIsMissing) {
    WriteAll(root_ / "prog" / "Z102Text.ger", StartTexts());
    setenv("LC_ALL", "en_US.UTF-8", 1);
    ASSERT_EQ(ProgStartInit(AllgVar.ProgDir), 0);
    EXPECT_EQ(AllgVar.pnr, 1);
    EXPECT_EQ(AllgVar.msjetick, 60u);
    EXPECT_EQ(core::Setup.language, 1);
    EXPECT_EQ(AllgVar.TxtList.size(), 1300u);  // German texts still in use
    EXPECT_EQ(ComVar1.bp.baud, 9600);
    EXPECT_EQ(ComVar1.em.enr, 1);
    EXPECT_EQ(ComVar1.se.snr, 2);
    EXPECT_EQ(ComVar2.em.enr, 3);
    EXPECT_EQ(ComVar2.se.snr, 4);
    EXPECT_EQ(ComVar2.bp.la.a[0], 2);
    T_BetriebsPar expect = ComVar1.bp;
    expect.la.a[0] = 2;
    EXPECT_EQ(std::memcmp(&expect, &ComVar2.bp, sizeof expect), 0);
    EXPECT_EQ(std::memcmp(&ComVar1.wm, &ComVar2.wm, sizeof(T_Modem)), 0);
    ProgStartFinal();
    const std::string img = ReadAll(AppFolder() + "Z102Setup.set");
    ASSERT_EQ(img.size(), 4360u);
    EXPECT_EQ(Dword(img, 0x018), 1u);
    ReleaseInstanceSlots();
}

// A start removes what interrupted writes of its own slot's settings and parameter file left in
// the data folder, and nothing of the other slot's files, which an instance running beside it
// writes.
TEST_F(DataDirFixture, AStartRemovesTheTemporaryFilesItsOwnSlotLeft) {
    // Each slot's temporary names are the file's name followed by .tmp~ and six characters. The
    // second ProgStartInit gets slot 2 because this process still holds slot 1's lock.
    WriteAll(root_ / "prog" / "Z102Text.ger", StartTexts());
    fs::create_directories(AppFolder());
    ASSERT_TRUE(RegDatenVerzSchreiben(AppFolder()));
    const std::vector<std::string> slot1 = {"Z102Setup.set.tmp~AbC123", "Z102Par.z2p.tmp~xY7890"};
    const std::vector<std::string> slot2 = {"Z102Setup2.set.tmp~AbC123", "Z102Par2.z2p.tmp~xY7890"};
    const auto place = [&](const std::vector<std::string>& names) {
        for (const std::string& n : names) WriteAll(AppFolder() + n, "half");
    };
    const auto there = [&](const std::vector<std::string>& names) {
        std::string missing;
        for (const std::string& n : names) {
            if (!fs::exists(AppFolder() + n)) missing += n + " ";
        }
        return missing;
    };
    place(slot1);
    place(slot2);
    ASSERT_EQ(ProgStartInit(AllgVar.ProgDir), 0);
    ASSERT_EQ(AllgVar.pnr, 1);
    for (const std::string& n : slot1) EXPECT_FALSE(fs::exists(AppFolder() + n)) << n;
    EXPECT_EQ(there(slot2), "") << "slot 1 removed slot 2's files";
    // A second instance beside it (this process still holds slot 1).
    place(slot1);
    ASSERT_EQ(ProgStartInit(AllgVar.ProgDir), 0);
    ASSERT_EQ(AllgVar.pnr, 2);
    for (const std::string& n : slot2) EXPECT_FALSE(fs::exists(AppFolder() + n)) << n;
    EXPECT_EQ(there(slot1), "") << "slot 2 removed slot 1's files";
    ReleaseInstanceSlots();
}

// Language 7 is replaced by the system's language, German, 0, and option kOptClearedAtStart is set
// to 0 at the start.
TEST_F(DataDirFixture, StartRepairsAForeignLanguageAndClearsOptionTen) {
    WriteAll(root_ / "prog" / "Z102Text.ger", StartTexts());
    fs::create_directories(AppFolder());
    T_Setup s = DefaultSetup();
    s.language = 7;
    s.options[kOptClearedAtStart] = 1;
    WriteAll(AppFolder() + "Z102Setup.set", std::string(reinterpret_cast<const char*>(&s), sizeof s));
    ASSERT_TRUE(RegDatenVerzSchreiben(AppFolder()));
    ASSERT_EQ(ProgStartInit(AllgVar.ProgDir), 0);
    EXPECT_EQ(core::Setup.language, 0);  // German system
    EXPECT_EQ(core::Setup.options[kOptClearedAtStart], 0);
    ReleaseInstanceSlots();
}

// 2100 texts are written so that text 2041 exists; here its text is "T2041", and that is what is
// shown. The damaged file is moved to .damaged, and ProgStartFinal writes a fresh image beside it
// without touching the copy.
TEST_F(DataDirFixture, StartTellsOfADamagedSettingsFileOnceItsTextsAreLoaded) {
    WriteAll(root_ / "prog" / "Z102Text.ger", StartTexts(2100));
    fs::create_directories(AppFolder());
    WriteAll(AppFolder() + "Z102Setup.set", "not settings");
    ASSERT_TRUE(RegDatenVerzSchreiben(AppFolder()));
    ASSERT_EQ(ProgStartInit(AllgVar.ProgDir), 0);
    ASSERT_EQ(Messages(), std::vector<std::string>{"T2041"});
    EXPECT_EQ(ReadAll(AppFolder() + "Z102Setup.set.damaged"), "not settings");
    ProgStartFinal();
    EXPECT_EQ(fs::file_size(AppFolder() + "Z102Setup.set"), 4360u);
    EXPECT_EQ(ReadAll(AppFolder() + "Z102Setup.set.damaged"), "not settings");
    ReleaseInstanceSlots();
}

// ---------------------------------------------------------------- settings kept and reported

TEST_F(DataDirFixture, DamagedSettingsAreReportedOnceAndKeptAsideNotReplaced) {
    // Each damaged image is refused, so displayFormat keeps the default 3. Nothing is shown until
    // ShowDataDirReports, and its second call adds nothing. Message 2041 gets the file and its
    // kept copy, and the next save writes a full image while leaving the copy as it was. The empty
    // case patches the image and then cuts it to 0 bytes.
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t patchOffset;
        std::uint32_t patchValue;
    };
    const Case cases[] = {
        {"short", 4359, 0x0C, 0},         {"long", 4361, 0x0C, 0},
        {"foreign magic", 4360, 0, 0x5A000202}, {"wrong size field", 4360, 4, 4361},
        {"version 15", 4360, 8, 15},      {"empty", 0, 0x0C, 0},
    };
    // A folder name with a control character: the message shows it by its code.
    const fs::path folder = root_ / "my\x01" "data";
    const std::string shown = EscapeControls(folder.string());
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_TRUE(RegDatenVerzSchreiben(folder.string() + "/"));
        std::string img = ValidSettings();
        std::memcpy(img.data() + c.patchOffset, &c.patchValue, 4);
        img.resize(c.size, '\0');
        WriteAll(folder / "Z102Setup.set", img);
        services_.prompt.shown.clear();
        core::Setup = DefaultSetup();
        HoldSlot();
        DatenVerzInit();
        EXPECT_EQ(core::Setup.displayFormat, 3) << c.what << ": the damaged settings were used";
        EXPECT_TRUE(services_.prompt.shown.empty()) << c.what << ": shown before the texts of the language";
        ShowDataDirReports();
        ShowDataDirReports();
        ASSERT_EQ(Messages().size(), 1u) << c.what;
        EXPECT_EQ(Messages()[0], "2041 " + shown + "/Z102Setup.set|" + shown + "/Z102Setup.set.damaged|") << c.what;
        EXPECT_TRUE(ReadAll(folder / "Z102Setup.set.damaged") == img) << c.what;
        ASSERT_TRUE(SetupSpeichern()) << c.what;
        EXPECT_EQ(fs::file_size(folder / "Z102Setup.set"), 4360u) << c.what;
        EXPECT_TRUE(ReadAll(folder / "Z102Setup.set.damaged") == img) << c.what << ": the kept copy was touched";
    }
}

// The .damaged name is taken, so the next name is .damaged2. A folder in the settings file's place
// is moved there whole, with its contents.
TEST_F(DataDirFixture, ASecondDamagedFileTakesTheNextFreeNameAndAFolderInItsPlaceCountsAsDamaged) {
    fs::create_directories(AppFolder());
    ASSERT_TRUE(RegDatenVerzSchreiben(AppFolder()));
    WriteAll(AppFolder() + "Z102Setup.set.damaged", "first");
    fs::create_directories(AppFolder() + "Z102Setup.set/inside");
    HoldSlot();
    DatenVerzInit();
    ShowDataDirReports();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("Z102Setup.set.damaged2|"), std::string::npos) << Messages()[0];
    EXPECT_TRUE(fs::is_directory(AppFolder() + "Z102Setup.set.damaged2/inside"));
    EXPECT_EQ(ReadAll(AppFolder() + "Z102Setup.set.damaged"), "first");
}

// A FIFO or a link to a device in the settings file's place is none of the program's files: the
// start says that it is not a regular file, naming it, and leaves it where it is; no save replaces
// it or tells the same again. Once it is gone, the settings are saved there.
TEST_F(DataDirFixture, ASettingsFileThatIsNoRegularFileIsNamedAndLeftWhereItIs) {
    // Text 1722 gets one argument, the file. While the odd file is there, SetupSpeichern fails,
    // and SettingsChanged neither replaces the file nor shows the message again. Once it is
    // removed, the pending displayFormat 5 is written at 0x10 of the image.
    AllgVar.TxtList[1722] = "1722 %s|";
    for (const fakes::OddFile kind : {fakes::OddFile::Fifo, fakes::OddFile::DevZero}) {
        SCOPED_TRACE(fakes::OddFileName(kind));
        fs::remove_all(AppFolder());
        fs::create_directories(AppFolder());
        ASSERT_TRUE(RegDatenVerzSchreiben(AppFolder()));
        const std::string file = AppFolder() + "Z102Setup.set";
        ASSERT_EQ(fakes::MakeOddFile(kind, file), "");
        // True while the FIFO, or the link to /dev/zero, is still at the settings file's name.
        // symlink_status looks at the link itself, not at the device.
        const auto inPlace = [&] {
            const fs::file_status st = fs::symlink_status(file);
            return kind == fakes::OddFile::Fifo ? fs::is_fifo(st) : fs::is_symlink(st) && fs::read_symlink(file) == "/dev/zero";
        };
        services_.prompt.shown.clear();
        core::Setup = DefaultSetup();
        HoldSlot();
        DatenVerzInit();
        ShowDataDirReports();
        EXPECT_EQ(Messages(), std::vector<std::string>{"1722 " + file + "|"});
        EXPECT_TRUE(inPlace());
        EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".damaged")));
        EXPECT_EQ(core::Setup.displayFormat, 3);
        EXPECT_FALSE(SetupSpeichern());
        core::Setup.displayFormat = 5;
        SettingsChanged();
        EXPECT_TRUE(inPlace()) << "a save replaced it";
        EXPECT_EQ(Messages().size(), 1u) << "the same said again";
        EXPECT_EQ(TempFilesLeft(file), 0);
        fs::remove(file);
        SettingsChanged();
        EXPECT_EQ(Dword(ReadAll(file), 0x10), 5u);
        EXPECT_EQ(Messages().size(), 1u);
    }
}

// Message 2042 gets the file, the system's reason ELOOP and the kept copy's name. The link itself
// is moved to .damaged, so nothing is left at the settings name.
TEST_F(DataDirFixture, AnUnreadableSettingsFileIsReportedWithTheReasonAndKeptAside) {
    fs::create_directories(AppFolder());
    ASSERT_TRUE(RegDatenVerzSchreiben(AppFolder()));
    // A link to itself: every attempt to open it fails.
    fs::create_symlink("Z102Setup.set", AppFolder() + "Z102Setup.set");
    HoldSlot();
    DatenVerzInit();
    ShowDataDirReports();
    const std::string file = AppFolder() + "Z102Setup.set";
    EXPECT_EQ(Messages(), std::vector<std::string>{"2042 " + file + "|" + std::strerror(ELOOP) + "|" + file + ".damaged"});
    EXPECT_TRUE(fs::is_symlink(file + ".damaged"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
}

// With no settings file, nothing is said. An instance without a slot (first false, pnr 0) finds a
// bad file but neither renames it nor reports it.
TEST_F(DataDirFixture, MissingSettingsAndAnInstanceWithoutSlotStaySilent) {
    fs::create_directories(AppFolder());
    ASSERT_TRUE(RegDatenVerzSchreiben(AppFolder()));
    HoldSlot();
    DatenVerzInit();  // no settings file
    ShowDataDirReports();
    EXPECT_TRUE(Messages().empty());
    // A third instance reads slot 1's names but must neither rename nor report anything.
    WriteAll(AppFolder() + "Z102Setup.set", "bad");
    AllgVar.first = false;
    AllgVar.pnr = 0;
    DatenVerzInit();
    ShowDataDirReports();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ReadAll(AppFolder() + "Z102Setup.set"), "bad");
}

// No folder is remembered, yet the search finds settings in the own folder and loads them.
TEST_F(DataDirFixture, SettingsLeftInTheOwnFolderAreTakenWhenTheRememberedFolderIsLost) {
    fs::create_directories(AppFolder());
    WriteAll(AppFolder() + "Z102Setup.set", ValidSettings());
    HoldSlot();
    DatenVerzInit();  // no remembered folder
    EXPECT_EQ(AllgVar.DataDir, AppFolder());
    EXPECT_EQ(core::Setup.displayFormat, 6);
}

// A folder that exists and that even this test's user cannot write into.
std::string UnwritableFolder() {
    // /sys is returned only when FolderWritable says it cannot be written. Otherwise the empty
    // result makes the tests below skip.
    int error = 0;
    if (fs::is_directory("/sys") && !FolderWritable("/sys", error)) return "/sys/";
    return {};
}

// The remembered folder cannot be written, so the own folder is used. Message 2044 gets the
// remembered folder, the reason FolderWritable gave and the folder used.
TEST_F(DataDirFixture, AnUnwritableRememberedFolderIsReportedOnceWithTheFolderUsedInstead) {
    const std::string bad = UnwritableFolder();
    if (bad.empty()) GTEST_SKIP() << "no unwritable folder here";
    int error = 0;
    ASSERT_FALSE(FolderWritable(bad, error));
    ASSERT_TRUE(RegDatenVerzSchreiben(bad));
    HoldSlot();
    DatenVerzInit();
    EXPECT_EQ(AllgVar.DataDir, AppFolder());
    EXPECT_EQ(AllgVar.dtLog, AppFolder() + "Z102Log.z2l");
    ShowDataDirReports();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "2044 " + bad + "|" + std::strerror(error) + "|" + AppFolder());
    // The folder used in its place is not remembered: the user's choice is tried again next time.
    ASSERT_TRUE(SetupSpeichern());
    EXPECT_EQ(RegDatenVerzLesen(), bad);
    EXPECT_EQ(fs::file_size(AppFolder() + "Z102Setup.set"), 4360u);
}

// A file named Morvel where the own folder's parent should be, together with the unwritable
// program folder, leaves no writable choice. The remembered folder stays the data folder, and
// message 2045 names it.
TEST_F(DataDirFixture, WithNoWritableFolderAtAllTheFirstOneStaysAndIsReported) {
    const std::string bad = UnwritableFolder();
    if (bad.empty()) GTEST_SKIP() << "no unwritable folder here";
    ASSERT_TRUE(RegDatenVerzSchreiben(bad));
    // The own folder cannot be made (a file stands in its way) and the program folder is unusable.
    WriteAll(root_ / "data" / "Morvel", "a file");
    AllgVar.ProgDir = bad;
    HoldSlot();
    DatenVerzInit();
    EXPECT_EQ(AllgVar.DataDir, bad);
    ShowDataDirReports();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("2045 " + bad + "|", 0), 0u) << Messages()[0];
    // Saving the settings there fails without telling the same again.
    EXPECT_FALSE(SetupSpeichern());
    EXPECT_EQ(Messages().size(), 1u);
}

// DatenVerzInit first puts the reports into a start's state. A folder at the settings name makes
// the rename fail with EISDIR. Two failed saves and a change show message 2040 only once and leave
// no temporary file.
TEST_F(DataDirFixture, AFailedSettingsWriteIsShownOnceWithTheReasonUntilAWriteSucceeds) {
    DatenVerzInit();  // a start: nothing written or shown yet
    AllgVar.DataDir = (root_ / "home").string() + "/";
    HoldSlot();
    ASSERT_TRUE(RegDatenVerzSchreiben(AllgVar.DataDir));
    const fs::path file = root_ / "home" / "Z102Setup.set";
    // A folder in the file's place: the rename over it fails.
    fs::create_directories(file / "x");
    const std::string expected = "2040 " + file.string() + "|" + std::strerror(EISDIR) + "|";
    EXPECT_FALSE(SetupSpeichern());
    EXPECT_FALSE(SetupSpeichern());
    core::Setup.displayFormat = 5;
    SettingsChanged();
    ASSERT_EQ(Messages(), std::vector<std::string>{expected});
    EXPECT_EQ(TempFilesLeft(file), 0);
    fs::remove_all(file);
    SettingsChanged();  // the change not yet written goes out now
    EXPECT_EQ(Dword(ReadAll(file), 0x10), 5u);
    EXPECT_EQ(Messages().size(), 1u);
    // After a write that succeeded, the next failure is shown again.
    fs::remove(file);
    fs::create_directories(file / "x");
    EXPECT_FALSE(SetupSpeichern());
    EXPECT_EQ(Messages(), (std::vector<std::string>{expected, expected}));
}

// SettingsChanged writes only for an instance that holds a slot and has its texts loaded.
// displayFormat 4 lands at 0x10, and the recent file lands at 0x2D0 after its length 8.
TEST_F(DataDirFixture, AChangeIsWrittenAtOnceOnlyByAnInstanceThatWritesSettings) {
    DatenVerzInit();  // a start: nothing written or shown yet
    AllgVar.DataDir = (root_ / "home").string() + "/";
    const fs::path file = root_ / "home" / "Z102Setup.set";
    core::Setup.displayFormat = 4;
    SettingsChanged();  // no slot
    EXPECT_FALSE(fs::exists(file));
    HoldSlot();
    const std::vector<std::string> texts = AllgVar.TxtList;
    AllgVar.TxtList.resize(100);  // texts not loaded
    SettingsChanged();
    EXPECT_FALSE(fs::exists(file));
    AllgVar.TxtList = texts;
    SettingsChanged();
    ASSERT_EQ(fs::file_size(file), 4360u);
    EXPECT_EQ(Dword(ReadAll(file), 0x10), 4u);
    // Nothing changed: nothing is written (the file removed behind its back stays away).
    fs::remove(file);
    SettingsChanged();
    EXPECT_FALSE(fs::exists(file));
    core::Setup.recent[0].set("/x/a.z2l");
    core::Setup.recentCount = 1;
    SettingsChanged();
    const std::string img = ReadAll(file);
    EXPECT_EQ(img.substr(0x2D0, 9), std::string("\x08/x/a.z2l"));
    EXPECT_TRUE(services_.prompt.shown.empty());
}

}  // namespace
}  // namespace z102::core
