// Files read only as regular files of bounded size: the reader itself, and every file the program
// reads at its start or on the user's request through the core, given a FIFO, a link to a device
// that never ends, a folder and a file over its format's size.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ConfigFile.h"
#include "core/DataDir.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/FilterFile.h"
#include "core/ModemFile.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/TypeNameFile.h"
#include "core/Records.h"
#include "tests/fakes/Fakes.h"
#include "tests/fakes/OddFiles.h"

namespace z102::core {
namespace {
namespace fs = std::filesystem;

using fakes::OddFile;

class BoundedRead : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        // The English texts of the source tree: the messages are the program's own.
        AllgVar.ProgDir = std::string(Z102_TEXTS_DIR) + "/";
        TextLoadResult texts = ReadProgramTexts(1);
        ASSERT_EQ(texts.error, 0);
        AllgVar.TxtList = std::move(texts.texts);
        TxtNachLaden();
        dir_ = fs::temp_directory_path() / ("z102-bounded-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        Z2DatInit();
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static void Write(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    // Puts the odd kind of file at file, its folder made first; limit: the size the reader allows.
    static void Make(OddFile kind, const std::string& file, std::uint64_t limit) {
        fs::create_directories(fs::path(file).parent_path());
        ASSERT_EQ(fakes::MakeOddFile(kind, file, limit + 1), "");
    }
    // The message and reason the program gives for the odd kind.
    static std::string Reason(OddFile kind, std::uint64_t limit, bool exact) {
        if (kind != OddFile::TooLarge) return "it is not a regular file";
        return exact ? "it is not exactly " + std::to_string(limit) + " bytes long" : "it is larger than " + std::to_string(limit) + " bytes";
    }
    static std::string Message(const std::string& file, const std::string& reason) {
        return "Cannot read " + EscapeControls(file) + ": " + reason + ".";
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> v;
        for (const auto& s : services_.prompt.shown) v.push_back(s.message);
        return v;
    }

    fakes::FakeServices services_;
    fs::path dir_;
};

TEST_F(BoundedRead, ReadsRegularFilesUpToTheLimitAndTellsWhyItReadsNoOther) {
    Write(Path("ok"), "12345");
    Make(OddFile::Fifo, Path("fifo"), 0);
    Make(OddFile::DevZero, Path("zero"), 0);
    Make(OddFile::Folder, Path("folder"), 0);
    fs::create_symlink("ok", Path("link-to-ok"));
    struct Case {
        const char* what;
        std::string file;
        std::uint64_t limit;
        bool exact;
        ReadRefusal refusal;
        int error;
        std::string bytes;
    };
    const Case cases[] = {
        {"a file within the limit", Path("ok"), 5, false, ReadRefusal::None, 0, "12345"},
        {"a link to a regular file", Path("link-to-ok"), 16, false, ReadRefusal::None, 0, "12345"},
        {"of exactly the size", Path("ok"), 5, true, ReadRefusal::None, 0, "12345"},
        {"one byte over the limit", Path("ok"), 4, false, ReadRefusal::TooLarge, 0, ""},
        {"one byte short of the size", Path("ok"), 6, true, ReadRefusal::WrongSize, 0, ""},
        {"one byte over the size", Path("ok"), 4, true, ReadRefusal::WrongSize, 0, ""},
        {"missing", Path("none"), 16, false, ReadRefusal::Missing, ENOENT, ""},
        {"below a file", Path("ok") + "/x", 16, false, ReadRefusal::Missing, ENOTDIR, ""},
        {"a FIFO without a writer", Path("fifo"), 16, false, ReadRefusal::NotRegular, 0, ""},
        {"a link to a device that never ends", Path("zero"), 16, false, ReadRefusal::NotRegular, 0, ""},
        {"a folder", Path("folder"), 16, false, ReadRefusal::NotRegular, 0, ""},
        // Its size says 0; what it gives when read is more than the limit.
        {"a file that gives more than its size", "/proc/self/maps", 16, false, ReadRefusal::TooLarge, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileBytes r = ReadFileBounded(c.file, c.limit, c.exact);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.Ok(), c.refusal == ReadRefusal::None);
    }
}

TEST_F(BoundedRead, MessagesNameTheFileWithItsControlCharactersShownAndTheReason) {
    FileBytes r;
    r.refusal = ReadRefusal::NotRegular;
    EXPECT_EQ(FileNotReadMessage("/tmp/a\nb", r), "Cannot read /tmp/a\\x0Ab: it is not a regular file.");
    r.refusal = ReadRefusal::TooLarge;
    r.limit = 65536;
    EXPECT_EQ(ReadRefusalReason(r), "it is larger than 65536 bytes");
    r.refusal = ReadRefusal::WrongSize;
    r.limit = 388;
    EXPECT_EQ(ReadRefusalReason(r), "it is not exactly 388 bytes long");
    r.refusal = ReadRefusal::Failed;
    r.error = EACCES;
    EXPECT_EQ(ReadRefusalReason(r), std::strerror(EACCES));
    // Before any program text is loaded, the program's own reasons are still given.
    AllgVar.TxtList.clear();
    r.refusal = ReadRefusal::NotRegular;
    EXPECT_EQ(FileNotReadMessage("/p/Z102Text.ger", r), "Cannot read /p/Z102Text.ger: it is not a regular file.");
}

// Each reader of the core with a bad file where it reads: nothing is taken, and the file is
// named with the reason (in the message, or in the program text loader's offending line).
TEST_F(BoundedRead, EveryReaderRefusesABadFileAndSaysWhy) {
    struct Reader {
        const char* what;
        std::string file;
        std::uint64_t limit;
        bool exact;
        // Runs the reader; returns what it said about the file (empty when it said nothing).
        std::function<std::string()> run;
    };
    const std::string texts = Path("prog/Z102Text.usa");
    const std::string types = Path("prog/Z102Typ.txt");
    const std::string frames = Path("data/frames.txt");
    const std::string filter = Path("data/f.flt");
    const std::string modem = Path("data/m.mdm");
    const std::vector<Reader> readers = {
        {"program texts", texts, kProgramTextFileMax, false,
         [&] {
             AllgVar.ProgDir = Path("prog") + "/";
             const TextLoadResult r = ReadProgramTexts(1);
             EXPECT_EQ(r.error, 1);
             EXPECT_TRUE(r.texts.empty());
             return r.offending;
         }},
        {"type names", types, kTypeNameFileMax, false,
         [&] {
             NameTab[5] = "old";
             LoadTypeNames(types);
             for (const auto& n : NameTab) EXPECT_EQ(n, "");
             return Shown().empty() ? std::string() : Shown().back();
         }},
        {"frame file", frames, kFrameFileMax, false,
         [&] {
             AllgVar.DataDir = Path("data") + "/";
             TelListenDefault();
             SeTeTab.t[2].k.el.typ = 133;
             SeTeTab.t[2].datei.set("frames.txt");
             TelDateiLaden(3);
             EXPECT_TRUE(SeTeFrameLines[2].empty());
             EXPECT_EQ(SeTeTab.t[2].datei.size(), 0U);
             EXPECT_EQ(SeTeTab.t[2].k.anzahl, 1);
             return Shown().empty() ? std::string() : Shown().back();
         }},
        {"filter file", filter, static_cast<std::uint64_t>(kFltFileSize), true,
         [&] {
             T_FltDef out{};
             FileBytes read;
             EXPECT_EQ(FltFileRead(filter, out, &read), FltFileStatus::Damaged);
             return FileNotReadMessage(filter, read);
         }},
        {"modem file", modem, sizeof(T_Modem), true,
         [&] {
             T_Modem m = DefaultModem();
             FileBytes read;
             EXPECT_FALSE(ReadModemFile(modem, m, &read));
             EXPECT_EQ(ModemFileImage(m), ModemFileImage(DefaultModem()));
             return FileNotReadMessage(modem, read);
         }},
    };
    for (const Reader& reader : readers) {
        for (const OddFile kind : fakes::kOddFiles) {
            SCOPED_TRACE(std::string(reader.what) + ", " + fakes::OddFileName(kind));
            fs::remove_all(dir_);
            Make(kind, reader.file, reader.limit);
            services_.prompt.shown.clear();
            const std::string said = reader.run();
            const std::string reason = Reason(kind, reader.limit, reader.exact);
            if (std::string(reader.what) == "program texts") {
                EXPECT_EQ(said, EscapeControls(reader.file) + ": " + reason);
            } else {
                EXPECT_EQ(said, Message(reader.file, reason));
            }
        }
    }
}

TEST_F(BoundedRead, AMissingFileIsNoMessageWhereTheProgramMayGoWithoutIt) {
    LoadTypeNames(Path("none.txt"));
    AllgVar.DataDir = dir_.string() + "/";
    TelListenDefault();
    SeTeTab.t[0].k.el.typ = 133;
    SeTeTab.t[0].datei.set("none.txt");
    TelDateiLaden(1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(SeTeTab.t[0].datei.size(), 0U);
}

// The config file that remembers the data folder: a bad one is not read, the start goes on with
// the search, and the file is named with the reason among the start's messages.
class BoundedConfigRead : public BoundedRead {
protected:
    void SetUp() override {
        BoundedRead::SetUp();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        oldConfig_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        AllgVar.first = true;
    }
    void TearDown() override {
        if (oldConfig_) {
            ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        ShowDataDirReports();  // nothing left for the next test
        BoundedRead::TearDown();
    }
    std::optional<std::string> oldConfig_;
};

TEST_F(BoundedConfigRead, ABadConfigFileIsNotReadAndIsReportedOnce) {
    const std::string file = RegFile();
    ASSERT_EQ(file, Path("config/Morvel/DemoZedra102.conf"));
    for (const OddFile kind : fakes::kOddFiles) {
        SCOPED_TRACE(fakes::OddFileName(kind));
        fs::remove_all(Path("config"));
        EXPECT_EQ(RegDatenVerzLesen(), "");  // missing: nothing to say
        Make(kind, file, kConfigFileMax);
        services_.prompt.shown.clear();
        EXPECT_EQ(RegDatenVerzLesen(), "");
        EXPECT_EQ(RegDatenVerzLesen(), "");  // read again (as at every save): not reported again
        ShowDataDirReports();
        EXPECT_EQ(Shown(), std::vector<std::string>{Message(file, Reason(kind, kConfigFileMax, false))});
    }
    fs::remove_all(Path("config"));
    fs::create_directories(Path("config/Morvel"));
    Write(file, "[General]\nDataDirectory=/some/folder/\n");
    EXPECT_EQ(RegDatenVerzLesen(), "/some/folder/");
}

}  // namespace
}  // namespace z102::core
