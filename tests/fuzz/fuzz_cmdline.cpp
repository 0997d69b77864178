// The command line: the input's NUL-separated parts are the arguments; whether a file argument
// names a usable file comes from the bits of the first octet, one per question. A file taken has
// the extension of its kind; the start word is the last word given.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/Texts.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "command line: %s\n", what);
    std::abort();
}

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    static const char kArgs[] = "\x05/tmp/a.lg1\0Online\0x.pa1\0names.txt\0-T2\0offline";
    fuzz::WriteSeed("args", std::string_view(kArgs, sizeof kArgs - 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::uint32_t usable = data[0];
    std::vector<std::string> args(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    int asked = 0;
    const core::CmdLine cmd = core::ParseCmdLine(args, [&](const std::string&) {
        const bool ok = (usable & 1U) != 0;
        usable = (usable >> 1) | (ok ? 0x80U : 0U);
        ++asked;
        return ok;
    });
    if (!cmd.logFile.empty() && !core::HasExt(cmd.logFile, core::kTxtExtLog)) Fail("log file without its extension");
    if (!cmd.paramFile.empty() && !core::HasExt(cmd.paramFile, core::kTxtExtParam)) Fail("parameter file without its extension");
    if (!cmd.nameTableFile.empty() && !core::HasExt(cmd.nameTableFile, core::kTxtExtNameTable))
        Fail("name-table file without its extension");
    if (asked > static_cast<int>(args.size())) Fail("asked more than once per argument");
    // The start word is that of the last argument that is one of the two words and not a file taken.
    int word = -1;
    const std::string offline = Upper(core::TxtHolen(core::kTxtWordOffline));
    const std::string online = Upper(core::TxtHolen(core::kTxtWordOnline));
    for (const std::string& a : args) {
        const std::string u = Upper(a);
        const bool file = a == cmd.logFile || a == cmd.paramFile || a == cmd.nameTableFile;
        if (!file && u == offline) word = 0;
        if (!file && u == online) word = 1;
    }
    if (word != cmd.startOnline) Fail("start word not the last one given");
    (void)core::CmdLineT2(args);
    return 0;
}
