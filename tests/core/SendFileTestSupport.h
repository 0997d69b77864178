#pragma once
// What the tests of the send files share: a fixture giving a fresh run with the English program
// texts of the source tree, ';' as the separator, a common address of two octets in two parts of
// 8 bits and object addresses of three octets; a float's bits as the value field holds them; and
// a fresh temporary folder per test with a reader of whole files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "core/Texts.h"
#include "core/Records.h"

namespace z102::core {

// The bits of a float as an unsigned integer.
inline std::uint32_t FloatBits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

class SendFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        AllgVar.ProgDir = std::string(Z102_TEXTS_DIR) + "/";
        TextLoadResult texts = ReadProgramTexts(1);
        ASSERT_EQ(texts.error, 0) << TextLoadMessage(texts);
        AllgVar.TxtList = std::move(texts.texts);
        TxtNachLaden();
        AllgVar.tz = U';';
        // Common address of two octets in two parts of 8 bits; object address of 3 octets.
        ParAlg.calg = 2;
        ParAlg.oalg = 3;
        ParAlg.oastr.anz = 1;
        ParAlg.oastr.fd[0] = 24;
    }
    void TearDown() override { Z2DatInit(); }
};

// An empty folder <temp>/<prefix>-<pid>, made anew (whatever was there is removed).
inline std::filesystem::path FreshTempDir(const std::string& prefix) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The whole content of a file.
inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace z102::core
