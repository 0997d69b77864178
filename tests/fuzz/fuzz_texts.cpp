// Program text file: the lines decoded as the loader decodes a file, parsed, and on success taken
// as the texts in use with their derived tables.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Channel.h"
#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/Z2Dat.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    if (fuzz::SeedsWanted()) {
        for (const char* f : {"Z102Text.usa", "Z102Text.ger"}) {
            if (const auto b = core::ReadFileBytes(std::string(Z102_TEXTS_DIR) + "/" + f)) fuzz::WriteSeed(f, *b);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    const auto lines = core::DecodeTextLines(std::string_view(reinterpret_cast<const char*>(data), size));
    core::TextLoadResult r = core::ParseProgramTexts(lines, "fuzz.usa");
    if (r.error != 0) {
        (void)core::TextLoadMessage(r);
        return 0;
    }
    core::AllgVar.TxtList = std::move(r.texts);
    core::TxtNachLaden();
    // What reads the texts right after a load.
    core::ComAlleInit();
    return 0;
}
