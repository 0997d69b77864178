// The POSIX file under the log: reads and writes at offsets, the recording lock, files that are no
// regular files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "log/BlockFile.h"
#include "log/LogReader.h"
#include "log/LogStore.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory under the system temp path, named by process id and test name
// so concurrent runs do not share files; SetUp first removes whatever a killed earlier run left
// there, and TearDown removes it again.
class PosixFileTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        log::InstallFiles(nullptr);  // the real files
        dir_ = fs::temp_directory_path() / ("z102blk-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        LogFixture::TearDown();
        fs::remove_all(dir_);
    }
    std::string Path(const char* n) const { return (dir_ / n).string(); }
    fs::path dir_;
};

TEST_F(PosixFileTest, WritesAndReadsAtOffsets) {
    std::unique_ptr<log::BlockFile> f;
    // Create on a missing file makes an empty file; the write below then starts 40000 bytes past
    // its end.
    ASSERT_EQ(log::Files().Open(Path("a.lg1"), log::OpenMode::Create, f), 0);
    const char data[] = "0123456789";
    std::size_t done = 0;
    EXPECT_EQ(f->WriteAt(40000, data, 10, done), 0);
    EXPECT_EQ(done, 10U);
    std::int64_t size = 0;
    EXPECT_EQ(f->Size(size), 0);
    // Writing 10 bytes at offset 40000 extends the file to 40000 + 10 = 40010 bytes.
    EXPECT_EQ(size, 40010);
    char back[16] = {};
    // Asking for 16 bytes at 40005 returns only the 40010 - 40005 = 5 bytes up to the end, and no
    // error.
    EXPECT_EQ(f->ReadAt(40005, back, 16, done), 0);
    EXPECT_EQ(done, 5U);
    EXPECT_EQ(std::string(back, 5), "56789");
    EXPECT_EQ(f->ReadAt(50000, back, 16, done), 0);  // past the end: no error, nothing read
    EXPECT_EQ(done, 0U);
    EXPECT_EQ(f->Sync(), 0);
    EXPECT_EQ(f->Close(), 0);
    // A handle already closed answers a second Close and any read with EBADF.
    EXPECT_EQ(f->Close(), EBADF);
    EXPECT_EQ(f->ReadAt(0, back, 1, done), EBADF);
}

// A read-write handle holds a lock that makes a second read-write or create open fail with
// EWOULDBLOCK, while a read-only open still succeeds.
TEST_F(PosixFileTest, RecordingHandleLocksOutASecondRecorder) {
    const std::string name = Path("b.lg1");
    std::ofstream(name) << "content that must survive";
    std::unique_ptr<log::BlockFile> first, second;
    ASSERT_EQ(log::Files().Open(name, log::OpenMode::ReadWrite, first), 0);
    EXPECT_EQ(log::Files().Open(name, log::OpenMode::ReadWrite, second), EWOULDBLOCK);
    EXPECT_EQ(log::Files().Open(name, log::OpenMode::Create, second), EWOULDBLOCK);
    // The refused create must not truncate: the 25 bytes of the string written above are still
    // there.
    EXPECT_EQ(fs::file_size(name), 25U);  // not emptied
    EXPECT_EQ(log::Files().Open(name, log::OpenMode::ReadOnly, second), 0);
    first->Close();
    // Closing the first handle frees the lock, so a new recording handle opens.
    EXPECT_EQ(log::Files().Open(name, log::OpenMode::ReadWrite, second), 0);
}

// Each refused open leaves the out pointer null: a fifo gives ENODEV, a directory EISDIR, a
// missing file ENOENT.
TEST_F(PosixFileTest, OnlyRegularFilesOpen) {
    const std::string fifo = Path("pipe.lg1");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::unique_ptr<log::BlockFile> f;
    EXPECT_EQ(log::Files().Open(fifo, log::OpenMode::ReadOnly, f), ENODEV);  // and it does not block
    EXPECT_EQ(log::Files().Open(dir_.string(), log::OpenMode::ReadOnly, f), EISDIR);
    EXPECT_EQ(log::Files().Open(Path("missing.lg1"), log::OpenMode::ReadWrite, f), ENOENT);
    EXPECT_EQ(f, nullptr);
}

TEST_F(PosixFileTest, RenameNeverReplacesAFile) {
    const std::string a = Path("a.lg1");
    const std::string b = Path("a.lg1.damaged");
    std::ofstream(a) << "damaged";
    std::ofstream(b) << "kept before";
    // An existing target makes the rename fail with EEXIST and leaves both files as they were.
    EXPECT_EQ(log::Files().RenameNoReplace(a, b), EEXIST);
    EXPECT_EQ(core::ReadFileBytes(b), std::string("kept before"));
    EXPECT_EQ(log::Files().RenameNoReplace(a, Path("a.lg1.damaged2")), 0);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(core::ReadFileBytes(Path("a.lg1.damaged2")), std::string("damaged"));
    EXPECT_EQ(log::Files().RenameNoReplace(Path("missing"), Path("x")), ENOENT);
}

