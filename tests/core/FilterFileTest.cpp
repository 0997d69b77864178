// The filter file: the checks an image must pass, the list positions and time-window edges a filter
// stores, the saved filters of the data folder (list, names, load, write, delete) and the messages
// that name a filter file and the reason it failed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Encoding.h"
#include "core/FilterDef.h"
#include "core/FilterFile.h"
#include "core/Records.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "tests/core/RecordImage.h"
#include "tests/core/TempFilesLeft.h"

namespace z102::core {
namespace {

namespace fs = std::filesystem;
using testing::ByteImage;
using testing::HexDiff;
using testing::TempFilesLeft;

// The octets of a 64-bit float, little endian as the file holds it.
std::vector<std::uint8_t> Float64(double v) {
    // The bytes are copied in the host's own order; on a little-endian host that is the order the
    // file holds.
    std::vector<std::uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// Turns an image into a string octet for octet, the form FltFromImage takes and FltFileImage
// returns, so both can be compared with ==.
std::string Str(const ByteImage& img) { return {img.bytes().begin(), img.bytes().end()}; }

// A filter file as its layout defines it: size word 388, ten rows with their field codes, row 2 an
// include condition on the frame length, a time window from 1 to 2 January 2026, both pass switches.
ByteImage GoodImage() {
    // Starts from 388 zero bytes, so every field not set below stays zero.
    ByteImage e(388);
    // The size word at offset 2 equals the image length; the cases that set it to 387 or 0 are
    // refused.
    e.U16(0x002, 388);
    e.I32(0x008, 15);
    // The window start is the 8-byte float at 0x00C and its end is the float at 0x014, each
    // written as EncodeDateTime returns it.
    e.Bytes(0x00C, Float64(EncodeDateTime(2026, 1, 1, 0, 0, 0, 0)));
    e.Bytes(0x014, Float64(EncodeDateTime(2026, 1, 2, 0, 0, 0, 0)));
    // The row count at 0x020; rows are 20-byte slots from 0x024, and 17 slots fill 0x024 to 0x177.
    e.I32(0x020, 10);
    const int codes[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 17};
    // The field code sits at the start of each row: row 1 gets code 5 at 0x010 + 20 = 0x024, and
    // row 10 gets code 17 at 0x010 + 200 = 0x0D8.
    for (int i = 1; i <= 10; ++i) e.I32(0x010 + 20 * static_cast<std::size_t>(i), codes[i - 1]);
    // Row 2 starts at 0x038: mode 1 at +4, value 24 at +8, kind 2 (the range kind the cases
    // accept) at +12, value 100 at +16.
    e.I32(0x03C, 1).I32(0x040, 24).I32(0x044, 2).I32(0x048, 100);  // row 2: include 24..100
    // These bytes lie after the last row slot, which ends at 0x177.
    e.U8(0x179, 255).U8(0x17D, 1).U8(0x17E, 1).U8(0x17F, 1).U8(0x180, 1);
    return e;
}

// Each test gets the English program texts and a fresh data folder named by the process id, set as
// AllgVar.DataDir with a trailing slash.
class FilterFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the globals before the paths are set; TearDown resets them again so no later test
        // sees this folder.
        Z2DatInit();
        AllgVar.ProgDir = std::string(Z102_TEXTS_DIR) + "/";
        // The messages compared below are built from these texts, so the test stops if they cannot
        // be loaded.
        ASSERT_TRUE(TxtLaden(1));
        // remove_all clears whatever an earlier run with the same process id left there.
        dir_ = fs::temp_directory_path() / ("z102-filterfile-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The trailing slash lets tests build file names by plain concatenation, as the expected
        // FltFileName result data_ + "day.flt" shows.
        data_ = dir_.string() + "/";
        AllgVar.DataDir = data_;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        Z2DatInit();
    }
    // Binary mode, so the bytes reach the file unchanged.
    static void Write(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    // Reads the whole file as raw bytes.
    static std::string Read(const std::string& file) {
        std::ifstream f(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
    std::string data_;
};

// ---------------------------------------------------------------- the image

TEST_F(FilterFileTest, AnImageIsTakenOnlyWhenEveryCheckHolds) {
    // Builds a change that puts the float t at offset off, for the time-window cases.
    const auto at = [](std::size_t off, double t) { return [off, t](ByteImage& e) { e.Bytes(off, Float64(t)); }; };
    struct Case {
        const char* what;
        std::function<void(ByteImage&)> change;
        bool taken;
    };
    // Each change is applied to a fresh GoodImage: row counts 0 to 17 pass, modes 0 to 2 pass,
    // kinds above 2 fail, and row values and field codes are not checked at all.
    const Case cases[] = {
        {"as written", [](ByteImage&) {}, true},
        {"size word 387", [](ByteImage& e) { e.U16(0x002, 387); }, false},
        {"size word 0", [](ByteImage& e) { e.U16(0x002, 0); }, false},
        {"no rows", [](ByteImage& e) { e.I32(0x020, 0); }, true},
        {"17 rows", [](ByteImage& e) { e.I32(0x020, 17); }, true},
        {"18 rows", [](ByteImage& e) { e.I32(0x020, 18); }, false},
        {"negative row count", [](ByteImage& e) { e.I32(0x020, -1); }, false},
        {"exclude in row 17", [](ByteImage& e) { e.I32(0x024 + 16 * 20 + 4, 2); }, true},
        {"mode 3 in row 17", [](ByteImage& e) { e.I32(0x024 + 16 * 20 + 4, 3); }, false},
        {"negative mode in row 1", [](ByteImage& e) { e.I32(0x024 + 4, -1); }, false},
        {"range kind in row 1", [](ByteImage& e) { e.I32(0x024 + 12, 2); }, true},
        {"kind 3 in row 5", [](ByteImage& e) { e.I32(0x024 + 4 * 20 + 12, 3); }, false},
        {"any values and field codes", [](ByteImage& e) { e.I32(0x024, -9).I32(0x024 + 8, -1).I32(0x024 + 16, 2147483647); }, true},
        // The time-window edges: dates from 1 January 100 to 31 December 9999, as shown.
        {"start on 1 January 100", at(0x00C, EncodeDateTime(100, 1, 1, 0, 0, 0, 0)), true},
        {"start at noon of 1 January 100", at(0x00C, EncodeDateTime(100, 1, 1, 12, 0, 0, 0)), true},
        {"start on 31 December 99", at(0x00C, EncodeDateTime(99, 12, 31, 23, 59, 59, 999)), false},
        {"end at the last millisecond of 9999", at(0x014, EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)), true},
        {"end on 1 January 10000", at(0x014, 2958466.0), false},
        {"end a fraction of a millisecond before 10000", at(0x014, std::nextafter(2958466.0, 0.0)), false},
        {"start not a number", at(0x00C, std::numeric_limits<double>::quiet_NaN()), false},
        {"end infinite", at(0x014, std::numeric_limits<double>::infinity()), false},
        {"start far beyond any date", at(0x00C, -1e12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image is rebuilt per case so that no change carries over to the next one.
        ByteImage img = GoodImage();
        c.change(img);
        T_FltDef out;
        // Filling the record with 0x5A makes any byte written by a refused image show up in the
        // diff against before.
        std::memset(static_cast<void*>(&out), 0x5A, sizeof out);
        const ByteImage before = ByteImage::Of(out);
        ASSERT_EQ(FltFromImage(Str(img), out), c.taken);
        // A taken image must be copied byte for byte into the record, which is therefore 388
        // bytes, while a refused one leaves the fill untouched.
        EXPECT_EQ(HexDiff(c.taken ? img : before, ByteImage::Of(out)), "");
        // What is taken is written back to the same bytes.
        if (c.taken) {
            // The round trip: writing the record gives back the very image it was read from.
            EXPECT_EQ(FltFileImage(out), Str(img));
        }
    }
    // Any length but 388 is refused, even 389 or 776 bytes whose first 388 form a valid image;
    // resize pads with zeros or cuts.
    for (const std::size_t size : {0, 1, 387, 389, 776}) {
        std::string bytes = Str(GoodImage());
        bytes.resize(size, '\0');
        T_FltDef out{};
        EXPECT_FALSE(FltFromImage(bytes, out)) << size << " bytes";
    }
}

TEST_F(FilterFileTest, TheImageOfAFilterCarriesItsSizeWord) {
    // FltFileImage takes the filter by reference and sets lg itself: 388 = 0x0184, stored little
    // endian as 84 01 at offsets 2 and 3.
    T_FltDef f = ClearedFilter();
    f.lg = 0;
    const std::string img = FltFileImage(f);
    EXPECT_EQ(f.lg, 388);
    ASSERT_EQ(img.size(), 388U);
    EXPECT_EQ(static_cast<unsigned char>(img[2]), 0x84);
    EXPECT_EQ(static_cast<unsigned char>(img[3]), 0x01);
}

// ---------------------------------------------------------------- list positions and edges

TEST_F(FilterFileTest, ListPositionsFitInASignedByte) {
    struct Stored {
        int pos;
        std::uint8_t stored;
    };
    // Positions 0 to 255 are stored as they are; -1 and anything above 255, such as 1000, become
    // 255.
    for (const Stored& c : {Stored{-1, 255}, Stored{0, 0}, Stored{127, 127}, Stored{128, 128}, Stored{254, 254}, Stored{255, 255},
                            Stored{1000, 255}})
        EXPECT_EQ(FltListPos(c.pos), c.stored) << c.pos;

    struct Shown {
        std::uint8_t stored;
        int count;
        int shown;
    };
    // A stored position is shown only when it is below the list count and no greater than 127;
    // otherwise it yields -1, for example 3 of 3 or 128 of 200.
    for (const Shown& c : {Shown{0, 1, 0}, Shown{0, 0, -1}, Shown{2, 3, 2}, Shown{3, 3, -1}, Shown{127, 200, 127}, Shown{128, 200, -1},
                           Shown{255, 256, -1}})
        EXPECT_EQ(FltShownPos(c.stored, c.count), c.shown) << static_cast<int>(c.stored) << " of " << c.count;
}

TEST_F(FilterFileTest, AnEdgeTheDateEditsCannotShowIsShownAsDayZero) {
    const double noonOfTheFirstDay = EncodeDateTime(100, 1, 1, 12, 0, 0, 0);
    const double lastMs = EncodeDateTime(9999, 12, 31, 23, 59, 59, 999);
    struct Case {
        double t;
        double shown;
    };
    // Values the date edits can show come back unchanged, even 0 and negatives such as -1.25; the
    // others, NaN and minus infinity among them, are shown as 0.0.
    const Case cases[] = {
        {0.0, 0.0},
        {45000.75, 45000.75},
        {-1.25, -1.25},
        {noonOfTheFirstDay, noonOfTheFirstDay},
        {lastMs, lastMs},
        {-657435.0, 0.0},
        {std::nextafter(2958466.0, 0.0), 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {-std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FltShownDateTime(c.t), c.shown) << c.t;
        // FltDayShown is true just when the value is kept; NaN never equals itself, so that case
        // expects false.
        EXPECT_EQ(FltDayShown(c.t), c.shown == c.t) << c.t;
    }
}

// ---------------------------------------------------------------- saved filters

TEST_F(FilterFileTest, TheSavedFiltersAreTheFilterFilesOfTheDataFolderInNameOrder) {
    // Only these names are expected in the list: hidden names, a bare ".flt", other extensions and
    // the upper-case ".FLT" are left out.
    for (const char* name : {"beta.flt", "Alpha.flt", "Zeta.flt", "same.flt", "Same.flt", "\xC3\x84pfel.flt", "\xC3\xA4" "ffchen.flt",
                             "a.b.flt", "notes.txt", "UPPER.FLT", "x.flt.tmp~", ".hidden.flt", ".flt", "flt"})
        Write(data_ + name, "x");
    fs::create_directory(data_ + "folder.flt");
    // A link to a regular .flt file is listed; the dangling link and the link to a folder are not,
    // and neither is the folder itself.
    fs::create_symlink(data_ + "beta.flt", data_ + "linked.flt");
    fs::create_symlink(data_ + "nowhere", data_ + "dangling.flt");
    fs::create_symlink(data_ + "folder.flt", data_ + "folderlink.flt");

    // Letters sort alike in either case, names equal but for the case sort by their bytes ("Same"
    // before "same"), and non-ASCII names follow the ASCII ones.
    const std::vector<std::string> want = {"a.b", "Alpha", "beta", "linked", "Same", "same", "Zeta",
                                           "\xC3\xA4" "ffchen", "\xC3\x84pfel"};
    EXPECT_EQ(FltSavedNames(), want);

    // A data folder that does not exist gives an empty list.
    AllgVar.DataDir = data_ + "missing/";
    EXPECT_TRUE(FltSavedNames().empty());
}

TEST_F(FilterFileTest, NamesSortLettersOfEitherCaseAlike) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"a", "B", true},
        {"B", "a", false},
        {"Same", "same", true},   // alike but for the case: by the bytes
        {"same", "Same", false},
        {"x", "x", false},
        {"ab", "abc", true},
        {"z", "\xC3\xA4", true},  // ä after the ASCII letters
        {"\xC3\x84" "b", "\xC3\xA4" "c", true},  // Äb before äc
        {"\xC3\xA4" "c", "\xC3\x84" "b", false},
        {"\xC3\x9C" "x", "\xC3\xBC" "a", false},  // Üx after üa
    };
    for (const Case& c : cases) EXPECT_EQ(FltNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST_F(FilterFileTest, ASavedFilterIsAFilterFileOfTheDataFolder) {
    fs::create_directory(data_ + "sub");
    // A folder beside the data folder, so a .flt file there does not count as saved.
    const std::string other = (dir_.parent_path() / "elsewhere").string() + "/";
    struct Case {
        std::string file;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {data_ + "day.flt", "day"},
        {data_ + "sub/../day.flt", "day"},
        {data_ + "a.b.flt", "a.b"},
        {data_ + "sub/day.flt", std::nullopt},
        {data_ + "day.txt", std::nullopt},
        {data_ + "day.FLT", std::nullopt},
        {other + "day.flt", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FltSavedName(c.file), c.name) << c.file;
    // The inverse of FltSavedName: data folder, name, lower-case ".flt".
    EXPECT_EQ(FltFileName("day"), data_ + "day.flt");
}

TEST_F(FilterFileTest, LoadingTakesTheWholeFileButTheRowCount) {
    ByteImage stored = GoodImage();
    // The file claims 11 rows, has 7 at offset 0x004 and switches row 11 on with mode 1 at its +4.
    stored.I32(0x020, 11).I32(0x004, 7).I32(0x024 + 10 * 20 + 4, 1);  // 11 rows, focus 7, row 11 on
    Write(data_ + "wide.flt", Str(stored));
    // One byte short, so the load reports WrongSize and treats the file as damaged.
    Write(data_ + "short.flt", Str(stored).substr(0, 387));

    T_FltDef edit = ClearedFilter();
    ASSERT_EQ(edit.anz, 10);
    const ByteImage before = ByteImage::Of(edit);
    FileBytes read;
    EXPECT_EQ(FltFileLoad(data_ + "none.flt", edit, &read), FltFileStatus::Missing);
    EXPECT_EQ(read.refusal, ReadRefusal::Missing);
    EXPECT_EQ(FltFileLoad(data_ + "short.flt", edit, &read), FltFileStatus::Damaged);
    EXPECT_EQ(read.refusal, ReadRefusal::WrongSize);
    // Neither the missing file nor the damaged one changes any byte of the filter being edited.
    EXPECT_EQ(HexDiff(before, ByteImage::Of(edit)), "") << "nothing taken from a file not loaded";

    // The read record is optional; here the load is called without one.
    EXPECT_EQ(FltFileLoad(data_ + "wide.flt", edit), FltFileStatus::Ok);
    // Everything in the file is taken except its row count, so the edit keeps 10 rows while row
    // 11's bytes are still copied.
    stored.I32(0x020, 10);
    EXPECT_EQ(HexDiff(stored, ByteImage::Of(edit)), "");
}

TEST_F(FilterFileTest, WritingAndDeletingSayWhyTheyFailed) {
    T_FltDef f = ClearedFilter();
    // One row is filled so the written image differs from that of a cleared filter.
    f.z[1] = {6, 1, 24, 0, 0};

    const std::string file = data_ + "kept.flt";
    ASSERT_TRUE(FltFileWrite(file, f).Ok());
    EXPECT_EQ(Read(file), FltFileImage(f));
    // No temporary file may be left beside the target after a successful write.
    EXPECT_EQ(TempFilesLeft(file), 0);

    const std::string nowhere = data_ + "missing/x.flt";
    const FltFileResult notWritten = FltFileWrite(nowhere, f);
    // Writing into a folder that does not exist reports ENOENT, and the message adds the system's
    // text for that code.
    EXPECT_EQ(notWritten.error, ENOENT);
    EXPECT_EQ(FltNotWrittenMessage(nowhere, notWritten.error),
              "The filter file " + nowhere + " cannot be written: No such file or directory.");

    struct Case {
        const char* what;
        std::string file;
        int error;
        bool stays;
    };
    fs::create_directory(data_ + "empty.flt");
    fs::create_directory(data_ + "full.flt");
    Write(data_ + "full.flt/inside", "x");
    // Cases run in order and the first deletes the file just written; a missing file or folder
    // counts as success (error 0), and a folder of the name fails with EISDIR and stays, even when
    // empty.
    const Case cases[] = {
        {"a filter file", file, 0, false},
        {"no file of the name", data_ + "none.flt", 0, false},
        {"in a folder that is not there", nowhere, 0, false},
        {"an empty folder of the name", data_ + "empty.flt", EISDIR, true},
        {"a folder with files", data_ + "full.flt", EISDIR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FltFileResult r = FltFileDelete(c.file);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.Ok(), c.error == 0);
        EXPECT_EQ(fs::exists(c.file), c.stays);
    }
    EXPECT_EQ(FltNotDeletedMessage(data_ + "empty.flt", EISDIR), "The filter file " + data_ + "empty.flt cannot be deleted: Is a directory.");
}

TEST_F(FilterFileTest, AFileNotLoadedIsNamedWithTheReason) {
    // In the messages the newline in the name is shown as \x0A.
    const std::string odd = data_ + "line\nbreak.flt";
    const std::string shown = data_ + "line\\x0Abreak.flt";
    struct Case {
        const char* what;
        FileBytes read;
        std::string message;
    };
    FileBytes notRegular;
    notRegular.refusal = ReadRefusal::NotRegular;
    FileBytes failed;
    failed.refusal = ReadRefusal::Failed;
    failed.error = EACCES;
    FileBytes wrongSize;
    wrongSize.refusal = ReadRefusal::WrongSize;
    wrongSize.limit = 388;
    // A default FileBytes has no refusal, which stands for a file read but failing the checks; it
    // gets the same message as a file of the wrong size.
    const FileBytes readButBad;
    const Case cases[] = {
        {"no regular file", notRegular, "Cannot read " + shown + ": it is not a regular file."},
        {"not readable", failed, "Cannot read " + shown + ": Permission denied."},
        {"of another size", wrongSize, "The filter file " + shown + " cannot be read or is damaged; it was not loaded."},
        {"failing the checks", readButBad, "The filter file " + shown + " cannot be read or is damaged; it was not loaded."},
    };
    for (const Case& c : cases) EXPECT_EQ(FltNotLoadedMessage(odd, c.read), c.message) << c.what;
}

}  // namespace
}  // namespace z102::core
