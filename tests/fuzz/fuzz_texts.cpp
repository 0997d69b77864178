// Program text file: the lines decoded as the loader decodes a file, parsed, and on success taken
// as the texts in use with their derived tables.
//
// Input: a mode octet, then
//   even mode   the file's bytes;
//   odd mode    two octets n (little-endian), then the bytes of lines that follow n mod 1100 filler
//               texts (1900 more with bit 1 of the mode): a file of a thousand texts and more, up
//               to too many, with the input's own texts where the loader and the tables derived
//               from it look (the cause tables from text 1009 on, the help file, the separator),
//               at the cost of a small input. Fillers are what most inputs parse, so there are no
//               more of them than these places need.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Channel.h"
#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

// A text line numbered "the next number", short enough to be copied without an allocation.
const std::string kFiller = "      x";
constexpr std::size_t kMaxFillers = 3000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    if (fuzz::SeedsWanted()) {
        for (const char* f : {"Z102Text.usa", "Z102Text.ger"}) {
            if (const auto b = core::ReadFileBytes(std::string(Z102_TEXTS_DIR) + "/" + f)) fuzz::WriteSeed(f, std::string(1, '\0') + *b);
        }
        // The real texts 1009 to 1172 after fillers: the cause tables, the help file and the separator.
        for (const char* f : {"Z102Text.usa", "Z102Text.ger"}) {
            const auto b = core::ReadFileBytes(std::string(Z102_TEXTS_DIR) + "/" + f);
            const std::size_t from = b ? b->find("\n1009  ") : std::string::npos;
            const std::size_t to = b ? b->find("\n1173  ") : std::string::npos;
            if (from != std::string::npos && to != std::string::npos) {
                fuzz::WriteSeed(std::string(f) + "-tables", std::string("\x01\xF1\x03", 3) + b->substr(from + 1, to - from));
            }
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.U8();
    const std::size_t fillers = mode % 2 == 1 ? in.U16() % 1100 + ((mode & 2) != 0 ? 1900 : 0) : 0;
    const auto rest = in.View(in.Left());
    std::vector<std::string> own = core::DecodeTextLines(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    // The fillers stay in place from input to input; the input's lines go behind them and are
    // replaced by fillers again afterwards.
    static std::vector<std::string> lines(kMaxFillers, kFiller);
    if (lines.size() < fillers + own.size()) lines.resize(fillers + own.size(), kFiller);
    for (std::size_t k = 0; k < own.size(); ++k) lines[fillers + k].swap(own[k]);
    core::TextLoadResult r = core::ParseProgramTexts(std::span<const std::string>(lines.data(), fillers + own.size()), "fuzz.usa");
    // Swapped back, so that the input's lines are freed with it: an input that keeps memory looks
    // like a leak to the fuzzer, which then runs it again to look for one.
    for (std::size_t k = 0; k < own.size(); ++k) lines[fillers + k].swap(own[k]);
    if (r.error != 0) {
        // The message quotes the offending line whole; a line of many thousand characters says
        // nothing new about it and would cost more than the parse.
        if (r.offending.size() <= 1024) (void)core::TextLoadMessage(r);
        return 0;
    }
    // Taken as the texts in use for this input only; the English texts come back afterwards, so
    // the next input starts from them without reading them again.
    r.texts.swap(core::AllgVar.TxtList);
    core::TxtNachLaden();
    // What reads the texts right after a load.
    core::ComAlleInit();
    r.texts.swap(core::AllgVar.TxtList);
    return 0;
}
