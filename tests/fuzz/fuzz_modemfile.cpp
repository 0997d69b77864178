// Modem file: the input as a file image (exactly 192 octets or refused), and padded or cut to 192
// octets so that the checks of every field are reached. A record taken saves to the same bytes,
// holds command lines a modem can be sent (printable, at most 27 characters) and passes the
// parameter file's checks of a modem record unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Channel.h"
#include "core/ModemFile.h"
#include "core/Records.h"
#include "log/ParamCheck.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "modem file: %s\n", what);
    std::abort();
}

void Take(const core::T_Modem& m, std::string_view from) {
    if (core::ModemFileImage(m) != from) Fail("saved bytes differ");
    for (const core::T_AtStr* line : {&m.at[0], &m.at[1], &m.at[2], &m.at[3], &m.brk, &m.connect}) {
        const std::string s = line->bytes();
        if (s.size() > core::T_AtStr::capacity) Fail("command line too long");
        for (const char c : s) {
            if (!core::AtZeichenErlaubt(c)) Fail("command line with a character a modem must not get");
        }
    }
    core::T_Modem checked = m;
    if (log::SanitizeModem(checked) != 0 || std::memcmp(&checked, &m, sizeof m) != 0) Fail("taken, then changed by the checks");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    if (fuzz::SeedsWanted()) fuzz::WriteSeed("default.mdm", core::ModemFileImage(core::DefaultModem()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    core::T_Modem m = core::DefaultModem();
    if (core::ModemFromImage(bytes, m)) Take(m, bytes);
    if (size == sizeof(core::T_Modem)) return 0;
    std::string padded(bytes.substr(0, sizeof(core::T_Modem)));
    padded.resize(sizeof(core::T_Modem), '\0');
    if (core::ModemFromImage(padded, m)) Take(m, padded);
    return 0;
}
