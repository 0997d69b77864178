// The parameter file is read only when it is a regular file of exactly 512000 bytes: a FIFO, a
// link to a device that never ends, a folder or a larger file in its place is not read, nothing is
// taken, and the message names the file and the reason. Loading from bytes is loading the file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Encoding.h"
#include "core/SendRecords.h"
#include "log/ParamFile.h"
#include "tests/fakes/OddFiles.h"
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
        std::optional<fakes::OddFile> kind;  // none: no file at all
        std::string reason;
    };
    const std::string notRegular = "it is not a regular file";
    const Case cases[] = {
        {fakes::OddFile::Fifo, notRegular},
        {fakes::OddFile::DevZero, notRegular},
        {fakes::OddFile::Folder, notRegular},
        {fakes::OddFile::TooLarge, "it is not exactly 512000 bytes long"},
        {std::nullopt, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind ? fakes::OddFileName(*c.kind) : "missing");
        fs::remove_all(name);
        if (c.kind) {
            ASSERT_EQ(fakes::MakeOddFile(*c.kind, name, std::uint64_t{1} << 32), "");
        }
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
