// The parameter file is read only when it is a regular file of exactly 512000 bytes: a FIFO, a
// link to a device that never ends, a folder or a larger file in its place is not read, nothing is
// taken, and the message names the file and the reason. Loading from bytes is loading the file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Encoding.h"
#include "core/SendRecords.h"
#include "log/ParamFile.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

namespace fs = std::filesystem;

class ParamFileRead : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        dir_ = fs::temp_directory_path() / ("z102parread-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        core::AllgVar.DataDir = dir_.string() + "/";
        core::TelListenDefault();
    }
    void TearDown() override {
        fs::remove_all(dir_);
        LogFixture::TearDown();
    }
    fs::path dir_;
};

TEST_F(ParamFileRead, ABadFileIsNotReadAndIsNamedWithTheReason) {
    const std::string name = (dir_ / "bad.pa1").string();
    struct Case {
        const char* what;
        void (*make)(const std::string& file);
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "it is not a regular file"},
        {"a link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }, "it is not a regular file"},
        {"a folder", [](const std::string& f) { fs::create_directories(f); }, "it is not a regular file"},
        {"a large file",
         [](const std::string& f) {
             const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t{1} << 32), 0);
             ::close(fd);
         },
         "it is not exactly 512000 bytes long"},
        {"missing", [](const std::string&) {}, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(name);
        c.make(name);
        services.prompt.shown.clear();
        core::ParAlg.sign = 0;
        EXPECT_EQ(log::ParLoad(name), 0);
        EXPECT_EQ(+core::ParAlg.sign, 0) << "nothing taken";
        ASSERT_EQ(services.prompt.shown.size(), 1U);
        EXPECT_EQ(services.prompt.shown[0].message, "Cannot load the parameter file " + name + ": " + c.reason);
    }
}

TEST_F(ParamFileRead, LoadingTheBytesIsLoadingTheFile) {
    const std::string name = (dir_ / "setup.pa1").string();
    core::SeTeTab.t[4].k.ausl = 11;
    core::SeLiTab.l[1].el[3].aktiv = 1;
    core::ParAlg.sign = 0;
    ASSERT_TRUE(log::ParSave(name));
    const auto bytes = core::ReadFileBytes(name);
    ASSERT_TRUE(bytes);

    core::TelListenDefault();
    core::ParAlg.sign = 1;
    ASSERT_EQ(log::ParLoad(name), 1);
    const core::T_SeTeTab fromFile = core::SeTeTab;
    const core::T_SeLiTab fromFileLists = core::SeLiTab;
    EXPECT_EQ(+core::ParAlg.sign, 0);

    core::TelListenDefault();
    core::ParAlg.sign = 1;
    ASSERT_EQ(log::ParLoadBytes(*bytes, "other.pa1"), 1);
    EXPECT_EQ(std::memcmp(&core::SeTeTab, &fromFile, sizeof fromFile), 0);
    EXPECT_EQ(std::memcmp(&core::SeLiTab, &fromFileLists, sizeof fromFileLists), 0);
    EXPECT_EQ(+core::ParAlg.sign, 0);
    EXPECT_EQ(core::AllgVar.dtSeTeLi, "other.pa1");
    EXPECT_EQ(+core::SeTeTab.t[4].k.ausl, 11);
    EXPECT_TRUE(services.prompt.shown.empty());
}

}  // namespace
}  // namespace z102::testing