// The DataSync object keeps the lock after its BlockFile is closed; only destroying it lets
// another recording handle open.
TEST_F(PosixFileTest, DataSyncHandleKeepsTheLockUntilItGoes) {
    const std::string name = Path("s.lg1");
    std::unique_ptr<log::BlockFile> f, other;
    ASSERT_EQ(log::Files().Open(name, log::OpenMode::Create, f), 0);
    std::unique_ptr<log::DataSync> sync = f->MakeDataSync();
    ASSERT_NE(sync, nullptr);
    f->Close();
    EXPECT_EQ(log::Files().Open(name, log::OpenMode::ReadWrite, other), EWOULDBLOCK);
    EXPECT_EQ(sync->SyncData(), 0);
    sync.reset();
    EXPECT_EQ(log::Files().Open(name, log::OpenMode::ReadWrite, other), 0);
}

TEST_F(PosixFileTest, DamagedOwnLogIsKeptAsideOnDisk) {
    // With the data directory pointing here, the file counts as the program's own log.
    core::AllgVar.DataDir = dir_.string() + "/";
    const std::string name = Path("Z102Log.lg1");
    // 3000 bytes of 'x' are not a valid log, so opening moves them aside to ".damaged".
    std::ofstream(name) << std::string(3000, 'x');
    const log::LogStatus s = log::LogOpen(name, false);
    EXPECT_TRUE(s.keptAside);
    EXPECT_EQ(core::ReadFileBytes(name + ".damaged"), std::string(3000, 'x'));
    // The replacement log holds only its header: 2128 bytes, the same figure LogBlkOffset shows
    // below as the start of block 0.
    EXPECT_EQ(fs::file_size(name), 2128U);
    // Recording into the new log and closing it while the syncer has run leaves no lock behind.
    AddFixed(5);
    log::LogDurableStep(1000);
    log::LogDurableStep(2000);
    log::LogDurableStep(3000);
    EXPECT_FALSE(log::LogClear().Problem());
    log::LogCloseExit();
    std::unique_ptr<log::BlockFile> f;
    // This open succeeds only if closing the log released every lock, including the syncer's.
    EXPECT_EQ(log::Files().Open(name, log::OpenMode::ReadWrite, f), 0);
}

TEST_F(PosixFileTest, SecondInstanceViewsALogThatIsBeingRecorded) {
    const std::string name = Path("c.lg1");
    ASSERT_FALSE(log::LogOpen(name, false).Problem());
    AddFixed(10);
    log::LogFlush();
    const auto before = core::ReadFileBytes(name);

    // Another process: its own handle, as a second instance would hold it.
    std::unique_ptr<log::BlockFile> holder = std::move(log::LogVar.file);
    log::LogVar.file.reset();
    log::LogAssign(log::LogVar, std::string());
    const log::LogStatus s = log::LogOpen(name, false);
    EXPECT_TRUE(s.locked);
    EXPECT_TRUE(s.readOnly);
    EXPECT_EQ(+log::LogVar.st.nre, 10);
    AddFixed(1000);
    log::LogCloseExit();
    // Records added while read-only are not written: the file is unchanged byte for byte.
    EXPECT_EQ(core::ReadFileBytes(name), before);
    holder->Close();
}

TEST_F(PosixFileTest, LargestRingOfTwoGigabytesReachesItsLastBlock) {
    // A sparse file: the header and the last of 62501 blocks hold data, the blocks before are holes.
    const std::string name = Path("big.lg1");
    LogImage img(62501);
    // Block 0 of the image holds records 1..10. The state names block 0 as oldest and block 62500
    // as newest, with numbers 1 to 10.
    img.Block(0, 1, 10).St(0, 62500, 1, 10);
    const std::int64_t last = log::LogBlkOffset(62500);
    // 2128 header bytes + 62500 blocks * 32768 bytes = 2048002128.
    ASSERT_EQ(last, 2048002128);
    {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(img.bytes().data()), static_cast<std::streamsize>(lay::kHdr));
        out.seekp(static_cast<std::streamoff>(last));
        // The bytes of image block 0 are written at the last block's offset, so block 62500 is the
        // only block with records.
        out.write(reinterpret_cast<const char*>(img.bytes().data() + lay::Blk(0)), static_cast<std::streamsize>(lay::kBlk));
    }
    const log::LogStatus s = log::LogOpen(name, false);
    ASSERT_FALSE(s.Problem());
    EXPECT_EQ(log::LogVar.index.size(), 62501U);
    EXPECT_EQ(+log::LogVar.st.nre, 10);
    AddFixed(1);
    log::LogReader r(log::LogVar);
    EXPECT_FALSE(r.Open().Problem());
    EXPECT_EQ(r.FindBlock(5, log::LogVar.st), 62500);
    log::LogCloseExit();

    std::unique_ptr<log::BlockFile> f;
    ASSERT_EQ(log::Files().Open(name, log::OpenMode::ReadOnly, f), 0);
    std::int32_t nr = 0;
    std::size_t done = 0;
    // Behind the 64-byte block header come ten 38-byte records, so the one added above starts at
    // 64 + 380 and carries number 11.
    EXPECT_EQ(f->ReadAt(last + 64 + 10 * 38 + lay::kNr, &nr, sizeof nr, done), 0);
    EXPECT_EQ(nr, 11);
    // The block header's record count has grown to 11 as well.
    EXPECT_EQ(f->ReadAt(last + lay::kAnz, &nr, sizeof nr, done), 0);
    EXPECT_EQ(nr, 11);
}

}  // namespace
}  // namespace z102::testing
