// Filter file: the input as a file image (exactly 388 octets or refused), and padded or cut to
// 388 octets so that the checks of every field are reached; a filter taken is saved again to the
// same bytes and evaluated, as the display and as the recording filter, on records of every kind.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/FilterDef.h"
#include "core/FilterFile.h"
#include "core/Records.h"
#include "interpret/Filter.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "filter file: %s\n", what);
    std::abort();
}

// Records of each kind: a fixed frame, a variable frame with objects, a text line, an event.
core::T_Telegramm Record(int kind, std::uint8_t v) {
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.nr = 1 + v;
    te.dt = 45000.0 + v;
    te.ek = static_cast<std::uint8_t>(1 + v % 4);
    te.stat = v % 2 == 0 ? 40 : 5;
    te.lga = 40;
    switch (kind) {
        case 0:
            te.ta = core::kTaFixed;
            te.lg = 5;
            te.b[0] = 0x10;
            te.b[1] = static_cast<std::uint8_t>(0x40 | v % 16);
            te.b[2] = v;
            te.b[4] = 0x16;
            break;
        case 1:
            te.ta = core::kTaVariable;
            te.typ = v;
            te.struk = static_cast<std::uint8_t>(1 + v % 8);
            te.urs = static_cast<std::uint8_t>(v % 48);
            te.ca = v;
            te.la = v;
            te.lg = static_cast<std::int16_t>(30 + v % 100);
            te.b[0] = 0x68;
            for (int i = 6; i < te.lg; ++i) te.b[i] = static_cast<std::uint8_t>(v + i);
            break;
        case 2:
            te.ta = core::kTaText;
            te.lg = 10;
            std::memcpy(te.b, "OK CONNECT", 10);
            break;
        default:
            te.ta = core::kTaNoFrame;
            te.lg = 2;
            break;
    }
    return te;
}

void Take(const core::T_FltDef& loaded, std::uint8_t v) {
    // Saved again, a filter gives the bytes it was read from, and reads back the same.
    core::T_FltDef copy = loaded;
    const std::string image = core::FltDateiBild(copy);
    core::T_FltDef back;
    if (!core::FltAusBild(image, back) || std::memcmp(&back, &loaded, sizeof back) != 0) Fail("no round trip");

    // Put in force as the dialog does, then asked for every kind of record.
    core::T_FltDef flt = loaded;
    core::FltInit(flt);
    core::ParAlg.fltAnz = flt;
    core::ParAlg.fltLog = flt;
    for (int kind = 0; kind < 4; ++kind) {
        const core::T_Telegramm te = Record(kind, v);
        (void)interpret::FltPass(core::ParAlg.fltAnz, te);
        (void)interpret::FltPass(core::ParAlg.fltLog, te);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    if (fuzz::SeedsWanted()) {
        core::T_FltDef f;
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        core::FltInit(f);
        f.ein = 1;
        f.z[1] = {6, 1, 24, 2, 100};
        fuzz::WriteSeed("rows.flt", core::FltDateiBild(f));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::uint8_t v = size > 0 ? data[size - 1] : 0;
    core::T_FltDef f;
    if (core::FltAusBild(bytes, f)) Take(f, v);
    if (size == static_cast<std::size_t>(core::kFltFileSize)) return 0;
    std::string padded(bytes.substr(0, core::kFltFileSize));
    padded.resize(core::kFltFileSize, '\0');
    if (core::FltAusBild(padded, f)) Take(f, v);
    return 0;
}
