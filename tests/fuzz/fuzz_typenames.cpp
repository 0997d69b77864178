// Type-name file: the first octet chooses the separator (';' or a character of two and of three
// UTF-8 octets), the rest is the file's bytes. NameTab is filled from them; no name holds the
// separator, and a telegram of the type named by the input's last octet is then shown with its
// type's name.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Encoding.h"
#include "core/TypeNameFile.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "interpret/TelegramOutputTypes.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

constexpr char32_t kSeparators[] = {U';', U'\u00A7', U'\u2016', U'\t'};
constexpr int kMaxLines = 2000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    if (fuzz::SeedsWanted()) {
        if (const auto b = core::ReadFileBytes(std::string(Z102_TEXTS_DIR) + "/Z102Typ.txt")) fuzz::WriteSeed("Z102Typ.txt", std::string(1, '\0') + *b);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    fuzz::Input in(data, size);
    const std::uint8_t choice = in.U8();
    core::AllgVar.tz = kSeparators[choice % 4];
    const std::string_view bytes = size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string_view();
    core::TypeNamesFromText(bytes);
    const std::string sep = core::Utf8FromCode(core::AllgVar.tz);
    for (const std::string& name : core::NameTab) {
        if (name.find(sep) != std::string::npos) {
            std::fprintf(stderr, "type name holds the separator\n");
            std::abort();
        }
    }
    // The type of the input's last octet, shown as the log view shows a telegram.
    for (std::size_t k = 0; k < 1 && k < size; ++k) {
        core::T_Telegramm te;
        std::memset(static_cast<void*>(&te), 0, sizeof te);
        te.stat = 40;
        te.ta = core::kTaVariable;
        te.ek = 1;
        te.typ = data[size - 1 - k];
        te.struk = 1;
        te.urs = 3;
        te.lg = 20;
        te.b[0] = 0x68;
        te.b[1] = te.b[2] = 14;
        te.b[3] = 0x68;
        te.b[19] = 0x16;
        core::Setup.displayFormat = 3 + (choice >> 2) % 5;
        interpret::T_TeleAusgabe ta;
        interpret::TeleAusgabeStart(ta, te, 1);
        int n = 0;
        while (!interpret::TeleAusgabeZeile(ta).empty() && ++n < kMaxLines) {
        }
    }
    return 0;
}
